/*
 * kfl_viewfactor.cpp -- the view-factor computation: library span, patches, one
 * hemicube render per eye into one sparse row, and the clean-up of every object.
 */
#include "kfl_viewfactor.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <vector>

#include <unistd.h>

#include "kfl_console.h"
#include "kfl_kvfm.h"
#include "kfl_mesh.h"
#include "kfl_patches.h"
#include "kfl_thread_count.h"
#include "kfl_viewfactor_matrix.h"
#include "kgl_hemicube.h"
#include "kgl_libmgr.h"
#include "kgl_memmgr.h"
#include "kgl_memory_fit.h"
#include "kgl_object.h"
#include "kgl_progress.h"
#include "kgl_surface.h"

int kfl_view_factor_buckets(int resolution)
{
    if (resolution > 0 && resolution % 20 == 0)
        return resolution / 10;
    if (resolution > 0 && resolution % 16 == 0)
        return resolution / 8;
    if (resolution > 0 && resolution % 8 == 0)
        return resolution / 4;
    return 0;
}

void kfl_view_factor_init_library(int unused)
{
    (void)unused;
    kgl_libmgr_init();
    kgl_memmgr_set_mode(0);
    kgl_memmgr_set_search(1);
}

/* The text is fixed output and states a looser rule than kfl_view_factor_buckets
 * applies: a resolution is taken only as a positive multiple of 8 (12 is even, greater
 * than 4 and divisible by 4, yet refused).  Keep the text as it is; the rule lives in
 * kfl_view_factor_buckets. */
static void print_resolution_error(int resolution)
{
    kfl_console_error("ERROR: KFL: incorrect hemicube resolution [ HC_RESOLUTION: " +
                      std::to_string(resolution) + " ] !!! \n");
    kfl_console_error("            resolution must be: \n");
    kfl_console_error("              1. even number\n");
    kfl_console_error("              2. greater than 4\n");
    kfl_console_error("              3. dividable by 4\n");
}

/* A size as bytes below a megabyte, else in gigabytes with three significant digits. */
static std::string size_text(long long bytes)
{
    char text[48];
    if (bytes < 1000000)
        snprintf(text, sizeof text, "%lld bytes", bytes);
    else
        snprintf(text, sizeof text, "%.3g GB", bytes / 1e9);
    return text;
}

long long kfl_view_factor_memory()
{
    return kgl_memory_limit();
}

/* Bytes of one worker's accumulator beside its hemicube: the dense sums (a double per
 * patch), the touched list (an int per patch) and two row buffers of at most P entries
 * (the row it computes and the row waiting for the main thread). */
static long long worker_patch_bytes(int patch_count)
{
    const long long P = patch_count > 0 ? patch_count : 0;
    return P * (long long)(sizeof(double) + sizeof(int) + 2 * KFL_KVFM_ENTRY_BYTES);
}

/* Bytes of the rows' fixed part: the block's offsets and the first worker's
 * accumulator. */
static long long rows_fixed_bytes(int patch_count)
{
    return kfl_kvfm_rows_fixed_bytes(patch_count) + worker_patch_bytes(patch_count);
}

/* True when a hemicube of this resolution can be indexed and takes at most half of
 * max_bytes (the rows need the rest); otherwise prints its size on standard error. */
static bool hemicube_fits(int resolution, long long max_bytes)
{
    const long long bytes = kgl_hemicube_bytes(resolution);
    /* 3 r^2 of an r near 2^31 leaves 64 bits: such a count is only "too many". */
    const long long cells = resolution <= 1700000000 ? 3LL * resolution * resolution : LLONG_MAX;
    if (kgl_memory_indexable(cells) && kgl_memory_fits(bytes, max_bytes / 2))
        return true;
    kfl_console_error("ERROR: KFL: a hemicube of resolution " + std::to_string(resolution) +
                      " holds " + std::to_string(cells) + " cells (" + size_text(bytes) +
                      "), more than " +
                      (!kgl_memory_indexable(cells) ? std::string("one hemicube can index")
                                                    : "half of the " + size_text(max_bytes) +
                                                          " of memory") +
                      " !!!\n");
    return false;
}

/* True when rows of the given stored entries, with the rows' fixed part and the
 * hemicubes and further workers (reserved bytes), fit in max_bytes; otherwise prints
 * their size on standard error. */
static bool rows_fit(int patch_count, long long entries, long long reserved, long long max_bytes)
{
    bool overflow = false;
    const long long bytes = kgl_memory_sum(
        rows_fixed_bytes(patch_count),
        kgl_memory_product(entries, (long long)KFL_KVFM_ENTRY_BYTES, overflow), overflow);
    if (kgl_memory_fits(bytes, max_bytes - reserved))
        return true;
    kfl_console_error("ERROR: KFL: the view-factor rows of " + std::to_string(patch_count) +
                      " patches with " + std::to_string(entries) + " entries need " +
                      size_text(bytes) + ", more than the " +
                      size_text(max_bytes - reserved > 0 ? max_bytes - reserved : 0) +
                      " of memory left beside the hemicube !!!\n");
    return false;
}

/* Bytes the workers beyond the first take besides the first one's hemicube. */
static long long more_workers_bytes(int workers, int resolution, int patch_count)
{
    return (workers - 1) * (kgl_hemicube_bytes(resolution) + worker_patch_bytes(patch_count));
}

/* The most workers, up to wanted, whose hemicubes and accumulators leave room for every
 * row dense (eyes x P entries), so that more workers never refuse rows that one worker
 * would store; 1 when even one worker leaves no such room (the rows may still fit). */
static int workers_that_fit(int wanted, int resolution, int patch_count, int eye_count,
                            long long max_bytes)
{
    const long long hemicube = kgl_hemicube_bytes(resolution);
    const long long dense = (long long)eye_count * (patch_count > 0 ? patch_count : 0);
    for (int w = wanted; w > 1; w--) {
        const long long reserved = hemicube + more_workers_bytes(w, resolution, patch_count);
        const long long room = max_bytes - reserved - rows_fixed_bytes(patch_count);
        if (w * hemicube <= max_bytes / 2 && room >= 0 && dense <= room / KFL_KVFM_ENTRY_BYTES)
            return w;
    }
    return 1;
}

/* Where an eye looks from, found on the main thread (the surfaces and the frame use
 * the kgl memory manager): seen false when its normals sum to zero. */
struct EyePlace {
    bool seen;
    double eye[3], direction[3], frame[9];
};

static std::vector<EyePlace> place_eyes(const KFL_ViewFactorMatrix &m)
{
    std::vector<EyePlace> places((size_t)std::max(m.eye_count, 0));
    KGL_Object *direction = kgl_vertexobj_new();
    KGL_Object *eye_point = kgl_vertexobj_new();
    const KGL_VertexObject *d = (const KGL_VertexObject *)direction->record;
    const KGL_VertexObject *e = (const KGL_VertexObject *)eye_point->record;
    for (int eye = 0; eye < m.eye_count; eye++) {
        KGL_Surface *surface = m.eye_surfaces[eye];
        EyePlace &place = places[(size_t)eye];
        const KGL_VertexObject *sum = (const KGL_VertexObject *)surface->normal_sum->record;
        const double length = std::sqrt(sum->x * sum->x + sum->y * sum->y + sum->z * sum->z);
        place.seen = length > 0.0 && std::isfinite(length);
        if (!place.seen)
            continue;
        kgl_surface_mean_normal(surface, (KGL_VertexObject *)direction->record);
        kgl_surface_mean_center(surface, (KGL_VertexObject *)eye_point->record);
        place.direction[0] = d->x, place.direction[1] = d->y, place.direction[2] = d->z;
        place.eye[0] = e->x, place.eye[1] = e->y, place.eye[2] = e->z;
        kgl_hemicube_frame(place.direction, place.frame);
    }
    kgl_object_destroy(direction);
    kgl_object_destroy(eye_point);
    return places;
}

/* One worker: its hemicube and its dense accumulator, reused from eye to eye; sums is
 * all 0 between eyes. */
struct Worker {
    KGL_Hemicube *hemicube;
    std::vector<double> sums;
    std::vector<int> touched;
};

/* One eye's row from a worker: the positive sums in ascending column.  Only the entries
 * the eye touched are read and cleared; a row touching most columns is read densely,
 * which gives the same row. */
static void eye_row(Worker &w, const EyePlace &place, std::vector<int> &columns,
                    std::vector<double> &values)
{
    columns.clear();
    values.clear();
    if (!place.seen)
        return;
    kgl_hemicube_place_framed(w.hemicube, place.eye, place.direction, place.frame);
    kgl_hemicube_render_silent(w.hemicube);
    w.touched.clear();
    kgl_hemicube_accumulate_touched(w.hemicube, w.sums.data(), w.touched);
    const int P = (int)w.sums.size();
    if ((long long)w.touched.size() * 8 > P) {
        for (int k = 0; k < P; k++)
            if (w.sums[k] > 0.0) {
                columns.push_back(k);
                values.push_back(w.sums[k]);
                w.sums[k] = 0.0;
            }
        return;
    }
    std::sort(w.touched.begin(), w.touched.end());
    int last = -1;
    for (int k : w.touched) {
        if (k == last)
            continue;
        last = k;
        if (w.sums[k] > 0.0) {
            columns.push_back(k);
            values.push_back(w.sums[k]);
        }
        w.sums[k] = 0.0;
    }
}

/* A row on its way from a worker to the main thread; eye e uses slot e % slots. */
struct Slot {
    bool ready;
    std::vector<int> columns;
    std::vector<double> values;
};

/* Entries per chunk of the rows block that is written once ahead of the rows: the
 * first write to fresh pages costs far more than the copy itself, and the workers can
 * take it off the thread that must store the rows one by one.  Chunks are claimed in
 * order, at most TOUCH_AHEAD beyond the rows stored. */
static const long long TOUCH_CHUNK = 1 << 15;
static const long long TOUCH_AHEAD = 16;

/* The eyes handed out and taken back.  Workers claim eyes in ascending order and may run
 * ahead of the main thread by at most the slot count. */
struct Pool {
    std::mutex lock;
    std::condition_variable changed;
    int next_eye;
    int taken; /* eyes the main thread has stored */
    bool stop;
    std::vector<Slot> slots;
    KFL_KvfmRows *rows;           /* the block, its room reserved for every row dense */
    std::vector<char> chunk_done; /* per chunk of the room: written ahead */
    long long next_chunk;         /* chunks before it are claimed */
    long long stored;             /* entries stored */
};

/* Under the lock: the next chunk when it is within reach of chunk limit, else -1. */
static long long claim_chunk(Pool &pool, long long limit)
{
    if (pool.next_chunk >= (long long)pool.chunk_done.size() || pool.next_chunk > limit)
        return -1;
    return pool.next_chunk++;
}

/* Writes one chunk of the room (zeros, below any entry not yet stored), the lock given
 * up meanwhile. */
static void touch_chunk(Pool &pool, long long chunk, std::unique_lock<std::mutex> &hold)
{
    KFL_KvfmRows &rows = *pool.rows;
    const long long first = chunk * TOUCH_CHUNK;
    const long long n = std::min(TOUCH_CHUNK, rows.capacity - first);
    int *columns = rows.columns;
    double *values = rows.values;
    hold.unlock();
    std::memset(columns + first, 0, (size_t)n * sizeof(int));
    std::memset(values + first, 0, (size_t)n * sizeof(double));
    hold.lock();
    pool.chunk_done[(size_t)chunk] = 1;
    pool.changed.notify_all();
}

/* Before entries up to end are stored: every chunk they reach written ahead, by this
 * thread when no worker has claimed it. */
static void chunks_ready(Pool &pool, long long end)
{
    if (pool.chunk_done.empty() || end <= pool.stored)
        return;
    const long long last = (end - 1) / TOUCH_CHUNK;
    std::unique_lock<std::mutex> hold(pool.lock);
    for (long long c; (c = claim_chunk(pool, last)) >= 0;)
        touch_chunk(pool, c, hold);
    pool.changed.wait(hold, [&] {
        for (long long c = pool.stored / TOUCH_CHUNK; c <= last; c++)
            if (!pool.chunk_done[(size_t)c])
                return false;
        return true;
    });
}

static void work(Pool &pool, Worker &w, const std::vector<EyePlace> &places)
{
    const int eyes = (int)places.size(), S = (int)pool.slots.size();
    std::unique_lock<std::mutex> hold(pool.lock);
    for (;;) {
        pool.changed.wait(hold, [&] {
            return pool.stop || pool.next_eye >= eyes || pool.next_eye < pool.taken + S;
        });
        if (pool.stop || pool.next_eye >= eyes)
            return;
        const int eye = pool.next_eye++;
        Slot &slot = pool.slots[(size_t)(eye % S)];
        hold.unlock();
        eye_row(w, places[(size_t)eye], slot.columns, slot.values);
        hold.lock();
        slot.ready = true;
        pool.changed.notify_all();
        const long long chunk = claim_chunk(pool, pool.stored / TOUCH_CHUNK + TOUCH_AHEAD);
        if (chunk >= 0)
            touch_chunk(pool, chunk, hold);
    }
}

/* Stores one eye's row after its console line, in eye order on the main thread, so that
 * the console shows what one thread shows.  False, with the message of rows_fit and the
 * row not stored, when the rows would outgrow their room. */
static bool store_eye_row(KFL_ViewFactorMatrix &m, int eye, const EyePlace &place,
                          const std::string &bar, const Slot &slot, long long reserved,
                          long long max_bytes, long long &entries)
{
    const int row = m.eye_patch[eye];
    kfl_console_print("eye: %6d of %6d: ", eye + 1, m.eye_count);
    if (!place.seen) {
        kfl_console_print(" [done]\n");
        kfl_console_flush();
        kfl_console_error("WARNING: KFL: the normals of patch " + std::to_string(row) +
                          " sum to zero: its row stays empty\n");
        return true;
    }
    kfl_console_write(bar);
    kfl_console_flush();
    const int n = (int)slot.columns.size();
    /* an eye's row replaces what an earlier eye of the same patch stored */
    const long long now = entries - kfl_kvfm_row(m.rows, row).count + n;
    if (!rows_fit(m.patch_count, now, reserved, max_bytes))
        return false;
    entries = now;
    kfl_kvfm_rows_append(m.rows, row, n, slot.columns.data(), slot.values.data());
    return true;
}

/* Every eye's row with the workers given (their hemicubes placed on the emitter
 * surface): one worker runs on this thread, more on a pool of threads. */
static bool compute_all_rows_on(KFL_ViewFactorMatrix &m, std::vector<Worker> &workers,
                                const std::vector<EyePlace> &places, const std::string &bar,
                                long long reserved, long long max_bytes)
{
    long long entries = 0;
    if (workers.size() == 1) {
        Slot slot{false, {}, {}};
        for (int eye = 0; eye < m.eye_count; eye++) {
            eye_row(workers[0], places[(size_t)eye], slot.columns, slot.values);
            if (!store_eye_row(m, eye, places[(size_t)eye], bar, slot, reserved, max_bytes,
                               entries))
                return false;
        }
        return true;
    }
    Pool pool;
    pool.next_eye = pool.taken = 0;
    pool.stop = false;
    pool.rows = &m.rows;
    pool.next_chunk = 0;
    pool.stored = m.rows.entries;
    if (m.rows.capacity > 0)
        pool.chunk_done.assign((size_t)((m.rows.capacity + TOUCH_CHUNK - 1) / TOUCH_CHUNK), 0);
    pool.slots.resize(2 * workers.size());
    for (Slot &slot : pool.slots)
        slot.ready = false;
    std::vector<std::thread> threads;
    for (Worker &w : workers) {
        /* Eyes are pulled, so the workers that did start share them all. */
        try {
            threads.emplace_back(work, std::ref(pool), std::ref(w), std::cref(places));
        } catch (const std::system_error &) {
            break;
        }
    }
    if (threads.empty()) {
        std::vector<Worker> one(1, workers[0]);
        return compute_all_rows_on(m, one, places, bar, reserved, max_bytes);
    }
    bool ok = true;
    const int S = (int)pool.slots.size();
    for (int eye = 0; ok && eye < m.eye_count; eye++) {
        Slot &slot = pool.slots[(size_t)(eye % S)];
        {
            std::unique_lock<std::mutex> hold(pool.lock);
            pool.changed.wait(hold, [&] { return slot.ready; });
        }
        chunks_ready(pool, m.rows.entries + (long long)slot.columns.size());
        ok = store_eye_row(m, eye, places[(size_t)eye], bar, slot, reserved, max_bytes,
                           entries);
        std::lock_guard<std::mutex> hold(pool.lock);
        pool.stored = m.rows.entries;
        slot.ready = false;
        pool.taken = eye + 1;
        pool.stop = !ok;
        pool.changed.notify_all();
    }
    for (std::thread &t : threads)
        t.join();
    return ok;
}

static bool compute_all_rows(KFL_ViewFactorMatrix &m, std::vector<Worker> &workers,
                             long long reserved, long long max_bytes)
{
    const std::vector<EyePlace> places = place_eyes(m);
    /* The ticks that rendering over the attached surface shows, the same for every eye. */
    const std::string bar = kgl_progress_bar_text(
        m.emitter_surface ? (int)kgl_surface_count(m.emitter_surface) : 0);
    return compute_all_rows_on(m, workers, places, bar, reserved, max_bytes);
}

bool kfl_view_factor_matrix_compute_rows(KFL_ViewFactorMatrix &m, int resolution)
{
    return kfl_view_factor_matrix_compute_rows_within(m, resolution, kfl_view_factor_memory());
}

bool kfl_view_factor_matrix_compute_rows_within(KFL_ViewFactorMatrix &m, int resolution,
                                                long long max_bytes)
{
    m.computed = false;
    kfl_kvfm_rows_reset(m.rows, 0);
    if (!rows_fit(m.patch_count, 0, 0, max_bytes))
        return false;
    kfl_kvfm_rows_reset(m.rows, m.patch_count);
    const int buckets = kfl_view_factor_buckets(resolution);
    if (buckets == 0) {
        print_resolution_error(resolution);
        return false;
    }
    if (!hemicube_fits(resolution, max_bytes))
        return false;
    const long long hemicube_bytes = kgl_hemicube_bytes(resolution);
    if (!rows_fit(m.patch_count, 0, hemicube_bytes, max_bytes))
        return false;
    std::string fault;
    const int threads = kfl_thread_count(fault);
    if (threads == 0) {
        kfl_console_error(fault);
        return false;
    }
    int wanted = std::max(1, std::min(threads, m.eye_count));
    wanted = workers_that_fit(wanted, resolution, m.patch_count, m.eye_count, max_bytes);
    kfl_console_print("generating hemicube\n");
    /* Every hemicube is made here: the threads share no allocation state. */
    std::vector<Worker> workers;
    for (int w = 0; w < wanted; w++) {
        KGL_Hemicube *h = kgl_hemicube_new(resolution, buckets);
        if (!h)
            break;
        workers.push_back(Worker{h, std::vector<double>((size_t)std::max(m.patch_count, 0), 0.0),
                                 std::vector<int>()});
        workers.back().touched.reserve((size_t)std::max(m.patch_count, 0));
    }
    if (workers.empty()) {
        kfl_console_error("ERROR: KFL: no memory for a hemicube of resolution " +
                          std::to_string(resolution) + " (" + size_text(hemicube_bytes) +
                          ") !!!\n");
        return false;
    }
    m.hemicube = workers[0].hemicube;
    kfl_console_print("setting the surface\n");
    for (Worker &w : workers)
        kgl_hemicube_set_surface(w.hemicube, m.emitter_surface);
    const long long reserved =
        hemicube_bytes + more_workers_bytes((int)workers.size(), resolution, m.patch_count);
    /* More than one worker runs only where every row fits dense (workers_that_fit): room
     * for them all up front keeps the block in place while the workers write ahead in it
     * (pages not written take no memory). */
    if (workers.size() > 1)
        kfl_kvfm_rows_reserve(m.rows, (long long)m.eye_count * std::max(m.patch_count, 0));
    const bool ok = compute_all_rows(m, workers, reserved, max_bytes);
    kfl_kvfm_rows_shrink(m.rows);
    /* The matrix keeps the first hemicube for the clean-up, with every worker's tests. */
    for (size_t w = 1; w < workers.size(); w++) {
        m.hemicube->ray_tests += workers[w].hemicube->ray_tests;
        kgl_hemicube_free(workers[w].hemicube);
    }
    m.computed = ok;
    return ok;
}

/* Appends every facet of the surface and its three vertices, in list order, then frees
 * the surface record. */
static void collect(KGL_Surface *surface, std::vector<KGL_Object *> &facets,
                    std::vector<KGL_Object *> &vertices)
{
    if (!surface)
        return;
    if (kgl_surface_count(surface) > 0) {
        KGL_Object *o = kgl_surface_first(surface);
        for (;;) {
            facets.push_back(o);
            for (int c = 0; c < 3; c++)
                vertices.push_back(kgl_facetobj_vertex((const KGL_FacetObject *)o->record, c));
            if (kgl_surface_at_end(surface))
                break;
            o = kgl_surface_next(surface);
        }
    }
    kgl_surface_free(surface);
}

/* Runs the progress meter over the entries and releases each distinct object once. */
static void release_once(const std::vector<KGL_Object *> &objects, bool deep)
{
    std::unordered_set<KGL_Object *> released;
    released.reserve(objects.size());
    kgl_progress_start((int)objects.size());
    for (size_t k = 0; k < objects.size(); k++) {
        kgl_progress_update((int)k);
        if (!objects[k] || !released.insert(objects[k]).second)
            continue;
        if (deep)
            kgl_object_destroy(objects[k]);
        else
            kgl_object_free(objects[k]);
    }
    kgl_progress_finish();
}

int kfl_view_factor_matrix_cleanup(KFL_ViewFactorMatrix &m)
{
    kgl_hemicube_free(m.hemicube);
    m.hemicube = nullptr;
    std::vector<KGL_Object *> facets, vertices;
    collect(m.emitter_surface, facets, vertices);
    for (int e = 0; e < m.eye_count && m.eye_surfaces; e++)
        collect(m.eye_surfaces[e], facets, vertices);
    kfl_console_print("MEMORY CLEANUP\n");
    kfl_console_print(" -> nodes  ");
    kfl_console_flush();
    release_once(vertices, true);
    kfl_console_print(" -> facets ");
    release_once(facets, false);
    m.eye_surfaces.reset();
    m.emitter_surface = nullptr;
    return kgl_libmgr_finalize();
}

bool kfl_view_factor_matrix_compute(int resolution, const KGL_Vector &patch_size,
                                    const KGL_Vector &patch_angle,
                                    const KGL_IntegerVector &emitters,
                                    const KGL_IntegerVector &receivers, KFL_Mesh &mesh,
                                    KFL_ViewFactorMatrix &m)
{
    kfl_view_factor_init_library(0);
    KGL_Surface *emitter = kgl_surface_new();
    KFL_EyeSurfaces eye_surfaces;
    int eye_count = 0;
    KGL_IntegerVector eye_patch;
    const KGL_IntegerVector face_patch = kfl_patches_create(
        patch_size, patch_angle, emitters, receivers, mesh, emitter, eye_surfaces, eye_count,
        eye_patch);
    kfl_view_factor_matrix_set_facets(m, face_patch, emitter);
    kfl_view_factor_matrix_set_eyes(m, eye_count, eye_surfaces, eye_patch);
    const bool ok = kfl_view_factor_matrix_compute_rows(m, resolution);
    kfl_view_factor_matrix_cleanup(m);
    return ok;
}
