/*
 * bench_viewfactor.cpp -- speed and memory of the view-factor computation: two parallel
 * unit squares one apart (each nu x nu/2 cells of two triangles, one patch per face, 800
 * to 12,800 faces) and a closed unit box (12 n^2 faces, 768 to 6,912), at hemicube
 * resolution 200,
 * computed and written as a .kvfm file (wall time; cpu_s is the child's processor time,
 * write_s the file's share).  Work grows with eyes x faces, so the time quadruples when
 * the face count doubles; ns_per_eye_face stays near flat.  Each size runs in a child process, so the peak
 * memory (max resident set) is that size's alone.  Counters: seconds per eye, nanoseconds
 * per cell-facet ray test, peak MB; for the plates the area-weighted factor and its
 * relative error against the exact 0.199825, for the box the smallest and largest row
 * sum.  The computation's console output goes to /dev/null.  The rows run on as many
 * threads as CALMOR_THREADS gives (every CPU of the process when unset): run once with
 * CALMOR_THREADS=1 and once with the count to compare.  BM_ParallelPlatesInBatches and
 * BM_ClosedBoxInBatches run the same cases with the schedule the workers' own one was
 * measured against (rows_in_batches); rows_hash, the same for both schedules, shows that
 * their rows are.  BM_EyeSteps times one eye's rendering and accumulation apart,
 * in-process, with rows decided two or four at a time.  Run by hand.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench_support.h"
#include "kfl_viewfactor.h"
#include "kfl_viewfactor_builders.h"
#include "kfl_viewfactor_matrix.h"
#include "kfl_viewfactor_workers.h"
#include "kfl_patches.h"
#include "kgl_hemicube.h"
#include "kgl_object.h"
#include "kgl_progress.h"
#include "kgl_surface.h"
#include "kgl_thread_pool.h"

namespace {

/* What a child reports back. */
struct Result {
    double seconds;       /* wall time of computation and file */
    double write_seconds; /* wall time of the file alone */
    double cpu_seconds;   /* processor time of the child */
    double ray_tests;
    int eyes;
    double factor;     /* plates: area-weighted factor; box: smallest row sum */
    double factor_max; /* box: largest row sum */
    double rows_hash;  /* of every row's columns and factors, in row order */
};

/* The schedule the view-factor workers' own one (kfl_viewfactor_workers.cpp) was measured
 * against: the program's worker pool (kgl_thread_pool_run) takes the eyes in batches of
 * KFL_VIEW_FACTOR_ROWS_PER_WORKER per worker, each worker a contiguous run of them on its
 * own hemicube; after each batch this thread prints the console lines and copies the
 * rows into the block in eye order.  The rest is set up as the computation does for
 * several workers: min(threads, eyes) workers, their hemicubes made on the pool while
 * this thread makes the first, which then takes the surface and lends the others its
 * facets; a block reserved for every row dense; the eyes placed on this thread.  The
 * hemicube and memory checks are left out: the benchmark's cases pass them. */
bool rows_in_batches(KFL_ViewFactorMatrix &m, int resolution)
{
    m.computed = false;
    kfl_kvfm_rows_reset(m.rows, m.patch_count);
    kfl_view_factor_matrix_changed(m);
    const int eyes = std::max(m.eye_count, 0), buckets = kfl_view_factor_buckets(resolution);
    const int k = std::max(1, std::min(kgl_thread_pool_threads(), eyes));
    const size_t P = (size_t)std::max(m.patch_count, 0);
    std::vector<KFL_ViewFactorWorker> workers((size_t)k, KFL_ViewFactorWorker{nullptr, {}, {}});
    kgl_thread_pool_run(k, [&](int block, int) {
        workers[(size_t)block].hemicube = kgl_hemicube_new(resolution, buckets);
        workers[(size_t)block].sums.assign(P, 0.0);
        workers[(size_t)block].touched.reserve(P);
    });
    bool ok = true;
    for (const KFL_ViewFactorWorker &w : workers)
        ok = ok && w.hemicube;
    KGL_Hemicube *first = workers[0].hemicube;
    m.hemicube = first;
    if (ok) {
        kgl_hemicube_set_surface(first, m.emitter_surface);
        kgl_thread_pool_run(k - 1, [&](int block, int) {
            (void)kgl_hemicube_share_surface(workers[(size_t)block + 1].hemicube, first);
        });
        if (k > 1)
            kfl_kvfm_rows_reserve(m.rows, (long long)eyes * (long long)P);
    }
    std::vector<KFL_EyePlace> places((size_t)eyes);
    if (ok)
        kfl_view_factor_place_eyes(m, places);
    const std::string bar = kgl_progress_bar_text(
        m.emitter_surface ? (int)kgl_surface_count(m.emitter_surface) : 0);
    KFL_RowRoom room{0, kfl_view_factor_memory(), 0};
    const int per = KFL_VIEW_FACTOR_ROWS_PER_WORKER, batch = per * k;
    std::vector<std::vector<int>> columns((size_t)batch);
    std::vector<std::vector<double>> values((size_t)batch);
    for (int start = 0; ok && start < eyes; start += batch) {
        kgl_thread_pool_run(k, [&](int block, int) {
            for (int i = block * per; i < (block + 1) * per && start + i < eyes; i++)
                kfl_view_factor_eye_row(workers[(size_t)block], places[(size_t)(start + i)],
                                        columns[(size_t)i], values[(size_t)i]);
        });
        for (int eye = start; ok && eye < std::min(start + batch, eyes); eye++) {
            const size_t s = (size_t)(eye - start);
            if (!kfl_view_factor_print_eye(m, eye, places[(size_t)eye], bar))
                continue;
            const int n = (int)columns[s].size();
            ok = kfl_view_factor_row_fits(m, eye, n, room);
            if (ok)
                kfl_kvfm_rows_append(m.rows, m.eye_patch[eye], n, columns[s].data(),
                                     values[s].data());
        }
    }
    kfl_kvfm_rows_shrink(m.rows);
    for (size_t w = 1; w < workers.size(); w++)
        if (workers[w].hemicube) {
            if (first)
                first->ray_tests += workers[w].hemicube->ray_tests;
            kgl_hemicube_free(workers[w].hemicube);
        }
    m.computed = ok;
    return ok;
}

/* FNV-1a over the bytes of every row's columns and factors, in row order: equal for
 * equal rows. */
double rows_hash(const KFL_ViewFactorMatrix &m)
{
    uint32_t h = 2166136261u;
    auto mix = [&h](const void *at, size_t bytes) {
        for (size_t i = 0; i < bytes; i++)
            h = (h ^ ((const unsigned char *)at)[i]) * 16777619u;
    };
    for (int p = 0; p < m.patch_count; p++) {
        const KFL_KvfmRow row = kfl_kvfm_row(m.rows, p);
        mix(&row.count, sizeof row.count);
        mix(row.columns, (size_t)row.count * sizeof(int));
        mix(row.values, (size_t)row.count * sizeof(double));
    }
    return (double)h;
}

/* The computation as the solver runs it (or with the rows in batches), with the
 * hemicube's test count read before the clean-up, and the file written. */
Result run(KFL_Mesh &mesh, bool plates, bool in_batches)
{
    const int groups = mesh.face_groups.rows;
    Result res = {0, 0, 0, 0, 0, 0, 0, 0};
    const auto start = std::chrono::steady_clock::now();
    KFL_ViewFactorMatrix m;
    {
        /* kfl_view_factor_matrix_compute, step by step, to read the test count */
        kfl_view_factor_init_library(0);
        KGL_Surface *emitter = kgl_surface_new();
        KFL_EyeSurfaces eyes;
        int eye_count = 0;
        KGL_IntegerVector eye_patch;
        const KGL_IntegerVector face_patch = kfl_patches_create(
            same<double>(groups, 1e-12), same<double>(groups, 10.0), same<int>(groups, 1),
            same<int>(groups, 1), mesh, emitter, eyes, eye_count, eye_patch);
        kfl_view_factor_matrix_set_facets(m, face_patch, emitter);
        kfl_view_factor_matrix_set_eyes(m, eye_count, eyes, eye_patch);
        if (in_batches)
            rows_in_batches(m, 200);
        else
            kfl_view_factor_matrix_compute_rows(m, 200);
        res.ray_tests = (double)m.hemicube->ray_tests;
        kfl_view_factor_matrix_cleanup(m);
    }
    const auto computed = std::chrono::steady_clock::now();
    kfl_view_factor_matrix_write(m, "/tmp/bench_viewfactor.kvfm");
    const auto written = std::chrono::steady_clock::now();
    res.seconds = std::chrono::duration<double>(written - start).count();
    res.write_seconds = std::chrono::duration<double>(written - computed).count();
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    res.cpu_seconds = usage_cpu_seconds(usage);
    res.eyes = m.eye_count;
    res.rows_hash = rows_hash(m);
    if (plates) {
        /* faces are equal in area: the mean over the first plate's patches of the row
         * part that falls on the second plate */
        const int half = m.facet_count / 2;
        double sum = 0;
        for (int k = 0; k < half; k++) {
            const int p = m.facet_patch[k];
            const KFL_KvfmRow row = kfl_kvfm_row(m.rows, p);
            for (int e = 0; e < row.count; e++)
                if (row.columns[e] >= half)
                    sum += row.values[e];
        }
        res.factor = sum / half;
    } else {
        res.factor = 2, res.factor_max = 0;
        for (int p = 0; p < m.patch_count; p++) {
            const double s = kfl_view_factor_matrix_row_sum(m, p);
            res.factor = std::min(res.factor, s);
            res.factor_max = std::max(res.factor_max, s);
        }
    }
    return res;
}

KFL_Mesh plates(int faces)
{
    const int nu = (int)std::lround(std::sqrt(faces / 2.0)); /* 2 plates x nu x nu/2 x 2 */
    return plates_mesh({{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, nu, nu / 2},
                        {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}, nu / 2, nu}});
}

KFL_Mesh box(int n)
{
    return plates_mesh({{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, n, n},
                        {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}, n, n},
                        {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, n, n},
                        {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}, n, n},
                        {{0, 0, 0}, {0, 1, 0}, {0, 0, 1}, n, n},
                        {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}, n, n}});
}

/* Runs one size in a child; its standard output goes to /dev/null. */
void in_child(benchmark::State &state, bool is_plates, int size, bool in_batches = false)
{
    int fds[2];
    if (pipe(fds) != 0) {
        state.SkipWithError("pipe");
        return;
    }
    fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const int null_fd = open("/dev/null", O_WRONLY);
        dup2(null_fd, 1);
        KFL_Mesh mesh = is_plates ? plates(size) : box(size);
        const Result res = run(mesh, is_plates, in_batches);
        if (write(fds[1], &res, sizeof res) != (ssize_t)sizeof res)
            _exit(1);
        _exit(0);
    }
    close(fds[1]);
    Result res;
    const bool got = read(fds[0], &res, sizeof res) == (ssize_t)sizeof res;
    close(fds[0]);
    int status;
    struct rusage usage;
    wait4(pid, &status, 0, &usage);
    if (!got) {
        state.SkipWithError("child failed");
        return;
    }
    state.SetIterationTime(res.seconds);
    state.counters["faces"] = is_plates ? size : 12.0 * size * size;
    state.counters["cpu_s"] = res.cpu_seconds;
    state.counters["write_s"] = res.write_seconds;
    state.counters["s_per_eye"] = res.seconds / res.eyes;
    state.counters["ns_per_test"] = 1e9 * res.seconds / res.ray_tests;
    /* every eye visits every emitting face: the per-face work dominates at fine meshes */
    state.counters["ns_per_eye_face"] = 1e9 * res.seconds / res.eyes / state.counters["faces"];
    state.counters["tests_per_eye"] = res.ray_tests / res.eyes;
    state.counters["peak_MB"] = usage_peak_mb(usage);
    state.counters["rows_hash"] = res.rows_hash;
    if (is_plates) {
        state.counters["factor"] = res.factor;
        state.counters["rel_err_pct"] = 100.0 * (res.factor - 0.199825) / 0.199825;
    } else {
        state.counters["min_row_sum"] = res.factor;
        state.counters["max_row_sum"] = res.factor_max;
    }
}

void BM_ParallelPlates(benchmark::State &state)
{
    for (auto _ : state)
        in_child(state, true, (int)state.range(0));
}

void BM_ClosedBox(benchmark::State &state)
{
    for (auto _ : state)
        in_child(state, false, (int)state.range(0));
}

void BM_ParallelPlatesInBatches(benchmark::State &state)
{
    for (auto _ : state)
        in_child(state, true, (int)state.range(0), true);
}

void BM_ClosedBoxInBatches(benchmark::State &state)
{
    for (auto _ : state)
        in_child(state, false, (int)state.range(0), true);
}

/* Rendering and accumulation of one eye timed apart, in this process: the closed box of
 * 12 n^2 faces at resolution 200, an eye on every eighth face's centroid looking along
 * its normal, rows decided two (wide 0), four (wide 1, AVX2) or eight (wide 2, AVX-512)
 * at a time, at most as many as the processor can. */
void BM_EyeSteps(benchmark::State &state)
{
    const int n = (int)state.range(0);
    KFL_Mesh mesh = box(n);
    const int groups = mesh.face_groups.rows;
    kfl_view_factor_init_library(0);
    KGL_Surface *emitter = kgl_surface_new();
    KFL_EyeSurfaces eyes;
    int eye_count = 0;
    KGL_IntegerVector eye_patch, face_patch;
    {
        QuietOutput quiet;
        face_patch = kfl_patches_create(same<double>(groups, 1e-12), same<double>(groups, 10.0),
                                        same<int>(groups, 1), same<int>(groups, 1), mesh,
                                        emitter, eyes, eye_count, eye_patch);
    }
    std::vector<double> place; /* centroid and normal of every eighth face */
    KGL_Object *o = kgl_surface_first(emitter);
    for (int k = 0;; k++) {
        const KGL_FacetObject *f = (const KGL_FacetObject *)o->record;
        const KGL_VertexObject *c = (const KGL_VertexObject *)f->centroid->record;
        const KGL_VertexObject *d = (const KGL_VertexObject *)f->normal->record;
        if (k % 8 == 0)
            place.insert(place.end(), {c->x, c->y, c->z, d->x, d->y, d->z});
        if (kgl_surface_at_end(emitter))
            break;
        o = kgl_surface_next(emitter);
    }
    KGL_Hemicube *h = kgl_hemicube_new(200, 20);
    h->wide_rows = std::min((int)state.range(1), kgl_hemicube_wide_rows_supported());
    kgl_hemicube_set_surface(h, emitter);
    std::vector<double> sums(face_patch.count, 0.0);
    std::vector<int> touched;
    double render_s = 0, accumulate_s = 0;
    int placed = 0;
    for (auto _ : state) {
        for (size_t e = 0; e < place.size(); e += 6, placed++) {
            double frame[9];
            kgl_hemicube_frame(&place[e + 3], frame);
            kgl_hemicube_place_framed(h, &place[e], &place[e + 3], frame);
            auto start = std::chrono::steady_clock::now();
            kgl_hemicube_render_silent(h);
            render_s += seconds_since(start);
            touched.clear();
            start = std::chrono::steady_clock::now();
            kgl_hemicube_accumulate_touched(h, sums.data(), touched);
            accumulate_s += seconds_since(start);
            for (int k : touched)
                sums[k] = 0.0;
        }
    }
    state.counters["faces"] = 12.0 * n * n;
    state.counters["wide"] = h->wide_rows;
    state.counters["render_ms_per_eye"] = 1e3 * render_s / placed;
    state.counters["accumulate_ms_per_eye"] = 1e3 * accumulate_s / placed;
    state.counters["tests_per_eye"] = (double)h->ray_tests / placed;
    /* the matrix frees the surfaces and the hemicube */
    KFL_ViewFactorMatrix m;
    kfl_view_factor_matrix_set_facets(m, face_patch, emitter);
    kfl_view_factor_matrix_set_eyes(m, eye_count, eyes, eye_patch);
    m.hemicube = h;
    QuietOutput quiet;
    kfl_view_factor_matrix_cleanup(m);
}

} /* namespace */

BENCHMARK(BM_ParallelPlates)
    ->Arg(800)->Arg(3200)->Arg(7200)->Arg(12800)
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_ClosedBox)
    ->Arg(8)->Arg(16)->Arg(24)
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_ParallelPlatesInBatches)->Arg(7200)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_ClosedBoxInBatches)->Arg(24)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_EyeSteps)
    ->Args({16, 0})->Args({16, 1})->Args({16, 2})->Args({24, 0})->Args({24, 1})->Args({24, 2})
    ->Iterations(1)->Unit(benchmark::kSecond);

BENCH_MAIN_WITH_THREADS()
