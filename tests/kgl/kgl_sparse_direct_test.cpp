/*
 * kgl_sparse_direct_test.cpp -- the sparse direct solve against the profile LU on a
 * table of small systems (the same solution within round-off, by the method the matrix
 * calls for), the profile LU below the row threshold and for systems the library finds
 * singular (then to the bit), singular systems reported by the profile LU's pivot rule,
 * and the refusal of factors beyond a memory limit with its message.
 */
#include "kgl_sparse_direct.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "capture.h"
#include "kgl_builders.h"
#include "kgl_laplacian.h"
#include "kgl_skyline.h"

namespace {

const long long kNoLimit = 1LL << 62;

uint64_t bits(double d)
{
    uint64_t u;
    std::memcpy(&u, &d, sizeof u);
    return u;
}

KGL_Matrix conduction(int cells)
{
    return tet_laplacian(cells, 1.0).A;
}

/* Symmetric but indefinite: Cholesky fails, LU solves it. */
KGL_Matrix indefinite(int n)
{
    KGL_Matrix a = sparse(n, n, 3);
    for (int i = 0; i < n; i++) {
        a(i, i) = i % 2 == 0 ? 4.0 : -4.0;
        if (i > 0)
            a(i, i - 1) = a(i - 1, i) = 1.0;
    }
    return a;
}

/* The conduction system with one off-diagonal pair differing in the last bit. */
KGL_Matrix almost_symmetric()
{
    KGL_Matrix a = conduction(3);
    const int j = a.slot_columns[1];
    a(0, j) = std::nextafter(a(0, j), 0.0);
    return a;
}

/* Dense storage, non-symmetric, a radiation patch system's shape: every (every other)
 * patch sees every (every other) patch. */
KGL_Matrix dense_patches(int n, int step)
{
    KGL_Matrix a(n, n);
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++)
            if (i == j || (i % step == 0 && j % step == 0))
                a(i, j) = i == j ? 2.0 + 0.1 * i : -0.9 / n * (1.0 + 0.3 * std::sin(1.0 * i + 2.0 * j));
    return a;
}

KGL_Matrix diagonal(int n)
{
    KGL_Matrix a = sparse(n, n, 2);
    for (int i = 0; i < n; i++)
        a(i, i) = 1.0 + i;
    return a;
}

struct SolveCase {
    const char *name;
    KGL_Matrix (*make)();
    KGL_SparseDirectMethod method;
};
static const SolveCase kSolveCases[] = {
    {"conduction system of tetrahedra", [] { return conduction(5); }, KGL_SPARSE_DIRECT_CHOLESKY},
    {"diagonal", [] { return diagonal(7); }, KGL_SPARSE_DIRECT_CHOLESKY},
    {"1 x 1 (dense)", [] { return diagonal(1); }, KGL_SPARSE_DIRECT_PROFILE_LU},
    {"irregular non-symmetric sparse", [] { return irregular_sparse(60); }, KGL_SPARSE_DIRECT_LU},
    {"symmetric indefinite", [] { return indefinite(31); }, KGL_SPARSE_DIRECT_LU},
    {"symmetric but for one bit", almost_symmetric, KGL_SPARSE_DIRECT_LU},
    {"quarter-dense non-symmetric", [] { return dense_patches(25, 2); }, KGL_SPARSE_DIRECT_LU},
    {"dense non-symmetric", [] { return dense_patches(25, 1); }, KGL_SPARSE_DIRECT_PROFILE_LU},
    {"dense non-symmetric of the dense LU's size",
     [] { return dense_patches(KGL_SPARSE_DIRECT_MIN_ROWS_DENSE, 1); }, KGL_SPARSE_DIRECT_DENSE_LU},
    {"two thirds full of the dense LU's size",
     [] {
         KGL_Matrix a = dense_patches(KGL_SPARSE_DIRECT_MIN_ROWS_DENSE + 20, 1);
         for (int i = 0; i < a.rows; i++)
             for (int j = 0; j < a.cols; j++)
                 if (i != j && (i + j) % 3 == 0)
                     a(i, j) = 0.0;
         return a;
     },
     KGL_SPARSE_DIRECT_DENSE_LU},
};

KGL_Vector load(int n)
{
    KGL_Vector b(n);
    for (int i = 0; i < n; i++)
        b[i] = i % 3 == 0 ? 0.0 : 1.0 + 0.5 * i;
    return b;
}

TEST(KglSparseDirect, AgreesWithTheProfileLuWithinRoundOff)
{
    for (const SolveCase &c : kSolveCases) {
        SCOPED_TRACE(c.name);
        const KGL_Matrix a = c.make();
        const int n = a.rows;
        const KGL_Vector b = load(n);
        KGL_Vector expect, x = vec({42.0});
        int row = -1;
        ASSERT_TRUE(kgl_skyline_solve_system(a, b, expect));
        EXPECT_EQ(kgl_sparse_direct_solve_within(a, b, kNoLimit, 0, 0, x, row), c.method);
        ASSERT_EQ(x.count, n);
        double largest = 1.0;
        for (int i = 0; i < n; i++)
            largest = std::fmax(largest, std::fabs(expect[i]));
        for (int i = 0; i < n; i++)
            EXPECT_NEAR(x[i], expect[i], 1e-13 * largest) << i;
    }
}

TEST(KglSparseDirect, SolvesTheConductionCubeExactly)
{
    const TetLaplacian t = tet_laplacian(9, 2.0);
    ASSERT_GE(t.A.rows, KGL_SPARSE_DIRECT_MIN_ROWS);
    KGL_Vector x;
    int row = -1;
    EXPECT_EQ(kgl_sparse_direct_solve_within(t.A, t.b, kNoLimit, KGL_SPARSE_DIRECT_MIN_ROWS,
                                             KGL_SPARSE_DIRECT_MIN_ROWS_LU, x, row),
              KGL_SPARSE_DIRECT_CHOLESKY);
    ASSERT_EQ(kgl_sparse_direct_solve_system(t.A, t.b, x, row), KGL_SPARSE_DIRECT_CHOLESKY);
    ASSERT_EQ(x.count, t.A.rows);
    for (int i = 0; i < x.count; i++)
        EXPECT_NEAR(x[i], t.x_of[(size_t)i], 1e-12) << i;
}

/* Small systems, nearly dense ones and those the library finds singular keep the
 * profile LU's numbers to the bit. */
TEST(KglSparseDirect, ProfileLuBelowTheThresholdAndForSingularSystems)
{
    struct Case { const char *name; KGL_Matrix a; int min_rows, min_rows_lu; };
    const Case cases[] = {
        {"conduction below the threshold", conduction(5), KGL_SPARSE_DIRECT_MIN_ROWS,
         KGL_SPARSE_DIRECT_MIN_ROWS_LU},
        {"non-symmetric below the threshold", irregular_sparse(40), KGL_SPARSE_DIRECT_MIN_ROWS,
         KGL_SPARSE_DIRECT_MIN_ROWS_LU},
        {"non-symmetric below the LU's threshold",
         irregular_sparse(KGL_SPARSE_DIRECT_MIN_ROWS + 200), KGL_SPARSE_DIRECT_MIN_ROWS,
         KGL_SPARSE_DIRECT_MIN_ROWS_LU},
        {"dense", dense_patches(30, 1), 0, 0},
        {"nearly dense, a pivot of 1e-11 of its row",
         dense(2, 2, {1.0, 1.0, 1.0, 1.0 + 1e-11}), 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const KGL_Vector b = load(c.a.rows);
        KGL_Vector expect, x;
        int row = -1;
        ASSERT_TRUE(kgl_skyline_solve_system(c.a, b, expect));
        EXPECT_EQ(kgl_sparse_direct_solve_within(c.a, b, kNoLimit, c.min_rows, c.min_rows_lu, x, row),
                  KGL_SPARSE_DIRECT_PROFILE_LU);
        ASSERT_EQ(x.count, c.a.rows);
        for (int i = 0; i < x.count; i++)
            EXPECT_EQ(bits(x[i]), bits(expect[i])) << i;
        if (c.min_rows > 0) {
            ASSERT_EQ(kgl_sparse_direct_solve_system(c.a, b, x, row), KGL_SPARSE_DIRECT_PROFILE_LU);
            for (int i = 0; i < x.count; i++)
                EXPECT_EQ(bits(x[i]), bits(expect[i])) << i;
        }
    }
}

/* A system with a pivot at most KGL_PIVOT_RATIO of its row, on every path that
 * reaches the profile LU (small, nearly dense, singular for Cholesky or for the
 * library's LU) or the dense LU (nearly full and large enough), is reported with its row and x left as it was; one that is only
 * scaled small is solved as the same system scaled to 1. */
TEST(KglSparseDirect, PivotRuleOnEveryPathToTheProfileOrDenseLu)
{
    struct Case { const char *name; KGL_Matrix a; int min_rows, min_rows_lu, row; };
    KGL_Matrix zero_row = sparse(4, 4, 2);
    zero_row(0, 0) = 2.0;
    zero_row(2, 2) = 3.0;
    zero_row(3, 3) = 5.0;
    zero_row(3, 0) = 1.0;
    KGL_Matrix zero_row_symmetric = conduction(5);
    for (int k = 0; k < zero_row_symmetric.bandwidth; k++) {
        const int j = zero_row_symmetric.slot_columns[7 * zero_row_symmetric.bandwidth + k];
        if (j == -1)
            break;
        zero_row_symmetric(7, j) = 0.0;
        zero_row_symmetric(j, 7) = 0.0;
    }
    KGL_Matrix dense_zero_row = dense_patches(KGL_SPARSE_DIRECT_MIN_ROWS_DENSE, 1);
    for (int j = 0; j < dense_zero_row.cols; j++)
        dense_zero_row(3, j) = 0.0;
    const Case cases[] = {
        {"a zero row, small", zero_row, KGL_SPARSE_DIRECT_MIN_ROWS, KGL_SPARSE_DIRECT_MIN_ROWS_LU,
         1},
        {"a zero row, singular for the library's LU", zero_row, 0, 0, 1},
        {"a zero row, singular for Cholesky", zero_row_symmetric, 0, 1000, 7},
        {"a pivot cancelled to 0, nearly dense", dense(2, 2, {1.0, 1.0, 1.0, 1.0}), 0, 0, 1},
        {"a zero row, nearly dense of the dense LU's size", dense_zero_row, 0, 0, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const KGL_Vector b = load(c.a.rows);
        KGL_Vector x = vec({7.0});
        int row = -1;
        EXPECT_EQ(kgl_sparse_direct_solve_within(c.a, b, kNoLimit, c.min_rows, c.min_rows_lu, x,
                                                 row),
                  KGL_SPARSE_DIRECT_SINGULAR);
        EXPECT_EQ(row, c.row);
        ASSERT_EQ(x.count, 1);
        EXPECT_EQ(x[0], 7.0);
    }

    /* The conduction system of a conductivity of 1e-12, small and large. */
    for (int cells : {3, 8}) {
        SCOPED_TRACE(cells);
        const TetLaplacian unit = tet_laplacian(cells, 1.0);
        KGL_Matrix a = unit.A;
        KGL_Vector b = unit.b;
        for (long long k = 0; k < a.values.count; k++)
            a.values[k] *= 1e-12;
        for (int i = 0; i < b.count; i++)
            b[i] *= 1e-12;
        KGL_Vector x;
        int row = -1;
        const KGL_SparseDirectMethod method = kgl_sparse_direct_solve_system(a, b, x, row);
        EXPECT_TRUE(method == KGL_SPARSE_DIRECT_PROFILE_LU || method == KGL_SPARSE_DIRECT_CHOLESKY);
        ASSERT_EQ(x.count, a.rows);
        for (int i = 0; i < x.count; i++)
            EXPECT_NEAR(x[i], unit.x_of[(size_t)i], 1e-9) << i;
    }
}

/* Factors beyond the limit are refused from the symbolic factorisation: one line, x
 * left as it was. */
TEST(KglSparseDirect, FactorsBeyondTheLimitAreRefused)
{
    struct Case { const char *name; KGL_Matrix a; int min_rows; const char *prefix; };
    const Case cases[] = {
        {"Cholesky", conduction(6), 0, "ERROR: sparse factors of "},
        {"LU", irregular_sparse(300), 0, "ERROR: sparse factors of "},
        {"profile LU below the threshold", conduction(6), KGL_SPARSE_DIRECT_MIN_ROWS,
         "ERROR: LU profile of "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const KGL_Vector b = load(c.a.rows);
        KGL_Vector x = vec({7.0});
        int row = -1;
        OutputCapture cap;
        const KGL_SparseDirectMethod method =
            kgl_sparse_direct_solve_within(c.a, b, 1000, c.min_rows, c.min_rows, x, row);
        cap.stop();
        EXPECT_EQ(method, KGL_SPARSE_DIRECT_REFUSED);
        ASSERT_EQ(x.count, 1);
        EXPECT_EQ(x[0], 7.0);
        const std::string err = cap.err();
        EXPECT_EQ(err.rfind(c.prefix, 0), 0u) << err;
        const std::string tail = " bytes, more than the 1000 bytes of memory\n";
        ASSERT_GT(err.size(), tail.size());
        EXPECT_EQ(err.substr(err.size() - tail.size()), tail) << err;
        EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
        EXPECT_TRUE(cap.out().empty()) << cap.out();
    }
}

/* The likely figure of the factors against the one a refusal prints: the same on the
 * routes whose size is exact (profile and dense LU), within a factor of 2 of the
 * symbolic factorisation's on the conduction systems the library factorises. */
TEST(KglSparseDirect, LikelyFigureAgreesWithTheRefusal)
{
    struct Case { const char *name; KGL_Matrix a; double low, high; };
    const Case cases[] = {
        {"Cholesky, 20 cells", conduction(20), 0.5, 2.0},
        {"Cholesky, 30 cells", conduction(30), 0.5, 2.0},
        {"non-symmetric below the LU's rows: profile LU",
         irregular_sparse(KGL_SPARSE_DIRECT_MIN_ROWS_LU - 1), 1.0, 1.0},
        {"profile LU", conduction(4), 1.0, 1.0},
        {"dense LU", dense_patches(KGL_SPARSE_DIRECT_MIN_ROWS_DENSE, 1), 1.0, 1.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KGL_Vector x;
        int row = -1;
        OutputCapture cap;
        const KGL_SparseDirectMethod method = kgl_sparse_direct_solve_within(
            c.a, load(c.a.rows), 1000, KGL_SPARSE_DIRECT_MIN_ROWS,
            KGL_SPARSE_DIRECT_MIN_ROWS_LU, x, row);
        cap.stop();
        ASSERT_EQ(KGL_SPARSE_DIRECT_REFUSED, method);
        const std::string err = cap.err();
        /* "... needs <bytes> bytes" or "... need <bytes> bytes". */
        const size_t at = err.find(" bytes, more than");
        ASSERT_NE(std::string::npos, at) << err;
        const long long bytes = std::stoll(err.substr(err.rfind(' ', at - 1) + 1));
        const long long likely = kgl_sparse_direct_likely_bytes(c.a);
        EXPECT_GE((double)likely, c.low * (double)bytes) << err;
        EXPECT_LE((double)likely, c.high * (double)bytes) << err;
        EXPECT_TRUE(kgl_sparse_direct_likely_fits(c.a, likely));
        EXPECT_FALSE(kgl_sparse_direct_likely_fits(c.a, likely - 1));
    }
}

} // namespace
