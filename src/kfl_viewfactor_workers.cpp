/*
 * kfl_viewfactor_workers.cpp -- the scheduling of several view-factor workers: each on a
 * thread of its own with its own hemicube, eyes claimed in ascending order, rows copied
 * into the block's reserved room by the workers and stored one at a time in eye order,
 * each after its console line, so that the rows, the console and a .kvfm written beside
 * them are those of one worker.  A worker whose own buffers cannot be made when it
 * starts does not start, and one that runs out of memory computing an eye gives the eye
 * back and leaves: the others take its eyes, and the rows are the same.  Only when no
 * worker is left to compute, or memory ran out elsewhere (storing, the stream), the run
 * stops, and the calling thread, once every worker is joined, throws the first
 * std::bad_alloc met (a KGL_OutOfMemory when the library was refused an array: every
 * worker's thread, and the calling thread while they run, holds a
 * KGL_OutOfMemoryThrows).  Under a memory limit the further workers start only once the
 * calling thread has made what the run needs on one worker (docs/threads.md).
 */
#include "kfl_viewfactor_workers.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <functional>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "kfl_kvfm.h"
#include "kfl_viewfactor_matrix.h"
#include "kgl_alloc.h"
#include "kgl_headroom.h"
#include "kgl_hemicube.h"
#include "kgl_signal_hold.h"
#include "kgl_thread.h"
#include "kgl_thread_start.h"

namespace {

/* A row on its way from a worker into the block; eye e uses slot e % slots.  A slot
 * goes FREE -> COMPUTED (its row is in columns and values) -> PLACED (its place in the
 * block is known: every earlier eye is computed) -> COPYING -> COPIED (in the block at
 * start) -> FREE once the row is stored after its console line. */
enum SlotState { SLOT_FREE, SLOT_COMPUTED, SLOT_PLACED, SLOT_COPYING, SLOT_COPIED };

struct Slot {
    SlotState state;
    long long start;
    std::vector<int> columns;
    std::vector<double> values;
};

/* The eyes of a run on several workers, under one lock.  Workers claim eyes in
 * ascending order, run ahead of the rows stored by at most the slot count, copy the
 * rows into the block's reserved room themselves (the first writes to its fresh pages
 * then run on every worker) and store them one at a time in eye order, after each
 * eye's console line, so that the console shows what one worker shows.
 * Gain unproven: medians -35 % to -10 % under load against the worker pool taking the
 * eyes in batches, plates of 7,200 faces and closed box of 6,912 at 8 threads, faster in
 * 38 of 42 pairs (bench_viewfactor.md). */
struct Pool {
    std::mutex lock;
    std::condition_variable changed;
    KFL_ViewFactorMatrix *m;
    int resolution, buckets; /* of the hemicubes the further workers make */
    bool first_ready; /* m->hemicube is made and has its surface */
    std::vector<KFL_EyePlace> room_for_places; /* one per eye, or empty, once places_made */
    bool places_made;
    const std::vector<KFL_EyePlace> *places;
    bool placed_eyes; /* places holds every eye's place (and the fields below it are set) */
    const std::string *bar;
    KFL_RowRoom *room;
    int next_eye;
    int placed;     /* eyes before it have their place in the block */
    long long end;  /* entries of the rows placed */
    int taken;      /* eyes stored */
    bool storing;   /* a worker stores eye taken */
    bool ok;        /* false once a row did not fit or memory failed: the run stops */
    bool out_of_memory; /* a worker's std::bad_alloc stopped the run */
    std::exception_ptr failure; /* the first one, thrown by the calling thread */
    std::vector<Slot> slots;
    KFL_KvfmStream *stream; /* takes each row stored, or null */
    /* Under a memory limit: the further workers start only from kfl_view_factor_pool_rows,
     * once the calling thread has made the first hemicube, the rows' block, the eyes'
     * places and the room of its rendering, so that they take only the room left over
     * what one worker needs; and no stream is written beside the rows. */
    bool deferred;
    int computing; /* workers that have started or may still start to compute eyes */
    std::vector<int> returned; /* eyes given back by workers that ran out of memory */
};

/* Under the lock: a worker will compute no more eyes (it never started, or it ran out of
 * memory and gave its eye back, failure).  When it was the last while eyes are left,
 * the run cannot finish: it stops with failure (a std::bad_alloc when null). */
static void worker_left(Pool &pool, std::exception_ptr failure)
{
    pool.computing--;
    if (pool.computing > 0 || !pool.ok || pool.taken >= pool.m->eye_count)
        return;
    pool.ok = false;
    pool.out_of_memory = true;
    if (!pool.failure)
        pool.failure = failure ? failure : std::make_exception_ptr(std::bad_alloc());
}

/* As worker_left, for count workers, taking the lock and waking the others. */
static void workers_never_started(Pool &pool, int count)
{
    {
        std::lock_guard<std::mutex> hold(pool.lock);
        for (int k = 0; k < count; k++)
            worker_left(pool, nullptr);
    }
    pool.changed.notify_all();
}

/* Stops the run after a worker's std::bad_alloc, failure: every worker leaves its loop,
 * and the calling thread throws the first one once it has joined them. */
static void fail_pool(Pool &pool, std::exception_ptr failure)
{
    {
        std::lock_guard<std::mutex> hold(pool.lock);
        pool.ok = false;
        pool.out_of_memory = true;
        if (!pool.failure)
            pool.failure = failure;
    }
    pool.changed.notify_all();
}

/* Under the lock: gives every computed eye in eye order its place after the rows
 * placed before it; a row without entries has nothing to copy. */
static void place_rows(Pool &pool)
{
    const int S = (int)pool.slots.size();
    while (pool.placed < pool.m->eye_count) {
        Slot &slot = pool.slots[(size_t)(pool.placed % S)];
        if (slot.state != SLOT_COMPUTED)
            return;
        slot.start = pool.end;
        pool.end += (long long)slot.columns.size();
        slot.state = slot.columns.empty() ? SLOT_COPIED : SLOT_PLACED;
        pool.placed++;
    }
}

/* Under the lock: a placed row to copy, or null. */
static Slot *claim_copy(Pool &pool)
{
    const int S = (int)pool.slots.size();
    for (int e = pool.taken; e < pool.placed; e++) {
        Slot &slot = pool.slots[(size_t)(e % S)];
        if (slot.state == SLOT_PLACED) {
            slot.state = SLOT_COPYING;
            return &slot;
        }
    }
    return nullptr;
}

/* Under the lock: true when eye taken is copied and nobody stores it. */
static bool can_store(const Pool &pool)
{
    const int S = (int)pool.slots.size();
    return !pool.storing && pool.taken < pool.m->eye_count &&
           pool.slots[(size_t)(pool.taken % S)].state == SLOT_COPIED;
}

/* Stores eye taken, the lock given up meanwhile: its console line, then its row. */
static void store_next(Pool &pool, std::unique_lock<std::mutex> &hold)
{
    KFL_ViewFactorMatrix &m = *pool.m;
    const int eye = pool.taken;
    Slot &slot = pool.slots[(size_t)(eye % pool.slots.size())];
    pool.storing = true;
    hold.unlock();
    bool ok = true;
    if (kfl_view_factor_print_eye(m, eye, (*pool.places)[(size_t)eye], *pool.bar)) {
        const int n = (int)slot.columns.size();
        ok = kfl_view_factor_row_fits(m, eye, n, *pool.room);
        if (ok) {
            kfl_kvfm_rows_append_in_place(m.rows, m.eye_patch[eye], n);
            if (pool.stream)
                kfl_kvfm_stream_rows(*pool.stream, m.rows);
        }
    }
    hold.lock();
    pool.storing = false;
    slot.state = SLOT_FREE;
    pool.taken = eye + 1;
    pool.ok = pool.ok && ok;
    pool.changed.notify_all();
}

static void copy_row(const Slot &slot, KFL_KvfmRows &rows)
{
    const size_t n = slot.columns.size();
    std::memcpy(rows.columns + slot.start, slot.columns.data(), n * sizeof(int));
    std::memcpy(rows.values + slot.start, slot.values.data(), n * sizeof(double));
}

/* Frees a further worker's hemicube and accumulator: it computes no more eyes. */
static void free_worker(KFL_ViewFactorWorker &w)
{
    kgl_hemicube_free(w.hemicube);
    w.hemicube = nullptr;
    std::vector<double>().swap(w.sums);
    std::vector<int>().swap(w.touched);
}

/* Under the lock: the next eye to compute, a given-back one first (the lowest, so that
 * the rows stored wait the least for it). */
static int claim_eye(Pool &pool)
{
    if (pool.returned.empty())
        return pool.next_eye++;
    const auto lowest = std::min_element(pool.returned.begin(), pool.returned.end());
    const int eye = *lowest;
    pool.returned.erase(lowest);
    return eye;
}

/* One worker of the pool until every eye is stored or the run stops: storing the next
 * row comes first, then copying, then computing.  A worker that runs out of memory
 * computing an eye gives it back and leaves (a further one frees its buffers), unless it
 * is the last to compute. */
static void work(Pool &pool, KFL_ViewFactorWorker &w, bool further)
{
    const int eyes = pool.m->eye_count, S = (int)pool.slots.size();
    if (!w.hemicube) {
        workers_never_started(pool, 1); /* no memory for its buffers: the others go on */
        return;
    }
    std::unique_lock<std::mutex> hold(pool.lock);
    for (;;) {
        Slot *copy = nullptr;
        pool.changed.wait(hold, [&] {
            if (!pool.ok || pool.taken >= eyes || can_store(pool))
                return true;
            copy = claim_copy(pool);
            return copy != nullptr || !pool.returned.empty() ||
                   (pool.placed_eyes && pool.next_eye < eyes && pool.next_eye < pool.taken + S);
        });
        if (!pool.ok || pool.taken >= eyes)
            return;
        if (can_store(pool)) {
            store_next(pool, hold);
        } else if (copy) {
            hold.unlock();
            copy_row(*copy, pool.m->rows);
            hold.lock();
            copy->state = SLOT_COPIED;
            pool.changed.notify_all();
        } else {
            const int eye = claim_eye(pool);
            Slot &slot = pool.slots[(size_t)(eye % S)];
            hold.unlock();
            std::exception_ptr failure;
            try {
                kfl_view_factor_eye_row(w, (*pool.places)[(size_t)eye], slot.columns,
                                        slot.values);
            } catch (const std::bad_alloc &) {
                failure = std::current_exception();
                if (further)
                    free_worker(w);
            }
            hold.lock();
            if (failure) {
                /* room for every worker's eye was reserved: no allocation here */
                pool.returned.push_back(eye);
                worker_left(pool, failure);
                pool.changed.notify_all();
                return;
            }
            slot.state = SLOT_COMPUTED;
            place_rows(pool);
            pool.changed.notify_all();
        }
    }
}

/* A further worker: its hemicube and accumulator are made on its own thread, writing
 * their fresh memory there while the calling thread makes the first hemicube and reads
 * the surface (a hemicube made anew has the first one's factors bit for bit); then it
 * takes the first one's facets and works with the pool.  Without memory for them it
 * leaves the eyes to the others.  Its hemicube, if any, is left in w for the calling
 * thread to free, also when a std::bad_alloc leaves here. */
static void further_worker(Pool &pool, KFL_ViewFactorWorker &w)
{
    w.hemicube = kgl_hemicube_new(pool.resolution, pool.buckets);
    const size_t P = (size_t)std::max(pool.m->patch_count, 0);
    try {
        w.sums.assign(P, 0.0);
        w.touched.reserve(P);
    } catch (const std::bad_alloc &) {
        free_worker(w);
    }
    {
        std::unique_lock<std::mutex> hold(pool.lock);
        pool.changed.wait(hold, [&] { return pool.first_ready || !pool.ok; });
        if (!pool.ok)
            return;
    }
    /* Its facets and the room of its rendering are its own buffers too: made now, or the
     * worker does not start. */
    if (w.hemicube && (!kgl_hemicube_share_surface(w.hemicube, pool.m->hemicube) ||
                       !kgl_hemicube_reserve_work(w.hemicube)))
        free_worker(w);
    work(pool, w, true);
}

/* The thread of a third or later worker: a std::bad_alloc at its entry leaves the eyes
 * to the others; one in its work outside computing an eye (storing a row) stops the
 * run. */
static void further_thread(Pool &pool, KFL_ViewFactorWorker &w)
{
    const KGL_OutOfMemoryThrows throws; /* a thread of the project's */
    try {
        kgl_thread_alloc_check(KGL_THREAD_VIEW_FACTOR_FURTHER);
    } catch (const std::bad_alloc &) {
        workers_never_started(pool, 1);
        return;
    }
    try {
        further_worker(pool, w);
    } catch (const std::bad_alloc &) {
        fail_pool(pool, std::current_exception());
    }
}

/* The second worker's work on its thread: starts the workers after it into threads
 * (room reserved for them all), makes the room for the eyes' places, then works. */
static void second_worker(Pool &pool, std::vector<KFL_ViewFactorWorker> &workers,
                          std::vector<KGL_Thread> &threads)
{
    for (size_t k = 2; k < workers.size(); k++) {
        /* Eyes are pulled, so the workers that did start share them all. */
        try {
            kgl_thread_start_check(KGL_THREAD_VIEW_FACTOR_FURTHER);
            const KGL_SignalHold hold; /* the thread inherits the hold, kgl_signal_hold.h */
            threads.emplace_back(further_thread, std::ref(pool), std::ref(workers[k]));
        } catch (const std::exception &) { /* std::system_error, std::bad_alloc */
            workers_never_started(pool, (int)(workers.size() - k));
            break;
        }
    }
    if (!pool.deferred) {
        /* The eyes' places are written here first, so that the calling thread, which
         * places the eyes, finds their pages mapped: the first write to a fresh page
         * costs far more than writing the page, and once one thread has written it, it
         * is cheap for all. */
        std::vector<KFL_EyePlace> room;
        try {
            room.resize((size_t)std::max(pool.m->eye_count, 0));
        } catch (const std::bad_alloc &) {
            room.clear(); /* the calling thread makes them */
        }
        {
            std::lock_guard<std::mutex> hold(pool.lock);
            pool.room_for_places.swap(room);
            pool.places_made = true;
        }
        pool.changed.notify_all();
    }
    further_worker(pool, workers[1]);
}

/* The second worker's thread: starts the workers after it (thread creation costs about
 * half a millisecond here, which the calling thread then does not wait for), works as
 * the others, then waits for those it started.  A std::bad_alloc here stops the run;
 * the threads it started are joined all the same. */
static void start_further_workers(Pool &pool, std::vector<KFL_ViewFactorWorker> &workers)
{
    const KGL_OutOfMemoryThrows throws; /* a thread of the project's */
    std::vector<KGL_Thread> threads;
    try {
        kgl_thread_alloc_check(KGL_THREAD_VIEW_FACTOR_SECOND);
        threads.reserve(workers.size());
    } catch (const std::bad_alloc &) {
        /* Neither this worker nor those after it start: the calling thread takes every
         * eye and makes their places. */
        {
            std::lock_guard<std::mutex> hold(pool.lock);
            pool.places_made = true;
        }
        workers_never_started(pool, (int)workers.size() - 1);
        return;
    }
    try {
        second_worker(pool, workers, threads);
    } catch (const std::bad_alloc &) {
        fail_pool(pool, std::current_exception());
    }
    for (KGL_Thread &t : threads)
        t.join();
}

} // namespace

/* A pool and the one thread the calling thread started for it. */
struct KFL_ViewFactorPool {
    Pool pool;
    std::vector<KGL_Thread> threads;
};

/* Starts the second worker's thread, which starts the others; where it cannot start,
 * the calling thread takes every eye. */
static void start_second(Pool &pool, std::vector<KFL_ViewFactorWorker> &workers,
                         std::vector<KGL_Thread> &threads)
{
    try {
        kgl_thread_start_check(KGL_THREAD_VIEW_FACTOR_SECOND);
        const KGL_SignalHold hold; /* the thread inherits the hold, kgl_signal_hold.h */
        threads.emplace_back(start_further_workers, std::ref(pool), std::ref(workers));
    } catch (const std::exception &) { /* std::system_error, std::bad_alloc */
        {
            std::lock_guard<std::mutex> hold(pool.lock);
            pool.places_made = true; /* this thread makes the eyes' places */
        }
        workers_never_started(pool, (int)workers.size() - 1);
    }
}

/* Starts a pool's further workers (one thread started here, which starts the others),
 * each making its hemicube at once; the eyes wait until the calling thread has placed
 * them.  Under a memory limit (deferred) no thread starts here: kfl_view_factor_pool_rows
 * starts them.  A std::bad_alloc leaves with no thread started. */
static void start_pool(Pool &pool, KFL_ViewFactorMatrix &m, int resolution, int buckets,
                       std::vector<KFL_ViewFactorWorker> &workers,
                       std::vector<KGL_Thread> &threads)
{
    pool.m = &m;
    pool.resolution = resolution;
    pool.buckets = buckets;
    pool.first_ready = false;
    pool.places_made = false;
    pool.places = nullptr;
    pool.placed_eyes = false;
    pool.bar = nullptr;
    pool.room = nullptr;
    pool.next_eye = pool.placed = pool.taken = 0;
    pool.end = 0;
    pool.storing = false;
    pool.ok = true;
    pool.out_of_memory = false;
    pool.failure = nullptr;
    pool.stream = nullptr;
    pool.deferred = kgl_headroom_limited();
    pool.computing = (int)workers.size();
    pool.slots.resize(KFL_VIEW_FACTOR_ROWS_PER_WORKER * workers.size());
    for (Slot &slot : pool.slots)
        slot.state = SLOT_FREE;
    pool.returned.reserve(workers.size()); /* an eye at most from each worker */
    threads.reserve(1);
    if (pool.deferred)
        pool.places_made = true; /* this thread makes the eyes' places */
    else
        start_second(pool, workers, threads);
}

/* Stops a pool's workers where they are and waits for them. */
static void stop_pool(Pool &pool, std::vector<KGL_Thread> &threads)
{
    {
        std::lock_guard<std::mutex> hold(pool.lock);
        pool.ok = false;
    }
    pool.changed.notify_all();
    for (KGL_Thread &t : threads)
        t.join();
    threads.clear();
}

KFL_ViewFactorPool *kfl_view_factor_pool_start(KFL_ViewFactorMatrix &m, int resolution,
                                               int buckets,
                                               std::vector<KFL_ViewFactorWorker> &workers)
{
    KFL_ViewFactorPool *handle = new (std::nothrow) KFL_ViewFactorPool;
    if (!handle)
        return nullptr;
    try {
        start_pool(handle->pool, m, resolution, buckets, workers, handle->threads);
    } catch (const std::bad_alloc &) {
        delete handle; /* no room for the slots: the calling thread computes every row */
        return nullptr;
    }
    return handle;
}

void kfl_view_factor_pool_first_ready(KFL_ViewFactorPool *handle)
{
    Pool &pool = handle->pool;
    {
        std::lock_guard<std::mutex> hold(pool.lock);
        pool.first_ready = true;
    }
    pool.changed.notify_all();
}

void kfl_view_factor_pool_stop(KFL_ViewFactorPool *handle)
{
    stop_pool(handle->pool, handle->threads);
    delete handle;
}

bool kfl_view_factor_pool_rows(KFL_ViewFactorPool *handle, KFL_ViewFactorMatrix &m,
                               std::vector<KFL_ViewFactorWorker> &workers,
                               std::vector<KFL_EyePlace> &places, const std::string &bar,
                               KFL_RowRoom &room, KFL_KvfmStream *stream)
{
    Pool *pool = &handle->pool;
    std::vector<KGL_Thread> &threads = handle->threads;
    const size_t eyes = (size_t)std::max(m.eye_count, 0);
    /* A std::bad_alloc on this thread stops the workers as one on theirs does: none may
     * go on with the places, the bar or the room once this thread leaves. */
    try {
        KFL_KvfmStream *started = stream && !pool->deferred &&
                                          kfl_kvfm_stream_start(*stream, m.patch_count, m.rows,
                                                                m.facet_count, m.facet_patch)
                                      ? stream
                                      : nullptr;
        bool go = false;
        {
            std::unique_lock<std::mutex> hold(pool->lock);
            pool->changed.wait(hold, [&] { return pool->places_made || !pool->ok; });
            go = pool->ok;
            places.swap(pool->room_for_places);
        }
        if (go) {
            places.resize(eyes); /* made here when the second worker could not */
            /* The eyes are placed here (placing uses the kgl memory manager) while the
             * further workers take the first hemicube's facets, so that neither waits for
             * the other. */
            kfl_view_factor_place_eyes(m, places);
            /* the room of this worker's rendering, made before the further workers take
             * theirs (only where it is made now: else rendering makes it) */
            (void)kgl_hemicube_reserve_work(workers[0].hemicube);
            {
                std::lock_guard<std::mutex> hold(pool->lock);
                pool->stream = started;
                pool->places = &places;
                pool->bar = &bar;
                pool->room = &room;
                pool->end = m.rows.entries;
                pool->placed_eyes = true;
            }
            pool->changed.notify_all();
            if (pool->deferred)
                start_second(*pool, workers, threads);
            work(*pool, workers[0], false);
        }
    } catch (const std::bad_alloc &) {
        fail_pool(*pool, std::current_exception());
    }
    for (KGL_Thread &t : threads)
        t.join();
    threads.clear();
    const bool ok = pool->ok, out_of_memory = pool->out_of_memory;
    const std::exception_ptr failure = pool->failure;
    delete handle;
    if (failure)
        std::rethrow_exception(failure);
    if (out_of_memory)
        throw std::bad_alloc();
    return ok;
}

