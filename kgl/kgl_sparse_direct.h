/*
 * kgl_sparse_direct.h -- direct solve of a large sparse square system A x = b with a
 * fill-reducing sparse factorisation: Cholesky (CHOLMOD) when A is exactly symmetric
 * and positive definite, LU with threshold pivoting (UMFPACK) otherwise.  A is read by
 * value (unstored entries and the outside of a band are 0, exact zeros are dropped, a
 * NaN counts as non-zero); it is copied once into compressed columns and not changed.
 * Small systems (KGL_SPARSE_DIRECT_MIN_ROWS, KGL_SPARSE_DIRECT_MIN_ROWS_LU), nearly
 * dense ones (KGL_SPARSE_DIRECT_MAX_FILL) and those the library finds singular are
 * solved by the profile LU of kgl_skyline.h (nearly dense ones of
 * KGL_SPARSE_DIRECT_MIN_ROWS_DENSE rows or more by the dense LU of kgl_dense_lu.h), whose
 * pivot rule (KGL_PIVOT_RATIO) decides whether such a system is singular: then
 * nothing is solved.  The results agree with the profile LU's within round-off, not to
 * the bit.  The memory the factors need is estimated from the symbolic factorisation
 * and a system beyond the limit is refused before the numeric factorisation allocates
 * anything of its size.  The Cholesky factorisation starts page-request threads: see
 * docs/threads.md.
 */
#ifndef KGL_SPARSE_DIRECT_H
#define KGL_SPARSE_DIRECT_H

#include "kgl_matrix.h"
#include "kgl_vector.h"

/* Below this many rows a symmetric system keeps the profile LU (bench_sparse_direct):
 * on conduction systems of tetrahedra the library's Cholesky pays from about 150 rows,
 * and below 400 either takes under 1.5 ms. */
const int KGL_SPARSE_DIRECT_MIN_ROWS = 400;

/* Below this many rows any other system keeps the profile LU: the library's LU sets up
 * a large work area per factorisation and pays late.  On conduction systems made
 * non-symmetric it is no faster up to about 3,500 rows (bench_sparse_direct), and a
 * run over an open box of 1,728 patches took 5.2 s with it, 4.8 s with the profile LU. */
const int KGL_SPARSE_DIRECT_MIN_ROWS_LU = 4000;

/* Above this share of non-zero entries (of n * n) a system is nearly full: an ordering
 * has no fill left to reduce, and on such matrices (the patch system of a closed
 * enclosure, where every patch sees every other) the library's LU loses to a dense one.
 * From KGL_SPARSE_DIRECT_MIN_ROWS_DENSE rows it takes LAPACK's blocked LU
 * (kgl_dense_lu.h), below that the profile LU, which then works as a plain dense LU. */
const double KGL_SPARSE_DIRECT_MAX_FILL = 0.5;

/* From this many rows a nearly full system takes LAPACK's dense LU.  It is the faster on
 * every size of bench_sparse_direct's dense systems (4 rows: 0.3 against 3 us; 128: 0.17
 * against 1.1 ms; 1,600: 0.11 against 2.3 s), but below 100 rows either takes under a
 * millisecond and the profile LU keeps the numbers small cases have always had. */
const int KGL_SPARSE_DIRECT_MIN_ROWS_DENSE = 100;

/* How a system was solved (results of kgl_sparse_direct_solve_within). */
enum KGL_SparseDirectMethod {
    KGL_SPARSE_DIRECT_REFUSED = 0,    /* the factors do not fit: nothing solved */
    KGL_SPARSE_DIRECT_PROFILE_LU = 1, /* kgl_skyline_solve_system */
    KGL_SPARSE_DIRECT_CHOLESKY = 2,   /* symmetric positive definite: CHOLMOD */
    KGL_SPARSE_DIRECT_LU = 3,         /* any other non-singular matrix: UMFPACK */
    KGL_SPARSE_DIRECT_SINGULAR = 4,   /* a pivot fails the profile LU's rule: nothing solved */
    KGL_SPARSE_DIRECT_DENSE_LU = 5    /* nearly full: LAPACK's dense LU (kgl_dense_lu.h) */
};

/* Solves A x = b (A square with n = rows(A), b at least n elements).  Systems with more
 * than KGL_SPARSE_DIRECT_MAX_FILL of their entries non-zero and at least
 * KGL_SPARSE_DIRECT_MIN_ROWS_DENSE rows go to the dense LU (its refusal line when its
 * block does not fit).  Other systems of fewer than min_rows rows, non-symmetric ones
 * (or symmetric but not positive definite) of fewer than min_rows_lu, those with more
 * than KGL_SPARSE_DIRECT_MAX_FILL of their entries non-zero and those the library finds
 * singular go to the profile LU.  max_bytes limits the factors: when the estimate
 * from the symbolic factorisation (or the profile LU's exact size) exceeds it, one line
 * "ERROR: sparse factors of <entries> entries need <bytes> bytes, more than the
 * <max_bytes> bytes of memory" (or the profile LU's own line) goes to standard error.
 * Returns the method used, x resized to n with the solution; KGL_SPARSE_DIRECT_REFUSED
 * with x untouched when the factors do not fit; KGL_SPARSE_DIRECT_SINGULAR with x
 * untouched and singular_row set to the 0-based row of A whose pivot failed the rule of
 * the profile or the dense LU (nothing is written).  A library allocation failure ends
 * the program through the library's out-of-memory path, and so does a factorisation that
 * calls the BLAS (the supernodal Cholesky, the LU, the dense LU) when the BLAS's work
 * buffer and the factors would not fit under the process's address-space or data limit
 * (kgl_blas_headroom.h). */
KGL_SparseDirectMethod kgl_sparse_direct_solve_within(const KGL_Matrix &A, const KGL_Vector &b,
                                                      long long max_bytes, int min_rows,
                                                      int min_rows_lu, KGL_Vector &x,
                                                      int &singular_row);

/* Bytes the factors of A are likely to need by a cheap figure, without an ordering or a
 * symbolic factorisation: the exact size of the profile or dense LU where the solve
 * takes one of them (and of the profile LU for any system below
 * KGL_SPARSE_DIRECT_MIN_ROWS_LU rows), else the smaller of the profile LU's size and
 * the fill that nested dissection gives a mesh of solids, KGL_SPARSE_DIRECT_FILL_PER_ROOT
 * entries times the cube root of the rows per non-zero of the lower triangle (8 bytes an
 * entry, 16 a row).  Passes over the stored entries only, with 16 bytes a row of work
 * space.  Meant for advice: a system it calls likely to fit may still be refused
 * by kgl_sparse_direct_solve_within. */
long long kgl_sparse_direct_likely_bytes(const KGL_Matrix &A);

/* The fill per non-zero of the lower triangle and cube root of the rows that
 * kgl_sparse_direct_likely_bytes takes: on the conduction systems of cubes of 12 to 76
 * cells of six tetrahedra the library's ordering gave 1.6 to 2.5, growing with the
 * size; the figure is met at some 80 cells. */
const double KGL_SPARSE_DIRECT_FILL_PER_ROOT = 3.0;

/* True when kgl_sparse_direct_likely_bytes(A) fits max_bytes. */
bool kgl_sparse_direct_likely_fits(const KGL_Matrix &A, long long max_bytes);

/* kgl_sparse_direct_solve_within with kgl_memory_limit() (kgl_memory_fit.h) as limit,
 * KGL_SPARSE_DIRECT_MIN_ROWS and KGL_SPARSE_DIRECT_MIN_ROWS_LU, with its results. */
KGL_SparseDirectMethod kgl_sparse_direct_solve_system(const KGL_Matrix &A, const KGL_Vector &b,
                                                      KGL_Vector &x, int &singular_row);

#endif
