/*
 * kgl_operators.cpp -- matrix and vector arithmetic.  One template per operation serves
 * the double and the integer types.  Products accumulate from 0 and skip every term with
 * a factor equal to 0, so that an unstored (zero) entry never meets an infinity.  Sums
 * with a sparse left operand write slots directly instead of going through the element
 * reference, whose reuse of a trailing zero slot would drop a stored column.
 */
#include "kgl_operators.h"

#include <algorithm>
#include <utility>

#include "kgl_console.h"

/* ---- Element-wise sums ------------------------------------------------------------------ */

/* Slot of a sparse row holding col, or the first free slot (which then takes col); nullptr
 * when the row is full.  Unlike the element reference, never relabels a slot. */
template <typename T>
static T *slot_for_column(KGL_BasicMatrix<T> &r, int row, int col)
{
    const long long base = (long long)row * r.bandwidth;
    for (int k = 0; k < r.bandwidth; k++) {
        int &c = r.slot_columns.elements[base + k];
        if (c == col)
            return &r.values.elements[base + k];
        if (c == -1) {
            c = col;
            return &r.values.elements[base + k];
        }
    }
    return nullptr;
}

/* True when col lies inside a banded row's band (always true when not banded). */
template <typename T>
static bool in_band(const KGL_BasicMatrix<T> &m, int row, int col)
{
    return !m.banded || (col >= m.band_first.elements[row] && col <= m.band_last.elements[row]);
}

/* Number of occupied slots of a sparse row (they form a prefix). */
template <typename T>
static int occupied_slots(const KGL_BasicMatrix<T> &m, int row)
{
    const long long base = (long long)row * m.bandwidth;
    int k = 0;
    while (k < m.bandwidth && m.slot_columns.elements[base + k] != -1)
        k++;
    return k;
}

/* The columns below ncols that b contributes to row i of a sum, ascending: the stored
 * columns of a sparse b, the nonzero positions of a dense or banded b. */
template <typename T>
static int contributed_columns(const KGL_BasicMatrix<T> &b, int i, int ncols, int *out)
{
    int n = 0;
    if (b.rows == 0)
        return 0;
    if (b.sparse) {
        const long long base = (long long)i * b.bandwidth;
        const int used = occupied_slots(b, i);
        for (int k = 0; k < used; k++) {
            const int c = b.slot_columns.elements[base + k];
            if (c < ncols && in_band(b, i, c))
                out[n++] = c;
        }
        std::sort(out, out + n);
        return n;
    }
    for (int j = 0; j < ncols; j++)
        if (!(b(i, j) == T(0)))
            out[n++] = j;
    return n;
}

/* Gives every row of the sparse matrix r `width` slots, keeping each row's slots in
 * order; the new slots are free and hold 0. */
template <typename T>
static void widen_slots(KGL_BasicMatrix<T> &r, int width)
{
    KGL_IntegerVector columns(r.rows * width);
    KGL_NumericVector<T> values(r.rows * width);
    for (int i = 0; i < r.rows; i++) {
        for (int k = 0; k < width; k++) {
            const long long to = (long long)i * width + k;
            const long long from = (long long)i * r.bandwidth + k;
            const bool old = k < r.bandwidth;
            columns.elements[to] = old ? r.slot_columns.elements[from] : -1;
            values.elements[to] = old ? r.values.elements[from] : T(0);
        }
    }
    r.slot_columns = std::move(columns);
    r.values = std::move(values);
    r.bandwidth = width;
}

/* The largest number of slots a row of the sparse copy r needs to hold the union of its
 * stored columns and the columns b contributes (inside r's band when r is banded). */
template <typename T>
static int union_width(const KGL_BasicMatrix<T> &r, const KGL_BasicMatrix<T> &b, int *cols)
{
    KGL_IntegerVector mark(r.cols);
    for (int j = 0; j < r.cols; j++)
        mark.elements[j] = -1;
    int width = r.bandwidth;
    for (int i = 0; i < r.rows; i++) {
        const long long base = (long long)i * r.bandwidth;
        const int used = r.bandwidth > 0 ? occupied_slots(r, i) : 0;
        for (int k = 0; k < used; k++)
            mark.elements[r.slot_columns.elements[base + k]] = i;
        int count = used;
        const int n = contributed_columns(b, i, r.cols, cols);
        for (int m = 0; m < n; m++) {
            if (mark.elements[cols[m]] != i && in_band(r, i, cols[m])) {
                mark.elements[cols[m]] = i;
                count++;
            }
        }
        width = std::max(width, count);
    }
    return width;
}

/* Sparse a + b or a - b: the result holds the union of a's stored columns and the columns
 * b contributes; rows get more slots when they need them. */
template <typename T>
static KGL_BasicMatrix<T> sparse_sum(const KGL_BasicMatrix<T> &a, const KGL_BasicMatrix<T> &b,
                                     bool subtract)
{
    KGL_BasicMatrix<T> r(a);
    if (r.rows == 0)
        return r;
    KGL_IntegerVector cols(r.cols);
    const int width = union_width(r, b, cols.elements);
    if (width > r.bandwidth)
        widen_slots(r, width);
    /* A slot taken here starts from 0, so it ends holding b's value (or its negation). */
    for (int i = 0; i < r.rows; i++) {
        const int n = contributed_columns(b, i, r.cols, cols.elements);
        for (int m = 0; m < n; m++) {
            const int c = cols.elements[m];
            if (!in_band(r, i, c))
                continue;
            T *slot = slot_for_column(r, i, c);
            if (!slot)
                continue; /* cannot happen: the rows were widened to fit */
            if (subtract)
                *slot -= b(i, c);
            else
                *slot += b(i, c);
        }
    }
    return r;
}

template <typename T>
static KGL_BasicMatrix<T> matrix_sum(const KGL_BasicMatrix<T> &a, const KGL_BasicMatrix<T> &b,
                                     bool subtract)
{
    if (a.sparse)
        return sparse_sum(a, b, subtract);
    KGL_BasicMatrix<T> r(a);
    for (int i = 0; i < a.rows; i++)
        for (int j = 0; j < a.cols; j++) {
            if (subtract)
                r(i, j) -= b(i, j);
            else
                r(i, j) += b(i, j);
        }
    return r;
}

KGL_Matrix kgl_matrix_add(const KGL_Matrix &a, const KGL_Matrix &b) { return matrix_sum(a, b, false); }
KGL_Matrix kgl_matrix_sub(const KGL_Matrix &a, const KGL_Matrix &b) { return matrix_sum(a, b, true); }
KGL_IntegerMatrix kgl_integer_matrix_add(const KGL_IntegerMatrix &a, const KGL_IntegerMatrix &b)
{
    return matrix_sum(a, b, false);
}
KGL_IntegerMatrix kgl_integer_matrix_sub(const KGL_IntegerMatrix &a, const KGL_IntegerMatrix &b)
{
    return matrix_sum(a, b, true);
}

template <typename T>
static KGL_NumericVector<T> vector_sum(const KGL_NumericVector<T> &v, const KGL_NumericVector<T> &w,
                                       bool subtract)
{
    KGL_NumericVector<T> r(v);
    for (int i = 0; i < r.count; i++)
        r.elements[i] = subtract ? v.elements[i] - w.elements[i] : v.elements[i] + w.elements[i];
    return r;
}

KGL_Vector kgl_vector_add(const KGL_Vector &v, const KGL_Vector &w) { return vector_sum(v, w, false); }
KGL_Vector kgl_vector_sub(const KGL_Vector &v, const KGL_Vector &w) { return vector_sum(v, w, true); }
KGL_IntegerVector kgl_integer_vector_add(const KGL_IntegerVector &v, const KGL_IntegerVector &w)
{
    return vector_sum(v, w, false);
}
KGL_IntegerVector kgl_integer_vector_sub(const KGL_IntegerVector &v, const KGL_IntegerVector &w)
{
    return vector_sum(v, w, true);
}

/* ---- Matrices and vectors with a number ------------------------------------------------- */

namespace {
enum ScalarOp { OP_ADD, OP_SUB, OP_MUL, OP_DIV, OP_SCALAR_SUB };
} /* namespace */

/* A copy of a changed through the element reference by the matrix's own *_scalar_assign;
 * s - A multiplies by -1, then adds s. */
template <typename T>
static KGL_BasicMatrix<T> matrix_scalar(const KGL_BasicMatrix<T> &a, T s, ScalarOp op)
{
    KGL_BasicMatrix<T> r(a);
    switch (op) {
    case OP_ADD:
        r.add_scalar_assign(s);
        break;
    case OP_SUB:
        r.sub_scalar_assign(s);
        break;
    case OP_MUL:
        r.mul_scalar_assign(s);
        break;
    case OP_DIV:
        r.div_scalar_assign(s);
        break;
    case OP_SCALAR_SUB:
        r.mul_scalar_assign(T(-1));
        r.add_scalar_assign(s);
        break;
    }
    return r;
}

KGL_Matrix kgl_matrix_add_scalar(const KGL_Matrix &a, double s) { return matrix_scalar(a, s, OP_ADD); }
KGL_Matrix kgl_scalar_add_matrix(double s, const KGL_Matrix &a) { return matrix_scalar(a, s, OP_ADD); }
KGL_Matrix kgl_matrix_sub_scalar(const KGL_Matrix &a, double s) { return matrix_scalar(a, s, OP_SUB); }
KGL_Matrix kgl_scalar_sub_matrix(double s, const KGL_Matrix &a)
{
    return matrix_scalar(a, s, OP_SCALAR_SUB);
}
KGL_Matrix kgl_matrix_mul_scalar(const KGL_Matrix &a, double s) { return matrix_scalar(a, s, OP_MUL); }
KGL_Matrix kgl_scalar_mul_matrix(double s, const KGL_Matrix &a) { return matrix_scalar(a, s, OP_MUL); }
KGL_Matrix kgl_matrix_div_scalar(const KGL_Matrix &a, double s) { return matrix_scalar(a, s, OP_DIV); }

KGL_IntegerMatrix kgl_integer_matrix_add_scalar(const KGL_IntegerMatrix &a, int s)
{
    return matrix_scalar(a, s, OP_ADD);
}
KGL_IntegerMatrix kgl_scalar_add_integer_matrix(int s, const KGL_IntegerMatrix &a)
{
    return matrix_scalar(a, s, OP_ADD);
}
KGL_IntegerMatrix kgl_integer_matrix_sub_scalar(const KGL_IntegerMatrix &a, int s)
{
    return matrix_scalar(a, s, OP_SUB);
}
KGL_IntegerMatrix kgl_scalar_sub_integer_matrix(int s, const KGL_IntegerMatrix &a)
{
    return matrix_scalar(a, s, OP_SCALAR_SUB);
}
KGL_IntegerMatrix kgl_integer_matrix_mul_scalar(const KGL_IntegerMatrix &a, int s)
{
    return matrix_scalar(a, s, OP_MUL);
}
KGL_IntegerMatrix kgl_scalar_mul_integer_matrix(int s, const KGL_IntegerMatrix &a)
{
    return matrix_scalar(a, s, OP_MUL);
}
KGL_IntegerMatrix kgl_integer_matrix_div_scalar(const KGL_IntegerMatrix &a, int s)
{
    return matrix_scalar(a, s, OP_DIV);
}

template <typename T>
static KGL_NumericVector<T> vector_scalar(const KGL_NumericVector<T> &v, T s, ScalarOp op)
{
    KGL_NumericVector<T> r(v);
    T *e = r.elements;
    switch (op) {
    case OP_ADD:
        for (int i = 0; i < r.count; i++)
            e[i] += s;
        break;
    case OP_SUB:
        for (int i = 0; i < r.count; i++)
            e[i] -= s;
        break;
    case OP_MUL:
        for (int i = 0; i < r.count; i++)
            e[i] *= s;
        break;
    case OP_DIV:
        for (int i = 0; i < r.count; i++)
            e[i] /= s;
        break;
    case OP_SCALAR_SUB:
        for (int i = 0; i < r.count; i++) {
            e[i] *= T(-1);
            e[i] += s;
        }
        break;
    }
    return r;
}

KGL_Vector kgl_vector_add_scalar(const KGL_Vector &v, double s) { return vector_scalar(v, s, OP_ADD); }
KGL_Vector kgl_scalar_add_vector(double s, const KGL_Vector &v) { return vector_scalar(v, s, OP_ADD); }
KGL_Vector kgl_vector_sub_scalar(const KGL_Vector &v, double s) { return vector_scalar(v, s, OP_SUB); }
KGL_Vector kgl_scalar_sub_vector(double s, const KGL_Vector &v) { return vector_scalar(v, s, OP_SCALAR_SUB); }
KGL_Vector kgl_vector_mul_scalar(const KGL_Vector &v, double s) { return vector_scalar(v, s, OP_MUL); }
KGL_Vector kgl_scalar_mul_vector(double s, const KGL_Vector &v) { return vector_scalar(v, s, OP_MUL); }
KGL_Vector kgl_vector_div_scalar(const KGL_Vector &v, double s) { return vector_scalar(v, s, OP_DIV); }

KGL_IntegerVector kgl_integer_vector_add_scalar(const KGL_IntegerVector &v, int s)
{
    return vector_scalar(v, s, OP_ADD);
}
KGL_IntegerVector kgl_scalar_add_integer_vector(int s, const KGL_IntegerVector &v)
{
    return vector_scalar(v, s, OP_ADD);
}
KGL_IntegerVector kgl_integer_vector_sub_scalar(const KGL_IntegerVector &v, int s)
{
    return vector_scalar(v, s, OP_SUB);
}
KGL_IntegerVector kgl_scalar_sub_integer_vector(int s, const KGL_IntegerVector &v)
{
    return vector_scalar(v, s, OP_SCALAR_SUB);
}
KGL_IntegerVector kgl_integer_vector_mul_scalar(const KGL_IntegerVector &v, int s)
{
    return vector_scalar(v, s, OP_MUL);
}
KGL_IntegerVector kgl_scalar_mul_integer_vector(int s, const KGL_IntegerVector &v)
{
    return vector_scalar(v, s, OP_MUL);
}
KGL_IntegerVector kgl_integer_vector_div_scalar(const KGL_IntegerVector &v, int s)
{
    if (s == 0) {
        /* Integer division by 0 would trap; the caller gets its vector back. */
        kgl_console_err("ERROR: Integer division by 0 => vector unchanged\n");
        return KGL_IntegerVector(v);
    }
    return vector_scalar(v, s, OP_DIV);
}

/* ---- Products ----------------------------------------------------------------------------- */

/* sum += x * y unless either factor is exactly 0 (either sign); a NaN takes part. */
template <typename T>
static inline void add_product(T &sum, T x, T y)
{
    if (x == T(0) || y == T(0))
        return;
    sum += x * y;
}

template <typename T>
static KGL_BasicMatrix<T> matrix_product(const KGL_BasicMatrix<T> &a, const KGL_BasicMatrix<T> &b)
{
    KGL_BasicMatrix<T> r;
    r.resize(a.rows, b.cols);
    for (int i = 0; i < r.cols; i++) {
        for (int j = 0; j < r.rows; j++) {
            T sum = T(0);
            for (int k = 0; k < a.cols; k++) {
                const T x = a(j, k);
                if (x == T(0))
                    continue;
                add_product(sum, x, b(k, i));
            }
            r(j, i) = sum;
        }
    }
    return r;
}

KGL_Matrix kgl_matrix_mul(const KGL_Matrix &a, const KGL_Matrix &b) { return matrix_product(a, b); }
KGL_IntegerMatrix kgl_integer_matrix_mul(const KGL_IntegerMatrix &a, const KGL_IntegerMatrix &b)
{
    return matrix_product(a, b);
}

/* A * x.  A sparse row is walked slot by slot up to its first free slot; the solvers
 * call this on their global system every iteration. */
template <typename T>
static KGL_NumericVector<T> matrix_vector_product(const KGL_BasicMatrix<T> &a,
                                                  const KGL_NumericVector<T> &x)
{
    KGL_NumericVector<T> r(a.rows);
    const T *xe = x.elements;
    for (int i = 0; i < a.rows; i++) {
        T sum = T(0);
        if (a.sparse) {
            const long long base = (long long)i * a.bandwidth;
            const int *sc = a.slot_columns.elements + base;
            const T *sv = a.values.elements + base;
            for (int k = 0; k < a.bandwidth && sc[k] != -1; k++) {
                /* Slots outside a band read 0 by value; they hold 0 anyway. */
                if (a.banded && !in_band(a, i, sc[k]))
                    continue;
                add_product(sum, sv[k], xe[sc[k]]);
            }
        } else if (!a.banded) {
            const T *row = a.values.elements + (long long)i * a.cols;
            for (int j = 0; j < a.cols; j++)
                add_product(sum, row[j], xe[j]);
        } else {
            for (int j = 0; j < a.cols; j++)
                add_product(sum, a(i, j), xe[j]);
        }
        r.elements[i] = sum;
    }
    return r;
}

KGL_Vector kgl_matrix_mul_vector(const KGL_Matrix &a, const KGL_Vector &x)
{
    return matrix_vector_product(a, x);
}
KGL_IntegerVector kgl_integer_matrix_mul_vector(const KGL_IntegerMatrix &a, const KGL_IntegerVector &x)
{
    return matrix_vector_product(a, x);
}

template <typename T>
static KGL_NumericVector<T> vector_matrix_product(const KGL_NumericVector<T> &v,
                                                  const KGL_BasicMatrix<T> &m)
{
    KGL_NumericVector<T> r(m.cols);
    for (int i = 0; i < m.cols; i++) {
        T sum = T(0);
        for (int j = 0; j < m.rows; j++)
            add_product(sum, m(j, i), v.elements[j]);
        r.elements[i] = sum;
    }
    return r;
}

KGL_Vector kgl_vector_mul_matrix(const KGL_Vector &v, const KGL_Matrix &m)
{
    return vector_matrix_product(v, m);
}
KGL_IntegerVector kgl_integer_vector_mul_matrix(const KGL_IntegerVector &v, const KGL_IntegerMatrix &m)
{
    return vector_matrix_product(v, m);
}

template <typename T>
static KGL_BasicMatrix<T> outer_product(const KGL_NumericVector<T> &a, const KGL_NumericVector<T> &b)
{
    const int n = a.count;
    KGL_BasicMatrix<T> r(n, n);
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) {
            /* The product itself, not 0 + product: an underflow keeps its sign. */
            const T x = a.elements[i], y = b.elements[j];
            r(i, j) = (x == T(0) || y == T(0)) ? T(0) : y * x;
        }
    return r;
}

KGL_Matrix kgl_vector_outer(const KGL_Vector &a, const KGL_Vector &b) { return outer_product(a, b); }
KGL_IntegerMatrix kgl_integer_vector_outer(const KGL_IntegerVector &a, const KGL_IntegerVector &b)
{
    return outer_product(a, b);
}

double kgl_vector_dot(const KGL_Vector &a, const KGL_Vector &b)
{
    double sum = 0.0;
    for (int i = 0; i < a.count; i++)
        add_product(sum, a.elements[i], b.elements[i]);
    return sum;
}

/* i mod n in 0..n-1 for any sign of i (n > 0). */
static inline int wrap(int i, int n)
{
    const int m = i % n;
    return m < 0 ? m + n : m;
}

KGL_Vector kgl_vector_cross(const KGL_Vector &a, const KGL_Vector &b)
{
    const int n = a.count;
    KGL_Vector c(n);
    const double *ae = a.elements;
    const double *be = b.elements;
    for (int i = 0; i < n; i++) {
        double plus = 0.0, minus = 0.0;
        add_product(plus, ae[wrap(i + 1, n)], be[wrap(i + 2, n)]);
        add_product(minus, ae[wrap(i - 1, n)], be[wrap(i - 2, n)]);
        c.elements[i] = plus - minus;
    }
    return c;
}

/* a = a * b.  The product is a new matrix, so b may be a itself. */
template <typename T>
static KGL_BasicMatrix<T> &matrix_mul_assign(KGL_BasicMatrix<T> &a, const KGL_BasicMatrix<T> &b)
{
    KGL_BasicMatrix<T> product = matrix_product(a, b);
    a = product;
    return a;
}

KGL_Matrix &kgl_matrix_mul_assign(KGL_Matrix &a, const KGL_Matrix &b) { return matrix_mul_assign(a, b); }
KGL_IntegerMatrix &kgl_integer_matrix_mul_assign(KGL_IntegerMatrix &a, const KGL_IntegerMatrix &b)
{
    return matrix_mul_assign(a, b);
}
