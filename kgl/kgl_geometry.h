/*
 * kgl_geometry.h -- vector arithmetic on points, angles, the circumcentre, and the
 * triangle and line primitives under the intersection routines of kgl_intersect.h.
 * A triangle is three consecutive points p0, p1, p2 (for example the first three
 * points of a facet); a polygon is a point array with a count.  Angles are radians.
 * Tolerances are absolute (1e-10 for the tests, 1e-19 for the angle's length guard),
 * except where a point meets a shape's outline: there a distance relative to the
 * shape's size decides (KGL_RELATIVE_TOLERANCE), so the answer does not depend on the
 * units.  Nothing here prints or allocates beyond the call; degenerate input gives
 * false, the zero vector or 0 as stated.
 * No caller in either program: its users (kgl_intersect.h among them) are all uncalled.
 */
#ifndef KGL_GEOMETRY_H
#define KGL_GEOMETRY_H

#include "kgl_point.h"

/* Fraction of a polygon's longest edge within which a point counts as lying on its
 * outline (an edge or a vertex).  Rounding of an angle sum next to an edge reaches
 * about 5e-7 of the edge's length; this covers it. */
const double KGL_RELATIVE_TOLERANCE = 1e-6;

/* ---- vector operations ---------------------------------------------------------------- */

/* (s px, s py, s pz). */
KGL_Point kgl_point_scale(double s, const KGL_Point &p);

/* p + q. */
KGL_Point kgl_point_add(const KGL_Point &p, const KGL_Point &q);

/* p - q. */
KGL_Point kgl_point_sub(const KGL_Point &p, const KGL_Point &q);

/* The cross product p x q. */
KGL_Point kgl_point_cross(const KGL_Point &p, const KGL_Point &q);

/* Writes p x q into out. */
void kgl_point_cross_to(const KGL_Point &p, const KGL_Point &q, KGL_Point &out);

/* The dot product p . q. */
double kgl_point_dot(const KGL_Point &p, const KGL_Point &q);

/* Writes p . q into out. */
void kgl_point_dot_to(const KGL_Point &p, const KGL_Point &q, double &out);

/* destination := source. */
void kgl_point_copy(const KGL_Point &source, KGL_Point &destination);

/* The Euclidean distance of p and q. */
double kgl_point_distance(const KGL_Point &p, const KGL_Point &q);

/* True when every coordinate of p and q differs by strictly less than 1e-10; a
 * non-number difference gives false. */
bool kgl_point_equal(const KGL_Point &p, const KGL_Point &q);

/* The angle between u and v in radians, in [0, pi]: 0 when either length is not above
 * 1e-19 (a non-number length included); otherwise the arc cosine of the dot product of
 * the normalised vectors, the cosine limited to [-1, 1] so that nearly parallel or
 * opposite vectors give 0 or pi, never a non-number. */
double kgl_components_angle(double ux, double uy, double uz, double vx, double vy, double vz);

/* kgl_components_angle of p and q taken as vectors. */
double kgl_point_angle(const KGL_Point &p, const KGL_Point &q);

/* kgl_components_angle of the directions (end - start) of the two segments. */
double kgl_segment_angle(const KGL_Segment &s1, const KGL_Segment &s2);

/* The centre of the circle through a, b and c, computed in the triangle's own frame.
 * The points must be distinct and not collinear; collinear points give infinities or
 * non-numbers. */
KGL_Point kgl_point_circumcentre(const KGL_Point &a, const KGL_Point &b, const KGL_Point &c);

/* ---- triangle and line routines -------------------------------------------------------- */

/* Writes the unit normal (p1 - p0) x (p2 - p0) / |...| of the triangle into out; the
 * zero vector when the cross product has length exactly 0. */
void kgl_triangle_normal(const KGL_Point *triangle, KGL_Point &out);

/* Closest points of the line through p1 and p2 and the line through p3 and p4: pa on
 * the first line at parameter mua (0 at p1, 1 at p2), pb on the second at mub.  False,
 * outputs untouched, when either pair of points coincides within 1e-10 per component
 * or the lines are parallel (|d2121 d4343 - d4321^2| < 1e-10, absolute).  The distance
 * of pa and pb is not tested: skew lines give true. */
bool kgl_line_line_closest_points(const KGL_Point &p1, const KGL_Point &p2,
                                  const KGL_Point &p3, const KGL_Point &p4, KGL_Point &pa,
                                  KGL_Point &pb, double &mua, double &mub);

/* Where the line through a and b meets the plane of the triangle: point = a + t (b - a)
 * with t unlimited.  False, outputs untouched, when |n . (b - a)| < 1e-10 for the unit
 * normal n (a line parallel to the plane, or a degenerate triangle). */
bool kgl_line_triangle_plane_intersection(const KGL_Point &a, const KGL_Point &b,
                                          const KGL_Point *triangle, KGL_Point &point,
                                          double &t);

/* True when every component of the cross product of the two unit normals lies strictly
 * within 1e-10 of 0: equal or opposite normals, or a degenerate triangle.  Says nothing
 * about the distance of the planes. */
bool kgl_triangles_parallel(const KGL_Point *triangle1, const KGL_Point *triangle2);

/* Angle-sum test of p against the polygon of n points, p assumed in its plane: true at
 * once when the product of p's distances to two consecutive vertices is 0 or below 1e-10
 * times the square of the longest edge;
 * otherwise true when the angles the edges subtend at p (cosines limited to [-1, 1])
 * sum to within 1e-10 of 2 pi; otherwise true when p lies within KGL_RELATIVE_TOLERANCE
 * times the longest edge of an edge or a vertex (a point on an edge is inside both
 * faces that share it, whatever rounding does to the angle sum).  False for n <= 0. */
bool kgl_point_in_polygon(const KGL_Point &p, const KGL_Point *points, int n);

/* The distance of p from the segment from a to b (from a when they coincide). */
double kgl_point_segment_distance(const KGL_Point &p, const KGL_Point &a, const KGL_Point &b);

/* The length of the polygon's longest edge (the closing edge included); 0 for n <= 1. */
double kgl_polygon_longest_edge(const KGL_Point *points, int n);

/* Writes the signed distance of p from the triangle's plane (positive on the side the
 * normal points to) into distance; true when it is below 1e-10 in magnitude.  A
 * degenerate triangle gives distance 0 and false. */
bool kgl_point_in_triangle_plane(const KGL_Point &p, const KGL_Point *triangle,
                                 double &distance);

#endif
