/*
 * kgl_alloc.cpp -- the library's allocation failure path, zeroed and plain allocation,
 * and the cap of the C library's arenas under a limit.  Whether a failure throws is each
 * thread's own state (a count of the KGL_OutOfMemoryThrows living on it); the refusal
 * hook for tests is process-wide.
 */
#include "kgl_alloc.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <system_error>

#include "kgl_console.h"
#include "kgl_headroom.h"
#include "kgl_signal_hold.h"
#include "kgl_thread.h"
#include "kgl_thread_start.h"

/* The KGL_OutOfMemoryThrows living on this thread. */
static thread_local int t_throws = 0;

KGL_OutOfMemoryThrows::KGL_OutOfMemoryThrows(bool living) : living(living)
{
    t_throws += living ? 1 : 0;
}

KGL_OutOfMemoryThrows::~KGL_OutOfMemoryThrows()
{
    t_throws -= living ? 1 : 0;
}

bool kgl_out_of_memory_throws()
{
    return t_throws > 0;
}

/* The test hook; null when lifted. */
static std::atomic<bool (*)(long long, long long)> refuse_hook{nullptr};

void kgl_alloc_set_refuse_hook(bool (*refuse)(long long n, long long size))
{
    refuse_hook.store(refuse);
}

void kgl_alloc_check(long long n, long long size)
{
    bool (*refuse)(long long, long long) = refuse_hook.load(std::memory_order_relaxed);
    if (refuse && refuse(n, size))
        kgl_out_of_memory(n, size);
}

void kgl_out_of_memory(long long n, long long size)
{
    if (t_throws > 0)
        throw KGL_OutOfMemory(n, size);
    kgl_console_err("ERROR: out of memory: cannot allocate %lld elements of %lld bytes\n", n,
                    size);
    exit(1);
}

/* The line where the size is not known. */
static const char UNSIZED[] = "ERROR: out of memory: cannot allocate the memory the run needs\n";

void kgl_out_of_memory_unsized()
{
    kgl_console_err("%s", UNSIZED);
    exit(1);
}

void kgl_out_of_memory_caught(const std::bad_alloc &failure)
{
    const KGL_OutOfMemory *sized = dynamic_cast<const KGL_OutOfMemory *>(&failure);
    if (sized)
        kgl_out_of_memory(sized->n, sized->size);
    kgl_out_of_memory_unsized();
}

/* The line before the libraries' set-up: what fails there is the room they need. */
static const char BEFORE_START[] =
    "ERROR: out of memory: cannot allocate the memory the libraries need to start\n";

void kgl_out_of_memory_before_start()
{
    /* stdio and exit belong to the C library's set-up, which may not have run. */
    ssize_t written = write(2, BEFORE_START, sizeof BEFORE_START - 1);
    (void)written;
    _exit(1);
}

/* The C library gives each thread that allocates an arena of its own, up to eight per
 * CPU: a heap of 64 MiB of reserved address space, mapped as 128 MiB while it is aligned
 * to its size.  Without a limit that costs address space only; under an address-space
 * limit it made a run on eight threads refused far above its need, and which limits
 * passed changed from run to run with the threads that allocated first (the radiation
 * example on 8 threads, --as from 100 to 500 MiB in steps of 4, on the serial OpenBLAS:
 * refused at 21 of the 101 limits, up to 500 MiB, where one thread passed from 64 MiB;
 * with one arena, refused at none).  With one arena a further thread costs its stack and
 * what the program allocates on it; the allocations of threads that run at once then
 * share one lock, each thread keeping its own cache of small blocks (measured: the view
 * factors of the radiation example at HC_RESOLUTION 1000 on 8 threads took about 1 %
 * longer with the cap than without it under the same limit). */
static const int ARENAS_UNDER_A_LIMIT = 1;

bool kgl_alloc_cap_arenas_under_a_limit()
{
    if (!kgl_headroom_limited())
        return false;
    return mallopt(M_ARENA_MAX, ARENAS_UNDER_A_LIMIT) == 1;
}

/* Every page of a fresh array costs a fault at its first write, and on a virtual machine
 * a fault is dear: measured there, a first write costs about 4 ns per byte on 4 KiB
 * pages and 0.1 to 2 ns on 2 MiB pages.  So an array from this size on starts on a
 * huge-page boundary, its size rounded up to whole huge pages (so that its last page can
 * be one too), with huge pages asked for.  Only advice: where the system gives none,
 * nothing changes but the alignment and some untouched address space. */
static const long long HUGE_PAGE = 2LL << 20;
static const long long HUGE_PAGE_THRESHOLD = 1LL << 20;

bool kgl_advise_huge_pages(void *at, long long bytes)
{
#ifdef MADV_HUGEPAGE
    const uintptr_t page = 4096;
    const uintptr_t first = ((uintptr_t)at + page - 1) & ~(page - 1);
    const uintptr_t last = ((uintptr_t)at + (uintptr_t)bytes) & ~(page - 1);
    return bytes > 0 && last > first && madvise((void *)first, last - first, MADV_HUGEPAGE) == 0;
#else
    (void)at;
    (void)bytes;
    return false;
#endif
}

bool kgl_populate_pages(void *at, long long bytes)
{
#ifdef MADV_POPULATE_WRITE
    const uintptr_t page = 4096;
    const uintptr_t first = (uintptr_t)at / page * page;
    const uintptr_t end = ((uintptr_t)at + (uintptr_t)bytes + page - 1) / page * page;
    return bytes > 0 && end > first &&
           madvise((void *)first, end - first, MADV_POPULATE_WRITE) == 0;
#else
    (void)at;
    (void)bytes;
    return false;
#endif
}

static std::atomic<bool (*)()> release_room{nullptr};

static void release_or_throw()
{
    if (!kgl_alloc_release())
        throw std::bad_alloc();
}

void kgl_alloc_set_release(bool (*release)())
{
    release_room.store(release);
    if (release && !std::get_new_handler())
        std::set_new_handler(release_or_throw);
}

bool kgl_alloc_release()
{
    bool (*release)() = release_room.load();
    return release && release();
}

long long kgl_alloc_mapped_bytes(long long bytes)
{
    if (bytes <= 0)
        return 0;
    const long long page = 4096, header = 32;
    if (bytes < HUGE_PAGE_THRESHOLD)
        return (bytes + header + 15) / 16 * 16;
    const long long rounded = (bytes + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE;
    return rounded + HUGE_PAGE + page;
}

/* One try of kgl_alloc_or_null, bytes in range. */
static void *alloc_once(size_t bytes, bool zeroed)
{
    if ((long long)bytes < HUGE_PAGE_THRESHOLD)
        return zeroed ? calloc(1, bytes) : malloc(bytes);
    const size_t rounded = (bytes + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE;
    void *p = nullptr;
    if (posix_memalign(&p, (size_t)HUGE_PAGE, rounded) != 0)
        return nullptr;
    (void)kgl_advise_huge_pages(p, (long long)rounded);
    /* Aligned memory may be reused: it is cleared here, the first touch of fresh pages. */
    if (zeroed)
        memset(p, 0, bytes);
    return p;
}

void *kgl_alloc_or_null(size_t bytes, bool zeroed)
{
    if (bytes == 0 || bytes > SIZE_MAX / 4)
        return nullptr;
    void *p = alloc_once(bytes, zeroed);
    if (!p && kgl_alloc_release())
        p = alloc_once(bytes, zeroed);
    return p;
}

/* n elements of size bytes, cleared when zeroed is set; n > 0. */
static void *allocate(long long n, long long size, bool zeroed)
{
    kgl_alloc_check(n, size);
    if (size <= 0 || n > (long long)(SIZE_MAX / 4) / size)
        kgl_out_of_memory(n, size);
    void *p = kgl_alloc_or_null((size_t)n * (size_t)size, zeroed);
    if (!p)
        kgl_out_of_memory(n, size);
    return p;
}

void *kgl_calloc(long long n, long long size)
{
    if (n <= 0)
        return nullptr;
    return allocate(n, size, true);
}

void *kgl_malloc(long long n, long long size)
{
    if (n <= 0)
        return nullptr;
    return allocate(n, size, false);
}

/* Off only while a benchmark times a run without the requests. */
static std::atomic<bool> pages_ahead_enabled{true};

void kgl_pages_ahead_set_enabled(bool on)
{
    pages_ahead_enabled.store(on, std::memory_order_relaxed);
}

struct KGL_PagesAhead {
    std::atomic<bool> stop{false};
    KGL_Thread worker;
};

/* Where faults are dear (on a virtual machine), a fresh page can cost more to fault in
 * than the arithmetic that fills it: measured, a sparse factor of 200 MB took about
 * 0.3 s of faults beside 0.4 s of work.  Asked for on another core, front to back, the
 * pages are mostly ready when the owner's writes reach them.  Only advice: a
 * std::bad_alloc on the thread ends the requests, as a request the system does not
 * take does, and the pages fault in at their first writes. */
static void ask_for_pages(KGL_PagesAhead *ahead, unsigned char *at, size_t bytes)
{
    const KGL_OutOfMemoryThrows throws; /* a thread of the project's */
    try {
        kgl_thread_alloc_check(KGL_THREAD_PAGE_REQUESTS);
        const size_t step = (size_t)HUGE_PAGE;
        for (size_t done = 0; done < bytes && !ahead->stop.load(std::memory_order_relaxed);
             done += step) {
            const size_t n = bytes - done < step ? bytes - done : step;
            if (!kgl_populate_pages(at + done, (long long)n))
                return;
        }
    } catch (const std::bad_alloc &) {
        return;
    }
}

KGL_PagesAhead *kgl_pages_ahead_start(void *at, long long bytes)
{
#ifdef MADV_POPULATE_WRITE
    /* madvise takes whole pages: the arrays of this path start on one when large */
    if (!at || bytes < HUGE_PAGE_THRESHOLD || (uintptr_t)at % 4096 != 0 ||
        !pages_ahead_enabled.load(std::memory_order_relaxed))
        return nullptr;
    KGL_PagesAhead *ahead = new (std::nothrow) KGL_PagesAhead;
    if (!ahead)
        return nullptr;
    /* Called from the sparse direct library's allocation hook, inside its C frames: no
     * exception may leave, also not the std::bad_alloc of the thread's own state. */
    try {
        kgl_thread_start_check(KGL_THREAD_PAGE_REQUESTS);
        const KGL_SignalHold hold; /* the thread inherits the hold, kgl_signal_hold.h */
        ahead->worker = KGL_Thread(ask_for_pages, ahead, (unsigned char *)at, (size_t)bytes);
    } catch (const std::system_error &) {
        delete ahead;
        return nullptr;
    } catch (const std::bad_alloc &) {
        delete ahead;
        return nullptr;
    }
    return ahead;
#else
    (void)at;
    (void)bytes;
    return nullptr;
#endif
}

void kgl_pages_ahead_finish(KGL_PagesAhead *ahead)
{
    if (!ahead)
        return;
    ahead->stop.store(true, std::memory_order_relaxed);
    ahead->worker.join();
    delete ahead;
}
