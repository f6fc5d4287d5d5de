/*
 * kgl_lu.h -- direct solvers: Doolittle LU factorisation without pivoting (separate L and
 * U) and Crout LU factorisation in place with implicit partial pivoting.
 * Indices are 0-based; sizes are not checked: A is square with n = rows(A), right-hand
 * sides hold at least n elements (columns).  A pivot of magnitude below 1e-10 is replaced
 * by +1e-10 as a divisor; nothing stops the computation and nothing returns a status.
 * The inverse built on these solvers lives in kgl_inverse.h, the same Doolittle
 * factorisation within a sparse matrix's profile in kgl_skyline.h.
 */
#ifndef KGL_LU_H
#define KGL_LU_H

#include "kgl_matrix.h"
#include "kgl_vector.h"

/* Doolittle factors of A (any storage mode, read by value, so unstored entries are 0):
 * L and U are resized to n x n and cleared; L becomes unit lower triangular (diagonal
 * 1.0), U upper triangular, A = L U when no pivot was clamped.  No rows are exchanged
 * and no message is written.  Callers pass dense L and U. */
void kgl_lu_decompose(const KGL_Matrix &A, KGL_Matrix &L, KGL_Matrix &U);

/* Solves A x = b by kgl_lu_decompose and forward and back substitution; x is resized to
 * n.  b holds at least n elements.  Memory grows with n*n and time with n*n*n whatever
 * A's storage, so this suits small systems; kgl_skyline_solve_system gives the same
 * numbers for large sparse ones where no pivot is clamped (it clamps none, but reports
 * a small one as singular). */
void kgl_lu_solve(const KGL_Matrix &A, const KGL_Vector &b, KGL_Vector &x);

/* Solves A X = B for the n columns of B (at least n x n); X is resized to n x n. */
void kgl_lu_solve_matrix(const KGL_Matrix &A, const KGL_Matrix &B, KGL_Matrix &X);

/* Factorises the dense square matrix a in place with implicit partial pivoting: on and
 * above the diagonal the U factor of the row-permuted matrix, below it the multipliers
 * of L (unit diagonal not stored).  indx is resized to n; indx[i] is the row exchanged
 * with row i at step i (i when none).  The scalar bookkeeping is single precision.
 * A row that is all zero in single precision writes "ERROR: Singular matrix in routine
 * ludcmp !!!" to standard error (one line per such row) and the work goes on; an exactly
 * zero pivot becomes 1e-20. */
void kgl_ludcmp(KGL_Matrix &a, KGL_IntegerVector &indx);

/* With a and indx from one kgl_ludcmp call, overwrites b (n elements) with the solution
 * of A x = b for the matrix A that kgl_ludcmp factorised. */
void kgl_lubksb(const KGL_Matrix &a, const KGL_IntegerVector &indx, KGL_Vector &b);

#endif
