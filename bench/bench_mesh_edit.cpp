/*
 * bench_mesh_edit.cpp -- speed of the face intersection search at depth 3 on folded
 * grids of about 10^3, 10^4 and 10^5 faces, against the literal search that clears a mark
 * vector and passes over every face for each face (quadratic, so only up to 10^4 faces),
 * and of the regrouping of a grid's faces by normal angle.  The "per_face" counter is the
 * time per face.  Console output of the neighbour search goes to /dev/null.  Run by hand.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_support.h"
#include "kfl_mesh.h"
#include "kfl_mesh_builders.h"
#include "kfl_mesh_intersect.h"
#include "kfl_mesh_neighbors.h"
#include "kfl_mesh_regroup.h"

namespace {

/* A folded grid of about faces triangles with its neighbours. */
KFL_Mesh folded_grid(int faces)
{
    int side = 1;
    while (2 * side * side < faces)
        side++;
    KFL_Mesh m = grid_mesh(side, side, 0.0, 0.9, 5);
    QuietOutput quiet;
    kfl_mesh_find_neighbors(m);
    return m;
}

void mark(const KFL_Mesh &m, int d, int f, std::vector<int> &marks)
{
    if (d == 0)
        return;
    marks[(size_t)f] = 1;
    for (int k = 0; k < 3; k++)
        if (m.faces_neighbors(f, k) >= 0)
            mark(m, d - 1, m.faces_neighbors(f, k), marks);
}

/* The search as a cleared mark vector and a pass over all faces per face. */
int literal_search(const KFL_Mesh &m, int n)
{
    const int nf = m.faces_all.rows;
    std::vector<int> flags((size_t)nf, 0), marks((size_t)nf, 0);
    for (int i = 0; i < nf; i++) {
        std::fill(marks.begin(), marks.end(), 0);
        marks[(size_t)i] = 1;
        for (int k = 0; k < 3; k++)
            if (m.faces_neighbors(i, k) >= 0)
                mark(m, n - 1, m.faces_neighbors(i, k), marks);
        for (int j = 0; j < nf; j++)
            if (marks[(size_t)j] == 1 && j != i && kfl_mesh_faces_intersect(m, i, j))
                flags[(size_t)i] = flags[(size_t)j] = 1;
    }
    int count = 0;
    for (int v : flags)
        count += v;
    return count;
}

void BM_IntersectionSearch(benchmark::State &state)
{
    const KFL_Mesh m = folded_grid((int)state.range(0));
    KGL_IntegerVector flags;
    for (auto _ : state)
        benchmark::DoNotOptimize(kfl_mesh_find_intersecting_faces(m, 3, flags));
    state.counters["per_face"] = benchmark::Counter(
        (double)m.faces_all.rows, benchmark::Counter::kIsIterationInvariantRate |
                                      benchmark::Counter::kInvert);
}
BENCHMARK(BM_IntersectionSearch)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_IntersectionSearchLiteral(benchmark::State &state)
{
    const KFL_Mesh m = folded_grid((int)state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(literal_search(m, 3));
    state.counters["per_face"] = benchmark::Counter(
        (double)m.faces_all.rows, benchmark::Counter::kIsIterationInvariantRate |
                                      benchmark::Counter::kInvert);
}
BENCHMARK(BM_IntersectionSearchLiteral)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_RegroupByAngle(benchmark::State &state)
{
    const KFL_Mesh base = folded_grid((int)state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        KFL_Mesh m = base;
        state.ResumeTiming();
        kfl_mesh_face_groups_by_angle(m, 30.0);
        benchmark::DoNotOptimize(m.face_groups.rows);
    }
    state.counters["per_face"] = benchmark::Counter(
        (double)base.faces_all.rows, benchmark::Counter::kIsIterationInvariantRate |
                                         benchmark::Counter::kInvert);
}
BENCHMARK(BM_RegroupByAngle)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
