/*
 * kfl_mesh_measure.h -- geometric measures of mesh elements read from the node
 * coordinates: midpoint and length of a line, centroid, area and unit normal of a
 * triangle, centroid and signed volume of a tetrahedron, their sums over a group or a
 * whole kind, and the mean unit normal of a face group.  Nothing here changes the mesh
 * or prints.  Element ids and group rows are not checked; a 0 x 0 table reads as 0, so
 * a group row of a kind without groups gives 0.  Vectors are new (x, y, z) vectors.
 */
#ifndef KFL_MESH_MEASURE_H
#define KFL_MESH_MEASURE_H

#include "kgl_vector.h"

struct KFL_Mesh;

/* Midpoint of line e. */
KGL_Vector kfl_mesh_line_center(const KFL_Mesh &mesh, int e);

/* Length of line e. */
double kfl_mesh_line_length(const KFL_Mesh &mesh, int e);

/* Sum of the lengths of the members of row g of line_groups; 0 for an empty group. */
double kfl_mesh_line_group_length(const KFL_Mesh &mesh, int g);

/* Sum of the lengths of all lines; 0 without lines. */
double kfl_mesh_lines_length(const KFL_Mesh &mesh);

/* Centroid of triangle f: the mean of its three vertices. */
KGL_Vector kfl_mesh_face_center(const KFL_Mesh &mesh, int f);

/* Area of triangle f by Heron's formula; a radicand that rounds below 0 (collinear
 * vertices) counts as 0, so the area of a degenerate triangle is 0. */
double kfl_mesh_face_area(const KFL_Mesh &mesh, int f);

/* Sum of the areas of the members of row g of face_groups; 0 for an empty group. */
double kfl_mesh_face_group_area(const KFL_Mesh &mesh, int g);

/* Sum of the areas of all faces; 0 without faces. */
double kfl_mesh_faces_area(const KFL_Mesh &mesh);

/* Unit normal (P1 - P0) x (P2 - P0) / |...| of triangle f: toward the side from which
 * the vertices 0, 1, 2 appear counter-clockwise.  Not a number in every component for a
 * triangle of zero area. */
KGL_Vector kfl_mesh_face_normal(const KFL_Mesh &mesh, int f);

/* The same vector as kfl_mesh_face_normal. */
KGL_Vector kfl_mesh_get_face_normal(const KFL_Mesh &mesh, int f);

/* Mean of the unit normals of the members of row g of face_groups, not normalised
 * again (shorter than 1 when the normals differ); not a number in every component for
 * an empty group. */
KGL_Vector kfl_mesh_face_group_normal(const KFL_Mesh &mesh, int g);

/* Centroid of tetrahedron b: the mean of its four vertices. */
KGL_Vector kfl_mesh_body_center(const KFL_Mesh &mesh, int b);

/* Signed volume of tetrahedron b, ((P1 - P0) . ((P2 - P0) x (P3 - P0))) / 6 from the
 * determinant of the 4 x 4 matrix of rows (1, xk, yk, zk): positive when P0, P1, P2
 * appear counter-clockwise seen from P3. */
double kfl_mesh_body_volume(const KFL_Mesh &mesh, int b);

/* Sum of the absolute volumes of the members of row g of body_groups, so that the
 * orientation of the tetrahedra does not matter; 0 for an empty group. */
double kfl_mesh_body_group_volume(const KFL_Mesh &mesh, int g);

/* Sum of the absolute volumes of all tetrahedra; 0 without bodies. */
double kfl_mesh_bodies_volume(const KFL_Mesh &mesh);

#endif
