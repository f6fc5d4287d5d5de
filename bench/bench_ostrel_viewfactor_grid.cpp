/*
 * bench_ostrel_viewfactor_grid.cpp -- speed of the viewer's grid-based view-factor
 * computation: two parallel unit squares one apart, each nu x nu cells of two triangles,
 * every face its own patch (4 nu^2 patches), at grid resolutions 100 and 300.  Counters:
 * processor seconds per row and the area-weighted factor's relative error against the exact
 * 0.199825.  The computation's console output goes to /dev/null.  Run by hand.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

#include "kfl_viewfactor_builders.h"
#include "ostrel_viewfactor_grid.h"

namespace {

/* Area-weighted factor from the first half of the patches (the bottom square) to the
 * second half. */
double bottom_to_top(const ostrel::KFL_ViewFactorMatrix &m)
{
    const int half = m.patch_count / 2;
    double weighted = 0.0, area = 0.0;
    for (int i = 0; i < half; i++) {
        double sum = 0.0;
        const KFL_KvfmRow row = kfl_kvfm_row(m.rows, i);
        for (int e = 0; e < row.count; e++)
            if (row.columns[e] >= half)
                sum += row.values[e];
        weighted += m.patches.areas[i] * sum;
        area += m.patches.areas[i];
    }
    return weighted / area;
}

void BM_ParallelSquares(benchmark::State &state)
{
    const int nu = (int)state.range(0);
    const int resolution = (int)state.range(1);
    const Plate bottom = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, nu, nu};
    const Plate top = {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}, nu, nu};
    std::unique_ptr<ostrel::KFL_ViewFactorMatrix> m(new ostrel::KFL_ViewFactorMatrix);
    KGL_Vector zero(2);
    zero[0] = zero[1] = 0.0;
    KGL_IntegerVector flags(2);
    flags[0] = flags[1] = 1;
    double factor = 0.0;
    for (auto _ : state) {
        KFL_Mesh mesh = plates_mesh({bottom, top});
        KGL_IntegerVector face_patch;
        fflush(stdout);
        const int saved = dup(1);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        ostrel::kfl_view_factor_matrix_compute_by_grid(*m, resolution, zero, zero, flags, mesh,
                                                       face_patch);
        fflush(stdout);
        dup2(saved, 1);
        close(saved);
        close(null);
        factor = bottom_to_top(*m);
    }
    state.counters["s_per_row"] = benchmark::Counter(
        m->patch_count,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["rel_error"] = std::fabs(factor - 0.199825) / 0.199825;
}

} /* namespace */

BENCHMARK(BM_ParallelSquares)
    ->Args({4, 100})
    ->Args({8, 100})
    ->Args({16, 100})
    ->Args({8, 300})
    ->Args({16, 300})
    ->Unit(benchmark::kMillisecond);
