/*
 * kfl_facet_patches.cpp -- the facet-list view of the faces for the shared growth,
 * filling and division of kfl_patches.cpp, and the patch set built from a division.
 */
#include "kfl_facet_patches.h"

#include <cstdio>
#include <vector>

#include "kfl_facet_list_conversion.h"
#include "kfl_mesh.h"
#include "kfl_patches.h"
#include "kgl_facet.h"
#include "kgl_geometry.h"

// Multiplying the angle between the normals by this gives degrees, the unit in which patch_angle
// is given.
static const double DEGREES_PER_RADIAN = 57.29577951308232;

// context is the facet list that facet_faces stores, so every facet used here must already carry
// its normal.
static double facet_angle(const void *context, int a, int b)
{
    const KGL_List *facets = (const KGL_List *)context;
    return kgl_point_angle(facets->facets[a].normal, facets->facets[b].normal) *
           DEGREES_PER_RADIAN;
}

/* The abstract view of a facet list; areas live in the caller's storage. */
static KFL_PatchFaces facet_faces(int N, const int *group, const int *neighbors,
                                  const KGL_List &facets, std::vector<double> &areas)
{
    // The areas are computed once for all N faces; faces.areas points into the caller's vector, so
    // that vector must outlive the returned view and must not be resized.
    areas.resize(N);
    for (int k = 0; k < N; k++)
        areas[k] = kgl_facet_area(facets.facets[k]);
    KFL_PatchFaces faces;
    faces.count = N;
    faces.group = group;
    faces.neighbors = neighbors;
    faces.areas = areas.data();
    faces.angle = facet_angle;
    // The view also keeps a pointer to the caller's list, so the list has the same lifetime rule
    // as the areas.
    faces.context = &facets;
    return faces;
}

void kfl_patch_grow_facets(int seed, int bound, double angle, const KGL_IntegerVector &face_group,
                           const KGL_IntegerMatrix &neighbors, const KGL_List &facets,
                           KGL_IntegerVector &level)
{
    // The areas and the view are local and serve only for this one growth call.
    std::vector<double> areas;
    const KFL_PatchFaces faces = facet_faces(face_group.count, face_group.elements,
                                             neighbors.values.elements, facets, areas);
    kfl_patch_grow_faces(faces, seed, bound, angle, level);
}

void kfl_patch_fill_facets(int seed, int bound, const KGL_IntegerVector &level, double size,
                           const KGL_List &facets, int patch, KGL_IntegerVector &face_patch)
{
    std::vector<double> areas;
    // No group or neighbour table is passed here; N comes from level.count, so facets must hold at
    // least that many facets.
    const KFL_PatchFaces faces = facet_faces(level.count, nullptr, nullptr, facets, areas);
    kfl_patch_fill_faces(faces, seed, bound, level, size, patch, face_patch);
}

/* The patch set of a division: faces in face order per patch, their means and sums. */
static void fill_patch_set(const KGL_List &facets, const KGL_IntegerVector &face_patch,
                           const std::vector<double> &areas, KFL_PatchSet &patches)
{
    const int N = face_patch.count;
    // P is the highest patch number plus 1; face_patch [0, 2, 1, 2] gives P = 3 and sizes [1, 1,
    // 2].
    int P = 0;
    for (int k = 0; k < N; k++)
        P = face_patch[k] + 1 > P ? face_patch[k] + 1 : P;
    std::vector<int> size(P, 0);
    for (int k = 0; k < N; k++)
        size[face_patch[k]]++;
    KFL_PatchSet set;
    set.count = P;
    kgl_vector_resize(set.areas, P);
    kgl_list_init_size(set.centroids, KGL_TYPE_VERTEX, P);
    kgl_list_init_size(set.normals, KGL_TYPE_VERTEX, P);
    kgl_list_init_size(set.facet_groups, KGL_TYPE_FACET_GROUP, P);
    // filled[p] is the next free slot of patch p, so each patch keeps its faces in face order.
    std::vector<int> filled(P, 0);
    for (int p = 0; p < P; p++) {
        set.areas[p] = 0.0;
        kgl_facet_group_resize(set.facet_groups.groups[p], size[p]);
    }
    for (int k = 0; k < N; k++) {
        const int p = face_patch[k];
        const KGL_Facet &facet = facets.facets[k];
        kgl_facet_assign(set.facet_groups.groups[p].facets[filled[p]++], facet);
        // A facet without a stored normal gets one computed here, so every face adds to the sum.
        const KGL_Point normal = facet.has_normal ? facet.normal : kgl_facet_normal(facet);
        set.normals.points[p] = kgl_point_add(set.normals.points[p], normal);
        set.centroids.points[p] = kgl_point_add(set.centroids.points[p], kgl_facet_centroid(facet));
        set.areas[p] += areas[k];
    }
    // The sums become means without re-normalising: normals (0, 0, 1) and (1, 0, 0) give (0.5, 0,
    // 0.5).
    for (int p = 0; p < P; p++) {
        set.normals.points[p] = kgl_point_scale(1.0 / size[p], set.normals.points[p]);
        set.centroids.points[p] = kgl_point_scale(1.0 / size[p], set.centroids.points[p]);
    }
    // The set is built locally and then assigned, so the old contents of patches are replaced as a
    // whole.
    patches = set;
}

KGL_IntegerVector kfl_patches_create_facets(const KGL_Vector &patch_size,
                                            const KGL_Vector &patch_angle, KFL_Mesh &mesh,
                                            KFL_PatchSet &patches)
{
    printf("converting kmsh -> facets ... ");
    fflush(stdout);
    KGL_List facets;
    kfl_mesh_to_facets(mesh, facets); /* stores every facet's unit normal */
    printf("done\n");
    const int N = kgl_list_count(facets);
    // The group and neighbour lists are kept in locals because the view holds only pointers to
    // their elements.
    const KGL_IntegerVector group = kfl_mesh_face_group_rows(mesh);
    const KGL_IntegerVector neighbors = kfl_mesh_face_neighbor_list(mesh);
    std::vector<double> areas;
    const KFL_PatchFaces faces =
        facet_faces(N, group.elements, neighbors.elements, facets, areas);
    // The division gives each face its patch number, and the patch set is then built from these
    // numbers together with the areas already computed.
    const KGL_IntegerVector face_patch = kfl_patch_divide(faces, patch_size, patch_angle);
    fill_patch_set(facets, face_patch, areas, patches);
    printf("Number of patches: %d\n", patches.count);
    return face_patch;
}
