/*
 * kgl_intersect_test.cpp -- tests of the intersection routines: segments (skew ones do
 * not meet), lines and segments against facets, facet outlines and groups, points on
 * segments, and the triangle overlap with its containment, coplanar and crossing
 * branches, shared-vertex removal and de-duplication.
 */
#include "kgl_intersect.h"

#include <array>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "kgl_builders.h"

namespace {

// One row of the segment table: the two segments, whether the routine should report a meeting, and
// the point it must then write; the point is read only when meet is true.
struct SegmentCase {
    const char *name;
    KGL_Segment s1;
    KGL_Segment s2;
    bool meet;
    KGL_Point point;
};

// Against s1 = (0,0,0)-(1,0,0): the line x = 2 meets s1's line at parameter 2, past its end; a
// second segment from y = -3 to y = -1 would reach y = 0 only at 1.5 of its length; the skew cases
// lift s2 in z, and a gap of 0.5e-10 still meets while exactly 1e-10 does not, so the gap must be
// strictly below that bound.
static const SegmentCase kSegmentCases[] = {
    {"crossing", {{0, 0, 0}, {1, 0, 0}}, {{0.5, -1, 0}, {0.5, 1, 0}}, true, {0.5, 0, 0}},
    {"crossing line beyond the end (mua = 2)", {{0, 0, 0}, {1, 0, 0}}, {{2, -1, 0}, {2, 1, 0}},
     false, {}},
    {"second segment stops short (mub = 1.5)", {{0, 0, 0}, {1, 0, 0}},
     {{0.5, -3, 0}, {0.5, -1, 0}}, false, {}},
    {"skew segments do not meet", {{0, 0, 0}, {1, 0, 0}}, {{0.5, -1, 1}, {0.5, 1, 1}}, false, {}},
    {"skew by 1e-9 do not meet", {{0, 0, 0}, {1, 0, 0}}, {{0.5, -1, 1e-9}, {0.5, 1, 1e-9}},
     false, {}},
    {"skew by 0.5e-10 meet", {{0, 0, 0}, {1, 0, 0}}, {{0.5, -1, 0.5e-10}, {0.5, 1, 0.5e-10}},
     true, {0.5, 0, 0}},
    {"skew by exactly 1e-10 do not meet (strict)", {{0, 0, 0}, {1, 0, 0}},
     {{0.5, -1, 1e-10}, {0.5, 1, 1e-10}}, false, {}},
    {"touching at both ends", {{0, 0, 0}, {1, 0, 0}}, {{1, 0, 0}, {1, 1, 1}}, true, {1, 0, 0}},
    {"parallel", {{0, 0, 0}, {1, 0, 0}}, {{0, 1, 0}, {1, 1, 0}}, false, {}},
    {"second segment a point", {{0, 0, 0}, {1, 0, 0}}, {{0.5, 0, 0}, {0.5, 0, 0}}, false, {}},
};

TEST(KglIntersect, SegmentIntersection)
{
    for (const SegmentCase &c : kSegmentCases) {
        SCOPED_TRACE(c.name);
        // Filled with sevens so that a miss can be seen to leave the output point unwritten.
        KGL_Point p = {7, 7, 7};
        EXPECT_EQ(kgl_segment_intersection(c.s1, c.s2, p), c.meet);
        // On a miss the point must still hold the sevens; on a hit it must match the expected
        // point to 1e-15.
        expect_point(p, c.meet ? c.point : KGL_Point{7, 7, 7}, 1e-15);
    }
}

TEST(KglIntersect, LineAndSegmentAgainstAFacet)
{
    const KGL_Point tri[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    KGL_Facet f = make_facet(tri, 3);
    // Both ends lie above the plane z = 0, so only the infinite line through them reaches the
    // triangle.
    KGL_Segment above = {{0.2, 0.2, 1}, {0.2, 0.2, 2}};
    KGL_Point p = {7, 7, 7};
    double t = 7;
    // The line version accepts the crossing and gives t measured from start towards end: z = 1 + t
    // (2 - 1) is 0 at t = -1, behind the start.
    ASSERT_TRUE(kgl_line_facet_intersection(above, f, p, t));
    expect_point(p, {0.2, 0.2, 0}, 1e-15);
    EXPECT_NEAR(t, -1.0, 1e-15);
    p = {7, 7, 7};
    // With t = -1 outside [0, 1] the segment version refuses, and the point must keep the sevens.
    EXPECT_FALSE(kgl_segment_facet_intersection(above, f, p));
    expect_point(p, {7, 7, 7}, 0);

    // From z = 1 to z = -3 the plane is reached at t = 0.25, inside the segment, at a point inside
    // the triangle.
    KGL_Segment through = {{0.2, 0.2, 1}, {0.2, 0.2, -3}};
    ASSERT_TRUE(kgl_segment_facet_intersection(through, f, p));
    expect_point(p, {0.2, 0.2, 0}, 1e-15);

    /* The plane is crossed outside the triangle: t is written, the point is not. */
    KGL_Segment beside = {{2, 2, 1}, {2, 2, -1}};
    p = {7, 7, 7};
    t = 7;
    // z = 1 - 2t is 0 at t = 0.5, but (2, 2) lies outside the triangle, so false comes back after
    // t has been written.
    EXPECT_FALSE(kgl_line_facet_intersection(beside, f, p, t));
    EXPECT_NEAR(t, 0.5, 1e-15);
    expect_point(p, {7, 7, 7}, 0);

    // Inside the triangle and in its plane counts; 0.1 above the same point does not.
    EXPECT_TRUE(kgl_point_in_facet({0.2, 0.2, 0}, f));
    EXPECT_FALSE(kgl_point_in_facet({0.2, 0.2, 0.1}, f));
    // The plane test ignores the outline: (5, 5, 0) is far outside the triangle but in its plane,
    // while a lift of 1e-9 already puts a point off it.
    EXPECT_TRUE(kgl_point_in_facet_plane({5, 5, 0}, f));
    EXPECT_FALSE(kgl_point_in_facet_plane({0.2, 0.2, 1e-9}, f));
}

// One row of the outline table: a segment and whether it should meet any edge of the triangle.
struct EdgesCase {
    const char *name;
    KGL_Segment segment;
    bool meet;
};

// Only the three edges count, the closing one from the last vertex back to the first included; a
// segment lying wholly inside, or piercing the plane inside, meets no edge and gives false.
static const EdgesCase kEdgesCases[] = {
    {"crosses edge 0", {{0.5, -1, 0}, {0.5, 0.5, 0}}, true},
    {"crosses only the closing edge", {{-1, 0.5, 0}, {0.2, 0.5, 0}}, true},
    {"inside, touching no edge", {{0.1, 0.1, 0}, {0.3, 0.3, 0}}, false},
    {"passes through the plane inside", {{0.2, 0.2, 1}, {0.2, 0.2, -1}}, false},
    {"skew above edge 0", {{0.5, -1, 1}, {0.5, 1, 1}}, false},
};

TEST(KglIntersect, SegmentAgainstFacetOutline)
{
    const KGL_Point tri[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    KGL_Facet f = make_facet(tri, 3);
    for (const EdgesCase &c : kEdgesCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kgl_segment_facet_edges_intersection(c.segment, f), c.meet);
    }
    // A facet with no vertices has no edges, so even the segment that crosses edge 0 of the
    // triangle finds nothing.
    KGL_Facet empty;
    EXPECT_FALSE(kgl_segment_facet_edges_intersection(kEdgesCases[0].segment, empty));
}

TEST(KglIntersect, SegmentAgainstFacetGroup)
{
    // low lies off to the side at z = 0, away from x = y = 0.2; mid and high lie over the ray at z
    // = 2 and z = 4.
    const KGL_Point low[3] = {{5, 5, 0}, {6, 5, 0}, {5, 6, 0}};
    const KGL_Point mid[3] = {{0, 0, 2}, {1, 0, 2}, {0, 1, 2}};
    const KGL_Point high[3] = {{0, 0, 4}, {1, 0, 4}, {0, 1, 4}};
    KGL_FacetGroup group;
    kgl_facet_group_resize(group, 3);
    group.facets[0] = make_facet(low, 3);
    group.facets[1] = make_facet(mid, 3);
    group.facets[2] = make_facet(high, 3);
    // The line of this ray passes through both mid (t = 2) and high (t = 4); the result must be
    // mid's crossing with its t.
    KGL_Segment ray = {{0.2, 0.2, 0}, {0.2, 0.2, 1}};
    KGL_Point p = {7, 7, 7};
    double t = 7;
    ASSERT_TRUE(kgl_segment_facet_group_intersection(ray, group, p, t));
    expect_point(p, {0.2, 0.2, 2}, 1e-15);
    EXPECT_NEAR(t, 2.0, 1e-15);

    /* Met by no facet: t keeps the last plane crossing, the point is untouched. */
    KGL_Segment miss = {{3, 3, 0}, {3, 3, 1}};
    p = {7, 7, 7};
    t = 7;
    EXPECT_FALSE(kgl_segment_facet_group_intersection(miss, group, p, t));
    EXPECT_NEAR(t, 4.0, 1e-15);
    expect_point(p, {7, 7, 7}, 0);
}

// One row of the on-segment table: the point, the expected line and segment answers, and the ratio
// expected from kgl_point_segment_ratio.
struct OnSegmentCase {
    const char *name;
    KGL_Point p;
    bool on_line;
    bool on_segment;
    double ratio;
};

// The ratio is distance from start over the segment's length, without sign: -0.5 gives 0.5, the
// same as the middle, and 1.5 lies past the end; a point off the line gets a ratio of 0 along with
// false.
static const OnSegmentCase kOnSegmentCases[] = {
    {"middle", {0.5, 0, 0}, true, true, 0.5},
    {"behind the start", {-0.5, 0, 0}, true, false, 0.5},
    {"beyond the end", {1.5, 0, 0}, true, false, 1.5},
    {"at the end", {1, 0, 0}, true, true, 1.0},
    {"off the line", {0.5, 1, 0}, false, false, 0.0},
};

TEST(KglIntersect, PointOnSegment)
{
    KGL_Segment s = {{0, 0, 0}, {1, 0, 0}};
    for (const OnSegmentCase &c : kOnSegmentCases) {
        SCOPED_TRACE(c.name);
        // On the line but outside the segment gives true here and false on the next check, as in
        // the behind and beyond rows.
        EXPECT_EQ(kgl_point_on_segment_line(c.p, s), c.on_line);
        EXPECT_EQ(kgl_point_on_segment(c.p, s), c.on_segment);
        double ratio = 7;
        // The ratio routine's return value agrees with the on-line answer in every row.
        EXPECT_EQ(kgl_point_segment_ratio(c.p, s.start, s.end, ratio), c.on_line);
        EXPECT_NEAR(ratio, c.ratio, 1e-15);
    }
    double ratio = 7;
    // A zero-length segment with the point on it returns true and a ratio of exactly 0 instead of
    // dividing zero by zero.
    EXPECT_TRUE(kgl_point_segment_ratio({2, 2, 2}, {2, 2, 2}, {2, 2, 2}, ratio));
    EXPECT_EQ(ratio, 0.0);
}

// One row of the overlap table: both triangles, the number of points expected and up to four of
// them in the order they must come out.
struct OverlapCase {
    const char *name;
    KGL_Point t1[3];
    KGL_Point t2[3];
    int count;
    KGL_Point points[4];
};

// Triangles sharing only an edge or a vertex give 0 points because shared vertices are removed;
// the coplanar crossing outlines give (1,0,0), (0,0,0), (1,1,0), (0,2,0) with repeats dropped; a
// plane offset of 1e-11 still counts as coplanar and gives the same four, while 2e-10 or more
// gives none.
static const OverlapCase kOverlapCases[] = {
    {"identical triangles: containment gives triangle 1",
     {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
     3, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}},
    {"triangle 2 inside triangle 1",
     {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}}, {{1, 1, 0}, {2, 1, 0}, {1, 2, 0}},
     3, {{1, 1, 0}, {2, 1, 0}, {1, 2, 0}}},
    {"flat neighbours sharing an edge",
     {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, 0, {}},
    {"sharing only a vertex, different planes",
     {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, 0}, {0, -1, 1}, {-1, 0, 1}}, 0, {}},
    {"folded neighbours sharing an edge",
     {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, 0, {}},
    {"crossing along a segment: edge 0 of each",
     {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}, {{0.5, 0.5, -1}, {0.5, 0.5, 1}, {0.5, -1, 0}},
     2, {{0.5, 0, 0}, {0.5, 0.5, 0}}},
    {"vertex of triangle 2 on an edge of triangle 1: three candidates, one point",
     {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}, {{0.5, 0, 0}, {0.5, 1, 1}, {0.5, -1, 1}},
     1, {{0.5, 0, 0}}},
    {"coplanar crossing outlines: duplicates dropped",
     {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}, {{1, -1, 0}, {1, 3, 0}, {-1, 1, 0}},
     4, {{1, 0, 0}, {0, 0, 0}, {1, 1, 0}, {0, 2, 0}}},
    {"planes 1e-11 apart count as one plane",
     {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}, {{1, -1, 1e-11}, {1, 3, 1e-11}, {-1, 1, 1e-11}},
     4, {{1, 0, 0}, {0, 0, 0}, {1, 1, 0}, {0, 2, 0}}},
    {"planes 2e-10 apart are separate",
     {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}, {{1, -1, 2e-10}, {1, 3, 2e-10}, {-1, 1, 2e-10}}, 0, {}},
    {"separate parallel planes (thin plate) do not intersect",
     {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}, {{1, -1, 1}, {1, 3, 1}, {-1, 1, 1}}, 0, {}},
    {"thin plate: opposite faces 1e-3 apart",
     {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, 1e-3}, {0, 1, 1e-3}, {1, 0, 1e-3}}, 0, {}},
    {"apart and not parallel",
     {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{5, 5, -1}, {5, 5, 1}, {6, 5, 0}}, 0, {}},
};

TEST(KglIntersect, TriangleOverlapAndFacetIntersection)
{
    for (const OverlapCase &c : kOverlapCases) {
        SCOPED_TRACE(c.name);
        // Set to values no result can have, so the test sees that both outputs are written, also
        // on a miss.
        KGL_Point *points = nullptr;
        int count = -1;
        bool met = kgl_triangle_overlap(c.t1, c.t2, points, count);
        EXPECT_EQ(met, c.count > 0);
        ASSERT_EQ(count, c.count);
        // An array is allocated exactly when there is at least one point; a miss leaves the
        // pointer null.
        EXPECT_EQ(points == nullptr, c.count == 0);
        for (int i = 0; i < count; i++) {
            SCOPED_TRACE(i);
            expect_point(points[i], c.points[i], 1e-12);
        }
        /* A second call releases the first result through the same pointer. */
        kgl_triangle_overlap(c.t1, c.t2, points, count);
        EXPECT_EQ(count, c.count);
        // One delete is enough: the second call released the first array, and this frees the
        // second.
        delete[] points;

        KGL_Facet f1 = make_facet(c.t1, 3);
        KGL_Facet f2 = make_facet(c.t2, 3);
        // The list starts out holding a segment, so the checks below show that the call replaces
        // that content: afterwards it holds only vertices and no segment array.
        KGL_List list;
        kgl_list_init(list);
        kgl_list_append_segment(list, KGL_Segment());
        // The facet routine must agree with the triangle routine in outcome, count, order and
        // coordinates.
        EXPECT_EQ(kgl_facet_intersection(f1, f2, list), c.count > 0);
        ASSERT_EQ(kgl_list_count(list), c.count);
        // An empty result leaves the list's type at 0 rather than vertex.
        EXPECT_EQ(kgl_list_type(list), c.count > 0 ? KGL_TYPE_VERTEX : 0);
        EXPECT_EQ(list.segments, nullptr);
        for (int i = 0; i < c.count; i++) {
            KGL_Point p;
            kgl_list_get_point(list, i, p);
            expect_point(p, c.points[i], 1e-12);
        }
        kgl_list_destroy(list);
    }
}

/* The triangles of an n x n grid over the unit square on z = e (x^2 + y^2), turned about
 * two axes so that no coordinate plane helps; each cell split along its diagonal. */
std::vector<std::array<KGL_Point, 3>> tilted_paraboloid(int n, double e)
{
    // The same (i, j) always goes through the same arithmetic, so a node shared by neighbouring
    // triangles gets bit-identical coordinates; shared_vertices relies on that with exact
    // comparisons.
    auto node = [&](int i, int j) {
        const double x = (double)i / n, y = (double)j / n, z = e * (x * x + y * y);
        const double ca = std::cos(0.7), sa = std::sin(0.7), cb = std::cos(0.4),
                     sb = std::sin(0.4);
        // Rotation about the x axis by 0.7 radians; the return line then rotates about the y axis
        // by 0.4.
        const double y1 = ca * y - sa * z, z1 = sa * y + ca * z;
        return KGL_Point{cb * x + sb * z1, y1, -sb * x + cb * z1};
    };
    std::vector<std::array<KGL_Point, 3>> tris;
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) {
            // Two triangles per cell, split along the diagonal from (i, j) to (i + 1, j + 1); n =
            // 6 gives 72 triangles.
            tris.push_back({node(i, j), node(i + 1, j), node(i + 1, j + 1)});
            tris.push_back({node(i, j), node(i + 1, j + 1), node(i, j + 1)});
        }
    return tris;
}

/* Number of vertices two triangles share (the grid shares them exactly). */
int shared_vertices(const std::array<KGL_Point, 3> &a, const std::array<KGL_Point, 3> &b)
{
    int shared = 0;
    // Exact equality is meant: a coordinate is either a copy of the same computed node or a
    // different node.
    for (const KGL_Point &p : a)
        for (const KGL_Point &q : b)
            if (p.x == q.x && p.y == q.y && p.z == q.z)
                shared++;
    return shared;
}

TEST(KglIntersect, NearlyFlatNeighboursDoNotIntersect)
{
    /* Neighbours that share a vertex or an edge and otherwise stay apart: the candidates
     * computed at the shared vertices land a little off them when the faces are nearly
     * coplanar, and must still be recognised as the shared vertices. */
    for (double e : {1e-3, 1e-5, 1e-7, 1e-9}) {
        SCOPED_TRACE(e);
        for (double scale : {1.0, 1e-2, 1e4}) {
            SCOPED_TRACE(scale);
            std::vector<std::array<KGL_Point, 3>> tris = tilted_paraboloid(6, e);
            for (auto &t : tris)
                for (KGL_Point &p : t)
                    p = {p.x * scale, p.y * scale, p.z * scale};
            // Each neighbour pair is visited twice, as (a, b) and (b, a), so both argument orders
            // are checked.
            int pairs = 0, false_hits = 0;
            for (size_t a = 0; a < tris.size(); a++)
                for (size_t b = 0; b < tris.size(); b++) {
                    // Only triangles with at least one common vertex are tested; a triangle
                    // against itself is skipped.
                    if (a == b || shared_vertices(tris[a], tris[b]) == 0)
                        continue;
                    pairs++;
                    KGL_Point *points = nullptr;
                    int count = 0;
                    if (kgl_triangle_overlap(tris[a].data(), tris[b].data(), points, count))
                        false_hits++;
                    // The array is freed for every pair, whether or not the call reported a hit.
                    delete[] points;
                }
            EXPECT_EQ(false_hits, 0) << "of " << pairs << " neighbour pairs";
        }
    }

    /* A face that really crosses its neighbour still intersects it. */
    const KGL_Point t1[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    // t2 shares the edge from (1,0,0) to (0,1,0) with t1 and drops to z = -0.1, so the two meet
    // only along that shared edge.
    const KGL_Point t2[3] = {{1, 0, 0}, {0, 1, 0}, {0.2, 0.2, -0.1}};
    // t3 shares only (1,0,0); its edge from (0.3,0.3,0.5) to (0.2,0.1,-0.5) crosses z = 0 at
    // (0.25,0.2,0), inside t1, so a real crossing remains after the shared vertex is removed.
    const KGL_Point t3[3] = {{1, 0, 0}, {0.3, 0.3, 0.5}, {0.2, 0.1, -0.5}};
    // points is reused by the calls below: each call releases the previous array, and the single
    // delete at the end frees the last.
    KGL_Point *points = nullptr;
    int count = 0;
    EXPECT_FALSE(kgl_triangle_overlap(t1, t2, points, count)) << "folded under, apart";
    EXPECT_TRUE(kgl_triangle_overlap(t1, t3, points, count)) << "shares a vertex, crosses";

    /* Coplanar faces whose outlines cross still meet at every size. */
    for (double scale : {1e-2, 1.0, 1e4}) {
        SCOPED_TRACE(scale);
        const KGL_Point a[3] = {{0, 0, 0}, {2 * scale, 0, 0}, {0, 2 * scale, 0}};
        const KGL_Point b[3] = {{scale, -scale, 0}, {scale, 3 * scale, 0}, {-scale, scale, 0}};
        EXPECT_TRUE(kgl_triangle_overlap(a, b, points, count));
        EXPECT_EQ(count, 4);
    }
    delete[] points;
}

TEST(KglIntersect, LinesThroughASharedEdgeMeetAFace)
{
    /* Lines through points along the shared edge, from directions all round the upper
     * half space: each must meet at least one of the two faces. */
    const KGL_Point t1[3] = {{0, 0, 0}, {3, 0, 0}, {0, 3, 0}};
    // t1 and t2 split the square [0,3] x [0,3] along the diagonal from (3,0,0) to (0,3,0), their
    // shared edge.
    const KGL_Point t2[3] = {{3, 0, 0}, {3, 3, 0}, {0, 3, 0}};
    const KGL_Facet f1 = make_facet(t1, 3), f2 = make_facet(t2, 3);
    int missed = 0, lines = 0;
    for (int k = 1; k < 30; k++) {
        // s runs from 1/30 to 29/30, so the point stays strictly inside the shared edge, never at
        // its ends.
        const double s = k / 30.0;
        const KGL_Point on = {3 - 3 * s, 3 * s, 0};
        for (int d = 0; d < 12; d++) {
            // Twelve headings 0.5236 rad apart (about 30 degrees) offset by 0.1, with horizontal
            // tilts from 0.2 to 0.8 per unit of rise; dir.z = 1 keeps every line rising through z
            // = 0.
            const double a = 0.5236 * d + 0.1, tilt = 0.2 + 0.1 * (d % 7);
            const KGL_Point dir = {std::cos(a) * tilt, std::sin(a) * tilt, 1.0};
            // From one dir below the plane to 0.7 dir above it, through the edge point; the line
            // routine is used, so the ends only fix the line.
            const KGL_Segment line = {{on.x - dir.x, on.y - dir.y, on.z - dir.z},
                                      {on.x + 0.7 * dir.x, on.y + 0.7 * dir.y, on.z + 0.7 * dir.z}};
            KGL_Point p;
            double t;
            // A line counts as a hit if either face takes it: a crossing exactly on the shared
            // edge must not slip between the two faces.
            const bool hit = kgl_line_facet_intersection(line, f1, p, t) ||
                             kgl_line_facet_intersection(line, f2, p, t);
            lines++;
            if (!hit)
                missed++;
        }
    }
    EXPECT_EQ(missed, 0) << "of " << lines << " lines";
}

} // namespace
