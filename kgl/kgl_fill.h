/*
 * kgl_fill.h -- fills (one value or pseudo-random values) and extremes (largest and
 * smallest element, absolute values, one column, Euclidean row norms) of matrices and
 * vectors.  Fills take the value first and the object second and write matrices through
 * the element reference, so a banded or sparse matrix keeps only what its storage holds.
 * Matrix extremes read by value: unstored positions count as 0.  Random values are
 * rand() unscaled; the generator is never seeded here.  Extremes of an empty object are 0.
 */
#ifndef KGL_FILL_H
#define KGL_FILL_H

#include "kgl_integer_matrix.h"
#include "kgl_matrix.h"
#include "kgl_vector.h"

/* ---- Fills ------------------------------------------------------------------------------ */

/* M(i, j) = x for every position, rows ascending, columns ascending within a row.  A
 * sparse row ends with the columns it stored plus, while free slots remain, the lowest
 * columns it lacked; further writes are lost. */
void kgl_matrix_fill(double x, KGL_Matrix &m);
/* Integer form of kgl_matrix_fill. */
void kgl_integer_matrix_fill(int x, KGL_IntegerMatrix &m);
/* Every element of v becomes x; an empty vector is left alone. */
void kgl_vector_fill(double x, KGL_Vector &v);
/* Every element of v becomes x. */
void kgl_integer_vector_fill(int x, KGL_IntegerVector &v);

/* Successive rand() values.  Not sparse: every position, row by row.  Sparse with s slots
 * per row: h = (s - 1) / 2, left = h, right = h (s odd) or h + 1 (s even); row i gets the
 * columns i - 1 down to i - min(i, left), then i up to i + min(cols - i, right) - 1. */
void kgl_matrix_fill_random(KGL_Matrix &m);
/* Integer form of kgl_matrix_fill_random. */
void kgl_integer_matrix_fill_random(KGL_IntegerMatrix &m);
/* v[i] = rand() for i = 0, 1, ... in order. */
void kgl_vector_fill_random(KGL_Vector &v);
/* v[i] = rand() for i = 0, 1, ... in order. */
void kgl_integer_vector_fill_random(KGL_IntegerVector &v);

/* ---- Extremes of vectors ---------------------------------------------------------------- */
/* The running value starts at element 0 and is replaced only by a strictly greater
 * (smaller) element, so ties keep the earlier one and a NaN never replaces it (a NaN in
 * element 0 is returned).  The empty vector gives 0. */

int kgl_integer_vector_max(const KGL_IntegerVector &v);
int kgl_integer_vector_min(const KGL_IntegerVector &v);
int kgl_integer_vector_max_abs(const KGL_IntegerVector &v);
int kgl_integer_vector_min_abs(const KGL_IntegerVector &v);
double kgl_vector_max(const KGL_Vector &v);
double kgl_vector_min(const KGL_Vector &v);
double kgl_vector_max_abs(const KGL_Vector &v);
double kgl_vector_min_abs(const KGL_Vector &v);

/* ---- Extremes of matrices --------------------------------------------------------------- */
/* Over all positions, rows then columns, starting at (0, 0); unstored positions of banded
 * and sparse matrices count as 0.  The empty matrix gives 0. */

int kgl_integer_matrix_max(const KGL_IntegerMatrix &m);
int kgl_integer_matrix_min(const KGL_IntegerMatrix &m);
int kgl_integer_matrix_max_abs(const KGL_IntegerMatrix &m);
double kgl_matrix_max(const KGL_Matrix &m);
double kgl_matrix_min(const KGL_Matrix &m);
double kgl_matrix_max_abs(const KGL_Matrix &m);

/* Largest / smallest value of column c (c below the column count), starting at (0, c);
 * 0 for the empty matrix. */
double kgl_matrix_column_max(const KGL_Matrix &m, int c);
double kgl_matrix_column_min(const KGL_Matrix &m, int c);

/* Largest / smallest Euclidean norm of a row, starting at row 0; 0 for a matrix without
 * rows. */
double kgl_matrix_max_row_norm(const KGL_Matrix &m);
double kgl_matrix_min_row_norm(const KGL_Matrix &m);

#endif
