/*
 * kfl_mesh_regroup.cpp -- region growing by normal angle and the two regroupings.  The
 * region growing keeps an explicit stack; a face enters it when it takes the region's
 * label, and the label is the visited mark, so every face is expanded at most once.  The
 * set of faces labelled does not depend on the order of the walk.
 */
#include "kfl_mesh_regroup.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "kfl_mesh.h"
#include "kfl_mesh_group_edit.h"
#include "kfl_mesh_measure.h"
#include "kfl_mesh_neighbors.h"
#include "kgl_fill.h"
#include "kgl_geometry.h"

static int neighbor(const KFL_Mesh &mesh, int f, int k)
{
    if (f >= mesh.faces_neighbors.rows || mesh.faces_neighbors.cols != 3)
        return -1;
    const int m = mesh.faces_neighbors(f, k);
    return m >= 0 && m < mesh.faces_all.rows ? m : -1;
}

/* True when the normals of faces f and n make an angle of at most limit degrees. */
static bool angle_passes(const KFL_Mesh &mesh, int f, int n, double limit)
{
    const KGL_Matrix &normals = mesh.face_normals;
    const double a = kgl_components_angle(normals(f, 0), normals(f, 1), normals(f, 2),
                                          normals(n, 0), normals(n, 1), normals(n, 2));
    const double degrees = a * 180.0 / 3.141592653589793;
    return !std::isnan(degrees) && degrees <= limit;
}

void kfl_mesh_flood_by_angle(const KFL_Mesh &mesh, double limit, int f, KGL_IntegerVector &labels)
{
    const int nf = mesh.faces_all.rows;
    if (f < 0 || f >= nf || labels.count < nf || mesh.face_normals.rows < nf ||
        mesh.face_normals.cols != 3)
        return;
    const int label = labels[f];
    std::vector<int> stack(1, f);
    while (!stack.empty()) {
        const int x = stack.back();
        stack.pop_back();
        for (int k = 0; k < 3; k++) {
            const int n = neighbor(mesh, x, k);
            if (n < 0 || labels[n] == label || !angle_passes(mesh, x, n, limit))
                continue;
            labels[n] = label;
            stack.push_back(n);
        }
    }
}

/* Computes the face neighbours when they are missing and fills face_normals. */
static void prepare(KFL_Mesh &mesh)
{
    const int nf = mesh.faces_all.rows;
    if (!mesh.faces_neighbors_computed || mesh.faces_neighbors.rows != nf)
        kfl_mesh_find_neighbors(mesh);
    kgl_matrix_resize(mesh.face_normals, nf, 3);
    for (int f = 0; f < nf; f++) {
        bool valid = true;
        for (int k = 0; k < 3; k++) {
            const int v = mesh.faces_all(f, k);
            valid = valid && v >= 0 && v < mesh.nodes.rows;
        }
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const KGL_Vector n = valid ? kfl_mesh_face_normal(mesh, f) : KGL_Vector();
        for (int a = 0; a < 3; a++)
            mesh.face_normals(f, a) = valid ? n[a] : nan;
    }
}

/* Rebuilds the face-group table with k rows from owner (the row of every face, -1 for
 * none), names made of prefix and row index + 1, then deletes the empty rows. */
static void rebuild_groups(KFL_Mesh &mesh, const KGL_IntegerVector &owner, int k,
                           const std::string &prefix)
{
    const int nf = mesh.faces_all.rows;
    std::vector<int> count((size_t)k, 0);
    int longest = 0;
    for (int f = 0; f < nf; f++)
        if (owner[f] >= 0 && owner[f] < k)
            longest = std::max(longest, ++count[(size_t)owner[f]]);
    kgl_integer_matrix_resize(mesh.face_groups, k, longest + 2);
    kgl_integer_matrix_fill(-1, mesh.face_groups);
    kgl_stringvector_resize(mesh.faces_names, k);
    kgl_vector_resize(mesh.faces_thickness, k);
    kgl_vector_zero(mesh.faces_thickness);
    std::vector<int> next((size_t)k, 2);
    for (int i = 0; i < k; i++) {
        mesh.faces_names[i] = prefix + std::to_string(i + 1);
        mesh.face_groups(i, 0) = i;
        mesh.face_groups(i, 1) = count[(size_t)i];
    }
    for (int f = 0; f < nf; f++)
        if (owner[f] >= 0 && owner[f] < k)
            mesh.face_groups(owner[f], next[(size_t)owner[f]]++) = f;
    for (int i = k - 1; i >= 0; i--)
        if (count[(size_t)i] == 0)
            kfl_mesh_face_group_delete(mesh, i);
    mesh.unchanged = false;
}

void kfl_mesh_face_group_by_angle(KFL_Mesh &mesh, int s, double limit)
{
    const int nf = mesh.faces_all.rows, g = mesh.face_groups.rows;
    if (s < 0 || s >= nf)
        return;
    prepare(mesh);
    KGL_IntegerVector owner(nf);
    kgl_integer_vector_fill(-1, owner);
    for (int i = 0; i < g; i++)
        for (int k = 0; k < mesh.face_groups(i, 1) && k + 2 < mesh.face_groups.cols; k++) {
            const int m = mesh.face_groups(i, k + 2);
            if (m >= 0 && m < nf)
                owner[m] = i;
        }
    KGL_IntegerVector labels(nf);
    kgl_integer_vector_fill(-1, labels);
    labels[s] = g;
    kfl_mesh_flood_by_angle(mesh, limit, s, labels);
    for (int f = 0; f < nf; f++)
        if (labels[f] == g)
            owner[f] = g;
    rebuild_groups(mesh, owner, g + 1, "Face_");
}

void kfl_mesh_face_groups_by_angle(KFL_Mesh &mesh, double limit)
{
    const int nf = mesh.faces_all.rows;
    prepare(mesh);
    KGL_IntegerVector labels(nf);
    kgl_integer_vector_fill(-1, labels);
    int regions = 0;
    for (int f = 0; f < nf; f++)
        if (labels[f] == -1) {
            labels[f] = regions;
            kfl_mesh_flood_by_angle(mesh, limit, f, labels);
            regions++;
        }
    rebuild_groups(mesh, labels, regions, "");
}
