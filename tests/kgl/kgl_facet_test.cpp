/*
 * kgl_facet_test.cpp -- tests of the facet and facet group values: deep copies,
 * clamped vertex insert and remove, normal, centroid, area and shortest edge.
 */
#include "kgl_facet.h"

#include <cmath>

#include <gtest/gtest.h>

#include "kgl_builders.h"

namespace {

// One polygon using its first n points, with the expected normal, centroid and area, and the index
// and length of its shortest edge, where edge i runs from vertex i to the next and the last edge
// wraps back to vertex 0.
struct ShapeCase {
    const char *name;
    int n;
    KGL_Point points[4];
    KGL_Point normal;
    KGL_Point centroid;
    double area;
    int shortest;
    double shortest_length;
};

// In the middle case edge 0 has length 4, edge 1 length 3 and edge 2 length 5, giving index 1; its
// normal matches (p1 - p0) x (p2 - p0) = (0,0,4) x (0,3,4) = (-12,0,0), normalised to (-1,0,0).
static const ShapeCase kShapeCases[] = {
    {"unit triangle, tie of edges 0 and 2 keeps 0", 3,
     {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 0, 1}, {1.0 / 3, 1.0 / 3, 0}, 0.5, 0, 1.0},
    {"clockwise triangle points down", 3,
     {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}, {0, 0, -1}, {1.0 / 3, 1.0 / 3, 0}, 0.5, 0, 1.0},
    {"closing edge strictly shortest", 3,
     {{0, 0, 0}, {4, 0, 0}, {0, 3, 0}}, {0, 0, 1}, {4.0 / 3, 1, 0}, 6.0, 2, 3.0},
    {"middle edge shortest", 3,
     {{0, 0, 0}, {0, 0, 4}, {0, 3, 4}}, {-1, 0, 0}, {0, 1, 8.0 / 3}, 6.0, 1, 3.0},
    {"square: fan normal, area of first three vertices only", 4,
     {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0, 0, 1}, {0.5, 0.5, 0}, 0.5, 0, 1.0},
};

// kgl_facet_normal only returns the normal, while kgl_facet_compute_normal also stores it and sets
// has_normal; the stored and returned values must match the unstored one.
TEST(KglFacet, NormalCentroidAreaShortestEdge)
{
    for (const ShapeCase &c : kShapeCases) {
        SCOPED_TRACE(c.name);
        KGL_Facet f = make_facet(c.points, c.n);
        KGL_Point n = kgl_facet_normal(f);
        expect_point(n, c.normal.x, c.normal.y, c.normal.z);
        EXPECT_FALSE(f.has_normal);
        KGL_Point stored = kgl_facet_compute_normal(f);
        EXPECT_TRUE(f.has_normal);
        expect_point(stored, n.x, n.y, n.z, 0.0);
        expect_point(f.normal, n.x, n.y, n.z, 0.0);
        KGL_Point centroid = kgl_facet_centroid(f);
        expect_point(centroid, c.centroid.x, c.centroid.y, c.centroid.z);
        EXPECT_NEAR(kgl_facet_area(f), c.area, 1e-14);
        // Preset to -1 so the test can see that the out-parameter was written.
        double length = -1.0;
        EXPECT_EQ(kgl_facet_shortest_edge_length(f, length), c.shortest);
        EXPECT_EQ(length, c.shortest_length);
        EXPECT_EQ(kgl_facet_shortest_edge(f), c.shortest);
    }
}

TEST(KglFacet, DegenerateAndShortFacets)
{
    /* Collinear points whose Heron radicand rounds below 0: the area is 0. */
    const KGL_Point line[3] = {{0, 0, 0}, {0.1, 0.3, 0.3}, {0.5, 1.5, 1.5}};
    KGL_Facet collinear = make_facet(line, 3);
    EXPECT_EQ(kgl_facet_area(collinear), 0.0);
    // Three points on the x axis define no plane, and the normal comes back NaN in every component
    // rather than as a zero vector.
    const KGL_Point axis[3] = {{0, 0, 0}, {1, 0, 0}, {3, 0, 0}};
    KGL_Point n = kgl_facet_normal(make_facet(axis, 3));
    EXPECT_TRUE(std::isnan(n.x) && std::isnan(n.y) && std::isnan(n.z));

    const KGL_Point two[2] = {{0, 0, 0}, {2, 0, 0}};
    KGL_Facet pair = make_facet(two, 2);
    // On a two-point facet compute_normal still sets has_normal although the result is NaN, the
    // area is 0, and its edge of length 2 is reported at index 0.
    n = kgl_facet_compute_normal(pair);
    EXPECT_TRUE(std::isnan(n.x) && std::isnan(n.y) && std::isnan(n.z));
    EXPECT_TRUE(pair.has_normal);
    EXPECT_EQ(kgl_facet_area(pair), 0.0);
    double length = -1.0;
    EXPECT_EQ(kgl_facet_shortest_edge_length(pair, length), 0);
    EXPECT_EQ(length, 2.0);

    // With one vertex there is no edge, so the index is -1 and the length is reset to 0.
    KGL_Facet single = make_facet(two, 1);
    EXPECT_EQ(kgl_facet_shortest_edge_length(single, length), -1);
    EXPECT_EQ(length, 0.0);

    // A default facet has no vertices, so its centroid is NaN in every component rather than the
    // origin.
    KGL_Facet empty;
    KGL_Point c = kgl_facet_centroid(empty);
    EXPECT_TRUE(std::isnan(c.x) && std::isnan(c.y) && std::isnan(c.z));
    EXPECT_EQ(kgl_facet_shortest_edge_length(empty, length), -1);
    EXPECT_EQ(length, 0.0);
}

struct ClampCase {
    const char *name;
    int index;
    double order[4]; /* x of the vertices afterwards */
};

/* Vertices x = 0, 1, 2; the inserted point has x = 9. */
static const ClampCase kInsertCases[] = {
    {"negative index inserts first", -5, {9, 0, 1, 2}},
    {"index 0", 0, {9, 0, 1, 2}},
    {"index 1", 1, {0, 9, 1, 2}},
    {"index count - 1 goes before the last", 2, {0, 1, 9, 2}},
    {"index count is clamped before the last", 3, {0, 1, 9, 2}},
    {"large index is clamped before the last", 7, {0, 1, 9, 2}},
};

// Removal also clamps the index to 0..count-1: -1 drops vertex 0 and 10 drops vertex 2.
static const ClampCase kRemoveCases[] = {
    {"negative index removes the first", -1, {1, 2}},
    {"index 1", 1, {0, 2}},
    {"index 2", 2, {0, 1}},
    {"large index removes the last", 10, {0, 1}},
};

TEST(KglFacet, InsertAndRemoveClampTheIndex)
{
    const KGL_Point base[3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    // Insertion clamps the index to 0..count-1, so on a nonempty facet it never appends: indices 3
    // and 7 both put x = 9 just before the last vertex.
    for (const ClampCase &c : kInsertCases) {
        SCOPED_TRACE(c.name);
        KGL_Facet f = make_facet(base, 3);
        // A stored normal is set first to show that inserting a vertex leaves has_normal and the
        // normal untouched.
        f.has_normal = true;
        f.normal = {0, 0, 1};
        kgl_facet_insert_point(f, c.index, {9, 0, 0});
        ASSERT_EQ(f.count, 4);
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(f.points[i].x, c.order[i]) << "vertex " << i;
        EXPECT_TRUE(f.has_normal);
        EXPECT_EQ(f.normal.z, 1.0);
    }
    for (const ClampCase &c : kRemoveCases) {
        SCOPED_TRACE(c.name);
        KGL_Facet f = make_facet(base, 3);
        kgl_facet_remove_point(f, c.index);
        ASSERT_EQ(f.count, 2);
        for (int i = 0; i < 2; i++)
            EXPECT_EQ(f.points[i].x, c.order[i]) << "vertex " << i;
    }
    // Removing the only vertex frees the buffer, removing from an empty facet does nothing, and
    // inserting into an empty facet accepts index 3 and stores the point as vertex 0.
    KGL_Facet one = make_facet(base, 1);
    kgl_facet_remove_point(one, 4);
    EXPECT_EQ(one.count, 0);
    EXPECT_EQ(one.points, nullptr);
    kgl_facet_remove_point(one, 0); /* empty facet: nothing happens */
    EXPECT_EQ(one.count, 0);
    kgl_facet_insert_point(one, 3, {5, 0, 0});
    ASSERT_EQ(one.count, 1);
    EXPECT_EQ(one.points[0].x, 5.0);
}

// assign copies the vertices into a new buffer and copies has_normal, but copies the normal value
// only when the source has one, so target keeps its old normal with the flag cleared.
TEST(KglFacet, AssignIsDeepAndCopiesTheNormalOnlyWhenSet)
{
    const KGL_Point tri[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    KGL_Facet source = make_facet(tri, 3);
    KGL_Facet target;
    target.has_normal = true;
    target.normal = {0.5, 0.25, 0.125};
    kgl_facet_assign(target, source);
    EXPECT_FALSE(target.has_normal);
    expect_point(target.normal, 0.5, 0.25, 0.125, 0.0);
    ASSERT_EQ(target.count, 3);
    EXPECT_NE(target.points, source.points);
    source.points[1].x = 7.0;
    EXPECT_EQ(target.points[1].x, 1.0);

    // When the source has no normal, the copy constructor leaves the copy with a zero normal.
    KGL_Facet copy(source);
    EXPECT_FALSE(copy.has_normal);
    expect_point(copy.normal, 0, 0, 0, 0.0);
    kgl_facet_compute_normal(source);
    // Copy assignment after compute_normal brings over the flag, the normal, and the vertex
    // changed to 7.
    copy = source;
    EXPECT_TRUE(copy.has_normal);
    expect_point(copy.normal, 0, 0, 1);
    EXPECT_EQ(copy.points[1].x, 7.0);

    // Self-assignment keeps the same vertex buffer instead of reallocating it.
    KGL_Point *before = copy.points;
    kgl_facet_assign(copy, copy);
    EXPECT_EQ(copy.points, before);
    EXPECT_EQ(copy.count, 3);
}

TEST(KglFacet, DestroyReleasesThePointsAndLeavesAReusableFacet)
{
    const KGL_Point tri[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    KGL_Facet f = make_facet(tri, 3);
    kgl_facet_compute_normal(f);
    // destroy frees the vertices but keeps has_normal and the normal, and the facet can then be
    // appended to and copied.
    kgl_facet_destroy(f);
    EXPECT_EQ(f.points, nullptr);
    EXPECT_EQ(f.count, 0);
    EXPECT_TRUE(f.has_normal);
    expect_point(f.normal, 0, 0, 1);
    kgl_facet_append_point(f, tri[2]);
    KGL_Facet copy(f);
    ASSERT_EQ(copy.count, 1);
    EXPECT_EQ(copy.points[0].y, 1.0);
}

TEST(KglFacetGroup, ResizeAndDeepAssign)
{
    const KGL_Point tri[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    KGL_FacetGroup group;
    // Resizing an empty group gives facets with no vertices and null buffers.
    kgl_facet_group_resize(group, 3);
    ASSERT_EQ(group.count, 3);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(group.facets[i].count, 0);
        EXPECT_EQ(group.facets[i].points, nullptr);
    }
    group.facets[0] = make_facet(tri, 3);
    group.facets[2] = make_facet(tri, 2);
    kgl_facet_compute_normal(group.facets[0]);

    // The heap source is deleted before any check, so assign must deep-copy each facet, including
    // its normal flag, and shrink copy from five facets to three.
    KGL_FacetGroup *source = new KGL_FacetGroup(group);
    KGL_FacetGroup copy;
    kgl_facet_group_resize(copy, 5);
    kgl_facet_group_assign(copy, *source);
    delete source;
    ASSERT_EQ(copy.count, 3);
    ASSERT_EQ(copy.facets[0].count, 3);
    EXPECT_NE(copy.facets[0].points, group.facets[0].points);
    EXPECT_TRUE(copy.facets[0].has_normal);
    EXPECT_EQ(copy.facets[1].count, 0);
    EXPECT_EQ(copy.facets[2].count, 2);
    EXPECT_EQ(copy.facets[2].points[1].x, 1.0);

    // Self-assignment keeps the count, and resizing to 0 releases the facet storage.
    kgl_facet_group_assign(copy, copy);
    EXPECT_EQ(copy.count, 3);
    kgl_facet_group_resize(copy, 0);
    EXPECT_EQ(copy.count, 0);
    EXPECT_EQ(copy.facets, nullptr);
}

} // namespace
