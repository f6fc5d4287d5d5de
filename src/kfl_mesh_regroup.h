/*
 * kfl_mesh_regroup.h -- regrouping of faces into smooth regions: faces connected across
 * the face-neighbour matrix where every step turns the unit normal by no more than a limit
 * in degrees.  The two regrouping operations fill face_normals, rebuild the whole
 * face-group table (ids, names, thickness 0) and delete the groups left empty with
 * kfl_mesh_face_group_delete (kfl_mesh_group_edit.h).  The region growing is iterative,
 * so a region of any size ends.  A face without a defined normal (collinear or coincident
 * vertices) makes an angle of 0 with every neighbour.
 * Neither program (calmor, ostrel) calls these operations.
 */
#ifndef KFL_MESH_REGROUP_H
#define KFL_MESH_REGROUP_H

#include "kgl_vector.h"

struct KFL_Mesh;

/* Grows the region of face f: with L := labels[f], every face reachable from f by steps
 * to a neighbour whose normal (row of face_normals) makes an angle of at most limit
 * degrees with the normal of the face stepped from, without entering a face that held L
 * before, gets label L (whatever label it had).  An angle that is not a number does not
 * pass.  Nothing happens when f is not a face, or when labels or face_normals lack a row
 * per face; neighbour entries that are not faces are passed over. */
void kfl_mesh_flood_by_angle(const KFL_Mesh &mesh, double limit, int f, KGL_IntegerVector &labels);

/* Moves the smooth region around face s into a new group.  Computes the face neighbours
 * when they are not computed, fills face_normals, then rebuilds the face-group table with
 * one row more than it had: every face stays in the last row that listed it, except the
 * faces of the region of s, which go to the new last row; rows are named "Face_%d" with
 * row index + 1, ids are the row indices, members ascend, thicknesses are 0, and empty rows
 * are deleted from the last to the first.  Nothing happens when s is not a face.
 * unchanged becomes false. */
void kfl_mesh_face_group_by_angle(KFL_Mesh &mesh, int s, double limit);

/* Replaces all face groups by one group per smooth region, numbered in the order of their
 * lowest face id, named "%d" with row index + 1, ids the row indices, thickness 0.
 * Computes the face neighbours when they are not computed and fills face_normals.  A mesh
 * without faces ends with an empty face-group table.  unchanged becomes false. */
void kfl_mesh_face_groups_by_angle(KFL_Mesh &mesh, double limit);

#endif
