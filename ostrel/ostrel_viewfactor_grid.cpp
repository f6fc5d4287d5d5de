/*
 * ostrel_viewfactor_grid.cpp -- patch division, rows and the driver of the viewer's
 * grid-based view-factor computation.
 */
#include "ostrel_viewfactor_grid.h"

#include <vector>

#include "kfl_facet_patches.h"
#include "kfl_kvfm.h"
#include "kfl_progress.h"
#include "ostrel_console.h"
#include "ostrel_hemicube_raycast.h"

namespace ostrel {

// Row entries not above this value are stored as zero and left out of the row.
static const double ROW_FLOOR = 1e-10;

int kfl_view_factor_matrix_grid_row(KFL_ViewFactorMatrix &m, int p,
                                    const KGL_IntegerVector &patch_flags, KGL_Vector &work)
{
    const int P = m.patches.count;
    kgl_vector_zero(work);
    const KGL_FacetGroup *groups = m.patches.facet_groups.groups;
    // Labels and depths are cleared before patch p is placed, so no earlier row's rendering leaks
    // into this one.
    kgl_hemicube_grid_clear_labels(m.grid);
    kgl_hemicube_grid_clear_depths(m.grid);
    kgl_hemicube_grid_place(m.grid, groups[p]);
    KFL_Progress progress;
    kfl_progress_start(progress, P, 10, false, '#');
    for (int j = 0; j < P; j++) {
        kfl_progress_update(progress, j);
        // Patch p itself and unflagged patches are never rendered, so they neither occlude nor
        // receive.
        if (j != p && patch_flags[j] != 0)
            kgl_hemicube_grid_render_patch(m.grid, j, groups[j]);
    }
    kfl_progress_finish(progress);
    kgl_hemicube_grid_accumulate(m.grid, work);
    int count = P;
    for (int j = 0; j < P; j++)
        if (!(work[j] > ROW_FLOOR)) {
            work[j] = 0.0;
            count--;
        }
    return count;
}

bool kfl_view_factor_matrix_grid_rows(KFL_ViewFactorMatrix &m, int resolution,
                                      const KGL_IntegerVector &patch_flags)
{
    const int c = m.patches.count;
    // On a bad resolution or a flag count that differs from the patch count, m is left untouched.
    if (resolution < 2 || patch_flags.count != c)
        return false;
    // computed stays false until every flagged row has been appended.
    m.computed = false;
    kgl_hemicube_grid_set_resolution(m.grid, resolution);
    kfl_kvfm_rows_reset(m.rows, c);
    KGL_Vector work(c > 0 ? c : 0);
    std::vector<int> columns;
    std::vector<double> values;
    for (int i = 0; i < c; i++) {
        // Unflagged patches get no row appended.
        if (patch_flags[i] == 0)
            continue;
        ostrel_console_print("patch %d of %d ", i + 1, c);
        const int count = kfl_view_factor_matrix_grid_row(m, i, patch_flags, work);
        columns.clear();
        values.clear();
        // Nonzero entries are gathered in column order, and the loop stops once count columns are
        // found.
        for (int l = 0; l < c && (int)columns.size() < count; l++)
            if (work[l] > 0.0) {
                columns.push_back(l);
                values.push_back(work[l]);
            }
        kfl_kvfm_rows_append(m.rows, i, count, columns.data(), values.data());
    }
    m.computed = true;
    return true;
}

bool kfl_view_factor_matrix_compute_by_grid(KFL_ViewFactorMatrix &m, int resolution,
                                            const KGL_Vector &patch_size,
                                            const KGL_Vector &patch_angle,
                                            const KGL_IntegerVector &group_flags,
                                            KFL_Mesh &mesh, KGL_IntegerVector &face_patch)
{
    if (resolution < 2)
        return false;
    KFL_PatchSet division;
    KGL_IntegerVector list = kfl_patches_create_facets(patch_size, patch_angle, mesh, division);
    m.facet_patch = list;
    m.facet_count = list.count;
    m.patches = division;
    m.patch_count = division.count;
    KGL_IntegerVector patch_flags(division.count);
    kgl_integer_vector_zero(patch_flags);
    const int faces = mesh.faces_all.rows;
    const KGL_IntegerMatrix &groups = mesh.face_groups;
    // The loop is bounded by both the group rows and group_flags. Only a flag of exactly 1 selects
    // a group.
    for (int g = 0; g < groups.rows && g < group_flags.count; g++) {
        if (group_flags[g] != 1)
            continue;
        // Column 1 holds the member count and the face indices start at column 2, bounded by the
        // matrix width.
        const int members = groups(g, 1);
        for (int k = 0; k < members && 2 + k < groups.cols; k++) {
            const int f = groups(g, 2 + k);
            // The face index is checked against the face count and the facet list before it is
            // used to look up its patch.
            if (f >= 0 && f < faces && f < list.count)
                patch_flags[list[f]] = 1;
        }
    }
    // The call's guards hold here: the resolution is at least 2 and patch_flags has division.count
    // entries.
    kfl_view_factor_matrix_grid_rows(m, resolution, patch_flags);
    // list is moved out only after its count and contents have been used above.
    face_patch = static_cast<KGL_IntegerVector &&>(list);
    return true;
}

} /* namespace ostrel */
