/*
 * kfl_mesh_check.h -- checks and neighbour queries on the triangles of a mesh: faces
 * whose vertices coincide, inconsistencies of the face-neighbour matrix, the other two
 * neighbours of a face, the relinking of two faces in place of a third, and the test of
 * whether two neighbouring faces meet at a smooth or a sharp edge.  Face ids are rows of
 * faces_all; an id outside the faces, or a neighbour entry outside -1 .. nf - 1, is never
 * followed (each function says what it gives then).  Nothing here prints.  The neighbour
 * matrix itself is computed in kfl_mesh_neighbors.h.
 * Neither program (calmor, ostrel) calls these operations.
 */
#ifndef KFL_MESH_CHECK_H
#define KFL_MESH_CHECK_H

#include "kgl_vector.h"

struct KFL_Mesh;

/* Resizes flags to the face count and sets flags[i] to 1 for every degenerate face i,
 * 0 for the others.  A face is degenerate when two of its node ids are equal, when two
 * of its vertices have exactly equal coordinates (no tolerance; a coordinate that is not
 * a number never compares equal), or when a node id is not a row of nodes.  Three
 * distinct collinear vertices are not degenerate.  True when no face is degenerate
 * (also for a mesh without faces). */
bool kfl_mesh_find_degenerate_faces(const KFL_Mesh &mesh, KGL_IntegerVector &flags);

/* Checks faces_neighbors.  When faces_neighbors_computed is false: false at once, flags
 * untouched.  Otherwise flags is resized to the face count and flags[i] set to 1 for
 * every face i that: lists a neighbour m whose row does not list i (m is flagged too);
 * lists one neighbour twice (-1 aside); lists itself; lists an id outside -1 .. nf - 1;
 * or has no row in faces_neighbors.  -1 (an open edge) is never flagged.  True when no
 * face is flagged. */
bool kfl_mesh_check_face_neighbors(const KFL_Mesh &mesh, KGL_IntegerVector &flags);

/* The two entries of face f's neighbour row that follow neighbour m cyclically: for m in
 * column k, first := column k + 1 and second := column k + 2 (modulo 3); the columns are
 * tried in the order 0, 1, 2 and the first holding m decides, also for m = -1.  Both are
 * -1 when no column holds m or f has no neighbour row. */
void kfl_mesh_face_other_neighbors(const KFL_Mesh &mesh, int f, int m, int &first, int &second);

/* Makes f1 and f2 neighbours in place of the face o: the first column of f1's row that
 * holds o gets f2 and the first column of f2's row that holds o gets f1.  A face that is
 * -1, outside the neighbour rows or without o in its row is left alone; f2 = -1 thus
 * clears o from f1's row.  unchanged becomes false when a row was written;
 * faces_neighbors_computed stays. */
void kfl_mesh_face_replace_neighbor(KFL_Mesh &mesh, int o, int f1, int f2);

/* False when faces a and b are neighbours (either row lists the other) and the angle
 * between their unit normals, in degrees, exceeds 110 or limit (both strict), or is not a
 * number (a face of zero area has no normal); otherwise true, also for faces that are not
 * neighbours or not faces of the mesh.  The cosine is clamped to [-1, 1]. */
bool kfl_mesh_edge_is_smooth(const KFL_Mesh &mesh, int a, int b, double limit);

#endif
