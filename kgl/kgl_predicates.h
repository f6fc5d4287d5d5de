/*
 * kgl_predicates.h -- geometric tests and intersections between the object layer's
 * records: points (vertex records), segments, triangles (facet records) and a segment
 * against a whole surface.  Every "counts as zero" decision follows the library
 * tolerance (kgl_libmgr.h), so the same call is exact or tolerant depending on the
 * process-wide tolerance mode; the point-in-triangle test uses no tolerance.  Points
 * are equal when kgl_vertexobj_equal says so.  Outputs are written to caller records;
 * "copy" means the whole vertex record, otherwise only x, y and z are written.
 * Nothing here prints or fails; degenerate input gives 0.
 * No caller in either program: only its test and a benchmark call it.
 */
#ifndef KGL_PREDICATES_H
#define KGL_PREDICATES_H

struct KGL_Object;
struct KGL_VertexObject;
struct KGL_SegmentObject;
struct KGL_FacetObject;
struct KGL_Surface;

/* 1 when a x b counts as zero. */
int kgl_vertexobj_parallel(const KGL_VertexObject *a, const KGL_VertexObject *b);

/* 1 when the directions P1 - P0 of both segments are parallel. */
int kgl_segmentobj_parallel(const KGL_SegmentObject *a, const KGL_SegmentObject *b);

/* 1 when the normals of both facets are parallel. */
int kgl_facetobj_parallel(const KGL_FacetObject *a, const KGL_FacetObject *b);

/* 1 when (P1 - P0) . n counts as zero (the segment is parallel to the plane). */
int kgl_segmentobj_parallel_facetobj(const KGL_SegmentObject *s, const KGL_FacetObject *f);

/* 1 when (p - F0) . n counts as zero. */
int kgl_point_in_facetobj_plane(const KGL_VertexObject *p, const KGL_FacetObject *f);

/* 1 when p equals a vertex of the triangle, or when its projection onto the plane
 * lies strictly inside (a point on an edge is outside).  No tolerance; allocates
 * nothing. */
int kgl_point_in_facetobj(const KGL_VertexObject *p, const KGL_FacetObject *f);

/* 1 when p equals P0 or P1 or (p - P0) x (P1 - P0) counts as zero. */
int kgl_point_on_segmentobj_line(const KGL_VertexObject *p, const KGL_SegmentObject *s);

/* 1 when p equals an end, or lies on the line and between the ends (a zero-length
 * segment holds every point). */
int kgl_point_on_segmentobj(const KGL_VertexObject *p, const KGL_SegmentObject *s);

/* Intersection of the line through the segment with the facet's plane: 0 when
 * n . (P1 - P0) counts as zero (nothing written); else writes t (unrestricted) and
 * the point P0 + t (P1 - P0) and returns 1.  Allocates nothing. */
int kgl_segmentobj_facet_plane_intersection(const KGL_SegmentObject *s,
                                            const KGL_FacetObject *f, double *t,
                                            KGL_VertexObject *point);

/* 1 when the line-plane intersection exists with 0 <= t <= 1; the point is written
 * whenever the intersection exists. */
int kgl_segmentobj_crosses_facetobj_plane(const KGL_SegmentObject *s,
                                          const KGL_FacetObject *f,
                                          KGL_VertexObject *point);

/* 1 when the line-plane intersection exists and its point passes
 * kgl_point_in_facetobj; t and the point are written whenever the plane is met.
 * Allocates nothing. */
int kgl_segmentobj_facetobj_intersection(const KGL_SegmentObject *s,
                                         const KGL_FacetObject *f, double *t,
                                         KGL_VertexObject *point);

/* Walks the surface from its first facet (moving its cursor) and returns 1 at the
 * first facet in list order that kgl_segmentobj_facetobj_intersection hits, 0 when
 * none does (also for an empty surface); t and the point are those of the last plane
 * intersection computed. */
int kgl_segmentobj_surface_intersection(const KGL_SegmentObject *s, KGL_Surface *surface,
                                        double *t, KGL_VertexObject *point);

/* Intersection of two segments in three dimensions.  0 with flags (0, 0) when either
 * length counts as zero or they do not meet.  Non-parallel segments meet when the
 * distance between their lines counts as zero and the closest points lie within
 * both segments: the point on a is written into p0 (coordinates), flags (1, 0).
 * Parallel segments meet only when colinear: the overlap's ends are copied into p0
 * and p1, flags (1, 1), or a single touching end into p0, flags (1, 0).
 * p0 and p1 are vertex handles the caller supplies. */
int kgl_segmentobj_intersection(const KGL_SegmentObject *a, const KGL_SegmentObject *b,
                                int flags[2], KGL_Object *p0, KGL_Object *p1);

/* Intersection points of a segment and a triangle.  A segment crossing the plane
 * within 0 <= t <= 1 gives its crossing point in p0 with flags (1, 0) when that lies
 * in the triangle, else 0.  A segment in the plane gives its part inside the
 * triangle: both ends when both are inside, else points from the edges (an edge
 * overlap's two points; an inside end and an edge point; two distinct edge points)
 * with flags (1, 1), or one point with flags (1, 0).  0 with flags (0, 0) otherwise. */
int kgl_segmentobj_facetobj_intersection_points(const KGL_SegmentObject *s,
                                                const KGL_FacetObject *f, int flags[2],
                                                KGL_Object *p0, KGL_Object *p1);

#endif
