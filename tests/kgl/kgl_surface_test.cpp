/*
 * kgl_surface_test.cpp -- surfaces: running sums of area, normals and centroids,
 * mean normal and centre, replace and remove, release with and without the facets,
 * and a thousand facets over shared vertices in two surfaces, one of them reordered,
 * all released once each.
 */
#include "kgl_surface.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "capture.h"
#include "kgl_libmgr.h"
#include "kgl_memmgr.h"
#include "kgl_object.h"
#include "kgl_object_builders.h"

static void expect_xyz(const KGL_VertexObject *v, double x, double y, double z, double eps)
{
    EXPECT_NEAR(v->x, x, eps);
    EXPECT_NEAR(v->y, y, eps);
    EXPECT_NEAR(v->z, z, eps);
}

namespace {

// count facets are taken from p, three corners each. The expected mean normal is the normalised
// sum of the facet normals, and NaN marks a sum of zero. In the floor and wall case, (0,0,1) and
// (1,0,0) add up to (1,0,1), which normalises to (√½, 0, √½).
struct SumCase {
    const char *name;
    int count;
    double p[3][3][3]; /* up to three facets */
    double area;
    double mean_normal[3];
    double mean_center[3];
};

} // namespace

static const SumCase kSumCases[] = {
    {"two unit triangles at z 0 and 1", 2,
     {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}}}, 1.0, {0, 0, 1},
     {1.0 / 3, 1.0 / 3, 0.5}},
    {"one triangle", 1, {{{0, 0, 0}, {3, 0, 0}, {0, 4, 0}}}, 6.0, {0, 0, 1}, {1, 4.0 / 3, 0}},
    {"floor and wall", 2,
     {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, 1.0,
     {M_SQRT1_2, 0, M_SQRT1_2}, {1.0 / 6, 1.0 / 3, 1.0 / 6}},
    {"opposite facets cancel to a zero normal sum", 2,
     {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}}, 1.0,
     {NAN, NAN, NAN}, {1.0 / 3, 1.0 / 3, 0}},
};

TEST(KglSurface, RunningSumsMeanNormalAndCenter)
{
    for (const SumCase &c : kSumCases) {
        SCOPED_TRACE(c.name);
        // Each case starts the managers afresh, so finalize_counts at the end proves that
        // destroying the surface released everything it was given.
        quiet_init();
        KGL_Surface *surface = kgl_surface_new();
        EXPECT_EQ(kgl_surface_count(surface), 0u);
        EXPECT_EQ(kgl_surface_area(surface), 0.0);
        EXPECT_EQ(kgl_surface_id(surface), 0);
        EXPECT_EQ(kgl_surface_first(surface), nullptr);
        for (int i = 0; i < c.count; i++) {
            kgl_surface_append(surface, triangle(c.p[i]));
        }
        EXPECT_EQ(kgl_surface_count(surface), (unsigned)c.count);
        EXPECT_NEAR(kgl_surface_area(surface), c.area, 1e-12);
        KGL_Object *out = kgl_vertexobj_new();
        kgl_vertexobj_set_id(V(out), 5);
        kgl_surface_mean_normal(surface, V(out));
        EXPECT_EQ(V(out)->id, 0); /* the whole sum vertex is copied */
        // A zero normal sum has no direction, so only x is checked for being non-finite.
        if (std::isnan(c.mean_normal[0])) {
            EXPECT_FALSE(std::isfinite(V(out)->x));
        } else {
            expect_xyz(V(out), c.mean_normal[0], c.mean_normal[1], c.mean_normal[2], 1e-12);
        }
        // The id is set back to 5 so that it shows what the mean centre writes, not what the mean
        // normal left behind.
        kgl_vertexobj_set_id(V(out), 5);
        kgl_surface_mean_center(surface, V(out));
        EXPECT_EQ(V(out)->id, 5); /* only coordinates */
        expect_xyz(V(out), c.mean_center[0], c.mean_center[1], c.mean_center[2], 1e-12);
        kgl_object_destroy(out);
        EXPECT_EQ(kgl_surface_destroy(surface), 0);
        EXPECT_EQ(finalize_counts(), kClean);
    }
}

static const double kUnit[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
static const double kBig[3][3] = {{0, 0, 2}, {2, 0, 2}, {0, 2, 2}};
static const double kWall[3][3] = {{0, 0, 0}, {0, 1, 0}, {0, 0, 1}};

TEST(KglSurface, ReplaceAndRemoveUpdateTheSums)
{
    quiet_init();
    KGL_Surface *surface = kgl_surface_new();
    KGL_Object *unit = triangle(kUnit);
    KGL_Object *big = triangle(kBig);
    KGL_Object *wall = triangle(kWall);
    kgl_surface_append(surface, unit);
    kgl_surface_append(surface, wall);
    // The walk is set to the first facet (unit), so the replace swaps unit out. The sums lose
    // unit's area of 0.5 and gain big's 2, while wall keeps its 0.5.
    kgl_surface_first(surface);
    EXPECT_EQ(kgl_surface_replace_current(surface, big), big);
    EXPECT_EQ(kgl_surface_count(surface), 2u);
    EXPECT_NEAR(kgl_surface_area(surface), 2.0 + 0.5, 1e-12);
    EXPECT_EQ(kgl_surface_current(surface), big);
    KGL_Object *out = kgl_vertexobj_new();
    kgl_surface_mean_center(surface, V(out));
    // The expected centre is the plain mean of the two facet centroids, big (2/3, 2/3, 2) and wall
    // (0, 1/3, 1/3), without weighting by area.
    expect_xyz(V(out), (2.0 / 3 + 0) / 2, (2.0 / 3 + 1.0 / 3) / 2, (2 + 1.0 / 3) / 2, 1e-12);

    // Wall is the last facet, so moving to it makes at_end true.
    kgl_surface_next(surface);
    EXPECT_EQ(kgl_surface_at_end(surface), 1);
    EXPECT_EQ(kgl_surface_remove_current(surface), wall);
    EXPECT_EQ(kgl_surface_count(surface), 1u);
    EXPECT_NEAR(kgl_surface_area(surface), 2.0, 1e-12);
    kgl_surface_mean_normal(surface, V(out));
    expect_xyz(V(out), 0, 0, 1, 1e-12);
    kgl_surface_mean_center(surface, V(out));
    expect_xyz(V(out), 2.0 / 3, 2.0 / 3, 2, 1e-12);

    // Unit was replaced out but is still live, so it can be put back. It becomes current at the
    // first position, and last and then previous walk to big and back to unit.
    kgl_surface_insert_before(surface, unit); /* unit big */
    EXPECT_EQ(kgl_surface_count(surface), 2u);
    EXPECT_EQ(kgl_surface_at_first(surface), 1);
    EXPECT_EQ(kgl_surface_last(surface), big);
    EXPECT_EQ(kgl_surface_previous(surface), unit);
    kgl_surface_set_id(surface, 8);
    EXPECT_EQ(kgl_surface_id(surface), 8);

    // Wall, removed earlier, is live too, so all three facets are destroyed here, each once.
    EXPECT_EQ(kgl_surface_free(surface), 0);
    for (KGL_Object *f : {unit, big, wall}) {
        EXPECT_EQ(kgl_memmgr_is_live(f), 1); /* free keeps the facets */
        kgl_object_destroy(f);
    }
    kgl_object_destroy(out);
    EXPECT_EQ(finalize_counts(), kClean);
}

TEST(KglSurface, DestroyReleasesFacetsWithVertices)
{
    quiet_init();
    KGL_Surface *surface = kgl_surface_new();
    KGL_Object *facet = triangle(kUnit);
    // The vertex pointer is read before the destroy, since afterwards the facet can no longer be
    // reached.
    KGL_Object *p0 = F(facet)->P0;
    kgl_surface_append(surface, facet);
    EXPECT_EQ(kgl_surface_destroy(surface), 0);
    EXPECT_EQ(kgl_memmgr_is_live(facet), 0);
    EXPECT_EQ(kgl_memmgr_is_live(p0), 0);
    EXPECT_EQ(finalize_counts(), kClean);
}

namespace {

/* A grid of nx by ny squares on a wavy sheet, two facets per square, over shared
 * vertices; facet i of square (i, j) gets the id of its square. */
struct Mesh {
    // 546 vertices and 1000 facets for the 25 by 20 grid: (25+1)·(20+1) and 2·25·20.
    int vertex_count;
    int facet_count;
    KGL_Object **vertices; /* arrays from the memory manager, as the view-factor code */
    KGL_Object **facets;
};

} // namespace

static Mesh build_mesh(int nx, int ny)
{
    Mesh m;
    m.vertex_count = (nx + 1) * (ny + 1);
    m.facet_count = 2 * nx * ny;
    m.vertices = (KGL_Object **)kgl_memmgr_malloc(m.vertex_count * (int)sizeof(KGL_Object *));
    m.facets = (KGL_Object **)kgl_memmgr_malloc(m.facet_count * (int)sizeof(KGL_Object *));
    for (int j = 0; j <= ny; j++) {
        for (int i = 0; i <= nx; i++) {
            // Vertex (i, j) sits at index j*(nx+1)+i, 0.1 apart in x and y, with a height of at
            // most 0.05.
            m.vertices[j * (nx + 1) + i] = vertex(i * 0.1, j * 0.1, 0.05 * sin(i * 0.3 + j * 0.2));
        }
    }
    int k = 0;
    for (int j = 0; j < ny; j++) {
        for (int i = 0; i < nx; i++) {
            KGL_Object *a = m.vertices[j * (nx + 1) + i];
            KGL_Object *b = m.vertices[j * (nx + 1) + i + 1];
            KGL_Object *c = m.vertices[(j + 1) * (nx + 1) + i + 1];
            KGL_Object *d = m.vertices[(j + 1) * (nx + 1) + i];
            // Each square is split along its diagonal a–c into (a b c) and (a c d). Both halves
            // get the same id, so the even-id filter picks whole squares.
            m.facets[k] = kgl_facetobj_new(a, b, c);
            kgl_facetobj_set_id(F(m.facets[k++]), j * nx + i);
            m.facets[k] = kgl_facetobj_new(a, c, d);
            kgl_facetobj_set_id(F(m.facets[k++]), j * nx + i);
        }
    }
    return m;
}

/* Releases every facet and every vertex once, then the arrays. */
static void release_mesh(Mesh &m)
{
    // Vertices are shared by several facets, so they are released here from the vertex array, each
    // once, after every facet.
    for (int k = 0; k < m.facet_count; k++) {
        kgl_object_free(m.facets[k]);
    }
    for (int k = 0; k < m.vertex_count; k++) {
        kgl_object_destroy(m.vertices[k]);
    }
    kgl_memmgr_free(m.facets);
    kgl_memmgr_free(m.vertices);
}

static bool by_key(KGL_Object *a, KGL_Object *b)
{
    // A strict less-than, as std::stable_sort requires; equal keys keep their walk order.
    return kgl_facetobj_key(F(a)) < kgl_facetobj_key(F(b));
}

/* The hemicube's reordering: collect, sort by key, write back over the walk. */
static void reorder_by_key(KGL_Surface *surface)
{
    std::vector<KGL_Object *> sorted;
    // The collection starts at the first facet and stops once the current facet is the last, so
    // each facet is collected once.
    KGL_Object *f = kgl_surface_first(surface);
    sorted.push_back(f);
    while (!kgl_surface_at_end(surface)) {
        sorted.push_back(kgl_surface_next(surface));
    }
    std::stable_sort(sorted.begin(), sorted.end(), by_key);
    kgl_surface_first(surface);
    for (size_t i = 0; i < sorted.size(); i++) {
        // Replacing at each position takes the old facet's share out of the sums and adds the new
        // one. The walk moves on only between positions, so it never steps past the last facet.
        kgl_surface_replace_current(surface, sorted[i]);
        if (i + 1 < sorted.size()) {
            kgl_surface_next(surface);
        }
    }
}

namespace {

struct SharedCase {
    const char *name;
    int tracking;
    int search;
};

} // namespace

static const SharedCase kSharedCases[] = {
    {"tracking off, as the view-factor computation", 0, 1},
    {"tracking on, newest first", 1, 1},
    {"tracking on, oldest first", 1, 0},
};

TEST(KglSurface, ThousandSharedFacetsInTwoSurfaces)
{
    for (const SharedCase &c : kSharedCases) {
        SCOPED_TRACE(c.name);
        quiet_init();
        // The same mesh is run under each tracking mode and search order of the memory manager.
        kgl_memmgr_set_mode(c.tracking);
        kgl_memmgr_set_search(c.search);
        Mesh m = build_mesh(25, 20); /* 1000 facets over 546 vertices */
        ASSERT_EQ(m.facet_count, 1000);

        /* every facet emits; the facets of every other square also receive */
        KGL_Surface *emitters = kgl_surface_new();
        KGL_Surface *receivers = kgl_surface_new();
        double area = 0.0;
        KGL_Object *eye = vertex(1.2, 0.9, 3.0);
        for (int k = 0; k < m.facet_count; k++) {
            KGL_FacetObject *f = F(m.facets[k]);
            area += kgl_facetobj_area(f);
            // The key is the distance from the eye to the facet's centroid, which reorder_by_key
            // later sorts on.
            kgl_facetobj_set_key(f, kgl_vertexobj_distance(V(eye), V(f->centroid)));
            kgl_surface_append(emitters, m.facets[k]);
            if (f->id % 2 == 0) {
                kgl_surface_append(receivers, m.facets[k]);
            }
        }
        EXPECT_EQ(kgl_surface_count(emitters), 1000u);
        EXPECT_EQ(kgl_surface_count(receivers), 500u);
        EXPECT_NEAR(kgl_surface_area(emitters), area, 1e-12);

        // The sums are copied before the reorder. The replaces subtract and add every facet back,
        // so the totals agree only to round-off, hence 1e-9.
        KGL_VertexObject before_n = *V(emitters->normal_sum);
        KGL_VertexObject before_c = *V(emitters->centroid_sum);
        reorder_by_key(emitters);
        EXPECT_EQ(kgl_surface_count(emitters), 1000u);
        EXPECT_NEAR(kgl_surface_area(emitters), area, 1e-10);
        expect_xyz(V(emitters->normal_sum), before_n.x, before_n.y, before_n.z, 1e-9);
        expect_xyz(V(emitters->centroid_sum), before_c.x, before_c.y, before_c.z, 1e-9);

        /* sorted by distance from the eye, and still every facet once */
        std::vector<KGL_Object *> seen;
        KGL_Object *f = kgl_surface_first(emitters);
        seen.push_back(f);
        while (!kgl_surface_at_end(emitters)) {
            KGL_Object *next = kgl_surface_next(emitters);
            EXPECT_LE(kgl_facetobj_key(F(seen.back())), kgl_facetobj_key(F(next)));
            seen.push_back(next);
        }
        // After sorting the pointers, unique returns end only if no facet appears twice; together
        // with the size of 1000, every facet appears exactly once.
        std::sort(seen.begin(), seen.end());
        EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end());
        EXPECT_EQ(seen.size(), 1000u);

        KGL_Object *mean = kgl_vertexobj_new();
        kgl_surface_mean_normal(receivers, V(mean));
        EXPECT_NEAR(kgl_vertexobj_length(V(mean)), 1.0, 1e-12);
        // The wavy sheet rises at most 0.05, and (a b c) runs counter-clockwise in x and y, so the
        // mean normal points almost straight up in z.
        EXPECT_GT(V(mean)->z, 0.99);
        kgl_surface_mean_center(receivers, V(mean));
        // The grid spans 0 to 2.5 in x and 0 to 2.0 in y, so the receivers' centre lies near
        // (1.25, 1.0).
        EXPECT_NEAR(V(mean)->x, 1.25, 0.05);
        EXPECT_NEAR(V(mean)->y, 1.0, 0.05);

        // Both surfaces share the facets, so they are freed without them, and release_mesh then
        // releases each facet once.
        kgl_surface_free(emitters);
        kgl_surface_free(receivers);
        release_mesh(m);
        kgl_object_destroy(eye);
        kgl_object_destroy(mean);
        EXPECT_EQ(finalize_counts(), kClean);
    }
}
