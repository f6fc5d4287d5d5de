/*
 * kgl_point.h -- the point and the segment of the value layer.
 * A point is three doubles and serves as a position and as a direction or normal
 * vector alike; no unit is attached.  A segment is two points, its direction is
 * end - start.  Both are plain values: copies are ordinary value copies.
 * Arithmetic on points lives in kgl_geometry.h, intersections in kgl_intersect.h.
 */
#ifndef KGL_POINT_H
#define KGL_POINT_H

/* A point or 3-vector; the default point is (0, 0, 0). */
struct KGL_Point {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

/* A segment from start to end; the default segment has both ends at the origin. */
struct KGL_Segment {
    KGL_Point start;
    KGL_Point end;
};

#endif
