/*
 * kfl_shoebox.h -- KFL_ShoeBox, one axis-aligned box of the mesh's spatial binning (a
 * member list and six inclusive bounds), and the two builders that cover a mesh with
 * boxes: node boxes by node coordinates, face boxes by face centers, a face joining
 * every box that holds one of its vertices.  Positions in a member list are 0-based and
 * unchecked.  A box array is allocated with new[]: its owner releases it with delete[],
 * which destroys every box.  The builders print their progress on standard output.
 * The searches over the boxes live in kfl_mesh_neighbors.h and kfl_mesh_merge.h.
 */
#ifndef KFL_SHOEBOX_H
#define KFL_SHOEBOX_H

#include "kgl_vector.h"

struct KFL_Mesh;

/* One box: member ids (node or face ids, ascending as the builders fill them) and the
 * inclusive bounds along x, y and z. */
struct KFL_ShoeBox {
    KGL_IntegerVector ids;
    double xmin, xmax;
    double ymin, ymax;
    double zmin, zmax;

    /* kfl_shoebox_init. */
    KFL_ShoeBox();
};

/* Slab sizes: the number of successive gaps between distinct values that one slab of
 * node boxes or face boxes spans along an axis. */
const int KFL_SHOEBOX_NODE_SLAB = 2000;
const int KFL_SHOEBOX_FACE_SLAB = 4500;

/* Constructs the box: no members, every bound 0. */
void kfl_shoebox_init(KFL_ShoeBox &box);

/* Releases the member list; the box has no members afterwards. */
void kfl_shoebox_destroy(KFL_ShoeBox &box);

/* The number of members. */
int kfl_shoebox_size(const KFL_ShoeBox &box);

/* The list gets n entries: nothing changes when n is the current size, otherwise the
 * old entries are dropped and the new ones are 0. */
void kfl_shoebox_resize(KFL_ShoeBox &box, int n);

/* The id at position i (0 to size-1). */
int kfl_shoebox_get_id(const KFL_ShoeBox &box, int i);

/* Stores id at position i (0 to size-1). */
void kfl_shoebox_set_id(KFL_ShoeBox &box, int i, int id);

/* Stores the six bounds. */
void kfl_shoebox_set_bounds(KFL_ShoeBox &box, double xmin, double xmax, double ymin,
                            double ymax, double zmin, double zmax);

/* Hands out the six bounds. */
void kfl_shoebox_get_bounds(const KFL_ShoeBox &box, double &xmin, double &xmax, double &ymin,
                            double &ymax, double &zmin, double &zmax);

/* The member list becomes a copy of list; the bounds stay.  Returns the box. */
KFL_ShoeBox &kfl_shoebox_assign_ids(KFL_ShoeBox &box, const KGL_IntegerVector &list);

/* Always 1. */
int kfl_shoebox_valid();

/* The position of the first member equal to id; -1 when there is none. */
int kfl_shoebox_find_id(const KFL_ShoeBox &box, int id);

/* Inserts id before position p (0 to size); the entries from p on move up by one. */
void kfl_shoebox_insert_id(KFL_ShoeBox &box, int p, int id);

/* Appends id as the last member. */
void kfl_shoebox_append_id(KFL_ShoeBox &box, int id);

/* Removes the entry at position p (0 to size-1); the others keep their order. */
void kfl_shoebox_remove_id(KFL_ShoeBox &box, int p);

/* Bins the mesh's nodes.  Per axis the sorted coordinates, the outer two replaced by
 * the node extremes widened by 1e-10, are cut into max(1, ceil(m / N)) slabs of
 * N = KFL_SHOEBOX_NODE_SLAB of their m gaps between distinct values, the last slab ending
 * at the last gap (an axis without gaps gets one slab over the widened extremes);
 * successive slabs share the two values of their common gap.  Every combination of an
 * x, y and z slab is a box (x slab outermost), each bound widened by 1e-10 once more;
 * boxes that hold no node are dropped.  A node lies in every box whose bounds hold it
 * (a coordinate that is not a number lies in none); a box lists its nodes ascending.
 * The array in boxes, when not null, is released first; on return boxes holds the new
 * array (null when count is 0) and count its length.  A mesh without nodes gives no
 * box. */
void kfl_mesh_shoeboxes_nodes(const KFL_Mesh &mesh, int &count, KFL_ShoeBox *&boxes);

/* Bins the faces of faces_all the same way by face centers (their outer two replaced
 * by the widened node extremes), with slabs of KFL_SHOEBOX_FACE_SLAB gaps whose outer
 * ends reach those extremes.  A face lies in every box that holds at least one of its
 * vertices and is listed there once.  Node ids of faces_all must be rows of nodes. */
void kfl_mesh_shoeboxes_faces(const KFL_Mesh &mesh, int &count, KFL_ShoeBox *&boxes);

#endif
