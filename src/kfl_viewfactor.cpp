/*
 * kfl_viewfactor.cpp -- the view-factor computation: library span, patches, the memory
 * each worker takes, one hemicube render per eye into one sparse row, and the clean-up
 * of every object.  The scheduling of several workers is kfl_viewfactor_workers.cpp's.
 */
#include "kfl_viewfactor.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <new>
#include <string>
#include <unordered_set>
#include <vector>

#include "kfl_console.h"
#include "kfl_kvfm.h"
#include "kfl_mesh.h"
#include "kfl_patches.h"
#include "kfl_viewfactor_matrix.h"
#include "kfl_viewfactor_workers.h"
#include "kgl_alloc.h"
#include "kgl_headroom.h"
#include "kgl_hemicube.h"
#include "kgl_libmgr.h"
#include "kgl_memmgr.h"
#include "kgl_memory_fit.h"
#include "kgl_object.h"
#include "kgl_progress.h"
#include "kgl_surface.h"
#include "kgl_thread_pool.h"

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

bool kfl_view_factor_hemicubes_fit(long long bytes, long long max_bytes)
{
    return kgl_memory_fits(bytes, max_bytes / 2);
}

/* Bytes of one worker's accumulator beside its hemicube: the dense sums (a double per
 * patch), the touched list (an int per patch) and two row buffers of at most P entries
 * (the row it computes and the row waiting to be stored). */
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
    if (kgl_memory_indexable(cells) && kfl_view_factor_hemicubes_fit(bytes, max_bytes))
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

/* Bytes the workers beyond the first take besides the first one's hemicube, each
 * hemicube taking hemicube bytes, and the row buffers a pool holds beyond the two per
 * worker that worker_patch_bytes counts. */
static long long more_workers_bytes(int workers, long long hemicube, int patch_count)
{
    const long long P = patch_count > 0 ? patch_count : 0;
    const long long buffers =
        workers > 1 ? (long long)workers * (KFL_VIEW_FACTOR_ROWS_PER_WORKER - 2) * P *
                          KFL_KVFM_ENTRY_BYTES
                    : 0;
    return (workers - 1) * (hemicube + worker_patch_bytes(patch_count)) + buffers;
}

/* Bytes this many workers take with every row dense (eyes x P entries), each hemicube
 * taking hemicube bytes: the first hemicube, the further workers (more_workers_bytes),
 * the rows' fixed part and the entries; overflow set where the sum passes the range. */
static long long dense_rows_bytes(int workers, long long hemicube, int patch_count,
                                  int eye_count, bool &overflow)
{
    const long long P = patch_count > 0 ? patch_count : 0;
    const long long eyes = eye_count > 0 ? eye_count : 0;
    const long long dense = kgl_memory_product(kgl_memory_product(eyes, P, overflow),
                                               KFL_KVFM_ENTRY_BYTES, overflow);
    const long long reserved =
        kgl_memory_sum(hemicube, more_workers_bytes(workers, hemicube, patch_count), overflow);
    return kgl_memory_sum(kgl_memory_sum(reserved, rows_fixed_bytes(patch_count), overflow),
                          dense, overflow);
}

/* True when the hemicubes and accumulators of this many workers leave room for every
 * row dense. */
static bool dense_rows_fit(int workers, int resolution, int patch_count, int eye_count,
                           long long max_bytes)
{
    bool overflow = false;
    const long long need = dense_rows_bytes(workers, kgl_hemicube_bytes(resolution),
                                            patch_count, eye_count, overflow);
    return kfl_view_factor_hemicubes_fit(workers * kgl_hemicube_bytes(resolution), max_bytes) &&
           !overflow && need <= max_bytes;
}

/* What each thread of a pool maps besides its stack that no count below holds (the
 * .kvfm writer's buffer, the C library's blocks for the thread), and what the rows' run
 * allocates besides on any number of workers (the eyes' places, the heap's pieces left
 * between arrays): measured on the radiation example under an address-space limit, runs
 * on 2 to 8 threads passed from the least limit one thread passed at on, 10 MiB a
 * further thread above it (README, "Threads"). */
static const long long THREAD_BESIDE_STACK_BYTES = 1LL << 20;
static const long long ROWS_RUN_BESIDE_BYTES = 4LL << 20;

/* Under an address-space or data limit (kgl_headroom_bytes), true when w workers leave
 * room for what one worker needs (its hemicube, every row dense, the eyes' places) also
 * once their threads are mapped: w - 1 further workers with their hemicubes and
 * accumulators and, for a pool, the .kvfm writer's thread, each thread a stack
 * (kgl_headroom_thread_stack_bytes) and THREAD_BESIDE_STACK_BYTES.  Each hemicube counts
 * as the allocator maps it with the facets it renders (kgl_hemicube_mapped_bytes: whole
 * huge pages, the alignment's slack, the facets' copy and the rendering's buffers), not
 * by its cells alone.  So a run that passes on one worker under a limit passes on
 * several under a larger one, with as many workers as the room holds; where the count
 * still falls short, the workers that find no room do not start
 * (kfl_viewfactor_workers.cpp).  True without a limit. */
static bool threads_fit_under_the_limit(int workers, int resolution, int patch_count,
                                        int eye_count, long long facets)
{
    const long long room = kgl_headroom_bytes();
    if (room == LLONG_MAX || workers <= 1)
        return true;
    bool overflow = false;
    const long long eyes = eye_count > 0 ? eye_count : 0;
    const long long places = kgl_memory_product(eyes, (long long)sizeof(KFL_EyePlace), overflow);
    const long long hemicube =
        kgl_hemicube_mapped_bytes(resolution, kfl_view_factor_buckets(resolution), facets);
    if (hemicube < 0 || hemicube == LLONG_MAX)
        return false;
    long long need = kgl_memory_sum(
        dense_rows_bytes(workers, hemicube, patch_count, eye_count, overflow), places, overflow);
    need = kgl_memory_sum(need,
                          kgl_memory_product(workers, kgl_headroom_thread_stack_bytes() +
                                                          THREAD_BESIDE_STACK_BYTES,
                                             overflow),
                          overflow);
    need = kgl_memory_sum(need, ROWS_RUN_BESIDE_BYTES, overflow);
    return !overflow && need <= room;
}

/* The most workers, up to wanted, that leave room for every row dense, so that more
 * workers never refuse rows that one worker would store, and whose threads fit under the
 * process's limits beside them (threads_fit_under_the_limit); 1 when even two leave no
 * such room (the rows may still fit). */
static int workers_that_fit(int wanted, int resolution, int patch_count, int eye_count,
                            long long facets, long long max_bytes)
{
    for (int w = wanted; w > 1; w--)
        if (dense_rows_fit(w, resolution, patch_count, eye_count, max_bytes) &&
            threads_fit_under_the_limit(w, resolution, patch_count, eye_count, facets))
            return w;
    return 1;
}

void kfl_view_factor_place_eyes(const KFL_ViewFactorMatrix &m, std::vector<KFL_EyePlace> &places)
{
    KGL_Object *direction = kgl_vertexobj_new();
    KGL_Object *eye_point = kgl_vertexobj_new();
    const KGL_VertexObject *d = (const KGL_VertexObject *)direction->record;
    const KGL_VertexObject *e = (const KGL_VertexObject *)eye_point->record;
    for (int eye = 0; eye < m.eye_count; eye++) {
        KGL_Surface *surface = m.eye_surfaces[eye];
        KFL_EyePlace &place = places[(size_t)eye];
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
}

void kfl_view_factor_eye_row(KFL_ViewFactorWorker &w, const KFL_EyePlace &place,
                             std::vector<int> &columns, std::vector<double> &values)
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

bool kfl_view_factor_print_eye(const KFL_ViewFactorMatrix &m, int eye,
                               const KFL_EyePlace &place, const std::string &bar)
{
    kfl_console_print("eye: %6d of %6d: ", eye + 1, m.eye_count);
    if (!place.seen) {
        kfl_console_print(" [done]\n");
        kfl_console_flush();
        kfl_console_error("WARNING: KFL: the normals of patch " +
                          std::to_string(m.eye_patch[eye]) + " sum to zero: its row stays empty\n");
        return false;
    }
    kfl_console_write(bar);
    kfl_console_flush();
    return true;
}

bool kfl_view_factor_row_fits(const KFL_ViewFactorMatrix &m, int eye, int n,
                              KFL_RowRoom &room)
{
    /* an eye's row replaces what an earlier eye of the same patch stored */
    const long long now = room.entries - kfl_kvfm_row(m.rows, m.eye_patch[eye]).count + n;
    if (!rows_fit(m.patch_count, now, room.reserved, room.max_bytes))
        return false;
    room.entries = now;
    return true;
}

/* Every eye's row from one worker on this thread, each copied into the block after its
 * console line. */
static bool rows_on_this_thread(KFL_ViewFactorMatrix &m, KFL_ViewFactorWorker &w,
                                const std::vector<KFL_EyePlace> &places, const std::string &bar,
                                KFL_RowRoom &room)
{
    std::vector<int> columns;
    std::vector<double> values;
    for (int eye = 0; eye < m.eye_count; eye++) {
        kfl_view_factor_eye_row(w, places[(size_t)eye], columns, values);
        if (!kfl_view_factor_print_eye(m, eye, places[(size_t)eye], bar))
            continue;
        const int n = (int)columns.size();
        if (!kfl_view_factor_row_fits(m, eye, n, room))
            return false;
        kfl_kvfm_rows_append(m.rows, m.eye_patch[eye], n, columns.data(), values.data());
    }
    return true;
}

/* True when every eye has a patch of its own, in ascending order: each row then goes to
 * the end of the block, where the workers place it. */
static bool eyes_ascend(const KFL_ViewFactorMatrix &m)
{
    for (int eye = 1; eye < m.eye_count; eye++)
        if (m.eye_patch[eye] <= m.eye_patch[eye - 1])
            return false;
    return true;
}

/* Every eye's row with the workers given (the first one's hemicube given the emitter
 * surface): without a pool one worker runs on this thread; with one (its further
 * workers started) this thread is the first of them, over a block with room for every
 * row dense, which stays in place, so that a stream writes each row as it is stored.
 * pool is null once the pool is gone (stopped here, or ended by the rows on the pool,
 * also when they throw). */
static bool compute_all_rows(KFL_ViewFactorMatrix &m, std::vector<KFL_ViewFactorWorker> &workers,
                             KFL_ViewFactorPool *&pool, long long reserved, long long max_bytes,
                             KFL_KvfmStream *stream)
{
    KFL_RowRoom room{reserved, max_bytes, 0};
    /* A pool's second worker makes the places (see kfl_viewfactor_workers.cpp). */
    std::vector<KFL_EyePlace> places;
    /* The ticks that rendering over the attached surface shows, the same for every eye. */
    const std::string bar = kgl_progress_bar_text(
        m.emitter_surface ? (int)kgl_surface_count(m.emitter_surface) : 0);
    if (pool && m.rows.capacity < (long long)m.eye_count * std::max(m.patch_count, 0)) {
        kfl_view_factor_pool_stop(pool);
        pool = nullptr;
    }
    if (!pool) {
        places.resize((size_t)std::max(m.eye_count, 0));
        kfl_view_factor_place_eyes(m, places);
        return rows_on_this_thread(m, workers[0], places, bar, room);
    }
    KFL_ViewFactorPool *given = pool;
    pool = nullptr;
    return kfl_view_factor_pool_rows(given, m, workers, places, bar, room, stream);
}

/* Frees the further workers' hemicubes, their ray tests counted into first's (when not
 * null). */
static void free_further_hemicubes(KGL_Hemicube *first,
                                   std::vector<KFL_ViewFactorWorker> &workers)
{
    for (size_t w = 1; w < workers.size(); w++) {
        if (!workers[w].hemicube)
            continue; /* its thread never ran, or no memory was left for its hemicube */
        if (first)
            first->ray_tests += workers[w].hemicube->ray_tests;
        kgl_hemicube_free(workers[w].hemicube);
        workers[w].hemicube = nullptr;
    }
}

/* The rows from the first hemicube on, with the workers given and their pool (started,
 * or null); pool is null once the pool is gone. */
static bool rows_with_workers(KFL_ViewFactorMatrix &m, int resolution, int buckets,
                              long long max_bytes, std::vector<KFL_ViewFactorWorker> &workers,
                              KFL_ViewFactorPool *&pool, KFL_KvfmStream *stream)
{
    const long long hemicube_bytes = kgl_hemicube_bytes(resolution);
    kfl_console_print("generating hemicube\n");
    KGL_Hemicube *first = kgl_hemicube_new(resolution, buckets);
    if (!first) {
        /* The line says what did not fit; the out-of-memory line follows it. */
        kfl_console_error("ERROR: KFL: no memory for a hemicube of resolution " +
                          std::to_string(resolution) + " (" + size_text(hemicube_bytes) +
                          ") !!!\n");
        throw std::bad_alloc();
    }
    m.hemicube = first;
    workers[0].hemicube = first;
    kfl_console_print("setting the surface\n");
    kgl_hemicube_set_surface(first, m.emitter_surface);
    if (pool)
        kfl_view_factor_pool_first_ready(pool);
    workers[0].sums.assign((size_t)std::max(m.patch_count, 0), 0.0);
    workers[0].touched.reserve((size_t)std::max(m.patch_count, 0));
    const long long reserved =
        hemicube_bytes + more_workers_bytes((int)workers.size(), hemicube_bytes, m.patch_count);
    /* More than one worker runs only where every row fits dense (workers_that_fit): room
     * for them all up front keeps the block in place while the workers copy rows into it
     * (pages not written take no memory).  One worker takes that room too when it fits,
     * so that the block never moves. */
    if (workers.size() > 1 || dense_rows_fit(1, resolution, m.patch_count, m.eye_count, max_bytes))
        kfl_kvfm_rows_reserve(m.rows, (long long)m.eye_count * std::max(m.patch_count, 0));
    const bool ok = compute_all_rows(m, workers, pool, reserved, max_bytes, stream);
    /* The block may move from here on: the stream must have read its rows. */
    if (stream && kfl_kvfm_stream_started(*stream)) {
        if (ok)
            kfl_kvfm_stream_rows_done(*stream, m.rows);
        else
            (void)kfl_kvfm_stream_end(*stream, false);
    }
    kfl_kvfm_rows_shrink(m.rows);
    /* The matrix keeps the first hemicube for the clean-up, with every worker's tests. */
    free_further_hemicubes(m.hemicube, workers);
    return ok;
}

bool kfl_view_factor_matrix_compute_rows(KFL_ViewFactorMatrix &m, int resolution,
                                         KFL_KvfmStream *stream)
{
    return kfl_view_factor_matrix_compute_rows_within(m, resolution, kfl_view_factor_memory(),
                                                      stream);
}

bool kfl_view_factor_matrix_compute_rows_within(KFL_ViewFactorMatrix &m, int resolution,
                                                long long max_bytes, KFL_KvfmStream *stream)
{
    m.computed = false;
    kfl_kvfm_rows_reset(m.rows, 0);
    /* Every change of the rows below belongs to this call's generation. */
    kfl_view_factor_matrix_changed(m);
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
    const int threads = kgl_thread_pool_threads();
    int wanted = std::max(1, std::min(threads, m.eye_count));
    const long long facets = m.emitter_surface ? kgl_surface_count(m.emitter_surface) : 0;
    wanted = workers_that_fit(wanted, resolution, m.patch_count, m.eye_count, facets, max_bytes);
    std::vector<KFL_ViewFactorWorker> workers((size_t)wanted,
                                              KFL_ViewFactorWorker{nullptr, {}, {}});
    /* A pool's further workers start first and make their own hemicubes on their own
     * threads (kgl_hemicube_new touches nothing shared) while this thread makes the
     * first one and gives it the surface (reading the surface moves its shared cursor);
     * they take its facets once it has them. */
    KFL_ViewFactorPool *pool = wanted > 1 && eyes_ascend(m)
                                   ? kfl_view_factor_pool_start(m, resolution, buckets, workers)
                                   : nullptr;
    /* With workers started, an array the library is refused on this thread throws
     * instead of ending the process under them; caught below, with the workers stopped
     * and joined and the stream ended first.  On one worker it ends the process as
     * everywhere else. */
    const KGL_OutOfMemoryThrows throws(pool != nullptr);
    /* No exception leaves while the pool's workers run, nor while a stream writes. */
    try {
        const bool ok = rows_with_workers(m, resolution, buckets, max_bytes, workers, pool,
                                          stream);
        m.computed = ok;
        return ok;
    } catch (const std::bad_alloc &) {
        if (pool)
            kfl_view_factor_pool_stop(pool);
        if (stream && kfl_kvfm_stream_started(*stream))
            (void)kfl_kvfm_stream_end(*stream, false); /* its temporary file removed */
        free_further_hemicubes(nullptr, workers);
        kgl_hemicube_free(m.hemicube);
        m.hemicube = nullptr;
        throw;
    }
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
                                    KFL_ViewFactorMatrix &m, KFL_KvfmStream *stream)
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
    const bool ok = kfl_view_factor_matrix_compute_rows(m, resolution, stream);
    kfl_view_factor_matrix_cleanup(m);
    return ok;
}

int kfl_view_factor_matrix_save(const KFL_ViewFactorMatrix &m, KFL_KvfmStream &stream)
{
    if (kfl_kvfm_stream_started(stream))
        return kfl_kvfm_stream_end(stream, true);
    return kfl_view_factor_matrix_write(m, stream.path);
}

