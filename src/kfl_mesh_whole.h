/*
 * kfl_mesh_whole.h -- operations on a whole mesh at once: appending a second mesh,
 * removing the nodes that no element uses, scaling and rotating.  They print nothing and
 * report nothing; each leaves unchanged false when it has changed the record.  Coincident
 * nodes are merged in kfl_mesh_merge.h, groups are deleted and merged in
 * kfl_mesh_group_edit.h.
 * Neither program (calmor, ostrel) calls these operations.
 */
#ifndef KFL_MESH_WHOLE_H
#define KFL_MESH_WHOLE_H

struct KFL_Mesh;

/* Appends the nodes, elements, groups, names, per-group values, neighbour tables and
 * face normals of second below those of mesh (row appends: an empty table of mesh
 * becomes a copy of second's, a wider table widens mesh's, new cells 0).  The appended
 * rows are renumbered to mesh's rows: node ids of the appended elements grow by mesh's
 * node count, members of the appended groups by mesh's element count of the kind, and
 * neighbour ids of 0 or more by mesh's face or body count when the combined flag is set.
 * Each neighbour flag becomes the and of both flags.  Group ids are kept, also where they
 * repeat ids of mesh.  Nodes are not merged; file name, title and comment stay.  second
 * may be mesh itself.  unchanged becomes false. */
void kfl_mesh_append(KFL_Mesh &mesh, const KFL_Mesh &second);

/* Deletes every node that no body, face, line or point uses and renumbers the node ids of
 * all elements; the kept nodes keep their order.  A node id outside the node rows marks
 * nothing and becomes -1.  Without elements every node goes (nodes 0 x 0).  Groups,
 * neighbours and face normals are untouched.  unchanged becomes false. */
void kfl_mesh_remove_unused_nodes(KFL_Mesh &mesh);

/* Multiplies every coordinate by s, every face thickness by s, every line cross-section
 * area by s * s and every point volume by s * s * s.  For s exactly 1 nothing happens;
 * otherwise unchanged becomes false. */
void kfl_mesh_scale(KFL_Mesh &mesh, double s);

/* Rotates every node about the origin: about x by a, then about y by b (x becomes
 * cos b x - sin b z), then about z by c; angles in degrees.  For three angles of exactly 0
 * nothing happens; otherwise unchanged becomes false.  face_normals is not rotated. */
void kfl_mesh_rotate(KFL_Mesh &mesh, double a, double b, double c);

#endif
