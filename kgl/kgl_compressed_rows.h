/*
 * kgl_compressed_rows.h -- a compressed-row view of a matrix for the iterative solvers'
 * products and the backward error of an answer: each row's stored entries packed one
 * after the other, in slot order for a sparse matrix (its occupied slot prefix, stored
 * zeros included) and in column order for a dense one.  The view is a copy taken once
 * per solve: a later change of the matrix does not reach it.  The band of a banded
 * matrix is not applied (the solvers walk the stored slots).  Its products give results
 * identical to the slot walk of the library's rules, including what they skip, so a
 * solve gives the same numbers with or without it.  The matrix itself lives in
 * kgl_matrix.h.
 */
#ifndef KGL_COMPRESSED_ROWS_H
#define KGL_COMPRESSED_ROWS_H

#include "kgl_matrix.h"

struct KGL_CompressedRows {
    int rows;
    int reach;        /* largest column - row over the entries; 0 when none lies right */
    bool plain;       /* every entry finite and non-zero, so no product term is skipped */
    long long *start; /* rows + 1 offsets: row i holds entries start[i] .. start[i+1]-1 */
    int *columns;     /* column of each entry */
    double *values;   /* value of each entry */
    int row_room;           /* rows + 1 offsets that start can hold */
    long long entry_room;   /* entries that columns and values can hold */

    /* The empty view: 0 rows, no arrays. */
    KGL_CompressedRows();
    ~KGL_CompressedRows();
    KGL_CompressedRows(const KGL_CompressedRows &) = delete;
    KGL_CompressedRows &operator=(const KGL_CompressedRows &) = delete;
};

/* Replaces view with the stored entries of A (see the file comment), in the view's own
 * arrays where they have room (a view rebuilt for each system of a series is allocated
 * once).  Allocation failure ends the program through the library's out-of-memory path. */
void kgl_compressed_rows_build(const KGL_Matrix &A, KGL_CompressedRows &view);

/* As kgl_compressed_rows_build, leaving out the entries whose value is exactly 0.  The
 * skipping products (kgl_compressed_rows_mul and _mul_rows) give the same numbers as
 * over the full view, with less to read; the residual, which skips nothing, does not. */
void kgl_compressed_rows_build_nonzero(const KGL_Matrix &A, KGL_CompressedRows &view);

/* Back to the empty view; the arrays are released. */
void kgl_compressed_rows_clear(KGL_CompressedRows &view);

/* y = A x over the view's entries in order, a term skipped when either factor is exactly
 * 0 (so 0 * inf adds nothing).  x holds every column, y has rows elements; they do not
 * overlap.  When dot_with is not null, also returns sum_i dot_with[i] y[i] in ascending
 * i, terms with a zero factor skipped; otherwise 0. */
double kgl_compressed_rows_mul(const KGL_CompressedRows &view, const double *x, double *y,
                               const double *dot_with);

/* As kgl_compressed_rows_mul over the rows first .. last-1 only: y[first .. last-1] is
 * written and the returned sum runs over those rows (0 for first >= last).  Rows are
 * computed alike wherever a range starts, so ranges that cover the rows give the
 * whole product bit for bit. */
double kgl_compressed_rows_mul_rows(const KGL_CompressedRows &view, const double *x, double *y,
                                    const double *dot_with, int first, int last);

/* r = b - A x, every entry's term subtracted in order (no term skipped). */
void kgl_compressed_rows_residual(const KGL_CompressedRows &view, const double *b,
                                  const double *x, double *r);

/* The backward error of y = x0 + d as a solution of the square system A y = b + A x0:
 * ||r||_2 / (||A||_F ||y||_2 + ||b + A x0||_2), with r = b - A d (which is
 * b + A x0 - A y without the cancellation of forming both products) and the Frobenius
 * norm over the view's entries.  x0 null stands for zeros (the backward error of d for
 * A d = b).  b, x0 and d have rows elements; every column lies below rows.  One sweep
 * over the entries: each row's terms in entry order, none skipped, as
 * kgl_compressed_rows_residual; every other sum in ascending order on the calling
 * thread, so the result does not depend on any worker count.  A sum of squares is used
 * as it stands where it lies in [2^-600, DBL_MAX], and otherwise is taken again over its
 * values scaled by the power of two of their largest magnitude, so that no sum overflows
 * or underflows; the norms are combined as fraction and exponent.  The result is the
 * plain formula's bit for bit wherever no step of that formula overflows or underflows,
 * and scaling A and b, or x0, d and b, by a power of two leaves it as it is (a product
 * term that underflows or overflows apart).  0 when the denominator is 0.  NaN when an
 * entry of A, b, x0 or d is not finite, or a product or sum of them overflows; +inf for
 * a result beyond the double range. */
double kgl_compressed_rows_backward_error(const KGL_CompressedRows &view, const double *b,
                                          const double *x0, const double *d);

#endif
