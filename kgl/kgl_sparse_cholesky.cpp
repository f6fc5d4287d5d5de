/*
 * kgl_sparse_cholesky.cpp -- the kept CHOLMOD factor.  The factor owns its library
 * state, the factor and the solve's work arrays, so that each solve allocates nothing.
 */
#include "kgl_sparse_cholesky.h"

#include <cholmod.h>
#include <omp.h>

#include <cstring>

#include "kgl_alloc.h"
#include "kgl_cholmod_views.h"
#include "kgl_sparse_direct_alloc.h"

struct KGL_SparseCholesky {
    cholmod_common common;
    cholmod_factor *L = nullptr;
    cholmod_dense *x = nullptr; /* the solve's result and work arrays, kept */
    cholmod_dense *y = nullptr;
    cholmod_dense *e = nullptr;
    int n = 0;
};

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
    /* Simplicial: the library's own loops, no BLAS.  The supernodal factor's dense
     * kernels would have the BLAS map its work buffer of KGL_BLAS_BUFFER_BYTES
     * (kgl_blas_headroom.h), a third more address space than a whole conjugate gradient
     * run on the 76^3 bench cube, for a factor of a few megabytes; and under a limit the
     * BLAS cannot fail cleanly.  The price, measured when that cube's coarse system had
     * 3,845 pieces (it has 1,201 since the pieces of large systems grew): 0.11 s instead of
     * 0.05 s to factorise (medians of five), of a run of about 4 s. */
    c.supernodal = CHOLMOD_SIMPLICIAL;
    static_assert(sizeof(SuiteSparse_long) == sizeof(long long), "64-bit indices");
    cholmod_sparse A = kgl_cholmod_lower_view(n, (const SuiteSparse_long *)start,
                                              (const SuiteSparse_long *)index, value, false);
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
    if (!f->L || c.status != CHOLMOD_OK || f->L->minor < (size_t)n ||
        !kgl_cholmod_positive_definite(f->L)) {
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
