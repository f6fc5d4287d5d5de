/*
 * kgl_backward_error.cpp -- the backward error over compressed rows and its
 * overflow-safe norms: a norm is kept as fraction and power of two (ScaledValue), taken
 * from the plain sum of squares where that sum is in range and from the values scaled
 * by a power of two otherwise, so the result is the plain formula's wherever that
 * formula neither overflows nor underflows.
 */
#include "kgl_backward_error.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "kgl_alloc.h"
#include "kgl_compressed_rows.h"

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
