/*
 * bench_surfaces.cpp -- speed of the surface operations on a closed unit box of 12 n^2
 * faces (n = 25 to 200: 7,500 to 480,000 faces): the patch division over facet lists and
 * over facet objects (patches of about 16 faces, angle 45 degrees), the mesh to facet
 * list and back, and a GTS round trip that splits nothing; and the division of one flat
 * group of 10^4 to 10^6 faces, whose time per face ("s_per_face") should not grow with
 * the group.  Console output goes to /dev/null while a benchmark runs.  Run by hand.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench_support.h"
#include "kfl_mesh_builders.h"
#include "kfl_mesh_neighbors.h"
#include "kfl_facet_list_conversion.h"
#include "kfl_facet_patches.h"
#include "kfl_gts_surface.h"
#include "kfl_patches.h"
#include "kfl_viewfactor.h"
#include "kfl_viewfactor_builders.h"
#include "kgl_libmgr.h"
#include "kgl_surface.h"

namespace {

KFL_Mesh patched_box(int n)
{
    KFL_Mesh mesh = box_mesh(n);
    kfl_mesh_face_neighbor_list(mesh); /* computed once, outside the timing */
    return mesh;
}

const double kPatchSize = 16.0 / 2.0; /* of cells of side 1/n: times 1/n^2 */

void BM_DivisionOverFacets(benchmark::State &state)
{
    QuietOutput quiet;
    const int n = (int)state.range(0);
    KFL_Mesh mesh = patched_box(n);
    const KGL_Vector size = same<double>(1, kPatchSize / ((double)n * n));
    const KGL_Vector angle = same<double>(1, 45.0);
    for (auto _ : state) {
        KFL_PatchSet set;
        benchmark::DoNotOptimize(kfl_patches_create_facets(size, angle, mesh, set));
        state.counters["patches"] = set.count;
    }
    state.counters["faces"] = mesh.faces_all.rows;
}

void BM_DivisionOverFacetObjects(benchmark::State &state)
{
    QuietOutput quiet;
    const int n = (int)state.range(0);
    KFL_Mesh mesh = patched_box(n);
    const KGL_Vector size = same<double>(1, kPatchSize / ((double)n * n));
    const KGL_Vector angle = same<double>(1, 45.0);
    for (auto _ : state) {
        kfl_view_factor_init_library(0);
        KGL_Surface *emitter = kgl_surface_new();
        KFL_EyeSurfaces eyes;
        int eye_count = 0;
        KGL_IntegerVector eye_patch;
        benchmark::DoNotOptimize(kfl_patches_create(size, angle, same<int>(1, 0),
                                                    same<int>(1, 0), mesh, emitter, eyes,
                                                    eye_count, eye_patch));
        kgl_surface_free(emitter);
        kgl_libmgr_finalize();
    }
    state.counters["faces"] = mesh.faces_all.rows;
}

void BM_FacetListRoundTrip(benchmark::State &state)
{
    QuietOutput quiet;
    const KFL_Mesh mesh = box_mesh((int)state.range(0));
    for (auto _ : state) {
        KGL_List list;
        kfl_mesh_to_facets(mesh, list);
        KFL_Mesh back;
        kfl_facets_to_mesh(list, back);
        benchmark::DoNotOptimize(back.nodes.rows);
    }
    state.counters["faces"] = mesh.faces_all.rows;
}

void BM_GtsRoundTrip(benchmark::State &state)
{
    QuietOutput quiet;
    const KFL_Mesh mesh = box_mesh((int)state.range(0));
    for (auto _ : state) {
        KFL_Mesh copy = mesh;
        benchmark::DoNotOptimize(kfl_mesh_faces_refine(copy, 10.0));
    }
    state.counters["faces"] = mesh.faces_all.rows;
}

/* The face view of a flat grid of cells of side h in one face group, with what the
 * division reads: groups, neighbours, areas; every angle is 0. */
struct FlatGroup {
    std::vector<int> group, neighbors;
    std::vector<double> areas;
    KFL_PatchFaces view;
};

double flat_angle(const void *, int, int)
{
    return 0.0;
}

void build_flat_group(int faces, double h, FlatGroup &f)
{
    const int ny = (int)std::lround(std::sqrt(faces / 4.0)), nx = faces / (2 * ny);
    KFL_Mesh mesh = grid_mesh(nx, ny);
    for (int i = 0; i < mesh.nodes.rows; i++)
        for (int c = 0; c < 3; c++)
            mesh.nodes(i, c) *= h;
    kfl_mesh_find_neighbors(mesh);
    const int N = mesh.faces_all.rows;
    f.group.assign(N, 0);
    f.neighbors.resize(3 * (size_t)N);
    f.areas.resize(N);
    for (int k = 0; k < N; k++) {
        double p[3][2];
        for (int v = 0; v < 3; v++)
            for (int c = 0; c < 2; c++)
                p[v][c] = mesh.nodes(mesh.faces_all(k, v), c);
        f.areas[k] = 0.5 * std::fabs((p[1][0] - p[0][0]) * (p[2][1] - p[0][1]) -
                                     (p[1][1] - p[0][1]) * (p[2][0] - p[0][0]));
        for (int s = 0; s < 3; s++)
            f.neighbors[3 * (size_t)k + s] = mesh.faces_neighbors(k, s);
    }
    f.view.count = N;
    f.view.group = f.group.data();
    f.view.neighbors = f.neighbors.data();
    f.view.areas = f.areas.data();
    f.view.angle = flat_angle;
    f.view.context = nullptr;
}

/* Arguments: faces, and the case: 0 cells of side 0.1 (areas that sums round) with
 * patches of 12.5 faces, 1 unit cells (areas that sum exactly) with patches of exactly
 * 16 faces. */
void BM_DivisionOfOneFlatGroup(benchmark::State &state)
{
    QuietOutput quiet;
    const bool exact = state.range(1) == 1;
    FlatGroup f;
    build_flat_group((int)state.range(0), exact ? 1.0 : 0.1, f);
    const KGL_Vector size = same<double>(1, (exact ? 16.0 : 12.5) * f.areas[0]);
    const KGL_Vector angle = same<double>(1, 45.0);
    for (auto _ : state)
        benchmark::DoNotOptimize(kfl_patch_divide(f.view, size, angle));
    state.counters["faces"] = f.view.count;
    state.counters["s_per_face"] = benchmark::Counter(
        f.view.count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} /* namespace */

BENCHMARK(BM_DivisionOverFacets)
    ->Arg(25)->Arg(50)->Arg(100)->Arg(200)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DivisionOverFacetObjects)
    ->Arg(25)->Arg(50)->Arg(100)->Arg(200)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FacetListRoundTrip)
    ->Arg(25)->Arg(50)->Arg(100)->Arg(200)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DivisionOfOneFlatGroup)
    ->Args({10000, 0})->Args({100000, 0})->Args({1000000, 0})
    ->Args({10000, 1})->Args({100000, 1})->Args({1000000, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GtsRoundTrip)
    ->Arg(25)->Arg(50)->Arg(100)
    ->Unit(benchmark::kMillisecond);

BENCH_MAIN_WITH_THREADS()
