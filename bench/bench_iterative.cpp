/*
 * bench_iterative.cpp -- speed of the iterative solvers on sparse Laplacians of 10^4 to
 * 10^6 unknowns: point-Jacobi conjugate gradient for a fixed number of iterations and
 * restarted GMRES for a fixed number of cycles (tolerance 0, silent callback), so the
 * time measures the cost per sweep rather than a convergence rate; and the sparse
 * product on the conduction system of a cube of tetrahedra (up to 76^3 cells, 456,533
 * nodes), the literal slot walk against the compressed-row view; the profile LU of the
 * cube's system (factorisation and solve) for small cubes.  One conjugate-gradient
 * iteration on the cube (a solve of 100 iterations less one of none, so the set-up is
 * not counted) beside the bound it is measured against: one fused loop that reads and
 * writes every array of an iteration once (the product, the two updates, the
 * preconditioner and the three sums), on the same worker pool.  The error estimate of a
 * solve of the cube stopped early (kgl_error_estimate_over on the solve's kind of rows):
 * its pieces, coarse factor and steps.  The coarse matrix of the pieces of a star of up
 * to 40,000 rows, one label a row, whose centre's piece links to every other piece.  The
 * worker count is the pool's: CALMOR_THREADS or the CPUs the process may run on.  Run
 * by hand.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "bench_support.h"
#include "kgl_aggregates.h"
#include "kgl_compressed_rows.h"
#include "kgl_error_estimate.h"
#include "kgl_iterative.h"
#include "kgl_laplacian.h"
#include "kgl_operators.h"
#include "kgl_preconditioner.h"
#include "kgl_skyline.h"
#include "kgl_thread_pool.h"

namespace {

const int CG_ITERATIONS = 100;
const int GMRES_CYCLES = 5;
const int GMRES_RESTART = 20;

int silent(KGL_SolverProgress *)
{
    return 0;
}

/* Zeroed sparse n x n matrix with the given slots per row. */
KGL_Matrix sparse_matrix(int n, int slots)
{
    KGL_Matrix a;
    kgl_matrix_set_sparse(a, slots);
    kgl_matrix_resize(a, n, n);
    kgl_matrix_zero(a);
    return a;
}

/* tridiag(-1, 2, -1) of n unknowns. */
KGL_Matrix laplacian_1d(int n)
{
    KGL_Matrix a = sparse_matrix(n, 3);
    for (int i = 0; i < n; i++) {
        a(i, i) += 2.0;
        if (i > 0)
            a(i, i - 1) += -1.0;
        if (i + 1 < n)
            a(i, i + 1) += -1.0;
    }
    return a;
}

/* Five-point stencil on a side x side grid of unknowns. */
KGL_Matrix laplacian_2d(int side)
{
    const int n = side * side;
    KGL_Matrix a = sparse_matrix(n, 5);
    for (int r = 0; r < side; r++)
        for (int c = 0; c < side; c++) {
            const int i = r * side + c;
            a(i, i) += 4.0;
            if (c > 0)
                a(i, i - 1) += -1.0;
            if (c + 1 < side)
                a(i, i + 1) += -1.0;
            if (r > 0)
                a(i, i - side) += -1.0;
            if (r + 1 < side)
                a(i, i + side) += -1.0;
        }
    return a;
}

void run(benchmark::State &state, const KGL_Matrix &a, int method, int outer, int inner)
{
    const int n = a.rows;
    KGL_Vector b(n);
    for (int i = 0; i < n; i++)
        b[i] = 1.0 + (i % 7) * 0.125;
    KGL_Preconditioner P;
    kgl_precond_set_type(P, KGL_PRECOND_POINT_JACOBI);
    kgl_precond_setup(P, a);
    KGL_IterativeSolver s;
    kgl_iterative_solver_set_method(s, method);
    kgl_iterative_solver_set_limits(s, outer, inner, 0.0);
    kgl_iterative_solver_set_callback(s, silent);
    KGL_Vector x(n);
    for (auto _ : state) {
        kgl_vector_zero(x);
        kgl_iterative_solver_solve(s, P, a, b, x);
        benchmark::DoNotOptimize(x.elements);
    }
    const long long sweeps = method == KGL_SOLVER_CG ? outer : (long long)outer * inner;
    state.SetItemsProcessed(state.iterations() * sweeps * n);
    state.counters["unknowns"] = n;
    state.counters["reports"] = s.progress.iteration;
}

void BM_CgLaplacian1D(benchmark::State &state)
{
    const KGL_Matrix a = laplacian_1d((int)state.range(0));
    run(state, a, KGL_SOLVER_CG, CG_ITERATIONS, 0);
}

void BM_GmresLaplacian1D(benchmark::State &state)
{
    const KGL_Matrix a = laplacian_1d((int)state.range(0));
    run(state, a, KGL_SOLVER_GMRES, GMRES_CYCLES, GMRES_RESTART);
}

void BM_CgLaplacian2D(benchmark::State &state)
{
    const KGL_Matrix a = laplacian_2d((int)state.range(0));
    run(state, a, KGL_SOLVER_CG, CG_ITERATIONS, 0);
}

void BM_GmresLaplacian2D(benchmark::State &state)
{
    const KGL_Matrix a = laplacian_2d((int)state.range(0));
    run(state, a, KGL_SOLVER_GMRES, GMRES_CYCLES, GMRES_RESTART);
}

/* The tetrahedral cube of the given cells per side, built once per size. */
const TetLaplacian &tet_cube(int cells)
{
    static int built = -1;
    static TetLaplacian sys;
    if (built != cells) {
        sys = tet_laplacian(cells, 1.0);
        built = cells;
    }
    return sys;
}

KGL_Vector bench_vector(int n)
{
    KGL_Vector x(n);
    for (int i = 0; i < n; i++)
        x[i] = 1.0 + (i % 13) * 0.0625;
    return x;
}

void BM_ProductLiteralTetCube(benchmark::State &state)
{
    const TetLaplacian &sys = tet_cube((int)state.range(0));
    const KGL_Vector x = bench_vector(sys.A.rows);
    for (auto _ : state) {
        KGL_Vector y = kgl_matrix_mul_vector(sys.A, x);
        benchmark::DoNotOptimize(y.elements);
    }
    state.SetItemsProcessed(state.iterations() * sys.A.rows);
    state.counters["unknowns"] = sys.A.rows;
}

void BM_ProductCompressedTetCube(benchmark::State &state)
{
    const TetLaplacian &sys = tet_cube((int)state.range(0));
    const KGL_Vector x = bench_vector(sys.A.rows);
    KGL_CompressedRows view;
    kgl_compressed_rows_build(sys.A, view);
    std::vector<double> y((size_t)sys.A.rows);
    for (auto _ : state) {
        kgl_compressed_rows_mul(view, x.elements, y.data(), nullptr);
        benchmark::DoNotOptimize(y.data());
    }
    state.SetItemsProcessed(state.iterations() * sys.A.rows);
    state.counters["unknowns"] = sys.A.rows;
}

void BM_CgTetCube(benchmark::State &state)
{
    const TetLaplacian &sys = tet_cube((int)state.range(0));
    run(state, sys.A, KGL_SOLVER_CG, CG_ITERATIONS, 0);
}

/* Processor seconds of the whole process: with several workers it adds their times. */
double process_seconds()
{
    struct timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double)t.tv_sec + t.tv_nsec * 1e-9;
}

/* Wall seconds of one point-Jacobi CG solve of the given iteration count from x = 0. */
double cg_solve_seconds(const KGL_Matrix &a, const KGL_Vector &b, int iterations,
                        double &cpu)
{
    KGL_Preconditioner P;
    kgl_precond_set_type(P, KGL_PRECOND_POINT_JACOBI);
    kgl_precond_setup(P, a);
    KGL_IterativeSolver s;
    kgl_iterative_solver_set_method(s, KGL_SOLVER_CG);
    kgl_iterative_solver_set_limits(s, iterations, 0, 0.0);
    kgl_iterative_solver_set_callback(s, silent);
    KGL_Vector x(a.rows);
    const double cpu_start = process_seconds();
    const auto start = std::chrono::steady_clock::now();
    kgl_iterative_solver_solve(s, P, a, b, x);
    cpu = process_seconds() - cpu_start;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_CgIterationTetCube(benchmark::State &state)
{
    const TetLaplacian &sys = tet_cube((int)state.range(0));
    const int iterations = 100;
    double cpu_total = 0.0;
    for (auto _ : state) {
        double cpu_full = 0.0, cpu_setup = 0.0;
        const double full = cg_solve_seconds(sys.A, sys.b, iterations, cpu_full);
        const double setup = cg_solve_seconds(sys.A, sys.b, 0, cpu_setup);
        state.SetIterationTime((full - setup) / iterations);
        cpu_total += (cpu_full - cpu_setup) / iterations;
    }
    state.counters["cpu_ms"] = 1e3 * cpu_total / (double)state.iterations();
    state.counters["threads"] = kgl_thread_pool_threads();
    state.counters["unknowns"] = sys.A.rows;
}

void BM_FusedLoopTetCube(benchmark::State &state)
{
    const TetLaplacian &sys = tet_cube((int)state.range(0));
    const int n = sys.A.rows;
    KGL_CompressedRows view;
    kgl_compressed_rows_build(sys.A, view);
    std::vector<double> x((size_t)n, 0.0), r((size_t)n), p((size_t)n), q((size_t)n), d((size_t)n);
    for (int i = 0; i < n; i++) {
        r[(size_t)i] = sys.b[i];
        p[(size_t)i] = 1.0 + (i % 13) * 0.0625;
        d[(size_t)i] = kgl_matrix_value(sys.A, i, i);
    }
    const int block = KGL_CG_BLOCK_ROWS;
    const int blocks = (n + block - 1) / block;
    std::vector<double> sums((size_t)blocks * 3);
    const double alpha = 1e-3;
    double cpu_total = 0.0;
    for (auto _ : state) {
        const double cpu_start = process_seconds();
        const auto start = std::chrono::steady_clock::now();
        kgl_thread_pool_run(blocks, [&](int bl, int) {
            const int first = bl * block, last = std::min(n, first + block);
            double pq = 0.0, rr = 0.0, rz = 0.0;
            for (int i = first; i < last; i++) {
                double sum = 0.0;
                for (long long k = view.start[i]; k < view.start[i + 1]; k++)
                    sum += view.values[k] * p[(size_t)view.columns[k]];
                q[(size_t)i] = sum;
                pq += p[(size_t)i] * sum;
                x[(size_t)i] += alpha * p[(size_t)i];
                const double ri = r[(size_t)i] - alpha * sum;
                r[(size_t)i] = ri;
                rr += ri * ri;
                rz += ri / d[(size_t)i] * ri;
            }
            sums[(size_t)bl * 3] = pq;
            sums[(size_t)bl * 3 + 1] = rr;
            sums[(size_t)bl * 3 + 2] = rz;
        });
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        cpu_total += process_seconds() - cpu_start;
        benchmark::DoNotOptimize(sums.data());
        benchmark::DoNotOptimize(x.data());
    }
    state.counters["cpu_ms"] = 1e3 * cpu_total / (double)state.iterations();
    state.counters["threads"] = kgl_thread_pool_threads();
    state.counters["unknowns"] = n;
}

void BM_SkylineLuTetCube(benchmark::State &state)
{
    const TetLaplacian &sys = tet_cube((int)state.range(0));
    KGL_Vector x;
    for (auto _ : state) {
        if (!kgl_skyline_solve_system(sys.A, sys.b, x))
            state.SkipWithError("profile does not fit");
        benchmark::DoNotOptimize(x.elements);
    }
    state.counters["unknowns"] = sys.A.rows;
}

} // namespace

BENCHMARK(BM_CgLaplacian1D)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GmresLaplacian1D)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
/* Grid sides of 100, 316 and 1000: 10^4, about 10^5 and 10^6 unknowns. */
BENCHMARK(BM_CgLaplacian2D)->Arg(100)->Arg(316)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GmresLaplacian2D)->Arg(100)->Arg(316)->Arg(1000)->Unit(benchmark::kMillisecond);
/* Cells per side of 22, 46 and 76: about 10^4, 10^5 and 4.6 10^5 nodes. */
BENCHMARK(BM_ProductLiteralTetCube)->Arg(22)->Arg(46)->Arg(76)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProductCompressedTetCube)->Arg(22)->Arg(46)->Arg(76)->Unit(benchmark::kMillisecond);
/* The estimate after 100 point-Jacobi CG iterations from x = 0, the error then smooth
 * as a stopped solve leaves it; each iteration over fresh rows of A's non-zero entries
 * (as a solve hands them over; their build is not timed, since the estimate scales
 * them in place). */
void BM_ErrorEstimateTetCube(benchmark::State &state)
{
    const TetLaplacian &sys = tet_cube((int)state.range(0));
    KGL_Preconditioner P;
    kgl_precond_set_type(P, KGL_PRECOND_POINT_JACOBI);
    kgl_precond_setup(P, sys.A);
    KGL_IterativeSolver s;
    kgl_iterative_solver_set_method(s, KGL_SOLVER_CG);
    kgl_iterative_solver_set_limits(s, CG_ITERATIONS, 0, 0.0);
    kgl_iterative_solver_set_callback(s, silent);
    KGL_Vector x(sys.A.rows);
    kgl_iterative_solver_solve(s, P, sys.A, sys.b, x);
    kgl_precond_destroy(P);
    kgl_iterative_solver_destroy(s);
    KGL_ErrorEstimate e{};
    for (auto _ : state) {
        state.PauseTiming();
        KGL_CompressedRows rows;
        kgl_compressed_rows_build_nonzero(sys.A, rows);
        KGL_Vector d;
        state.ResumeTiming();
        e = kgl_error_estimate_over(sys.A, rows, sys.b, x, nullptr, d);
        benchmark::DoNotOptimize(d.elements);
    }
    state.counters["steps"] = e.steps;
    state.counters["pieces"] = e.coarse;
}

/* The scaled compressed rows of a star of n rows: row 0 linked to every other by -1/n
 * (its diagonal 1), each other row's diagonal 1.  Made directly: a sparse matrix would
 * give every row as many slots as the centre's. */
void star_rows(int n, KGL_CompressedRows &view)
{
    kgl_compressed_rows_clear(view);
    const long long entries = 3LL * n - 2;
    view.start = (long long *)malloc(((size_t)n + 1) * sizeof(long long));
    view.columns = (int *)malloc((size_t)entries * sizeof(int));
    view.values = (double *)malloc((size_t)entries * sizeof(double));
    if (!view.start || !view.columns || !view.values)
        abort();
    view.rows = n;
    view.row_room = n + 1;
    view.entry_room = entries;
    long long at = 0;
    for (int i = 0; i < n; i++) {
        view.start[i] = at;
        if (i > 0) {
            view.columns[at] = 0;
            view.values[at++] = -1.0 / n;
        }
        view.columns[at] = i;
        view.values[at++] = 1.0;
        for (int j = 1; i == 0 && j < n; j++) {
            view.columns[at] = j;
            view.values[at++] = -1.0 / n;
        }
    }
    view.start[n] = at;
    view.reach = n - 1;
    view.plain = true;
}

/* Times the coarse matrix of the pieces ag over view with the given weights. */
void time_coarse_matrix(benchmark::State &state, const KGL_CompressedRows &view,
                        const KGL_Aggregates &ag, const std::vector<double> &weight)
{
    std::vector<long long> start, index;
    std::vector<double> value;
    for (auto _ : state) {
        kgl_aggregates_coarse_lower(view, ag, weight.data(), start, index, value);
        benchmark::DoNotOptimize(value.data());
    }
    state.counters["pieces"] = ag.count;
    state.counters["entries"] = (double)index.size();
}

/* The coarse matrix of a star, one label a row: a piece per row, the centre's linked to
 * every other.  Its cost grows with the links, not with their square. */
void BM_CoarseMatrixStar(benchmark::State &state)
{
    const int n = (int)state.range(0);
    KGL_CompressedRows view;
    star_rows(n, view);
    std::vector<int> labels((size_t)n);
    for (int i = 0; i < n; i++)
        labels[(size_t)i] = i;
    KGL_Aggregates ag;
    if (!kgl_aggregates_build_scaled(view, labels.data(), KGL_AGGREGATE_ROWS,
                                     KGL_AGGREGATE_RADIUS, KGL_AGGREGATE_STRENGTH, ag))
        state.SkipWithError("no aggregates");
    const std::vector<double> weight((size_t)n, 1.0);
    time_coarse_matrix(state, view, ag, weight);
}

/* The coarse matrix of the cube's pieces as the error estimate makes them on a large
 * system (a thousandth of the rows each, within 12 links, its widest radius), over its
 * scaled non-zero rows, the weights those of a piece's largest diagonal. */
void BM_CoarseMatrixTetCube(benchmark::State &state)
{
    const TetLaplacian &sys = tet_cube((int)state.range(0));
    const int n = sys.A.rows;
    KGL_CompressedRows view;
    kgl_compressed_rows_build_nonzero(sys.A, view);
    std::vector<double> root((size_t)n);
    for (int i = 0; i < n; i++)
        root[(size_t)i] = std::sqrt(sys.A(i, i));
    for (int i = 0; i < n; i++)
        for (long long k = view.start[i]; k < view.start[i + 1]; k++)
            view.values[k] = (view.values[k] / root[(size_t)i]) / root[(size_t)view.columns[k]];
    KGL_Aggregates ag;
    if (!kgl_aggregates_build_scaled(view, nullptr, std::max(n / 1000, 125), 12,
                                     KGL_AGGREGATE_STRENGTH, ag))
        state.SkipWithError("no aggregates");
    std::vector<double> top((size_t)ag.count, 0.0), weight((size_t)n);
    for (int i = 0; i < n; i++)
        top[(size_t)ag.of[(size_t)i]] = std::max(top[(size_t)ag.of[(size_t)i]], root[(size_t)i]);
    for (int i = 0; i < n; i++)
        weight[(size_t)i] = root[(size_t)i] / top[(size_t)ag.of[(size_t)i]];
    time_coarse_matrix(state, view, ag, weight);
}

BENCHMARK(BM_CgTetCube)->Arg(22)->Arg(46)->Arg(76)->Unit(benchmark::kMillisecond);
/* One CG iteration against the fused loop over the same arrays. */
BENCHMARK(BM_CgIterationTetCube)->Arg(46)->Arg(76)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FusedLoopTetCube)->Arg(46)->Arg(76)->UseManualTime()->Unit(benchmark::kMillisecond);
/* Profile LU: node order x fastest, so the profile is about cells^2 wide. */
BENCHMARK(BM_ErrorEstimateTetCube)->Arg(46)->Arg(99)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SkylineLuTetCube)->Arg(10)->Arg(16)->Arg(22)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CoarseMatrixTetCube)->Arg(46)->Arg(99)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CoarseMatrixStar)->Arg(5000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);

BENCH_MAIN_WITH_THREADS()
