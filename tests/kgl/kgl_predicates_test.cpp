/*
 * kgl_predicates_test.cpp -- predicates on vertex, segment and facet records under
 * both tolerance modes: zero tests, point in triangle, points on segments, line-plane
 * intersection, segment-segment and segment-triangle intersections, and a segment
 * against a surface.  Every test ends with a clean memory manager, so temporaries
 * are seen to be released on every path.
 */
#include "kgl_predicates.h"

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "capture.h"
#include "kgl_libmgr.h"
#include "kgl_memmgr.h"
#include "kgl_object.h"
#include "kgl_object_builders.h"
#include "kgl_surface.h"

namespace {

/* Owns the objects that a test makes and releases each once. */
class Scene {
public:
    Scene() {}
    // Segments and facets, kept in shallow_, are released with kgl_object_free before the vertices
    // are destroyed; every vertex, including each one a segment or facet is built from, is listed
    // in vertices_ and destroyed there.
    ~Scene()
    {
        for (KGL_Object *o : shallow_) {
            kgl_object_free(o);
        }
        for (KGL_Object *o : vertices_) {
            kgl_object_destroy(o);
        }
    }
    KGL_Object *vertex(const double p[3])
    {
        return vertex(p[0], p[1], p[2]);
    }
    KGL_Object *vertex(double x, double y, double z)
    {
        // The leading :: reaches the free builder, which the member of the same name would
        // otherwise hide; the new vertex is kept for the destructor.
        vertices_.push_back(::vertex(x, y, z));
        return vertices_.back();
    }
    KGL_SegmentObject *segment(const double a[3], const double b[3])
    {
        // Both endpoints go through the member vertex(), so they are owned as vertices, while the
        // segment itself goes to shallow_.
        KGL_Object *s = kgl_segmentobj_new(vertex(a), vertex(b));
        shallow_.push_back(s);
        return S(s);
    }
    KGL_FacetObject *facet(const double p[3][3])
    {
        KGL_Object *f = kgl_facetobj_new(vertex(p[0]), vertex(p[1]), vertex(p[2]));
        shallow_.push_back(f);
        return F(f);
    }
    // Returns the generic object of the facet just made, the back of shallow_, for calls such as
    // kgl_surface_append that take a KGL_Object.
    KGL_Object *facet_object(const double p[3][3])
    {
        facet(p);
        return shallow_.back();
    }

private:
    std::vector<KGL_Object *> vertices_;
    std::vector<KGL_Object *> shallow_;
};

} // namespace

// Right triangle in the plane z = 0 with legs of length 1 along x and y; most tables test against
// it.
static const double kTri[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};

/* Tolerance settings the tables run under: mode 1 with the init tolerance, exact. */
static const int kModes[2] = {1, 0};

/* Runs body(m, scene) for both settings of kModes (m 0 tolerant, 1 exact), each time
 * on a fresh library with a fresh scene, and checks that every object was released. */
template <typename Body>
static void in_both_modes(Body body)
{
    for (int m = 0; m < 2; m++) {
        SCOPED_TRACE(m == 0 ? "tolerant" : "exact");
        quiet_init();
        kgl_libmgr_set_tolerance_mode(kModes[m]);
        {
            // The scene sits in its own block, so its destructor releases every object before
            // finalize_counts inspects the memory manager.
            Scene scene;
            body(m, scene);
        }
        EXPECT_EQ(finalize_counts(), kClean);
    }
}

TEST(KglPredicates, PointInPlaneByTolerance)
{
    struct Case {
        const char *name;
        bool inited;
        int mode;
        double height;
        int in_plane;
    };
    // With the tolerance 1e-14 left by quiet_init, a height of 1e-15 counts as in the plane and
    // 1e-13 does not; exact mode accepts only 0, and a tolerance of 1e-99 rejects 1e-15 even in
    // mode 1.
    static const Case cases[] = {
        {"1e-15 within 1e-14", true, 1, 1e-15, 1},
        {"1e-13 beyond 1e-14", true, 1, 1e-13, 0},
        {"exact mode", true, 0, 1e-15, 0},
        {"exact mode, in the plane", true, 0, 0.0, 1},
        {"tolerance 1e-99 as outside init", false, 1, 1e-15, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        quiet_init();
        {
            Scene scene;
            KGL_FacetObject *f = scene.facet(kTri);
            KGL_Object *p = scene.vertex(0.3, 0.3, c.height);
            if (!c.inited) {
                // The tolerance changes after the facet exists, so the predicate reads the setting
                // at call time.
                kgl_libmgr_set_tolerance(1e-99);
            }
            kgl_libmgr_set_tolerance_mode(c.mode);
            EXPECT_EQ(kgl_point_in_facetobj_plane(V(p), f), c.in_plane);
        }
        EXPECT_EQ(finalize_counts(), kClean);
    }
}

TEST(KglPredicates, PointInTriangle)
{
    struct Case {
        const char *name;
        double p[3];
        int in;
    };
    // Points on an edge, the hypotenuse included, count as outside, yet a vertex counts as inside;
    // height is ignored, so (0.25, 0.25, 7) is inside. The same answers hold in both modes.
    static const Case cases[] = {
        {"inside", {0.25, 0.25, 0}, 1},
        {"on the hypotenuse", {0.5, 0.5, 0}, 0},
        {"on an axis edge", {0.5, 0, 0}, 0},
        {"a vertex", {1, 0, 0}, 1},
        {"inside, off the plane", {0.25, 0.25, 7}, 1},
        {"outside", {-0.1, 0.2, 0}, 0},
        {"just inside the hypotenuse", {0.5, 0.4999999, 0}, 1},
        {"beyond the far vertex", {0, 1.1, 0}, 0},
    };
    in_both_modes([&](int, Scene &scene) {
        KGL_FacetObject *f = scene.facet(kTri);
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(kgl_point_in_facetobj(V(scene.vertex(c.p)), f), c.in);
        }
        /* a degenerate triangle holds its vertices only */
        static const double line[3][3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
        KGL_FacetObject *flat = scene.facet(line);
        EXPECT_EQ(kgl_point_in_facetobj(V(scene.vertex(1, 0, 0)), flat), 1);
        EXPECT_EQ(kgl_point_in_facetobj(V(scene.vertex(0.5, 0, 0)), flat), 0);
    });
}

TEST(KglPredicates, PointOnSegment)
{
    struct Case {
        const char *name;
        double p[3];
        int on_line[2]; /* tolerant, exact */
        int on_segment[2];
    };
    // A point 1e-15 off the x axis is on the line and the segment only under tolerance; 1e-3 off
    // is outside in both modes; points beyond either end lie on the line but not on the segment.
    static const Case cases[] = {
        {"beyond P1", {3, 0, 0}, {1, 1}, {0, 0}},
        {"behind P0", {-1, 0, 0}, {1, 1}, {0, 0}},
        {"middle", {1, 0, 0}, {1, 1}, {1, 1}},
        {"P0", {0, 0, 0}, {1, 1}, {1, 1}},
        {"P1", {2, 0, 0}, {1, 1}, {1, 1}},
        {"off by 1e-15", {1, 1e-15, 0}, {1, 0}, {1, 0}},
        {"off by 1e-3", {1, 1e-3, 0}, {0, 0}, {0, 0}},
    };
    static const double a[3] = {0, 0, 0};
    static const double b[3] = {2, 0, 0};
    in_both_modes([&](int m, Scene &scene) {
        KGL_SegmentObject *s = scene.segment(a, b);
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            KGL_Object *p = scene.vertex(c.p);
            EXPECT_EQ(kgl_point_on_segmentobj_line(V(p), s), c.on_line[m]);
            EXPECT_EQ(kgl_point_on_segmentobj(V(p), s), c.on_segment[m]);
        }
    });
}

TEST(KglPredicates, ParallelTests)
{
    static const double o[3] = {0, 0, 0};
    static const double x1[3] = {1, 0, 0};
    // Almost opposite to x1 and 1e-15 off the axis, so sx and sx2 are parallel in tolerant mode
    // only.
    static const double x2[3] = {-3, 1e-15, 0};
    static const double y1[3] = {0, 1, 0};
    static const double up[3][3] = {{0, 0, 5}, {1, 0, 5}, {0, 1, 5}};
    // The plane x = 0: its normal lies along x, so sx is not parallel to it, while sy, which lies
    // in it, is.
    static const double wall[3][3] = {{0, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    in_both_modes([&](int m, Scene &scene) {
        KGL_SegmentObject *sx = scene.segment(o, x1);
        KGL_SegmentObject *sx2 = scene.segment(o, x2);
        KGL_SegmentObject *sy = scene.segment(o, y1);
        KGL_FacetObject *floor = scene.facet(kTri);
        KGL_FacetObject *lid = scene.facet(up);
        KGL_FacetObject *side = scene.facet(wall);
        EXPECT_EQ(kgl_segmentobj_parallel(sx, sx2), m == 0 ? 1 : 0);
        EXPECT_EQ(kgl_segmentobj_parallel(sx, sy), 0);
        // The two vertices act as vectors; (-2, -4, -6) is -2 times (1, 2, 3), so opposite
        // directions still count as parallel.
        EXPECT_EQ(kgl_vertexobj_parallel(V(scene.vertex(1, 2, 3)), V(scene.vertex(-2, -4, -6))),
                  1);
        EXPECT_EQ(kgl_facetobj_parallel(floor, lid), 1);
        EXPECT_EQ(kgl_facetobj_parallel(floor, side), 0);
        EXPECT_EQ(kgl_segmentobj_parallel_facetobj(sx, floor), 1);
        EXPECT_EQ(kgl_segmentobj_parallel_facetobj(sx, side), 0);
        EXPECT_EQ(kgl_segmentobj_parallel_facetobj(sy, side), 1);
    });
}

TEST(KglPredicates, LinePlaneIntersection)
{
    struct Case {
        const char *name;
        double a[3];
        double b[3];
        int plane;      /* line meets the plane */
        double t;
        double point[3];
        int crosses;    /* with 0 <= t <= 1 */
        int hits;       /* and in the triangle */
    };
    // t is the line parameter from a to b: in the first case z = 1 + t meets 0 at t = -1, so the
    // plane is met but not crossed, yet hits is 1, since (0.2, 0.2) is in the triangle and t is
    // not limited to 0..1.
    static const Case cases[] = {
        {"behind the start", {0.2, 0.2, 1}, {0.2, 0.2, 2}, 1, -1, {0.2, 0.2, 0}, 0, 1},
        {"through the triangle", {0.2, 0.2, 1}, {0.2, 0.2, -1}, 1, 0.5, {0.2, 0.2, 0}, 1, 1},
        {"ending on the plane", {0.2, 0.2, 1}, {0.2, 0.2, 0}, 1, 1, {0.2, 0.2, 0}, 1, 1},
        {"beside the triangle", {2, 2, 1}, {2, 2, -1}, 1, 0.5, {2, 2, 0}, 1, 0},
        {"slanted", {0, 0, 2}, {1, 1, 0}, 1, 1, {1, 1, 0}, 1, 0},
        {"parallel", {0, 0, 1}, {1, 0, 1}, 0, 0, {0, 0, 0}, 0, 0},
    };
    in_both_modes([&](int, Scene &scene) {
        KGL_FacetObject *f = scene.facet(kTri);
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            KGL_SegmentObject *s = scene.segment(c.a, c.b);
            KGL_Object *point = scene.vertex(-9, -9, -9);
            // The id is set so the test can check that writing the intersection changes only the
            // coordinates.
            kgl_vertexobj_set_id(V(point), 4);
            double t = -99.0;
            EXPECT_EQ(kgl_segmentobj_facet_plane_intersection(s, f, &t, V(point)), c.plane);
            if (c.plane) {
                EXPECT_NEAR(t, c.t, 1e-15);
                EXPECT_NEAR(V(point)->x, c.point[0], 1e-15);
                EXPECT_NEAR(V(point)->y, c.point[1], 1e-15);
                EXPECT_NEAR(V(point)->z, c.point[2], 1e-15);
                EXPECT_EQ(V(point)->id, 4);
            } else {
                EXPECT_EQ(t, -99.0); /* nothing written */
                EXPECT_EQ(V(point)->x, -9.0);
            }
            // Reset, so the next call is seen to write the point itself.
            kgl_vertexobj_set(V(point), -9, -9, -9);
            EXPECT_EQ(kgl_segmentobj_crosses_facetobj_plane(s, f, V(point)), c.crosses);
            // The point is written whenever the plane is met, also at t = -1, where the result is
            // 0.
            EXPECT_EQ(V(point)->x, c.plane ? c.point[0] : -9.0); /* written when met */
            t = -99.0;
            EXPECT_EQ(kgl_segmentobj_facetobj_intersection(s, f, &t, V(point)), c.hits);
            // t is written whenever the plane is met, even where the point lies outside the
            // triangle and the result is 0.
            EXPECT_EQ(t, c.plane ? c.t : -99.0);
        }
    });
}

TEST(KglPredicates, NearlyParallelLineByTolerance)
{
    static const double a[3] = {0.1, 0.1, 0};
    // b rises 1e-15 over 0.5 in x: tolerant mode treats the segment as parallel, returns 0 and
    // leaves t at 5, while exact mode meets the plane at a, where t = 0.
    static const double b[3] = {0.6, 0.1, 1e-15};
    in_both_modes([&](int m, Scene &scene) {
        KGL_FacetObject *f = scene.facet(kTri);
        KGL_SegmentObject *s = scene.segment(a, b);
        double t = 5;
        KGL_Object *point = scene.vertex(0, 0, 0);
        EXPECT_EQ(kgl_segmentobj_facet_plane_intersection(s, f, &t, V(point)), m == 0 ? 0 : 1);
        EXPECT_EQ(t, m == 0 ? 5.0 : 0.0);
    });
}

TEST(KglPredicates, SegmentAgainstSurfaceTakesTheFirstInListOrder)
{
    static const double low[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    static const double high[3][3] = {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}};
    static const double eye[3] = {0.2, 0.2, 3};
    // The line from eye to down meets low (z 0) at t = 3 and high (z 1) at t = 2, both past the
    // segment's end, yet either counts as a hit.
    static const double down[3] = {0.2, 0.2, 2};
    static const double aside[3] = {5, 5, 2};
    for (int order = 0; order < 2; order++) {
        SCOPED_TRACE(order);
        quiet_init();
        {
            Scene scene;
            KGL_Object *a = scene.facet_object(low);
            KGL_Object *b = scene.facet_object(high);
            KGL_Surface *surface = kgl_surface_new();
            KGL_SegmentObject *ray = scene.segment(eye, down);
            KGL_SegmentObject *miss = scene.segment(eye, aside);
            KGL_Object *point = scene.vertex(0, 0, 0);
            double t = 0;
            // An empty surface gives no hit.
            EXPECT_EQ(kgl_segmentobj_surface_intersection(ray, surface, &t, V(point)), 0);
            kgl_surface_append(surface, order == 0 ? a : b);
            kgl_surface_append(surface, order == 0 ? b : a);
            EXPECT_EQ(kgl_segmentobj_surface_intersection(ray, surface, &t, V(point)), 1);
            /* the first facet in list order, not the nearest */
            EXPECT_DOUBLE_EQ(t, order == 0 ? 3.0 : 2.0);
            // The surface cursor is left on the facet that was hit.
            EXPECT_EQ(kgl_surface_current(surface), order == 0 ? a : b);
            EXPECT_EQ(kgl_segmentobj_surface_intersection(miss, surface, &t, V(point)), 0);
            // After a miss, the search has walked past the last facet.
            EXPECT_EQ(kgl_surface_at_end(surface), 1);
            kgl_surface_free(surface);
        }
        EXPECT_EQ(finalize_counts(), kClean);
    }
}

namespace {

// flags[0] set means p0 was written; flags[1] set means a second point went to p1, as for a
// colinear overlap.
struct PairCase {
    const char *name;
    double a[2][3];
    double b[2][3];
    int result[2]; /* tolerant, exact */
    int flags[2];  /* for a result of 1 */
    double p0[3];
    double p1[3];
};

} // namespace

// For colinear overlaps, p0 and p1 are the overlap's ends, taken from the segments' endpoints: in
// "colinear overlap", p0 is a's end (2, 0, 0) and p1 is b's start (1, 0, 0). A single shared point
// sets only flags[0].
static const PairCase kSegmentCases[] = {
    {"crossing in the plane z 0", {{0, 0, 0}, {2, 2, 0}}, {{0, 2, 0}, {2, 0, 0}}, {1, 1}, {1, 0},
     {1, 1, 0}, {0, 0, 0}},
    {"second lifted to z 1", {{0, 0, 0}, {2, 2, 0}}, {{0, 2, 1}, {2, 0, 1}}, {0, 0}, {0, 0},
     {0, 0, 0}, {0, 0, 0}},
    {"crossing in a vertical plane", {{0, 0, 0}, {0, 2, 2}}, {{0, 0, 2}, {0, 2, 0}}, {1, 1},
     {1, 0}, {0, 1, 1}, {0, 0, 0}},
    {"crossing in a slanted plane", {{0, 0, 0}, {2, 2, 2}}, {{2, 0, 0}, {0, 2, 2}}, {1, 1},
     {1, 0}, {1, 1, 1}, {0, 0, 0}},
    {"lines cross beyond the segments", {{0, 0, 0}, {1, 1, 0}}, {{0, 4, 0}, {4, 0, 0}}, {0, 0},
     {0, 0}, {0, 0, 0}, {0, 0, 0}},
    {"touching at an end", {{0, 0, 0}, {1, 1, 0}}, {{1, 1, 0}, {2, 0, 0}}, {1, 1}, {1, 0},
     {1, 1, 0}, {0, 0, 0}},
    /* |da x db| = 2e-8: its square is below the tolerance, the segments still cross */
    {"short segments crossing", {{0, 0, 0}, {1e-4, 1e-4, 0}}, {{0, 1e-4, 0}, {1e-4, 0, 0}},
     {1, 1}, {1, 0}, {5e-5, 5e-5, 0}, {0, 0, 0}},
    {"short segments, second lifted", {{0, 0, 0}, {1e-4, 1e-4, 0}},
     {{0, 1e-4, 1e-5}, {1e-4, 0, 1e-5}}, {0, 0}, {0, 0}, {0, 0, 0}, {0, 0, 0}},
    {"missing by 1e-15 in z", {{0, 0, 0}, {2, 2, 0}}, {{0, 2, 1e-15}, {2, 0, 1e-15}}, {1, 0},
     {1, 0}, {1, 1, 0}, {0, 0, 0}},
    {"colinear overlap", {{0, 0, 0}, {2, 0, 0}}, {{1, 0, 0}, {3, 0, 0}}, {1, 1}, {1, 1},
     {2, 0, 0}, {1, 0, 0}},
    {"colinear touching", {{0, 0, 0}, {1, 0, 0}}, {{1, 0, 0}, {2, 0, 0}}, {1, 1}, {1, 0},
     {1, 0, 0}, {0, 0, 0}},
    {"a inside b", {{1, 0, 0}, {2, 0, 0}}, {{0, 0, 0}, {3, 0, 0}}, {1, 1}, {1, 1}, {1, 0, 0},
     {2, 0, 0}},
    {"b inside a", {{0, 0, 0}, {3, 0, 0}}, {{2, 0, 0}, {1, 0, 0}}, {1, 1}, {1, 1}, {2, 0, 0},
     {1, 0, 0}},
    {"colinear apart", {{0, 0, 0}, {1, 0, 0}}, {{2, 0, 0}, {3, 0, 0}}, {0, 0}, {0, 0},
     {0, 0, 0}, {0, 0, 0}},
    {"parallel, not colinear", {{0, 0, 0}, {2, 0, 0}}, {{0, 1, 0}, {2, 1, 0}}, {0, 0}, {0, 0},
     {0, 0, 0}, {0, 0, 0}},
    {"zero length", {{1, 1, 0}, {1, 1, 0}}, {{0, 2, 0}, {2, 0, 0}}, {0, 0}, {0, 0}, {0, 0, 0},
     {0, 0, 0}},
    {"skew", {{0, 0, 0}, {2, 0, 0}}, {{1, -1, 1}, {1, 1, 1}}, {0, 0}, {0, 0}, {0, 0, 0},
     {0, 0, 0}},
};

TEST(KglPredicates, SegmentSegmentIntersection)
{
    in_both_modes([&](int m, Scene &scene) {
        for (const PairCase &c : kSegmentCases) {
            SCOPED_TRACE(c.name);
            KGL_SegmentObject *a = scene.segment(c.a[0], c.a[1]);
            KGL_SegmentObject *b = scene.segment(c.b[0], c.b[1]);
            KGL_Object *p0 = scene.vertex(-9, -9, -9);
            KGL_Object *p1 = scene.vertex(-9, -9, -9);
            // Seeded with 7, so both flags are seen to be written on every call, 0 included.
            int flags[2] = {7, 7};
            int result = kgl_segmentobj_intersection(a, b, flags, p0, p1);
            ASSERT_EQ(result, c.result[m]);
            // When the result is 0, both flags must be 0, whatever the table row says.
            int expect_flags[2] = {result ? c.flags[0] : 0, result ? c.flags[1] : 0};
            EXPECT_EQ(flags[0], expect_flags[0]);
            EXPECT_EQ(flags[1], expect_flags[1]);
            if (flags[0]) {
                EXPECT_NEAR(V(p0)->x, c.p0[0], 1e-15);
                EXPECT_NEAR(V(p0)->y, c.p0[1], 1e-15);
                EXPECT_NEAR(V(p0)->z, c.p0[2], 1e-15);
            }
            if (flags[1]) {
                // p1 is compared exactly, since it is expected to be a segment endpoint, not a
                // computed point.
                EXPECT_EQ(V(p1)->x, c.p1[0]);
                EXPECT_EQ(V(p1)->y, c.p1[1]);
                EXPECT_EQ(V(p1)->z, c.p1[2]);
            } else {
                // Without a second point, p1 is left as it was.
                EXPECT_EQ(V(p1)->x, -9.0);
            }
        }
    });
}

TEST(KglPredicates, ColinearEndsAreCopiedWhole)
{
    quiet_init();
    {
        Scene scene;
        static const double a0[3] = {0, 0, 0};
        static const double a1[3] = {2, 0, 0};
        static const double b0[3] = {1, 0, 0};
        static const double b1[3] = {3, 0, 0};
        KGL_SegmentObject *a = scene.segment(a0, a1);
        KGL_SegmentObject *b = scene.segment(b0, b1);
        // The id on a's end and the tag on b's start mark the two vertices the overlap ends on.
        kgl_vertexobj_set_id(V(a->P1), 21);
        kgl_vertexobj_set_tag(V(b->P0), 33);
        KGL_Object *p0 = scene.vertex(0, 0, 0);
        KGL_Object *p1 = scene.vertex(0, 0, 0);
        int flags[2];
        EXPECT_EQ(kgl_segmentobj_intersection(a, b, flags, p0, p1), 1);
        // Unlike the plane intersection, which keeps the target's id, the overlap ends carry over
        // the source vertex's id and tag, so the whole record is copied.
        EXPECT_EQ(V(p0)->id, 21);
        EXPECT_EQ(V(p1)->tag, 33);
    }
    EXPECT_EQ(finalize_counts(), kClean);
}

static const PairCase kTriangleCases[] = {
    /* segment a[0]-a[1] against the triangle kTri; b unused */
    {"crossing inside", {{0.2, 0.2, 1}, {0.2, 0.2, -1}}, {}, {1, 1}, {1, 0}, {0.2, 0.2, 0}, {}},
    {"crossing beside", {{2, 2, 1}, {2, 2, -1}}, {}, {0, 0}, {0, 0}, {}, {}},
    {"plane beyond the end", {{0.2, 0.2, 2}, {0.2, 0.2, 1}}, {}, {0, 0}, {0, 0}, {}, {}},
    {"in the plane, both ends inside", {{0.1, 0.1, 0}, {0.3, 0.2, 0}}, {}, {1, 1}, {1, 1},
     {0.1, 0.1, 0}, {0.3, 0.2, 0}},
    {"in the plane, through two edges", {{-1, 0.25, 0}, {2, 0.25, 0}}, {}, {1, 1}, {1, 1},
     {0.75, 0.25, 0}, {0, 0.25, 0}},
    {"in the plane, from inside out", {{0.25, 0.25, 0}, {2, 0.25, 0}}, {}, {1, 1}, {1, 1},
     {0.25, 0.25, 0}, {0.75, 0.25, 0}},
    {"in the plane, from outside in", {{2, 0.25, 0}, {0.25, 0.25, 0}}, {}, {1, 1}, {1, 1},
     {0.25, 0.25, 0}, {0.75, 0.25, 0}},
    {"along an edge", {{-1, 0, 0}, {2, 0, 0}}, {}, {1, 1}, {1, 1}, {0, 0, 0}, {1, 0, 0}},
    {"ending on edge 2", {{0.5, -1, 0}, {0.5, 0, 0}}, {}, {1, 1}, {1, 0}, {0.5, 0, 0}, {}},
    {"ending on edge 0", {{1, 1, 0}, {0.5, 0.5, 0}}, {}, {1, 1}, {1, 0}, {0.5, 0.5, 0}, {}},
    {"touching a vertex from outside", {{1, -1, 0}, {1, 1, 0}}, {}, {1, 1}, {1, 0}, {1, 0, 0},
     {}},
    {"in the plane, outside", {{2, 2, 0}, {3, 2, 0}}, {}, {0, 0}, {0, 0}, {}, {}},
    /* the start lies in the plane: tolerant, the segment counts as parallel */
    {"rising by 1e-15", {{0.1, 0.1, 0}, {0.6, 0.1, 1e-15}}, {}, {1, 1}, {1, 1}, {0.1, 0.1, 0},
     {0.6, 0.1, 1e-15}},
};

// The rows "from inside out" and "from outside in" expect the same p0 and p1, so the order of the
// points does not follow the segment's direction.
TEST(KglPredicates, SegmentTriangleIntersectionPoints)
{
    for (int m = 0; m < 2; m++) {
        // Each tolerance mode runs with the memory manager's mode set to 0 and then to 1, on a
        // fresh library each time.
        for (int tracking = 0; tracking <= 1; tracking++) {
            quiet_init();
            kgl_libmgr_set_tolerance_mode(kModes[m]);
            kgl_memmgr_set_mode(tracking);
            {
                Scene scene;
                KGL_FacetObject *f = scene.facet(kTri);
                for (const PairCase &c : kTriangleCases) {
                    SCOPED_TRACE(std::string(c.name) + (m == 0 ? " tolerant" : " exact"));
                    KGL_SegmentObject *s = scene.segment(c.a[0], c.a[1]);
                    KGL_Object *p0 = scene.vertex(-9, -9, -9);
                    KGL_Object *p1 = scene.vertex(-9, -9, -9);
                    int flags[2] = {7, 7};
                    int result = kgl_segmentobj_facetobj_intersection_points(s, f, flags, p0, p1);
                    // Only this row differs between modes; its table entry holds the tolerant
                    // answer, where the segment counts as lying in the plane and both ends come
                    // back.
                    bool exact_rise = m == 1 && std::string(c.name) == "rising by 1e-15";
                    if (exact_rise) {
                        /* exact: it crosses the plane at its start, inside */
                        EXPECT_EQ(result, 1);
                        EXPECT_EQ(flags[0], 1);
                        EXPECT_EQ(flags[1], 0);
                        EXPECT_EQ(V(p0)->x, 0.1);
                        continue;
                    }
                    ASSERT_EQ(result, c.result[m]);
                    EXPECT_EQ(flags[0], c.flags[0]);
                    EXPECT_EQ(flags[1], c.flags[1]);
                    if (flags[0]) {
                        EXPECT_NEAR(V(p0)->x, c.p0[0], 1e-15);
                        EXPECT_NEAR(V(p0)->y, c.p0[1], 1e-15);
                        EXPECT_NEAR(V(p0)->z, c.p0[2], 1e-15);
                    }
                    if (flags[1]) {
                        EXPECT_NEAR(V(p1)->x, c.p1[0], 1e-15);
                        EXPECT_NEAR(V(p1)->y, c.p1[1], 1e-15);
                        EXPECT_NEAR(V(p1)->z, c.p1[2], 1e-15);
                    } else {
                        EXPECT_EQ(V(p1)->x, -9.0);
                    }
                }
            }
            // Mode 1 is restored before the clean check, so both passes are checked under the same
            // memory-manager mode.
            kgl_memmgr_set_mode(1);
            /* the edge segments and their points were all released */
            EXPECT_EQ(finalize_counts(), kClean);
        }
    }
}
