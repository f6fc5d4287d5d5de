/*
 * bench_object_layer.cpp -- speed of the object layer's hot paths: facet objects made
 * and released with tracking off (as the view-factor computation does), the ray-facet
 * test of the hemicube, and tracked frees over many live blocks in both search
 * directions (constant per free, not proportional to the live blocks).
 */
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "kgl_object_builders.h"
#include "kgl_libmgr.h"
#include "kgl_memmgr.h"
#include "kgl_object.h"
#include "kgl_predicates.h"

/* Make and release one facet object over three shared vertices, tracking off. */
static void BM_FacetUntracked(benchmark::State &state)
{
    kgl_libmgr_init(); /* its console lines appear between the results */
    kgl_memmgr_set_mode(0);
    KGL_Object *a = vertex(0, 0, 0);
    KGL_Object *b = vertex(1, 0, 0);
    KGL_Object *c = vertex(0, 1, 0);
    for (auto _ : state) {
        KGL_Object *f = kgl_facetobj_new(a, b, c);
        benchmark::DoNotOptimize(f);
        kgl_object_free(f);
    }
    kgl_object_destroy(a);
    kgl_object_destroy(b);
    kgl_object_destroy(c);
    kgl_libmgr_finalize();
}
BENCHMARK(BM_FacetUntracked);

/* The hemicube's ray test against one facet. */
static void BM_RayFacet(benchmark::State &state)
{
    kgl_libmgr_init(); /* its console lines appear between the results */
    kgl_memmgr_set_mode(0);
    KGL_Object *f = kgl_facetobj_new(vertex(0, 0, 0), vertex(1, 0, 0), vertex(0, 1, 0));
    KGL_Object *ray = kgl_segmentobj_new(vertex(0.2, 0.2, 1), vertex(0.3, 0.1, 0.5));
    KGL_Object *point = kgl_vertexobj_new();
    double t = 0.0;
    for (auto _ : state) {
        int hit = kgl_segmentobj_facetobj_intersection((KGL_SegmentObject *)ray->record,
                                                       (KGL_FacetObject *)f->record, &t, V(point));
        benchmark::DoNotOptimize(hit);
    }
    kgl_object_destroy(f);
    kgl_object_destroy(ray);
    kgl_object_destroy(point);
    kgl_libmgr_finalize();
}
BENCHMARK(BM_RayFacet);

/* Tracked frees of n live blocks, oldest first in search mode 1 (the worst order for a
 * walk from the newest): time per free should not grow with n. */
static void BM_TrackedFreeWorstOrder(benchmark::State &state)
{
    const int n = (int)state.range(0);
    kgl_libmgr_init(); /* its console lines appear between the results */
    kgl_memmgr_set_search(1);
    std::vector<void *> blocks((size_t)n);
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < n; i++) {
            blocks[(size_t)i] = kgl_memmgr_malloc(16);
        }
        state.ResumeTiming();
        for (int i = 0; i < n; i++) {
            kgl_memmgr_free(blocks[(size_t)i]);
        }
    }
    state.SetItemsProcessed(state.iterations() * n);
    kgl_libmgr_finalize();
}
BENCHMARK(BM_TrackedFreeWorstOrder)->Arg(1000)->Arg(10000)->Arg(100000);
