/*
 * kgl_geometry.cpp -- vector operations, angles, circumcentre and the triangle and
 * line primitives.  All arithmetic in doubles; the circumcentre goes through the
 * library's dense matrices (frame, inverse, determinants) as the rest of the library
 * does for element geometry.
 */
#include "kgl_geometry.h"

#include <cmath>

#include "kgl_inverse.h"
#include "kgl_matrix.h"
#include "kgl_operators.h"
#include "kgl_transform.h"

// Absolute tolerance for near-zero components, point equality, parallel tests and the distance
// from a plane.
static const double KGL_GEOMETRY_TOLERANCE = 1e-10;
// Vectors no longer than this give angle 0 instead of being divided by a tiny length.
static const double KGL_ANGLE_LENGTH_GUARD = 1e-19;
// One full turn in radians; the in-polygon angle sum is compared with it.
static const double KGL_FULL_TURN = 6.283185307179586;

static double length_of(const KGL_Point &p)
{
    return sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
}

/* True when each component lies strictly within the tolerance of 0. */
static bool near_zero(const KGL_Point &p)
{
    // The test is per component, not on the length: (9e-11, 9e-11, 9e-11) counts as zero although
    // its length is about 1.6e-10.
    return fabs(p.x) < KGL_GEOMETRY_TOLERANCE && fabs(p.y) < KGL_GEOMETRY_TOLERANCE &&
           fabs(p.z) < KGL_GEOMETRY_TOLERANCE;
}

/* Cosines that rounding pushes past +-1 would give a non-number arc cosine. */
static double clamped_acos(double c)
{
    if (c > 1.0)
        c = 1.0;
    if (c < -1.0)
        c = -1.0;
    return acos(c);
}

/* ---- vector operations ---------------------------------------------------------------- */

KGL_Point kgl_point_scale(double s, const KGL_Point &p)
{
    KGL_Point r = {s * p.x, s * p.y, s * p.z};
    return r;
}

KGL_Point kgl_point_add(const KGL_Point &p, const KGL_Point &q)
{
    KGL_Point r = {p.x + q.x, p.y + q.y, p.z + q.z};
    return r;
}

KGL_Point kgl_point_sub(const KGL_Point &p, const KGL_Point &q)
{
    KGL_Point r = {p.x - q.x, p.y - q.y, p.z - q.z};
    return r;
}

KGL_Point kgl_point_cross(const KGL_Point &p, const KGL_Point &q)
{
    KGL_Point r = {p.y * q.z - p.z * q.y, p.z * q.x - p.x * q.z, p.x * q.y - p.y * q.x};
    return r;
}

void kgl_point_cross_to(const KGL_Point &p, const KGL_Point &q, KGL_Point &out)
{
    out = kgl_point_cross(p, q);
}

double kgl_point_dot(const KGL_Point &p, const KGL_Point &q)
{
    return p.x * q.x + p.y * q.y + p.z * q.z;
}

void kgl_point_dot_to(const KGL_Point &p, const KGL_Point &q, double &out)
{
    out = kgl_point_dot(p, q);
}

void kgl_point_copy(const KGL_Point &source, KGL_Point &destination)
{
    destination = source;
}

double kgl_point_distance(const KGL_Point &p, const KGL_Point &q)
{
    return length_of(kgl_point_sub(p, q));
}

bool kgl_point_equal(const KGL_Point &p, const KGL_Point &q)
{
    // Componentwise within the tolerance, so the relation is not transitive: 0, 0.6e-10 and
    // 1.2e-10 are equal in pairs along the chain while the two ends are not.
    return fabs(p.x - q.x) < KGL_GEOMETRY_TOLERANCE && fabs(p.y - q.y) < KGL_GEOMETRY_TOLERANCE &&
           fabs(p.z - q.z) < KGL_GEOMETRY_TOLERANCE;
}

double kgl_components_angle(double ux, double uy, double uz, double vx, double vy, double vz)
{
    double lu = sqrt(ux * ux + uy * uy + uz * uz);
    // The negated test also returns 0 for a length that is not a number.
    if (!(lu > KGL_ANGLE_LENGTH_GUARD))
        return 0.0;
    double lv = sqrt(vx * vx + vy * vy + vz * vz);
    if (!(lv > KGL_ANGLE_LENGTH_GUARD))
        return 0.0;
    // Each vector is normalised before the dot product: u = (1, 0, 0) and v = (0, 2, 0) give c = 0
    // and the angle pi / 2.
    double c = (ux / lu) * (vx / lv) + (uy / lu) * (vy / lv) + (uz / lu) * (vz / lv);
    return clamped_acos(c);
}

double kgl_point_angle(const KGL_Point &p, const KGL_Point &q)
{
    return kgl_components_angle(p.x, p.y, p.z, q.x, q.y, q.z);
}

double kgl_segment_angle(const KGL_Segment &s1, const KGL_Segment &s2)
{
    // Directions run from start to end, so reversing one segment turns an angle a into pi - a.
    KGL_Point u = kgl_point_sub(s1.end, s1.start);
    KGL_Point v = kgl_point_sub(s2.end, s2.start);
    return kgl_point_angle(u, v);
}

KGL_Point kgl_point_circumcentre(const KGL_Point &a, const KGL_Point &b, const KGL_Point &c)
{
    const KGL_Point *corners[3] = {&a, &b, &c};
    KGL_Matrix points(3, 3);
    for (int i = 0; i < 3; i++) {
        points(i, 0) = corners[i]->x;
        points(i, 1) = corners[i]->y;
        points(i, 2) = corners[i]->z;
    }
    /* Rows of the frame: e1, e2 in the plane, n normal to it. */
    KGL_Matrix frame = kgl_frame_of_points(points);
    // Multiplying the row points by the inverse frame gives each corner's local coordinates:
    // columns 0 and 1 lie in the plane, column 2 runs along the normal.
    kgl_matrix_assign(points, kgl_matrix_mul(points, kgl_matrix_inverse(frame)));

    // Determinant form of the plane circumcentre with w = u^2 + v^2: u = det R / (2 det S) and v =
    // -det Q / (2 det S); local corners (0,0), (2,0), (0,2) give det S = 4, det R = 8, det Q = -8
    // and the centre (1, 1).
    KGL_Matrix s(3, 3), r(3, 3), q(3, 3);
    for (int i = 0; i < 3; i++) {
        double u = kgl_matrix_value(points, i, 0);
        double v = kgl_matrix_value(points, i, 1);
        double w = u * u + v * v;
        s(i, 0) = u;
        s(i, 1) = v;
        s(i, 2) = 1.0;
        r(i, 0) = w;
        r(i, 1) = v;
        r(i, 2) = 1.0;
        q(i, 0) = w;
        q(i, 1) = u;
        q(i, 2) = 1.0;
    }
    double ds = kgl_matrix_determinant(s);
    KGL_Vector local(3);
    local[0] = kgl_matrix_determinant(r) / (2.0 * ds);
    local[1] = kgl_matrix_determinant(q) / (-2.0 * ds);
    // The three corners share the normal coordinate, so corner 0's value keeps the centre in their
    // plane; multiplying by the frame returns to world coordinates.
    local[2] = kgl_matrix_value(points, 0, 2);
    KGL_Vector world = kgl_vector_mul_matrix(local, frame);
    KGL_Point centre = {world[0], world[1], world[2]};
    return centre;
}

/* ---- triangle and line routines -------------------------------------------------------- */

void kgl_triangle_normal(const KGL_Point *triangle, KGL_Point &out)
{
    // Right-handed on the corner order: the corners (0,0,0), (1,0,0), (0,1,0) give the normal
    // (0,0,1).
    KGL_Point n = kgl_point_cross(kgl_point_sub(triangle[1], triangle[0]),
                                  kgl_point_sub(triangle[2], triangle[0]));
    double length = length_of(n);
    // A degenerate triangle returns the default point without dividing.
    if (length == 0.0) {
        out = KGL_Point();
        return;
    }
    KGL_Point unit = {n.x / length, n.y / length, n.z / length};
    out = unit;
}

bool kgl_line_line_closest_points(const KGL_Point &p1, const KGL_Point &p2,
                                  const KGL_Point &p3, const KGL_Point &p4, KGL_Point &pa,
                                  KGL_Point &pb, double &mua, double &mub)
{
    // A line given by two near-equal points has no direction, so the function returns false with
    // the outputs unwritten.
    KGL_Point p43 = kgl_point_sub(p4, p3);
    if (near_zero(p43))
        return false;
    KGL_Point p21 = kgl_point_sub(p2, p1);
    if (near_zero(p21))
        return false;
    KGL_Point p13 = kgl_point_sub(p1, p3);
    double d1343 = kgl_point_dot(p13, p43);
    double d4321 = kgl_point_dot(p43, p21);
    double d1321 = kgl_point_dot(p13, p21);
    double d4343 = kgl_point_dot(p43, p43);
    double d2121 = kgl_point_dot(p21, p21);
    // denom is |p21|^2 |p43|^2 - (p43 . p21)^2, which is 0 for parallel lines.
    double denom = d2121 * d4343 - d4321 * d4321;
    if (fabs(denom) < KGL_GEOMETRY_TOLERANCE)
        return false;
    // a and b are line parameters: pa = p1 + a (p2 - p1) and pb = p3 + b (p4 - p3); they are not
    // limited to 0..1, so the points may lie beyond the given pairs.
    double a = (d1343 * d4321 - d1321 * d4343) / denom;
    double b = (d1343 + d4321 * a) / d4343;
    pa = kgl_point_add(p1, kgl_point_scale(a, p21));
    pb = kgl_point_add(p3, kgl_point_scale(b, p43));
    mua = a;
    mub = b;
    return true;
}

bool kgl_line_triangle_plane_intersection(const KGL_Point &a, const KGL_Point &b,
                                          const KGL_Point *triangle, KGL_Point &point,
                                          double &t)
{
    KGL_Point n;
    kgl_triangle_normal(triangle, n);
    KGL_Point direction = kgl_point_sub(b, a);
    // A direction perpendicular to the normal runs parallel to the plane and gives false.
    double denom = kgl_point_dot(n, direction);
    if (fabs(denom) < KGL_GEOMETRY_TOLERANCE)
        return false;
    // s is 0 at a and 1 at b; the point lies on the triangle's plane but may be outside the
    // triangle and outside the span from a to b.
    double s = kgl_point_dot(n, kgl_point_sub(triangle[0], a)) / denom;
    t = s;
    point = kgl_point_add(a, kgl_point_scale(s, direction));
    return true;
}

bool kgl_triangles_parallel(const KGL_Point *triangle1, const KGL_Point *triangle2)
{
    KGL_Point na, nb;
    kgl_triangle_normal(triangle1, na);
    kgl_triangle_normal(triangle2, nb);
    // Unit normals that point in opposite directions also give a zero cross product, so triangles
    // facing away from each other still count as parallel.
    return near_zero(kgl_point_cross(na, nb));
}

double kgl_point_segment_distance(const KGL_Point &p, const KGL_Point &a, const KGL_Point &b)
{
    const KGL_Point d = kgl_point_sub(b, a);
    const KGL_Point u = kgl_point_sub(p, a);
    const double dd = kgl_point_dot(d, d);
    // The projection parameter is clamped to the segment, and a == b gives dd 0 and the distance
    // to a; for example a = (0,0,0), b = (2,0,0) and p = (3,1,0) give t = 1.5, clamped to 1, and
    // the distance sqrt 2.
    double t = dd > 0.0 ? kgl_point_dot(u, d) / dd : 0.0;
    if (t < 0.0)
        t = 0.0;
    if (t > 1.0)
        t = 1.0;
    return length_of(kgl_point_sub(u, kgl_point_scale(t, d)));
}

double kgl_polygon_longest_edge(const KGL_Point *points, int n)
{
    double longest = 0.0;
    // The n > 1 condition leaves 0 for fewer than two points; with two points the one edge is
    // measured twice.
    for (int i = 0; n > 1 && i < n; i++) {
        const double l = kgl_point_distance(points[i], points[(i + 1) % n]);
        if (l > longest)
            longest = l;
    }
    return longest;
}

/* True when p lies within the relative tolerance of the polygon's outline. */
static bool on_outline(const KGL_Point &p, const KGL_Point *points, int n)
{
    // The reach scales with the polygon, so the same test serves small and large outlines.
    const double reach = KGL_RELATIVE_TOLERANCE * kgl_polygon_longest_edge(points, n);
    for (int i = 0; i < n; i++)
        if (kgl_point_segment_distance(p, points[i], points[(i + 1) % n]) <= reach)
            return true;
    return false;
}

bool kgl_point_in_polygon(const KGL_Point &p, const KGL_Point *points, int n)
{
    if (n <= 0)
        return false;
    // Sums the angle each edge subtends at p; a point inside a planar polygon sees a full turn,
    // for example the centre of a unit square sees four right angles.
    double sum = 0.0;
    for (int i = 0; i < n; i++) {
        KGL_Point a = kgl_point_sub(points[i], p);
        KGL_Point b = kgl_point_sub(points[(i + 1) % n], p);
        // Example: p 1e-6 from one vertex and 1e-5 from the next gives m = 1e-11, below the
        // tolerance, so p counts as inside.
        double m = length_of(a) * length_of(b);
        /* p sits at a vertex (the test is on the product of the two distances). */
        if (m < KGL_GEOMETRY_TOLERANCE)
            return true;
        sum += clamped_acos(kgl_point_dot(a, b) / m);
    }
    // Points outside the polygon, or off its plane, see less than a full turn.
    if (fabs(sum - KGL_FULL_TURN) < KGL_GEOMETRY_TOLERANCE)
        return true;
    /* Next to an edge the arc cosine of a cosine near -1 loses half its digits, so the
     * sum misses 2 pi there although p is inside: the outline decides. */
    return on_outline(p, points, n);
}

bool kgl_point_in_triangle_plane(const KGL_Point &p, const KGL_Point *triangle,
                                 double &distance)
{
    KGL_Point n;
    kgl_triangle_normal(triangle, n);
    // kgl_triangle_normal returns a unit normal, so r is 1 and d is the signed distance from the
    // plane, positive on the normal's side; an r of 0 marks a degenerate triangle.
    double r = length_of(n);
    if (r == 0.0) {
        distance = 0.0;
        return false;
    }
    double d = kgl_point_dot(n, kgl_point_sub(p, triangle[0])) / r;
    distance = d;
    return fabs(d) < KGL_GEOMETRY_TOLERANCE;
}
