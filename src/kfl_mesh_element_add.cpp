/*
 * kfl_mesh_element_add.cpp -- face, line and point addition.  Lines and points share one
 * procedure over the tables of their kind; a face joins the group of a neighbour found by
 * the face-neighbour search.
 */
#include "kfl_mesh_element_add.h"

#include <string>

#include "kfl_mesh.h"
#include "kfl_mesh_neighbors.h"

static bool is_node(const KFL_Mesh &mesh, int v)
{
    return v >= 0 && v < mesh.nodes.rows;
}

/* True when row r of table holds v in one of its columns. */
static bool row_holds(const KGL_IntegerMatrix &table, int r, int v)
{
    for (int c = 0; c < table.cols; c++)
        if (table(r, c) == v)
            return true;
    return false;
}

/* True when some row of table holds every one of the count nodes. */
static bool exists(const KGL_IntegerMatrix &table, const int *nodes, int count)
{
    for (int r = 0; r < table.rows; r++) {
        bool all = true;
        for (int i = 0; i < count && all; i++)
            all = row_holds(table, r, nodes[i]);
        if (all)
            return true;
    }
    return false;
}

/* Appends the row of count node ids to the element table. */
static void append_element(KGL_IntegerMatrix &table, const int *nodes, int count)
{
    const int n = table.rows;
    kgl_integer_matrix_resize_keep(table, n + 1, count);
    for (int i = 0; i < count; i++)
        table(n, i) = nodes[i];
}

/* The last group row that lists face f among its members, or -1. */
static int group_listing(const KGL_IntegerMatrix &groups, int f)
{
    int found = -1;
    if (f < 0)
        return found;
    for (int r = 0; r < groups.rows; r++)
        for (int i = 0; i < groups(r, 1) && i + 2 < groups.cols; i++)
            if (groups(r, i + 2) == f)
                found = r;
    return found;
}

/* The face-group table of one empty group: id 1, name "1", thickness 0. */
static void single_face_group(KFL_Mesh &mesh)
{
    kgl_integer_matrix_resize(mesh.face_groups, 1, 2);
    mesh.face_groups(0, 0) = 1;
    mesh.face_groups(0, 1) = 0;
    kgl_stringvector_resize(mesh.faces_names, 1);
    mesh.faces_names[0] = "1";
    kgl_vector_resize(mesh.faces_thickness, 1);
    mesh.faces_thickness[0] = 0.0;
}

/* Appends member to row r, widening the matrix by a column of -1 first when the row has
 * at most one free column (a count beyond the row's room widens it as far as needed). */
static void widen(KGL_IntegerMatrix &groups)
{
    const int old_cols = groups.cols;
    kgl_integer_matrix_resize_keep(groups, groups.rows, old_cols + 1);
    for (int q = 0; q < groups.rows; q++)
        groups(q, old_cols) = -1;
}

static void append_member(KGL_IntegerMatrix &groups, int r, int member)
{
    const int count = groups(r, 1) > 0 ? groups(r, 1) : 0;
    if (count + 3 >= groups.cols)
        widen(groups);
    while (count + 2 >= groups.cols)
        widen(groups);
    groups(r, count + 2) = member;
    groups(r, 1) = count + 1;
}

void kfl_mesh_face_add(KFL_Mesh &mesh, int a, int b, int c)
{
    const int nodes[3] = {a, b, c};
    if (!is_node(mesh, a) || !is_node(mesh, b) || !is_node(mesh, c))
        return;
    if (exists(mesh.faces_all, nodes, 3))
        return;
    const int nf = mesh.faces_all.rows;
    append_element(mesh.faces_all, nodes, 3);
    kfl_mesh_find_neighbors(mesh);
    int target = 0;
    for (int k = 0; k < 3; k++) {
        const int r = group_listing(mesh.face_groups, mesh.faces_neighbors(nf, k));
        if (r >= 0) {
            target = r;
            break;
        }
    }
    if (nf == 0 || mesh.face_groups.rows == 0) {
        single_face_group(mesh);
        target = 0;
    }
    append_member(mesh.face_groups, target, nf);
    mesh.unchanged = false;
}

/* Adds an element of count nodes with a group of its own, for lines and points. */
static void add_with_group(KGL_IntegerMatrix &all, KGL_IntegerMatrix &groups,
                           KGL_StringVector &names, KGL_Vector &values, const int *nodes,
                           int count)
{
    const int n = all.rows, g = groups.rows;
    append_element(all, nodes, count);
    const int old_cols = groups.cols;
    kgl_integer_matrix_resize_keep(groups, g + 1, old_cols < 3 ? 3 : old_cols);
    for (int r = 0; r < g + 1; r++)
        for (int col = r < g ? old_cols : 0; col < groups.cols; col++)
            groups(r, col) = -1;
    groups(g, 0) = g;
    groups(g, 1) = 1;
    groups(g, 2) = n;
    kgl_stringvector_resize_keep(names, g + 1);
    names[g] = std::to_string(g + 1);
    kgl_vector_resize_keep(values, g + 1);
    values[g] = 0.0;
}

void kfl_mesh_line_add(KFL_Mesh &mesh, int a, int b)
{
    const int nodes[2] = {a, b};
    if (!is_node(mesh, a) || !is_node(mesh, b) || exists(mesh.lines_all, nodes, 2))
        return;
    add_with_group(mesh.lines_all, mesh.line_groups, mesh.lines_names, mesh.lines_carea, nodes,
                   2);
    mesh.unchanged = false;
}

void kfl_mesh_point_add(KFL_Mesh &mesh, int a)
{
    const int nodes[1] = {a};
    if (!is_node(mesh, a) || exists(mesh.points_all, nodes, 1))
        return;
    add_with_group(mesh.points_all, mesh.point_groups, mesh.points_names, mesh.points_volume,
                   nodes, 1);
    mesh.unchanged = false;
}
