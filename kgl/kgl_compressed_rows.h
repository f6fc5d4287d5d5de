/*
 * kgl_compressed_rows.h -- a compressed-row view of a matrix for the iterative solvers'
 * products: each row's stored entries packed one after the other, in slot order for a
 * sparse matrix (its occupied slot prefix, stored zeros included) and in column order
 * for a dense one.  The view is a copy taken once per solve: a later change of the
 * matrix does not reach it.  The band of a banded matrix is not applied (the solvers
 * walk the stored slots).  Its products give results identical to the slot walk of the
 * library's rules, including what they skip, so a solve gives the same numbers with or
 * without it.  The matrix itself lives in kgl_matrix.h; the backward error of an answer
 * over a view in kgl_backward_error.h.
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

/* Exchanges the arrays and figures of two views (a view handed from its maker to a
 * reader without a copy). */
void kgl_compressed_rows_swap(KGL_CompressedRows &a, KGL_CompressedRows &b);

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

#endif
