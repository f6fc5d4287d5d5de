/*
 * bench_surfaces.cpp -- speed of the surface operations on a closed unit box of 12 n^2
 * faces (n = 25 to 200: 7,500 to 480,000 faces): the patch division over facet lists and
 * over facet objects (patches of about 16 faces, angle 45 degrees), the mesh to facet
 * list and back, and a GTS round trip that splits nothing.  Console output goes to
 * /dev/null while a benchmark runs.  Run by hand.
 */
#include <benchmark/benchmark.h>

#include "bench_support.h"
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
BENCHMARK(BM_GtsRoundTrip)
    ->Arg(25)->Arg(50)->Arg(100)
    ->Unit(benchmark::kMillisecond);
