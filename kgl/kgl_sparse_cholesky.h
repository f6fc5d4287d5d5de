/*
 * kgl_sparse_cholesky.h -- a sparse Cholesky factor kept for many solves: the factor of
 * a small symmetric positive definite matrix given by its lower triangle in compressed
 * columns, and solves with it.  CHOLMOD factorises it after an AMD ordering only, so no
 * ordering library that traps signals runs, and simplicially, so the BLAS is never
 * called (kgl_blas_headroom.h says why that matters); its parallel regions are held to
 * the calling thread and no page request starts (docs/threads.md).  Meant for systems of
 * some thousands of rows, such as a coarse system; large systems are solved once
 * through kgl_sparse_direct.h.
 */
#ifndef KGL_SPARSE_CHOLESKY_H
#define KGL_SPARSE_CHOLESKY_H

struct KGL_SparseCholesky;

/* Factorises the n x n symmetric matrix whose lower triangle (row >= column) column j
 * holds in index[start[j] .. start[j+1]-1] (rows, any order) and value[...]; start has
 * n + 1 entries.  The arrays are read during the call only.  Returns the factor, or null
 * when the matrix is not positive definite (a pivot of D that is not positive and
 * finite).  Allocation failure ends the program through the library's out-of-memory
 * path. */
KGL_SparseCholesky *kgl_sparse_cholesky_factor(int n, const long long *start,
                                               const long long *index, const double *value);

/* x = A^-1 b with the factor (b and x of n elements; they may be the same array). */
void kgl_sparse_cholesky_solve(KGL_SparseCholesky *factor, const double *b, double *x);

/* Releases the factor; null does nothing. */
void kgl_sparse_cholesky_free(KGL_SparseCholesky *factor);

#endif
