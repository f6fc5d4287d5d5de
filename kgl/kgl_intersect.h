/*
 * kgl_intersect.h -- intersections of the value layer: segment against segment, line
 * and segment against a facet's triangle, against a facet's outline and a facet
 * group, point-on-segment and point-in-facet tests, and the overlap of two triangles.
 * Routines that take a facet use its first three points as a triangle and ignore the
 * rest; such a facet must hold at least three points.  Tolerances are the absolute
 * 1e-10 of kgl_geometry.h; parameter intervals [0, 1] include both ends.  Outputs
 * are written only on success unless a routine says otherwise.
 * No caller in either program: its one user, kfl_mesh_intersect.h, is itself uncalled.
 */
#ifndef KGL_INTERSECT_H
#define KGL_INTERSECT_H

#include "kgl_facet.h"
#include "kgl_list.h"

/* True when the two segments meet: their lines have closest points
 * (kgl_line_line_closest_points) at parameters within [0, 1] on both, and those
 * points lie within 1e-10 of each other per coordinate (skew segments do not meet).
 * point := the meeting point on segment 1. */
bool kgl_segment_intersection(const KGL_Segment &segment1, const KGL_Segment &segment2,
                              KGL_Point &point);

/* True when the line through the segment meets the facet's triangle (plane crossing,
 * then kgl_point_in_polygon).  t := the line parameter (0 at start, 1 at end, not
 * limited) whenever the plane is crossed, also when the point then falls outside;
 * point := the meeting point on success. */
bool kgl_line_facet_intersection(const KGL_Segment &segment, const KGL_Facet &facet,
                                 KGL_Point &point, double &t);

/* As kgl_line_facet_intersection, but true only for a parameter in [0, 1]; point is
 * written on success. */
bool kgl_segment_facet_intersection(const KGL_Segment &segment, const KGL_Facet &facet,
                                    KGL_Point &point);

/* True when the segment meets an edge of the facet's outline (kgl_segment_intersection
 * against edge i from point i to i + 1, then the closing edge).  False for a facet
 * without points. */
bool kgl_segment_facet_edges_intersection(const KGL_Segment &segment, const KGL_Facet &facet);

/* The first facet of the group, in index order, that the line through the segment
 * meets (kgl_line_facet_intersection): true with its point and t.  When none is met
 * the result is false, point is untouched and t holds what the last plane crossing
 * wrote (unchanged when no plane was crossed). */
bool kgl_segment_facet_group_intersection(const KGL_Segment &segment,
                                          const KGL_FacetGroup &group, KGL_Point &point,
                                          double &t);

/* The points where the triangles of the two facets intersect or overlap: the list is
 * cleared (count 0, kind 0); on true it holds the points of kgl_triangle_overlap as
 * kind 1 (points), in order.  False, list empty, when there is none. */
bool kgl_facet_intersection(const KGL_Facet &facet1, const KGL_Facet &facet2, KGL_List &list);

/* The points where triangle 1 (p0, p1, p2) and triangle 2 (q0, q1, q2) meet:
 * - all of p0, p1, p2 in triangle 2 (kgl_point_in_polygon): those three; else all of
 *   q0, q1, q2 in triangle 1: those three;
 * - parallel triangles (kgl_triangles_parallel): only when the planes coincide (the
 *   vertices of one triangle lie within 1e-10 of the plane of the other), the
 *   crossings of the nine edge pairs as points on triangle 1's edges; separate
 *   parallel planes give no point;
 * - otherwise the points where the edges of each triangle pass through the plane and
 *   the inside of the other;
 * the last two with duplicates dropped and with points that equal two or more of the
 * six vertices (shared vertices) dropped.  The array held by points is released with
 * delete[] first (pass null or an earlier result); points := a new array of the count
 * points (null when none), owned by the caller and released with delete[].  True when
 * count >= 1. */
bool kgl_triangle_overlap(const KGL_Point *triangle1, const KGL_Point *triangle2,
                          KGL_Point *&points, int &count);

/* When every component of (p - a) x (b - a) lies strictly within 1e-10 of 0 (p on the
 * line through a and b): ratio := |p - a| / |b - a| (unsigned; 0 when b equals a
 * exactly) and true.  Otherwise ratio := 0 and false. */
bool kgl_point_segment_ratio(const KGL_Point &p, const KGL_Point &a, const KGL_Point &b,
                             double &ratio);

/* True when the point lies on the line through the segment's ends. */
bool kgl_point_on_segment_line(const KGL_Point &point, const KGL_Segment &segment);

/* True when the point lies on the segment: on its line, not behind start, and with a
 * ratio of at most 1. */
bool kgl_point_on_segment(const KGL_Point &point, const KGL_Segment &segment);

/* True when the point lies within 1e-10 of the plane of the facet's triangle. */
bool kgl_point_in_facet_plane(const KGL_Point &point, const KGL_Facet &facet);

/* kgl_point_in_polygon of the point against the facet's triangle. */
bool kgl_point_in_facet(const KGL_Point &point, const KGL_Facet &facet);

#endif
