/*
 * kgl_cholmod_views.cpp -- the view of a lower triangle and the test of a factor.
 */
#include "kgl_cholmod_views.h"

#include <cstring>

cholmod_sparse kgl_cholmod_lower_view(long long n, const SuiteSparse_long *start,
                                      const SuiteSparse_long *index, const double *value,
                                      bool sorted)
{
    cholmod_sparse A;
    // Zeroing leaves every field not set below null or zero, so the view owns no array; with
    // packed set, column j ends at start[j+1].
    std::memset(&A, 0, sizeof A);
    A.nrow = A.ncol = (size_t)n;
    A.nzmax = (size_t)start[n];
    A.p = (void *)start;
    A.i = (void *)index;
    A.x = (void *)value;
    // CHOLMOD then reads only the lower triangle and takes the upper as its mirror.
    A.stype = -1;
    A.itype = CHOLMOD_LONG;
    A.xtype = CHOLMOD_REAL;
    A.dtype = CHOLMOD_DOUBLE;
    A.sorted = sorted ? 1 : 0;
    A.packed = 1;
    return A;
}

bool kgl_cholmod_positive_definite(const cholmod_factor *L)
{
    // Supernodal and L L' factorisations already stop at a non-positive pivot.
    if (L->is_super || L->is_ll)
        return true;
    const SuiteSparse_long *p = (const SuiteSparse_long *)L->p;
    const double *x = (const double *)L->x;
    // Each simplicial column's first stored entry is its diagonal, D's entry; the negated test
    // rejects NaN too.
    for (size_t j = 0; j < L->n; j++)
        if (!(x[p[j]] > 0.0))
            return false;
    return true;
}
