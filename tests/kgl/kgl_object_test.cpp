/*
 * kgl_object_test.cpp -- vertex arithmetic, frames, facet measures, vertex access by
 * index, shallow and deep release in both tracking modes, and the debug print.
 */
#include "kgl_object.h"

#include <cmath>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "capture.h"
#include "death_test_deadline.h"
#include "kgl_libmgr.h"
#include "kgl_memmgr.h"
#include "kgl_object_builders.h"

// Absolute tolerance for coordinates that are compared after arithmetic.
static const double kEps = 1e-12;

// Builds only the two count lines that finalize prints, for comparison with finalize_counts(). The
// pair (0, 0) means no tracked block was left and no untracked block went unreleased.
static std::string counts(unsigned freed, unsigned trash)
{
    char text[128];
    snprintf(text, sizeof text,
             "    number of freed objects = %u\n    number trash objects  = %u\n", freed, trash);
    return text;
}

// Compares each coordinate separately within kEps, so a failure names the axis that differs.
static void expect_xyz(const KGL_VertexObject *v, double x, double y, double z)
{
    EXPECT_NEAR(v->x, x, kEps);
    EXPECT_NEAR(v->y, y, kEps);
    EXPECT_NEAR(v->z, z, kEps);
}

TEST(KglObject, NewVertexIsZeroAndTyped)
{
    quiet_init();
    KGL_Object *v = kgl_vertexobj_new();
    EXPECT_EQ(v->kind, KGL_TYPE_VERTEX);
    EXPECT_EQ(kgl_object_is_vertex(v), 1);
    EXPECT_EQ(kgl_object_is_segment(v), 0);
    EXPECT_EQ(kgl_object_is_facet(v), 0);
    EXPECT_EQ(kgl_vertexobj_id(V(v)), 0);
    EXPECT_EQ(kgl_vertexobj_value(V(v)), 0.0);
    EXPECT_EQ(kgl_vertexobj_tag(V(v)), 0);
    expect_xyz(V(v), 0, 0, 0);
    kgl_vertexobj_set_x(V(v), 1);
    kgl_vertexobj_set_y(V(v), 2);
    kgl_vertexobj_set_z(V(v), 3);
    // The weighted sum 1 + 2 * 10 + 3 * 100 = 321 holds only if each getter returns its own
    // coordinate, so swapped axes would be caught.
    EXPECT_EQ(kgl_vertexobj_x(V(v)) + kgl_vertexobj_y(V(v)) * 10 + kgl_vertexobj_z(V(v)) * 100,
              321.0);
    kgl_object_destroy(v);
    // A count of 0 freed objects shows that destroy itself released the vertex before finalize
    // ran.
    EXPECT_EQ(finalize_counts(), counts(0, 0));
}

TEST(KglObject, VertexEqualCopyAndArithmetic)
{
    quiet_init();
    KGL_Object *a = vertex(1, 2, 3);
    KGL_Object *b = vertex(1, 2, 3);
    kgl_vertexobj_set_id(V(a), 7);
    kgl_vertexobj_set_value(V(a), 0.5);
    kgl_vertexobj_set_tag(V(a), 9);
    // Equality looks only at coordinates, so a differs from b in id, value and tag yet compares
    // equal.
    EXPECT_EQ(kgl_vertexobj_equal(V(a), V(b)), 1); /* ids differ, coordinates equal */
    EXPECT_EQ(kgl_vertexobj_equal(V(a), V(a)), 1);
    // A difference of 1e-10 in z is already enough for the vertices to compare unequal.
    kgl_vertexobj_set_z(V(b), 3.0000000001);
    EXPECT_EQ(kgl_vertexobj_equal(V(a), V(b)), 0);

    // Copying a vertex onto itself must leave every field as it was.
    kgl_vertexobj_copy(V(a), V(a));
    EXPECT_EQ(V(a)->id, 7);
    expect_xyz(V(a), 1, 2, 3);
    // Unlike add and sub, copy carries id, value and tag as well as the coordinates.
    kgl_vertexobj_copy(V(b), V(a));
    EXPECT_EQ(V(b)->id, 7);
    EXPECT_EQ(V(b)->value, 0.5);
    EXPECT_EQ(V(b)->tag, 9);
    expect_xyz(V(b), 1, 2, 3);

    // With a = (1, 2, 3) and b = (4, 6, 3), b - a = (3, 4, 0), so the distance is 5 and the dot
    // product is 4 + 12 + 9 = 25.
    kgl_vertexobj_set(V(b), 4, 6, 3);
    EXPECT_DOUBLE_EQ(kgl_vertexobj_distance(V(a), V(b)), 5.0);
    EXPECT_DOUBLE_EQ(kgl_vertexobj_dot(V(a), V(b)), 4 + 12 + 9);
    KGL_Object *out = kgl_vertexobj_new();
    kgl_vertexobj_set_id(V(out), 4);
    kgl_vertexobj_add(V(a), V(b), V(out));
    expect_xyz(V(out), 5, 8, 6);
    EXPECT_EQ(V(out)->id, 4); /* only coordinates are written */
    kgl_vertexobj_sub(V(a), V(b), V(out));
    expect_xyz(V(out), -3, -4, 0);
    EXPECT_DOUBLE_EQ(kgl_vertexobj_length(V(out)), 5.0);
    // normalize returns the length before scaling, 5, and divides (-3, -4, 0) by it to give (-0.6,
    // -0.8, 0).
    EXPECT_DOUBLE_EQ(kgl_vertexobj_normalize(V(out)), 5.0);
    expect_xyz(V(out), -0.6, -0.8, 0);

    /* the cross product may write into either operand */
    kgl_vertexobj_set(V(a), 1, 0, 0);
    kgl_vertexobj_set(V(b), 0, 1, 0);
    // x cross y = z is written over the first operand, so the result must not depend on reading a
    // after the write.
    kgl_vertexobj_cross(V(a), V(b), V(a));
    expect_xyz(V(a), 0, 0, 1);
    kgl_vertexobj_set(V(a), 0, 1, 0);
    kgl_vertexobj_set(V(b), 0, 0, 1);
    // y cross z = x is written over the second operand.
    kgl_vertexobj_cross(V(a), V(b), V(b));
    expect_xyz(V(b), 1, 0, 0);

    kgl_object_destroy(a);
    kgl_object_destroy(b);
    kgl_object_destroy(out);
    EXPECT_EQ(finalize_counts(), counts(0, 0));
}

namespace {

// Two vectors and the angle between them, in radians.
struct AngleCase {
    const char *name;
    double a[3];
    double b[3];
    double angle;
};

} // namespace

// For these vectors, dot / (|a| |b|) rounds just outside [-1, 1]. Unless it is clamped, acos would
// return NaN instead of 0 or pi.
static const AngleCase kAngleCases[] = {
    {"orthogonal", {1, 0, 0}, {0, 2, 0}, M_PI / 2},
    {"45 degrees", {1, 0, 0}, {1, 1, 0}, M_PI / 4},
    /* the quotient rounds to 1.0000000000000002 for this vector and itself */
    {"parallel, quotient above 1", {-4.9, -0.1, -1.0}, {-4.9, -0.1, -1.0}, 0.0},
    {"antiparallel, quotient below -1", {-4.9, -0.1, -1.0}, {4.9, 0.1, 1.0}, M_PI},
};

TEST(KglObject, AngleClampsTheCosine)
{
    quiet_init();
    KGL_Object *a = kgl_vertexobj_new();
    KGL_Object *b = kgl_vertexobj_new();
    for (const AngleCase &c : kAngleCases) {
        SCOPED_TRACE(c.name);
        kgl_vertexobj_set(V(a), c.a[0], c.a[1], c.a[2]);
        kgl_vertexobj_set(V(b), c.b[0], c.b[1], c.b[2]);
        double angle = kgl_vertexobj_angle(V(a), V(b));
        EXPECT_TRUE(std::isfinite(angle));
        EXPECT_NEAR(angle, c.angle, 1e-12);
    }
    kgl_vertexobj_set(V(b), 0, 0, 0);
    // A zero-length operand makes the quotient 0 / 0, and the angle must then come back as NaN
    // rather than a clamped value.
    EXPECT_TRUE(std::isnan(kgl_vertexobj_angle(V(a), V(b))));
    kgl_object_destroy(a);
    kgl_object_destroy(b);
    EXPECT_EQ(finalize_counts(), counts(0, 0));
}

namespace {

// The tolerance mode in force, a direction d and the expected frame: e1 in f[0..2], e2 in f[3..5]
// and the unit n = d / |d| in f[6..8].
struct FrameCase {
    const char *name;
    int tolerance_mode;
    double d[3];
    double f[9]; /* e1, e2, n */
};

} // namespace

// For d = (0, 3, 4), n = (0, 0.6, 0.8), e1 = (1, 0, 0) and e2 = n x e1 = (0, 0.8, -0.6). For d =
// (1e-20, 3, 4), n.x = 1e-20 / 5 = 2e-21. Mode 1 treats that as zero and keeps e1 on x, while mode
// 0 gives e1 = (0, -0.8, 0.6).
static const FrameCase kFrameCases[] = {
    {"along +z", 1, {0, 0, 5}, {1, 0, 0, 0, 1, 0, 0, 0, 1}},
    {"along -z", 1, {0, 0, -2}, {-1, 0, 0, 0, -1, 0, 0, 0, -1}},
    {"x zero: auxiliary x", 1, {0, 3, 4}, {1, 0, 0, 0, 0.8, -0.6, 0, 0.6, 0.8}},
    {"y zero: auxiliary y", 1, {1, 0, 0}, {0, 1, 0, 0, 0, 1, 1, 0, 0}},
    /* n.x = 2e-21 counts as zero only in tolerance mode 1 */
    {"tiny x, tolerant", 1, {1e-20, 3, 4}, {1, 0, 0, 0, 0.8, -0.6, 2e-21, 0.6, 0.8}},
    {"tiny x, exact: auxiliary z", 0, {1e-20, 3, 4}, {0, -0.8, 0.6, 1, 0, 0, 2e-21, 0.6, 0.8}},
};

TEST(KglObject, FrameOfDirection)
{
    for (const FrameCase &c : kFrameCases) {
        SCOPED_TRACE(c.name);
        quiet_init();
        // Each case sets its own tolerance mode, and mode 1 is put back before finalize so the
        // cases that follow start from it.
        kgl_libmgr_set_tolerance_mode(c.tolerance_mode);
        KGL_Object *d = vertex(c.d[0], c.d[1], c.d[2]);
        double f[9];
        kgl_vertexobj_frame(V(d), f);
        // The frame builds its temporaries untracked and must leave tracking switched back on.
        EXPECT_EQ(kgl_memmgr_get_mode(), 1); /* the tracking mode comes back */
        double e1[3] = {f[0], f[1], f[2]};
        double e2[3] = {f[3], f[4], f[5]};
        double n[3] = {f[6], f[7], f[8]};
        for (int k = 0; k < 9; k++) {
            EXPECT_NEAR(f[k], c.f[k], 1e-15) << "k = " << k;
        }
        // For d along -z the expected frame has e1 x e2 = +z while n = -z, so the handedness check
        // runs only for d.z >= 0.
        if (c.d[2] >= 0) {
            /* right-handed: e1 x e2 = n */
            EXPECT_NEAR(e1[1] * e2[2] - e1[2] * e2[1], n[0], 1e-15);
            EXPECT_NEAR(e1[2] * e2[0] - e1[0] * e2[2], n[1], 1e-15);
            EXPECT_NEAR(e1[0] * e2[1] - e1[1] * e2[0], n[2], 1e-15);
        }
        kgl_object_destroy(d);
        kgl_libmgr_set_tolerance_mode(1);
        /* the temporaries ran untracked and left no trash behind */
        EXPECT_EQ(finalize_counts(), counts(0, 0));
    }
}

// switch_mode(2) returns the mode in force before the latest set, which exposes the 0 that the
// frame set internally.
TEST(KglObject, FrameLeavesThePreviousModeAtZero)
{
    quiet_init();
    KGL_Object *d = vertex(1, 2, 3);
    double f[9];
    kgl_vertexobj_frame(V(d), f);
    /* the frame set 0 and then 1 again, so the previous mode is 0 */
    EXPECT_EQ(kgl_memmgr_switch_mode(2), 0);
    // The switch above also changed the mode, so tracking is set again before d is released and
    // counted.
    kgl_memmgr_set_mode(1);
    kgl_object_destroy(d);
    EXPECT_EQ(finalize_counts(), counts(0, 0));
}

namespace {

// Three corners, the expected unit normal, centroid and area, the three edge lengths and the index
// of the shortest edge.
struct FacetCase {
    const char *name;
    double p[3][3];
    double normal[3];
    double centroid[3];
    double area;
    double edges[3];
    int shortest;
};

} // namespace

static const double kR2 = 1.4142135623730951;
static const double kR3 = 1.7320508075688772;

// Edge e lies opposite corner e: in the 3-4-5 case edge 0 runs P1 to P2 (5), edge 1 runs P2 to P0
// (4) and edge 2 runs P0 to P1 (3). On a tie the lower index wins, as in the unit triangle (1 over
// 2) and the tilted equilateral (0). Reversing the corner order flips the normal to -z.
static const FacetCase kFacetCases[] = {
    {"unit right triangle", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 0, 1},
     {1.0 / 3, 1.0 / 3, 0}, 0.5, {kR2, 1, 1}, 1},
    {"reversed order", {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}, {0, 0, -1},
     {1.0 / 3, 1.0 / 3, 0}, 0.5, {kR2, 1, 1}, 1},
    {"3-4-5 triangle", {{0, 0, 0}, {3, 0, 0}, {0, 4, 0}}, {0, 0, 1}, {1, 4.0 / 3, 0}, 6.0,
     {5, 4, 3}, 2},
    {"tie of edges 0 and 1", {{0, 0, 0}, {2, 0, 0}, {1, 1, 0}}, {0, 0, 1}, {1, 1.0 / 3, 0}, 1.0,
     {kR2, kR2, 2}, 0},
    {"tilted", {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {1 / kR3, 1 / kR3, 1 / kR3},
     {1.0 / 3, 1.0 / 3, 1.0 / 3}, kR3 / 2, {kR2, kR2, kR2}, 0},
};

TEST(KglObject, FacetMeasures)
{
    quiet_init();
    for (const FacetCase &c : kFacetCases) {
        SCOPED_TRACE(c.name);
        KGL_Object *v[3];
        for (int i = 0; i < 3; i++) {
            v[i] = vertex(c.p[i][0], c.p[i][1], c.p[i][2]);
        }
        KGL_Object *facet = kgl_facetobj_new(v[0], v[1], v[2]);
        KGL_FacetObject *f = F(facet);
        EXPECT_EQ(facet->kind, KGL_TYPE_FACET);
        // A new facet starts with key 0 and id 0.
        EXPECT_EQ(kgl_facetobj_key(f), 0.0);
        EXPECT_EQ(kgl_facetobj_id(f), 0);
        expect_xyz(V(kgl_facetobj_normal(f)), c.normal[0], c.normal[1], c.normal[2]);
        expect_xyz(V(kgl_facetobj_centroid(f)), c.centroid[0], c.centroid[1], c.centroid[2]);
        EXPECT_NEAR(kgl_facetobj_area(f), c.area, kEps);
        for (int e = 0; e < 3; e++) {
            EXPECT_NEAR(kgl_facetobj_edge_length(f, e), c.edges[e], kEps);
        }
        EXPECT_EQ(kgl_facetobj_shortest_edge(f), c.shortest);
        kgl_object_destroy(facet);
    }
    EXPECT_EQ(finalize_counts(), counts(0, 0));
}

TEST(KglObject, FacetVertexAccessAndRecompute)
{
    quiet_init();
    KGL_Object *a = vertex(0, 0, 0);
    KGL_Object *b = vertex(1, 0, 0);
    KGL_Object *c = vertex(0, 1, 0);
    KGL_Object *d = vertex(0, 0, 3);
    KGL_Object *facet = kgl_facetobj_new(a, b, c);
    KGL_FacetObject *f = F(facet);
    kgl_facetobj_set_id(f, 12);
    kgl_facetobj_set_key(f, 2.5);
    EXPECT_EQ(kgl_facetobj_id(f), 12);
    EXPECT_EQ(kgl_facetobj_key(f), 2.5);
    EXPECT_EQ(kgl_facetobj_vertex(f, 0), a);
    EXPECT_EQ(kgl_facetobj_vertex(f, 1), b);
    EXPECT_EQ(kgl_facetobj_vertex(f, 2), c);
    // Index 7 reads the same corner as index 2.
    EXPECT_EQ(kgl_facetobj_vertex(f, 7), c);

    // Setting a corner recomputes the facet. For a, b, d the normal is (b - a) x (d - a) = (1, 0,
    // 0) x (0, 0, 3) = (0, -3, 0), which normalizes to (0, -1, 0), and the centroid is (1/3, 0,
    // 1).
    kgl_facetobj_set_vertex(f, 7, d); /* index 7 addresses P2 */
    EXPECT_EQ(f->P2, d);
    expect_xyz(V(f->normal), 0, -1, 0);
    expect_xyz(V(f->centroid), 1.0 / 3, 0, 1);

    // In the order a, c, b the normal is (0, 1, 0) x (1, 0, 0) = (0, 0, -1).
    kgl_facetobj_set_vertices(f, a, c, b);
    expect_xyz(V(f->normal), 0, 0, -1);
    expect_xyz(V(f->centroid), 1.0 / 3, 1.0 / 3, 0);

    /* moving a vertex afterwards does not update the facet until asked */
    kgl_vertexobj_set(V(a), 0, 0, 1);
    expect_xyz(V(f->centroid), 1.0 / 3, 1.0 / 3, 0);
    kgl_facetobj_compute_centroid(f);
    kgl_facetobj_compute_normal(f);
    expect_xyz(V(f->centroid), 1.0 / 3, 1.0 / 3, 1.0 / 3);
    // With a = (0, 0, 1), (c - a) x (b - a) = (0, 1, -1) x (1, 0, -1) = (-1, -1, -1), which
    // normalizes to -1/sqrt(3) on each axis.
    expect_xyz(V(f->normal), -1 / kR3, -1 / kR3, -1 / kR3);

    // A shallow free is used because the corners are destroyed one by one below, and d is no
    // longer a corner.
    kgl_object_free(facet);
    kgl_object_destroy(a);
    kgl_object_destroy(b);
    kgl_object_destroy(c);
    kgl_object_destroy(d);
    EXPECT_EQ(finalize_counts(), counts(0, 0));
}

TEST(KglObject, NormalIsTheSameTrackedOrNot)
{
    quiet_init();
    unsigned seed = 12345;
    for (int i = 0; i < 200; i++) {
        KGL_Object *v[3];
        for (int k = 0; k < 3; k++) {
            double c[3];
            for (double &x : c) {
                // Linear congruential step modulo 2^32. The top 24 bits, divided by 2^24 and
                // scaled, give coordinates in [-10, 10).
                seed = seed * 1103515245u + 12345u;
                x = (double)(seed >> 8) / (1 << 24) * 20.0 - 10.0;
            }
            v[k] = vertex(c[0], c[1], c[2]);
        }
        kgl_memmgr_set_mode(1);
        // The same corners give one facet made tracked and one untracked, and their normals must
        // match exactly.
        KGL_Object *tracked = kgl_facetobj_new(v[0], v[1], v[2]);
        kgl_memmgr_set_mode(0);
        KGL_Object *untracked = kgl_facetobj_new(v[0], v[1], v[2]);
        const KGL_VertexObject *n1 = V(F(tracked)->normal);
        const KGL_VertexObject *n0 = V(F(untracked)->normal);
        EXPECT_EQ(n1->x, n0->x);
        EXPECT_EQ(n1->y, n0->y);
        EXPECT_EQ(n1->z, n0->z);
        // Each facet is released in the mode it was made in: the untracked one first while the
        // mode is still 0, then the tracked one once tracking is back.
        kgl_object_free(untracked);
        kgl_memmgr_set_mode(1);
        kgl_object_free(tracked);
        for (KGL_Object *o : v) {
            kgl_object_destroy(o);
        }
    }
    EXPECT_EQ(finalize_counts(), counts(0, 0));
}

TEST(KglObject, FacetCostsSixBlocks)
{
    quiet_init();
    OutputCapture cap;
    kgl_memmgr_set_trace(stdout);
    KGL_Object *facet = kgl_facetobj_new(vertex(0, 0, 0), vertex(1, 0, 0), vertex(0, 1, 0));
    (void)facet;
    kgl_memmgr_set_trace(nullptr);
    cap.stop();
    /* 3 vertices (6 blocks) and the facet (6 blocks) stay; the normal's two temporary
     * vertex objects (4 blocks) came and went */
    std::string trace = mask_digits(cap.out());
    size_t mallocs = 0;
    size_t frees = 0;
    for (size_t at = trace.find("MEMMGR_MALLOC"); at != std::string::npos;
         at = trace.find("MEMMGR_MALLOC", at + 1)) {
        mallocs++;
    }
    for (size_t at = trace.find("MEMMGR_FREE"); at != std::string::npos;
         at = trace.find("MEMMGR_FREE", at + 1)) {
        frees++;
    }
    // 16 allocations: 6 for the three vertices, 6 for the facet and 4 for the normal's two
    // temporaries. The 4 frees are those temporaries, and finalize frees the 12 blocks still
    // tracked.
    EXPECT_EQ(mallocs, 16u);
    EXPECT_EQ(frees, 4u);
    EXPECT_EQ(finalize_counts(), counts(12, 0));
}

namespace {

// Whether the facet and segment are released deeply, and whether their vertices should still be
// live afterwards.
struct ReleaseCase {
    const char *name;
    bool deep;
    bool vertices_live;
};

} // namespace

static const ReleaseCase kReleaseCases[] = {
    {"free keeps the vertices", false, true},
    {"destroy releases the vertices", true, false},
};

TEST(KglObject, ShallowAndDeepRelease)
{
    for (const ReleaseCase &c : kReleaseCases) {
        SCOPED_TRACE(c.name);
        quiet_init();
        // v[2] is shared by the facet and the segment, and v[3] belongs to the segment alone.
        KGL_Object *v[4] = {vertex(0, 0, 0), vertex(1, 0, 0), vertex(0, 1, 0), vertex(5, 5, 5)};
        KGL_Object *facet = kgl_facetobj_new(v[0], v[1], v[2]);
        KGL_Object *segment = kgl_segmentobj_new(v[2], v[3]);
        // The normal is kept to check that it goes with the facet in both kinds of release.
        KGL_Object *normal = kgl_facetobj_normal(F(facet));
        if (c.deep) {
            EXPECT_EQ(kgl_object_destroy(facet), 0);
            // The facet's destroy already released v[2], so in tracked mode the segment's destroy
            // skips it and still returns 0.
            EXPECT_EQ(kgl_object_destroy(segment), 0); /* v[2] already gone: no-op for it */
        } else {
            EXPECT_EQ(kgl_object_free(facet), 0);
            EXPECT_EQ(kgl_object_free(segment), 0);
        }
        EXPECT_EQ(kgl_memmgr_is_live(facet), 0);
        EXPECT_EQ(kgl_memmgr_is_live(segment), 0);
        EXPECT_EQ(kgl_memmgr_is_live(normal), 0);
        for (KGL_Object *o : v) {
            EXPECT_EQ(kgl_memmgr_is_live(o), c.vertices_live ? 1 : 0);
            // In the shallow case this destroy releases the vertices. In the deep case they are
            // already gone and the tracked lookup makes it a no-op.
            EXPECT_EQ(kgl_object_destroy(o), 0); /* a second release is a no-op when tracked */
        }
        EXPECT_EQ(finalize_counts(), counts(0, 0));
    }
}

// Without tracking nothing filters a repeated release, so each block here is released exactly
// once. A trash count of 0 at the end shows none was missed.
TEST(KglObject, ReleaseWithTrackingOff)
{
    quiet_init();
    kgl_memmgr_set_mode(0);
    KGL_Object *v[3] = {vertex(0, 0, 0), vertex(1, 0, 0), vertex(0, 1, 0)};
    KGL_Object *facet = kgl_facetobj_new(v[0], v[1], v[2]);
    // An empty segment has null ends, so destroying it releases the segment alone.
    KGL_Object *empty = kgl_segmentobj_new_empty();
    EXPECT_EQ(S(empty)->P0, nullptr);
    EXPECT_EQ(S(empty)->P1, nullptr);
    EXPECT_EQ(kgl_object_destroy(empty), 0); /* no end vertices to release */
    KGL_Object *ray = kgl_segmentobj_new_empty();
    kgl_segmentobj_set_vertex(S(ray), 0, v[0]);
    // set_vertex returns the vertex it stored, and index 5 addresses the second end.
    EXPECT_EQ(kgl_segmentobj_set_vertex(S(ray), 5, v[1]), v[1]);
    EXPECT_EQ(kgl_segmentobj_vertex(S(ray), 0), v[0]);
    EXPECT_EQ(kgl_segmentobj_vertex(S(ray), 1), v[1]);
    // The ray is freed shallowly because v[0] and v[1] also belong to the facet, whose destroy
    // releases them next.
    kgl_object_free(ray);
    kgl_object_destroy(facet); /* its vertices go with it */
    // Both kinds of release accept null and return 0.
    EXPECT_EQ(kgl_object_free(nullptr), 0);
    EXPECT_EQ(kgl_object_destroy(nullptr), 0);
    EXPECT_EQ(finalize_counts(), counts(0, 0));
}

TEST(KglObject, SegmentMeasures)
{
    quiet_init();
    KGL_Object *a = vertex(1, 1, 1);
    KGL_Object *b = vertex(4, 5, 1);
    KGL_Object *segment = kgl_segmentobj_new(a, b);
    KGL_SegmentObject *s = S(segment);
    EXPECT_EQ(segment->kind, KGL_TYPE_SEGMENT);
    EXPECT_EQ(kgl_segmentobj_id(s), 0);
    EXPECT_EQ(kgl_segmentobj_key(s), 0.0);
    kgl_segmentobj_set_id(s, 3);
    kgl_segmentobj_set_key(s, -1.5);
    EXPECT_EQ(kgl_segmentobj_id(s), 3);
    EXPECT_EQ(kgl_segmentobj_key(s), -1.5);
    // From (1, 1, 1) to (4, 5, 1) the direction is b - a = (3, 4, 0), left unnormalized, with
    // length 5. The reverse direction is a - b.
    EXPECT_DOUBLE_EQ(kgl_segmentobj_length(s), 5.0);
    KGL_Object *d = kgl_vertexobj_new();
    kgl_segmentobj_direction(s, V(d));
    expect_xyz(V(d), 3, 4, 0);
    kgl_segmentobj_reverse_direction(s, V(d));
    expect_xyz(V(d), -3, -4, 0);
    kgl_object_destroy(segment);
    kgl_object_destroy(d);
    EXPECT_EQ(finalize_counts(), counts(0, 0));
}

TEST(KglObject, UnknownKindIsReleasedAsPlainBlock)
{
    quiet_init();
    void *record = kgl_memmgr_malloc(40);
    // Kind 9 matches none of the vertex, segment and facet tests, so the object wraps the 40-byte
    // record as an opaque pointer.
    KGL_Object *odd = kgl_object_new(9, record);
    EXPECT_EQ(kgl_object_is_vertex(odd) + kgl_object_is_segment(odd) + kgl_object_is_facet(odd),
              0);
    OutputCapture cap;
    // An unknown kind prints its kind number, the object's address and the record's address.
    kgl_debug_print_object(odd);
    cap.stop();
    char expect[256];
    snprintf(expect, sizeof expect,
             "UNKNOWN:\n  KGL_TYPE:        9\n  OBJECT ADDRESS:  %p\n  POINTE_RADDRESS: %p\n",
             (void *)odd, record);
    EXPECT_EQ(cap.out(), expect);
    // finalize counts 0 freed, so freeing the object also released the tracked record.
    kgl_object_free(odd);
    EXPECT_EQ(finalize_counts(), counts(0, 0));
}

TEST(KglObject, DebugPrint)
{
    quiet_init();
    KGL_Object *a = vertex(1, 2, 3);
    KGL_Object *b = vertex(-0.5, 0, 1e-7);
    KGL_Object *c = vertex(0, 1, 0);
    KGL_Object *segment = kgl_segmentobj_new(a, b);
    KGL_Object *facet = kgl_facetobj_new(a, b, c);
    OutputCapture cap;
    kgl_debug_print_object(a);
    kgl_debug_print_object(segment);
    kgl_debug_print_object(facet);
    // After the stream is cleared, the vertex, header and facet prints below add nothing to the
    // output, and kgl_debug_use_stdout restores printing.
    kgl_debug_clear_stream();
    kgl_debug_print_object(a);
    kgl_debug_print_header(a);
    kgl_debug_print_facet(F(facet));
    kgl_debug_use_stdout();
    cap.stop();
    const char *la = "  vtx:  1.000000e+00  2.000000e+00  3.000000e+00\n";
    const char *lb = "  vtx: -5.000000e-01  0.000000e+00  1.000000e-07\n";
    const char *lc = "  vtx:  0.000000e+00  1.000000e+00  0.000000e+00\n";
    EXPECT_EQ(cap.out(), std::string("VERTEX:\n") + la + "SEGMENT:\n" + la + lb + "FACET:\n" +
                             la + lb + lc);
    // The segment and facet share a and b, so both are freed shallowly and each vertex is
    // destroyed exactly once.
    kgl_object_free(segment);
    kgl_object_free(facet);
    kgl_object_destroy(a);
    kgl_object_destroy(b);
    kgl_object_destroy(c);
    EXPECT_EQ(finalize_counts(), counts(0, 0));
}

#ifndef NDEBUG
TEST(KglObjectDeathTest, SharedVertexDestroyedTwiceIsCaught)
{
    /* In a child of its own: a forked one would inherit what earlier tests left in this
     * process (the pool's workers, which do not exist in it; the BLAS's mapped buffer). */
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    quiet_init();
    // Untracked, so the second release of v[1] and v[2] is not skipped by a list lookup and
    // reaches the debug check or the sanitizer.
    kgl_memmgr_set_mode(0);
    KGL_Object *v[4] = {vertex(0, 0, 0), vertex(1, 0, 0), vertex(0, 1, 0), vertex(1, 1, 0)};
    KGL_Object *f1 = kgl_facetobj_new(v[0], v[1], v[2]);
    KGL_Object *f2 = kgl_facetobj_new(v[1], v[3], v[2]);
    /* deep release of both facets would release v[1] and v[2] twice */
    EXPECT_DEATH(
        {
            death_test_deadline();
            kgl_object_destroy(f1);
            kgl_object_destroy(f2);
        },
        "double release|use-after-free|double-free");
    // The release attempt ran in the child, so here both facets and all four vertices are intact.
    // Shallow frees followed by one destroy per vertex leave nothing behind.
    kgl_object_free(f1);
    kgl_object_free(f2);
    for (KGL_Object *o : v) {
        kgl_object_destroy(o);
    }
    EXPECT_EQ(finalize_counts(), counts(0, 0));
}
#endif
