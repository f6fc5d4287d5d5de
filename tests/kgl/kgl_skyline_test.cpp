/*
 * kgl_skyline_test.cpp -- the profile LU against the dense Doolittle LU: the same factor
 * entries (zeros outside the profile) and the same solution to the bit on conduction,
 * non-symmetric, dense and banded matrices; the pivot rule (a pivot small against its
 * row is reported, a badly scaled system is solved); refusal of a profile that does not
 * fit, before allocating, with its message.
 */
#include "kgl_skyline.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "capture.h"
#include "kgl_builders.h"
#include "kgl_laplacian.h"
#include "kgl_lu.h"

namespace {

uint64_t bits(double d)
{
    uint64_t u;
    std::memcpy(&u, &d, sizeof u);
    return u;
}

/* L(i,j) and U(i,j) as the profile factors hold them, 0 outside the profile. */
double skyline_l(const KGL_SkylineLU &F, int i, int j)
{
    if (j == i)
        return 1.0;
    if (j > i || j < F.lower_first[i])
        return 0.0;
    return F.lower[F.lower_start[i] + j - F.lower_first[i]];
}

double skyline_u(const KGL_SkylineLU &F, int i, int j)
{
    if (i > j || i < F.upper_first[j])
        return 0.0;
    return F.upper[F.upper_start[j] + i - F.upper_first[j]];
}

/* A non-symmetric sparse matrix with an irregular profile: rows reaching far left, a
 * column reaching far up, stored zeros, slots in scrambled order. */
KGL_Matrix irregular(int n)
{
    KGL_Matrix a = irregular_sparse(n);
    /* Negative zeros stored far left, in the last slot of their rows. */
    for (int i = 7; i < n; i++)
        if (i % 5 == 1)
            a(i, i - 6) = -0.0;
    return a;
}

KGL_Matrix conduction(int cells)
{
    return tet_laplacian(cells, 1.0).A;
}

/* Dense with a zero leading pivot and a tiny negative one: kgl_lu_decompose clamps both
 * to +1e-10. */
KGL_Matrix clamped_pivots()
{
    return dense(4, 4, {0.0, 1.0, 0.0, 2.0,  //
                        1.0, -5e-11, 3.0, 0.0, //
                        0.0, 2.0, 4.0, 1.0,  //
                        0.5, 0.0, 1.0, 3.0});
}

/* The conduction system of a 1-D chain of n nodes held at its left end, scaled by s:
 * rows 2 s, -s (the last row s, -s), pivots (i + 2) s / (i + 1) down to s / n. */
KGL_Matrix scaled_chain(int n, double s)
{
    KGL_Matrix a = sparse(n, n, 3);
    for (int i = 0; i < n; i++) {
        a(i, i) = i == n - 1 ? s : 2.0 * s;
        if (i > 0)
            a(i, i - 1) = -s;
        if (i < n - 1)
            a(i, i + 1) = -s;
    }
    return a;
}

/* Row 2 all zero (stored zeros included); the other rows well conditioned. */
KGL_Matrix zero_row()
{
    KGL_Matrix a = sparse(4, 4, 3);
    a(0, 0) = 2.0;
    a(1, 1) = 3.0;
    a(1, 0) = 1.0;
    a(2, 2) = 0.0;
    a(2, 1) = 0.0;
    a(3, 3) = 5.0;
    a(3, 2) = 1.0;
    return a;
}

/* A dense matrix made banded: outside the band reads 0 although storage holds values. */
KGL_Matrix banded_dense()
{
    KGL_Matrix a = dense(5, 5, {4, 1, 0, 0, 0,  //
                                1, 4, 1, 0, 0,  //
                                0, 1, 4, 1, 0,  //
                                0, 0, 1, 4, 1,  //
                                0, 0, 0, 1, 4});
    kgl_matrix_compute_band(a);
    return a;
}

struct SkylineCase { const char *name; KGL_Matrix (*make)(); };
static const SkylineCase kCases[] = {
    {"conduction system of tetrahedra", [] { return conduction(4); }},
    {"irregular non-symmetric sparse", [] { return irregular(40); }},
    {"banded dense", banded_dense},
};

TEST(KglSkyline, SameFactorsAndSolutionAsDenseLu)
{
    for (const SkylineCase &c : kCases) {
        SCOPED_TRACE(c.name);
        const KGL_Matrix a = c.make();
        const int n = a.rows;
        KGL_Matrix L, U;
        kgl_lu_decompose(a, L, U);
        KGL_SkylineLU F;
        ASSERT_TRUE(kgl_skyline_decompose(a, F));
        ASSERT_EQ(F.n, n);
        for (int i = 0; i < n; i++)
            for (int j = 0; j < n; j++) {
                ASSERT_EQ(skyline_l(F, i, j), L(i, j)) << "L(" << i << ", " << j << ")";
                ASSERT_EQ(skyline_u(F, i, j), U(i, j)) << "U(" << i << ", " << j << ")";
            }

        KGL_Vector b(n);
        for (int i = 0; i < n; i++)
            b[i] = i % 3 == 0 ? 0.0 : 1.0 + 0.5 * i;
        KGL_Vector x_dense, x_sky = vec({42.0});
        kgl_lu_solve(a, b, x_dense);
        ASSERT_TRUE(kgl_skyline_solve_system(a, b, x_sky));
        ASSERT_EQ(x_sky.count, n);
        for (int i = 0; i < n; i++)
            EXPECT_EQ(bits(x_sky[i]), bits(x_dense[i])) << i;
    }
}

/* A pivot at most KGL_PIVOT_RATIO times the largest magnitude of its row of A is
 * reported with its row and leaves F as it was; a system that is merely scaled small is
 * factorised, its pivots used as they are. */
TEST(KglSkyline, SmallPivotAgainstItsRowIsSingular)
{
    struct Case { const char *name; KGL_Matrix a; KGL_SkylineResult result; int row; };
    const Case cases[] = {
        {"an all-zero row", zero_row(), KGL_SKYLINE_SINGULAR, 2},
        {"1 x 1 zero", dense(1, 1, {0.0}), KGL_SKYLINE_SINGULAR, 0},
        {"zero leading pivot", clamped_pivots(), KGL_SKYLINE_SINGULAR, 0},
        {"pivot cancelled to 0", dense(3, 3, {2, 1, 0, 4, 2, 1, 0, 1, 3}), KGL_SKYLINE_SINGULAR, 1},
        {"pivot cancelled to rounding",
         dense(2, 2, {0.1, 0.3, 0.3, 0.9}), KGL_SKYLINE_SINGULAR, 1},
        {"pivot 1e-13 of its row", dense(2, 2, {1, 1, 1, 1 + 1e-13}), KGL_SKYLINE_SINGULAR, 1},
        {"pivot 1e-11 of its row", dense(2, 2, {1, 1, 1, 1 + 1e-11}), KGL_SKYLINE_FACTORED, -1},
        {"chain scaled by 1e-12", scaled_chain(50, 1e-12), KGL_SKYLINE_FACTORED, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KGL_SkylineLU F;
        ASSERT_TRUE(kgl_skyline_decompose(dense(2, 2, {1.0, 2.0, 3.0, 4.0}), F));
        const double *held = F.upper;
        int row = -1;
        EXPECT_EQ(kgl_skyline_decompose_within(c.a, 1LL << 62, F, row), c.result);
        EXPECT_EQ(row, c.row);
        if (c.result == KGL_SKYLINE_SINGULAR) {
            EXPECT_EQ(F.n, 2);
            EXPECT_EQ(F.upper, held);
            KGL_Vector x = vec({7.0});
            EXPECT_FALSE(kgl_skyline_solve_system(c.a, KGL_Vector(c.a.rows), x));
            ASSERT_EQ(x.count, 1);
            EXPECT_EQ(x[0], 7.0);
        }
    }
}

/* A conduction system whose conductivity is 1e-9 (pivots of 1e-9 and less) is solved as
 * the same system scaled to 1: the answer does not depend on the units. */
TEST(KglSkyline, BadlyScaledSystemIsSolvedExactly)
{
    for (double s : {1e-9, 1e-12, 1e-15}) {
        SCOPED_TRACE(s);
        const int n = 50;
        KGL_Vector b(n), b_unit(n);
        b[0] = 300.0 * s; /* the held node's 300 K moved to the right-hand side */
        b_unit[0] = 300.0;
        KGL_Vector x, x_unit;
        ASSERT_TRUE(kgl_skyline_solve_system(scaled_chain(n, s), b, x));
        ASSERT_TRUE(kgl_skyline_solve_system(scaled_chain(n, 1.0), b_unit, x_unit));
        ASSERT_EQ(x.count, n);
        for (int i = 0; i < n; i++) {
            EXPECT_NEAR(x_unit[i], 300.0, 1e-9) << i;
            EXPECT_NEAR(x[i], x_unit[i], 1e-9) << i;
        }
    }
}

TEST(KglSkyline, ProfileFollowsTheMatrix)
{
    /* Row 3 reaches column 1, column 4 reaches row 0; a stored zero widens nothing. */
    KGL_Matrix a = sparse(5, 5, 3);
    for (int i = 0; i < 5; i++)
        a(i, i) = 2.0;
    a(3, 1) = 1.0;
    a(0, 4) = -1.0;
    a(4, 0) = 0.0;
    KGL_SkylineLU F;
    ASSERT_TRUE(kgl_skyline_decompose(a, F));
    const std::vector<int> lower_first(F.lower_first, F.lower_first + 5);
    const std::vector<int> upper_first(F.upper_first, F.upper_first + 5);
    EXPECT_EQ(lower_first, (std::vector<int>{0, 1, 2, 1, 4}));
    EXPECT_EQ(upper_first, (std::vector<int>{0, 1, 2, 3, 0}));
    EXPECT_EQ(F.lower_start[5], 2);
    EXPECT_EQ(F.upper_start[5], 9);
}

TEST(KglSkyline, ProfileBeyondMemoryIsRefusedBeforeAllocating)
{
    /* Every row reaches column 0, so L's profile holds n (n - 1) / 2 entries (360 GB)
     * although A holds 2 n. */
    const int n = 300000;
    KGL_Matrix a = sparse(n, n, 2);
    for (int i = 0; i < n; i++) {
        a(i, i) = 4.0;
        if (i > 0)
            a(i, 0) = 1.0;
    }
    KGL_Vector b(n), x = vec({7.0});
    OutputCapture cap;
    const bool solved = kgl_skyline_solve_system(a, b, x);
    cap.stop();
    EXPECT_FALSE(solved);
    ASSERT_EQ(x.count, 1);
    EXPECT_EQ(x[0], 7.0);
    EXPECT_EQ(cap.err().rfind("ERROR: LU profile of 45000150000 entries needs 360008400016 bytes, "
                              "more than the ",
                              0),
              0u)
        << cap.err();

    /* An explicit limit: one byte short fails with its message and leaves F alone. */
    const KGL_Matrix small = irregular(12);
    KGL_SkylineLU F;
    ASSERT_TRUE(kgl_skyline_decompose(small, F));
    const double *held = F.upper;
    KGL_Matrix other = dense(2, 2, {1.0, 2.0, 3.0, 4.0});
    const long long need = 4 * 8 + 2 * 3 * 8 + 2 * 2 * 4; /* 1 + 3 entries, indices */
    OutputCapture cap2;
    int row = -1;
    EXPECT_EQ(kgl_skyline_decompose_within(other, need - 1, F, row), KGL_SKYLINE_REFUSED);
    cap2.stop();
    EXPECT_EQ(cap2.err(), "ERROR: LU profile of 4 entries needs " + std::to_string(need) +
                              " bytes, more than the " + std::to_string(need - 1) +
                              " bytes of memory\n");
    EXPECT_EQ(F.n, 12);
    EXPECT_EQ(F.upper, held);
    EXPECT_EQ(kgl_skyline_decompose_within(other, need, F, row), KGL_SKYLINE_FACTORED);
    EXPECT_EQ(row, -1);
    EXPECT_EQ(F.n, 2);
}

} // namespace

/* A diagonal system has no L entries at all; its factors and solution are still the
 * dense ones (under the sanitizers: no offset from a null array). */
TEST(KglSkyline, DiagonalSystemHasNoLowerEntries)
{
    for (int n : {1, 3}) {
        SCOPED_TRACE(n);
        KGL_Matrix A = sparse(n, n, 2);
        KGL_Vector b(n);
        for (int i = 0; i < n; i++) {
            A(i, i) = 2.0 + i;
            b[i] = 1.0 + i;
        }
        KGL_Vector x, expect;
        ASSERT_TRUE(kgl_skyline_solve_system(A, b, x));
        kgl_lu_solve(A, b, expect);
        ASSERT_EQ(n, x.count);
        for (int i = 0; i < n; i++)
            EXPECT_EQ(expect[i], x[i]);
    }
}
