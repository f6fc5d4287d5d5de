/*
 * kfl_mesh_face_edit.cpp -- face split, face deletions, fan node replacement, the join
 * of three faces and the changed mark.  The face-group matrix is rebuilt through one pair
 * of helpers (read the member lists, write them back 2 plus the longest count wide), and
 * every neighbour read goes through one range test.
 */
#include "kfl_mesh_face_edit.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "kfl_mesh.h"
#include "kfl_mesh_neighbors.h"
#include "kgl_fill.h"

static bool is_face(const KFL_Mesh &mesh, int f)
{
    return f >= 0 && f < mesh.faces_all.rows;
}

static bool has_neighbor_row(const KFL_Mesh &mesh, int f)
{
    return f >= 0 && f < mesh.faces_neighbors.rows && mesh.faces_neighbors.cols == 3;
}

/* Neighbour k of face f, or -1 when f has no row or the entry is not a face. */
static int neighbor(const KFL_Mesh &mesh, int f, int k)
{
    if (!has_neighbor_row(mesh, f))
        return -1;
    const int m = mesh.faces_neighbors(f, k);
    return is_face(mesh, m) ? m : -1;
}

static bool nodes_valid(const KFL_Mesh &mesh, int f)
{
    for (int k = 0; k < 3; k++) {
        const int v = mesh.faces_all(f, k);
        if (v < 0 || v >= mesh.nodes.rows)
            return false;
    }
    return true;
}

/* ---- the face-group matrix as member lists ------------------------------------------------ */

namespace {

struct FaceGroups {
    std::vector<int> ids;
    std::vector<std::vector<int>> members;
};

} // namespace

static FaceGroups read_groups(const KGL_IntegerMatrix &groups)
{
    FaceGroups g;
    for (int r = 0; r < groups.rows; r++) {
        g.ids.push_back(groups(r, 0));
        const int count = std::max(0, std::min(groups(r, 1), groups.cols - 2));
        std::vector<int> members;
        for (int i = 0; i < count; i++)
            members.push_back(groups(r, i + 2));
        g.members.push_back(members);
    }
    return g;
}

/* Writes the groups back 2 plus the longest count wide, -1 in every free cell. */
static void write_groups(const FaceGroups &g, KGL_IntegerMatrix &groups)
{
    size_t longest = 0;
    for (const std::vector<int> &m : g.members)
        longest = std::max(longest, m.size());
    kgl_integer_matrix_resize(groups, (int)g.ids.size(), (int)longest + 2);
    kgl_integer_matrix_fill(-1, groups);
    for (size_t r = 0; r < g.ids.size(); r++) {
        groups((int)r, 0) = g.ids[r];
        groups((int)r, 1) = (int)g.members[r].size();
        for (size_t i = 0; i < g.members[r].size(); i++)
            groups((int)r, (int)i + 2) = g.members[r][i];
    }
}

/* The first group row that lists face f, or -1. */
static int group_of(const FaceGroups &g, int f)
{
    for (size_t r = 0; r < g.members.size(); r++)
        if (std::find(g.members[r].begin(), g.members[r].end(), f) != g.members[r].end())
            return (int)r;
    return -1;
}

/* ---- split -------------------------------------------------------------------------------- */

static double distance(const KFL_Mesh &mesh, int p, int q)
{
    const double dx = mesh.nodes(p, 0) - mesh.nodes(q, 0);
    const double dy = mesh.nodes(p, 1) - mesh.nodes(q, 1);
    const double dz = mesh.nodes(p, 2) - mesh.nodes(q, 2);
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

/* The position opposite the edge to split: the strictly longest edge, else position 2. */
static int split_position(const KFL_Mesh &mesh, int f)
{
    const int c0 = mesh.faces_all(f, 0), c1 = mesh.faces_all(f, 1), c2 = mesh.faces_all(f, 2);
    const double l0 = distance(mesh, c2, c1), l1 = distance(mesh, c0, c2),
                 l2 = distance(mesh, c1, c0);
    if (l0 > l1 && l0 > l2)
        return 0;
    if (l1 > l0 && l1 > l2)
        return 1;
    return 2;
}

/* Replaces every entry from in the neighbour row of f by to. */
static void relink_all(KGL_IntegerMatrix &neighbors, int f, int from, int to)
{
    if (f < 0 || f >= neighbors.rows)
        return;
    for (int k = 0; k < 3; k++)
        if (neighbors(f, k) == from)
            neighbors(f, k) = to;
}

static void set_face(KGL_IntegerMatrix &table, int f, int v0, int v1, int v2)
{
    table(f, 0) = v0;
    table(f, 1) = v1;
    table(f, 2) = v2;
}

namespace {

/* The corners and neighbours around a split: face a = (P, A, B) from the position
 * opposite the split edge A-B, its neighbours U (across B-P), V (across P-A) and F across
 * the split edge; F = (Q, FB, FA) from F's position d opposite the shared edge, with its
 * neighbours S (across FA-Q) and T (across Q-FB).  F is -1 when there is none. */
struct SplitSides {
    int P, A, B, U, V;
    int F, Q, FB, FA, S, T;
};

} // namespace

static SplitSides read_sides(const KFL_Mesh &mesh, int a)
{
    SplitSides s;
    const int g = split_position(mesh, a);
    s.P = mesh.faces_all(a, g);
    s.A = mesh.faces_all(a, (g + 1) % 3);
    s.B = mesh.faces_all(a, (g + 2) % 3);
    s.U = mesh.faces_neighbors(a, (g + 1) % 3);
    s.V = mesh.faces_neighbors(a, (g + 2) % 3);
    s.F = neighbor(mesh, a, g);
    int d = -1;
    for (int k = 0; s.F >= 0 && s.F != a && k < 3 && d < 0; k++)
        if (mesh.faces_neighbors(s.F, k) == a)
            d = k;
    s.Q = s.FB = s.FA = s.S = s.T = -1;
    if (d < 0) {
        s.F = -1; /* a neighbour that does not list a back is no neighbour of the split */
        return s;
    }
    s.Q = mesh.faces_all(s.F, d);
    s.FB = mesh.faces_all(s.F, (d + 1) % 3);
    s.FA = mesh.faces_all(s.F, (d + 2) % 3);
    s.S = mesh.faces_neighbors(s.F, (d + 1) % 3);
    s.T = mesh.faces_neighbors(s.F, (d + 2) % 3);
    return s;
}

/* Appends the midpoint of nodes p and q as a new last node. */
static void append_midpoint(KFL_Mesh &mesh, int p, int q)
{
    const int m = mesh.nodes.rows;
    const KGL_Matrix old = mesh.nodes;
    kgl_matrix_resize(mesh.nodes, m + 1, 3);
    for (int v = 0; v < m; v++)
        for (int c = 0; c < 3; c++)
            mesh.nodes(v, c) = old(v, c);
    for (int c = 0; c < 3; c++)
        mesh.nodes(m, c) = (old(q, c) + old(p, c)) * 0.5;
}

/* Rewrites faces a and F, adds the halves n and n + 1 and relinks U and T, for the new
 * node m. */
static void write_halves(KFL_Mesh &mesh, int a, const SplitSides &s, int m)
{
    const int n = mesh.faces_all.rows;
    const int rows = s.F >= 0 ? n + 2 : n + 1;
    KGL_IntegerMatrix faces(rows, 3), neighbors(rows, 3);
    for (int f = 0; f < n; f++)
        for (int c = 0; c < 3; c++) {
            faces(f, c) = mesh.faces_all(f, c);
            neighbors(f, c) = mesh.faces_neighbors(f, c);
        }
    /* A neighbour that runs through the shared edge in the same direction as a has its
     * halves the other way round: the half of F on A's side is then face n + 1. */
    const bool reversed = s.F >= 0 && s.FA == s.B && s.FB == s.A;
    const int f_on_a = s.F < 0 ? -1 : reversed ? n + 1 : s.F;
    const int f_on_b = s.F < 0 ? -1 : reversed ? s.F : n + 1;
    set_face(faces, a, s.P, s.A, m);
    set_face(neighbors, a, f_on_a, n, s.V);
    set_face(faces, n, s.P, m, s.B);
    set_face(neighbors, n, f_on_b, s.U, a);
    relink_all(neighbors, s.U >= 0 && s.U < n ? s.U : -1, a, n);
    if (s.F >= 0) {
        set_face(faces, s.F, s.Q, m, s.FA);
        set_face(neighbors, s.F, reversed ? n : a, s.S, n + 1);
        set_face(faces, n + 1, s.Q, s.FB, m);
        set_face(neighbors, n + 1, reversed ? a : n, s.F, s.T);
        relink_all(neighbors, s.T >= 0 && s.T < n ? s.T : -1, s.F, n + 1);
    }
    kgl_integer_matrix_assign(mesh.faces_all, faces);
    kgl_integer_matrix_assign(mesh.faces_neighbors, neighbors);
}

void kfl_mesh_face_split(KFL_Mesh &mesh, int a)
{
    if (!is_face(mesh, a) || !nodes_valid(mesh, a))
        return;
    const int n = mesh.faces_all.rows;
    if (!mesh.faces_neighbors_computed || mesh.faces_neighbors.rows != n ||
        mesh.faces_neighbors.cols != 3)
        kfl_mesh_find_neighbors(mesh);
    const SplitSides s = read_sides(mesh, a);
    append_midpoint(mesh, s.A, s.B);
    write_halves(mesh, a, s, mesh.nodes.rows - 1);

    FaceGroups groups = read_groups(mesh.face_groups);
    const int ga = group_of(groups, a), gf = s.F >= 0 ? group_of(groups, s.F) : -1;
    if (ga >= 0)
        groups.members[(size_t)ga].push_back(n);
    if (gf >= 0)
        groups.members[(size_t)gf].push_back(n + 1);
    write_groups(groups, mesh.face_groups);
    mesh.unchanged = false;
}

/* ---- deletions ---------------------------------------------------------------------------- */

void kfl_mesh_face_delete(KFL_Mesh &mesh, int f)
{
    const int nf = mesh.faces_all.rows;
    if (!is_face(mesh, f))
        return;
    const KGL_IntegerMatrix old = mesh.faces_all;
    kgl_integer_matrix_resize(mesh.faces_all, nf - 1, 3);
    for (int e = 0, r = 0; e < nf; e++)
        if (e != f) {
            for (int c = 0; c < 3; c++)
                mesh.faces_all(r, c) = old(e, c);
            r++;
        }
    FaceGroups groups = read_groups(mesh.face_groups);
    for (std::vector<int> &members : groups.members) {
        std::vector<int> kept;
        for (int e : members)
            if (e != f)
                kept.push_back(e > f ? e - 1 : e);
        members.swap(kept);
    }
    write_groups(groups, mesh.face_groups);
    kfl_mesh_find_neighbors(mesh);
    mesh.unchanged = false;
}

static bool same_matrix(const KGL_IntegerMatrix &x, const KGL_IntegerMatrix &y)
{
    if (x.rows != y.rows || x.cols != y.cols)
        return false;
    for (int r = 0; r < x.rows; r++)
        for (int c = 0; c < x.cols; c++)
            if (x(r, c) != y(r, c))
                return false;
    return true;
}

int kfl_mesh_faces_delete_flagged(KFL_Mesh &mesh, KGL_IntegerVector &flags)
{
    const int nf = mesh.faces_all.rows;
    if (flags.count < nf)
        kgl_integer_vector_resize_keep(flags, nf);
    const KGL_IntegerMatrix old_groups = mesh.face_groups;
    FaceGroups groups = read_groups(mesh.face_groups);

    std::vector<int> map((size_t)nf, -1);
    int kept = 0;
    for (int e = 0; e < nf; e++)
        if (flags[e] != 1)
            map[(size_t)e] = kept++;
    for (std::vector<int> &members : groups.members) {
        std::vector<int> left;
        for (int e : members)
            if (e >= 0 && e < nf && map[(size_t)e] >= 0)
                left.push_back(map[(size_t)e]);
        members.swap(left);
    }
    write_groups(groups, mesh.face_groups);

    const bool rows_per_face = mesh.faces_neighbors.rows == nf && mesh.faces_neighbors.cols == 3;
    const KGL_IntegerMatrix old_faces = mesh.faces_all, old_neighbors = mesh.faces_neighbors;
    kgl_integer_matrix_resize(mesh.faces_all, kept, 3);
    if (rows_per_face)
        kgl_integer_matrix_resize(mesh.faces_neighbors, kept, 3);
    for (int e = 0; e < nf; e++) {
        const int to = map[(size_t)e];
        if (to < 0)
            continue;
        for (int c = 0; c < 3; c++) {
            mesh.faces_all(to, c) = old_faces(e, c);
            if (rows_per_face) {
                const int o = old_neighbors(e, c);
                mesh.faces_neighbors(to, c) = o >= 0 && o < nf ? map[(size_t)o] : -1;
            }
        }
    }
    if (!rows_per_face && nf > 0) {
        kgl_integer_matrix_clear(mesh.faces_neighbors);
        mesh.faces_neighbors_computed = false;
    }
    for (int e = 0; e < nf; e++)
        flags[e] = map[(size_t)e];
    const int deleted = nf - kept;
    if (deleted > 0 || !same_matrix(old_groups, mesh.face_groups))
        mesh.unchanged = false;
    return deleted;
}

/* ---- fan ---------------------------------------------------------------------------------- */

static bool holds(const KFL_Mesh &mesh, int f, int v)
{
    return mesh.faces_all(f, 0) == v || mesh.faces_all(f, 1) == v || mesh.faces_all(f, 2) == v;
}

void kfl_mesh_fan_replace_node(KFL_Mesh &mesh, int f, int b, int c)
{
    if (f == -1 || b == c || !is_face(mesh, f) || holds(mesh, f, c))
        return;
    /* A face is entered only when it holds b and not c, and leaves holding c: holding c is
     * the visited mark, so every face is changed at most once and the walk ends. */
    std::vector<int> stack(1, f);
    while (!stack.empty()) {
        const int x = stack.back();
        stack.pop_back();
        if (holds(mesh, x, c) || !holds(mesh, x, b))
            continue;
        for (int k = 0; k < 3; k++)
            if (mesh.faces_all(x, k) == b)
                mesh.faces_all(x, k) = c;
        for (int k = 2; k >= 0; k--) {
            const int m = neighbor(mesh, x, k);
            if (m >= 0)
                stack.push_back(m);
        }
    }
    mesh.unchanged = false;
}

/* ---- join --------------------------------------------------------------------------------- */

/* The last column of f's neighbour row whose entry is neither p nor q, or -1. */
static int outer_side(const KFL_Mesh &mesh, int f, int p, int q)
{
    int side = -1;
    for (int i = 0; i < 3; i++) {
        const int m = mesh.faces_neighbors(f, i);
        if (m != p && m != q)
            side = i;
    }
    return side;
}

static int prev_column(int i)
{
    return (i + 2) % 3;
}

bool kfl_mesh_faces_join(KFL_Mesh &mesh, int a, int b, int c)
{
    if (a == b || b == c || a == c || !is_face(mesh, a) || !is_face(mesh, b) ||
        !is_face(mesh, c) || !has_neighbor_row(mesh, a) || !has_neighbor_row(mesh, b) ||
        !has_neighbor_row(mesh, c))
        return false;
    const int sa = outer_side(mesh, a, b, c), sb = outer_side(mesh, b, c, a),
              sc = outer_side(mesh, c, a, b);
    if (sa < 0 || sb < 0 || sc < 0)
        return false;
    const int na = mesh.faces_neighbors(a, sa), nb = mesh.faces_neighbors(b, sb),
              nc = mesh.faces_neighbors(c, sc);
    if (na == nb || nb == nc || na == nc)
        return false;
    const int v0 = mesh.faces_all(a, prev_column(sa)), v1 = mesh.faces_all(b, prev_column(sb)),
              v2 = mesh.faces_all(c, prev_column(sc));
    set_face(mesh.faces_all, a, v0, v1, v2);
    set_face(mesh.faces_neighbors, a, nc, na, nb);
    if (has_neighbor_row(mesh, nc))
        relink_all(mesh.faces_neighbors, nc, c, a);
    if (has_neighbor_row(mesh, nb))
        relink_all(mesh.faces_neighbors, nb, b, a);
    mesh.unchanged = false;
    return true;
}

void kfl_mesh_mark_changed(KFL_Mesh &mesh)
{
    mesh.unchanged = false;
}
