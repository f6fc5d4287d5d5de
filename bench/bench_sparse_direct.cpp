/*
 * bench_sparse_direct.cpp -- the profile LU against the sparse direct factorisation on
 * small systems, to place the row counts below which the profile LU is kept
 * (KGL_SPARSE_DIRECT_MIN_ROWS, KGL_SPARSE_DIRECT_MIN_ROWS_LU) and the share of non-zeros
 * above which it is kept (KGL_SPARSE_DIRECT_MAX_FILL): conduction systems of cubes of
 * tetrahedra (Cholesky), the same systems made non-symmetric (LU) and dense patch
 * systems, each solved once per iteration; on the dense ones also LAPACK's dense LU, to
 * place the row count from which a nearly full system takes it
 * (KGL_SPARSE_DIRECT_MIN_ROWS_DENSE).  BM_CubeCholesky times one Cholesky of the 40^3
 * cube (the linear solve of MATRIX_SOLVER 2) with and without the pages of its factor
 * asked for ahead (kgl_pages_ahead_set_enabled): run each alone in a process of its own
 * (--benchmark_filter=BM_CubeCholesky/pages_ahead/ or .../no_pages_ahead/), alternating,
 * since a second solve in one process finds the memory the first just freed.
 */
#include <benchmark/benchmark.h>

#include "kgl_alloc.h"
#include "kgl_dense_lu.h"
#include "kgl_laplacian.h"
#include "kgl_skyline.h"
#include "kgl_sparse_direct.h"

namespace {

const long long kNoLimit = 1LL << 62;

/* The conduction system with a one-sided coupling added to every row that has room:
 * no longer symmetric, so the library takes its LU. */
TetLaplacian skewed(int cells)
{
    TetLaplacian t = tet_laplacian(cells, 1.0);
    for (int i = 0; i + 1 < t.A.rows; i++)
        t.A(i, i + 1) += 0.01;
    return t;
}

/* Every entry non-zero and the rows diagonally dominant, as in the patch system of a
 * closed enclosure, where every patch sees every other. */
void dense_patches(int n, KGL_Matrix &A, KGL_Vector &b)
{
    A = KGL_Matrix(n, n);
    b = KGL_Vector(n);
    for (int i = 0; i < n; i++) {
        for (int j = 0; j < n; j++)
            A(i, j) = i == j ? 2.0 : -(1.0 + 0.5 * ((i * 7 + j * 3) % 11)) / (8.0 * n);
        b[i] = 1.0;
    }
}

void BM_ProfileLuDense(benchmark::State &state)
{
    KGL_Matrix A;
    KGL_Vector b, x;
    dense_patches((int)state.range(0), A, b);
    for (auto _ : state) {
        kgl_skyline_solve_system(A, b, x);
        benchmark::DoNotOptimize(x.elements);
    }
}

void BM_SparseDirectDense(benchmark::State &state)
{
    KGL_Matrix A;
    KGL_Vector b, x;
    dense_patches((int)state.range(0), A, b);
    for (auto _ : state) {
        int row = -1;
        kgl_sparse_direct_solve_within(A, b, kNoLimit, 0, 0, x, row);
        benchmark::DoNotOptimize(x.elements);
    }
}

void BM_DenseLuDense(benchmark::State &state)
{
    KGL_Matrix A;
    KGL_Vector b, x;
    dense_patches((int)state.range(0), A, b);
    for (auto _ : state) {
        int row = -1;
        kgl_dense_lu_solve_within(A, b, kNoLimit, x, row);
        benchmark::DoNotOptimize(x.elements);
    }
}

void BM_ProfileLu(benchmark::State &state, bool symmetric)
{
    const int cells = (int)state.range(0);
    const TetLaplacian t = symmetric ? tet_laplacian(cells, 1.0) : skewed(cells);
    KGL_Vector x;
    for (auto _ : state) {
        kgl_skyline_solve_system(t.A, t.b, x);
        benchmark::DoNotOptimize(x.elements);
    }
    state.counters["rows"] = t.A.rows;
}

void BM_SparseDirect(benchmark::State &state, bool symmetric)
{
    const int cells = (int)state.range(0);
    const TetLaplacian t = symmetric ? tet_laplacian(cells, 1.0) : skewed(cells);
    KGL_Vector x;
    for (auto _ : state) {
        int row = -1;
        kgl_sparse_direct_solve_within(t.A, t.b, kNoLimit, 0, 0, x, row);
        benchmark::DoNotOptimize(x.elements);
    }
    state.counters["rows"] = t.A.rows;
}

/* One solve as calmor's MATRIX_SOLVER 2 runs it: wall time, and processor time of the
 * whole process (the request thread's included). */
void BM_CubeCholesky(benchmark::State &state, bool pages_ahead)
{
    const TetLaplacian t = tet_laplacian((int)state.range(0), 1.0);
    KGL_Vector x;
    kgl_pages_ahead_set_enabled(pages_ahead);
    KGL_SparseDirectMethod method = KGL_SPARSE_DIRECT_REFUSED;
    for (auto _ : state) {
        int row = -1;
        method = kgl_sparse_direct_solve_system(t.A, t.b, x, row);
        benchmark::DoNotOptimize(x.elements);
    }
    kgl_pages_ahead_set_enabled(true);
    if (method != KGL_SPARSE_DIRECT_CHOLESKY)
        state.SkipWithError("not solved by the Cholesky");
    state.counters["rows"] = t.A.rows;
}

} // namespace

BENCHMARK_CAPTURE(BM_ProfileLu, symmetric, true)->DenseRange(3, 15, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SparseDirect, symmetric, true)->DenseRange(3, 15, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ProfileLu, skewed, false)->DenseRange(3, 15, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SparseDirect, skewed, false)->DenseRange(3, 15, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProfileLuDense)->RangeMultiplier(2)->Range(4, 1600)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SparseDirectDense)->RangeMultiplier(2)->Range(50, 1600)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DenseLuDense)->RangeMultiplier(2)->Range(4, 1600)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CubeCholesky, pages_ahead, true)->Arg(40)->Iterations(1)->UseRealTime()
    ->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CubeCholesky, no_pages_ahead, false)->Arg(40)->Iterations(1)->UseRealTime()
    ->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
