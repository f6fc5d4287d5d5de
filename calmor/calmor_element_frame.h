/*
 * calmor_element_frame.h -- geometry of line and triangle elements: the element frame
 * (rotation from global to element coordinates, first axis along the first edge), local
 * node coordinates and the Heron area, in two forms: KGL_Matrix operations
 * (kfl_segment_frame and its neighbours) and fixed-array forms that give the same
 * numbers bit for bit without the heap and serve the element loops.
 * Degenerate elements are not detected here: coincident nodes give the zero segment
 * frame, a collinear triangle non-finite numbers.
 */
#ifndef CALMOR_ELEMENT_FRAME_H
#define CALMOR_ELEMENT_FRAME_H

#include "kgl_matrix.h"

/* ---- KGL_Matrix forms ----------------------------------------------------------------- */

/* 3 x 3 rotation from global to element coordinates of a segment (2 x 3 coordinates);
 * first row along node 0 -> 1; the zero matrix for a segment of length 0. */
KGL_Matrix kfl_segment_frame(const KGL_Matrix &coordinates);

/* 3 x 3 rotation of a triangle (3 x 3 coordinates): rows e1, e2, unit normal. */
KGL_Matrix kfl_triangle_frame(const KGL_Matrix &coordinates);

/* coordinates times frame-transposed: row k is the frame applied to node k. */
KGL_Matrix kfl_frame_apply(const KGL_Matrix &frame, const KGL_Matrix &coordinates);

/* 2 x 1 local x of a segment's nodes; inverse_frame receives the frame's inverse. */
KGL_Matrix kfl_segment_local_coordinates(const KGL_Matrix &coordinates,
                                         KGL_Matrix &inverse_frame);

/* 3 x 2 local x, y of a triangle's nodes; inverse_frame receives the frame's inverse. */
KGL_Matrix kfl_triangle_local_coordinates(const KGL_Matrix &coordinates,
                                          KGL_Matrix &inverse_frame);

/* Area of a triangle (3 x 3 or 3 x 2 coordinates) by Heron's formula (m2). */
double kfl_triangle_area(const KGL_Matrix &coordinates);

/* ---- fixed-array forms ---------------------------------------------------------------- */

/* The six axis rotations that a segment frame takes for +x, -x, +y, -y, +z, -z,
 * computed once per element loop. */
struct CalmorAxisFrames {
    double frame[6][3][3];
};

/* Fills the six axis frames from kgl_rotation_matrix. */
void calmor_axis_frames(CalmorAxisFrames &axes);

/* The segment frame of nodes x0, x1 (as kfl_segment_frame). */
void calmor_segment_frame(const CalmorAxisFrames &axes, const double x[2][3], double r[3][3]);

/* Local x of the two nodes (as kfl_segment_local_coordinates); when axis is not null it
 * receives column 0 of the inverse frame (the element axis in global coordinates). */
void calmor_segment_local(const CalmorAxisFrames &axes, const double x[2][3], double xl[2],
                          double *axis);

/* Local x, y of the three nodes (as kfl_triangle_local_coordinates); when inverse is not
 * null it receives the inverse frame. */
void calmor_triangle_local(const double x[3][3], double xl[3][2], double (*inverse)[3]);

/* Heron area (as kfl_triangle_area) of three points with z given; planar callers pass 0. */
double calmor_heron_area(const double p[3][3]);

#endif
