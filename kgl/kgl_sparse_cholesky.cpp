/*
 * kgl_sparse_cholesky.cpp -- the kept CHOLMOD factor.  The factor owns its library
 * state, the factor and the solve's work arrays, so that each solve allocates nothing.
 */
#include "kgl_sparse_cholesky.h"

#include <cholmod.h>
#include <omp.h>

#include <cmath>
#include <cstring>

#include "kgl_alloc.h"
#include "kgl_sparse_direct_alloc.h"

struct KGL_SparseCholesky {
    cholmod_common common;
    cholmod_factor *L = nullptr;
    cholmod_dense *x = nullptr; /* the solve's result and work arrays, kept */
    cholmod_dense *y = nullptr;
    cholmod_dense *e = nullptr;
    int n = 0;
};

namespace {

/* A simplicial L D L' is the Cholesky factorisation, stable without pivoting, only while
 * every entry of D is positive: CHOLMOD goes on past a negative one.  A supernodal L L'
 * stops at a pivot that is not positive by itself (minor < n). */
bool positive_pivots(const cholmod_factor *L)
{
    if (L->is_super || L->is_ll)
        return true;
    const SuiteSparse_long *p = (const SuiteSparse_long *)L->p;
    const double *v = (const double *)L->x;
    for (size_t j = 0; j < L->n; j++)
        if (!(v[p[j]] > 0.0 && std::isfinite(v[p[j]])))
            return false;
    return true;
}

} // namespace

KGL_SparseCholesky *kgl_sparse_cholesky_factor(int n, const long long *start,
                                               const long long *index, const double *value)
{
    kgl_sparse_direct_use_library_allocation();
    KGL_SparseCholesky *f = new KGL_SparseCholesky;
    f->n = n;
    cholmod_common &c = f->common;
    cholmod_l_start(&c);
    c.print = 0;
    c.nmethods = 1;
    c.method[0].ordering = CHOLMOD_AMD;
    cholmod_sparse A;
    std::memset(&A, 0, sizeof A);
    A.nrow = A.ncol = (size_t)n;
    A.nzmax = (size_t)start[n];
    A.p = (void *)start;
    A.i = (void *)index;
    A.x = (void *)value;
    A.stype = -1;
    A.itype = CHOLMOD_LONG;
    A.xtype = CHOLMOD_REAL;
    A.dtype = CHOLMOD_DOUBLE;
    A.sorted = 0;
    A.packed = 1;
    static_assert(sizeof(SuiteSparse_long) == sizeof(long long), "64-bit indices");
    f->L = cholmod_l_analyze(&A, &c);
    if (c.status == CHOLMOD_OUT_OF_MEMORY)
        kgl_out_of_memory((long long)start[n], 16);
    if (f->L) {
        /* The library's parallel regions stay on the calling thread (its team would
         * fork and join inside every supernode). */
        const int saved = omp_get_max_active_levels();
        omp_set_max_active_levels(0);
        cholmod_l_factorize(&A, f->L, &c);
        omp_set_max_active_levels(saved);
    }
    if (c.status == CHOLMOD_OUT_OF_MEMORY)
        kgl_out_of_memory((long long)start[n], 16);
    if (!f->L || c.status != CHOLMOD_OK || f->L->minor < (size_t)n || !positive_pivots(f->L)) {
        kgl_sparse_cholesky_free(f);
        return nullptr;
    }
    return f;
}

void kgl_sparse_cholesky_solve(KGL_SparseCholesky *f, const double *b, double *x)
{
    cholmod_dense B;
    std::memset(&B, 0, sizeof B);
    B.nrow = B.d = B.nzmax = (size_t)f->n;
    B.ncol = 1;
    B.x = (void *)b;
    B.xtype = CHOLMOD_REAL;
    B.dtype = CHOLMOD_DOUBLE;
    if (!cholmod_l_solve2(CHOLMOD_A, f->L, &B, nullptr, &f->x, nullptr, &f->y, &f->e,
                          &f->common))
        kgl_out_of_memory((long long)f->n, 24);
    std::memmove(x, f->x->x, (size_t)f->n * sizeof(double));
}

void kgl_sparse_cholesky_free(KGL_SparseCholesky *f)
{
    if (!f)
        return;
    cholmod_l_free_dense(&f->x, &f->common);
    cholmod_l_free_dense(&f->y, &f->common);
    cholmod_l_free_dense(&f->e, &f->common);
    cholmod_l_free_factor(&f->L, &f->common);
    cholmod_l_finish(&f->common);
    delete f;
}
