/*
 * kgl_inverse.h -- inverse and determinant of small square matrices, the inverse by LU
 * solve, division of a matrix or vector by a matrix, and integer powers of numbers.
 * Inputs are read by value, so any storage mode may come in (unstored entries are 0);
 * results are dense.  Sizes are not checked: the matrix is square.  Intended for
 * element-size matrices; large systems are solved with kgl_lu.h or kgl_iterative.h.
 */
#ifndef KGL_INVERSE_H
#define KGL_INVERSE_H

#include "kgl_matrix.h"
#include "kgl_vector.h"

/* A new dense n x n inverse of A, n = cols(A): closed forms for n = 2 and 3 (no test of
 * the determinant: a singular matrix gives infinities or NaN silently), Gauss-Jordan
 * elimination with full pivoting otherwise.  Each exactly zero Gauss-Jordan pivot writes
 * "gaussj: Singular Matrix" to standard error and the elimination goes on (infinities or
 * NaN result); when every remaining pivot candidate is NaN the same line is written and
 * the result is all NaN.  n = 0 gives the empty matrix. */
KGL_Matrix kgl_matrix_inverse(const KGL_Matrix &A);

/* The determinant of A (n = rows(A)) by cofactor expansion down the first column; 0 for
 * a matrix with no rows.  Costs on the order of n! products. */
double kgl_matrix_determinant(const KGL_Matrix &A);

/* X becomes the n x n inverse of A (n = rows(A)) by solving A X = I with kgl_lu_solve_matrix
 * (Doolittle, no pivoting, pivots below 1e-10 clamped).  Writes nothing to the console. */
void kgl_matrix_inverse_lu(const KGL_Matrix &A, KGL_Matrix &X);

/* A / B: the new dense matrix inverse(B) * A (rows(B) x cols(A)), inverse by
 * kgl_matrix_inverse_lu. */
KGL_Matrix kgl_matrix_div(const KGL_Matrix &A, const KGL_Matrix &B);

/* v / M: the new vector inverse(M) * v of rows(M) entries, inverse by kgl_matrix_inverse_lu. */
KGL_Vector kgl_vector_div_matrix(const KGL_Vector &v, const KGL_Matrix &M);

/* x to the power n by repeated multiplication, left to right; 1 for n = 0; for n < 0 the
 * reciprocal 1 / x^(-n). */
double kgl_power(double x, int n);

/* a to the power n in int arithmetic (wrapping modulo 2^32 on overflow); 1 for n = 0; for
 * n < 0 the integer reciprocal: 1 for a = 1, (-1)^n for a = -1, 0 for any other a. */
int kgl_integer_power(int a, int n);

/* ---- Operator spellings --------------------------------------------------------------- */

inline KGL_Matrix operator/(const KGL_Matrix &a, const KGL_Matrix &b) { return kgl_matrix_div(a, b); }
inline KGL_Vector operator/(const KGL_Vector &v, const KGL_Matrix &m) { return kgl_vector_div_matrix(v, m); }

#endif
