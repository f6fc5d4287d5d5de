/*
 * ostrel_viewfactor_grid.h -- the viewer's own computation of a view-factor matrix: the
 * mesh's faces divided into patches over the facet list (kfl_facet_patches.h), then one
 * row per taking-part patch from the hemicube grid placed at that patch with every other
 * taking-part patch drawn into it.  A row holds exactly its factors above 1e-10, in
 * ascending column order, never its own patch.  Rows and columns are 0-based patches;
 * face groups are rows of the mesh's face-group table.  Progress goes to standard
 * output.
 * Neither program calls it (the viewer reads .kvfm files): only tests and a benchmark.
 */
#ifndef OSTREL_VIEWFACTOR_GRID_H
#define OSTREL_VIEWFACTOR_GRID_H

#include "kfl_mesh.h"
#include "kgl_vector.h"
#include "ostrel_viewfactor_matrix.h"

namespace ostrel {

/* Divides the mesh's faces into patches with one patch_size (area) and patch_angle
 * (degrees) per face-group row, stores the division (facet_patch, facet_count,
 * patch_count and the patch set), and computes the rows of the patches of every group
 * row whose group_flags entry is exactly 1 (rows of a missing entry do not take part)
 * at grid resolution `resolution`.  The mesh's face neighbours are computed into it
 * when missing.  A mesh without faces gives an empty, computed matrix.  Returns true
 * with face_patch = the face-to-patch list; false for a resolution below 2, leaving the
 * matrix and face_patch unchanged. */
bool kfl_view_factor_matrix_compute_by_grid(KFL_ViewFactorMatrix &m, int resolution,
                                            const KGL_Vector &patch_size,
                                            const KGL_Vector &patch_angle,
                                            const KGL_IntegerVector &group_flags,
                                            KFL_Mesh &mesh, KGL_IntegerVector &face_patch);

/* Sets the grid's resolution (at least 2) and replaces every row: a patch whose
 * patch_flags entry is not 0 gets its computed row (printing "patch p of P " with a
 * progress line), every other patch an empty row; then sets computed.  patch_flags has
 * one entry per patch of m.patches.  Returns false, changing nothing, for a resolution
 * below 2 or a flag list of another length. */
bool kfl_view_factor_matrix_grid_rows(KFL_ViewFactorMatrix &m, int resolution,
                                      const KGL_IntegerVector &patch_flags);

/* The row of patch p (0 <= p < m.patches.count) in work (at least m.patches.count
 * entries): the grid cleared and placed at p, every other patch whose flag is not 0
 * drawn with its number as label, the delta form factors added up per patch, and
 * entries of 1e-10 or less set to 0.  Returns the number of entries left above 0. */
int kfl_view_factor_matrix_grid_row(KFL_ViewFactorMatrix &m, int p,
                                    const KGL_IntegerVector &patch_flags, KGL_Vector &work);

} /* namespace ostrel */

#endif
