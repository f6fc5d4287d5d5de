/*
 * calmor_element_algebra.h -- fixed-size (at most 4 x 4) dense algebra for the element
 * kernels: products that skip a term with a zero factor, 2 x 2 and 3 x 3 determinants and
 * inverses, cross products and lengths.  Each routine does the same floating-point
 * operations in the same order as its library counterpart (kgl_operators.h,
 * kgl_inverse.h) on KGL_Matrix values, so results agree bit for bit, without the heap.
 * Nothing is checked: a singular matrix gives infinities or NaN, as in the library.
 */
#ifndef CALMOR_ELEMENT_ALGEBRA_H
#define CALMOR_ELEMENT_ALGEBRA_H

#include <cmath>

/* sum += x * y unless either factor is exactly 0 (the library's product rule). */
inline void calmor_add_product(double &sum, double x, double y)
{
    if (x == 0.0 || y == 0.0)
        return;
    sum += x * y;
}

/* Determinant by cofactors down the first column, as kgl_matrix_determinant does it. */
inline double calmor_det2(double a00, double a01, double a10, double a11)
{
    double sum = 0.0;
    sum += a00 * a11;
    sum += (-a10) * a01;
    return sum;
}

inline double calmor_det3(const double a[3][3])
{
    double sum = 0.0;
    sum += a[0][0] * calmor_det2(a[1][1], a[1][2], a[2][1], a[2][2]);
    sum += (-a[1][0]) * calmor_det2(a[0][1], a[0][2], a[2][1], a[2][2]);
    sum += a[2][0] * calmor_det2(a[0][1], a[0][2], a[1][1], a[1][2]);
    return sum;
}

/* Closed-form inverse of kgl_matrix_inverse for n = 2; returns nothing else. */
inline void calmor_inverse2(const double a[2][2], double r[2][2])
{
    const double d = a[0][0] * a[1][1] - a[0][1] * a[1][0];
    r[0][0] = a[1][1] / d;
    r[0][1] = -a[0][1] / d;
    r[1][0] = -a[1][0] / d;
    r[1][1] = a[0][0] / d;
}

/* Adjugate over the cofactor determinant, as kgl_matrix_inverse for n = 3; the
 * determinant it divides by is returned so callers need not compute it twice. */
inline double calmor_inverse3(const double a[3][3], double r[3][3])
{
    const double d = calmor_det3(a);
    r[0][0] = (a[1][1] * a[2][2] - a[1][2] * a[2][1]) / d;
    r[0][1] = -(a[0][1] * a[2][2] - a[0][2] * a[2][1]) / d;
    r[0][2] = (a[0][1] * a[1][2] - a[0][2] * a[1][1]) / d;
    r[1][0] = -(a[1][0] * a[2][2] - a[1][2] * a[2][0]) / d;
    r[1][1] = (a[0][0] * a[2][2] - a[0][2] * a[2][0]) / d;
    r[1][2] = -(a[0][0] * a[1][2] - a[0][2] * a[1][0]) / d;
    r[2][0] = (a[1][0] * a[2][1] - a[1][1] * a[2][0]) / d;
    r[2][1] = -(a[0][0] * a[2][1] - a[0][1] * a[2][0]) / d;
    r[2][2] = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) / d;
    return d;
}

/* kgl_vector_cross for three entries. */
inline void calmor_cross3(const double a[3], const double b[3], double c[3])
{
    for (int i = 0; i < 3; i++) {
        double plus = 0.0, minus = 0.0;
        calmor_add_product(plus, a[(i + 1) % 3], b[(i + 2) % 3]);
        calmor_add_product(minus, a[(i + 2) % 3], b[(i + 1) % 3]);
        c[i] = plus - minus;
    }
}

/* Euclidean length, summed x, y, z in that order. */
inline double calmor_length3(const double v[3])
{
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

#endif
