/*
 * kfl_facet_patches.h -- the patch division over the value-type facet list of a mesh:
 * the same division as kfl_patches_create (kfl_patches.h), from the same growth and
 * filling, described by a KFL_PatchSet instead of emitter and eye surfaces.  Face
 * groups are addressed by their row in the mesh's face-group table; faces and patches
 * are 0-based.  The facet list holds one facet of three points per face element in
 * face order, as kfl_mesh_to_facets (kfl_facet_list_conversion.h) builds it, with its
 * unit normals stored.  No emitters, receivers or eyes here.
 * No caller in either program: only the uncalled ostrel_viewfactor_grid.h and tests.
 */
#ifndef KFL_FACET_PATCHES_H
#define KFL_FACET_PATCHES_H

#include "kgl_integer_matrix.h"
#include "kgl_list.h"
#include "kgl_vector.h"

struct KFL_Mesh;
struct KFL_PatchSet;

/* Divides the mesh's faces into patches with one patch_size (mesh length unit squared)
 * and patch_angle (degrees) per face-group row.  Prints "converting kmsh -> facets ... "
 * and "done", the neighbour search when the mesh's face neighbours are not computed yet
 * (they are computed into the mesh), one "creating patch j [k of N] (G) created" line
 * per patch and "Number of patches: P".  patches is replaced by the division: count P
 * and, per patch, its faces copied in face order, the mean of their unit normals (not
 * re-normalised), the mean of their centroids and the sum of their areas.  Returns the
 * face-to-patch list (one dense patch number per face; empty for a mesh without
 * faces). */
KGL_IntegerVector kfl_patches_create_facets(const KGL_Vector &patch_size,
                                            const KGL_Vector &patch_angle, KFL_Mesh &mesh,
                                            KFL_PatchSet &patches);

/* Level growth (kfl_patch_grow_faces, kfl_patches.h) over the facet list: the angle
 * between two faces is the one between their stored normals.  face_group has one row per
 * face (-1 for none), neighbors one row of three per face. */
void kfl_patch_grow_facets(int seed, int bound, double angle, const KGL_IntegerVector &face_group,
                           const KGL_IntegerMatrix &neighbors, const KGL_List &facets,
                           KGL_IntegerVector &level);

/* Filling (kfl_patch_fill_faces, kfl_patches.h) over the facet list: each face's area
 * from its facet (Heron's formula). */
void kfl_patch_fill_facets(int seed, int bound, const KGL_IntegerVector &level, double size,
                           const KGL_List &facets, int patch, KGL_IntegerVector &face_patch);

#endif
