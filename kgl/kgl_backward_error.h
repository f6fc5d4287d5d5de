/*
 * kgl_backward_error.h -- the backward error of an answer over a compressed-row view
 * (kgl_compressed_rows.h), its norms taken so that no sum of squares overflows or
 * underflows.  Nothing here allocates beyond one work array per call, released before
 * it returns; nothing writes to the view.  The iterative solver's check of a GMRES
 * answer (kgl_gmres_backward_error, kgl_iterative.h) calls it.
 */
#ifndef KGL_BACKWARD_ERROR_H
#define KGL_BACKWARD_ERROR_H

struct KGL_CompressedRows;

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
