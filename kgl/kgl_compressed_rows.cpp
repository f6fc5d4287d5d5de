/*
 * kgl_compressed_rows.cpp -- packing a matrix into compressed rows and the two products
 * of the iterative solvers over them.  The skipping product adds +0.0 in place of a
 * skipped term: a running sum that starts at +0.0 never becomes -0.0 by additions, and
 * x + 0.0 == x for every other x, so the result equals the branching slot walk bit for
 * bit while the loop stays free of unpredictable branches.
 */
#include "kgl_compressed_rows.h"

#include <cstdlib>

#include "kgl_alloc.h"

KGL_CompressedRows::KGL_CompressedRows()
    : rows(0), start(nullptr), columns(nullptr), values(nullptr)
{
}

KGL_CompressedRows::~KGL_CompressedRows()
{
    kgl_compressed_rows_clear(*this);
}

void kgl_compressed_rows_clear(KGL_CompressedRows &view)
{
    free(view.start);
    free(view.columns);
    free(view.values);
    view.rows = 0;
    view.start = nullptr;
    view.columns = nullptr;
    view.values = nullptr;
}

/* Number of leading occupied slots of sparse row i. */
static int occupied_slots(const KGL_Matrix &A, int i)
{
    if (A.bandwidth <= 0)
        return 0;
    const int *col = A.slot_columns.elements + (long long)i * A.bandwidth;
    int k = 0;
    while (k < A.bandwidth && col[k] != -1)
        k++;
    return k;
}

void kgl_compressed_rows_build(const KGL_Matrix &A, KGL_CompressedRows &view)
{
    kgl_compressed_rows_clear(view);
    const int n = A.rows;
    long long *start = (long long *)kgl_calloc((long long)n + 1, sizeof(long long));
    for (int i = 0; i < n; i++)
        start[i + 1] = start[i] + (A.sparse ? occupied_slots(A, i) : A.cols);
    const long long entries = start[n];
    int *columns = (int *)kgl_calloc(entries, sizeof(int));
    double *values = (double *)kgl_calloc(entries, sizeof(double));
    for (int i = 0; i < n; i++) {
        const long long len = start[i + 1] - start[i];
        if (A.sparse) {
            const long long base = (long long)i * A.bandwidth;
            for (long long k = 0; k < len; k++) {
                columns[start[i] + k] = A.slot_columns.elements[base + k];
                values[start[i] + k] = A.values.elements[base + k];
            }
        } else {
            const long long base = (long long)i * A.cols;
            for (long long k = 0; k < len; k++) {
                columns[start[i] + k] = (int)k;
                values[start[i] + k] = A.values.elements[base + k];
            }
        }
    }
    view.rows = n;
    view.start = start;
    view.columns = columns;
    view.values = values;
}

double kgl_compressed_rows_mul(const KGL_CompressedRows &view, const double *x, double *y,
                               const double *dot_with)
{
    return kgl_compressed_rows_mul_rows(view, x, y, dot_with, 0, view.rows);
}

/* One term of the skipping product. */
static inline double product_term(double a, double v)
{
    const double t = a * v;
    return ((a != 0.0) & (v != 0.0)) ? t : 0.0;
}

double kgl_compressed_rows_mul_rows(const KGL_CompressedRows &view, const double *x, double *y,
                                    const double *dot_with, int first, int last)
{
    const long long *start = view.start;
    const int *col = view.columns;
    const double *val = view.values;
    double dot = 0.0;
    int i = first;
    /* Two rows at a time: each row's sum still runs over its entries in order, but the
     * two chains of additions overlap instead of waiting on each other. */
    for (; i + 1 < last; i += 2) {
        const long long a0 = start[i], a1 = start[i + 1], a2 = start[i + 2];
        const long long common = a1 - a0 < a2 - a1 ? a1 - a0 : a2 - a1;
        double s0 = 0.0, s1 = 0.0;
        for (long long k = 0; k < common; k++) {
            s0 += product_term(val[a0 + k], x[col[a0 + k]]);
            s1 += product_term(val[a1 + k], x[col[a1 + k]]);
        }
        for (long long k = a0 + common; k < a1; k++)
            s0 += product_term(val[k], x[col[k]]);
        for (long long k = a1 + common; k < a2; k++)
            s1 += product_term(val[k], x[col[k]]);
        y[i] = s0;
        y[i + 1] = s1;
        if (dot_with && dot_with[i] != 0.0 && s0 != 0.0)
            dot += dot_with[i] * s0;
        if (dot_with && dot_with[i + 1] != 0.0 && s1 != 0.0)
            dot += dot_with[i + 1] * s1;
    }
    for (; i < last; i++) {
        double sum = 0.0;
        for (long long k = start[i]; k < start[i + 1]; k++)
            sum += product_term(val[k], x[col[k]]);
        y[i] = sum;
        if (dot_with && dot_with[i] != 0.0 && sum != 0.0)
            dot += dot_with[i] * sum;
    }
    return dot;
}

void kgl_compressed_rows_residual(const KGL_CompressedRows &view, const double *b,
                                  const double *x, double *r)
{
    const long long *start = view.start;
    const int *col = view.columns;
    const double *val = view.values;
    for (int i = 0; i < view.rows; i++) {
        double ri = b[i];
        const long long end = start[i + 1];
        for (long long k = start[i]; k < end; k++)
            ri -= val[k] * x[col[k]];
        r[i] = ri;
    }
}
