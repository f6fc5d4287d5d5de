/*
 * kgl_inverse.cpp -- closed-form 2 x 2 and 3 x 3 inverses, Gauss-Jordan elimination with
 * full pivoting, cofactor determinant, LU-based inverse and divisions, integer powers.
 * The Gauss-Jordan path works on a private row-major copy of the input.
 */
#include "kgl_inverse.h"

#include "kgl_console.h"
#include "kgl_lu.h"
#include "kgl_operators.h"

#include <cmath>
#include <cstdio>
#include <limits>

static void inverse_2x2(const KGL_Matrix &A, KGL_Matrix &R)
{
    const double d = A(0, 0) * A(1, 1) - A(0, 1) * A(1, 0);
    R(0, 0) = A(1, 1) / d;
    R(0, 1) = -A(0, 1) / d;
    R(1, 0) = -A(1, 0) / d;
    R(1, 1) = A(0, 0) / d;
}

/* Adjugate over determinant: R(i,j) is the cofactor of A at (j,i) divided by d. */
static void inverse_3x3(const KGL_Matrix &A, KGL_Matrix &R)
{
    const double d = kgl_matrix_determinant(A);
    R(0, 0) = (A(1, 1) * A(2, 2) - A(1, 2) * A(2, 1)) / d;
    R(0, 1) = -(A(0, 1) * A(2, 2) - A(0, 2) * A(2, 1)) / d;
    R(0, 2) = (A(0, 1) * A(1, 2) - A(0, 2) * A(1, 1)) / d;
    R(1, 0) = -(A(1, 0) * A(2, 2) - A(1, 2) * A(2, 0)) / d;
    R(1, 1) = (A(0, 0) * A(2, 2) - A(0, 2) * A(2, 0)) / d;
    R(1, 2) = -(A(0, 0) * A(1, 2) - A(0, 2) * A(1, 0)) / d;
    R(2, 0) = (A(1, 0) * A(2, 1) - A(1, 1) * A(2, 0)) / d;
    R(2, 1) = -(A(0, 0) * A(2, 1) - A(0, 1) * A(2, 0)) / d;
    R(2, 2) = (A(0, 0) * A(1, 1) - A(0, 1) * A(1, 0)) / d;
}

static void swap_values(double &x, double &y)
{
    const double t = x;
    x = y;
    y = t;
}

/* Pivot search of one pass over the rows and columns not yet pivoted; among equal
 * magnitudes the last wins and NaN is never chosen.  False when every candidate is NaN. */
static bool find_pivot(const double *a, const int *ipiv, int n, int *irow, int *icol)
{
    double big = 0.0;
    bool found = false;
    for (int j = 0; j < n; j++) {
        if (ipiv[j] == 1)
            continue;
        for (int k = 0; k < n; k++) {
            if (ipiv[k] != 0)
                continue;
            const double m = std::fabs(a[(long long)j * n + k]);
            if (m >= big) {
                big = m;
                *irow = j;
                *icol = k;
                found = true;
            }
        }
    }
    return found;
}

/* Gauss-Jordan elimination with full pivoting of the n x n matrix A into R. */
static void inverse_gauss_jordan(const KGL_Matrix &A, int n, KGL_Matrix &R)
{
    KGL_Vector work((int)((long long)n * n));
    KGL_IntegerVector indxr(n), indxc(n), ipiv(n);
    double *a = work.elements;
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++)
            a[(long long)i * n + j] = A(i, j);

    for (int i = 0; i < n; i++) {
        int irow = 0, icol = 0;
        if (!find_pivot(a, ipiv.elements, n, &irow, &icol)) {
            /* No usable pivot: report and give a result that cannot pass for an inverse. */
            kgl_console_err("gaussj: Singular Matrix\n");
            for (int r = 0; r < n; r++)
                for (int c = 0; c < n; c++)
                    R(r, c) = std::numeric_limits<double>::quiet_NaN();
            return;
        }
        ipiv[icol] += 1;
        double *prow = a + (long long)icol * n;
        if (irow != icol) {
            double *other = a + (long long)irow * n;
            for (int l = 0; l < n; l++)
                swap_values(other[l], prow[l]);
        }
        indxr[i] = irow;
        indxc[i] = icol;
        if (prow[icol] == 0.0)
            kgl_console_err("gaussj: Singular Matrix\n");
        const double pivinv = 1.0 / prow[icol];
        prow[icol] = 1.0;
        for (int l = 0; l < n; l++)
            prow[l] *= pivinv;
        for (int ll = 0; ll < n; ll++) {
            if (ll == icol)
                continue;
            double *row = a + (long long)ll * n;
            const double dum = row[icol];
            row[icol] = 0.0;
            for (int l = 0; l < n; l++)
                row[l] -= prow[l] * dum;
        }
    }
    for (int l = n - 1; l >= 0; l--) {
        if (indxr[l] == indxc[l])
            continue;
        for (int k = 0; k < n; k++)
            swap_values(a[(long long)k * n + indxr[l]], a[(long long)k * n + indxc[l]]);
    }
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++)
            R(i, j) = a[(long long)i * n + j];
}

KGL_Matrix kgl_matrix_inverse(const KGL_Matrix &A)
{
    const int n = A.cols;
    KGL_Matrix R(n, n);
    if (n == 2)
        inverse_2x2(A, R);
    else if (n == 3)
        inverse_3x3(A, R);
    else
        inverse_gauss_jordan(A, n, R);
    return R;
}

double kgl_matrix_determinant(const KGL_Matrix &A)
{
    const int n = A.rows;
    if (n == 1)
        return A(0, 0);
    if (n <= 0)
        return 0.0;
    KGL_Matrix minor(n - 1, n - 1);
    double sum = 0.0;
    for (int i = 0; i < n; i++) {
        int r = 0;
        for (int j = 0; j < n; j++) {
            if (j == i)
                continue;
            for (int c = 1; c < n; c++)
                minor(r, c - 1) = A(j, c);
            r++;
        }
        sum += (kgl_integer_power(-1, i) * A(i, 0)) * kgl_matrix_determinant(minor);
    }
    return sum;
}

void kgl_matrix_inverse_lu(const KGL_Matrix &A, KGL_Matrix &X)
{
    const int n = A.rows;
    kgl_matrix_resize(X, n, n);
    KGL_Matrix identity(n, n);
    kgl_matrix_identity(identity);
    kgl_lu_solve_matrix(A, identity, X);
}

KGL_Matrix kgl_matrix_div(const KGL_Matrix &A, const KGL_Matrix &B)
{
    KGL_Matrix inverse;
    kgl_matrix_inverse_lu(B, inverse);
    return kgl_matrix_mul(inverse, A);
}

KGL_Vector kgl_vector_div_matrix(const KGL_Vector &v, const KGL_Matrix &M)
{
    KGL_Matrix inverse;
    kgl_matrix_inverse_lu(M, inverse);
    return kgl_matrix_mul_vector(inverse, v);
}

double kgl_power(double x, int n)
{
    if (n == 0)
        return 1.0;
    const long long m = n < 0 ? -(long long)n : (long long)n;
    double r = x;
    for (long long i = 1; i < m; i++)
        r *= x;
    return n < 0 ? 1.0 / r : r;
}

int kgl_integer_power(int a, int n)
{
    if (n == 0)
        return 1;
    if (n < 0) {
        if (a == 1)
            return 1;
        if (a == -1)
            return (n % 2 == 0) ? 1 : -1;
        return 0;
    }
    /* Unsigned products wrap instead of overflowing into undefined behaviour. */
    unsigned int r = (unsigned int)a;
    for (int i = 1; i < n; i++)
        r *= (unsigned int)a;
    return (int)r;
}
