/*
 * kgl_predicates.cpp -- intersection predicates on vertex, segment and facet records.
 * The vector arithmetic runs on local values: the predicates allocate nothing except
 * the segment-triangle points routine, which builds its edge segments and their
 * result points as temporary objects and releases them before it returns.
 */
#include "kgl_predicates.h"

#include <cmath>

#include "kgl_libmgr.h"
#include "kgl_object.h"
#include "kgl_surface.h"

namespace {
struct Vec {
    double x, y, z;
};
}

// Reads the object's record as a vertex record; the caller must pass an object whose record is a
// vertex, since nothing here checks it.
static const KGL_VertexObject *vrec(const KGL_Object *object)
{
    return (const KGL_VertexObject *)object->record;
}

// Writable form of vrec, used only on the caller's output objects p0 and p1.
static KGL_VertexObject *vrec_out(KGL_Object *object)
{
    return (KGL_VertexObject *)object->record;
}

static Vec sub(const KGL_VertexObject *a, const KGL_VertexObject *b)
{
    return Vec{a->x - b->x, a->y - b->y, a->z - b->z};
}

static Vec cross(const Vec &a, const Vec &b)
{
    return Vec{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

static double dot(const Vec &a, const Vec &b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

static Vec as_vec(const KGL_VertexObject *v)
{
    return Vec{v->x, v->y, v->z};
}

// Each component goes through the library's zero test on its own, not the vector's length; gives 1
// or 0.
static int is_zero_vec(const Vec &v)
{
    return (kgl_libmgr_is_zero(v.x) && kgl_libmgr_is_zero(v.y) && kgl_libmgr_is_zero(v.z))
               ? 1
               : 0;
}

// Cross product of the two position vectors; a zero vector counts as parallel to any other.
int kgl_vertexobj_parallel(const KGL_VertexObject *a, const KGL_VertexObject *b)
{
    return is_zero_vec(cross(as_vec(a), as_vec(b)));
}

// Compares the directions P1 - P0, so reversed segments, colinear segments and merely parallel
// segments all give 1.
int kgl_segmentobj_parallel(const KGL_SegmentObject *a, const KGL_SegmentObject *b)
{
    Vec da = sub(vrec(a->P1), vrec(a->P0));
    Vec db = sub(vrec(b->P1), vrec(b->P0));
    return is_zero_vec(cross(da, db));
}

int kgl_facetobj_parallel(const KGL_FacetObject *a, const KGL_FacetObject *b)
{
    return kgl_vertexobj_parallel(vrec(a->normal), vrec(b->normal));
}

// Parallel to the plane when the direction is perpendicular to the normal. Example: d = (1, 0, 0)
// and normal (0, 0, 1) give dot 0, so 1. The dot is not normalised, so the zero test sees |d|
// times |normal| times the cosine.
int kgl_segmentobj_parallel_facetobj(const KGL_SegmentObject *s, const KGL_FacetObject *f)
{
    Vec d = sub(vrec(s->P1), vrec(s->P0));
    return kgl_libmgr_is_zero(dot(d, as_vec(vrec(f->normal))));
}

// In the plane when p - P0 has no part along the normal.
int kgl_point_in_facetobj_plane(const KGL_VertexObject *p, const KGL_FacetObject *f)
{
    Vec w = sub(p, vrec(f->P0));
    return kgl_libmgr_is_zero(dot(w, as_vec(vrec(f->normal))));
}

// A vertex counts as inside; every other point needs strictly positive barycentric weights.
// Example: triangle (0,0,0), (1,0,0), (0,1,0) and p = (0.25, 0.25, 0) give det 1, u = v = 0.25,
// sum 0.5, so 1. An edge point such as (0.5, 0, 0) gives u = 0, so 0.
int kgl_point_in_facetobj(const KGL_VertexObject *p, const KGL_FacetObject *f)
{
    const KGL_VertexObject *f0 = vrec(f->P0);
    const KGL_VertexObject *f1 = vrec(f->P1);
    const KGL_VertexObject *f2 = vrec(f->P2);
    if (kgl_vertexobj_equal(p, f0) || kgl_vertexobj_equal(p, f1) ||
        kgl_vertexobj_equal(p, f2)) {
        return 1;
    }
    Vec e1 = sub(f1, f0);
    Vec e2 = sub(f2, f0);
    Vec w = sub(p, f0);
    double d11 = dot(e1, e1);
    double d22 = dot(e2, e2);
    double d12 = dot(e1, e2);
    double d1w = dot(e1, w);
    double d2w = dot(e2, w);
    /* A degenerate triangle gives D = 0 and non-finite u, v: every test below fails. */
    double det = d22 * d11 - d12 * d12;
    // u weights e2 and v weights e1, both taken from the part of w lying in the triangle's plane.
    double u = (d11 * d2w - d12 * d1w) / det;
    double v = (d22 * d1w - d12 * d2w) / det;
    return (u > 0.0 && v > 0.0 && u + v < 1.0) ? 1 : 0;
}

// Colinear when p - p0 and p1 - p0 have a zero cross product; the end checks come first so an end
// always counts.
int kgl_point_on_segmentobj_line(const KGL_VertexObject *p, const KGL_SegmentObject *s)
{
    const KGL_VertexObject *p0 = vrec(s->P0);
    const KGL_VertexObject *p1 = vrec(s->P1);
    if (kgl_vertexobj_equal(p, p0) || kgl_vertexobj_equal(p, p1)) {
        return 1;
    }
    return is_zero_vec(cross(sub(p, p0), sub(p1, p0)));
}

// On the segment when p is colinear, lies on p1's side of p0 (dot >= 0) and |w| / |d| <= 1.
// Example: p0 = (0,0,0), p1 = (2,0,0), p = (1,0,0) gives r = sqrt(1/4) = 0.5, so 1; p = (3,0,0)
// gives r = 1.5, so 0.
int kgl_point_on_segmentobj(const KGL_VertexObject *p, const KGL_SegmentObject *s)
{
    const KGL_VertexObject *p0 = vrec(s->P0);
    const KGL_VertexObject *p1 = vrec(s->P1);
    if (kgl_vertexobj_equal(p, p0) || kgl_vertexobj_equal(p, p1)) {
        return 1;
    }
    Vec w = sub(p, p0);
    Vec d = sub(p1, p0);
    if (!is_zero_vec(cross(w, d))) {
        return 0;
    }
    if (dot(w, d) < 0.0) {
        return 0;
    }
    double dd = dot(d, d);
    // The dd == 0 branch keeps the quotient from dividing by zero.
    double r = dd == 0.0 ? 0.0 : sqrt(dot(w, w) / dd);
    return (0.0 <= r && r <= 1.0) ? 1 : 0;
}

// Writes t, the parameter on the segment's line (0 at P0, 1 at P1, not clamped), and that line's
// point in the facet's plane. Example: P0 = (0,0,-1), P1 = (0,0,1), normal (0,0,1), facet P0 at
// the origin give denom 2, t = 0.5, point (0,0,0). Returns 0 and writes nothing when the direction
// is parallel to the plane.
int kgl_segmentobj_facet_plane_intersection(const KGL_SegmentObject *s,
                                            const KGL_FacetObject *f, double *t,
                                            KGL_VertexObject *point)
{
    const KGL_VertexObject *p0 = vrec(s->P0);
    Vec n = as_vec(vrec(f->normal));
    Vec d = sub(vrec(s->P1), p0);
    double denom = dot(n, d);
    if (kgl_libmgr_is_zero(denom)) {
        return 0;
    }
    double tt = dot(n, sub(vrec(f->P0), p0)) / denom;
    *t = tt;
    kgl_vertexobj_set(point, p0->x + tt * d.x, p0->y + tt * d.y, p0->z + tt * d.z);
    return 1;
}

// Needs 0 <= t <= 1; the point is written even when t lies outside that range.
int kgl_segmentobj_crosses_facetobj_plane(const KGL_SegmentObject *s,
                                          const KGL_FacetObject *f,
                                          KGL_VertexObject *point)
{
    double t = 0.0;
    if (!kgl_segmentobj_facet_plane_intersection(s, f, &t, point)) {
        return 0;
    }
    return (0.0 <= t && t <= 1.0) ? 1 : 0;
}

// t is not limited here, so a hit anywhere on the segment's line inside the facet counts.
int kgl_segmentobj_facetobj_intersection(const KGL_SegmentObject *s,
                                         const KGL_FacetObject *f, double *t,
                                         KGL_VertexObject *point)
{
    if (!kgl_segmentobj_facet_plane_intersection(s, f, t, point)) {
        return 0;
    }
    return kgl_point_in_facetobj(point, f);
}

// Advances the surface's own cursor, so the call changes its iteration state. Returns at the first
// facet hit, with t and point from that facet; at_end is checked before next so the last facet is
// still tested.
int kgl_segmentobj_surface_intersection(const KGL_SegmentObject *s, KGL_Surface *surface,
                                        double *t, KGL_VertexObject *point)
{
    KGL_Object *facet = kgl_surface_first(surface);
    while (facet) {
        if (kgl_segmentobj_facetobj_intersection(s, (const KGL_FacetObject *)facet->record,
                                                 t, point)) {
            return 1;
        }
        if (kgl_surface_at_end(surface)) {
            break;
        }
        facet = kgl_surface_next(surface);
    }
    return 0;
}

// Returns the first flag so callers can return 0 or 1 in one statement.
static int set_flags(int flags[2], int first, int second)
{
    flags[0] = first;
    flags[1] = second;
    return first;
}

/* Non-parallel segments: closest points of the two lines, which must lie within both
 * segments and coincide within the tolerance. */
static int crossing_segments(const KGL_SegmentObject *a, const KGL_SegmentObject *b,
                             int flags[2], KGL_Object *p0)
{
    // s and u are the parameters of the closest points of the two lines. Example: a from (0,0,0)
    // to (2,0,0) and b from (1,-1,0) to (1,1,0) give n = (0,0,4), den 16, s = u = 8/16 = 0.5,
    // distance 0, so the point is (1,0,0).
    const KGL_VertexObject *a0 = vrec(a->P0);
    Vec da = sub(vrec(a->P1), a0);
    Vec db = sub(vrec(b->P1), vrec(b->P0));
    Vec w = sub(vrec(b->P0), a0);
    Vec n = cross(da, db);
    double den = dot(n, n);
    /* The zero test goes on |n|, a length like the components that the parallel test
     * already passed, not on its square: short crossing segments (|n| near 1e-7) must
     * not count as parallel.  It still catches a square that underflows to 0. */
    double length = sqrt(den);
    if (kgl_libmgr_is_zero(length)) {
        return set_flags(flags, 0, 0);
    }
    double s = dot(cross(w, db), n) / den; /* parameter on a */
    double u = dot(cross(w, da), n) / den; /* parameter on b */
    // Both closest points must lie within their segments, ends included.
    if (s < 0.0 || s > 1.0 || u < 0.0 || u > 1.0) {
        return set_flags(flags, 0, 0);
    }
    /* Distance between the two lines: the part of w along their common normal. */
    double distance = fabs(dot(w, n)) / length;
    if (!kgl_libmgr_is_zero(distance)) {
        return set_flags(flags, 0, 0);
    }
    // The point written is the one on a, at parameter s.
    kgl_vertexobj_set(vrec_out(p0), a0->x + s * da.x, a0->y + s * da.y, a0->z + s * da.z);
    return set_flags(flags, 1, 0);
}

/* One shared end point, or two distinct ones. */
static int end_pair(const KGL_VertexObject *first, const KGL_VertexObject *second,
                    int flags[2], KGL_Object *p0, KGL_Object *p1)
{
    // p0 takes the first point; when the second equals it, only one point is reported.
    kgl_vertexobj_copy(vrec_out(p0), first);
    if (kgl_vertexobj_equal(vrec(p0), second)) {
        return set_flags(flags, 1, 0);
    }
    kgl_vertexobj_copy(vrec_out(p1), second);
    return set_flags(flags, 1, 1);
}

/* Parallel segments: overlap of colinear segments from their ends. */
static int parallel_segments(const KGL_SegmentObject *a, const KGL_SegmentObject *b,
                             int flags[2], KGL_Object *p0, KGL_Object *p1)
{
    const KGL_VertexObject *A0 = vrec(a->P0);
    const KGL_VertexObject *A1 = vrec(a->P1);
    const KGL_VertexObject *B0 = vrec(b->P0);
    const KGL_VertexObject *B1 = vrec(b->P1);
    // Each end is tested against the other segment; for parallel segments that are not colinear,
    // every test gives 0 and no point results.
    int a0 = kgl_point_on_segmentobj(A0, b);
    int a1 = kgl_point_on_segmentobj(A1, b);
    int b0 = kgl_point_on_segmentobj(B0, a);
    int b1 = kgl_point_on_segmentobj(B1, a);
    set_flags(flags, 0, 0);
    // Containment comes first: a inside b, then b inside a. The end pairs follow as partial
    // overlaps, and last a single end touching.
    if (a0 && a1) {
        kgl_vertexobj_copy(vrec_out(p0), A0);
        kgl_vertexobj_copy(vrec_out(p1), A1);
        return set_flags(flags, 1, 1);
    }
    if (b0 && b1) {
        kgl_vertexobj_copy(vrec_out(p0), B0);
        kgl_vertexobj_copy(vrec_out(p1), B1);
        return set_flags(flags, 1, 1);
    }
    if (b0 && a0) {
        return end_pair(A0, B0, flags, p0, p1);
    }
    if (b1 && a0) {
        return end_pair(A0, B1, flags, p0, p1);
    }
    if (b0 && a1) {
        return end_pair(A1, B0, flags, p0, p1);
    }
    if (b1 && a1) {
        return end_pair(A1, B1, flags, p0, p1);
    }
    // Only one end lies on the other segment, so the segments just touch there.
    const KGL_VertexObject *single = a0 ? A0 : a1 ? A1 : b0 ? B0 : b1 ? B1 : nullptr;
    if (!single) {
        return 0;
    }
    kgl_vertexobj_copy(vrec_out(p0), single);
    return set_flags(flags, 1, 0);
}

int kgl_segmentobj_intersection(const KGL_SegmentObject *a, const KGL_SegmentObject *b,
                                int flags[2], KGL_Object *p0, KGL_Object *p1)
{
    // Zero-length segments are refused before the parallel test, whose cross product would be zero
    // for them.
    if (kgl_libmgr_is_zero(kgl_segmentobj_length(a)) ||
        kgl_libmgr_is_zero(kgl_segmentobj_length(b))) {
        return set_flags(flags, 0, 0);
    }
    if (!kgl_segmentobj_parallel(a, b)) {
        return crossing_segments(a, b, flags, p0);
    }
    return parallel_segments(a, b, flags, p0, p1);
}

/* Writes the coordinates of two points into p0 and p1: flags (1, 1). */
static int point_pair(const KGL_VertexObject *first, const KGL_VertexObject *second,
                      int flags[2], KGL_Object *p0, KGL_Object *p1)
{
    kgl_vertexobj_set(vrec_out(p0), first->x, first->y, first->z);
    kgl_vertexobj_set(vrec_out(p1), second->x, second->y, second->z);
    return set_flags(flags, 1, 1);
}

/* Writes the coordinates of one point into p0: flags (1, 0). */
static int point_single(const KGL_VertexObject *point, int flags[2], KGL_Object *p0)
{
    kgl_vertexobj_set(vrec_out(p0), point->x, point->y, point->z);
    return set_flags(flags, 1, 0);
}

/* The results of the three edges of a segment lying in the triangle's plane, as the
 * segment-triangle points routine combines them.  hits[k] holds the flags of edge k;
 * first[k] and second[k] its points.  Only points that an edge produced are used. */
static int combine_edges(const KGL_SegmentObject *s, int in0, int in1, int hits[3][2],
                         KGL_Object *first[3], KGL_Object *second[3], int flags[2],
                         KGL_Object *p0, KGL_Object *p1)
{
    // An edge giving two points wins at once; the segment then overlaps that edge along a stretch.
    for (int k = 0; k < 3; k++) {
        if (hits[k][0] && hits[k][1]) {
            return point_pair(vrec(first[k]), vrec(second[k]), flags, p0, p1);
        }
    }
    // produced is never empty: this routine is called only when some edge gave a point.
    int produced[3];
    int n = 0;
    for (int k = 0; k < 3; k++) {
        if (hits[k][0]) {
            produced[n++] = k;
        }
    }
    // One end strictly inside the triangle: that end plus the point of the highest-numbered edge
    // that gave one.
    if (in0 != in1) {
        kgl_vertexobj_copy(vrec_out(p0), vrec(in0 ? s->P0 : s->P1));
        const KGL_VertexObject *edge_point = vrec(first[produced[n - 1]]);
        kgl_vertexobj_set(vrec_out(p1), edge_point->x, edge_point->y, edge_point->z);
        return set_flags(flags, 1, 1);
    }
    /* Distinct produced points, in edge order. */
    const KGL_VertexObject *a = vrec(first[produced[0]]);
    for (int i = 1; i < n; i++) {
        const KGL_VertexObject *b = vrec(first[produced[i]]);
        if (!kgl_vertexobj_equal(a, b)) {
            return point_pair(a, b, flags, p0, p1);
        }
    }
    return point_single(a, flags, p0);
}

int kgl_segmentobj_facetobj_intersection_points(const KGL_SegmentObject *s,
                                                const KGL_FacetObject *f, int flags[2],
                                                KGL_Object *p0, KGL_Object *p1)
{
    double t = 0.0;
    // The crossing point goes straight into p0; its flags decide whether it counts.
    if (kgl_segmentobj_facet_plane_intersection(s, f, &t, vrec_out(p0))) {
        /* Not parallel to the plane: only a crossing within the segment counts. */
        if (0.0 <= t && t <= 1.0 && kgl_point_in_facetobj(vrec(p0), f)) {
            return set_flags(flags, 1, 0);
        }
        return set_flags(flags, 0, 0);
    }
    // Reached only when the segment is parallel to the plane, so both ends are tested against the
    // triangle.
    int in0 = kgl_point_in_facetobj(vrec(s->P0), f);
    int in1 = kgl_point_in_facetobj(vrec(s->P1), f);
    if (in0 && in1) {
        kgl_vertexobj_copy(vrec_out(p0), vrec(s->P0));
        kgl_vertexobj_copy(vrec_out(p1), vrec(s->P1));
        return set_flags(flags, 1, 1);
    }
    // Edge k is the edge opposite vertex k, built on the facet's own vertex objects.
    KGL_Object *edges[3] = {kgl_segmentobj_new(f->P1, f->P2), kgl_segmentobj_new(f->P2, f->P0),
                            kgl_segmentobj_new(f->P0, f->P1)};
    KGL_Object *first[3];
    KGL_Object *second[3];
    int hits[3][2];
    int any = 0;
    for (int k = 0; k < 3; k++) {
        first[k] = kgl_vertexobj_new();
        second[k] = kgl_vertexobj_new();
        // Each edge fills hits[k] and its own temporary points first[k] and second[k].
        kgl_segmentobj_intersection(s, (const KGL_SegmentObject *)edges[k]->record, hits[k],
                                    first[k], second[k]);
        any |= hits[k][0];
    }
    // combine_edges copies coordinates into p0 and p1, so nothing kept by the caller refers to the
    // temporaries released below.
    int result = any ? combine_edges(s, in0, in1, hits, first, second, flags, p0, p1)
                     : set_flags(flags, 0, 0);
    for (int k = 0; k < 3; k++) {
        kgl_object_free(edges[k]);
        kgl_object_destroy(first[k]);
        kgl_object_destroy(second[k]);
    }
    return result;
}
