/*
 * kgl_lu.cpp -- Doolittle LU without pivoting and Crout LU with implicit partial
 * pivoting.  The Doolittle routines work on local dense row-major factors and write the
 * caller's outputs only at the end, so an output may share storage with an input.
 * Terms of a sum whose factor is exactly 0 are skipped, as in every product of the
 * library.
 */
#include "kgl_lu.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "kgl_alloc.h"
#include "kgl_console.h"

/* Pivot of magnitude below 1e-10 (either sign) divides as +1e-10. */
static double pivot_divisor(double d)
{
    if (d > -1e-10 && d < 1e-10)
        return 1e-10;
    return d;
}

/* Doolittle factors of the n x n matrix A into the zero-filled row-major arrays l and u
 * (n * n elements each); the unit diagonal of l is set here. */
static void doolittle(const KGL_Matrix &A, int n, double *l, double *u)
{
    for (int i = 0; i < n; i++)
        l[(long long)i * n + i] = 1.0;
    for (int i = 0; i < n; i++) {
        for (int j = 0; j < n; j++) {
            const double *lrow = l + (long long)j * n;
            const int kend = j <= i ? j : i;
            double sum = 0.0;
            for (int k = 0; k < kend; k++) {
                const double lk = lrow[k];
                if (lk == 0.0)
                    continue;
                const double uk = u[(long long)k * n + i];
                if (uk == 0.0)
                    continue;
                sum += lk * uk;
            }
            const double aji = A(j, i);
            if (j <= i)
                u[(long long)j * n + i] = aji - sum;
            else
                l[(long long)j * n + i] = (aji - sum) / pivot_divisor(u[(long long)i * n + i]);
        }
    }
}

/* Forward substitution with the unit lower factor l: y[i] = b[i] - sum L(i,j) y[j]. */
static void forward_substitute(const double *l, int n, const double *b, double *y)
{
    for (int i = 0; i < n; i++) {
        const double *lrow = l + (long long)i * n;
        double sum = 0.0;
        for (int j = 0; j < i; j++) {
            if (lrow[j] == 0.0 || y[j] == 0.0)
                continue;
            sum += lrow[j] * y[j];
        }
        y[i] = b[i] - sum;
    }
}

/* Back substitution with the upper factor u; the sum runs from the last column down. */
static void back_substitute(const double *u, int n, const double *y, double *x)
{
    for (int i = n - 1; i >= 0; i--) {
        const double *urow = u + (long long)i * n;
        double sum = 0.0;
        for (int j = n - 1; j > i; j--) {
            if (urow[j] == 0.0 || x[j] == 0.0)
                continue;
            sum += urow[j] * x[j];
        }
        x[i] = (y[i] - sum) / pivot_divisor(urow[i]);
    }
}

/* A zero-filled array of n * n doubles (null for n = 0), counted in 64 bits: a factor of
 * a large system must not wrap the int element count of a vector.  Freed with free(). */
static double *square_array(int n)
{
    return (double *)kgl_calloc((long long)n * n, sizeof(double));
}

void kgl_lu_decompose(const KGL_Matrix &A, KGL_Matrix &L, KGL_Matrix &U)
{
    const int n = A.rows;
    double *l = square_array(n);
    double *u = square_array(n);
    doolittle(A, n, l, u);

    kgl_matrix_resize(L, n, n);
    kgl_matrix_zero(L);
    kgl_matrix_resize(U, n, n);
    kgl_matrix_zero(U);
    for (int i = 0; i < n; i++) {
        for (int j = 0; j < n; j++) {
            const long long k = (long long)i * n + j;
            if (j <= i)
                L(i, j) = l[k];
            if (j >= i)
                U(i, j) = u[k];
        }
    }
    free(l);
    free(u);
}

void kgl_lu_solve(const KGL_Matrix &A, const KGL_Vector &b, KGL_Vector &x)
{
    const int n = A.rows;
    double *l = square_array(n);
    double *u = square_array(n);
    KGL_Vector y(n);
    KGL_Vector result(n);
    doolittle(A, n, l, u);
    forward_substitute(l, n, b.elements, y.elements);
    back_substitute(u, n, y.elements, result.elements);
    free(l);
    free(u);

    kgl_vector_resize(x, n);
    for (int i = 0; i < n; i++)
        x[i] = result[i];
}

void kgl_lu_solve_matrix(const KGL_Matrix &A, const KGL_Matrix &B, KGL_Matrix &X)
{
    const int n = A.rows;
    double *l = square_array(n);
    double *u = square_array(n);
    double *y = square_array(n);      /* column c of Y at c * n */
    double *result = square_array(n); /* column c of X at c * n */
    KGL_Vector column(n);
    doolittle(A, n, l, u);

    /* All forward passes first, then the back passes column by column. */
    for (int c = 0; c < n; c++) {
        for (int i = 0; i < n; i++)
            column[i] = B(i, c);
        forward_substitute(l, n, column.elements, y + (long long)c * n);
    }
    for (int c = 0; c < n; c++)
        back_substitute(u, n, y + (long long)c * n, result + (long long)c * n);
    free(l);
    free(u);
    free(y);

    kgl_matrix_resize(X, n, n);
    for (int c = 0; c < n; c++)
        for (int i = 0; i < n; i++)
            X(i, c) = result[(long long)c * n + i];
    free(result);
}

/* Row scales of kgl_ludcmp: 1 / (largest single-precision magnitude of the row), 1e10
 * when that is below 1e-10; an all-zero row is reported. */
static void row_scales(const KGL_Matrix &a, int n, KGL_Vector &vv)
{
    for (int i = 0; i < n; i++) {
        float big = 0.0f;
        for (int j = 0; j < n; j++) {
            const float temp = std::fabs((float)a(i, j));
            if (temp > big)
                big = temp;
        }
        if (big == 0.0f)
            kgl_console_err("ERROR: Singular matrix in routine ludcmp !!!\n");
        vv[i] = std::fabs(big) < 1e-10 ? 1e10 : 1.0 / big;
    }
}

/* a(j,i) minus the sum of a(j,k) a(k,i) over k < kend, accumulated in single precision. */
static float crout_sum(KGL_Matrix &a, int j, int i, int kend)
{
    float sum = (float)a(j, i);
    for (int k = 0; k < kend; k++) {
        const double ajk = a(j, k);
        if (ajk == 0.0)
            continue;
        const double aki = a(k, i);
        if (aki == 0.0)
            continue;
        sum = (float)((double)sum - ajk * aki);
    }
    return sum;
}

void kgl_ludcmp(KGL_Matrix &a, KGL_IntegerVector &indx)
{
    const int n = a.rows;
    KGL_Vector vv(n);
    kgl_integer_vector_resize(indx, n);
    row_scales(a, n, vv);

    for (int i = 0; i < n; i++) {
        for (int j = 0; j < i; j++)
            a(j, i) = crout_sum(a, j, i, j);

        /* imax starts at i so that a column of NaN candidates exchanges nothing. */
        float big = 0.0f;
        int imax = i;
        for (int j = i; j < n; j++) {
            const float sum = crout_sum(a, j, i, i);
            a(j, i) = sum;
            const float dum = (float)(vv[j] * std::fabs(sum));
            if (dum >= big) {
                big = dum;
                imax = j;
            }
        }
        if (imax != i) {
            for (int k = 0; k < n; k++) {
                const float dum = (float)a(imax, k);
                a(imax, k) = a(i, k);
                a(i, k) = dum;
            }
            vv[imax] = vv[i];
        }
        indx[i] = imax;
        if (a(i, i) == 0.0)
            a(i, i) = 1e-20;
        const double pivot = a(i, i);
        const float dum = (pivot > -1e-10 && pivot < 1e-10) ? 1e10f : (float)(1.0 / pivot);
        for (int j = i + 1; j < n; j++)
            a(j, i) *= dum;
    }
}

void kgl_lubksb(const KGL_Matrix &a, const KGL_IntegerVector &indx, KGL_Vector &b)
{
    const int n = a.rows;
    for (int i = 0; i < n; i++) {
        const int p = indx[i];
        double sum = b[p];
        b[p] = b[i];
        for (int j = 0; j < i; j++) {
            const double aij = a(i, j);
            if (aij == 0.0 || b[j] == 0.0)
                continue;
            sum -= aij * b[j];
        }
        b[i] = sum;
    }
    for (int i = n - 1; i >= 0; i--) {
        double sum = b[i];
        for (int j = i + 1; j < n; j++) {
            const double aij = a(i, j);
            if (aij == 0.0 || b[j] == 0.0)
                continue;
            sum -= aij * b[j];
        }
        b[i] = sum / pivot_divisor(a(i, i));
    }
}
