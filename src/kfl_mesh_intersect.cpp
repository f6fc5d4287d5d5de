/*
 * kfl_mesh_intersect.cpp -- the face intersection search.  The neighbourhood of a face
 * is collected breadth first with a visited stamp per face, so every face within reach
 * is found once, by its shortest path, whatever the depth; the faces reached are then
 * tested against the start face in ascending id, which flags the same pairs as testing
 * every face of the mesh against a cleared mark vector, in time that grows with the size
 * of the neighbourhood instead of the mesh.
 */
#include "kfl_mesh_intersect.h"

#include <algorithm>
#include <vector>

#include "kfl_mesh.h"
#include "kgl_alloc.h"
#include "kgl_intersect.h"

namespace {

/* The breadth-first walk over the neighbour matrix.  stamp[j] equals the current stamp
 * once face j has been reached in the current walk; stamps grow by one per walk, so no
 * clearing is needed between walks. */
struct Neighborhood {
    std::vector<int> stamp;
    std::vector<int> reached; /* faces reached, in the order found */
    int current;
};

} // namespace

static void neighborhood_init(Neighborhood &hood, int nf)
{
    hood.stamp.assign((size_t)nf, 0);
    hood.reached.clear();
    hood.current = 0;
}

static int neighbor(const KFL_Mesh &mesh, int f, int k)
{
    if (f >= mesh.faces_neighbors.rows || mesh.faces_neighbors.cols != 3)
        return -1;
    const int m = mesh.faces_neighbors(f, k);
    return m >= 0 && m < mesh.faces_all.rows ? m : -1;
}

/* Collects into hood.reached every face within depth - 1 steps of f (f first); nothing
 * for depth <= 0.  f must be a face. */
static void collect(const KFL_Mesh &mesh, int depth, int f, Neighborhood &hood)
{
    hood.reached.clear();
    if (depth <= 0)
        return;
    hood.current++;
    hood.stamp[(size_t)f] = hood.current;
    hood.reached.push_back(f);
    size_t level_begin = 0;
    for (int steps = 0; steps < depth - 1; steps++) {
        const size_t level_end = hood.reached.size();
        if (level_begin == level_end)
            break;
        for (size_t q = level_begin; q < level_end; q++)
            for (int k = 0; k < 3; k++) {
                const int m = neighbor(mesh, hood.reached[q], k);
                if (m >= 0 && hood.stamp[(size_t)m] != hood.current) {
                    hood.stamp[(size_t)m] = hood.current;
                    hood.reached.push_back(m);
                }
            }
        level_begin = level_end;
    }
}

/* The triangle of face f as a facet of three points; false when a node id is not a row
 * of nodes. */
static bool face_facet(const KFL_Mesh &mesh, int f, KGL_Facet &facet)
{
    for (int k = 0; k < 3; k++) {
        const int v = mesh.faces_all(f, k);
        if (v < 0 || v >= mesh.nodes.rows)
            return false;
    }
    kgl_facet_destroy(facet);
    facet.points = kgl_new_array<KGL_Point>(3);
    facet.count = 3;
    for (int k = 0; k < 3; k++) {
        const int v = mesh.faces_all(f, k);
        facet.points[k].x = mesh.nodes(v, 0);
        facet.points[k].y = mesh.nodes(v, 1);
        facet.points[k].z = mesh.nodes(v, 2);
    }
    return true;
}

bool kfl_mesh_faces_intersect(const KFL_Mesh &mesh, int a, int b)
{
    const int nf = mesh.faces_all.rows;
    if (a < 0 || a >= nf || b < 0 || b >= nf)
        return false;
    KGL_Facet fa, fb;
    if (!face_facet(mesh, a, fa) || !face_facet(mesh, b, fb))
        return false;
    KGL_List points;
    const bool meet = kgl_facet_intersection(fa, fb, points);
    kgl_list_clear(points);
    return meet;
}

void kfl_mesh_mark_face_neighborhood(const KFL_Mesh &mesh, int d, int f,
                                     KGL_IntegerVector &marks)
{
    const int nf = mesh.faces_all.rows;
    if (d <= 0 || f < 0 || f >= nf)
        return;
    if (marks.count < nf)
        kgl_integer_vector_resize_keep(marks, nf);
    Neighborhood hood;
    neighborhood_init(hood, nf);
    collect(mesh, d, f, hood);
    for (int j : hood.reached)
        marks[j] = 1;
}

int kfl_mesh_find_intersecting_faces(const KFL_Mesh &mesh, int n, KGL_IntegerVector &flags)
{
    const int nf = mesh.faces_all.rows;
    kgl_integer_vector_resize(flags, nf);
    kgl_integer_vector_zero(flags);
    if (n > 1) {
        Neighborhood hood;
        neighborhood_init(hood, nf);
        for (int i = 0; i < nf; i++) {
            collect(mesh, n, i, hood);
            std::sort(hood.reached.begin(), hood.reached.end());
            for (int j : hood.reached)
                if (j != i && kfl_mesh_faces_intersect(mesh, i, j)) {
                    flags[i] = 1;
                    flags[j] = 1;
                }
        }
    }
    int count = 0;
    for (int i = 0; i < nf; i++)
        count += flags[i] == 1;
    return count;
}
