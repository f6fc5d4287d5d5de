/*
 * kfl_mesh_face_edit.h -- local edits of the triangles of a mesh: splitting a face and
 * its neighbour at the midpoint of the longer edge, deleting one face or every flagged
 * face, replacing a node in the fan of faces around a vertex, joining three faces around
 * a vertex into one, and marking the mesh as changed.  Face ids are rows of faces_all and
 * stay dense: a deletion renumbers the faces behind it.  A face id outside the faces
 * leaves the mesh as it was.  Group names, thicknesses and face_normals are never touched
 * here.  Only the single-face deletion prints (the face-neighbour search it runs).
 * Neither program (calmor, ostrel) calls these operations.
 */
#ifndef KFL_MESH_FACE_EDIT_H
#define KFL_MESH_FACE_EDIT_H

#include "kgl_vector.h"

struct KFL_Mesh;

/* Splits face f at the midpoint m of its longest edge (strict comparisons; ties go to
 * the edge opposite vertex 2) and the neighbour F across that edge at the same point.
 * The new node gets id N (the node count before the call); f keeps its id for the half
 * on the edge's first end and the other half gets id nf, F keeps its id for one half and
 * the other gets nf + 1.  The neighbour rows of the faces concerned are updated in
 * place, for F in either orientation; a neighbour F whose row does not list f is taken
 * as no neighbour.  Each new face joins the first group that lists the face it comes
 * from (none when that face is in no group), at the end of its members; the group matrix
 * becomes 2 plus the longest count wide.  When faces_neighbors is not computed for the
 * current faces it is computed first (printing its progress).  unchanged becomes false. */
void kfl_mesh_face_split(KFL_Mesh &mesh, int f);

/* Removes face f: the faces behind it move up by one, every group drops f (a group may
 * be left with count 0 and keeps its row) and lists the moved faces under their new ids,
 * the group matrix becomes 2 plus the longest count wide with -1 filler, and the face
 * neighbours are computed afresh (printing progress).  unchanged becomes false. */
void kfl_mesh_face_delete(KFL_Mesh &mesh, int f);

/* Removes every face whose flag is exactly 1 (a flags vector shorter than the face count
 * is first extended with 0).  The groups drop those faces and list the others under their
 * new ids; the group matrix becomes 2 plus the longest count wide with -1 filler;
 * faces_all and faces_neighbors keep the rows of the faces that stay, and a neighbour
 * entry naming a deleted face becomes -1 (the neighbours are not searched again; a
 * neighbour table without a row per face is cleared and marked not computed).  On return
 * flags[i] holds the new id of face i, or -1 when it was deleted.  Returns the number of
 * faces deleted; unchanged becomes false when the record changed. */
int kfl_mesh_faces_delete_flagged(KFL_Mesh &mesh, KGL_IntegerVector &flags);

/* Replaces node b by node c in face f and in every face reached from it across the
 * neighbour matrix through faces that hold b and not c; the walk stops at a face that
 * holds c (which keeps b) and at a face without b.  Nothing happens for f = -1, for b
 * equal to c, for f not a face, or when f holds c; otherwise unchanged becomes false,
 * also when f holds no b.  faces_neighbors is not changed.  The walk is iterative. */
void kfl_mesh_fan_replace_node(KFL_Mesh &mesh, int f, int b, int c);

/* Joins faces a, b and c, which meet around one vertex, into face a covering all three:
 * for a = (V, P, Q), b = (V, Q, R), c = (V, R, P) face a becomes (Q, R, P) with the
 * outer neighbours of the three faces, and those neighbours list a in place of b and c.
 * Faces b and c keep their rows and groups.  Refused (false, nothing changed) when the
 * three ids are not three different faces, when a face has no neighbour other than the
 * two others, or when two of the outer neighbours are the same face (two open edges
 * included).  True when joined; unchanged becomes false. */
bool kfl_mesh_faces_join(KFL_Mesh &mesh, int a, int b, int c);

/* Sets unchanged to false and does nothing else. */
void kfl_mesh_mark_changed(KFL_Mesh &mesh);

#endif
