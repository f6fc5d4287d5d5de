/*
 * ostrel_viewfactor_matrix.cpp -- the viewer's view-factor matrix over the shared .kvfm
 * file and row code.
 */
#include "ostrel_viewfactor_matrix.h"

#include "kfl_error.h"
#include "kfl_kvfm.h"

#include <utility>

namespace ostrel {

// Only computed and the two counts are set here; facet_patch, rows, grid and patches start from
// their own constructors.
KFL_ViewFactorMatrix::KFL_ViewFactorMatrix()
    : computed(false), patch_count(0), facet_count(0)
{
}

int kfl_view_factor_matrix_read(KFL_ViewFactorMatrix &m, const std::string &path)
{
    std::string fault;
    // The fault text is filled in and then dropped; the return code is that of the three-argument
    // form.
    return kfl_view_factor_matrix_read(m, path, fault);
}

/* True when every face's patch number is a row of a matrix of patch_count rows; else
 * fault says which face and number failed. */
static bool faces_in_rows(const std::string &path, int patch_count,
                          const KGL_IntegerVector &facet_patch, std::string &fault)
{
    // Faces are checked in order, and the first number out of range stops the scan, so fault names
    // only that face: with patch_count 3 and facet_patch {0, 2, 3}, face 2 with patch 3 is
    // reported.
    for (int f = 0; f < facet_patch.count; f++) {
        if (facet_patch[f] < 0 || facet_patch[f] >= patch_count) {
            fault = path + ": face " + std::to_string(f) + " lies in patch " +
                    std::to_string(facet_patch[f]) + "; the matrix has " +
                    std::to_string(patch_count) + " patches";
            return false;
        }
    }
    return true;
}

int kfl_view_factor_matrix_read(KFL_ViewFactorMatrix &m, const std::string &path,
                                std::string &fault)
{
    int patch_count = 0;
    int facet_count = 0;
    KFL_KvfmRows rows;
    KGL_IntegerVector facet_patch;
    // Everything is read into locals first, so a failed read or a failed face check returns before
    // any member of m is touched.
    fault.clear();
    const int code =
        kfl_kvfm_read(path, patch_count, rows, facet_count, facet_patch, fault, -1);
    if (code != KFL_ERROR_NONE)
        return code;
    if (!faces_in_rows(path, patch_count, facet_patch, fault))
        return KFL_ERROR_FILE_FORMAT;
    // Members are replaced only after both checks pass, and computed is set last; grid and patches
    // keep what they held.
    m.rows = std::move(rows);
    m.patch_count = patch_count;
    m.facet_count = facet_count;
    m.facet_patch = static_cast<KGL_IntegerVector &&>(facet_patch);
    m.computed = true;
    return KFL_ERROR_NONE;
}

int kfl_view_factor_matrix_write(const KFL_ViewFactorMatrix &m, const std::string &path)
{
    return kfl_kvfm_write(path, m.patch_count, m.rows, m.facet_count, m.facet_patch);
}

double kfl_view_factor_matrix_get(const KFL_ViewFactorMatrix &m, int row, int column)
{
    // Before a read or a computation there are no rows, so the flag is tested before any row is
    // looked up; row and column are not range-checked.
    if (!m.computed)
        return 0.0;
    return kfl_kvfm_row_get(kfl_kvfm_row(m.rows, row), column);
}

double kfl_view_factor_matrix_row_sum(const KFL_ViewFactorMatrix &m, int row)
{
    return m.computed ? kfl_kvfm_row_sum(kfl_kvfm_row(m.rows, row)) : 0.0;
}

double kfl_view_factor_matrix_row_max(const KFL_ViewFactorMatrix &m, int row)
{
    return m.computed ? kfl_kvfm_row_max(kfl_kvfm_row(m.rows, row)) : 0.0;
}

double kfl_view_factor_matrix_max(const KFL_ViewFactorMatrix &m)
{
    return m.computed ? kfl_kvfm_rows_max(m.rows) : 0.0;
}

} /* namespace ostrel */
