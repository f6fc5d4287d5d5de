/*
 * kgl_intersect.cpp -- intersection routines built on the primitives of
 * kgl_geometry.cpp.  The triangle overlap collects at most nine candidates in a fixed
 * order, drops duplicates and shared-vertex touches, and hands the rest to the caller
 * in a new[] array.
 */
#include "kgl_intersect.h"

#include <cmath>

#include "kgl_alloc.h"
#include "kgl_geometry.h"

static const double KGL_INTERSECT_TOLERANCE = 1e-10;
static const int KGL_MAX_CANDIDATES = 9;

/* A parameter within [0, 1], both ends included. */
static bool in_unit_interval(double t)
{
    return t >= 0.0 && t <= 1.0;
}

/* ---- segments and facets ---------------------------------------------------------------- */

bool kgl_segment_intersection(const KGL_Segment &segment1, const KGL_Segment &segment2,
                              KGL_Point &point)
{
    KGL_Point pa, pb;
    double mua = 0.0, mub = 0.0;
    if (!kgl_line_line_closest_points(segment1.start, segment1.end, segment2.start,
                                      segment2.end, pa, pb, mua, mub))
        return false;
    if (!in_unit_interval(mua) || !in_unit_interval(mub))
        return false;
    /* Skew segments pass the parameter test; they meet only where their lines do. */
    if (!kgl_point_equal(pa, pb))
        return false;
    point = pa;
    return true;
}

bool kgl_line_facet_intersection(const KGL_Segment &segment, const KGL_Facet &facet,
                                 KGL_Point &point, double &t)
{
    KGL_Point crossing;
    if (!kgl_line_triangle_plane_intersection(segment.start, segment.end, facet.points,
                                              crossing, t))
        return false;
    if (!kgl_point_in_polygon(crossing, facet.points, 3))
        return false;
    point = crossing;
    return true;
}

bool kgl_segment_facet_intersection(const KGL_Segment &segment, const KGL_Facet &facet,
                                    KGL_Point &point)
{
    KGL_Point crossing;
    double t = 0.0;
    if (!kgl_line_facet_intersection(segment, facet, crossing, t))
        return false;
    if (!in_unit_interval(t))
        return false;
    point = crossing;
    return true;
}

bool kgl_segment_facet_edges_intersection(const KGL_Segment &segment, const KGL_Facet &facet)
{
    if (facet.count <= 0)
        return false;
    KGL_Point meeting;
    for (int i = 0; i + 1 < facet.count; i++) {
        KGL_Segment edge = {facet.points[i], facet.points[i + 1]};
        if (kgl_segment_intersection(segment, edge, meeting))
            return true;
    }
    KGL_Segment closing = {facet.points[facet.count - 1], facet.points[0]};
    return kgl_segment_intersection(segment, closing, meeting);
}

bool kgl_segment_facet_group_intersection(const KGL_Segment &segment,
                                          const KGL_FacetGroup &group, KGL_Point &point,
                                          double &t)
{
    for (int i = 0; i < group.count; i++)
        if (kgl_line_facet_intersection(segment, group.facets[i], point, t))
            return true;
    return false;
}

/* ---- triangle overlap ------------------------------------------------------------------- */

namespace {

/* Candidate points of one overlap run, in the order their tests ran. */
struct Candidates {
    KGL_Point points[KGL_MAX_CANDIDATES];
    int count;
};

} // namespace

/* True when all three vertices of inner pass kgl_point_in_polygon against outer,
 * tested in order and stopping at the first failure. */
static bool contains_all(const KGL_Point *outer, const KGL_Point *inner)
{
    for (int k = 0; k < 3; k++)
        if (!kgl_point_in_polygon(inner[k], outer, 3))
            return false;
    return true;
}

/* True when every vertex of points lies within the tolerance of the plane of the
 * triangle; a degenerate triangle has no plane. */
static bool all_in_plane(const KGL_Point *points, const KGL_Point *triangle)
{
    double distance;
    for (int k = 0; k < 3; k++)
        if (!kgl_point_in_triangle_plane(points[k], triangle, distance))
            return false;
    return true;
}

/* The larger of the two triangles' longest edges times the relative tolerance: the
 * distance within which two points of the pair count as one. */
static double pair_reach(const KGL_Point *t1, const KGL_Point *t2)
{
    const double size1 = kgl_polygon_longest_edge(t1, 3);
    const double size2 = kgl_polygon_longest_edge(t2, 3);
    return KGL_RELATIVE_TOLERANCE * (size1 > size2 ? size1 : size2);
}

static bool same_point(const KGL_Point &p, const KGL_Point &q, double reach)
{
    return kgl_point_equal(p, q) || kgl_point_distance(p, q) <= reach;
}

/* True when the edge from a to b and the edge from c to d have the same two ends. */
static bool same_edge(const KGL_Point &a, const KGL_Point &b, const KGL_Point &c,
                      const KGL_Point &d, double reach)
{
    return (same_point(a, c, reach) && same_point(b, d, reach)) ||
           (same_point(a, d, reach) && same_point(b, c, reach));
}

/* True when the edges from a to b and from c to d are parallel relative to their
 * lengths: |u x v|^2 < 1e-10 |u|^2 |v|^2.  The closest-point test takes the same
 * quantity against an absolute 1e-10, which large faces never meet, and then returns
 * rounding for the crossing of two parallel lines. */
static bool parallel_edges(const KGL_Point &a, const KGL_Point &b, const KGL_Point &c,
                           const KGL_Point &d)
{
    const KGL_Point u = kgl_point_sub(b, a), v = kgl_point_sub(d, c);
    const KGL_Point x = kgl_point_cross(u, v);
    return kgl_point_dot(x, x) < 1e-10 * kgl_point_dot(u, u) * kgl_point_dot(v, v);
}

/* Parallel triangles: the crossings of edge i of triangle 1 with edge j of triangle 2,
 * i major, as points on triangle 1's edges.  Only triangles in one plane meet; two
 * separate parallel faces (the sides of a thin plate) give nothing.  An edge the two
 * share is no crossing: its two copies are one line, and the closest points of a line
 * with itself are only rounding. */
static void edge_pair_candidates(const KGL_Point *t1, const KGL_Point *t2, Candidates &c)
{
    if (!all_in_plane(t2, t1) && !all_in_plane(t1, t2))
        return;
    const double reach = pair_reach(t1, t2);
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++) {
            if (same_edge(t1[i], t1[(i + 1) % 3], t2[j], t2[(j + 1) % 3], reach) ||
                parallel_edges(t1[i], t1[(i + 1) % 3], t2[j], t2[(j + 1) % 3]))
                continue;
            KGL_Point pa, pb;
            double mua = 0.0, mub = 0.0;
            if (kgl_line_line_closest_points(t1[i], t1[(i + 1) % 3], t2[j], t2[(j + 1) % 3],
                                             pa, pb, mua, mub) &&
                in_unit_interval(mua) && in_unit_interval(mub))
                c.points[c.count++] = pa;
        }
    }
}

/* The edges of triangle edges passing through the plane of triangle other (unit
 * normal through its first vertex) at a point inside it. */
static void edge_plane_candidates(const KGL_Point *edges, const KGL_Point *other,
                                  Candidates &c)
{
    KGL_Point n;
    kgl_triangle_normal(other, n);
    for (int i = 0; i < 3; i++) {
        const KGL_Point &a = edges[i];
        const KGL_Point &b = edges[(i + 1) % 3];
        KGL_Point direction = kgl_point_sub(b, a);
        double denom = kgl_point_dot(n, direction);
        if (fabs(denom) < KGL_INTERSECT_TOLERANCE)
            continue;
        double t = kgl_point_dot(n, kgl_point_sub(other[0], a)) / denom;
        if (!in_unit_interval(t))
            continue;
        KGL_Point p = kgl_point_add(a, kgl_point_scale(t, direction));
        if (kgl_point_in_polygon(p, other, 3))
            c.points[c.count++] = p;
    }
}

/* Marks later duplicates of each candidate, and each candidate that lies at two or more
 * of the six vertices (a touch at a shared vertex).  The vertex test allows the
 * tolerance relative to the faces' size as well as the absolute one: a candidate
 * computed at a shared vertex of nearly coplanar faces lands off it by rounding that
 * grows with the faces' size and with 1 / (the angle between their planes). */
static void mark_removals(const KGL_Point *t1, const KGL_Point *t2, const Candidates &c,
                          bool *removed)
{
    const KGL_Point *vertices[6] = {&t1[0], &t2[0], &t1[1], &t2[1], &t1[2], &t2[2]};
    const double reach = pair_reach(t1, t2);
    for (int i = 0; i < c.count; i++)
        removed[i] = false;
    for (int i = 0; i < c.count; i++) {
        for (int j = i + 1; j < c.count; j++)
            if (kgl_point_equal(c.points[i], c.points[j]))
                removed[j] = true;
        int equal = 0;
        for (int k = 0; k < 6; k++)
            if (same_point(c.points[i], *vertices[k], reach))
                equal++;
        if (equal >= 2)
            removed[i] = true;
    }
}

static KGL_Point *copy_of_triangle(const KGL_Point *triangle)
{
    KGL_Point *copy = kgl_new_array<KGL_Point>(3);
    for (int k = 0; k < 3; k++)
        copy[k] = triangle[k];
    return copy;
}

bool kgl_triangle_overlap(const KGL_Point *triangle1, const KGL_Point *triangle2,
                          KGL_Point *&points, int &count)
{
    delete[] points;
    points = nullptr;
    count = 0;

    if (contains_all(triangle2, triangle1)) {
        points = copy_of_triangle(triangle1);
        count = 3;
        return true;
    }
    if (contains_all(triangle1, triangle2)) {
        points = copy_of_triangle(triangle2);
        count = 3;
        return true;
    }

    Candidates c;
    c.count = 0;
    if (kgl_triangles_parallel(triangle1, triangle2)) {
        edge_pair_candidates(triangle1, triangle2, c);
    } else {
        edge_plane_candidates(triangle1, triangle2, c);
        edge_plane_candidates(triangle2, triangle1, c);
    }

    bool removed[KGL_MAX_CANDIDATES];
    mark_removals(triangle1, triangle2, c, removed);
    int kept = 0;
    for (int i = 0; i < c.count; i++)
        if (!removed[i])
            kept++;
    if (kept == 0)
        return false;
    points = kgl_new_array<KGL_Point>(kept);
    for (int i = 0; i < c.count; i++)
        if (!removed[i])
            points[count++] = c.points[i];
    return true;
}

bool kgl_facet_intersection(const KGL_Facet &facet1, const KGL_Facet &facet2, KGL_List &list)
{
    kgl_list_clear(list);
    KGL_Point *points = nullptr;
    int count = 0;
    if (!kgl_triangle_overlap(facet1.points, facet2.points, points, count))
        return false;
    kgl_list_set_type(list, KGL_TYPE_VERTEX);
    kgl_list_resize(list, count);
    for (int i = 0; i < count; i++)
        kgl_list_set_point(list, i, points[i]);
    delete[] points;
    return true;
}

/* ---- points on segments and facets -------------------------------------------------- */

bool kgl_point_segment_ratio(const KGL_Point &p, const KGL_Point &a, const KGL_Point &b,
                             double &ratio)
{
    KGL_Point u = kgl_point_sub(p, a);
    KGL_Point v = kgl_point_sub(b, a);
    KGL_Point c = kgl_point_cross(u, v);
    if (!(fabs(c.x) < KGL_INTERSECT_TOLERANCE && fabs(c.y) < KGL_INTERSECT_TOLERANCE &&
          fabs(c.z) < KGL_INTERSECT_TOLERANCE)) {
        ratio = 0.0;
        return false;
    }
    double vv = kgl_point_dot(v, v);
    ratio = vv == 0.0 ? 0.0 : sqrt(kgl_point_dot(u, u) / vv);
    return true;
}

bool kgl_point_on_segment_line(const KGL_Point &point, const KGL_Segment &segment)
{
    double ratio;
    return kgl_point_segment_ratio(point, segment.start, segment.end, ratio);
}

bool kgl_point_on_segment(const KGL_Point &point, const KGL_Segment &segment)
{
    double ratio;
    if (!kgl_point_segment_ratio(point, segment.start, segment.end, ratio))
        return false;
    KGL_Point u = kgl_point_sub(point, segment.start);
    KGL_Point v = kgl_point_sub(segment.end, segment.start);
    return kgl_point_dot(u, v) >= 0.0 && ratio <= 1.0;
}

bool kgl_point_in_facet_plane(const KGL_Point &point, const KGL_Facet &facet)
{
    double distance;
    return kgl_point_in_triangle_plane(point, facet.points, distance);
}

bool kgl_point_in_facet(const KGL_Point &point, const KGL_Facet &facet)
{
    return kgl_point_in_polygon(point, facet.points, 3);
}
