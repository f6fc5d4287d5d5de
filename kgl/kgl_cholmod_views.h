/*
 * kgl_cholmod_views.h -- what the project's two uses of CHOLMOD share (the sparse direct
 * solve, kgl_sparse_direct.h, and the kept factor, kgl_sparse_cholesky.h): the
 * library's view of a symmetric matrix held as its lower triangle in compressed columns
 * with 64-bit indices, and the test that a numeric factor is a Cholesky factorisation.
 * Internal to the numerics library: it includes the library's header.
 */
#ifndef KGL_CHOLMOD_VIEWS_H
#define KGL_CHOLMOD_VIEWS_H

#include <cholmod.h>

/* The view of the n x n symmetric matrix whose lower triangle column j holds in
 * index[start[j] .. start[j+1]-1] and value[...] (borrowed: the arrays must outlive the
 * view and are not changed through it); sorted says whether each column's rows ascend. */
cholmod_sparse kgl_cholmod_lower_view(long long n, const SuiteSparse_long *start,
                                      const SuiteSparse_long *index, const double *value,
                                      bool sorted);

/* True when the numeric factor L is the Cholesky factorisation of its matrix: a
 * supernodal or L L' factor stops at a pivot that is not positive by itself, while a
 * simplicial L D L' factorises a symmetric indefinite matrix too, without pivoting, and
 * only a positive D keeps it the stable Cholesky factorisation. */
bool kgl_cholmod_positive_definite(const cholmod_factor *L);

#endif
