/*
 * kgl_transform.cpp -- constructors of transformation matrices and frames.  The rotation
 * from three angles keeps its single-precision degree factor and its composition order:
 * the solver's line-element frames depend on these exact entries.
 */
#include "kgl_transform.h"

#include "kgl_fill.h"
#include "kgl_operators.h"

#include <cmath>

/* 3.1415927 / 180, not pi / 180. */
static const double ROTATION_DEGREE_FACTOR = 0.01745329277777778;

// Euclidean length of the first three components only; any elements past index 2 are ignored.
static double length3(const KGL_Vector &v)
{
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

/* Divides the first three elements of v by its Euclidean length. */
static void normalise3(KGL_Vector &v)
{
    const double len = length3(v);
    for (int k = 0; k < 3; k++)
        v[k] = v[k] / len;
}

// Builds a fresh three-element vector; kgl_translation_vector and kgl_scaling_vector both return
// exactly this.
static KGL_Vector vector3(double x, double y, double z)
{
    KGL_Vector v(3);
    v[0] = x;
    v[1] = y;
    v[2] = z;
    return v;
}

// Copies columns 0..2 of the given row, so kgl_frame_of_points reads each point as one row of its
// points matrix.
static KGL_Vector matrix_row3(const KGL_Matrix &m, int row)
{
    return vector3(m(row, 0), m(row, 1), m(row, 2));
}

/* A 3 x 3 matrix from nine values, row by row. */
static KGL_Matrix matrix3(double a00, double a01, double a02, double a10, double a11,
                          double a12, double a20, double a21, double a22)
{
    KGL_Matrix m(3, 3);
    m(0, 0) = a00; m(0, 1) = a01; m(0, 2) = a02;
    m(1, 0) = a10; m(1, 1) = a11; m(1, 2) = a12;
    m(2, 0) = a20; m(2, 1) = a21; m(2, 2) = a22;
    return m;
}

static void set_row3(KGL_Matrix &m, int row, const KGL_Vector &v)
{
    for (int k = 0; k < 3; k++)
        m(row, k) = v[k];
}

/* A new 4 x 4 matrix of zeros with 1 at (3,3). */
static KGL_Matrix homogeneous_zero()
{
    KGL_Matrix m(4, 4);
    kgl_matrix_fill(0.0, m);
    m(3, 3) = 1.0;
    return m;
}

KGL_Matrix kgl_identity_matrix4()
{
    KGL_Matrix m(4, 4);
    kgl_matrix_identity(m);
    return m;
}

KGL_Vector kgl_translation_vector(double x, double y, double z)
{
    return vector3(x, y, z);
}

// Starting from the unit scaling matrix leaves an identity 3 x 3 block and 1 at (3,3); the offsets
// go into the last column, e.g. (2, 3, 4) gives m(0,3) = 2, m(1,3) = 3, m(2,3) = 4.
KGL_Matrix kgl_translation_matrix4(double x, double y, double z)
{
    KGL_Matrix m = kgl_scaling_matrix4(1.0, 1.0, 1.0);
    m(0, 3) = x;
    m(1, 3) = y;
    m(2, 3) = z;
    return m;
}

KGL_Vector kgl_scaling_vector(double x, double y, double z)
{
    return kgl_translation_vector(x, y, z);
}

KGL_Matrix kgl_scaling_matrix4(double x, double y, double z)
{
    KGL_Matrix m = homogeneous_zero();
    m(0, 0) = x;
    m(1, 1) = y;
    m(2, 2) = z;
    return m;
}

KGL_Matrix kgl_rotation_matrix(double ax, double ay, double az)
{
    // Exactly zero angles return an exact identity without calling cos or sin, so no rounding
    // enters; any nonzero angle, however small, takes the trigonometric path.
    if (ax == 0.0 && ay == 0.0 && az == 0.0) {
        KGL_Matrix m(3, 3);
        kgl_matrix_fill(0.0, m);
        for (int k = 0; k < 3; k++)
            m(k, k) = 1.0;
        return m;
    }
    // Angles are in degrees; with this factor 90 degrees becomes about 1.57079635, a little above
    // pi / 2, so its cosine is not exactly 0.
    const double a = ax * ROTATION_DEGREE_FACTOR;
    const double b = ay * ROTATION_DEGREE_FACTOR;
    const double c = az * ROTATION_DEGREE_FACTOR;
    const KGL_Matrix rz = matrix3(std::cos(c), -std::sin(c), 0.0,
                                  std::sin(c), std::cos(c), 0.0,
                                  0.0, 0.0, 1.0);
    // The y rotation has -sin(b) at (0,2) and +sin(b) at (2,0); changing these signs changes every
    // frame built from this matrix.
    const KGL_Matrix ry = matrix3(std::cos(b), 0.0, -std::sin(b),
                                  0.0, 1.0, 0.0,
                                  std::sin(b), 0.0, std::cos(b));
    const KGL_Matrix rx = matrix3(1.0, 0.0, 0.0,
                                  0.0, std::cos(a), -std::sin(a),
                                  0.0, std::sin(a), std::cos(a));
    // The product is Rz Ry Rx, so on a column vector the x rotation acts first, then y, then z;
    // another order gives other entries.
    return kgl_matrix_mul(kgl_matrix_mul(rz, ry), rx);
}

KGL_Matrix kgl_rotation_matrix4(double ax, double ay, double az)
{
    const KGL_Matrix r = kgl_rotation_matrix(ax, ay, az);
    KGL_Matrix m = homogeneous_zero();
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            m(i, j) = r(i, j);
    return m;
}

KGL_Matrix kgl_axis_rotation_matrix(double angle, const KGL_Vector &axis)
{
    // Unlike kgl_rotation_matrix, this converts degrees with the full double value of pi.
    const double theta = angle * 3.141592653589793 / 180.0;
    const double c = std::cos(theta), s = std::sin(theta), t = 1.0 - c;
    // The axis is used as given, not normalised: the result is a rotation only for a unit axis.
    const double x = axis[0], y = axis[1], z = axis[2];
    return matrix3(c + x * x * t, x * y * t - z * s, x * z * t + y * s,
                   x * y * t + z * s, c + y * y * t, y * z * t - x * s,
                   x * z * t - y * s, y * z * t + x * s, c + z * z * t);
}

KGL_Matrix kgl_frame_of_points(const KGL_Matrix &points)
{
    const KGL_Vector p0 = matrix_row3(points, 0);
    const KGL_Vector p1 = matrix_row3(points, 1);
    const KGL_Vector p2 = matrix_row3(points, 2);
    // e1 runs from p0 to p1, n is normal to the three points by the right-hand rule, and e2 = n x
    // e1 completes a right-handed orthonormal frame stored as rows e1, e2, n.
    KGL_Vector e1 = kgl_vector_sub(p1, p0);
    const KGL_Vector w = kgl_vector_sub(p2, p0);
    KGL_Vector n = kgl_vector_cross(e1, w);
    normalise3(e1);
    normalise3(n);
    KGL_Vector e2 = kgl_vector_cross(n, e1);
    normalise3(e2);

    KGL_Matrix frame(3, 3);
    set_row3(frame, 0, e1);
    set_row3(frame, 1, e2);
    set_row3(frame, 2, n);
    return frame;
}

/* Components of magnitude at most 1e-10 (bounds included) become exactly 0. */
static void clear_small(KGL_Vector &v)
{
    for (int k = 0; k < 3; k++)
        if (v[k] >= -1e-10 && v[k] <= 1e-10)
            v[k] = 0.0;
}

KGL_Matrix kgl_frame_of_normal(const KGL_Vector &direction)
{
    KGL_Matrix frame(3, 3);
    kgl_matrix_zero(frame);
    const double len = length3(direction);
    // A direction shorter than 1e-10 yields the identity frame instead of being divided by its
    // length.
    if (len < 1e-10) {
        for (int k = 0; k < 3; k++)
            frame(k, k) = 1.0;
        return frame;
    }
    KGL_Vector n = vector3(direction[0] / len, direction[1] / len, direction[2] / len);
    KGL_Vector h;
    // The helper axis is the first coordinate axis along which n has a near-zero component, or z
    // otherwise, so n is never parallel to it.
    if (n[0] > -1e-10 && n[0] < 1e-10)
        h = vector3(1.0, 0.0, 0.0);
    else if (n[1] > -1e-10 && n[1] < 1e-10)
        h = vector3(0.0, 1.0, 0.0);
    else
        h = vector3(0.0, 0.0, 1.0);
    // For example n = (0, 0, 1) takes h = (1, 0, 0), giving e2 = (0, 1, 0) and e1 = e2 x n = (1,
    // 0, 0).
    KGL_Vector e2 = kgl_vector_cross(n, h);
    normalise3(e2);
    KGL_Vector e1 = kgl_vector_cross(e2, n);
    normalise3(e1);

    // Tiny components are cleared only after all cross products; the rows are stored as n, e1, e2,
    // normal first, unlike kgl_frame_of_points, which stores it last.
    clear_small(n);
    clear_small(e1);
    clear_small(e2);
    set_row3(frame, 0, n);
    set_row3(frame, 1, e1);
    set_row3(frame, 2, e2);
    return frame;
}
