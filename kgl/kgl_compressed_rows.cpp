/*
 * kgl_compressed_rows.cpp -- packing a matrix into compressed rows, the two products of
 * the iterative solvers over them, and the backward error of an answer.  The skipping
 * product adds +0.0 in place of a skipped term: a running sum that starts at +0.0 never
 * becomes -0.0 by additions, and x + 0.0 == x for every other x, so the result equals
 * the branching slot walk bit for bit while the loop stays free of unpredictable
 * branches.
 */
#include "kgl_compressed_rows.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "kgl_alloc.h"

KGL_CompressedRows::KGL_CompressedRows()
    : rows(0), reach(0), plain(true), start(nullptr), columns(nullptr), values(nullptr),
      row_room(0), entry_room(0)
{
}

KGL_CompressedRows::~KGL_CompressedRows()
{
    kgl_compressed_rows_clear(*this);
}

void kgl_compressed_rows_clear(KGL_CompressedRows &view)
{
    free(view.start);
    free(view.columns);
    free(view.values);
    view.rows = 0;
    view.reach = 0;
    view.plain = true;
    view.start = nullptr;
    view.columns = nullptr;
    view.values = nullptr;
    view.row_room = 0;
    view.entry_room = 0;
}

/* Number of leading occupied slots of sparse row i. */
static int occupied_slots(const KGL_Matrix &A, int i)
{
    if (A.bandwidth <= 0)
        return 0;
    const int *col = A.slot_columns.elements + (long long)i * A.bandwidth;
    int k = 0;
    while (k < A.bandwidth && col[k] != -1)
        k++;
    return k;
}

/* The view of A's entries, those of value 0 left out when drop_zeros is set.  Rows are
 * counted first, so each array is allocated once at its final size and written once. */
static void build(const KGL_Matrix &A, bool drop_zeros, KGL_CompressedRows &view)
{
    const int n = A.rows;
    if (view.row_room < n + 1) {
        free(view.start);
        view.start = (long long *)kgl_malloc((long long)n + 1, sizeof(long long));
        view.row_room = n + 1;
    }
    long long *start = view.start;
    start[0] = 0;
    for (int i = 0; i < n; i++) {
        long long len = 0;
        if (!drop_zeros)
            len = A.sparse ? occupied_slots(A, i) : A.cols;
        else
            kgl_matrix_walk_stored(A, i, [&len](int, double v) { len += v != 0.0; });
        start[i + 1] = start[i] + len;
    }
    const long long entries = start[n];
    if (view.entry_room < entries) {
        free(view.columns);
        free(view.values);
        view.columns = (int *)kgl_malloc(entries, sizeof(int));
        view.values = (double *)kgl_malloc(entries, sizeof(double));
        view.entry_room = entries;
    }
    int *columns = view.columns;
    double *values = view.values;
    long long at = 0;
    long long reach = 0;
    bool plain = true;
    for (int i = 0; i < n; i++)
        kgl_matrix_walk_stored(A, i, [&](int c, double v) {
            if (drop_zeros && v == 0.0)
                return;
            columns[at] = c;
            values[at] = v;
            at++;
            reach = c - i > reach ? c - i : reach;
            plain = plain && v != 0.0 && std::isfinite(v);
        });
    view.rows = n;
    view.reach = (int)reach;
    view.plain = plain;
}

void kgl_compressed_rows_build(const KGL_Matrix &A, KGL_CompressedRows &view)
{
    build(A, false, view);
}

void kgl_compressed_rows_build_nonzero(const KGL_Matrix &A, KGL_CompressedRows &view)
{
    build(A, true, view);
}

double kgl_compressed_rows_mul(const KGL_CompressedRows &view, const double *x, double *y,
                               const double *dot_with)
{
    return kgl_compressed_rows_mul_rows(view, x, y, dot_with, 0, view.rows);
}

/* One term of the skipping product.  Over a plain view no term needs skipping: with a
 * finite non-zero entry, a zero factor gives a zero term, which leaves the sum as it is
 * (the sum is never -0.0), and a non-finite one is not skipped either way. */
template <bool PLAIN>
static inline double product_term(double a, double v)
{
    const double t = a * v;
    if (PLAIN)
        return t;
    return ((a != 0.0) & (v != 0.0)) ? t : 0.0;
}

template <bool PLAIN>
static double mul_rows(const KGL_CompressedRows &view, const double *x, double *y,
                       const double *dot_with, int first, int last)
{
    const long long *start = view.start;
    const int *col = view.columns;
    const double *val = view.values;
    double dot = 0.0;
    int i = first;
    /* Two rows at a time: each row's sum still runs over its entries in order, but the
     * two chains of additions overlap instead of waiting on each other. */
    for (; i + 1 < last; i += 2) {
        const long long a0 = start[i], a1 = start[i + 1], a2 = start[i + 2];
        const long long common = a1 - a0 < a2 - a1 ? a1 - a0 : a2 - a1;
        double s0 = 0.0, s1 = 0.0;
        for (long long k = 0; k < common; k++) {
            s0 += product_term<PLAIN>(val[a0 + k], x[col[a0 + k]]);
            s1 += product_term<PLAIN>(val[a1 + k], x[col[a1 + k]]);
        }
        for (long long k = a0 + common; k < a1; k++)
            s0 += product_term<PLAIN>(val[k], x[col[k]]);
        for (long long k = a1 + common; k < a2; k++)
            s1 += product_term<PLAIN>(val[k], x[col[k]]);
        y[i] = s0;
        y[i + 1] = s1;
        if (dot_with && dot_with[i] != 0.0 && s0 != 0.0)
            dot += dot_with[i] * s0;
        if (dot_with && dot_with[i + 1] != 0.0 && s1 != 0.0)
            dot += dot_with[i + 1] * s1;
    }
    for (; i < last; i++) {
        double sum = 0.0;
        for (long long k = start[i]; k < start[i + 1]; k++)
            sum += product_term<PLAIN>(val[k], x[col[k]]);
        y[i] = sum;
        if (dot_with && dot_with[i] != 0.0 && sum != 0.0)
            dot += dot_with[i] * sum;
    }
    return dot;
}

double kgl_compressed_rows_mul_rows(const KGL_CompressedRows &view, const double *x, double *y,
                                    const double *dot_with, int first, int last)
{
    return view.plain ? mul_rows<true>(view, x, y, dot_with, first, last)
                      : mul_rows<false>(view, x, y, dot_with, first, last);
}

void kgl_compressed_rows_residual(const KGL_CompressedRows &view, const double *b,
                                  const double *x, double *r)
{
    const long long *start = view.start;
    const int *col = view.columns;
    const double *val = view.values;
    for (int i = 0; i < view.rows; i++) {
        double ri = b[i];
        const long long end = start[i + 1];
        for (long long k = start[i]; k < end; k++)
            ri -= val[k] * x[col[k]];
        r[i] = ri;
    }
}

/* ---- backward error ------------------------------------------------------------------ */

namespace {

/* A non-negative value f 2^e, f in [0.5, 1) (0 for zero, NaN for not a number): norms
 * kept this way multiply and add without overflowing or underflowing. */
struct ScaledValue {
    double f;
    int e;
};

} // namespace

static ScaledValue scaled_value(double v, int e)
{
    int k = 0;
    const double f = std::isfinite(v) ? std::frexp(v, &k) : std::nan("");
    return {f, e + k};
}

/* A plain sum of squares is used as it stands from 2^-600 up: squares that underflowed
 * lie below 2^-1022, each off by at most 2^-1075, which cannot reach the sum's last bit
 * for any count of terms a long long holds.  A finite sum had no partial sum overflow. */
static bool plain_sum_in_range(double sum)
{
    return sum >= 0x1p-600 && sum <= DBL_MAX;
}

/* ||v||_2 over n values, the values scaled by 2^-e, 2^e <= their largest magnitude <
 * 2^(e+1): no square overflows and the largest does not underflow.  Scaling by a power
 * of two is exact, so where no square or sum of the plain formula overflows or
 * underflows the result is its result bit for bit.  NaN when a value is not finite. */
static ScaledValue rescaled_norm(const double *v, long long n)
{
    double largest = 0.0;
    for (long long i = 0; i < n; i++) {
        const double m = std::fabs(v[i]);
        if (!(m <= DBL_MAX))
            return scaled_value(std::nan(""), 0);
        largest = m > largest ? m : largest;
    }
    if (largest == 0.0)
        return {0.0, 0};
    const int e = std::ilogb(largest);
    double sum = 0.0;
    for (long long i = 0; i < n; i++) {
        const double s = std::ldexp(v[i], -e);
        sum += s * s;
    }
    return scaled_value(std::sqrt(sum), e);
}

/* ||v||_2 from the plain sum of squares sum of v's n values when it is in range, by
 * rescaled_norm otherwise. */
static ScaledValue norm_of(const double *v, long long n, double sum)
{
    return plain_sum_in_range(sum) ? scaled_value(std::sqrt(sum), 0) : rescaled_norm(v, n);
}

static double plain_sum_of_squares(const double *v, long long n)
{
    double sum = 0.0;
    for (long long i = 0; i < n; i++)
        sum += v[i] * v[i];
    return sum;
}

/* The sweep of the backward error: r = b - A d and, with a start, c = b + A x0, each
 * row's terms in entry order; returns the sum of the squared entries. */
template <bool START>
static double backward_error_sweep(const KGL_CompressedRows &view, const double *b,
                                   const double *x0, const double *d, double *r, double *c)
{
    const long long *start = view.start;
    const int *col = view.columns;
    const double *val = view.values;
    double squares = 0.0;
    for (int i = 0; i < view.rows; i++) {
        double ri = b[i], ci = b[i];
        const long long end = start[i + 1];
        for (long long k = start[i]; k < end; k++) {
            const double a = val[k];
            ri -= a * d[col[k]];
            if (START)
                ci += a * x0[col[k]];
            squares += a * a;
        }
        r[i] = ri;
        if (START)
            c[i] = ci;
    }
    return squares;
}

double kgl_compressed_rows_backward_error(const KGL_CompressedRows &view, const double *b,
                                          const double *x0, const double *d)
{
    const int n = view.rows;
    if (n == 0)
        return 0.0;
    double *work = (double *)kgl_malloc(3 * (long long)n, sizeof(double));
    double *r = work, *c = work + n, *y = work + 2 * (long long)n;
    const double squares = x0 ? backward_error_sweep<true>(view, b, x0, d, r, c)
                              : backward_error_sweep<false>(view, b, x0, d, r, c);
    const double *rhs = x0 ? c : b;
    for (int i = 0; i < n; i++)
        y[i] = x0 ? x0[i] + d[i] : d[i];
    const ScaledValue nr = norm_of(r, n, plain_sum_of_squares(r, n));
    const ScaledValue na = norm_of(view.values, view.start[n], squares);
    const ScaledValue ny = norm_of(y, n, plain_sum_of_squares(y, n));
    const ScaledValue nb = norm_of(rhs, n, plain_sum_of_squares(rhs, n));
    free(work);
    if (std::isnan(nr.f) || std::isnan(na.f) || std::isnan(ny.f) || std::isnan(nb.f))
        return std::nan("");
    /* The denominator ||A|| ||y|| + ||b + A x0|| as a value times 2^top, top the larger
     * term's exponent: each step is the plain formula's step scaled by a power of two. */
    const double ay = na.f * ny.f;
    const int e_ay = na.e + ny.e;
    if (ay == 0.0 && nb.f == 0.0)
        return 0.0;
    const int top = ay == 0.0 ? nb.e : nb.f == 0.0 ? e_ay : std::max(e_ay, nb.e);
    const double denominator = std::ldexp(ay, e_ay - top) + std::ldexp(nb.f, nb.e - top);
    return std::ldexp(nr.f / denominator, nr.e - top);
}
