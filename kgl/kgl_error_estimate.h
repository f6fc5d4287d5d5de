/*
 * kgl_error_estimate.h -- an estimate of the error x* - x of an approximate solution x
 * of a symmetric positive definite system A x = b, in the units of x: plain conjugate
 * gradient steps from 0 on the Jacobi-scaled correction equation (S A S) y = f, with
 * S = diag(A)^-1/2 and f = S (b - A x) divided by its largest magnitude, so that no
 * product overflows or underflows whatever the scale of A; then d = S y times that
 * magnitude.  The estimate is a lower bound that grows with the steps: near a small
 * error it comes within a factor of about 2 of the true one, far from the answer it can
 * fall short by a large factor and still be large.  It only measures: A, b and x are
 * read, never changed.  Its sums run over fixed blocks of rows in block order, so the
 * numbers do not depend on the worker count of kgl_thread_pool.h.
 */
#ifndef KGL_ERROR_ESTIMATE_H
#define KGL_ERROR_ESTIMATE_H

#include "kgl_matrix.h"
#include "kgl_vector.h"

/* Conjugate-gradient steps the estimate always takes (fewer only when it is exact). */
const int KGL_ERROR_ESTIMATE_STEPS = 30;
/* After them it goes on while the last step changed the largest |d| by more than this
 * share of it ... */
const double KGL_ERROR_ESTIMATE_CHANGE = 0.1;
/* ... up to this many steps in all. */
const int KGL_ERROR_ESTIMATE_MAX_STEPS = 300;

/* Outcome of kgl_error_estimate. */
enum KGL_ErrorEstimateStatus {
    KGL_ERROR_ESTIMATE_DONE = 0,         /* d holds the estimate */
    KGL_ERROR_ESTIMATE_BAD_DIAGONAL = 1  /* a diagonal entry is not positive and finite */
};

struct KGL_ErrorEstimate {
    KGL_ErrorEstimateStatus status;
    int row;        /* BAD_DIAGONAL: the first such row; -1 otherwise */
    int steps;      /* conjugate-gradient steps taken; 0 when the residual is exactly 0 */
    double largest; /* max |d_i|; 0 for an exactly zero residual; not finite when a
                     * value of x or b is not (d then holds it everywhere) */
};

/* Estimates x* - x for A x = b (A sparse or dense with b's length as rows and columns,
 * read by its stored entries; b and x of that length) into d, resized to that length.
 * DONE with d and largest set: d all 0 when the scaled residual is exactly 0.
 * BAD_DIAGONAL, d untouched, when a diagonal entry of A is not positive and finite (the
 * system is not positive definite, or not finite).  Steps as the constants above say;
 * they stop early when the scaled residual of the correction equation reaches 0 or
 * S A S is not positive along a direction.  Allocation failure ends the program through
 * the library's out-of-memory path. */
KGL_ErrorEstimate kgl_error_estimate(const KGL_Matrix &A, const KGL_Vector &b,
                                     const KGL_Vector &x, KGL_Vector &d);

#endif
