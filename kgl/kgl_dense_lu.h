/*
 * kgl_dense_lu.h -- the direct solve of a nearly full square system A x = b with LAPACK's
 * blocked LU with partial pivoting (dgetrf, then dgetrs).  A is read by value (unstored
 * entries and the outside of a band are 0) into one contiguous column-major block of
 * n * n doubles, which the factorisation overwrites; A itself is not changed.  The BLAS
 * behind LAPACK is the serial one (scripts/install-deps.sh), so the solve runs on the
 * calling thread alone and gives the same numbers whatever the thread count.  A singular
 * system is one with an exactly zero pivot (LAPACK's info > 0) or a pivot that fails the
 * profile LU's rule (KGL_PIVOT_RATIO of kgl_pivot_rule.h) against its row of A.
 * The choice between this solve and the others lives in kgl_sparse_direct.h.
 */
#ifndef KGL_DENSE_LU_H
#define KGL_DENSE_LU_H

#include "kgl_matrix.h"
#include "kgl_vector.h"

/* Results of kgl_dense_lu_solve_within. */
enum KGL_DenseLuResult {
    KGL_DENSE_LU_REFUSED = 0,  /* the block does not fit in memory: nothing solved */
    KGL_DENSE_LU_SOLVED = 1,   /* x holds the solution */
    KGL_DENSE_LU_SINGULAR = 2  /* a pivot is 0 or fails the pivot rule: nothing solved */
};

/* The bytes kgl_dense_lu_solve_within needs for n rows: the block and its work arrays
 * (the figure it compares with its limit; LLONG_MAX past 64 bits). */
long long kgl_dense_lu_bytes(int n);

/* Solves A x = b (A square with n = rows(A), any storage; b at least n elements).
 * KGL_DENSE_LU_SOLVED with x resized to n and holding the solution.  KGL_DENSE_LU_REFUSED,
 * x untouched, when the n * n block and its work arrays need more than max_bytes: one
 * line "ERROR: dense LU of <n> rows needs <bytes> bytes, more than the <max_bytes> bytes
 * of memory" goes to standard error and nothing of the block's size is allocated.
 * When the block and the BLAS's work buffer do not fit under the process's
 * address-space or data limit, the program ends with the out-of-memory line
 * (kgl_blas_headroom.h).
 * KGL_DENSE_LU_SINGULAR, x untouched, singular_row set to the 0-based row of A whose
 * pivot (after the row exchanges) is the first that is 0 or at most
 * KGL_PIVOT_RATIO times the largest magnitude in that row (a row with an
 * infinite entry is left to the caller's check of the solution, as in the profile LU);
 * nothing is written. */
KGL_DenseLuResult kgl_dense_lu_solve_within(const KGL_Matrix &A, const KGL_Vector &b,
                                            long long max_bytes, KGL_Vector &x,
                                            int &singular_row);

#endif
