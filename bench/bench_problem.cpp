/*
 * bench_problem.cpp -- speed of writing and reading problem files (.kprb) of a
 * heat-transfer problem with 10 to 5000 face groups, each with a convection boundary
 * condition, a temperature initial condition and the type's default material.  The
 * "per_group" counter is the time per group; it must stay flat as the group count
 * grows, since both directions are linear in the file size.  The file lives in a fresh
 * directory under /tmp and is removed after each benchmark.  Run by hand.
 */
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "kfl_problem.h"
#include "kfl_problem_kprb.h"

namespace {

/* A type-0 problem of n face groups whose conditions differ from group to group. */
KFL_Problem problem_of(int n, const std::string &file)
{
    KFL_Problem p = kfl_problem_init();
    kfl_problem_set_nf(p, n);
    for (int i = 0; i < n; i++) {
        kfl_bc_set_type(p.face.bc[i], 2);
        kfl_bc_set_value(p.face.bc[i], 2, 10.0 + i);
        kfl_bc_set_value(p.face.bc[i], 1, 300.0 + 0.5 * i);
        kfl_ic_set_type(p.face.ic[i], 1);
        kfl_ic_set_value(p.face.ic[i], 1, 280.0 + 0.25 * i);
        p.patch_size[i] = 0.01 * (i + 1);
    }
    kfl_problem_set_file_name(p, file);
    return p;
}

std::string bench_file()
{
    static std::string dir;
    if (dir.empty()) {
        char name[] = "/tmp/kls_bench_problem_XXXXXX";
        if (mkdtemp(name))
            dir = name;
    }
    return dir + "/bench.kprb";
}

void count_groups(benchmark::State &state, int n)
{
    state.counters["groups"] = n;
    state.counters["per_group"] = benchmark::Counter(
        n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ProblemWrite(benchmark::State &state)
{
    const int n = (int)state.range(0);
    const KFL_Problem p = problem_of(n, bench_file());
    for (auto _ : state)
        benchmark::DoNotOptimize(kfl_problem_write(p));
    count_groups(state, n);
    std::remove(bench_file().c_str());
}

void BM_ProblemRead(benchmark::State &state)
{
    const int n = (int)state.range(0);
    if (kfl_problem_write(problem_of(n, bench_file())) != 0) {
        state.SkipWithError("the problem file could not be written");
        return;
    }
    for (auto _ : state) {
        KFL_Problem p = kfl_problem_init();
        kfl_problem_set_file_name(p, bench_file());
        benchmark::DoNotOptimize(kfl_problem_read(p));
    }
    count_groups(state, n);
    std::remove(bench_file().c_str());
}

} /* namespace */

BENCHMARK(BM_ProblemWrite)->Arg(10)->Arg(100)->Arg(1000)->Arg(5000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProblemRead)->Arg(10)->Arg(100)->Arg(1000)->Arg(5000)
    ->Unit(benchmark::kMillisecond);
