/*
 * kgl_skyline.cpp -- profile LU.  Step m computes row m of L (columns ascending) and then
 * column m of U (rows ascending); every value it needs is final by then, so each entry
 * gets exactly the dense Doolittle formula: the same terms, added in the same ascending
 * order, zero factors skipped, the same subtraction and division (no pivot is clamped: a
 * small one stops the factorisation, see KGL_PIVOT_RATIO).  The back
 * substitution runs column by column with one running sum per row that receives its
 * terms from the last column down, as the dense row sum adds them.  Skipped terms add
 * +0.0 instead of branching: a sum started at +0.0 never becomes -0.0 by additions, so
 * the result is the same to the bit.
 */
#include "kgl_skyline.h"

#include <cmath>
#include <cstdlib>

#include "kgl_alloc.h"
#include "kgl_console.h"
#include "kgl_memory_fit.h"

KGL_SkylineLU::KGL_SkylineLU()
    : n(0), lower_first(nullptr), lower_start(nullptr), lower(nullptr), upper_first(nullptr),
      upper_start(nullptr), upper(nullptr)
{
}

KGL_SkylineLU::~KGL_SkylineLU()
{
    kgl_skyline_clear(*this);
}

void kgl_skyline_clear(KGL_SkylineLU &F)
{
    free(F.lower_first);
    free(F.lower_start);
    free(F.lower);
    free(F.upper_first);
    free(F.upper_start);
    free(F.upper);
    F.n = 0;
    F.lower_first = nullptr;
    F.lower_start = nullptr;
    F.lower = nullptr;
    F.upper_first = nullptr;
    F.upper_start = nullptr;
    F.upper = nullptr;
}

/* Sum of a[t] b[t] for t < len in ascending t, terms with a zero factor skipped. */
static inline double dot_skip_zero(const double *a, const double *b, long long len)
{
    double sum = 0.0;
    for (long long t = 0; t < len; t++) {
        const double p = a[t] * b[t];
        sum += ((a[t] != 0.0) & (b[t] != 0.0)) ? p : 0.0;
    }
    return sum;
}

/* Widens the profile for the entry (i, j) of A with value v and takes |v| into the
 * largest magnitude of row i (a NaN takes no part). */
static inline void widen(int i, int j, double v, int *lower_first, int *upper_first,
                         double *row_max)
{
    if (v == 0.0)
        return;
    if (std::fabs(v) > row_max[i])
        row_max[i] = std::fabs(v);
    if (j < i && j < lower_first[i])
        lower_first[i] = j;
    if (j > i && i < upper_first[j])
        upper_first[j] = i;
}

/* The first held column of every row of L and row of every column of U, and the largest
 * magnitude of every row of A (0 for an all-zero row). */
static void find_profile(const KGL_Matrix &A, int n, int *lower_first, int *upper_first,
                         double *row_max)
{
    for (int i = 0; i < n; i++)
        lower_first[i] = upper_first[i] = i;
    for (int i = 0; i < n; i++) {
        if (A.sparse) {
            const long long base = (long long)i * A.bandwidth;
            for (int k = 0; k < A.bandwidth && A.slot_columns.elements[base + k] != -1; k++) {
                const int j = A.slot_columns.elements[base + k];
                widen(i, j, kgl_matrix_value(A, i, j), lower_first, upper_first, row_max);
            }
        } else {
            for (int j = 0; j < n; j++)
                widen(i, j, kgl_matrix_value(A, i, j), lower_first, upper_first, row_max);
        }
    }
}

/* Places every entry of A that lies inside the profile into the slot of its factor
 * entry: A(i,j) with j < i into L's row i, with j >= i into U's column j. */
static void scatter_matrix(const KGL_Matrix &A, int n, const int *lower_first,
                           const long long *lower_start, double *lower,
                           const int *upper_first, const long long *upper_start,
                           double *upper)
{
    for (int i = 0; i < n; i++) {
        const long long base = A.sparse ? (long long)i * A.bandwidth : 0;
        const int width = A.sparse ? A.bandwidth : n;
        for (int k = 0; k < width; k++) {
            const int j = A.sparse ? A.slot_columns.elements[base + k] : k;
            if (j == -1)
                break;
            if (j < i && j >= lower_first[i])
                lower[lower_start[i] + j - lower_first[i]] = kgl_matrix_value(A, i, j);
            else if (j >= i && i >= upper_first[j])
                upper[upper_start[j] + i - upper_first[j]] = kgl_matrix_value(A, i, j);
        }
    }
}

/* The entries of L and U within the profile, and the bytes the factors need. */
static long long profile_bytes(int n, const int *lower_first, const int *upper_first,
                               long long &lower_entries, long long &upper_entries)
{
    lower_entries = upper_entries = 0;
    for (int i = 0; i < n; i++) {
        lower_entries += i - lower_first[i];
        upper_entries += i - upper_first[i] + 1;
    }
    /* At most n (n + 1) < 2^63 entries.  A byte count past 64 bits stands as LLONG_MAX,
     * which the limit of a machine whose memory is unknown (LLONG_MAX) still admits: the
     * allocation then ends the program as out of memory. */
    const long long index_bytes = 2LL * (n + 1) * 8 + 2LL * n * 4;
    bool overflow = false;
    return kgl_memory_sum(kgl_memory_product(lower_entries + upper_entries, 8, overflow),
                          index_bytes, overflow);
}

/* Allocates and finds the profile of the square A (find_profile), and returns the bytes
 * its factors need, with the entries of L and U. */
static long long measure_profile(const KGL_Matrix &A, int *&lower_first, int *&upper_first,
                                 double *&row_max, long long &lower_entries,
                                 long long &upper_entries)
{
    const int n = A.rows;
    lower_first = (int *)kgl_calloc(n, sizeof(int));
    upper_first = (int *)kgl_calloc(n, sizeof(int));
    row_max = (double *)kgl_calloc(n, sizeof(double));
    find_profile(A, n, lower_first, upper_first, row_max);
    return profile_bytes(n, lower_first, upper_first, lower_entries, upper_entries);
}

long long kgl_skyline_bytes(const KGL_Matrix &A)
{
    int *lower_first, *upper_first;
    double *row_max;
    long long lower_entries, upper_entries;
    const long long bytes =
        measure_profile(A, lower_first, upper_first, row_max, lower_entries, upper_entries);
    free(lower_first);
    free(upper_first);
    free(row_max);
    return bytes;
}

KGL_SkylineResult kgl_skyline_decompose_within(const KGL_Matrix &A, long long max_bytes,
                                               KGL_SkylineLU &F, int &singular_row)
{
    const int n = A.rows;
    int *lower_first, *upper_first;
    double *row_max;
    long long lower_entries, upper_entries;
    const long long bytes =
        measure_profile(A, lower_first, upper_first, row_max, lower_entries, upper_entries);
    const long long entries = lower_entries + upper_entries;
    if (!kgl_memory_fits(bytes, max_bytes)) {
        kgl_console_err("ERROR: LU profile of %lld entries needs %lld bytes, more than the "
                        "%lld bytes of memory\n",
                        entries, bytes, max_bytes);
        free(lower_first);
        free(upper_first);
        free(row_max);
        return KGL_SKYLINE_REFUSED;
    }

    long long *lower_start = (long long *)kgl_calloc((long long)n + 1, sizeof(long long));
    long long *upper_start = (long long *)kgl_calloc((long long)n + 1, sizeof(long long));
    for (int i = 0; i < n; i++) {
        lower_start[i + 1] = lower_start[i] + (i - lower_first[i]);
        upper_start[i + 1] = upper_start[i] + (i - upper_first[i] + 1);
    }
    /* At least one element each: a diagonal matrix has no L entries, and the row
     * pointers below must not be offsets from a null pointer. */
    double *lower = (double *)kgl_calloc(lower_entries > 0 ? lower_entries : 1, sizeof(double));
    double *upper = (double *)kgl_calloc(upper_entries > 0 ? upper_entries : 1, sizeof(double));
    scatter_matrix(A, n, lower_first, lower_start, lower, upper_first, upper_start, upper);

    int singular = -1;
    for (int m = 0; m < n && singular < 0; m++) {
        /* Row m of L: L(m,k) = (A(m,k) - sum_t L(m,t) U(t,k)) / U(k,k); the slot of
         * L(m,k) holds A(m,k) until it is computed. */
        const int lf = lower_first[m];
        double *lrow = lower + lower_start[m] - lf; /* lrow[t] = L(m,t) */
        for (int k = lf; k < m; k++) {
            const int t0 = lf > upper_first[k] ? lf : upper_first[k];
            const double *ucol = upper + upper_start[k] - upper_first[k]; /* ucol[t] = U(t,k) */
            const double sum = dot_skip_zero(lrow + t0, ucol + t0, k - t0);
            lrow[k] = (lrow[k] - sum) / ucol[k];
        }
        /* Column m of U: U(k,m) = A(k,m) - sum_t L(k,t) U(t,m), A(k,m) in its slot. */
        const int uf = upper_first[m];
        double *ucol = upper + upper_start[m] - uf; /* ucol[t] = U(t,m) */
        for (int k = uf; k <= m; k++) {
            const int t0 = lower_first[k] > uf ? lower_first[k] : uf;
            const double *lk = lower + lower_start[k] - lower_first[k]; /* lk[t] = L(k,t) */
            const double sum = dot_skip_zero(lk + t0, ucol + t0, k - t0);
            ucol[k] = ucol[k] - sum;
        }
        if (std::isfinite(row_max[m]) &&
            std::fabs(ucol[m]) <= KGL_PIVOT_RATIO * row_max[m])
            singular = m;
    }
    free(row_max);
    if (singular >= 0) {
        free(lower_first);
        free(upper_first);
        free(lower_start);
        free(upper_start);
        free(lower);
        free(upper);
        singular_row = singular;
        return KGL_SKYLINE_SINGULAR;
    }

    kgl_skyline_clear(F);
    F.n = n;
    F.lower_first = lower_first;
    F.lower_start = lower_start;
    F.lower = lower;
    F.upper_first = upper_first;
    F.upper_start = upper_start;
    F.upper = upper;
    return KGL_SKYLINE_FACTORED;
}

bool kgl_skyline_decompose(const KGL_Matrix &A, KGL_SkylineLU &F)
{
    int singular_row = -1;
    return kgl_skyline_decompose_within(A, kgl_memory_limit(), F, singular_row) ==
           KGL_SKYLINE_FACTORED;
}

void kgl_skyline_solve(const KGL_SkylineLU &F, const KGL_Vector &b, KGL_Vector &x)
{
    const int n = F.n;
    KGL_Vector y(n), sums(n), result(n);
    for (int i = 0; i < n; i++) {
        const int lf = F.lower_first[i];
        const double sum = dot_skip_zero(F.lower + F.lower_start[i], y.elements + lf, i - lf);
        y[i] = b[i] - sum;
    }
    for (int j = n - 1; j >= 0; j--) {
        const int uf = F.upper_first[j];
        const double *ucol = F.upper + F.upper_start[j] - uf;
        const double xj = (y[j] - sums[j]) / ucol[j];
        result[j] = xj;
        for (int i = uf; i < j; i++) {
            const double p = ucol[i] * xj;
            sums[i] += ((ucol[i] != 0.0) & (xj != 0.0)) ? p : 0.0;
        }
    }
    kgl_vector_resize(x, n);
    for (int i = 0; i < n; i++)
        x[i] = result[i];
}

bool kgl_skyline_solve_system(const KGL_Matrix &A, const KGL_Vector &b, KGL_Vector &x)
{
    KGL_SkylineLU F;
    if (!kgl_skyline_decompose(A, F))
        return false;
    kgl_skyline_solve(F, b, x);
    return true;
}
