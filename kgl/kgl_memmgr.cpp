/*
 * kgl_memmgr.cpp -- the kgl memory manager: tracking list, trash count and modes.
 * The tracking list keeps the blocks in allocation order (free-all and finalize walk
 * it oldest first); an address index beside it makes a tracked free, the liveness
 * test and the untracked free of a once-tracked block constant-time.  Blocks hold
 * unique addresses while live, so the index finds the same record that a walk in
 * either search direction would find.
 */
#include "kgl_memmgr.h"

#include <cstdint>
#include <cstdlib>
#include <new>
#include <unordered_map>
#include <unordered_set>

#include "kgl_console.h"

#ifndef NDEBUG
#define KGL_MEMMGR_CHECK_RELEASES 1
#endif

static int g_initialised = 0;
static KGL_MemRecord *g_head = nullptr;
static KGL_MemRecord *g_tail = nullptr;
static unsigned g_uid = 0;
static uint32_t g_trash = 0; /* wraps; printed as unsigned */
static int g_search = 0;
static int g_mode = 1;
static int g_previous_mode = 1;
static int g_lock = 0;
static FILE *g_trace = nullptr;

/* Address -> record of every block on the tracking list.  Allocated once and kept for
 * the whole process so that no static destructor can run before a late free. */
static std::unordered_map<const void *, KGL_MemRecord *> &tracked_index()
{
    static std::unordered_map<const void *, KGL_MemRecord *> *index =
        new std::unordered_map<const void *, KGL_MemRecord *>();
    return *index;
}

#ifdef KGL_MEMMGR_CHECK_RELEASES
/* Live untracked blocks, so that a double release stops the program at once. */
static std::unordered_set<const void *> &untracked_blocks()
{
    static std::unordered_set<const void *> *blocks = new std::unordered_set<const void *>();
    return *blocks;
}
#endif

static void fail(const char *what, long long size)
{
    kgl_console_flush();
    kgl_console_err("ERROR: kgl memory manager: %s (%lld bytes)\n", what, size);
    std::_Exit(1);
}

static void trace_malloc(unsigned uid, const void *address)
{
    if (g_trace) {
        fprintf(g_trace, "    MEMMGR_MALLOC      UID: %6u        ADDRESS: %p\n", uid, address);
    }
}

static void trace_free(unsigned uid, const void *address)
{
    if (g_trace) {
        fprintf(g_trace, "    MEMMGR_FREE        UID: %6u        ADDRESS: %p\n", uid, address);
    }
}

/* Unlinks a record of the tracking list, writes its trace line and releases the block
 * and the record. */
static void release_tracked(KGL_MemRecord *rec)
{
    trace_free(rec->uid, rec->address);
    rec->previous->next = rec->next;
    if (rec->next) {
        rec->next->previous = rec->previous;
    } else {
        g_tail = rec->previous;
    }
    tracked_index().erase(rec->address);
    free(rec->address);
    free(rec);
}

static KGL_MemRecord *find_tracked(const void *block)
{
    std::unordered_map<const void *, KGL_MemRecord *> &index = tracked_index();
    if (index.empty()) {
        return nullptr;
    }
    auto it = index.find(block);
    return it == index.end() ? nullptr : it->second;
}

int kgl_memmgr_init()
{
    if (g_initialised) {
        return 1;
    }
    kgl_console_out(" -> initializing kgl memory manager\n");
    g_head = (KGL_MemRecord *)calloc(1, sizeof(KGL_MemRecord));
    if (!g_head) {
        throw std::bad_alloc(); /* nothing started yet */
    }
    g_tail = g_head;
    g_uid = 0;
    g_trash = 0;
    g_search = 0;
    g_mode = 1;
    g_previous_mode = 1;
    g_lock = 0;
    g_trace = nullptr;
    g_initialised = 1;
    return 1;
}

void kgl_memmgr_finalize()
{
    if (!g_initialised) {
        return;
    }
    kgl_console_out(" -> finalizing kgl memory manager\n");
    unsigned freed = (unsigned)kgl_memmgr_free_all();
    kgl_console_out("    number of freed objects = %u\n", freed);
    free(g_head);
    g_head = nullptr;
    g_tail = nullptr;
    kgl_console_out("    number trash objects  = %u\n", (unsigned)g_trash);
    g_trace = nullptr;
    g_initialised = 0;
}

void *kgl_memmgr_malloc(int size)
{
    if (size < 0) {
        fail("cannot allocate a negative size", size);
    }
    /* A zero-byte request still gets a distinct block, so null only means failure.  A
     * refusal throws before the lists change, so that the run's failure handling (and
     * every destructor on the way) runs: an exit here would leave the files of a write
     * on another thread half done. */
    void *block = malloc(size > 0 ? (size_t)size : 1);
    if (!block) {
        throw std::bad_alloc();
    }
    if (g_mode != 1 || !g_initialised) {
#ifdef KGL_MEMMGR_CHECK_RELEASES
        try {
            untracked_blocks().insert(block);
        } catch (const std::bad_alloc &) {
            free(block);
            throw;
        }
#endif
        g_trash++;
        return block;
    }
    KGL_MemRecord *rec = (KGL_MemRecord *)malloc(sizeof(KGL_MemRecord));
    if (!rec) {
        free(block);
        throw std::bad_alloc();
    }
    try {
        tracked_index()[block] = rec;
    } catch (const std::bad_alloc &) {
        free(rec);
        free(block);
        throw;
    }
    rec->uid = ++g_uid;
    rec->address = block;
    rec->previous = g_tail;
    rec->next = nullptr;
    g_tail->next = rec;
    g_tail = rec;
    trace_malloc(rec->uid, block);
    return block;
}

/* Untracked free: never fails.  A block that was allocated while tracking was on
 * leaves the tracking list (it never entered the trash count). */
static int free_untracked(void *block)
{
    KGL_MemRecord *rec = block ? find_tracked(block) : nullptr;
    if (rec) {
        release_tracked(rec);
        return 0;
    }
#ifdef KGL_MEMMGR_CHECK_RELEASES
    if (block && untracked_blocks().erase(block) == 0) {
        kgl_console_flush();
        kgl_console_err("ERROR: kgl memory manager: release of %p, which it does not hold "
                        "(double release?)\n",
                        block);
        abort();
    }
#endif
    g_trash--;
    free(block);
    return 0;
}

int kgl_memmgr_free(void *block)
{
    if (g_mode != 1 || !g_initialised) {
        return free_untracked(block);
    }
    if (!block || (g_search != 0 && g_search != 1)) {
        return 1;
    }
    KGL_MemRecord *rec = find_tracked(block);
    if (!rec) {
        return 1;
    }
    release_tracked(rec);
    return 0;
}

int kgl_memmgr_free_all()
{
    int count = 0;
    while (g_head && g_head->next) {
        release_tracked(g_head->next);
        count++;
    }
    return count;
}

int kgl_memmgr_is_live(const void *block)
{
    if (!block) {
        return 0;
    }
    if (g_mode != 1 || !g_initialised) {
        return 1;
    }
    return find_tracked(block) ? 1 : 0;
}

void kgl_memmgr_set_mode(int mode)
{
    if (g_lock) {
        return;
    }
    g_previous_mode = g_mode;
    g_mode = mode;
}

int kgl_memmgr_get_mode()
{
    return g_mode;
}

int kgl_memmgr_switch_mode(int which)
{
    if (g_lock || which < 0 || which > 2) {
        return which;
    }
    int next = which == 2 ? g_previous_mode : which;
    g_previous_mode = g_mode;
    g_mode = next;
    return g_mode;
}

void kgl_memmgr_lock(int lock)
{
    g_lock = lock;
}

void kgl_memmgr_set_search(int mode)
{
    g_search = mode;
}

void kgl_memmgr_set_trace(FILE *stream)
{
    g_trace = stream;
}
