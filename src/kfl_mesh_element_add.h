/*
 * kfl_mesh_element_add.h -- addition of one face, line or point element to a mesh unless
 * an element of the same kind over the same nodes (in any order) is already there.  The
 * new element is appended, so it takes the element count before the call as its id and
 * every existing id stays.  A call with a node id that is not a row of nodes changes
 * nothing.  Only the face addition prints (the face-neighbour search it runs).
 * Neither program (calmor, ostrel) calls these operations.
 */
#ifndef KFL_MESH_ELEMENT_ADD_H
#define KFL_MESH_ELEMENT_ADD_H

struct KFL_Mesh;

/* Appends the triangle (a, b, c) unless a face holds a, b and c in some columns.  The
 * face neighbours are computed afresh (printing progress) and the face joins the last
 * group row listing its neighbour 0, else 1, else 2, else row 0, at the end of the row;
 * the group matrix widens by one column of -1 when the row has at most one free column.
 * When the mesh had no face, or has faces but no face group, the face-group table becomes
 * the single group of id 1, name "1" and thickness 0 (dropping any earlier groups, which
 * then listed no face).  unchanged becomes false when the face is added. */
void kfl_mesh_face_add(KFL_Mesh &mesh, int a, int b, int c);

/* Appends the line (a, b) unless a line holds a and b, in a new group row G (the group
 * count before the call) of id G, one member, name G + 1 in decimal and cross-section
 * area 0; the group matrix keeps its width but has at least 3 columns, new cells -1.
 * unchanged becomes false when the line is added. */
void kfl_mesh_line_add(KFL_Mesh &mesh, int a, int b);

/* Appends the point element (a) unless a point element holds a, in a new group row as
 * for lines, with volume 0.  unchanged becomes false when the point is added. */
void kfl_mesh_point_add(KFL_Mesh &mesh, int a);

#endif
