/*
 * kfl_mesh_group_edit.cpp -- one deletion and one merge procedure over the tables of an
 * element kind; the four public variants only choose the tables.  Member counts are read
 * limited to the room of their row, and member ids outside the element rows are dropped,
 * so a damaged group matrix cannot lead outside the tables.
 */
#include "kfl_mesh_group_edit.h"

#include <algorithm>
#include <string>
#include <vector>

#include "kfl_mesh.h"
#include "kfl_mesh_neighbors.h"
#include "kfl_mesh_whole.h"
#include "kgl_fill.h"

/* Filler of the rows that a merge rebuilds. */
static const int kMergeFiller = -9;

/* Member count of row r, limited to the room of the row. */
static int member_count(const KGL_IntegerMatrix &groups, int r)
{
    return std::max(0, std::min(groups(r, 1), groups.cols - 2));
}

namespace {

/* The tables of one element kind; values is null for bodies. */
struct ElementKindTables {
    KGL_IntegerMatrix &groups;
    KGL_IntegerMatrix &all;
    KGL_StringVector &names;
    KGL_Vector *values;
};

/* One rebuilt group row: id, members, name and value. */
struct GroupRow {
    int id;
    std::vector<int> members;
    std::string name;
    double value;
};

} // namespace

static std::vector<GroupRow> read_rows(const ElementKindTables &kind)
{
    std::vector<GroupRow> rows((size_t)kind.groups.rows);
    for (int r = 0; r < kind.groups.rows; r++) {
        GroupRow &row = rows[(size_t)r];
        row.id = kind.groups(r, 0);
        for (int i = 0; i < member_count(kind.groups, r); i++)
            row.members.push_back(kind.groups(r, i + 2));
        row.name = r < kind.names.count ? kind.names[r] : std::string();
        row.value = kind.values && r < kind.values->count ? (*kind.values)[r] : 0.0;
    }
    return rows;
}

/* Writes rows back with width columns and filler in every cell that no entry takes. */
static void write_rows(const ElementKindTables &kind, const std::vector<GroupRow> &rows, int width,
                       int filler)
{
    const int n = (int)rows.size();
    kgl_integer_matrix_resize(kind.groups, n, width);
    kgl_integer_matrix_fill(filler, kind.groups);
    kgl_stringvector_resize(kind.names, n);
    if (kind.values)
        kgl_vector_resize(*kind.values, n);
    for (int r = 0; r < n; r++) {
        const GroupRow &row = rows[(size_t)r];
        kind.groups(r, 0) = row.id;
        kind.groups(r, 1) = (int)row.members.size();
        for (size_t i = 0; i < row.members.size(); i++)
            kind.groups(r, (int)i + 2) = row.members[i];
        kind.names[r] = row.name;
        if (kind.values)
            (*kind.values)[r] = row.value;
    }
}

/* Deletes group row g with its elements; returns false when g is not a row.  The caller
 * then removes unused nodes and keeps the kind's neighbours.  map receives the old-to-new
 * element ids (-1 for a deleted element). */
static bool delete_group(const ElementKindTables &kind, int g, std::vector<int> &map)
{
    const int n = kind.groups.rows;
    if (g < 0 || g >= n)
        return false;
    const int m = kind.all.rows;
    std::vector<char> deleted((size_t)m, 0);
    for (int i = 0; i < member_count(kind.groups, g); i++) {
        const int e = kind.groups(g, i + 2);
        if (e >= 0 && e < m)
            deleted[(size_t)e] = 1;
    }
    map.assign((size_t)m, -1);
    int kept = 0;
    for (int e = 0; e < m; e++)
        if (!deleted[(size_t)e])
            map[(size_t)e] = kept++;

    const int room = kind.groups.cols - 2;
    const bool exact = member_count(kind.groups, g) == room;
    std::vector<GroupRow> rows = read_rows(kind);
    rows.erase(rows.begin() + g);
    int longest = 0;
    for (GroupRow &row : rows) {
        std::vector<int> members;
        for (int e : row.members)
            if (e >= 0 && e < m && map[(size_t)e] >= 0)
                members.push_back(map[(size_t)e]);
        row.members.swap(members);
        longest = std::max(longest, (int)row.members.size());
    }
    /* A group matrix keeps its width unless the deleted group filled it. */
    const int width = (exact || longest > room ? longest : room) + 2;
    write_rows(kind, rows, rows.empty() ? 0 : width, -1);

    const KGL_IntegerMatrix old = kind.all;
    kgl_integer_matrix_resize(kind.all, kept, old.cols);
    for (int e = 0; e < m; e++)
        if (map[(size_t)e] >= 0)
            for (int c = 0; c < old.cols; c++)
                kind.all(map[(size_t)e], c) = old(e, c);
    return true;
}

void kfl_mesh_body_group_delete(KFL_Mesh &mesh, int g)
{
    std::vector<int> map;
    const int nb = mesh.bodies_all.rows;
    if (!delete_group({mesh.body_groups, mesh.bodies_all, mesh.bodies_names, nullptr}, g, map))
        return;
    if (mesh.bodies_neighbors.rows == nb) {
        const KGL_IntegerMatrix old = mesh.bodies_neighbors;
        kgl_integer_matrix_resize(mesh.bodies_neighbors, mesh.bodies_all.rows, old.cols);
        for (int b = 0; b < nb; b++) {
            if (map[(size_t)b] < 0)
                continue;
            for (int c = 0; c < old.cols; c++) {
                const int o = old(b, c);
                mesh.bodies_neighbors(map[(size_t)b], c) =
                    o >= 0 && o < nb ? map[(size_t)o] : -1;
            }
        }
    }
    kfl_mesh_remove_unused_nodes(mesh);
    mesh.unchanged = false;
}

void kfl_mesh_face_group_delete(KFL_Mesh &mesh, int g)
{
    std::vector<int> map;
    if (!delete_group({mesh.face_groups, mesh.faces_all, mesh.faces_names, &mesh.faces_thickness},
                      g, map))
        return;
    kfl_mesh_find_neighbors(mesh);
    kfl_mesh_remove_unused_nodes(mesh);
    mesh.unchanged = false;
}

void kfl_mesh_line_group_delete(KFL_Mesh &mesh, int g)
{
    std::vector<int> map;
    if (!delete_group({mesh.line_groups, mesh.lines_all, mesh.lines_names, &mesh.lines_carea}, g,
                      map))
        return;
    kfl_mesh_remove_unused_nodes(mesh);
    mesh.unchanged = false;
}

void kfl_mesh_point_group_delete(KFL_Mesh &mesh, int g)
{
    std::vector<int> map;
    if (!delete_group(
            {mesh.point_groups, mesh.points_all, mesh.points_names, &mesh.points_volume}, g, map))
        return;
    kfl_mesh_remove_unused_nodes(mesh);
    mesh.unchanged = false;
}

/* Merges row b into row a; false when the rows are not two different rows. */
static bool merge_groups(const ElementKindTables &kind, int a, int b)
{
    const int n = kind.groups.rows, w = kind.groups.cols;
    if (a < 0 || a >= n || b < 0 || b >= n || a == b)
        return false;
    std::vector<GroupRow> rows = read_rows(kind);
    const KGL_IntegerMatrix old = kind.groups;
    GroupRow &merged = rows[(size_t)a];
    merged.members.insert(merged.members.end(), rows[(size_t)b].members.begin(),
                          rows[(size_t)b].members.end());
    const int width = std::max(w - 2, (int)merged.members.size()) + 2;
    std::vector<int> source_row;
    for (int r = 0; r < n; r++)
        if (r != b)
            source_row.push_back(r);
    rows.erase(rows.begin() + b);
    write_rows(kind, rows, width, kMergeFiller);
    /* Rows other than the merged one keep their old cells, filler included. */
    for (int j = 0; j < (int)source_row.size(); j++)
        if (source_row[(size_t)j] != a)
            for (int c = 0; c < w; c++)
                kind.groups(j, c) = old(source_row[(size_t)j], c);
    return true;
}

void kfl_mesh_body_groups_merge(KFL_Mesh &mesh, int a, int b)
{
    if (merge_groups({mesh.body_groups, mesh.bodies_all, mesh.bodies_names, nullptr}, a, b))
        mesh.unchanged = false;
}

void kfl_mesh_face_groups_merge(KFL_Mesh &mesh, int a, int b)
{
    if (merge_groups({mesh.face_groups, mesh.faces_all, mesh.faces_names, &mesh.faces_thickness},
                     a, b))
        mesh.unchanged = false;
}

void kfl_mesh_line_groups_merge(KFL_Mesh &mesh, int a, int b)
{
    if (merge_groups({mesh.line_groups, mesh.lines_all, mesh.lines_names, &mesh.lines_carea}, a,
                     b))
        mesh.unchanged = false;
}

void kfl_mesh_point_groups_merge(KFL_Mesh &mesh, int a, int b)
{
    if (merge_groups({mesh.point_groups, mesh.points_all, mesh.points_names,
                      &mesh.points_volume},
                     a, b))
        mesh.unchanged = false;
}
