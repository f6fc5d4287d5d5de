/*
 * kgl_error_estimate.h -- an estimate of the error x* - x of an approximate solution x
 * of a symmetric positive definite system A x = b, in the units of x.  It solves the
 * correction equation A d = b - A x by conjugate gradient steps on its Jacobi-scaled
 * form (S A S) y = f, S = diag(A)^-1/2, f = S (b - A x) divided by its largest
 * magnitude, so that no product overflows or underflows whatever the scale of A; then
 * d = S y times that magnitude.  The steps are preconditioned by the two-level
 * M^-1 = I + P (P' S A S P)^-1 P', P piecewise constant in the unknowns of A over
 * aggregates of rows (kgl_aggregates.h), one label each: the coarse system's rows are
 * the heat balances of the pieces, so the errors that plain steps remove slowly (the
 * level of a block between layers of low conductivity, the smooth error along a long
 * body, the level of a weakly cooled body) are found at once.  The steps stop when the
 * preconditioned residual has fallen by KGL_ERROR_ESTIMATE_REDUCTION, or at the budget.
 * It only measures: A, b and x are read, never changed; its sweeps walk compressed rows
 * of A (kgl_compressed_rows.h) whose values it scales, a solve's or a copy made for it.
 * Its sums run over fixed blocks of rows in block order and the coarse solve runs on the
 * calling thread, so the numbers do not depend on the worker count of kgl_thread_pool.h.
 */
#ifndef KGL_ERROR_ESTIMATE_H
#define KGL_ERROR_ESTIMATE_H

#include "kgl_compressed_rows.h"
#include "kgl_matrix.h"
#include "kgl_vector.h"

/* The steps end when sqrt(r' M^-1 r) has fallen to this share of its start ... */
const double KGL_ERROR_ESTIMATE_REDUCTION = 1e-3;
/* ... or after this many steps (the budget).  The pieces of the coarse space follow strong
 * links only (KGL_AGGREGATE_STRENGTH), so on plates and needles of flat cells, as on
 * solids, the steps settle in a few dozen at most; the budget comes first only where the
 * coarse space misses what the error is made of, and then the estimate may fall short. */
const int KGL_ERROR_ESTIMATE_MAX_STEPS = 300;

/* Outcome of kgl_error_estimate_over. */
enum KGL_ErrorEstimateStatus {
    KGL_ERROR_ESTIMATE_DONE = 0,         /* d holds the estimate */
    KGL_ERROR_ESTIMATE_BAD_DIAGONAL = 1, /* a diagonal entry is not positive and finite */
    KGL_ERROR_ESTIMATE_NOT_POSITIVE = 2, /* A is not positive definite along a direction
                                          * of the steps or on the coarse space */
    KGL_ERROR_ESTIMATE_UNSETTLED = 3     /* the budget came first: d holds the last step's
                                          * estimate, which may fall short */
};

struct KGL_ErrorEstimate {
    KGL_ErrorEstimateStatus status;
    int row;        /* BAD_DIAGONAL: the first such row; -1 otherwise */
    int steps;      /* conjugate-gradient steps taken; 0 only for an exactly zero
                     * residual (or a non-finite one) */
    int coarse;     /* unknowns of the coarse system; 0 when none was formed */
    double largest; /* max |d_i|: 0 for an exactly zero residual; NaN when a value of A,
                     * b or x is not finite (d then holds NaN) */
};

/* Estimates x* - x for A x = b (A sparse or dense with b's length as rows and columns;
 * b and x of that length) into d, resized to that length, over rows: a compressed-row
 * view of A as it is now, of all its stored entries or of its non-zero ones
 * (kgl_compressed_rows_build or _build_nonzero), such as a solve of A x = b kept
 * (kgl_iterative_solver_take_rows), so that no copy of A is made; a view of another row
 * count than b's (the empty one) is built here first, of every stored entry.  The
 * entries of value 0 change no figure: either view gives the same result, number for
 * number (the sign of a zero aside), as they add no term that is not 0 and no link.
 * The view's values are overwritten (they become the scaled entries), and on return it
 * holds no rows (its arrays are kept as room for a rebuild), so that nothing reads the
 * scaled values as A's: a reader of A's entries takes them from the view before.
 * labels, when not null, holds one label per row (a connected region): no aggregate of
 * the coarse space joins rows of two labels.
 * DONE with d and largest set: d all 0 when the scaled residual is exactly 0, all NaN
 * and largest NaN when a value of A, b or x is not finite.  UNSETTLED, d and largest
 * set, when KGL_ERROR_ESTIMATE_MAX_STEPS steps did not reach the reduction.
 * BAD_DIAGONAL, d untouched, when a diagonal entry of A is not positive and finite.
 * NOT_POSITIVE, d untouched, when the coarse system is not positive definite or a step
 * meets a direction p with p' S A S p <= 0.  Allocation failure ends the program
 * through the library's out-of-memory path. */
KGL_ErrorEstimate kgl_error_estimate_over(const KGL_Matrix &A, KGL_CompressedRows &rows,
                                          const KGL_Vector &b, const KGL_Vector &x,
                                          const int *labels, KGL_Vector &d);

#endif
