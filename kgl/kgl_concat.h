/*
 * kgl_concat.h -- joins of two matrices (side by side, one above the other) or two vectors
 * (as two columns or two rows) into a third matrix, and in-place appends of the columns or
 * rows of one matrix to another and of one vector to another.  Sources are only read, by
 * value (unstored positions read 0).  Results are written through the destination's
 * element reference and keep its storage mode, so a sparse destination holds at most its
 * slot count of values per row.  Sizes are not checked beyond what each comment states.
 * No caller in either program: its one user, kfl_mesh_whole.h, is itself uncalled.
 */
#ifndef KGL_CONCAT_H
#define KGL_CONCAT_H

#include "kgl_integer_matrix.h"
#include "kgl_matrix.h"
#include "kgl_vector.h"

/* ---- Joins into a third matrix ---------------------------------------------------------- */
/* r is resized (0 x 0 when a size is 0) and cleared, then fully written; its earlier
 * contents do not matter and it may be one of the sources. */

/* r = [a b], a.rows x (a.cols + b.cols); b must have at least a.rows rows. */
void kgl_matrix_join_horizontal(const KGL_Matrix &a, const KGL_Matrix &b, KGL_Matrix &r);
/* r = [a; b], (a.rows + b.rows) x a.cols; b must have at least a.cols columns. */
void kgl_matrix_join_vertical(const KGL_Matrix &a, const KGL_Matrix &b, KGL_Matrix &r);
void kgl_integer_matrix_join_horizontal(const KGL_IntegerMatrix &a, const KGL_IntegerMatrix &b,
                                        KGL_IntegerMatrix &r);
void kgl_integer_matrix_join_vertical(const KGL_IntegerMatrix &a, const KGL_IntegerMatrix &b,
                                      KGL_IntegerMatrix &r);

/* r = u.count x 2 with r(i, 0) = u[i], r(i, 1) = v[i]; v must have at least u.count
 * elements.  An empty u gives the empty matrix. */
void kgl_vector_pair_to_columns(const KGL_Vector &u, const KGL_Vector &v, KGL_Matrix &r);
/* r = 2 x u.count with r(0, i) = u[i], r(1, i) = v[i]. */
void kgl_vector_pair_to_rows(const KGL_Vector &u, const KGL_Vector &v, KGL_Matrix &r);
void kgl_integer_vector_pair_to_columns(const KGL_IntegerVector &u, const KGL_IntegerVector &v,
                                        KGL_IntegerMatrix &r);
void kgl_integer_vector_pair_to_rows(const KGL_IntegerVector &u, const KGL_IntegerVector &v,
                                     KGL_IntegerMatrix &r);

/* ---- In-place appends (source first, destination second) -------------------------------- */
/* An empty source changes nothing; an empty destination becomes a copy of the source
 * (with the source's storage mode); otherwise the destination grows keeping its values,
 * new positions not covered by the source are 0.  The source may be the destination. */

/* m grows to max(m.rows, a.rows) x (m.cols + a.cols) with a in the new columns. */
void kgl_matrix_append_columns(const KGL_Matrix &a, KGL_Matrix &m);
/* m grows to (m.rows + a.rows) x max(m.cols, a.cols) with a in the new rows. */
void kgl_matrix_append_rows(const KGL_Matrix &a, KGL_Matrix &m);
void kgl_integer_matrix_append_columns(const KGL_IntegerMatrix &a, KGL_IntegerMatrix &m);
void kgl_integer_matrix_append_rows(const KGL_IntegerMatrix &a, KGL_IntegerMatrix &m);

/* v grows by a's elements at its end; a vector appended to itself ends with its contents
 * twice. */
void kgl_vector_append(const KGL_Vector &a, KGL_Vector &v);
void kgl_integer_vector_append(const KGL_IntegerVector &a, KGL_IntegerVector &v);
/* v grows by copies of a's strings at its end. */
void kgl_stringvector_append(const KGL_StringVector &a, KGL_StringVector &v);

#endif
