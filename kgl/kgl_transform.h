/*
 * kgl_transform.h -- 3-D transformation matrices (4 x 4 homogeneous identity, translation,
 * scaling and rotation; 3 x 3 rotations from three angles or about an axis) and
 * orthonormal frames of a triangle or of a direction.
 * Column vectors: a point p maps to M p; in a 4 x 4 matrix the translation stands in
 * column 3 and row 3 is (0, 0, 0, 1).  Angles are in degrees.  Every result is a new
 * dense matrix or 3-element vector owned by the caller; arguments are not checked.
 */
#ifndef KGL_TRANSFORM_H
#define KGL_TRANSFORM_H

#include "kgl_matrix.h"
#include "kgl_vector.h"

/* The 4 x 4 identity. */
KGL_Matrix kgl_identity_matrix4();

/* The 3-element vector (x, y, z). */
KGL_Vector kgl_translation_vector(double x, double y, double z);

/* The 4 x 4 identity with (0,3) = x, (1,3) = y, (2,3) = z. */
KGL_Matrix kgl_translation_matrix4(double x, double y, double z);

/* The 3-element vector (x, y, z), exactly as kgl_translation_vector. */
KGL_Vector kgl_scaling_vector(double x, double y, double z);

/* The 4 x 4 matrix with diagonal (x, y, z, 1), all else 0. */
KGL_Matrix kgl_scaling_matrix4(double x, double y, double z);

/* The 3 x 3 rotation (Rz Ry) Rx for the angles ax, ay, az (degrees) about x, y and z:
 * applied to a column vector it turns about x first, then y, then z.  Degrees become
 * radians by the factor 0.01745329277777778 (3.1415927 / 180).  Rx and Rz turn
 * counter-clockwise seen from the positive axis; Ry has the opposite sense (element (0,2)
 * is -sin, (2,0) is +sin).  All three angles exactly 0 give the exact identity. */
KGL_Matrix kgl_rotation_matrix(double ax, double ay, double az);

/* 4 x 4: kgl_rotation_matrix(ax, ay, az) in rows and columns 0-2, (3,3) = 1, all else 0. */
KGL_Matrix kgl_rotation_matrix4(double ax, double ay, double az);

/* The 3 x 3 axis-angle rotation by angle (degrees) about the first three elements of
 * axis, used as given: a rotation only when the axis has unit length. */
KGL_Matrix kgl_axis_rotation_matrix(double angle, const KGL_Vector &axis);

/* The right-handed frame of the triangle whose points are the rows 0-2 (x, y, z in
 * columns 0-2) of points: rows e1 = unit (p1 - p0), e2 = n x e1, n = unit normal
 * (p1 - p0) x (p2 - p0).  Coincident or collinear points give NaN entries. */
KGL_Matrix kgl_frame_of_points(const KGL_Matrix &points);

/* The right-handed frame whose first row is the unit direction n (first three elements of
 * direction), then e1 and e2 with n x e1 = e2; the auxiliary axis is x when |n.x| < 1e-10,
 * else y when |n.y| < 1e-10, else z.  Components of magnitude at most 1e-10 are set to 0.
 * A direction shorter than 1e-10 gives the identity. */
KGL_Matrix kgl_frame_of_normal(const KGL_Vector &direction);

#endif
