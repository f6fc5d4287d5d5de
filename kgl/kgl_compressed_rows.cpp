/*
 * kgl_compressed_rows.cpp -- packing a matrix into compressed rows, and the two products
 * of the iterative solvers over them.  The skipping product adds +0.0 in place of a
 * skipped term: a running sum that starts at +0.0 never becomes -0.0 by additions, and
 * x + 0.0 == x for every other x, so the result equals the branching slot walk bit for
 * bit while the loop stays free of unpredictable branches.
 */
#include "kgl_compressed_rows.h"

#include <cmath>
#include <cstdlib>
#include <utility>

#include "kgl_alloc.h"

KGL_CompressedRows::KGL_CompressedRows()
    : rows(0), reach(0), plain(true), start(nullptr), columns(nullptr), values(nullptr),
      row_room(0), entry_room(0)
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
    view.reach = 0;
    view.plain = true;
    view.start = nullptr;
    view.columns = nullptr;
    view.values = nullptr;
    view.row_room = 0;
    view.entry_room = 0;
}

void kgl_compressed_rows_swap(KGL_CompressedRows &a, KGL_CompressedRows &b)
{
    std::swap(a.rows, b.rows);
    std::swap(a.reach, b.reach);
    std::swap(a.plain, b.plain);
    std::swap(a.start, b.start);
    std::swap(a.columns, b.columns);
    std::swap(a.values, b.values);
    std::swap(a.row_room, b.row_room);
    std::swap(a.entry_room, b.entry_room);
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

/* The view of A's entries, those of value 0 left out when drop_zeros is set.  Rows are
 * counted first, so each array is allocated once at its final size and written once. */
static void build(const KGL_Matrix &A, bool drop_zeros, KGL_CompressedRows &view)
{
    const int n = A.rows;
    if (view.row_room < n + 1) {
        free(view.start);
        view.start = (long long *)kgl_malloc((long long)n + 1, sizeof(long long));
        view.row_room = n + 1;
    }
    long long *start = view.start;
    start[0] = 0;
    for (int i = 0; i < n; i++) {
        long long len = 0;
        if (!drop_zeros)
            len = A.sparse ? occupied_slots(A, i) : A.cols;
        else
            kgl_matrix_walk_stored(A, i, [&len](int, double v) { len += v != 0.0; });
        start[i + 1] = start[i] + len;
    }
    const long long entries = start[n];
    if (view.entry_room < entries) {
        free(view.columns);
        free(view.values);
        view.columns = (int *)kgl_malloc(entries, sizeof(int));
        view.values = (double *)kgl_malloc(entries, sizeof(double));
        view.entry_room = entries;
    }
    int *columns = view.columns;
    double *values = view.values;
    long long at = 0;
    long long reach = 0;
    bool plain = true;
    for (int i = 0; i < n; i++)
        kgl_matrix_walk_stored(A, i, [&](int c, double v) {
            if (drop_zeros && v == 0.0)
                return;
            columns[at] = c;
            values[at] = v;
            at++;
            reach = c - i > reach ? c - i : reach;
            plain = plain && v != 0.0 && std::isfinite(v);
        });
    view.rows = n;
    view.reach = (int)reach;
    view.plain = plain;
}

void kgl_compressed_rows_build(const KGL_Matrix &A, KGL_CompressedRows &view)
{
    build(A, false, view);
}

void kgl_compressed_rows_build_nonzero(const KGL_Matrix &A, KGL_CompressedRows &view)
{
    build(A, true, view);
}

double kgl_compressed_rows_mul(const KGL_CompressedRows &view, const double *x, double *y,
                               const double *dot_with)
{
    return kgl_compressed_rows_mul_rows(view, x, y, dot_with, 0, view.rows);
}

/* One term of the skipping product.  Over a plain view no term needs skipping: with a
 * finite non-zero entry, a zero factor gives a zero term, which leaves the sum as it is
 * (the sum is never -0.0), and a non-finite one is not skipped either way. */
template <bool PLAIN>
static inline double product_term(double a, double v)
{
    const double t = a * v;
    if (PLAIN)
        return t;
    return ((a != 0.0) & (v != 0.0)) ? t : 0.0;
}

template <bool PLAIN>
static double mul_rows(const KGL_CompressedRows &view, const double *x, double *y,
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
            s0 += product_term<PLAIN>(val[a0 + k], x[col[a0 + k]]);
            s1 += product_term<PLAIN>(val[a1 + k], x[col[a1 + k]]);
        }
        for (long long k = a0 + common; k < a1; k++)
            s0 += product_term<PLAIN>(val[k], x[col[k]]);
        for (long long k = a1 + common; k < a2; k++)
            s1 += product_term<PLAIN>(val[k], x[col[k]]);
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
            sum += product_term<PLAIN>(val[k], x[col[k]]);
        y[i] = sum;
        if (dot_with && dot_with[i] != 0.0 && sum != 0.0)
            dot += dot_with[i] * sum;
    }
    return dot;
}

double kgl_compressed_rows_mul_rows(const KGL_CompressedRows &view, const double *x, double *y,
                                    const double *dot_with, int first, int last)
{
    return view.plain ? mul_rows<true>(view, x, y, dot_with, first, last)
                      : mul_rows<false>(view, x, y, dot_with, first, last);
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
