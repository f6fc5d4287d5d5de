/*
 * kgl_geometry_test.cpp -- tests of the vector operations, angles (with the clamped
 * cosine), circumcentre and the triangle and line primitives, including their
 * degenerate inputs and the absolute 1e-10 tolerance.
 */
#include "kgl_geometry.h"

#include <cmath>

#include <gtest/gtest.h>

#include "kgl_builders.h"

namespace {

static const double kPi = 3.141592653589793;

TEST(KglGeometry, VectorOperations)
{
    KGL_Point p = {1, 2, 3};
    KGL_Point q = {-4, 5, 0.5};
    expect_point(kgl_point_scale(2, p), 2, 4, 6, 0);
    expect_point(kgl_point_add(p, q), -3, 7, 3.5, 0);
    expect_point(kgl_point_sub(p, q), 5, -3, 2.5, 0);
    expect_point(kgl_point_cross(p, q), 2 * 0.5 - 3 * 5, 3 * -4 - 1 * 0.5, 1 * 5 - 2 * -4, 0);
    KGL_Point out;
    kgl_point_cross_to(p, q, out);
    expect_point(out, -14, -12.5, 13, 0);
    // -4 + 10 + 1.5 = 7.5, checked again through the out-parameter form.
    EXPECT_EQ(kgl_point_dot(p, q), -4 + 10 + 1.5);
    double d = 0;
    kgl_point_dot_to(p, q, d);
    EXPECT_EQ(d, 7.5);
    kgl_point_copy(q, out);
    expect_point(out, -4, 5, 0.5, 0);
    // sqrt(4 + 9 + 36) = 7, which is exact in double.
    EXPECT_EQ(kgl_point_distance({0, 0, 0}, {2, 3, 6}), 7.0);
}

struct AngleCase {
    const char *name;
    double u[3];
    double v[3];
    double angle;
};

// Zero, tiny or NaN-length inputs give 0 instead of NaN. The last two pairs have a normalised dot
// product that rounds past ±1, where an unclamped acos would return NaN.
static const AngleCase kAngleCases[] = {
    {"second length at most 1e-19", {1, 0, 0}, {0, 1e-20, 0}, 0},
    {"first vector zero", {0, 0, 0}, {0, 1, 0}, 0},
    {"first length not a number", {NAN, 0, 0}, {0, 1, 0}, 0},
    {"parallel", {1, 0, 0}, {2, 0, 0}, 0},
    {"right angle", {1, 0, 0}, {0, 3, 0}, kPi / 2},
    {"opposite", {1, 0, 0}, {-1, 0, 0}, kPi},
    /* The normalised dot product of these rounds to -1.0000000000000002. */
    {"opposite with cosine below -1", {0.1, 0.1, 3.0}, {-0.1, -0.1, -3.0}, kPi},
    {"parallel with cosine above 1", {0.1, 0.1, 3.0}, {0.1, 0.1, 3.0}, 0},
};

TEST(KglGeometry, ComponentsAngleClampsTheCosine)
{
    for (const AngleCase &c : kAngleCases) {
        SCOPED_TRACE(c.name);
        double a = kgl_components_angle(c.u[0], c.u[1], c.u[2], c.v[0], c.v[1], c.v[2]);
        EXPECT_FALSE(std::isnan(a));
        EXPECT_NEAR(a, c.angle, 1e-15);
        KGL_Point u = {c.u[0], c.u[1], c.u[2]};
        KGL_Point v = {c.v[0], c.v[1], c.v[2]};
        // The point form must give the identical double that the components form gives.
        EXPECT_EQ(kgl_point_angle(u, v), a);
        // s1 runs from (1,1,1) to (1,1,1) + u, so its direction equals u only up to rounding in
        // the subtraction; this is why the segment check allows 1e-7.
        KGL_Segment s1 = {{1, 1, 1}, kgl_point_add({1, 1, 1}, u)};
        KGL_Segment s2 = {{0, 0, 0}, v};
        // Zero and NaN first vectors are not checked through segments.
        if (!std::isnan(c.u[0]) && c.u[0] != 0) {
            EXPECT_NEAR(kgl_segment_angle(s1, s2), c.angle, 1e-7);
        }
    }
}

// Each coordinate must differ by strictly less than 1e-10. A difference of 0.99e-10 passes, 1e-10
// or -1e-10 fails, and NaN never compares equal.
TEST(KglGeometry, PointEqualIsStrictPerCoordinate)
{
    EXPECT_TRUE(kgl_point_equal({0, 0, 0}, {0.99e-10, 0, 0}));
    EXPECT_FALSE(kgl_point_equal({0, 0, 0}, {1e-10, 0, 0}));
    EXPECT_FALSE(kgl_point_equal({0, 0, 0}, {0, 0, -1e-10}));
    EXPECT_TRUE(kgl_point_equal({5, 5, 5}, {5, 5 + 0.5e-10, 5 - 0.5e-10}));
    EXPECT_FALSE(kgl_point_equal({0, 0, 0}, {0, NAN, 0}));
}

struct CircumCase {
    const char *name;
    KGL_Point a, b, c;
    KGL_Point centre;
};

// Three of the planes are off z = 0. The first and last triangles are right-angled, so the centre
// is the hypotenuse midpoint: (-2,0,6) and (-2,8,0) give (-2,4,3). The tilted one is equilateral
// and centred at its centroid.
static const CircumCase kCircumCases[] = {
    {"right triangle in z = 0", {0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {1, 1, 0}},
    {"in the plane z = 5", {0, 0, 5}, {4, 0, 5}, {0, 2, 5}, {2, 1, 5}},
    {"tilted plane", {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1.0 / 3, 1.0 / 3, 1.0 / 3}},
    {"in the plane x = -2", {-2, 0, 0}, {-2, 0, 6}, {-2, 8, 0}, {-2, 4, 3}},
};

TEST(KglGeometry, Circumcentre)
{
    for (const CircumCase &c : kCircumCases) {
        SCOPED_TRACE(c.name);
        KGL_Point m = kgl_point_circumcentre(c.a, c.b, c.c);
        expect_point(m, c.centre.x, c.centre.y, c.centre.z, 1e-12);
    }
}

TEST(KglGeometry, TriangleNormal)
{
    const KGL_Point tri[3] = {{0, 0, 0}, {0, 2, 0}, {0, 0, 3}};
    KGL_Point n;
    // The edges (0,2,0) and (0,0,3) cross to (6,0,0), which comes back scaled to unit length.
    kgl_triangle_normal(tri, n);
    expect_point(n, 1, 0, 0, 0);
    const KGL_Point flat[3] = {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}};
    n = {9, 9, 9};
    // Collinear points give the zero vector, overwriting the 9s.
    kgl_triangle_normal(flat, n);
    expect_point(n, 0, 0, 0, 0);
}

TEST(KglGeometry, LineLineClosestPoints)
{
    // The outputs are seeded with 7 so that a false return can be checked to leave them untouched.
    KGL_Point pa = {7, 7, 7}, pb = {7, 7, 7};
    double mua = 7, mub = 7;
    /* Skew lines: true although they do not meet. */
    ASSERT_TRUE(kgl_line_line_closest_points({0, 0, 0}, {1, 0, 0}, {0.5, -1, 1}, {0.5, 1, 1},
                                             pa, pb, mua, mub));
    // pa = p1 + mua (p2 - p1) and pb = p3 + mub (p4 - p3). mua = 0.5 gives (0.5,0,0) and mub = 0.5
    // gives (0.5,0,1), the two ends of the common perpendicular.
    expect_point(pa, 0.5, 0, 0, 1e-15);
    expect_point(pb, 0.5, 0, 1, 1e-15);
    EXPECT_NEAR(mua, 0.5, 1e-15);
    EXPECT_NEAR(mub, 0.5, 1e-15);

    struct FalseCase {
        const char *name;
        KGL_Point p1, p2, p3, p4;
    };
    // The last case has perpendicular crossing lines only 1e-3 long. They are still rejected,
    // because the threshold on the denominator is absolute and not scaled by the lengths.
    static const FalseCase kFalse[] = {
        {"parallel lines", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {3, 1, 0}},
        {"second line's points coincide within 1e-10", {0, 0, 0}, {1, 0, 0}, {0, 1, 0},
         {0.5e-10, 1, -0.5e-10}},
        {"first line's points coincide within 1e-10", {2, 2, 2}, {2, 2, 2 + 0.9e-10}, {0, 1, 0},
         {0, 3, 0}},
        {"very short lines: absolute threshold on denom", {0, 0, 0}, {1e-3, 0, 0}, {0, 0, 0},
         {0, 1e-3, 0}},
    };
    for (const FalseCase &c : kFalse) {
        SCOPED_TRACE(c.name);
        pa = pb = {7, 7, 7};
        mua = mub = 7;
        EXPECT_FALSE(kgl_line_line_closest_points(c.p1, c.p2, c.p3, c.p4, pa, pb, mua, mub));
        expect_point(pa, 7, 7, 7, 0);
        expect_point(pb, 7, 7, 7, 0);
        EXPECT_EQ(mua, 7.0);
        EXPECT_EQ(mub, 7.0);
    }
}

TEST(KglGeometry, LineTrianglePlaneIntersection)
{
    const KGL_Point tri[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    KGL_Point p = {7, 7, 7};
    double t = 7;
    // p = p1 + t (p2 - p1), so t is not confined to [0, 1]. Here t = -1 reaches z = 0 from
    // (0.2,0.2,1), going back along (0,0,1).
    ASSERT_TRUE(kgl_line_triangle_plane_intersection({0.2, 0.2, 1}, {0.2, 0.2, 2}, tri, p, t));
    EXPECT_NEAR(t, -1.0, 1e-15);
    expect_point(p, 0.2, 0.2, 0, 1e-15);

    p = {7, 7, 7};
    t = 7;
    // A line held at z = 1 runs parallel to the plane and never meets it.
    EXPECT_FALSE(kgl_line_triangle_plane_intersection({0, 0, 1}, {5, 3, 1}, tri, p, t));
    const KGL_Point flat[3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    // A collinear triangle has no plane, so p and t stay as seeded.
    EXPECT_FALSE(kgl_line_triangle_plane_intersection({0, 0, 1}, {0, 0, -1}, flat, p, t));
    expect_point(p, 7, 7, 7, 0);
    EXPECT_EQ(t, 7.0);
}

struct ParallelCase {
    const char *name;
    KGL_Point t1[3];
    KGL_Point t2[3];
    bool parallel;
};

// The first pair has normals (1,0,0) and (1,0,0) x (0,0.8,-0.6) = (0,0.6,0.8), which are
// perpendicular. Opposite orientation still counts as parallel, and so does a degenerate triangle,
// whose normal is zero.
static const ParallelCase kParallelCases[] = {
    {"normals (1,0,0) and (0,0.6,0.8)", {{0, 0, 0}, {0, 1, 0}, {0, 0, 1}},
     {{0, 0, 0}, {1, 0, 0}, {0, 0.8, -0.6}}, false},
    {"normals (0,0,1) and (s,s,0)", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
     {{0, 0, 0}, {0, 0, 1}, {-1, 1, 0}}, false},
    {"parallel planes", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{5, 5, 3}, {6, 5, 3}, {5, 6, 3}},
     true},
    {"reversed copy", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}, true},
    {"degenerate triangle", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}},
     true},
};

TEST(KglGeometry, TrianglesParallel)
{
    for (const ParallelCase &c : kParallelCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kgl_triangles_parallel(c.t1, c.t2), c.parallel);
    }
}

struct PolygonCase {
    const char *name;
    KGL_Point p;
    int n;
    KGL_Point polygon[4];
    bool inside;
};

// Vertices and edge points count as inside. A point off the polygon's plane never does, and
// nothing is inside when n = 0. Only the first n of the four slots are read.
static const PolygonCase kPolygonCases[] = {
    {"inside", {0.2, 0.2, 0}, 3, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, true},
    {"at a vertex", {0, 0, 0}, 3, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, true},
    {"outside", {2, 2, 0}, 3, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, false},
    {"off the plane", {0.2, 0.2, 1}, 3, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, false},
    {"on an edge", {0.5, 0, 0}, 3, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, true},
    /* On the edge from (0,0,0) to (0.1,0.1,0.1): the edge's cosine rounds below -1. */
    {"on an edge with cosine below -1", {0.3 * 0.1, 0.3 * 0.1, 0.3 * 0.1}, 3,
     {{0, 0, 0}, {0.1, 0.1, 0.1}, {0, 0, 1}}, true},
    {"inside a square", {0.9, 0.1, 0}, 4, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, true},
    {"no vertices", {0, 0, 0}, 0, {{0, 0, 0}}, false},
};

TEST(KglGeometry, PointInPolygon)
{
    for (const PolygonCase &c : kPolygonCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kgl_point_in_polygon(c.p, c.polygon, c.n), c.inside);
    }
}

TEST(KglGeometry, PointInTrianglePlane)
{
    const KGL_Point tri[3] = {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}};
    double d = 7;
    // d is the signed distance along the normal (0,0,1). It is written whether or not the point
    // counts as in the plane: 0.5e-10 is in, while -2e-10 and 3 are out.
    EXPECT_TRUE(kgl_point_in_triangle_plane({5, -3, 1 + 0.5e-10}, tri, d));
    EXPECT_NEAR(d, 0.5e-10, 1e-15);
    EXPECT_FALSE(kgl_point_in_triangle_plane({0, 0, 1 - 2e-10}, tri, d));
    EXPECT_NEAR(d, -2e-10, 1e-15);
    EXPECT_FALSE(kgl_point_in_triangle_plane({0, 0, 4}, tri, d));
    EXPECT_NEAR(d, 3.0, 1e-15);
    const KGL_Point flat[3] = {{0, 0, 0}, {1, 0, 0}, {3, 0, 0}};
    d = 7;
    // A collinear triangle gives false, with d set to 0.
    EXPECT_FALSE(kgl_point_in_triangle_plane({0, 0, 0}, flat, d));
    EXPECT_EQ(d, 0.0);
}

} // namespace

namespace {

/* Two triangles sharing the edge from (3,0,0) to (0,3,0), scaled by s. */
struct SharedEdge {
    KGL_Point t1[3], t2[3];
};

SharedEdge shared_edge(double s)
{
    return {{{0, 0, 0}, {3 * s, 0, 0}, {0, 3 * s, 0}},
            {{3 * s, 0, 0}, {3 * s, 3 * s, 0}, {0, 3 * s, 0}}};
}

} // namespace

namespace {

struct NearEdgeCase {
    const char *name;
    double u, v; /* point u (1, 0, 0) + v (0, 1, 0), in units of the scale */
    bool in1, in2;
};

} // namespace
// Offsets are fractions of the size. A point 1e-9 beyond the shared edge or a vertex still counts
// as inside; one 1e-4 beyond does not. The outer edge v = 0 of t1 lies wholly outside t2.
static const NearEdgeCase kNearEdgeCases[] = {
    {"on the shared edge", 1, 2, true, true},
    {"on the shared edge near its end", 2.999, 0.001, true, true},
    {"1e-9 of the size inside triangle 1", 1 - 0.5e-9, 2 - 0.5e-9, true, true},
    {"1e-9 of the size inside triangle 2", 1 + 0.5e-9, 2 + 0.5e-9, true, true},
    {"on an outer edge", 1.5, 0, true, false},
    {"near a vertex", 3 + 1e-9, 1e-9, true, true},
    {"1e-4 of the size outside triangle 1", 1 + 1e-4, 2 + 1e-4, false, true},
    {"well outside both", 4, 4, false, false},
};

TEST(KglGeometry, PointsOnOrNearAnEdgeAreInsideWhateverTheSize)
{
    // At scale 1e-6 the 1e-4 offset is only 1e-10, yet it must be outside. At 1e6 the 1e-9 offset
    // grows to about 1e-3, yet it must be inside. No single absolute tolerance satisfies both.
    for (double scale : {1.0, 1e-3, 1e-6, 1e6}) {
        const SharedEdge e = shared_edge(scale);
        for (const NearEdgeCase &c : kNearEdgeCases) {
            SCOPED_TRACE(testing::Message() << c.name << " at scale " << scale);
            const KGL_Point p = {c.u * scale, c.v * scale, 0};
            EXPECT_EQ(kgl_point_in_polygon(p, e.t1, 3), c.in1);
            EXPECT_EQ(kgl_point_in_polygon(p, e.t2, 3), c.in2);
        }
    }
}
