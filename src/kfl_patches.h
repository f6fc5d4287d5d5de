/*
 * kfl_patches.h -- radiation patches: the division of a mesh's faces into connected
 * sets of faces of one face group whose neighbouring normals differ by less than a
 * group's angle and whose area stays near a group's target size, and the sorting of the
 * faces into one emitter surface and one eye surface per receiving patch.  Face groups
 * are addressed by their row in the mesh's face-group table; faces, patches and eyes
 * are 0-based.  Growth and filling work on an abstract face view (KFL_PatchFaces) so
 * that the facet-object division here and a division over value-type facet lists share
 * one implementation.  Facet and vertex objects come from the kgl memory manager and
 * belong to the view-factor computation (kfl_viewfactor.h), which frees them.
 * kfl_patches_create starts a thread (the neighbour search): see docs/threads.md.
 */
#ifndef KFL_PATCHES_H
#define KFL_PATCHES_H

#include <memory>

#include "kgl_list.h"
#include "kgl_matrix.h"
#include "kgl_vector.h"

struct KFL_Mesh;
struct KGL_Object;
struct KGL_Surface;

/* The eye surfaces of a division, one handle per eye in eye order: the array is owned
 * and goes with its owner; the surfaces in it belong to the view-factor computation's
 * clean-up, which frees them first. */
typedef std::unique_ptr<KGL_Surface *[]> KFL_EyeSurfaces;

/* The patches of a division: count and, per patch, area, mean centroid, mean normal
 * (not re-normalised) and copies of its faces in face order. */
struct KFL_PatchSet {
    int count;             /* P */
    KGL_Vector areas;      /* P: sum of the faces' areas */
    KGL_List centroids;    /* P points: mean of the face centroids */
    KGL_List normals;      /* P points: mean of the face unit normals */
    KGL_List facet_groups; /* P facet groups: the faces of each patch */

    /* count 0, areas empty, centroids and normals of the point kind and facet_groups of
     * the facet-group kind, all empty. */
    KFL_PatchSet();
};

/* What growth and filling see of the faces.  All arrays have count (neighbors 3 *
 * count) entries and are borrowed. */
struct KFL_PatchFaces {
    int count;            /* N faces */
    const int *group;     /* face-group row of each face, -1 when no group lists it */
    const int *neighbors; /* 3 per face: the neighbour across each edge, -1 for none */
    const double *areas;  /* area of each face */
    /* Angle in degrees between the normals of faces a and b. */
    double (*angle)(const void *context, int a, int b);
    const void *context;  /* passed to angle */
};

/* Level growth from face seed with level bound bound and angle limit angle (degrees):
 * breadth first, each unassigned face of the seed's group (level not -1) gets the length
 * of the shortest chain of neighbouring faces from the seed whose steps cross edges
 * between faces whose normals differ by less than angle and start from faces of level
 * at most bound; level[seed] must be 0 and other faces hold N (reachable) or -1
 * (blocked) before the call. */
void kfl_patch_grow_faces(const KFL_PatchFaces &faces, int seed, int bound, double angle,
                          KGL_IntegerVector &level);

/* Filling: assigns seed to patch, then with L = min(bound, largest level) the faces of
 * levels 1 .. L-1, level by level in face order, while the running sum of their areas
 * (seed excluded) stays at most size; the first face that makes it exceed size and all
 * after it stay unassigned. */
void kfl_patch_fill_faces(const KFL_PatchFaces &faces, int seed, int bound,
                          const KGL_IntegerVector &level, double size, int patch,
                          KGL_IntegerVector &face_patch);

/* The whole division of the faces, one group row's patch_size and patch_angle per
 * group: seeds in face order, each printing "creating patch j [k of N] (G) created";
 * patch numbers then renumbered dense.  A face that no group lists (or whose group has
 * no entry in the lists) is a patch of its own.  Returns the face-to-patch list (count
 * entries; empty for no faces).  A seed costs in proportion to the faces its growth
 * reaches, plus one pass over its group's unassigned faces where rounding of their area
 * sum decides G (or an area is negative or not finite). */
KGL_IntegerVector kfl_patch_divide(const KFL_PatchFaces &faces, const KGL_Vector &patch_size,
                                   const KGL_Vector &patch_angle);

/* The face-group row of every face (the last row that lists it), -1 for a face that no
 * row lists; member ids outside the face table are ignored. */
KGL_IntegerVector kfl_mesh_face_group_rows(const KFL_Mesh &mesh);

/* The face neighbours of the mesh as one list of three entries per face (-1 for none);
 * computes them into the mesh first when they are not computed. */
KGL_IntegerVector kfl_mesh_face_neighbor_list(KFL_Mesh &mesh);

/* One vertex object per used node (id = its number among the used nodes) and one facet
 * object per face in face order, printing "  nodes  " and "  facets " with a progress
 * bar each.  facets gets a new[] array of N handles (null for no faces; the caller
 * delete[]s it).  Returns N. */
int kfl_mesh_to_facet_objects(const KFL_Mesh &mesh, KGL_Object **&facets);

/* Appends one facet object per face, in face order, to the surface (no messages). */
void kfl_mesh_to_surface_objects(const KFL_Mesh &mesh, KGL_Surface *surface);

/* kfl_patch_grow_faces over facet objects: angle between their unit normals. */
void kfl_patch_grow(int seed, int bound, double angle, const KGL_IntegerVector &face_group,
                    const KGL_IntegerMatrix &neighbors, KGL_Object *const *facets,
                    KGL_IntegerVector &level);

/* kfl_patch_fill_faces over facet objects: each face's area from its facet object. */
void kfl_patch_fill_objects(int seed, int bound, const KGL_IntegerVector &level, double size,
                            KGL_Object *const *facets, int patch,
                            KGL_IntegerVector &face_patch);

/* The patch division of the mesh with the surfaces of a view-factor computation
 * (kgl memory manager started).  Prints "converting kmsh -> facets ... ", the facet
 * conversion, one line per patch, "Number of patches: P" and "Number of eyes:    E".
 * Computes the mesh's face neighbours when they are not computed (or the table does
 * not hold one row per face).  A face emits (receives)
 * when a row whose emitters (receivers) entry is 1 lists it; a patch with a receiving
 * face is an eye, eyes numbered in ascending patch order.  Each emitting face's facet
 * object (id = patch) is appended to emitter_surface, each receiving face's to its
 * eye's surface (new surfaces in a new array owned by eye_surfaces, null when none);
 * facets of faces that do neither are freed.  Returns the face-to-patch list. */
KGL_IntegerVector kfl_patches_create(const KGL_Vector &patch_size, const KGL_Vector &patch_angle,
                                     const KGL_IntegerVector &emitters,
                                     const KGL_IntegerVector &receivers, KFL_Mesh &mesh,
                                     KGL_Surface *emitter_surface, KFL_EyeSurfaces &eye_surfaces,
                                     int &eye_count, KGL_IntegerVector &eye_patch);

#endif
