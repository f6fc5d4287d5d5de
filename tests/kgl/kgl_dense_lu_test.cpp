/*
 * kgl_dense_lu_test.cpp -- LAPACK's dense LU on small systems: the same solution as the
 * profile LU within round-off whatever A's storage, singular systems (a zero pivot or
 * one that fails the pivot rule) reported with their row of A and x left as it was, and
 * the refusal of a block beyond the memory limit with its line.
 */
#include "kgl_dense_lu.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "capture.h"
#include "kgl_builders.h"
#include "kgl_skyline.h"

namespace {

const long long kNoLimit = 1LL << 62;

/* Every entry non-zero, not symmetric, diagonally dominant: a closed enclosure's patch
 * system. */
KGL_Matrix full(int n)
{
    KGL_Matrix a(n, n);
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++)
            a(i, j) = i == j ? 2.0 + 0.1 * i : -0.9 / n * (1.0 + 0.3 * std::sin(1.0 * i + 2.0 * j));
    return a;
}

/* The same matrix in sparse storage, each row's slots in scrambled column order. */
KGL_Matrix full_sparse(int n)
{
    const KGL_Matrix d = full(n);
    KGL_Matrix a = sparse(n, n, n);
    for (int i = 0; i < n; i++)
        for (int k = 0; k < n; k++) {
            const int j = (k * 5 + i) % n;
            a(i, j) = d(i, j);
        }
    return a;
}

/* Dense storage made banded: outside the band reads 0 although storage holds values. */
KGL_Matrix banded(int n)
{
    KGL_Matrix a = full(n);
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++)
            if (j > i + 2 || i > j + 2)
                a(i, j) = 0.0;
    kgl_matrix_compute_band(a);
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++)
            if (j > i + 2 || i > j + 2)
                a.values[i * n + j] = 99.0;
    return a;
}

KGL_Vector load(int n)
{
    KGL_Vector b(n);
    for (int i = 0; i < n; i++)
        b[i] = i % 3 == 0 ? 0.0 : 1.0 + 0.5 * i;
    return b;
}

/* The dense LU's solution equals the profile LU's within round-off. */
TEST(KglDenseLu, SolvesAsTheProfileLuWithinRoundOff)
{
    struct Case { const char *name; KGL_Matrix a; };
    const Case cases[] = {
        {"1 x 1", dense(1, 1, {4.0})},
        {"fully dense 12 x 12", full(12)},
        {"fully dense in sparse storage", full_sparse(9)},
        {"dense storage made banded", banded(8)},
        {"a row exchange helps", dense(3, 3, {1e-3, 1, 2, 1, 3, 1, 2, 1, 4})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int n = c.a.rows;
        const KGL_Vector b = load(n);
        KGL_Vector expect, x = vec({42.0});
        ASSERT_TRUE(kgl_skyline_solve_system(c.a, b, expect));
        int row = -1;
        ASSERT_EQ(kgl_dense_lu_solve_within(c.a, b, kNoLimit, x, row), KGL_DENSE_LU_SOLVED);
        EXPECT_EQ(row, -1);
        ASSERT_EQ(x.count, n);
        double largest = 1.0;
        for (int i = 0; i < n; i++)
            largest = std::fmax(largest, std::fabs(expect[i]));
        for (int i = 0; i < n; i++)
            EXPECT_NEAR(x[i], expect[i], 1e-13 * largest) << i;
    }
}

/* A zero pivot (LAPACK's info) or one at most KGL_PIVOT_RATIO of its row is
 * reported with that row of A, whatever the row exchanges; x is left as it was. */
TEST(KglDenseLu, SingularSystemIsReportedWithItsRow)
{
    struct Case { const char *name; KGL_Matrix a; int row; };
    KGL_Matrix zero_row = full(6);
    for (int j = 0; j < 6; j++)
        zero_row(2, j) = 0.0;
    KGL_Matrix sum_row = full(5);
    for (int j = 0; j < 5; j++)
        sum_row(4, j) = sum_row(0, j) + sum_row(1, j);
    const Case cases[] = {
        {"1 x 1 zero", dense(1, 1, {0.0}), 0},
        {"an all-zero row", zero_row, 2},
        {"two equal rows", dense(3, 3, {1, 2, 3, 4, 5, 6, 1, 2, 3}), 2},
        {"a row the sum of two others", sum_row, 4},
        {"a pivot of 1e-13 of its row", dense(2, 2, {1, 1, 1, 1 + 1e-13}), 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KGL_Vector x = vec({7.0});
        int row = -1;
        EXPECT_EQ(kgl_dense_lu_solve_within(c.a, load(c.a.rows), kNoLimit, x, row),
                  KGL_DENSE_LU_SINGULAR);
        EXPECT_EQ(row, c.row);
        ASSERT_EQ(x.count, 1);
        EXPECT_EQ(x[0], 7.0);
    }
    /* A pivot of 1e-11 of its row is small, not singular. */
    KGL_Vector x;
    int row = -1;
    EXPECT_EQ(kgl_dense_lu_solve_within(dense(2, 2, {1, 1, 1, 1 + 1e-11}), vec({2.0, 2.0}),
                                        kNoLimit, x, row),
              KGL_DENSE_LU_SOLVED);
}

/* A block beyond the limit is refused with one line before it is allocated. */
TEST(KglDenseLu, BlockBeyondTheLimitIsRefused)
{
    const KGL_Matrix a = full(10);
    const long long need = 10 * 10 * 8 + 10 * (2 * 8 + 2 * 4);
    KGL_Vector x = vec({7.0});
    int row = -1;
    OutputCapture cap;
    const KGL_DenseLuResult refused = kgl_dense_lu_solve_within(a, load(10), need - 1, x, row);
    cap.stop();
    EXPECT_EQ(refused, KGL_DENSE_LU_REFUSED);
    EXPECT_EQ(cap.err(), "ERROR: dense LU of 10 rows needs " + std::to_string(need) +
                             " bytes, more than the " + std::to_string(need - 1) +
                             " bytes of memory\n");
    ASSERT_EQ(x.count, 1);
    EXPECT_EQ(kgl_dense_lu_solve_within(a, load(10), need, x, row), KGL_DENSE_LU_SOLVED);
    EXPECT_EQ(x.count, 10);
}

} // namespace
