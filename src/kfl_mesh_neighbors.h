/*
 * kfl_mesh_neighbors.h -- the face neighbours of a mesh: for every triangle the faces
 * that share an edge with it, found among the faces of common shoe-boxes.  Column k of
 * a face's row in faces_neighbors holds the face across the edge opposite vertex k (the
 * edge between vertices k+1 and k+2 modulo 3), or -1.  The search prints its progress
 * on standard output.  Node ids of faces_all must be rows of nodes.
 */
#ifndef KFL_MESH_NEIGHBORS_H
#define KFL_MESH_NEIGHBORS_H

struct KFL_Mesh;

/* Rebuilds faces_neighbors (nf x 3) from scratch and sets faces_neighbors_computed.
 * With fewer than two faces every entry is -1, nothing is printed and unchanged stays;
 * otherwise the face shoe-boxes are searched, the faces still missing a neighbour are
 * searched once more together when there are at most 10000 of them, the counts are
 * printed, and unchanged becomes false.  Two faces that hold the same three node ids
 * are not neighbours; an edge of three or more faces keeps the partner recorded last. */
void kfl_mesh_find_neighbors(KFL_Mesh &mesh);

#endif
