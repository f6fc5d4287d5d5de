/*
 * kfl_mesh_check.cpp -- the face checks and neighbour queries.  Every read of a node or
 * neighbour row is preceded by a range test, so a damaged record gives a flagged face or
 * a "none" answer instead of a read outside the tables.
 */
#include "kfl_mesh_check.h"

#include <cmath>

#include "kfl_mesh.h"
#include "kfl_mesh_measure.h"

/* Degrees per radian. */
static const double kDegrees = 57.29577951308232;
/* Above this angle an edge is sharp whatever the caller's limit. */
static const double kSharpestSmooth = 110.0;

static bool is_face(const KFL_Mesh &mesh, int f)
{
    return f >= 0 && f < mesh.faces_all.rows;
}

// The width must be exactly 3 so that reading columns 0 to 2 stays inside the table; with any
// other width, no face has a neighbour row.
static bool has_neighbor_row(const KFL_Mesh &mesh, int f)
{
    return f >= 0 && f < mesh.faces_neighbors.rows && mesh.faces_neighbors.cols == 3;
}

// Exact comparison: a coordinate that is not a number never equals anything, so such vertices are
// never treated as the same point.
static bool same_point(const KFL_Mesh &mesh, int p, int q)
{
    return mesh.nodes(p, 0) == mesh.nodes(q, 0) && mesh.nodes(p, 1) == mesh.nodes(q, 1) &&
           mesh.nodes(p, 2) == mesh.nodes(q, 2);
}

static bool face_is_degenerate(const KFL_Mesh &mesh, int f)
{
    const int i0 = mesh.faces_all(f, 0), i1 = mesh.faces_all(f, 1), i2 = mesh.faces_all(f, 2);
    // Equal ids need no node read; for example, ids (4, 4, 7) are degenerate even when 7 is not a
    // node row.
    if (i1 == i0 || i2 == i0 || i2 == i1)
        return true;
    const int n = mesh.nodes.rows;
    // The range test comes before same_point, which reads coordinates by row.
    if (i0 < 0 || i0 >= n || i1 < 0 || i1 >= n || i2 < 0 || i2 >= n)
        return true;
    return same_point(mesh, i0, i1) || same_point(mesh, i0, i2) || same_point(mesh, i1, i2);
}

bool kfl_mesh_find_degenerate_faces(const KFL_Mesh &mesh, KGL_IntegerVector &flags)
{
    const int nf = mesh.faces_all.rows;
    kgl_integer_vector_resize(flags, nf);
    kgl_integer_vector_zero(flags);
    // Stays true when there are no faces, since the loop does not run.
    bool clean = true;
    for (int i = 0; i < nf; i++)
        if (face_is_degenerate(mesh, i)) {
            flags[i] = 1;
            clean = false;
        }
    return clean;
}

/* Flags face i (and a neighbour that does not list it back) for every fault of its row. */
static void check_row(const KFL_Mesh &mesh, int i, KGL_IntegerVector &flags)
{
    const int nf = mesh.faces_all.rows;
    // A face without a usable row is flagged, and none of its entries is read.
    if (!has_neighbor_row(mesh, i)) {
        flags[i] = 1;
        return;
    }
    int m[3];
    for (int k = 0; k < 3; k++)
        m[k] = mesh.faces_neighbors(i, k);
    for (int k = 0; k < 3; k++) {
        if (m[k] == -1)
            continue;
        // An entry outside -1 .. nf - 1 is flagged without being looked up, so no row outside the
        // table is read.
        if (m[k] < -1 || m[k] >= nf) {
            flags[i] = 1;
            continue;
        }
        // When the neighbour has no row of its own, the link counts as one-sided as well.
        const bool lists_back = has_neighbor_row(mesh, m[k]) &&
                                (mesh.faces_neighbors(m[k], 0) == i ||
                                 mesh.faces_neighbors(m[k], 1) == i ||
                                 mesh.faces_neighbors(m[k], 2) == i);
        if (!lists_back) {
            flags[i] = 1;
            // Both ends are flagged, so a one-sided link marks the neighbour even when it is
            // checked earlier or later in the loop.
            flags[m[k]] = 1;
        }
    }
    // The pairs (0,1), (1,2) and (2,0) cover every pair of columns; for example, the row {5, -1,
    // 5} is caught at k = 2, l = 0.
    for (int k = 0; k < 3; k++) {
        const int l = (k + 1) % 3;
        if (m[k] == m[l] && m[k] != -1)
            flags[i] = 1;
        if (m[k] == i)
            flags[i] = 1;
    }
}

bool kfl_mesh_check_face_neighbors(const KFL_Mesh &mesh, KGL_IntegerVector &flags)
{
    if (!mesh.faces_neighbors_computed)
        return false;
    const int nf = mesh.faces_all.rows;
    kgl_integer_vector_resize(flags, nf);
    kgl_integer_vector_zero(flags);
    // Every row is checked before any flag is read, because check_row can also flag another face.
    for (int i = 0; i < nf; i++)
        check_row(mesh, i, flags);
    for (int i = 0; i < nf; i++)
        if (flags[i] == 1)
            return false;
    return true;
}

void kfl_mesh_face_other_neighbors(const KFL_Mesh &mesh, int f, int m, int &first, int &second)
{
    first = -1;
    second = -1;
    if (!has_neighbor_row(mesh, f))
        return;
    // m = -1 matches the first open edge; for example, the row (7, -1, 9) with m = -1 gives first
    // 9 and second 7.
    for (int k = 0; k < 3; k++)
        if (mesh.faces_neighbors(f, k) == m) {
            first = mesh.faces_neighbors(f, (k + 1) % 3);
            second = mesh.faces_neighbors(f, (k + 2) % 3);
            return;
        }
}

/* Puts to into the first column of row f that holds from; true when one did. */
static bool relink(KFL_Mesh &mesh, int f, int from, int to)
{
    if (!has_neighbor_row(mesh, f))
        return false;
    for (int k = 0; k < 3; k++)
        if (mesh.faces_neighbors(f, k) == from) {
            mesh.faces_neighbors(f, k) = to;
            return true;
        }
    return false;
}

void kfl_mesh_face_replace_neighbor(KFL_Mesh &mesh, int o, int f1, int f2)
{
    bool written = false;
    if (f1 >= 0)
        written = relink(mesh, f1, o, f2);
    // relink runs before the ||, so f2's row is rewritten even when f1's row already was; with the
    // operands swapped, the second relink would be skipped.
    if (f2 >= 0)
        written = relink(mesh, f2, o, f1) || written;
    if (written)
        mesh.unchanged = false;
}

static bool lists(const KFL_Mesh &mesh, int f, int m)
{
    return has_neighbor_row(mesh, f) &&
           (mesh.faces_neighbors(f, 0) == m || mesh.faces_neighbors(f, 1) == m ||
            mesh.faces_neighbors(f, 2) == m);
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

bool kfl_mesh_edge_is_smooth(const KFL_Mesh &mesh, int a, int b, double limit)
{
    if (!is_face(mesh, a) || !is_face(mesh, b))
        return true;
    if (!lists(mesh, a, b) && !lists(mesh, b, a))
        return true;
    // kfl_mesh_face_normal reads node rows, so a face with an id outside nodes counts as sharp
    // without being read.
    if (!nodes_valid(mesh, a) || !nodes_valid(mesh, b))
        return false;
    const KGL_Vector na = kfl_mesh_face_normal(mesh, a);
    const KGL_Vector nb = kfl_mesh_face_normal(mesh, b);
    double c = nb[0] * na[0] + nb[1] * na[1] + nb[2] * na[2];
    // Rounding can push the dot product of unit normals slightly past ±1, and acos would then give
    // a value that is not a number.
    if (c > 1.0)
        c = 1.0;
    else if (c < -1.0)
        c = -1.0;
    const double angle = std::acos(c) * kDegrees;
    if (std::isnan(angle))
        return false;
    // Both limits are strict; for example, 100 degrees with limit 120 is smooth, while 115 degrees
    // with limit 120 is sharp because of the 110 cap.
    return !(angle > kSharpestSmooth || angle > limit);
}
