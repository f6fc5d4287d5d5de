/* kgl_transform_test.cpp -- homogeneous matrices, the three-angle rotation with its degree
 * factor and composition order, axis rotations and the two frame builders. */
#include "kgl_transform.h"

#include <cmath>

#include <gtest/gtest.h>

/* Case tables and helpers are private to this file: other test files of the same
 * executable use the same short names. */
namespace {

// Degree factor the rotation tests expect kgl_rotation_matrix to use. The exact EXPECT_EQ checks
// in the y-rotation test pass only if the library multiplies by this same value. Because it is a
// little above pi/180, 90 degrees gives a cosine of about -2.3e-8 rather than 0.
const double FACTOR = 0.01745329277777778;

// Builds a 3-element KGL_Vector, because the axis-rotation and frame-of-normal builders take
// vectors rather than raw arrays.
KGL_Vector vec3(double x, double y, double z)
{
    KGL_Vector v(3);
    v[0] = x;
    v[1] = y;
    v[2] = z;
    return v;
}

/* m * (x, y, z) for a 3 x 3 matrix. */
void apply(const KGL_Matrix &m, const double *p, double *out)
{
    // Dots row i of m with p. Only the upper-left 3 x 3 block is read, so this is used on
    // kgl_rotation_matrix results only.
    for (int i = 0; i < 3; i++)
        out[i] = m(i, 0) * p[0] + m(i, 1) * p[1] + m(i, 2) * p[2];
}

// ASSERT_EQ on the size returns from this helper only, not from the calling test. The remaining
// checks are then skipped for that matrix.
void expect_rows(const KGL_Matrix &m, const double (*rows)[3], double tol)
{
    ASSERT_EQ(m.rows, 3);
    ASSERT_EQ(m.cols, 3);
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) {
            // A tol of 0.0 asks for bitwise-equal values, used where the builders must give exact
            // results (zero angles, axis-aligned frames). Any other tol compares within it.
            if (tol == 0.0) {
                EXPECT_EQ(m(i, j), rows[i][j]) << i << "," << j;
            } else {
                EXPECT_NEAR(m(i, j), rows[i][j], tol) << i << "," << j;
            }
        }
}

const double kIdentity[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

TEST(KglTransform, HomogeneousMatrices)
{
    // The translation must sit in the last column: T applied to the homogeneous origin (0,0,0,1)
    // must give (1,2,3,1), while its upper-left 3 x 3 block stays the identity.
    const KGL_Matrix I = kgl_identity_matrix4();
    const KGL_Matrix T = kgl_translation_matrix4(1, 2, 3);
    const KGL_Matrix S = kgl_scaling_matrix4(2, 3, 4);
    ASSERT_EQ(T.rows, 4);
    ASSERT_EQ(T.cols, 4);
    const double origin[4] = {0, 0, 0, 1};
    const double moved[4] = {1, 2, 3, 1};
    const double scale[4] = {2, 3, 4, 1};
    for (int i = 0; i < 4; i++) {
        double t = 0.0;
        for (int j = 0; j < 4; j++) {
            t += T(i, j) * origin[j];
            EXPECT_EQ(I(i, j), i == j ? 1.0 : 0.0);
            EXPECT_EQ(S(i, j), i == j ? scale[i] : 0.0);
            if (j != 3) {
                EXPECT_EQ(T(i, j), i == j ? 1.0 : 0.0);
            }
        }
        EXPECT_EQ(t, moved[i]);
    }
    // The translation and scaling vectors built from the same three numbers must hold the same
    // three components, with negative and fractional values passed through unchanged.
    const KGL_Vector tv = kgl_translation_vector(1, -2, 3.5);
    const KGL_Vector sv = kgl_scaling_vector(1, -2, 3.5);
    ASSERT_EQ(tv.count, 3);
    ASSERT_EQ(sv.count, 3);
    for (int k = 0; k < 3; k++)
        EXPECT_EQ(tv[k], sv[k]);
    EXPECT_EQ(tv[2], 3.5);
}

TEST(KglTransform, ZeroAnglesGiveExactIdentity)
{
    expect_rows(kgl_rotation_matrix(0, 0, 0), kIdentity, 0.0);
    // EXPECT_EQ counts -0.0 and 0.0 as equal, so this checks that a negative-zero angle still
    // gives exact ones and zeros, not the signs of the zeros.
    expect_rows(kgl_rotation_matrix(-0.0, 0, 0), kIdentity, 0.0);
}

TEST(KglTransform, RotationAboutYUsesSingleDegreeFactorAndSignConvention)
{
    // Only the y angle is nonzero, so R is the single y rotation. Its sine is positive at (2,0)
    // and negative at (0,2), which sends x to +z: the opposite sign from the common right-handed
    // form.
    const KGL_Matrix R = kgl_rotation_matrix(0, 90, 0);
    const double b = 90.0 * FACTOR;
    EXPECT_EQ(R(0, 0), std::cos(b)); /* about -2.3e-8, not 0 */
    EXPECT_LT(R(0, 0), -2e-8);
    EXPECT_GT(R(0, 0), -3e-8);
    EXPECT_EQ(R(2, 2), std::cos(b));
    EXPECT_EQ(R(0, 2), -std::sin(b));
    EXPECT_EQ(R(2, 0), std::sin(b));
    EXPECT_EQ(R(1, 1), 1.0);
    const double x[3] = {1, 0, 0};
    double out[3];
    apply(R, x, out);
    // out[0] is cos(b), about -2.3e-8, so it needs the looser 1e-7 tolerance, while out[2] =
    // sin(b) lies within 1e-12 of 1.
    EXPECT_NEAR(out[0], 0.0, 1e-7);
    EXPECT_NEAR(out[2], 1.0, 1e-12);
}

/* Axis images under the three-angle rotation, including the frames of line elements. */
struct AxisCase {
    const char *name;
    double angles[3];
    double from[3];
    double to[3];
};
// The angles are the x, y and z arguments in that order. The 1e-7 tolerance in RotationSendsAxes
// absorbs the near-zero cosines the degree factor leaves at multiples of 90.
const AxisCase kAxisCases[] = {
    {"z 90 turns x to y", {0, 0, 90}, {1, 0, 0}, {0, 1, 0}},
    {"z -90 turns x to -y", {0, 0, -90}, {1, 0, 0}, {0, -1, 0}},
    {"x 90 turns y to z", {90, 0, 0}, {0, 1, 0}, {0, 0, 1}},
    {"y 90 turns x to z", {0, 90, 0}, {1, 0, 0}, {0, 0, 1}},
    {"y -90 turns x to -z", {0, -90, 0}, {1, 0, 0}, {0, 0, -1}},
    {"y 180 turns x to -x", {0, 180, 0}, {1, 0, 0}, {-1, 0, 0}},
    /* x first, then y, then z: y -> z (about x), z -> -x (about y), -x -> -y (about z);
     * the reverse order would give y back */
    {"order x then y then z", {90, 90, 90}, {0, 1, 0}, {0, -1, 0}},
    {"order x then y then z, second axis", {90, 90, 90}, {1, 0, 0}, {0, 0, 1}},
};

TEST(KglTransform, RotationSendsAxes)
{
    for (const AxisCase &c : kAxisCases) {
        SCOPED_TRACE(c.name);
        const KGL_Matrix R = kgl_rotation_matrix(c.angles[0], c.angles[1], c.angles[2]);
        double out[3];
        apply(R, c.from, out);
        for (int k = 0; k < 3; k++)
            EXPECT_NEAR(out[k], c.to[k], 1e-7) << k;
    }
}

TEST(KglTransform, RotationIsProductOfElementaryMatrices)
{
    // The expected matrix is Rz * Ry * Rx, so on a column vector the x rotation acts first. ry
    // carries the same sign convention checked above, and 1e-15 allows for a different summation
    // order.
    const double a = 30 * FACTOR, b = -50 * FACTOR, c = 70 * FACTOR;
    const double rz[3][3] = {{std::cos(c), -std::sin(c), 0}, {std::sin(c), std::cos(c), 0}, {0, 0, 1}};
    const double ry[3][3] = {{std::cos(b), 0, -std::sin(b)}, {0, 1, 0}, {std::sin(b), 0, std::cos(b)}};
    const double rx[3][3] = {{1, 0, 0}, {0, std::cos(a), -std::sin(a)}, {0, std::sin(a), std::cos(a)}};
    double zy[3][3], expect[3][3];
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) {
            zy[i][j] = 0.0;
            for (int k = 0; k < 3; k++)
                zy[i][j] += rz[i][k] * ry[k][j];
        }
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) {
            expect[i][j] = 0.0;
            for (int k = 0; k < 3; k++)
                expect[i][j] += zy[i][k] * rx[k][j];
        }
    expect_rows(kgl_rotation_matrix(30, -50, 70), expect, 1e-15);
}

TEST(KglTransform, RotationMatrix4EmbedsRotation)
{
    const KGL_Matrix R = kgl_rotation_matrix(10, 0, 90);
    const KGL_Matrix M = kgl_rotation_matrix4(10, 0, 90);
    ASSERT_EQ(M.rows, 4);
    ASSERT_EQ(M.cols, 4);
    // The 4 x 4 form must repeat the 3 x 3 rotation exactly in its upper-left block, with zeros
    // elsewhere except a 1 at (3,3).
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) {
            if (i < 3 && j < 3) {
                EXPECT_EQ(M(i, j), R(i, j));
            } else {
                EXPECT_EQ(M(i, j), i == 3 && j == 3 ? 1.0 : 0.0);
            }
        }
}

TEST(KglTransform, AxisRotation)
{
    // A quarter turn about unit z sends x to y, so column 0 of the result is (0,1,0).
    const double quarter[3][3] = {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}};
    expect_rows(kgl_axis_rotation_matrix(90, vec3(0, 0, 1)), quarter, 1e-15);

    /* The axis is not normalised: (2,2) = c + 4 t. */
    const KGL_Matrix R = kgl_axis_rotation_matrix(90, vec3(0, 0, 2));
    // This uses the literal pi/180, not FACTOR, so the exact comparison holds only if
    // kgl_axis_rotation_matrix converts degrees that way. With c about 6e-17, (2,2) comes to about
    // 4 rather than 1, because the axis length 2 enters squared.
    const double c = std::cos(90 * 3.141592653589793 / 180.0);
    EXPECT_EQ(R(2, 2), c + 2.0 * 2.0 * (1.0 - c));

    /* About the diagonal by 120 degrees the axes permute cyclically. */
    const double k = 1.0 / std::sqrt(3.0);
    // Columns are the images of the axes: x goes to y, y to z, and z to x.
    const double cyclic[3][3] = {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}};
    expect_rows(kgl_axis_rotation_matrix(120, vec3(k, k, k)), cyclic, 1e-15);
}

struct PointsFrameCase {
    // The points hold p0, p1 and p2, one per row. The frame rows are e1, e2 and the normal.
    const char *name;
    double points[3][3];
    double frame[3][3];
};
// In the shifted case, p1 - p0 = (0,0,3) gives e1 = z and p2 - p0 = (0,2,0) gives e2 = y. Then z x
// y = -x is the normal, so the points' turning sense decides the normal's sign.
const PointsFrameCase kPointsFrameCases[] = {
    {"unit triangle", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
    {"triangle in y-z", {{0, 0, 0}, {0, 2, 0}, {0, 0, 5}}, {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}},
    {"shifted, clockwise", {{1, 1, 1}, {1, 1, 4}, {1, 3, 1}}, {{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}},
};

TEST(KglTransform, FrameOfPoints)
{
    for (const PointsFrameCase &c : kPointsFrameCases) {
        SCOPED_TRACE(c.name);
        // Exact comparison works here because every case's edges lie along axes, so normalising
        // yields exact unit components.
        KGL_Matrix P(3, 3);
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++)
                P(i, j) = c.points[i][j];
        expect_rows(kgl_frame_of_points(P), c.frame, 0.0);
    }
}

TEST(KglTransform, FrameOfPointsIsRightHandedOrthonormal)
{
    KGL_Matrix P(3, 3);
    // The points lie off every axis, so rounding enters; only 1e-15 closeness is asked.
    const double pts[3][3] = {{0.3, -1, 2}, {1.7, 0.2, 2.5}, {-0.4, 1.1, 0.9}};
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            P(i, j) = pts[i][j];
    const KGL_Matrix F = kgl_frame_of_points(P);
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) {
            // d is the dot product of frame rows i and j, which must be 1 on the diagonal and 0
            // off it.
            const double d = F(i, 0) * F(j, 0) + F(i, 1) * F(j, 1) + F(i, 2) * F(j, 2);
            EXPECT_NEAR(d, i == j ? 1.0 : 0.0, 1e-15);
        }
    /* e1 x e2 = n */
    EXPECT_NEAR(F(0, 1) * F(1, 2) - F(0, 2) * F(1, 1), F(2, 0), 1e-15);
    EXPECT_NEAR(F(0, 2) * F(1, 0) - F(0, 0) * F(1, 2), F(2, 1), 1e-15);
    EXPECT_NEAR(F(0, 0) * F(1, 1) - F(0, 1) * F(1, 0), F(2, 2), 1e-15);
    /* e1 along p1 - p0 */
    const double len = std::sqrt(1.4 * 1.4 + 1.2 * 1.2 + 0.5 * 0.5);
    EXPECT_NEAR(F(0, 0), 1.4 / len, 1e-15);
}

struct NormalFrameCase {
    const char *name;
    double direction[3];
    double frame[3][3];
};
// Row 0 is the normalised direction; for example, (0,0,2) gives (0,0,1). A direction shorter than
// 1e-10, including the zero vector, yields the identity, as the last two cases show.
const NormalFrameCase kNormalFrameCases[] = {
    {"z", {0, 0, 1}, {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}},
    {"z, length 2", {0, 0, 2}, {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}},
    {"x is identity", {1, 0, 0}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
    {"y", {0, 1, 0}, {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}},
    {"-z", {0, 0, -3}, {{0, 0, -1}, {1, 0, 0}, {0, -1, 0}}},
    /* n.x of exactly 1e-10 fails the strict test, so the auxiliary axis is y, not x; the
     * clean-up then clears that component, its bound being inclusive. */
    {"x component exactly 1e-10", {1e-10, 0, 1}, {{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}},
    {"x component below 1e-10", {5e-11, 0, 1}, {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}},
    {"zero vector", {0, 0, 0}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
    {"shorter than 1e-10", {5e-11, 0, 5e-11}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
};

TEST(KglTransform, FrameOfNormal)
{
    for (const NormalFrameCase &c : kNormalFrameCases) {
        SCOPED_TRACE(c.name);
        const KGL_Matrix F =
            kgl_frame_of_normal(vec3(c.direction[0], c.direction[1], c.direction[2]));
        expect_rows(F, c.frame, 0.0);
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++)
                EXPECT_FALSE(std::signbit(F(i, j)) && F(i, j) == 0.0) << "-0 at " << i << "," << j;
    }
}

TEST(KglTransform, FrameOfNormalIsRightHanded)
{
    // The direction is off every axis, with length sqrt(0.98). Row 0 must be that direction
    // normalised, and the rows must satisfy e1 x e2 = n.
    const KGL_Matrix F = kgl_frame_of_normal(vec3(0.3, -0.5, 0.8));
    EXPECT_NEAR(F(0, 1) * F(1, 2) - F(0, 2) * F(1, 1), F(2, 0), 1e-15);
    EXPECT_NEAR(F(0, 2) * F(1, 0) - F(0, 0) * F(1, 2), F(2, 1), 1e-15);
    EXPECT_NEAR(F(0, 0) * F(1, 1) - F(0, 1) * F(1, 0), F(2, 2), 1e-15);
    const double len = std::sqrt(0.09 + 0.25 + 0.64);
    EXPECT_NEAR(F(0, 0), 0.3 / len, 1e-15);
    EXPECT_NEAR(F(0, 2), 0.8 / len, 1e-15);
}

} // namespace
