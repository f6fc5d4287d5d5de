/*
 * kgl_dense_lu.cpp -- the LAPACK calls of the dense LU.  The block is gathered row by row
 * of A (sparse slots or dense entries) into its column-major places, zeros first, with
 * each row's largest magnitude on the way.  After dgetrf, U(k, k) belongs to the row of
 * A that the row exchanges 0 .. k brought to place k; the exchanges are replayed on a
 * list of row numbers to name it.  LAPACK's indices are Fortran ints (32 bits): a system
 * of more than INT_MAX rows never gets here, as its block would not fit in memory.
 */
#include "kgl_dense_lu.h"

#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <utility>
#include <vector>

#include "kgl_alloc.h"
#include "kgl_blas_headroom.h"
#include "kgl_console.h"
#include "kgl_memory_fit.h"
#include "kgl_pivot_rule.h"

extern "C" {
/* LAPACK (Fortran calling convention: every argument by address, each character
 * argument followed by its hidden length). */
void dgetrf_(const int *m, const int *n, double *a, const int *lda, int *ipiv, int *info);
void dgetrs_(const char *trans, const int *n, const int *nrhs, const double *a, const int *lda,
             const int *ipiv, double *b, const int *ldb, int *info, size_t trans_length);
}

namespace {

/* Bytes of the block and the work arrays: n * n doubles, the right-hand side and the
 * row magnitudes (n doubles each), the pivots and the row list (n ints each). */
long long block_bytes(long long n, bool &overflow)
{
    const long long block = kgl_memory_product(kgl_memory_product(n, n, overflow), 8, overflow);
    return kgl_memory_sum(block, kgl_memory_product(n, 2 * 8 + 2 * 4, overflow), overflow);
}

/* A's entries into the column-major block a (cleared), the largest magnitude of each row
 * into row_max (a NaN takes no part). */
void gather(const KGL_Matrix &A, int n, double *a, double *row_max)
{
    for (int i = 0; i < n; i++) {
        double largest = 0.0;
        const long long base = A.sparse ? (long long)i * A.bandwidth : 0;
        const int width = A.sparse ? A.bandwidth : n;
        for (int k = 0; k < width; k++) {
            const int j = A.sparse ? A.slot_columns.elements[base + k] : k;
            if (j == -1)
                break;
            /* A stored slot is read in place (a look-up by column would search the row
             * again); a band hides what it excludes. */
            const double v = A.sparse && !A.banded ? A.values.elements[base + k]
                                                   : kgl_matrix_value(A, i, j);
            a[(size_t)j * (size_t)n + (size_t)i] = v;
            if (std::fabs(v) > largest)
                largest = std::fabs(v);
        }
        row_max[i] = largest;
    }
}

/* The first place k whose pivot is 0 (info) or fails the pivot rule against its row of
 * A, as that row's number; -1 when none does. */
int singular_pivot_row(const double *a, int n, const int *ipiv, int info,
                       const double *row_max)
{
    std::vector<int> row(n);
    for (int i = 0; i < n; i++)
        row[i] = i;
    for (int k = 0; k < n; k++) {
        std::swap(row[k], row[ipiv[k] - 1]);
        const double pivot = a[(size_t)k * (size_t)n + (size_t)k];
        const double largest = row_max[row[k]];
        if (k == info - 1 ||
            (std::isfinite(largest) && std::fabs(pivot) <= KGL_PIVOT_RATIO * largest))
            return row[k];
    }
    return -1;
}

} // namespace

long long kgl_dense_lu_bytes(int n)
{
    bool overflow = false;
    const long long bytes = block_bytes(n, overflow);
    return overflow ? LLONG_MAX : bytes;
}

KGL_DenseLuResult kgl_dense_lu_solve_within(const KGL_Matrix &A, const KGL_Vector &b,
                                            long long max_bytes, KGL_Vector &x,
                                            int &singular_row)
{
    const int n = A.rows;
    bool overflow = false;
    const long long bytes = block_bytes(n, overflow);
    if (overflow || !kgl_memory_fits(bytes, max_bytes)) {
        kgl_console_err("ERROR: dense LU of %d rows needs %lld bytes, more than the %lld bytes "
                        "of memory\n",
                        n, bytes, max_bytes);
        return KGL_DENSE_LU_REFUSED;
    }
    if (n == 0) {
        kgl_vector_resize(x, 0);
        return KGL_DENSE_LU_SOLVED;
    }
    /* LAPACK's first call maps the BLAS's work buffer: it must find room beside the
     * block. */
    kgl_blas_headroom_reserve(bytes);
    double *a = (double *)kgl_calloc((long long)n * n, sizeof(double));
    double *row_max = (double *)kgl_calloc(n, sizeof(double));
    int *ipiv = (int *)kgl_calloc(n, sizeof(int));
    gather(A, n, a, row_max);
    int info = 0;
    dgetrf_(&n, &n, a, &n, ipiv, &info);
    /* info < 0 names a bad argument, which these calls never pass. */
    const int singular = info >= 0 ? singular_pivot_row(a, n, ipiv, info, row_max) : 0;
    KGL_DenseLuResult result = KGL_DENSE_LU_SINGULAR;
    if (singular < 0) {
        std::vector<double> solution(b.elements, b.elements + n);
        const int one = 1;
        dgetrs_("N", &n, &one, a, &n, ipiv, solution.data(), &n, &info, 1);
        kgl_vector_resize(x, n);
        for (int i = 0; i < n; i++)
            x[i] = solution[(size_t)i];
        result = KGL_DENSE_LU_SOLVED;
    } else {
        singular_row = singular;
    }
    free(ipiv);
    free(row_max);
    free(a);
    return result;
}
