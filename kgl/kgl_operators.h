/*
 * kgl_operators.h -- arithmetic of matrices and vectors: element-wise sums and
 * differences, products with a number, matrix and vector products, outer, dot and cross
 * products, and the in-place matrix products.  Every function takes its operands by const
 * reference and returns a new object; operands are never changed (except the left one of
 * the in-place products).  Shapes are not checked: the caller passes agreeing operands.
 * Every product skips a term whose factor is exactly 0 (so 0 * inf adds nothing; a NaN
 * factor takes part).  The operator overloads at the end are spellings of the same names.
 * Divisions by a matrix live in kgl_inverse.h.
 */
#ifndef KGL_OPERATORS_H
#define KGL_OPERATORS_H

#include "kgl_integer_matrix.h"
#include "kgl_matrix.h"
#include "kgl_vector.h"

/* ---- Element-wise sums and differences ------------------------------------------------ */

/* A + B over A's shape; B must have at least A's rows and columns, or be empty (then it
 * acts as 0).  The result has A's storage mode: a dense A gives a dense result; a banded
 * A keeps its band and loses sums outside it; a sparse A gives a sparse result holding
 * the union of A's stored columns and the columns B contributes (B's stored columns, or
 * for a dense B its nonzero ones), with more slots per row than A when a row needs them. */
KGL_Matrix kgl_matrix_add(const KGL_Matrix &a, const KGL_Matrix &b);
/* A - B, with the storage rules of kgl_matrix_add. */
KGL_Matrix kgl_matrix_sub(const KGL_Matrix &a, const KGL_Matrix &b);
/* Integer A + B, with the storage rules of kgl_matrix_add. */
KGL_IntegerMatrix kgl_integer_matrix_add(const KGL_IntegerMatrix &a, const KGL_IntegerMatrix &b);
/* Integer A - B, with the storage rules of kgl_matrix_add. */
KGL_IntegerMatrix kgl_integer_matrix_sub(const KGL_IntegerMatrix &a, const KGL_IntegerMatrix &b);

/* v + w over v's count; w must have at least v's count. */
KGL_Vector kgl_vector_add(const KGL_Vector &v, const KGL_Vector &w);
/* v - w over v's count. */
KGL_Vector kgl_vector_sub(const KGL_Vector &v, const KGL_Vector &w);
/* Integer v + w over v's count. */
KGL_IntegerVector kgl_integer_vector_add(const KGL_IntegerVector &v, const KGL_IntegerVector &w);
/* Integer v - w over v's count. */
KGL_IntegerVector kgl_integer_vector_sub(const KGL_IntegerVector &v, const KGL_IntegerVector &w);

/* ---- Matrices with a number ----------------------------------------------------------- */
/* A copy of A (its storage mode, band and slots) updated at every position through the
 * element reference by kgl_matrix_*_scalar_assign; s - A multiplies by -1, then adds s.
 * A / s divides each element by s (IEEE: s = 0 gives infinities or NaN). */

KGL_Matrix kgl_matrix_add_scalar(const KGL_Matrix &a, double s);
KGL_Matrix kgl_scalar_add_matrix(double s, const KGL_Matrix &a);
KGL_Matrix kgl_matrix_sub_scalar(const KGL_Matrix &a, double s);
KGL_Matrix kgl_scalar_sub_matrix(double s, const KGL_Matrix &a);
KGL_Matrix kgl_matrix_mul_scalar(const KGL_Matrix &a, double s);
KGL_Matrix kgl_scalar_mul_matrix(double s, const KGL_Matrix &a);
KGL_Matrix kgl_matrix_div_scalar(const KGL_Matrix &a, double s);

/* The integer forms of the seven above.  Division truncates toward zero; a divisor of 0
 * leaves the copy unchanged and writes one error line to standard error. */
KGL_IntegerMatrix kgl_integer_matrix_add_scalar(const KGL_IntegerMatrix &a, int s);
KGL_IntegerMatrix kgl_scalar_add_integer_matrix(int s, const KGL_IntegerMatrix &a);
KGL_IntegerMatrix kgl_integer_matrix_sub_scalar(const KGL_IntegerMatrix &a, int s);
KGL_IntegerMatrix kgl_scalar_sub_integer_matrix(int s, const KGL_IntegerMatrix &a);
KGL_IntegerMatrix kgl_integer_matrix_mul_scalar(const KGL_IntegerMatrix &a, int s);
KGL_IntegerMatrix kgl_scalar_mul_integer_matrix(int s, const KGL_IntegerMatrix &a);
KGL_IntegerMatrix kgl_integer_matrix_div_scalar(const KGL_IntegerMatrix &a, int s);

/* ---- Vectors with a number ------------------------------------------------------------ */
/* A copy of v with every element updated; s - v negates each element, then adds s. */

KGL_Vector kgl_vector_add_scalar(const KGL_Vector &v, double s);
KGL_Vector kgl_scalar_add_vector(double s, const KGL_Vector &v);
KGL_Vector kgl_vector_sub_scalar(const KGL_Vector &v, double s);
KGL_Vector kgl_scalar_sub_vector(double s, const KGL_Vector &v);
KGL_Vector kgl_vector_mul_scalar(const KGL_Vector &v, double s);
KGL_Vector kgl_scalar_mul_vector(double s, const KGL_Vector &v);
/* Every element divided by s (IEEE: s = 0 gives infinities or NaN). */
KGL_Vector kgl_vector_div_scalar(const KGL_Vector &v, double s);

/* The integer forms.  Division truncates toward zero; a divisor of 0 leaves the copy
 * unchanged and writes "ERROR: Integer division by 0 => vector unchanged" to standard
 * error. */
KGL_IntegerVector kgl_integer_vector_add_scalar(const KGL_IntegerVector &v, int s);
KGL_IntegerVector kgl_scalar_add_integer_vector(int s, const KGL_IntegerVector &v);
KGL_IntegerVector kgl_integer_vector_sub_scalar(const KGL_IntegerVector &v, int s);
KGL_IntegerVector kgl_scalar_sub_integer_vector(int s, const KGL_IntegerVector &v);
KGL_IntegerVector kgl_integer_vector_mul_scalar(const KGL_IntegerVector &v, int s);
KGL_IntegerVector kgl_scalar_mul_integer_vector(int s, const KGL_IntegerVector &v);
KGL_IntegerVector kgl_integer_vector_div_scalar(const KGL_IntegerVector &v, int s);

/* ---- Products ------------------------------------------------------------------------- */

/* A * B: a new dense rows(A) x cols(B) matrix (empty when either is 0); rows(B) must be
 * at least cols(A).  Any storage mode may come in; operands are read by value. */
KGL_Matrix kgl_matrix_mul(const KGL_Matrix &a, const KGL_Matrix &b);
/* Integer A * B, as kgl_matrix_mul. */
KGL_IntegerMatrix kgl_integer_matrix_mul(const KGL_IntegerMatrix &a, const KGL_IntegerMatrix &b);

/* A * x: a new vector of rows(A) entries; count(x) must be at least cols(A).  A sparse A
 * is walked slot by slot up to the row's first free slot, so the cost follows the stored
 * entries. */
KGL_Vector kgl_matrix_mul_vector(const KGL_Matrix &a, const KGL_Vector &x);
/* Integer A * x, as kgl_matrix_mul_vector. */
KGL_IntegerVector kgl_integer_matrix_mul_vector(const KGL_IntegerMatrix &a, const KGL_IntegerVector &x);

/* v * M (v a row vector): a new vector of cols(M) entries, entry i the sum over j below
 * rows(M) of M(j, i) v[j]; count(v) must be at least rows(M). */
KGL_Vector kgl_vector_mul_matrix(const KGL_Vector &v, const KGL_Matrix &m);
/* Integer v * M, as kgl_vector_mul_matrix. */
KGL_IntegerVector kgl_integer_vector_mul_matrix(const KGL_IntegerVector &v, const KGL_IntegerMatrix &m);

/* Outer product: a new dense n x n matrix, n = count(a), entry (i, j) = a[i] b[j];
 * count(b) must be at least n. */
KGL_Matrix kgl_vector_outer(const KGL_Vector &a, const KGL_Vector &b);
/* Integer outer product, as kgl_vector_outer. */
KGL_IntegerMatrix kgl_integer_vector_outer(const KGL_IntegerVector &a, const KGL_IntegerVector &b);

/* Sum over i below count(a) of a[i] b[i]; 0 for an empty a.  count(b) >= count(a). */
double kgl_vector_dot(const KGL_Vector &a, const KGL_Vector &b);

/* Cross product of n = count(a) entries: c[i] = a[(i+1) mod n] b[(i+2) mod n]
 * - a[(i-1) mod n] b[(i-2) mod n] with a true (non-negative) modulo; the usual product for
 * n = 3, all 0 for n = 1 and 2, empty for n = 0.  count(b) must be at least n. */
KGL_Vector kgl_vector_cross(const KGL_Vector &a, const KGL_Vector &b);

/* A becomes the dense matrix A * B (rows(A) x cols(B)); returns A.  B may be A. */
KGL_Matrix &kgl_matrix_mul_assign(KGL_Matrix &a, const KGL_Matrix &b);
/* Integer A *= B, as kgl_matrix_mul_assign. */
KGL_IntegerMatrix &kgl_integer_matrix_mul_assign(KGL_IntegerMatrix &a, const KGL_IntegerMatrix &b);

/* ---- Operator spellings --------------------------------------------------------------- */

inline KGL_Matrix operator+(const KGL_Matrix &a, const KGL_Matrix &b) { return kgl_matrix_add(a, b); }
inline KGL_Matrix operator-(const KGL_Matrix &a, const KGL_Matrix &b) { return kgl_matrix_sub(a, b); }
inline KGL_Matrix operator*(const KGL_Matrix &a, const KGL_Matrix &b) { return kgl_matrix_mul(a, b); }
inline KGL_Matrix &operator*=(KGL_Matrix &a, const KGL_Matrix &b) { return kgl_matrix_mul_assign(a, b); }
inline KGL_Matrix operator+(const KGL_Matrix &a, double s) { return kgl_matrix_add_scalar(a, s); }
inline KGL_Matrix operator+(double s, const KGL_Matrix &a) { return kgl_scalar_add_matrix(s, a); }
inline KGL_Matrix operator-(const KGL_Matrix &a, double s) { return kgl_matrix_sub_scalar(a, s); }
inline KGL_Matrix operator-(double s, const KGL_Matrix &a) { return kgl_scalar_sub_matrix(s, a); }
inline KGL_Matrix operator*(const KGL_Matrix &a, double s) { return kgl_matrix_mul_scalar(a, s); }
inline KGL_Matrix operator*(double s, const KGL_Matrix &a) { return kgl_scalar_mul_matrix(s, a); }
inline KGL_Matrix operator/(const KGL_Matrix &a, double s) { return kgl_matrix_div_scalar(a, s); }
inline KGL_Vector operator*(const KGL_Matrix &a, const KGL_Vector &x) { return kgl_matrix_mul_vector(a, x); }
inline KGL_Vector operator*(const KGL_Vector &v, const KGL_Matrix &m) { return kgl_vector_mul_matrix(v, m); }

inline KGL_IntegerMatrix operator+(const KGL_IntegerMatrix &a, const KGL_IntegerMatrix &b)
{
    return kgl_integer_matrix_add(a, b);
}
inline KGL_IntegerMatrix operator-(const KGL_IntegerMatrix &a, const KGL_IntegerMatrix &b)
{
    return kgl_integer_matrix_sub(a, b);
}
inline KGL_IntegerMatrix operator*(const KGL_IntegerMatrix &a, const KGL_IntegerMatrix &b)
{
    return kgl_integer_matrix_mul(a, b);
}
inline KGL_IntegerMatrix &operator*=(KGL_IntegerMatrix &a, const KGL_IntegerMatrix &b)
{
    return kgl_integer_matrix_mul_assign(a, b);
}
inline KGL_IntegerMatrix operator+(const KGL_IntegerMatrix &a, int s) { return kgl_integer_matrix_add_scalar(a, s); }
inline KGL_IntegerMatrix operator+(int s, const KGL_IntegerMatrix &a) { return kgl_scalar_add_integer_matrix(s, a); }
inline KGL_IntegerMatrix operator-(const KGL_IntegerMatrix &a, int s) { return kgl_integer_matrix_sub_scalar(a, s); }
inline KGL_IntegerMatrix operator-(int s, const KGL_IntegerMatrix &a) { return kgl_scalar_sub_integer_matrix(s, a); }
inline KGL_IntegerMatrix operator*(const KGL_IntegerMatrix &a, int s) { return kgl_integer_matrix_mul_scalar(a, s); }
inline KGL_IntegerMatrix operator*(int s, const KGL_IntegerMatrix &a) { return kgl_scalar_mul_integer_matrix(s, a); }
inline KGL_IntegerMatrix operator/(const KGL_IntegerMatrix &a, int s) { return kgl_integer_matrix_div_scalar(a, s); }
inline KGL_IntegerVector operator*(const KGL_IntegerMatrix &a, const KGL_IntegerVector &x)
{
    return kgl_integer_matrix_mul_vector(a, x);
}
inline KGL_IntegerVector operator*(const KGL_IntegerVector &v, const KGL_IntegerMatrix &m)
{
    return kgl_integer_vector_mul_matrix(v, m);
}

inline KGL_Vector operator+(const KGL_Vector &v, const KGL_Vector &w) { return kgl_vector_add(v, w); }
inline KGL_Vector operator-(const KGL_Vector &v, const KGL_Vector &w) { return kgl_vector_sub(v, w); }
inline KGL_Vector operator+(const KGL_Vector &v, double s) { return kgl_vector_add_scalar(v, s); }
inline KGL_Vector operator+(double s, const KGL_Vector &v) { return kgl_scalar_add_vector(s, v); }
inline KGL_Vector operator-(const KGL_Vector &v, double s) { return kgl_vector_sub_scalar(v, s); }
inline KGL_Vector operator-(double s, const KGL_Vector &v) { return kgl_scalar_sub_vector(s, v); }
inline KGL_Vector operator*(const KGL_Vector &v, double s) { return kgl_vector_mul_scalar(v, s); }
inline KGL_Vector operator*(double s, const KGL_Vector &v) { return kgl_scalar_mul_vector(s, v); }
inline KGL_Vector operator/(const KGL_Vector &v, double s) { return kgl_vector_div_scalar(v, s); }

inline KGL_IntegerVector operator+(const KGL_IntegerVector &v, const KGL_IntegerVector &w)
{
    return kgl_integer_vector_add(v, w);
}
inline KGL_IntegerVector operator-(const KGL_IntegerVector &v, const KGL_IntegerVector &w)
{
    return kgl_integer_vector_sub(v, w);
}
inline KGL_IntegerVector operator+(const KGL_IntegerVector &v, int s) { return kgl_integer_vector_add_scalar(v, s); }
inline KGL_IntegerVector operator+(int s, const KGL_IntegerVector &v) { return kgl_scalar_add_integer_vector(s, v); }
inline KGL_IntegerVector operator-(const KGL_IntegerVector &v, int s) { return kgl_integer_vector_sub_scalar(v, s); }
inline KGL_IntegerVector operator-(int s, const KGL_IntegerVector &v) { return kgl_scalar_sub_integer_vector(s, v); }
inline KGL_IntegerVector operator*(const KGL_IntegerVector &v, int s) { return kgl_integer_vector_mul_scalar(v, s); }
inline KGL_IntegerVector operator*(int s, const KGL_IntegerVector &v) { return kgl_scalar_mul_integer_vector(s, v); }
inline KGL_IntegerVector operator/(const KGL_IntegerVector &v, int s) { return kgl_integer_vector_div_scalar(v, s); }

#endif
