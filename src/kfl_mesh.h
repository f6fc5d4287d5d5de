/*
 * kfl_mesh.h -- KFL_Mesh, the finite-element mesh that the solver and the viewer share:
 * node coordinates, tetrahedral bodies, triangular faces, lines and points, their
 * groups with names and one value per face, line and point group, and the face and body
 * neighbour tables.  All ids are 0-based rows; -1 means none.  Every table is dense.
 * A group matrix has one row per group: group id, member count c, the c member ids,
 * then filler that no operation reads.  Nothing here checks an id against the counts.
 * The file lives in kfl_mesh_kmsh.h, measures in kfl_mesh_measure.h, the spatial
 * binning in kfl_shoebox.h, neighbours and node merging in their own modules.
 */
#ifndef KFL_MESH_H
#define KFL_MESH_H

#include <string>

#include "kgl_integer_matrix.h"
#include "kgl_matrix.h"
#include "kgl_vector.h"

/* The mesh record.  Copy construction and assignment follow kfl_mesh_copy and
 * kfl_mesh_assign: spare_text and face_normals never travel with a copy. */
struct KFL_Mesh {
    bool unchanged;                 /* no edit since construction, read or write */
    bool faces_neighbors_computed;  /* faces_neighbors holds computed neighbours */
    bool bodies_neighbors_computed; /* bodies_neighbors holds computed neighbours */
    std::string file_name;          /* path of the .kmsh file */
    std::string spare_text;         /* always empty; carried by no operation */
    std::string title;
    std::string comment;
    KGL_Matrix nodes;               /* N x 3: x, y, z of node i in row i */
    KGL_IntegerMatrix bodies_all;   /* nb x 4 node ids of each tetrahedron */
    KGL_IntegerMatrix body_groups;
    KGL_IntegerMatrix faces_all;    /* nf x 3 node ids of each triangle */
    KGL_IntegerMatrix face_groups;
    KGL_IntegerMatrix lines_all;    /* nl x 2 node ids of each line */
    KGL_IntegerMatrix line_groups;
    KGL_IntegerMatrix points_all;   /* np x 1 node id of each point element */
    KGL_IntegerMatrix point_groups;
    KGL_Vector faces_thickness;     /* one thickness per face group */
    KGL_Vector lines_carea;         /* one cross-section area per line group */
    KGL_Vector points_volume;       /* one volume per point group */
    KGL_StringVector bodies_names;
    KGL_StringVector faces_names;
    KGL_StringVector lines_names;
    KGL_StringVector points_names;
    KGL_IntegerMatrix faces_neighbors;  /* nf x 3: column k, the face across the edge
                                           opposite vertex k, or -1 */
    KGL_IntegerMatrix bodies_neighbors; /* nb x 4 neighbour bodies, -1 none */
    KGL_Matrix face_normals;            /* nf x 3 unit normals; memory only */

    /* kfl_mesh_init. */
    KFL_Mesh();
    /* kfl_mesh_copy. */
    KFL_Mesh(const KFL_Mesh &other);
    /* kfl_mesh_assign. */
    KFL_Mesh &operator=(const KFL_Mesh &other);
};

/* A new empty record: every string empty, every table 0 x 0, every list empty,
 * unchanged true, both neighbour flags false. */
KFL_Mesh kfl_mesh_init();

/* Releases every member of the record: it ends as after kfl_mesh_clear, with the name
 * lists, spare_text and face_normals emptied too. */
void kfl_mesh_destroy(KFL_Mesh &mesh);

/* A new record with the source's file name, title, comment, nodes, element and group
 * matrices, per-group values, names, both neighbour tables and the three flags;
 * spare_text is empty and face_normals 0 x 0. */
KFL_Mesh kfl_mesh_copy(const KFL_Mesh &source);

/* The target takes everything that kfl_mesh_copy copies and keeps its own spare_text
 * and face_normals.  Returns the target. */
KFL_Mesh &kfl_mesh_assign(KFL_Mesh &target, const KFL_Mesh &source);

/* Empties the mesh for reuse: file name, title and comment empty; nodes, element and
 * group matrices and both neighbour tables 0 x 0; the three value vectors empty; all
 * three flags false.  The name lists, spare_text and face_normals stay as they were. */
void kfl_mesh_clear(KFL_Mesh &mesh);

#endif
