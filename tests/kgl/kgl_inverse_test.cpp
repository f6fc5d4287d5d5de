/* kgl_inverse_test.cpp -- inverses by closed form, Gauss-Jordan and LU, the singular
 * matrix lines, determinants, divisions by a matrix and integer powers. */
#include "kgl_inverse.h"

#include "capture.h"
#include "kgl_builders.h"

#include <climits>
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

/* Case tables and helpers are private to this file: other test files of the same
 * executable use the same short names. */
namespace {

/* A rows x cols matrix from row-major values; sparse with the given slots per row when
 * slots > 0 (zeros are then not stored). */
static KGL_Matrix make(int rows, int cols, const double *v, int slots = 0)
{
    // set_sparse comes before the resize so the storage is sparse from the start; every entry is
    // then zeroed.
    KGL_Matrix m;
    if (slots > 0)
        kgl_matrix_set_sparse(m, slots);
    kgl_matrix_resize(m, rows, cols);
    kgl_matrix_zero(m);
    // In sparse form zeros are skipped so they take no slot; dense matrices take every value.
    for (int i = 0; i < rows; i++)
        for (int j = 0; j < cols; j++)
            if (slots == 0 || v[i * cols + j] != 0.0)
                m(i, j) = v[i * cols + j];
    return m;
}

// Counts occurrences of line anywhere in text; each search restarts one character past the
// previous find.
static int count_lines(const std::string &text, const std::string &line)
{
    int count = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
        count++;
    return count;
}

// Returns false at the first inf or NaN; the singular cases need only one such entry.
static bool all_finite(KGL_Matrix &m)
{
    for (int i = 0; i < m.rows; i++)
        for (int j = 0; j < m.cols; j++)
            if (!std::isfinite(m(i, j)))
                return false;
    return true;
}

TEST(KglInverse, TwoByTwoClosedForm)
{
    // det = 4*6 - 7*2 = 10, and the inverse is [[6, -7], [-2, 4]] / 10, which gives the expected
    // values.
    const double a[] = {4, 7, 2, 6};
    const double expect[] = {0.6, -0.7, -0.2, 0.4};
    KGL_Matrix R = kgl_matrix_inverse(make(2, 2, a));
    ASSERT_EQ(R.rows, 2);
    ASSERT_EQ(R.cols, 2);
    for (int i = 0; i < 4; i++)
        EXPECT_DOUBLE_EQ(R(i / 2, i % 2), expect[i]) << i;
}

TEST(KglInverse, RotationInverseIsTranspose)
{
    const double c = std::cos(0.7), s = std::sin(0.7);
    /* rotation about z, then a permutation of axes: still orthogonal */
    const double a[] = {c, -s, 0, 0, 0, 1, s, c, 0};
    KGL_Matrix A = make(3, 3, a);
    KGL_Matrix R = kgl_matrix_inverse(A);
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            EXPECT_NEAR(R(i, j), A(j, i), 1e-15) << i << "," << j;
}

/* A * inverse(A) = I for every path (n = 1, 2, 3 closed forms and Gauss-Jordan), also for
 * inputs in sparse storage, which are read by value. */
struct InverseCase {
    const char *name;
    int n;
    // Up to 25 values, row-major, enough for the 5x5 case; slots 0 means dense storage.
    double a[25];
    int slots;
};
// With zeros on the whole diagonal of the 4x4 case, the first pivot must come from another row.
static const InverseCase kInverseCases[] = {
    {"1x1", 1, {-4}, 0},
    {"2x2", 2, {0, 2, 3, 1}, 0},
    {"3x3", 3, {0, 1, 2, 1, 0, 3, 4, -3, 8}, 0},
    {"3x3 sparse", 3, {2, 0, 0, 0, 0, 3, 0, 4, 1}, 2},
    {"4x4 zero diagonal", 4, {0, 1, 0, 0, 2, 0, 0, 1, 0, 0, 0, 3, 1, 0, 5, 0}, 0},
    {"4x4 sparse", 4, {4, -1, 0, 0, -1, 4, -1, 0, 0, -1, 4, -1, 0, 0, -1, 4}, 3},
    {"5x5 dense", 5, {1, 2, 3, 4, 5, 2, 1, 0, 7, 1, 9, 0, 1, 2, 2, -3, 4, 4, 1, 0, 0, 1, 5, 6, 2}, 0},
};

TEST(KglInverse, ProductWithInverseIsIdentity)
{
    for (const InverseCase &c : kInverseCases) {
        SCOPED_TRACE(c.name);
        KGL_Matrix A = make(c.n, c.n, c.a, c.slots);
        // Nonsingular inputs must write nothing to stderr.
        OutputCapture cap;
        KGL_Matrix R = kgl_matrix_inverse(A);
        cap.stop();
        EXPECT_EQ(cap.err(), "");
        ASSERT_EQ(R.rows, c.n);
        ASSERT_EQ(R.cols, c.n);
        // The result is dense even when the input was sparse.
        EXPECT_FALSE(R.sparse);
        for (int i = 0; i < c.n; i++) {
            for (int j = 0; j < c.n; j++) {
                double s = 0.0;
                // Multiplies with the literal values rather than A, so the check does not depend
                // on how A is stored.
                for (int k = 0; k < c.n; k++)
                    s += c.a[i * c.n + k] * R(k, j);
                EXPECT_NEAR(s, i == j ? 1.0 : 0.0, 1e-13) << i << "," << j;
            }
        }
    }
}

// Unit pivots and zero off-diagonal entries leave nothing to round, so the identity must come back
// exactly.
TEST(KglInverse, IdentityFourByFourIsExact)
{
    KGL_Matrix I(4, 4);
    kgl_matrix_identity(I);
    OutputCapture cap;
    KGL_Matrix R = kgl_matrix_inverse(I);
    cap.stop();
    EXPECT_EQ(cap.err(), "");
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            EXPECT_EQ(R(i, j), i == j ? 1.0 : 0.0);
}

// The one message the Gauss-Jordan path writes to stderr for a singular matrix; tests compare
// against it character for character.
static const char kGaussjLine[] = "gaussj: Singular Matrix\n";

// 1x1 zero: one message, and the single entry becomes an infinity.
TEST(KglInverse, ZeroOneByOneReportsOnceAndGivesInfinity)
{
    const double a[] = {0};
    OutputCapture cap;
    KGL_Matrix R = kgl_matrix_inverse(make(1, 1, a));
    cap.stop();
    EXPECT_EQ(cap.err(), kGaussjLine);
    ASSERT_EQ(R.rows, 1);
    EXPECT_TRUE(std::isinf(R(0, 0)));
}

TEST(KglInverse, SingularGaussJordanReportsAndGoesOn)
{
    // Row 1 is all zeros, so no full set of pivots exists.
    const double a[] = {1, 2, 3, 4, 0, 0, 0, 0, 5, 6, 7, 8, 1, 0, 1, 0};
    OutputCapture cap;
    KGL_Matrix R = kgl_matrix_inverse(make(4, 4, a));
    cap.stop();
    const int lines = count_lines(cap.err(), kGaussjLine);
    // One message or more may appear, but stderr holds nothing else; the result is still 4x4 with
    // at least one non-finite entry.
    EXPECT_GE(lines, 1);
    EXPECT_EQ(cap.err().size(), lines * strlen(kGaussjLine)); /* nothing but those lines */
    ASSERT_EQ(R.rows, 4);
    EXPECT_FALSE(all_finite(R));
}

TEST(KglInverse, SingularClosedFormsAreSilent)
{
    // 1*4 - 2*2 = 0 and, in a3, row 1 is twice row 0, so both determinants are 0.
    const double a2[] = {1, 2, 2, 4};
    const double a3[] = {1, 2, 3, 2, 4, 6, 0, 1, 1};
    OutputCapture cap;
    KGL_Matrix R2 = kgl_matrix_inverse(make(2, 2, a2));
    KGL_Matrix R3 = kgl_matrix_inverse(make(3, 3, a3));
    cap.stop();
    // The closed forms print no message; dividing by the zero determinant leaves non-finite
    // entries.
    EXPECT_EQ(cap.err(), "");
    EXPECT_FALSE(all_finite(R2));
    EXPECT_FALSE(all_finite(R3));
}

/* No pivot can be found when every remaining candidate is NaN: one line, all NaN. */
struct NanCase {
    const char *name;
    int n;
    double a[16];
};
// The third case has a finite 5 first, so the first pass finds a pivot and the NaNs stop the later
// ones.
static const NanCase kNanCases[] = {
    {"1x1 NaN", 1, {kNaN}},
    {"4x4 all NaN", 4, {kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN,
                        kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN}},
    {"4x4 NaN after first pass", 4, {5, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN,
                                     kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN}},
};

TEST(KglInverse, NoPivotGivesNanMatrix)
{
    for (const NanCase &c : kNanCases) {
        SCOPED_TRACE(c.name);
        OutputCapture cap;
        KGL_Matrix R = kgl_matrix_inverse(make(c.n, c.n, c.a));
        cap.stop();
        EXPECT_EQ(cap.err(), kGaussjLine);
        ASSERT_EQ(R.rows, c.n);
        for (int i = 0; i < c.n; i++)
            for (int j = 0; j < c.n; j++)
                EXPECT_TRUE(std::isnan(R(i, j))) << i << "," << j;
    }
}

// A default matrix has no rows; its inverse is also 0 x 0.
TEST(KglInverse, EmptyMatrix)
{
    KGL_Matrix E;
    KGL_Matrix R = kgl_matrix_inverse(E);
    EXPECT_EQ(R.rows, 0);
    EXPECT_EQ(R.cols, 0);
}

struct DeterminantCase {
    const char *name;
    int n;
    double a[16];
    double expect;
};
// With no rows the determinant is 0, not 1. Swapping the rows of the 2x2 turns -2 into 2. For the
// 3x3: 2(0*5 + 4) + 3(10 + 1) + (8 - 0) = 8 + 33 + 8 = 49.
static const DeterminantCase kDeterminantCases[] = {
    {"no rows", 0, {0}, 0.0},
    {"1x1", 1, {5}, 5.0},
    {"2x2", 2, {1, 2, 3, 4}, -2.0},
    {"2x2 rows swapped", 2, {3, 4, 1, 2}, 2.0},
    {"3x3 identity", 3, {1, 0, 0, 0, 1, 0, 0, 0, 1}, 1.0},
    {"3x3 zero first column", 3, {0, 1, 2, 0, 3, 4, 0, 5, 6}, 0.0},
    {"3x3", 3, {2, -3, 1, 2, 0, -1, 1, 4, 5}, 49.0},
    {"4x4", 4, {1, 0, 2, -1, 3, 0, 0, 5, 2, 1, 4, -3, 1, 0, 5, 0}, 30.0},
};

TEST(KglInverse, Determinant)
{
    for (const DeterminantCase &c : kDeterminantCases) {
        SCOPED_TRACE(c.name);
        KGL_Matrix A = c.n > 0 ? make(c.n, c.n, c.a) : KGL_Matrix();
        // Exact equality: every case here must come out without rounding.
        EXPECT_EQ(kgl_matrix_determinant(A), c.expect);
    }
}

TEST(KglInverse, TetrahedronVolumeFromDeterminant)
{
    const double p[4][3] = {{0.5, 1, -2}, {3, 1.5, -1}, {1, 4, 0}, {0, 2, 2.5}};
    double m[16];
    // Each row is a vertex with a 1 appended; the triple product of the edges from p[0] is six
    // times the tetrahedron's signed volume.
    for (int i = 0; i < 4; i++) {
        for (int k = 0; k < 3; k++)
            m[i * 4 + k] = p[i][k];
        m[i * 4 + 3] = 1.0;
    }
    double u[3][3];
    for (int i = 0; i < 3; i++)
        for (int k = 0; k < 3; k++)
            u[i][k] = p[i + 1][k] - p[0][k];
    // u0 . (u1 x u2), by cofactor expansion along the first row.
    const double triple = u[0][0] * (u[1][1] * u[2][2] - u[1][2] * u[2][1]) -
                          u[0][1] * (u[1][0] * u[2][2] - u[1][2] * u[2][0]) +
                          u[0][2] * (u[1][0] * u[2][1] - u[1][1] * u[2][0]);
    /* The ones column stands last, so the determinant is minus the triple product. */
    EXPECT_NEAR(kgl_matrix_determinant(make(4, 4, m)), -triple, 1e-12);
    // A nonzero triple product keeps the check from passing as 0 = 0.
    EXPECT_NE(triple, 0.0);
}

TEST(KglInverse, InverseLuOfDiagonal)
{
    const double a[] = {2, 0, 0, 0, -4, 0, 0, 0, 0.5};
    // Given the wrong shape on purpose: the routine must reshape X to 3x3.
    KGL_Matrix X(1, 5);
    OutputCapture cap;
    kgl_matrix_inverse_lu(make(3, 3, a), X);
    cap.stop();
    EXPECT_EQ(cap.err(), "");
    ASSERT_EQ(X.rows, 3);
    ASSERT_EQ(X.cols, 3);
    const double d[] = {0.5, -0.25, 2.0};
    // Exact: 1/2, -1/4 and 1/0.5 are representable, so LU must reproduce them without rounding.
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            EXPECT_EQ(X(i, j), i == j ? d[i] : 0.0) << i << "," << j;
}

TEST(KglInverse, InverseLuAgreesWithGaussJordan)
{
    // Index 6 is the 5x5 dense case.
    const InverseCase &c = kInverseCases[6]; /* 5x5: leading pivot nonzero throughout */
    KGL_Matrix A = make(c.n, c.n, c.a);
    KGL_Matrix R = kgl_matrix_inverse(A), X;
    kgl_matrix_inverse_lu(A, X);
    for (int i = 0; i < c.n; i++)
        for (int j = 0; j < c.n; j++)
            EXPECT_NEAR(X(i, j), R(i, j), 1e-12) << i << "," << j;
}

TEST(KglInverse, DivisionByIdentityAndDiagonal)
{
    const double a[] = {1, 2, 3, 4, 5, 6};
    KGL_Matrix A = make(2, 3, a);
    KGL_Matrix I(2, 2);
    kgl_matrix_identity(I);
    KGL_Matrix Q = A / I;
    ASSERT_EQ(Q.rows, 2);
    ASSERT_EQ(Q.cols, 3);
    for (int i = 0; i < 6; i++)
        EXPECT_DOUBLE_EQ(Q(i / 3, i % 3), a[i]);

    const double m[] = {2, 0, 0, 4};
    const double vv[] = {2, 4};
    KGL_Vector v(2);
    v[0] = vv[0];
    v[1] = vv[1];
    // (2, 4) through diag(2, 4) gives (1, 1).
    KGL_Vector r = v / make(2, 2, m);
    ASSERT_EQ(r.count, 2);
    EXPECT_EQ(r[0], 1.0);
    EXPECT_EQ(r[1], 1.0);
}

TEST(KglInverse, DivisionMultipliesInverseFromTheLeft)
{
    const double b[] = {2, 1, 1, 3};      /* B, 2 x 2 */
    const double a[] = {1, 0, 4, 2, 5, 0}; /* A, 2 x 3 */
    KGL_Matrix B = make(2, 2, b);
    KGL_Matrix Q = kgl_matrix_div(make(2, 3, a), B);
    ASSERT_EQ(Q.rows, 2);
    ASSERT_EQ(Q.cols, 3);
    // Checks B Q = A row by row instead of forming the inverse: row i of B times column j of Q.
    for (int i = 0; i < 2; i++)
        for (int j = 0; j < 3; j++)
            EXPECT_NEAR(b[i * 2] * Q(0, j) + b[i * 2 + 1] * Q(1, j), a[i * 3 + j], 1e-14);

    KGL_Vector v(2);
    v[0] = 3;
    v[1] = 5;
    // inverse(B) = [[3, -1], [-1, 2]] / 5, so x = ((9 - 5)/5, (-3 + 10)/5) = (0.8, 1.4).
    KGL_Vector x = kgl_vector_div_matrix(v, B);
    EXPECT_NEAR(x[0], 0.8, 1e-15);
    EXPECT_NEAR(x[1], 1.4, 1e-15);
}

struct PowerCase {
    const char *name;
    double x;
    int n;
    double expect;
};
// x^0 is 1 for 0, inf and NaN alike; 1.1^3 must equal the product taken left to right, bit for
// bit; a negative exponent gives the reciprocal, and 0^-1 gives +inf.
static const PowerCase kPowerCases[] = {
    {"2^10", 2.0, 10, 1024.0},
    {"x^0 of 0", 0.0, 0, 1.0},
    {"x^0 of inf", INFINITY, 0, 1.0},
    {"x^0 of NaN", kNaN, 0, 1.0},
    {"x^1", -3.5, 1, -3.5},
    {"left to right", 1.1, 3, 1.1 * 1.1 * 1.1},
    {"negative exponent", 2.0, -2, 0.25},
    {"negative exponent of -2", -2.0, -3, -0.125},
    {"negative exponent of 0", 0.0, -1, INFINITY},
};

TEST(KglInverse, Power)
{
    for (const PowerCase &c : kPowerCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kgl_power(c.x, c.n), c.expect);
    }
}

struct IntegerPowerCase {
    const char *name;
    int a;
    int n;
    int expect;
};
// The int result wraps: 2^31 gives INT_MIN. Negative exponents truncate to 0 except for bases 1
// and -1, whose sign follows the parity; 0^-2 gives 0; the INT_MIN exponent is even, so
// (-1)^INT_MIN is 1.
static const IntegerPowerCase kIntegerPowerCases[] = {
    {"(-1)^0", -1, 0, 1},
    {"(-1)^1", -1, 1, -1},
    {"(-1)^2", -1, 2, 1},
    {"3^4", 3, 4, 81},
    {"0^0", 0, 0, 1},
    {"0^3", 0, 3, 0},
    {"2^31 wraps", 2, 31, INT_MIN},
    {"2^-1", 2, -1, 0},
    {"1^-5", 1, -5, 1},
    {"(-1)^-3", -1, -3, -1},
    {"(-1)^-4", -1, -4, 1},
    {"0^-2", 0, -2, 0},
    {"INT_MIN exponent", -1, INT_MIN, 1},
};

TEST(KglInverse, IntegerPower)
{
    for (const IntegerPowerCase &c : kIntegerPowerCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kgl_integer_power(c.a, c.n), c.expect);
    }
}

} // namespace
