/*
 * kfl_mesh_whole.cpp -- append, unused-node removal, scale and rotate.  The append runs
 * kind by kind: the tables of a kind are appended, then the appended rows renumbered.
 * Group rows are walked by their member count, limited to the row's width, so filler is
 * never renumbered.
 */
#include "kfl_mesh_whole.h"

#include <cmath>
#include <vector>

#include "kfl_mesh.h"
#include "kgl_concat.h"

/* Radians per degree. */
static const double kRadians = 0.017453292519943295;

/* Adds shift to every element of rows first .. rows - 1 of table. */
static void shift_rows(KGL_IntegerMatrix &table, int first, int shift)
{
    // Rows before first belong to the first mesh and keep their values; every column of an
    // appended row is shifted, for example a face (0, 1, 2) after a first mesh of 10 nodes becomes
    // (10, 11, 12).
    for (int r = first; r < table.rows; r++)
        for (int c = 0; c < table.cols; c++)
            table(r, c) += shift;
}

/* Adds shift to the members of group rows first .. rows - 1. */
static void shift_members(KGL_IntegerMatrix &groups, int first, int shift)
{
    // Column 1 holds the member count and members start at column 2.
    for (int r = first; r < groups.rows; r++) {
        const int count = groups(r, 1);
        // The width check keeps a count larger than the row from reaching past its last column.
        for (int i = 0; i < count && i + 2 < groups.cols; i++)
            groups(r, i + 2) += shift;
    }
}

/* Adds shift to every neighbour id of 0 or more in rows first .. rows - 1. */
static void shift_neighbors(KGL_IntegerMatrix &neighbors, int first, int shift)
{
    // Entries of -1 stay -1, so a face or body that lacked a neighbour still lacks one after the
    // shift.
    for (int r = first; r < neighbors.rows; r++)
        for (int c = 0; c < neighbors.cols; c++)
            if (neighbors(r, c) >= 0)
                neighbors(r, c) += shift;
}

/* Appends one kind's group matrix, elements and names of the second mesh (b_...) to
 * the mesh's and renumbers the rows that came from the second mesh. */
static void append_kind(KGL_IntegerMatrix &groups, KGL_IntegerMatrix &all,
                        KGL_StringVector &names, const KGL_IntegerMatrix &b_groups,
                        const KGL_IntegerMatrix &b_all, const KGL_StringVector &b_names,
                        int node_shift)
{
    // Both row counts are taken before the appends, so only the rows that came from the second
    // mesh get shifted.
    const int old_groups = groups.rows;
    const int old_elements = all.rows;
    kgl_integer_matrix_append_rows(b_groups, groups);
    kgl_integer_matrix_append_rows(b_all, all);
    kgl_stringvector_append(b_names, names);
    // Node ids move by the first mesh's node count, but group members are element rows and move by
    // its element count; with 4 faces before, member 3 of an appended group becomes 7.
    shift_rows(all, old_elements, node_shift);
    shift_members(groups, old_groups, old_elements);
}

void kfl_mesh_append(KFL_Mesh &mesh, const KFL_Mesh &second)
{
    // Appending a mesh to itself would read rows that the appends are still adding, so a copy
    // taken beforehand serves as the second mesh.
    if (&second == &mesh) {
        const KFL_Mesh copy(second);
        kfl_mesh_append(mesh, copy);
        return;
    }
    const KFL_Mesh &b = second;
    // The neighbour tables count as computed only when both meshes had them; otherwise their
    // appended rows are left unshifted.
    mesh.faces_neighbors_computed = mesh.faces_neighbors_computed && b.faces_neighbors_computed;
    mesh.bodies_neighbors_computed =
        mesh.bodies_neighbors_computed && b.bodies_neighbors_computed;
    // Taken before the nodes grow; each kind below shifts its node ids by this count.
    const int n = mesh.nodes.rows;
    kgl_matrix_append_rows(b.nodes, mesh.nodes);

    // Body neighbours are body row indices, so they shift by the body count before the append, not
    // by the node count.
    const int nb = mesh.bodies_all.rows, old_body_neighbors = mesh.bodies_neighbors.rows;
    append_kind(mesh.body_groups, mesh.bodies_all, mesh.bodies_names, b.body_groups,
                b.bodies_all, b.bodies_names, n);
    kgl_integer_matrix_append_rows(b.bodies_neighbors, mesh.bodies_neighbors);
    if (mesh.bodies_neighbors_computed)
        shift_neighbors(mesh.bodies_neighbors, old_body_neighbors, nb);

    const int nf = mesh.faces_all.rows, old_face_neighbors = mesh.faces_neighbors.rows;
    append_kind(mesh.face_groups, mesh.faces_all, mesh.faces_names, b.face_groups, b.faces_all,
                b.faces_names, n);
    kgl_integer_matrix_append_rows(b.faces_neighbors, mesh.faces_neighbors);
    // Normals are per face and thicknesses per group, so both are appended as they are, with no
    // renumbering.
    kgl_matrix_append_rows(b.face_normals, mesh.face_normals);
    kgl_vector_append(b.faces_thickness, mesh.faces_thickness);
    if (mesh.faces_neighbors_computed)
        shift_neighbors(mesh.faces_neighbors, old_face_neighbors, nf);

    append_kind(mesh.line_groups, mesh.lines_all, mesh.lines_names, b.line_groups, b.lines_all,
                b.lines_names, n);
    kgl_vector_append(b.lines_carea, mesh.lines_carea);

    append_kind(mesh.point_groups, mesh.points_all, mesh.points_names, b.point_groups,
                b.points_all, b.points_names, n);
    kgl_vector_append(b.points_volume, mesh.points_volume);

    mesh.unchanged = false;
}

/* Marks the node ids of every element of table that are rows of the node matrix. */
static void mark_used(const KGL_IntegerMatrix &table, int nodes, std::vector<char> &used)
{
    for (int r = 0; r < table.rows; r++)
        for (int c = 0; c < table.cols; c++) {
            const int v = table(r, c);
            if (v >= 0 && v < nodes)
                used[(size_t)v] = 1;
        }
}

static void renumber(KGL_IntegerMatrix &table, const std::vector<int> &map)
{
    for (int r = 0; r < table.rows; r++)
        for (int c = 0; c < table.cols; c++) {
            int &v = table(r, c);
            v = v >= 0 && v < (int)map.size() ? map[(size_t)v] : -1;
        }
}

// Node order is kept: with nodes 0 to 4 and only 1 and 3 used, map is {-1, 0, -1, 1, -1} and k
// ends at 2.
void kfl_mesh_remove_unused_nodes(KFL_Mesh &mesh)
{
    const int n = mesh.nodes.rows;
    std::vector<char> used((size_t)n, 0);
    mark_used(mesh.points_all, n, used);
    mark_used(mesh.lines_all, n, used);
    mark_used(mesh.faces_all, n, used);
    mark_used(mesh.bodies_all, n, used);
    std::vector<int> map((size_t)n, -1);
    int k = 0;
    for (int v = 0; v < n; v++)
        if (used[(size_t)v])
            map[(size_t)v] = k++;
    // The old coordinates are copied before the resize so every surviving row can be read back
    // from its old position.
    const KGL_Matrix old = mesh.nodes;
    kgl_matrix_resize(mesh.nodes, k, 3);
    for (int v = 0; v < n; v++)
        if (map[(size_t)v] >= 0)
            for (int a = 0; a < 3; a++)
                mesh.nodes(map[(size_t)v], a) = old(v, a);
    // Element rows keep their order, so group members and neighbour ids stay valid; a node id
    // outside the node matrix becomes -1.
    renumber(mesh.points_all, map);
    renumber(mesh.lines_all, map);
    renumber(mesh.faces_all, map);
    renumber(mesh.bodies_all, map);
    mesh.unchanged = false;
}

void kfl_mesh_scale(KFL_Mesh &mesh, double s)
{
    // Returning here also leaves unchanged as it was.
    if (s == 1.0)
        return;
    for (int r = 0; r < mesh.nodes.rows; r++)
        for (int a = 0; a < mesh.nodes.cols; a++)
            mesh.nodes(r, a) *= s;
    // Lengths scale by s, cross-section areas by s squared and volumes by s cubed; with s = 2 a
    // point volume grows eightfold.
    for (int g = 0; g < mesh.faces_thickness.count; g++)
        mesh.faces_thickness[g] *= s;
    for (int g = 0; g < mesh.lines_carea.count; g++)
        mesh.lines_carea[g] *= s * s;
    for (int g = 0; g < mesh.points_volume.count; g++)
        mesh.points_volume[g] *= (s * s) * s;
    mesh.unchanged = false;
}

void kfl_mesh_rotate(KFL_Mesh &mesh, double a, double b, double c)
{
    if (a == 0.0 && b == 0.0 && c == 0.0)
        return;
    // Angles are in degrees; r equals Rz(c)·Ry(−b)·Rx(a) in right-handed matrices, so a positive b
    // turns the x axis toward +z.
    const double ca = std::cos(a * kRadians), sa = std::sin(a * kRadians);
    const double cb = std::cos(b * kRadians), sb = std::sin(b * kRadians);
    const double cc = std::cos(c * kRadians), sc = std::sin(c * kRadians);
    const double r[3][3] = {
        {cc * cb, -sc * ca - cc * sb * sa, sc * sa - cc * sb * ca},
        {sc * cb, cc * ca - sc * sb * sa, -cc * sa - sc * sb * ca},
        {sb, cb * sa, cb * ca},
    };
    for (int v = 0; v < mesh.nodes.rows; v++) {
        // All three coordinates are read first because every new coordinate uses all of them.
        const double x = mesh.nodes(v, 0), y = mesh.nodes(v, 1), z = mesh.nodes(v, 2);
        for (int i = 0; i < 3; i++)
            mesh.nodes(v, i) = r[i][0] * x + r[i][1] * y + r[i][2] * z;
    }
    mesh.unchanged = false;
}
