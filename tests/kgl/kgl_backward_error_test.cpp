/*
 * kgl_backward_error_test.cpp -- the backward error over a compressed-row view against
 * its plain formula, bit for bit where that formula stays in range, at scales where it
 * overflows or underflows, and on values that are not finite.
 */
#include "kgl_backward_error.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "kgl_builders.h"
#include "kgl_compressed_rows.h"
#include "kgl_laplacian.h"

namespace {

uint64_t bits(double d)
{
    uint64_t u;
    std::memcpy(&u, &d, sizeof u);
    return u;
}

/* The backward error of x0 + d for A y = b + A x0 as the plain formula reads, every sum
 * in order over the slot walk: r = b - A d, c = b + A x0 (x0 null for zeros). */
double literal_backward_error(const KGL_Matrix &a, const std::vector<double> &b,
                              const std::vector<double> *x0, const std::vector<double> &d)
{
    double rr = 0.0, cc = 0.0, aa = 0.0, yy = 0.0;
    for (int i = 0; i < a.rows; i++) {
        double ri = b[(size_t)i], ci = b[(size_t)i];
        const KGL_IntegerVector cols = kgl_matrix_row_columns(a, i);
        for (int k = 0; k < cols.count; k++) {
            const double v = a.sparse ? a.values[i * a.bandwidth + k] : a.values[i * a.cols + k];
            ri -= v * d[(size_t)cols[k]];
            if (x0)
                ci += v * (*x0)[(size_t)cols[k]];
            aa += v * v;
        }
        rr += ri * ri;
        cc += ci * ci;
    }
    for (size_t i = 0; i < d.size(); i++) {
        const double yi = x0 ? (*x0)[i] + d[i] : d[i];
        yy += yi * yi;
    }
    const double denominator = std::sqrt(aa) * std::sqrt(yy) + std::sqrt(cc);
    return denominator == 0.0 ? 0.0 : std::sqrt(rr) / denominator;
}

/* A non-symmetric sparse system of 4 rows: a stored zero, an empty slot, a row whose
 * entries span 1e-170 to 1 (its small squares underflow without mattering), columns out
 * of order; every entry times scale. */
KGL_Matrix patch_like(double scale)
{
    KGL_Matrix a = sparse(4, 4, 3);
    a(0, 0) = 4.0 * scale;
    a(0, 2) = -1.0 * scale;
    a(1, 1) = 5.0 * scale;
    a(1, 0) = -2.0 * scale;
    a(1, 3) = 0.0;
    a(2, 2) = 1.0 * scale;
    a(2, 3) = 1e-170 * scale;
    a(3, 3) = 3.0 * scale;
    a(3, 1) = -0.5 * scale;
    return a;
}

double backward_error_of(const KGL_Matrix &a, const std::vector<double> &b,
                         const std::vector<double> *x0, const std::vector<double> &d)
{
    KGL_CompressedRows view;
    kgl_compressed_rows_build(a, view);
    return kgl_compressed_rows_backward_error(view, b.data(), x0 ? x0->data() : nullptr,
                                              d.data());
}

std::vector<double> times(const std::vector<double> &v, double s)
{
    std::vector<double> out(v);
    for (double &e : out)
        e *= s;
    return out;
}

TEST(KglBackwardError, IsThePlainFormulaInRange)
{
    const TetLaplacian sys = tet_laplacian(4, 1.0);
    const int n = sys.A.rows;
    std::vector<double> big_b(values_of(sys.b)), big_x0((size_t)n), big_d((size_t)n);
    for (int i = 0; i < n; i++) {
        big_x0[(size_t)i] = sys.x_of[(size_t)i] + 0.1 * std::sin(1.7 * i);
        big_d[(size_t)i] = -0.1 * std::sin(1.7 * i) + 1e-9 * std::cos(0.3 * i);
    }
    const std::vector<double> x0 = {300.0, 310.0, 320.0, 330.0};
    struct Case {
        const char *name;
        KGL_Matrix a;
        std::vector<double> b, d;
        const std::vector<double> *x0;
    };
    const Case cases[] = {
        {"correction from a start", patch_like(1.0), {1.0, -2.0, 0.5, 3.0},
         {0.3, -0.4, 0.51, 1.0}, &x0},
        {"without a start", patch_like(1.0), {1.0, -2.0, 0.5, 3.0}, {0.3, -0.4, 0.51, 1.0},
         nullptr},
        {"dense storage", dense(2, 2, {1.0, 2.0, 3.0, 4.0}), {5.0, 8.0}, {1.0, 2.0}, nullptr},
        {"conduction system near its answer", sys.A, big_b, big_d, &big_x0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const double want = literal_backward_error(c.a, c.b, c.x0, c.d);
        EXPECT_GT(want, 0.0);
        EXPECT_EQ(bits(backward_error_of(c.a, c.b, c.x0, c.d)), bits(want));
    }
    /* Without a start the residual is the one kgl_compressed_rows_residual forms. */
    const KGL_Matrix small = dense(2, 2, {1.0, 2.0, 3.0, 4.0});
    EXPECT_DOUBLE_EQ(3.0 / (std::sqrt(30.0) * std::sqrt(5.0) + std::sqrt(89.0)),
                     backward_error_of(small, {5.0, 8.0}, nullptr, {1.0, 2.0}));
}

TEST(KglBackwardError, KeepsItsValueAtEveryScale)
{
    /* A and b scaled by s_a, x0, d and b by s_x: the plain sums of squares would
     * overflow or underflow at most of these scales.  A power of two leaves every
     * rounding as it was; a power of ten changes the roundings only. */
    const std::vector<double> b = {1.0, -2.0, 0.5, 3.0}, d = {0.3, -0.4, 0.51, 1.0};
    const std::vector<double> x0 = {300.0, 310.0, 320.0, 330.0};
    const double unscaled = backward_error_of(patch_like(1.0), b, &x0, d);
    struct Case {
        const char *name;
        double s_a, s_x;
        bool exact;
    };
    const Case cases[] = {
        {"system times 2^-800", 0x1p-800, 1.0, true},
        {"system times 2^800", 0x1p800, 1.0, true},
        {"answer times 2^-900", 1.0, 0x1p-900, true},
        {"answer times 2^700", 1.0, 0x1p700, true},
        {"system times 1e-200", 1e-200, 1.0, false},
        {"system times 1e+200", 1e200, 1.0, false},
        {"system times 1e-300, answer times 1e+290", 1e-300, 1e290, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<double> sx0 = times(x0, c.s_x);
        const double beta = backward_error_of(patch_like(c.s_a), times(b, c.s_a * c.s_x), &sx0,
                                              times(d, c.s_x));
        if (c.exact)
            EXPECT_EQ(bits(beta), bits(unscaled)) << beta << " vs " << unscaled;
        else
            EXPECT_NEAR(beta, unscaled, 1e-13 * unscaled);
    }
}

TEST(KglBackwardError, OfValuesNotFiniteIsNaN)
{
    const std::vector<double> b = {1.0, -2.0, 0.5, 3.0}, d = {0.3, -0.4, 0.51, 1.0};
    const std::vector<double> x0 = {300.0, 310.0, 320.0, 330.0};
    struct Case {
        const char *name;
        int row, col;  /* entry of A set to a_value; row -1 for none */
        double a_value;
        int b_at, x0_at, d_at; /* index set to the value below; -1 for none */
        double value;
    };
    const Case cases[] = {
        {"NaN in A", 1, 1, kNaN, -1, -1, -1, 0.0},
        {"infinity in A", 0, 2, -kInf, -1, -1, -1, 0.0},
        {"NaN in b", -1, 0, 0.0, 2, -1, -1, kNaN},
        {"infinity in b", -1, 0, 0.0, 3, -1, -1, kInf},
        {"NaN in the start", -1, 0, 0.0, -1, 0, -1, kNaN},
        {"infinity in the correction", -1, 0, 0.0, -1, -1, 1, kInf},
        {"a product beyond the range", 3, 3, 1e300, -1, -1, 3, 1e300},
        {"start and correction summing beyond the range", -1, 0, 0.0, -1, 2, 2, 1.5e308},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KGL_Matrix a = patch_like(1.0);
        if (c.row >= 0)
            a(c.row, c.col) = c.a_value;
        std::vector<double> cb(b), cx0(x0), cd(d);
        if (c.b_at >= 0)
            cb[(size_t)c.b_at] = c.value;
        if (c.x0_at >= 0)
            cx0[(size_t)c.x0_at] = c.value;
        if (c.d_at >= 0)
            cd[(size_t)c.d_at] = c.value;
        const double beta = backward_error_of(a, cb, &cx0, cd);
        EXPECT_TRUE(std::isnan(beta)) << beta;
    }
    /* Nothing to measure is no error: a system and answer of zeros, and no rows. */
    const KGL_Matrix zero = sparse(2, 2, 2);
    EXPECT_EQ(backward_error_of(zero, {0.0, 0.0}, nullptr, {0.0, 0.0}), 0.0);
    EXPECT_EQ(backward_error_of(KGL_Matrix(), {}, nullptr, {}), 0.0);
}

} // namespace
