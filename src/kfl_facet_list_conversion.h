/*
 * kfl_facet_list_conversion.h -- conversions between the triangle surface of a mesh and
 * a typed list of value-type facets (kind 3, three points each), the two transfer
 * records that carry such a surface with its title and comment, and the mesh of a patch
 * division with one face group per patch.  Facet i is face element i in both directions.
 * A mesh built here holds one face group (id 1) unless it comes from a patch set; nodes
 * shared by facets are merged (tolerance 1e-10) and face neighbours are recomputed.
 * Node ids of the triangle table must be rows of the node table (an id outside reads
 * as the point (0, 0, 0)).  None of the operations reports an error.
 * Of these only kfl_mesh_to_facets has a caller in a program (the viewer's patch
 * division, kfl_facet_patches.h); neither program calls the others.
 */
#ifndef KFL_FACET_LIST_CONVERSION_H
#define KFL_FACET_LIST_CONVERSION_H

#include <string>

#include "kgl_integer_matrix.h"
#include "kgl_list.h"
#include "kgl_matrix.h"

struct KFL_Mesh;
struct KFL_PatchSet;

/* A surface as node and triangle tables, coordinates divided by 1e9. */
struct KFL_NodeRecord {
    std::string title;
    std::string comment;
    KGL_Matrix nodes;        /* node count x 3: coordinates / 1e9 */
    KGL_IntegerMatrix faces; /* face count x 3: node ids of each triangle */
};

/* A surface as a facet list. */
struct KFL_FacetRecord {
    std::string title;
    std::string comment;
    KGL_List facets; /* kind 3 */
};

/* Replaces the list by one facet per face element in face order: three points from the
 * first min(columns, 3) node slots of the face (other points (0, 0, 0)) and the stored
 * unit normal (fan cross product, has_normal set). */
void kfl_mesh_to_facets(const KFL_Mesh &mesh, KGL_List &list);

/* Replaces the mesh by the facets: mesh cleared (the name lists other than the face
 * names stay), node 3i + j = point j of facet i, triangle i = (3i, 3i+1, 3i+2), one face
 * group (id 1, every face, one empty name, thickness 0); nodes merged with tolerance
 * 1e-10, face neighbours computed; unchanged false.  A facet of fewer than three points
 * gives (0, 0, 0) for the missing ones; points past the third are ignored.  Prints the
 * merge and neighbour progress. */
void kfl_facets_to_mesh(const KGL_List &list, KFL_Mesh &mesh);

/* record := the mesh's title, comment, node table divided by 1e9 and triangle table. */
void kfl_mesh_to_node_record(const KFL_Mesh &mesh, KFL_NodeRecord &record);

/* The mesh's surface from the record without clearing the mesh (body, line and point
 * tables, their groups and names stay): nodes = record nodes times 1e9, triangles =
 * record faces, one face group (id 1, every face, named after the title, thickness 0),
 * file name = title + ".kmsh", title and comment from the record; nodes are not merged;
 * face neighbours computed; unchanged false. */
void kfl_node_record_to_mesh(const KFL_NodeRecord &record, KFL_Mesh &mesh);

/* record := kfl_mesh_to_facets of the mesh with the mesh's title and comment. */
void kfl_mesh_to_facet_record(const KFL_Mesh &mesh, KFL_FacetRecord &record);

/* kfl_facets_to_mesh of the record's facets; then the one face group is named after the
 * title, file name = title + ".kmsh", title and comment from the record, unchanged
 * false. */
void kfl_facet_record_to_mesh(const KFL_FacetRecord &record, KFL_Mesh &mesh);

/* The mesh of a patch set: kfl_facets_to_mesh of the facets of patch 0, then patch 1,
 * ... (each in its group order); face group row l is patch l with id l, its consecutive
 * face numbers and the name "Patch_<l + 1>"; thicknesses 0. */
void kfl_patches_to_mesh(const KFL_PatchSet &patches, KFL_Mesh &mesh);

#endif
