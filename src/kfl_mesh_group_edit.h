/*
 * kfl_mesh_group_edit.h -- deletion of an element group with its elements, and merging
 * of two groups of one kind, for bodies, faces, lines and points.  A group is addressed
 * by its row in the kind's group matrix (0-based); the group ids in column 0 are labels
 * that no deletion or merge renumbers.  Names and per-group values follow their rows.
 * A row index outside the group matrix leaves the mesh as it was.  Nothing here prints
 * apart from the face-neighbour search that the face-group deletion runs.
 * Neither program (calmor, ostrel) calls these operations.
 */
#ifndef KFL_MESH_GROUP_EDIT_H
#define KFL_MESH_GROUP_EDIT_H

struct KFL_Mesh;

/* Deletes row g of the kind's group matrix, its name and its value, and every element
 * that the group lists; the remaining elements are renumbered without gaps in their old
 * order and every remaining group lists them under the new ids (a deleted element that
 * another group lists too leaves that group as well).  The matrix keeps its width unless
 * the deleted group was exactly as long as the width allows; then it narrows to 2 plus
 * the longest remaining group.  Deleting the only group leaves the group matrix 0 x 0.
 * Afterwards the nodes that no element uses are removed (kfl_mesh_whole.h); the face
 * variant first computes the face neighbours afresh (printing its progress); the body
 * variant carries bodies_neighbors over to the new body ids (a deleted neighbour becomes
 * -1) when it has a row per body.  A name list or value vector shorter than the group
 * matrix reads as empty names and 0 values.  unchanged becomes false. */
void kfl_mesh_body_group_delete(KFL_Mesh &mesh, int g);
void kfl_mesh_face_group_delete(KFL_Mesh &mesh, int g);
void kfl_mesh_line_group_delete(KFL_Mesh &mesh, int g);
void kfl_mesh_point_group_delete(KFL_Mesh &mesh, int g);

/* Merges row b of the kind's group matrix into row a: row a's members are followed by
 * row b's (neither sorted nor made unique), and row b's row, name and value go.  The
 * merged group keeps row a's id, name and value and ends in row a when a < b, in row
 * a - 1 otherwise.  The matrix widens to 2 plus the larger of its old member room and
 * the merged count, never narrower; cells that the merge rewrites beyond a row's
 * entries hold -9, while the other rows keep their old filler.  Elements, nodes and
 * neighbours are untouched.  a equal to b, or either outside the rows, changes nothing;
 * otherwise unchanged becomes false. */
void kfl_mesh_body_groups_merge(KFL_Mesh &mesh, int a, int b);
void kfl_mesh_face_groups_merge(KFL_Mesh &mesh, int a, int b);
void kfl_mesh_line_groups_merge(KFL_Mesh &mesh, int a, int b);
void kfl_mesh_point_groups_merge(KFL_Mesh &mesh, int a, int b);

#endif
