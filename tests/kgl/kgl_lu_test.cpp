/* kgl_lu_test.cpp -- Doolittle and pivoting LU: factors, pivot clamps, singular-row line,
 * and a sparse 1-D Laplacian solved against its known solution. */
#include "kgl_lu.h"

#include "capture.h"

#include <cmath>

#include <gtest/gtest.h>

/* Case tables and helpers are private to this file: other test files of the same
 * executable use the same short names. */
namespace {

// Reads a row-major array, where element (i, j) is v[i * cols + j]. So 2x2 {4, 3, 6, 3} gives row
// 0 = (4, 3) and row 1 = (6, 3).
static KGL_Matrix dense(int rows, int cols, const double *v)
{
    KGL_Matrix m(rows, cols);
    for (int i = 0; i < rows; i++)
        for (int j = 0; j < cols; j++)
            m(i, j) = v[i * cols + j];
    return m;
}

static KGL_Vector vec(int n, const double *v)
{
    KGL_Vector x(n);
    for (int i = 0; i < n; i++)
        x[i] = v[i];
    return x;
}

// Doolittle on {4, 3; 6, 3}: L(1,0) = 6 / 4 = 1.5 and U(1,1) = 3 - 1.5 * 3 = -1.5. L arrives 5x5
// with a stray 9 and must come back 2x2.
TEST(KglLu, DecomposeGivesUnitLowerAndUpperFactors)
{
    const double a[] = {4, 3, 6, 3};
    KGL_Matrix A = dense(2, 2, a);
    KGL_Matrix L(5, 5), U; /* wrong sizes on entry: the routine resizes */
    L(4, 4) = 9.0;
    OutputCapture cap;
    kgl_lu_decompose(A, L, U);
    cap.stop();
    EXPECT_EQ(cap.err(), "");
    ASSERT_EQ(L.rows, 2);
    ASSERT_EQ(U.cols, 2);
    EXPECT_EQ(L(0, 0), 1.0);
    EXPECT_EQ(L(0, 1), 0.0);
    EXPECT_EQ(L(1, 0), 1.5);
    EXPECT_EQ(L(1, 1), 1.0);
    EXPECT_EQ(U(0, 0), 4.0);
    EXPECT_EQ(U(0, 1), 3.0);
    EXPECT_EQ(U(1, 0), 0.0);
    EXPECT_EQ(U(1, 1), -1.5);
}

// L * U must give back A within 1e-12. L must be exactly zero above its diagonal and U exactly
// zero below its diagonal.
TEST(KglLu, DecomposeReproducesMatrix)
{
    const double a[] = {2, -1, 0, 3, -1, 2, -1, 1, 0, -1, 2, 4, 1, 0, 5, 7};
    KGL_Matrix A = dense(4, 4, a), L, U;
    kgl_lu_decompose(A, L, U);
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 4; j++) {
            double s = 0.0;
            for (int k = 0; k < 4; k++)
                s += L(i, k) * U(k, j);
            EXPECT_NEAR(s, a[i * 4 + j], 1e-12) << i << "," << j;
            if (j > i) {
                EXPECT_EQ(L(i, j), 0.0);
            }
            if (j < i) {
                EXPECT_EQ(U(i, j), 0.0);
            }
        }
    }
}

/* Diagonal systems show the pivot clamp: |d| < 1e-10 divides by +1e-10, whatever sign. */
struct DiagonalCase {
    const char *name;
    double d[3];
    double b[3];
    double expect[3];
};
// A zero pivot gives 2 / 1e-10 = 2e10. -5e-11 gives +2e10 too, because the sign is lost in the
// clamp. A pivot of exactly ±1e-10 is kept, so 1 / -1e-10 = -1e10.
static const DiagonalCase kDiagonalCases[] = {
    {"plain", {2.0, -4.0, 0.5}, {1.0, 2.0, 3.0}, {0.5, -0.5, 6.0}},
    {"zero pivot", {1.0, 0.0, 1.0}, {1.0, 2.0, 3.0}, {1.0, 2e10, 3.0}},
    {"small negative pivot", {1.0, -5e-11, 1.0}, {1.0, 2.0, 3.0}, {1.0, 2e10, 3.0}},
    {"pivot exactly 1e-10 kept", {1e-10, -1e-10, 1.0}, {1.0, 1.0, 1.0}, {1e10, -1e10, 1.0}},
};

// Clamped pivots change the result but print nothing on stderr.
TEST(KglLu, SolveDiagonalClampsTinyPivots)
{
    for (const DiagonalCase &c : kDiagonalCases) {
        SCOPED_TRACE(c.name);
        KGL_Matrix A(3, 3);
        for (int i = 0; i < 3; i++)
            A(i, i) = c.d[i];
        KGL_Vector b = vec(3, c.b), x;
        OutputCapture cap;
        kgl_lu_solve(A, b, x);
        cap.stop();
        EXPECT_EQ(cap.err(), "");
        ASSERT_EQ(x.count, 3);
        for (int i = 0; i < 3; i++)
            EXPECT_DOUBLE_EQ(x[i], c.expect[i]) << i;
    }
}

// Forward: y = (1, 2 - 1e10). Back: x1 = (2 - 1e10) / -1e10 = 1 - 2e-10, then x0 = (1 - x1) /
// 1e-10 = 2. Any rounding in x1 is multiplied by 1e10 in x0, hence the looser bound on x[0].
TEST(KglLu, SolveZeroLeadingPivotWithoutMessage)
{
    const double a[] = {0, 1, 1, 0};
    KGL_Matrix A = dense(2, 2, a), L, U;
    const double bv[] = {1, 2};
    KGL_Vector b = vec(2, bv), x;
    OutputCapture cap;
    kgl_lu_decompose(A, L, U);
    kgl_lu_solve(A, b, x);
    cap.stop();
    EXPECT_EQ(cap.err(), "");
    EXPECT_EQ(U(0, 0), 0.0);       /* the stored pivot stays 0 */
    EXPECT_DOUBLE_EQ(L(1, 0), 1e10); /* 1 / 1e-10 */
    EXPECT_DOUBLE_EQ(U(1, 1), -1e10);
    EXPECT_NEAR(x[0], 2.0, 1e-5);  /* rows exchanged by hand: y = 1, x = 2 */
    EXPECT_NEAR(x[1], 1.0, 1e-9);
}

// X arrives 1x7 and is resized to 3x3. Each column must match the one-vector solve of the same
// column bit for bit, and A * X must give B back.
TEST(KglLu, SolveMatrixColumnByColumn)
{
    const double a[] = {4, 1, 0, 1, 3, 1, 0, 1, 2};
    const double bm[] = {1, 0, 2, 0, 1, 3, 5, 0, 1};
    KGL_Matrix A = dense(3, 3, a), B = dense(3, 3, bm), X(1, 7);
    kgl_lu_solve_matrix(A, B, X);
    ASSERT_EQ(X.rows, 3);
    ASSERT_EQ(X.cols, 3);
    for (int c = 0; c < 3; c++) {
        SCOPED_TRACE(c);
        KGL_Vector b(3), x;
        for (int i = 0; i < 3; i++)
            b[i] = bm[i * 3 + c];
        kgl_lu_solve(A, b, x);
        for (int i = 0; i < 3; i++) {
            EXPECT_EQ(X(i, c), x[i]); /* same arithmetic as the one-vector solve */
            double r = 0.0;
            for (int k = 0; k < 3; k++)
                r += a[i * 3 + k] * X(k, c);
            EXPECT_NEAR(r, b[i], 1e-12);
        }
    }
}

// The output vector may be the input vector. 2x + y = 3 and x + 3y = 5 give x = 0.8 and y = 1.4.
TEST(KglLu, SolveMayOverwriteItsRightHandSide)
{
    const double a[] = {2, 1, 1, 3};
    const double bv[] = {3, 5};
    KGL_Matrix A = dense(2, 2, a);
    KGL_Vector b = vec(2, bv);
    kgl_lu_solve(A, b, b);
    EXPECT_NEAR(b[0], 0.8, 1e-14);
    EXPECT_NEAR(b[1], 1.4, 1e-14);
}

/* -u'' = f on (0, 1), u(0) = u(1) = 0, n interior nodes, stored sparse with 3 slots per
 * row in scrambled slot order.  With u = x(1 - x), f = 2 and the central difference is
 * exact, so the discrete solution equals u at the nodes. */
TEST(KglLu, SparseLaplacianMatchesKnownSolution)
{
    // h = 1 / 301. Each right-hand side entry is f * h * h = 2h².
    const int n = 300;
    const double h = 1.0 / (n + 1);
    KGL_Matrix A;
    kgl_matrix_set_sparse(A, 3);
    kgl_matrix_resize(A, n, n);
    kgl_matrix_zero(A);
    // Rows are filled from the last one up, and each row from right to left, so slots are created
    // out of column order. The += relies on the zero fill just before.
    for (int i = n - 1; i >= 0; i--) {
        if (i + 1 < n)
            A(i, i + 1) += -1.0;
        A(i, i) += 2.0;
        if (i > 0)
            A(i, i - 1) += -1.0;
    }
    KGL_Vector b(n), x;
    for (int i = 0; i < n; i++)
        b[i] = 2.0 * h * h;
    kgl_lu_solve(A, b, x);
    ASSERT_EQ(x.count, n);
    double worst = 0.0;
    for (int i = 0; i < n; i++) {
        const double xi = (i + 1) * h;
        worst = std::fmax(worst, std::fabs(x[i] - xi * (1.0 - xi)));
    }
    EXPECT_LT(worst, 1e-10);
}

// Each row's candidate is scaled by its largest entry: row 0 gives 1/2 = 0.5 and row 1 gives 3/4 =
// 0.75, so row 1 becomes the pivot row. The multiplier 1/3 and U(1,1) are stored as floats, which
// is why 1x + 2y = 5, 3x + 4y = 11 is solved only to 1e-6.
TEST(KglLu, LudcmpScaledPivotAndSinglePrecisionMultiplier)
{
    const double a[] = {1, 2, 3, 4};
    KGL_Matrix A = dense(2, 2, a);
    KGL_IntegerVector indx;
    OutputCapture cap;
    kgl_ludcmp(A, indx);
    cap.stop();
    EXPECT_EQ(cap.err(), "");
    ASSERT_EQ(indx.count, 2);
    EXPECT_EQ(indx[0], 1); /* 3/4 beats 1/2 */
    EXPECT_EQ(indx[1], 1);
    EXPECT_EQ(A(0, 0), 3.0);
    EXPECT_EQ(A(0, 1), 4.0);
    const float third = (float)(1.0 / 3.0);
    EXPECT_EQ(A(1, 0), (double)third);
    EXPECT_EQ(A(1, 1), (double)(float)(2.0 - (double)third * 4.0));
    EXPECT_NE(A(1, 0), 1.0 / 3.0);

    const double bv[] = {5, 11};
    KGL_Vector b = vec(2, bv);
    kgl_lubksb(A, indx, b);
    EXPECT_NEAR(b[0], 1.0, 1e-6);
    EXPECT_NEAR(b[1], 2.0, 1e-6);
}

TEST(KglLu, LudcmpSolvesPermutedSystem)
{
    /* Needs a row exchange at the first and at the second step. */
    const double a[] = {0, 2, 1, 1, 1, 1, 4, 0, 3};
    const double xs[] = {1, -2, 3};
    KGL_Matrix A = dense(3, 3, a);
    KGL_Vector b(3);
    for (int i = 0; i < 3; i++)
        b[i] = a[i * 3] * xs[0] + a[i * 3 + 1] * xs[1] + a[i * 3 + 2] * xs[2];
    KGL_IntegerVector indx;
    kgl_ludcmp(A, indx);
    EXPECT_EQ(indx[0], 2);
    EXPECT_EQ(indx[1], 2);
    kgl_lubksb(A, indx, b);
    for (int i = 0; i < 3; i++)
        EXPECT_NEAR(b[i], xs[i], 1e-6) << i;
}

// The line ludcmp prints once for each row found singular.
static const char kLudcmpLine[] = "ERROR: Singular matrix in routine ludcmp !!!\n";

struct SingularCase {
    const char *name;
    int n;
    double a[4];
    const char *err;
};
// 5e-46 underflows to zero in single precision, while 1e-30 still fits. Two zero rows give the
// line twice, once per row.
static const SingularCase kSingularCases[] = {
    {"1x1 zero", 1, {0}, kLudcmpLine},
    {"row below float range", 2, {1, 2, 5e-46, -5e-46}, kLudcmpLine},
    {"two zero rows", 2, {0, 0, 0, 0}, "ERROR: Singular matrix in routine ludcmp !!!\n"
                                       "ERROR: Singular matrix in routine ludcmp !!!\n"},
    {"tiny but float-representable row", 2, {1, 2, 1e-30, 0}, ""},
};

TEST(KglLu, LudcmpReportsRowsThatAreZeroInSinglePrecision)
{
    for (const SingularCase &c : kSingularCases) {
        SCOPED_TRACE(c.name);
        KGL_Matrix A = dense(c.n, c.n, c.a);
        KGL_IntegerVector indx;
        OutputCapture cap;
        kgl_ludcmp(A, indx);
        cap.stop();
        EXPECT_EQ(cap.err(), c.err);
    }
}

// The zero pivot is stored as 1e-20, but lubksb divides by the clamp 1e-10. So b = 3 / 1e-10 =
// 3e10.
TEST(KglLu, LudcmpZeroPivotBecomesTinyAndIsClampedInSubstitution)
{
    KGL_Matrix A(1, 1);
    A(0, 0) = 0.0;
    KGL_IntegerVector indx;
    OutputCapture cap;
    kgl_ludcmp(A, indx);
    cap.stop();
    EXPECT_EQ(cap.err(), kLudcmpLine);
    EXPECT_EQ(A(0, 0), 1e-20);
    EXPECT_EQ(indx[0], 0);
    KGL_Vector b(1);
    b[0] = 3.0;
    kgl_lubksb(A, indx, b);
    EXPECT_EQ(b[0], 3.0 / 1e-10);
}

TEST(KglLu, LudcmpTinyPivotUsesLargeMultiplier)
{
    /* The pivot 1e-11 lies inside the clamp: the column below it is multiplied by 1e10,
     * not by 1 / 1e-11. */
    const double a[] = {1e-11, 1, 1e-12, 1};
    KGL_Matrix A = dense(2, 2, a);
    KGL_IntegerVector indx;
    kgl_ludcmp(A, indx);
    EXPECT_EQ(indx[0], 0);
    /* Sums are kept in single precision, so the stored values are floats. */
    EXPECT_EQ(A(0, 0), (double)1e-11f);
    EXPECT_EQ(A(1, 0), (double)1e-12f * 1e10);
}

// Comparisons with NaN are all false, so no row beats the diagonal and indx stays 0, 1.
TEST(KglLu, LudcmpColumnOfNanExchangesNothing)
{
    const double nan = std::nan("");
    const double a[] = {nan, 1, nan, 2};
    KGL_Matrix A = dense(2, 2, a);
    KGL_IntegerVector indx;
    kgl_ludcmp(A, indx);
    EXPECT_EQ(indx[0], 0);
    EXPECT_EQ(indx[1], 1);
}

} // namespace
