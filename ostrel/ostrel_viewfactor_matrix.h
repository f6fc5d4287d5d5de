/*
 * ostrel_viewfactor_matrix.h -- the viewer's build of KFL_ViewFactorMatrix: the same
 * sparse patch-to-patch rows (row = receiving patch, column = emitting patch), face-to-
 * patch list, .kvfm file and queries as the solver's matrix, sharing its file and row
 * code (kfl_kvfm.h), but without the solver's eye members; instead it carries the
 * hemicube grid and the patch set of the viewer's own computation.  It lives in the
 * namespace ostrel so that the viewer can link the solver's library without the two
 * builds meeting.  Queries answer 0 until a file was read or rows were computed; their
 * indices are unchecked (0 <= row < patch_count).
 */
#ifndef OSTREL_VIEWFACTOR_MATRIX_H
#define OSTREL_VIEWFACTOR_MATRIX_H

#include <string>

#include "kfl_kvfm.h"
#include "kfl_patches.h"
#include "kgl_vector.h"
#include "ostrel_hemicube_grid.h"

namespace ostrel {

/* The viewer's view-factor matrix.  Not copied or assigned. */
struct KFL_ViewFactorMatrix {
    bool computed;                  /* a file was read or a computation finished */
    int patch_count;                /* P: rows and columns 0 .. P - 1 */
    int facet_count;                /* entries of facet_patch */
    KGL_IntegerVector facet_patch;  /* patch of every mesh face, mesh face order */
    KFL_KvfmRows rows;              /* P rows in one block (none until read or computed) */
    KGL_HemicubeGrid grid;          /* hemicube of the grid-based computation */
    KFL_PatchSet patches;           /* patches of the last grid-based computation */

    /* kfl_view_factor_matrix_init: nothing computed, no rows, empty lists; the grid at
     * its default resolution, the patch set empty. */
    KFL_ViewFactorMatrix();
    /* The rows free themselves (KFL_KvfmRows owns them). */
    KFL_ViewFactorMatrix(const KFL_ViewFactorMatrix &) = delete;
    KFL_ViewFactorMatrix &operator=(const KFL_ViewFactorMatrix &) = delete;
};

/* Reads a .kvfm file.  On success replaces the rows, patch_count, facet_count and
 * facet_patch, sets computed and returns 0; grid and patches stay.  Returns 2 when the
 * file cannot be opened for reading and 6 (KFL_ERROR_FILE_FORMAT) when it is malformed
 * (see kfl_kvfm_read) or when a face's patch number is not a row of the matrix; the
 * matrix is then unchanged and fault (second form) names the file and the fault. */
int kfl_view_factor_matrix_read(KFL_ViewFactorMatrix &m, const std::string &path);
int kfl_view_factor_matrix_read(KFL_ViewFactorMatrix &m, const std::string &path,
                                std::string &fault);

/* Writes the matrix as a .kvfm file (a new file renamed over path).  Returns 0, or 3
 * when path is not writable or a write fails (path then keeps what it held). */
int kfl_view_factor_matrix_write(const KFL_ViewFactorMatrix &m, const std::string &path);

/* Factor from patch row to patch column: the first stored entry of that column; 0 when
 * nothing is computed or the row does not list the column. */
double kfl_view_factor_matrix_get(const KFL_ViewFactorMatrix &m, int row, int column);

/* Sum of the row's stored factors in stored order; 0 when nothing is computed. */
double kfl_view_factor_matrix_row_sum(const KFL_ViewFactorMatrix &m, int row);

/* Largest stored factor of the row, at least 0; 0 when nothing is computed. */
double kfl_view_factor_matrix_row_max(const KFL_ViewFactorMatrix &m, int row);

/* Largest stored factor of the matrix, at least 0; 0 when nothing is computed or
 * patch_count is not positive. */
double kfl_view_factor_matrix_max(const KFL_ViewFactorMatrix &m);

} /* namespace ostrel */

#endif
