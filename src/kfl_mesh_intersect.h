/*
 * kfl_mesh_intersect.h -- the face intersection search: triangles of a mesh that cross
 * or overlap triangles lying near them on the surface.  "Near" counts steps across the
 * face-neighbour matrix, which must have been computed (kfl_mesh_neighbors.h); faces far
 * apart on the surface are never compared, however close they lie in space.  Two faces
 * that only share a vertex or an edge do not intersect.  Nothing here changes the mesh or
 * prints.  Neighbour entries outside 0 .. nf - 1, and faces without a neighbour row, are
 * taken as having no neighbour there.
 * Neither program (calmor, ostrel) calls these operations.
 */
#ifndef KFL_MESH_INTERSECT_H
#define KFL_MESH_INTERSECT_H

#include "kgl_vector.h"

struct KFL_Mesh;

/* True when the triangles of faces a and b meet (kgl_facet_intersection on their
 * vertices in the order 0, 1, 2).  False when a or b is not a face or a node id of
 * either is not a row of nodes. */
bool kfl_mesh_faces_intersect(const KFL_Mesh &mesh, int a, int b);

/* Sets marks[j] to 1 for every face j within d - 1 steps of face f across the
 * neighbour matrix, f itself included; other entries stay.  Nothing for d <= 0 or when f
 * is not a face.  marks is first extended with zeros to the face count when shorter.
 * The walk keeps a visited set, so any depth ends. */
void kfl_mesh_mark_face_neighborhood(const KFL_Mesh &mesh, int d, int f,
                                     KGL_IntegerVector &marks);

/* Resizes flags to the face count, all 0, then tests every face i against every other
 * face reachable from it within n - 1 steps and sets flags to 1 for both faces of each
 * pair that intersects.  Returns the number of faces flagged.  A depth of 1 or less
 * (negative included) tests nothing and returns 0. */
int kfl_mesh_find_intersecting_faces(const KFL_Mesh &mesh, int n, KGL_IntegerVector &flags);

#endif
