/*
 * kfl_viewfactor_matrix.h -- KFL_ViewFactorMatrix, the sparse patch-to-patch view
 * factors of a mesh: row = receiving patch, column = emitting patch, a row stores only
 * its positive factors in ascending column order, a row of a patch without an eye is
 * empty.  The rows are one block (KFL_KvfmRows).  It also holds the patch number of
 * every face element and, while a computation runs, its surfaces and hemicube: the
 * eye-surface array is owned (KFL_EyeSurfaces), the surfaces and the hemicube are
 * borrowed and freed by the computation's clean-up.  The matrix is not copied or assigned.  Queries answer 0 until rows were
 * computed or read; their indices are unchecked (0 <= row < patch_count).  The file
 * format and the row queries are shared through kfl_kvfm.h; the computation lives in
 * kfl_viewfactor.h.
 */
#ifndef KFL_VIEWFACTOR_MATRIX_H
#define KFL_VIEWFACTOR_MATRIX_H

#include <string>

#include "kfl_kvfm.h"
#include "kfl_patches.h"
#include "kgl_vector.h"

struct KGL_Surface;
struct KGL_Hemicube;

/* The view-factor matrix record. */
struct KFL_ViewFactorMatrix {
    bool computed;                 /* rows were computed or read */
    int patch_count;               /* P: the matrix is P x P */
    int eye_count;                 /* eyes (receiving patches) of the last computation */
    int facet_count;               /* N: face elements of the mesh */
    KGL_IntegerVector eye_patch;   /* patch number of each eye, ascending */
    KGL_IntegerVector facet_patch; /* patch number of each face, mesh face order (N) */
    KFL_KvfmRows rows;             /* P rows (none before a computation or a read) */
    KFL_EyeSurfaces eye_surfaces;  /* eye_count handles during a computation, else null */
    KGL_Surface *emitter_surface;   /* borrowed during a computation, else null */
    KGL_Hemicube *hemicube;         /* borrowed during a computation, else null */
    /* Names the rows, patch_count and facet_patch as they are: every function that
     * changes them gives the matrix a new value (kfl_view_factor_matrix_changed), drawn
     * from one count for all matrices, so no two states of any matrices share one.  What
     * is kept from the factors is kept under this value, never under their addresses. */
    unsigned long long generation;

    /* kfl_view_factor_matrix_init. */
    KFL_ViewFactorMatrix();
    /* kfl_view_factor_matrix_destroy. */
    ~KFL_ViewFactorMatrix();
    KFL_ViewFactorMatrix(const KFL_ViewFactorMatrix &) = delete;
    KFL_ViewFactorMatrix &operator=(const KFL_ViewFactorMatrix &) = delete;
};

/* Gives the matrix a new generation.  Every function that changes the rows,
 * patch_count or facet_patch calls it, and so does code that changes them in place. */
void kfl_view_factor_matrix_changed(KFL_ViewFactorMatrix &m);

/* Empties the matrix (freeing what it owns): computed false, counts 0, both lists
 * empty, no rows, no surfaces, no hemicube. */
void kfl_view_factor_matrix_init(KFL_ViewFactorMatrix &m);

/* Frees the rows and both lists; leaves the surfaces and the hemicube alone (their
 * handles stay as they are).  Counts and computed stay. */
void kfl_view_factor_matrix_destroy(KFL_ViewFactorMatrix &m);

/* Factor of (row, column): 0 when not computed or when the row stores no entry of that
 * column; else the first stored entry's factor. */
double kfl_view_factor_matrix_get(const KFL_ViewFactorMatrix &m, int row, int column);

/* Sum of the row's stored factors in stored order; 0 when not computed. */
double kfl_view_factor_matrix_row_sum(const KFL_ViewFactorMatrix &m, int row);

/* Largest stored factor of the row, starting from 0; 0 when not computed. */
double kfl_view_factor_matrix_row_max(const KFL_ViewFactorMatrix &m, int row);

/* Largest stored factor of all rows, starting from 0; 0 when not computed or when
 * patch_count is not positive. */
double kfl_view_factor_matrix_max(const KFL_ViewFactorMatrix &m);

/* Copies facet_patch (must not be empty), records the emitter surface (borrowed), sets
 * facet_count to its length and patch_count to its largest entry plus 1. */
void kfl_view_factor_matrix_set_facets(KFL_ViewFactorMatrix &m,
                                       const KGL_IntegerVector &facet_patch,
                                       KGL_Surface *emitter_surface);

/* Records the eye count, takes the eye-surface array over (eye_surfaces is left null)
 * and copies the eye-to-patch list. */
void kfl_view_factor_matrix_set_eyes(KFL_ViewFactorMatrix &m, int eye_count,
                                     KFL_EyeSurfaces &eye_surfaces,
                                     const KGL_IntegerVector &eye_patch);

/* Writes the matrix as held to a .kvfm file (kfl_kvfm_write: temporary file renamed
 * over path).  Returns 0, or 3 when path is not writable or a write fails. */
int kfl_view_factor_matrix_write(const KFL_ViewFactorMatrix &m, const std::string &path);

/* Reads a .kvfm file (kfl_kvfm_read).  On success replaces the rows, patch_count,
 * facet_count and facet_patch, sets computed and returns 0; eye data, surfaces and
 * hemicube stay.  Returns 2 when the file cannot be opened for reading and 6 when it is
 * malformed; the matrix is then unchanged and fault (second form) names the file and
 * the fault. */
int kfl_view_factor_matrix_read(KFL_ViewFactorMatrix &m, const std::string &path);
int kfl_view_factor_matrix_read(KFL_ViewFactorMatrix &m, const std::string &path,
                                std::string &fault);
/* The same with a face bound (kfl_kvfm_read): a file of more patches than face_bound
 * is refused (6) before its rows are read; a negative face_bound bounds nothing. */
int kfl_view_factor_matrix_read(KFL_ViewFactorMatrix &m, const std::string &path,
                                std::string &fault, int face_bound);

#endif
