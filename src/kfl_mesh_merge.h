/*
 * kfl_mesh_merge.h -- merging of coincident nodes: nodes closer than a tolerance, taken
 * relative to the size of the mesh, become one node; the node table is compacted and
 * every element is renumbered to match.  Element ids and the face neighbours do not
 * change.  The merge prints its progress on standard output.
 * Neither program (calmor, ostrel) calls the merge, directly or through
 * kfl_facets_to_mesh.
 */
#ifndef KFL_MESH_MERGE_H
#define KFL_MESH_MERGE_H

struct KFL_Mesh;

/* Merges the nodes of the mesh that lie within tolerance of each other.  The mesh is
 * moved to the center of its bounding box and divided by the mean extent of that box
 * (coordinates that are not finite take no part in the box; a box of no extent is not
 * scaled); within each node shoe-box, every node not yet given a new id gives the next
 * one to itself and to each later unassigned member whose sum of coordinate distances
 * is below tolerance (a node joins the first node it is met with, not a chain).  Nodes
 * that no box decides (a coordinate that is not a number, or tolerance not above 0) get
 * ids of their own after the others, in ascending old id.  A merged node takes the
 * coordinates of its highest old id, moved and scaled there and back; finite
 * coordinates come out finite, also near the largest double.  faces_all,
 * bodies_all, lines_all and points_all are renumbered; unchanged becomes false.  The
 * only caller passes 1e-10. */
void kfl_mesh_merge_nodes(KFL_Mesh &mesh, double tolerance);

#endif
