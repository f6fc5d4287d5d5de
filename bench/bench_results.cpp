/*
 * bench_results.cpp -- speed of writing and reading results files (.kres) of a
 * heat-transfer record with all six variables computed, for 10^4 to 10^6 nodes.  The
 * time per node must stay flat as the node count grows: both directions are linear in
 * the file size.  The file lives in a fresh directory under /tmp and is removed after
 * each benchmark.  Run by hand.
 */
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "kfl_results.h"

namespace {

/* A computed type-0 record of n nodes with distinct values in every row. */
KFL_Results computed_record(int n)
{
    KFL_Results r = kfl_results_init();
    kfl_results_set_nnodes(r, n);
    kfl_results_set_computed(r, true);
    const int codes[] = {1, 3, 4, 5, 7, 8};
    KGL_Vector v(n);
    for (int c = 0; c < 6; c++) {
        for (int k = 0; k < n; k++)
            v[k] = 273.15 + c * 0.5 + k * 1e-3;
        kfl_results_set_values(r, codes[c], v);
    }
    return r;
}

std::string bench_file()
{
    static std::string dir;
    if (dir.empty()) {
        char name[] = "/tmp/kls_bench_results_XXXXXX";
        if (mkdtemp(name))
            dir = name;
    }
    return dir + "/bench.kres";
}

void BM_ResultsWrite(benchmark::State &state)
{
    const int n = (int)state.range(0);
    const KFL_Results r = computed_record(n);
    for (auto _ : state)
        benchmark::DoNotOptimize(kfl_results_write(r, bench_file()));
    state.SetItemsProcessed(state.iterations() * n);
    std::remove(bench_file().c_str());
}

void BM_ResultsRead(benchmark::State &state)
{
    const int n = (int)state.range(0);
    kfl_results_write(computed_record(n), bench_file());
    for (auto _ : state) {
        KFL_Results r = kfl_results_init();
        benchmark::DoNotOptimize(kfl_results_read(r, bench_file()));
    }
    state.SetItemsProcessed(state.iterations() * n);
    std::remove(bench_file().c_str());
}

} /* namespace */

BENCHMARK(BM_ResultsWrite)->RangeMultiplier(10)->Range(10000, 1000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResultsRead)->RangeMultiplier(10)->Range(10000, 1000000)
    ->Unit(benchmark::kMillisecond);
