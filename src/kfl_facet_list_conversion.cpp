/*
 * kfl_facet_list_conversion.cpp -- mesh to facet list and back, the node and facet
 * transfer records, and the mesh of a patch set.
 */
#include "kfl_facet_list_conversion.h"

#include <algorithm>
#include <cstdio>

#include "kfl_mesh.h"
#include "kfl_mesh_merge.h"
#include "kfl_mesh_neighbors.h"
#include "kfl_patches.h"
#include "kgl_facet.h"

// For example, a mesh coordinate of 2.5e9 is stored as 2.5 in a node record, and 2.5 read back
// gives 2.5e9 again.
static const double KFL_RECORD_SCALE = 1e9; /* record coordinates are mesh ones / 1e9 */
// Each facet first gets three nodes of its own, so corners that facets share become one node only
// through this merge.
static const double KFL_FACET_MERGE_TOLERANCE = 1e-10;

/* Coordinate c of node id; an id that is no row of the node table reads as 0. */
static double node_coordinate(const KFL_Mesh &mesh, int id, int c)
{
    // A negative id such as -1, or one past the last row, gives 0 here instead of reading outside
    // the node table.
    if (id < 0 || id >= mesh.nodes.rows)
        return 0.0;
    const KGL_Matrix &nodes = mesh.nodes;
    return nodes(id, c);
}

void kfl_mesh_to_facets(const KFL_Mesh &mesh, KGL_List &list)
{
    const int n = mesh.faces_all.rows;
    kgl_list_init_size(list, KGL_TYPE_FACET, n);
    // The facet is built once with three points and reused for every face, so only its point
    // coordinates and normal change per face.
    KGL_Facet facet;
    for (int j = 0; j < 3; j++)
        kgl_facet_append_point(facet, KGL_Point());
    // When the face table has fewer than three columns, the later points are never written and
    // stay (0, 0, 0); columns past the third are ignored.
    const int slots = std::min(mesh.faces_all.cols, 3);
    for (int i = 0; i < n; i++) {
        for (int j = 0; j < slots; j++) {
            const int id = mesh.faces_all(i, j);
            facet.points[j].x = node_coordinate(mesh, id, 0);
            facet.points[j].y = node_coordinate(mesh, id, 1);
            facet.points[j].z = node_coordinate(mesh, id, 2);
        }
        // The normal must be recomputed for each face, or the reused facet would keep the normal
        // of the face before it.
        kgl_facet_compute_normal(facet);
        kgl_list_set_facet(list, i, facet);
    }
}

/* A single face group (id 1) of faces 0 .. count - 1 with one name and thickness 0. */
static void single_face_group(int count, const std::string &name, KFL_Mesh &mesh)
{
    // The row holds the id, the count and then the face numbers; count 4 gives the row [1, 4, 0,
    // 1, 2, 3].
    kgl_integer_matrix_resize(mesh.face_groups, 1, count + 2);
    mesh.face_groups(0, 0) = 1;
    mesh.face_groups(0, 1) = count;
    for (int i = 0; i < count; i++)
        mesh.face_groups(0, 2 + i) = i;
    kgl_stringvector_resize(mesh.faces_names, 1);
    mesh.faces_names[0] = name;
    kgl_vector_resize(mesh.faces_thickness, 1);
    mesh.faces_thickness[0] = 0.0;
}

void kfl_facets_to_mesh(const KGL_List &list, KFL_Mesh &mesh)
{
    // A list of any other type counts as empty, which gives a cleared mesh with no nodes or faces.
    const int c = kgl_list_type(list) == KGL_TYPE_FACET ? kgl_list_count(list) : 0;
    kfl_mesh_clear(mesh);
    // For example, 2 facets give 6 nodes, and triangle 1 is (3, 4, 5) before the merge.
    kgl_matrix_resize(mesh.nodes, 3 * c, 3);
    kgl_integer_matrix_resize(mesh.faces_all, c, 3);
    single_face_group(c, "", mesh);
    for (int i = 0; i < c; i++) {
        const KGL_Facet &facet = list.facets[i];
        for (int j = 0; j < 3; j++) {
            const KGL_Point p = j < facet.count ? facet.points[j] : KGL_Point();
            mesh.nodes(3 * i + j, 0) = p.x;
            mesh.nodes(3 * i + j, 1) = p.y;
            mesh.nodes(3 * i + j, 2) = p.z;
            mesh.faces_all(i, j) = 3 * i + j;
        }
    }
    // The merge has to come before the neighbour search: until it runs, no two triangles share a
    // node id.
    kfl_mesh_merge_nodes(mesh, KFL_FACET_MERGE_TOLERANCE);
    kfl_mesh_find_neighbors(mesh);
    mesh.unchanged = false;
}

void kfl_mesh_to_node_record(const KFL_Mesh &mesh, KFL_NodeRecord &record)
{
    record.title = mesh.title;
    record.comment = mesh.comment;
    record.nodes = mesh.nodes;
    record.faces = mesh.faces_all;
    // Only the copy is scaled down; the mesh keeps its own coordinates.
    for (int i = 0; i < record.nodes.rows; i++)
        for (int c = 0; c < record.nodes.cols; c++)
            record.nodes(i, c) /= KFL_RECORD_SCALE;
}

void kfl_node_record_to_mesh(const KFL_NodeRecord &record, KFL_Mesh &mesh)
{
    // The mesh is not cleared, but single_face_group below still replaces its face groups, face
    // names and thicknesses.
    mesh.file_name = record.title + ".kmsh";
    mesh.title = record.title;
    mesh.comment = record.comment;
    mesh.nodes = record.nodes;
    mesh.faces_all = record.faces;
    single_face_group(record.faces.rows, record.title, mesh);
    // This multiplication undoes the division of kfl_mesh_to_node_record, so a record value of 2.5
    // becomes 2.5e9.
    for (int i = 0; i < mesh.nodes.rows; i++)
        for (int c = 0; c < mesh.nodes.cols; c++)
            mesh.nodes(i, c) *= KFL_RECORD_SCALE;
    kfl_mesh_find_neighbors(mesh);
    mesh.unchanged = false;
}

void kfl_mesh_to_facet_record(const KFL_Mesh &mesh, KFL_FacetRecord &record)
{
    kfl_mesh_to_facets(mesh, record.facets);
    record.title = mesh.title;
    record.comment = mesh.comment;
}

void kfl_facet_record_to_mesh(const KFL_FacetRecord &record, KFL_Mesh &mesh)
{
    kfl_facets_to_mesh(record.facets, mesh);
    // This overwrites the empty name that kfl_facets_to_mesh gave the one face group.
    kgl_stringvector_resize(mesh.faces_names, 1);
    mesh.faces_names[0] = record.title;
    mesh.file_name = record.title + ".kmsh";
    mesh.title = record.title;
    mesh.comment = record.comment;
    mesh.unchanged = false;
}

void kfl_patches_to_mesh(const KFL_PatchSet &patches, KFL_Mesh &mesh)
{
    // The patch count is bounded by both the stated count and the list length; a negative count
    // gives 0 patches.
    const int P = std::max(0, std::min(patches.count, kgl_list_count(patches.facet_groups)));
    int total = 0, widest = 0;
    // The largest patch sets the width of the face-group table.
    for (int l = 0; l < P; l++) {
        total += patches.facet_groups.groups[l].count;
        widest = std::max(widest, patches.facet_groups.groups[l].count);
    }
    KGL_List facets;
    kgl_list_init_size(facets, KGL_TYPE_FACET, total);
    int k = 0;
    for (int l = 0; l < P; l++) {
        const KGL_FacetGroup &group = patches.facet_groups.groups[l];
        for (int i = 0; i < group.count; i++)
            kgl_list_set_facet(facets, k++, group.facets[i]);
    }
    // This call also writes a single face group, which the table built below then replaces.
    kfl_facets_to_mesh(facets, mesh);
    // Shorter rows are padded with -1; patches of 2 and 3 facets give the rows [0, 2, 0, 1, -1]
    // and [1, 3, 2, 3, 4].
    KGL_IntegerMatrix table(P, widest + 2);
    for (int l = 0; l < P; l++)
        for (int c = 0; c < widest + 2; c++)
            table(l, c) = -1;
    // k restarts here so that the face numbers follow the order in which the facets were appended
    // above.
    k = 0;
    for (int l = 0; l < P; l++) {
        const int n = patches.facet_groups.groups[l].count;
        table(l, 0) = l;
        table(l, 1) = n;
        for (int i = 0; i < n; i++)
            table(l, 2 + i) = k++;
    }
    mesh.face_groups = table;
    kgl_vector_resize(mesh.faces_thickness, P);
    kgl_vector_zero(mesh.faces_thickness);
    kgl_stringvector_resize(mesh.faces_names, P);
    char name[32];
    for (int l = 0; l < P; l++) {
        // The names are 1-based: row 0 is "Patch_1".
        snprintf(name, sizeof name, "Patch_%d", l + 1);
        mesh.faces_names[l] = name;
    }
}
