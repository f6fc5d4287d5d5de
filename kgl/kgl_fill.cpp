/*
 * kgl_fill.cpp -- fills and extremes of matrices and vectors.  Templates serve the double
 * and the integer types.  Comparisons are strict, so a NaN never replaces a running
 * extreme and ties keep the earlier element.
 */
#include "kgl_fill.h"

#include <cmath>
#include <cstdlib>

/* ---- Fills -------------------------------------------------------------------------------- */

template <typename T>
static void matrix_fill(T x, KGL_BasicMatrix<T> &m)
{
    for (int i = 0; i < m.rows; i++)
        for (int j = 0; j < m.cols; j++)
            m(i, j) = x;
}

void kgl_matrix_fill(double x, KGL_Matrix &m) { matrix_fill(x, m); }
void kgl_integer_matrix_fill(int x, KGL_IntegerMatrix &m) { matrix_fill(x, m); }

template <typename T>
static void vector_fill(T x, KGL_NumericVector<T> &v)
{
    for (int i = 0; i < v.count; i++)
        v.elements[i] = x;
}

void kgl_vector_fill(double x, KGL_Vector &v) { vector_fill(x, v); }
void kgl_integer_vector_fill(int x, KGL_IntegerVector &v) { vector_fill(x, v); }

/* A sparse row gets s - 1 positions around its diagonal: `left` columns before it (nearest
 * first) and `right` columns from it on, clipped to the matrix. */
template <typename T>
static void matrix_fill_random(KGL_BasicMatrix<T> &m)
{
    // A dense matrix takes one rand() per position, row by row, converted to T; the sparse branch
    // below places values by the matrix's bandwidth instead.
    if (!m.sparse) {
        for (int i = 0; i < m.rows; i++)
            for (int j = 0; j < m.cols; j++)
                m(i, j) = T(rand());
        return;
    }
    const int s = m.bandwidth;
    // Worked numbers: s = 5 gives h = 2, left = 2 and right = 2, so four columns per row; s = 4
    // gives h = 1, left = 1 and right = 2, so three columns.
    const int h = (s - 1) / 2;
    const int left = h;
    const int right = (s % 2 != 0) ? h : h + 1;
    for (int i = 0; i < m.rows; i++) {
        // Near the top fewer columns lie to the left: row 1 with left = 2 gets lowest = 0, so only
        // column 0 is written.
        const int lowest = i - (i < left ? i : left);
        // Descends from the nearest column; the column test skips left columns that do not exist
        // when the matrix has more rows than columns.
        for (int c = i - 1; c >= lowest; c--)
            if (c < m.cols)
                m(i, c) = T(rand());
        // room stops the right part at the last column: with cols = 10 and right = 2, row 9 has
        // room 1 and writes only column 9; a row at or past cols writes nothing here.
        const int room = m.cols - i;
        const int end = i + (room < right ? room : right);
        for (int c = i; c < end; c++)
            m(i, c) = T(rand());
    }
}

void kgl_matrix_fill_random(KGL_Matrix &m) { matrix_fill_random(m); }
void kgl_integer_matrix_fill_random(KGL_IntegerMatrix &m) { matrix_fill_random(m); }

template <typename T>
static void vector_fill_random(KGL_NumericVector<T> &v)
{
    for (int i = 0; i < v.count; i++)
        v.elements[i] = T(rand());
}

void kgl_vector_fill_random(KGL_Vector &v) { vector_fill_random(v); }
void kgl_integer_vector_fill_random(KGL_IntegerVector &v) { vector_fill_random(v); }

/* ---- Extremes ----------------------------------------------------------------------------- */

static inline int magnitude(int x) { return std::abs(x); }
static inline double magnitude(double x) { return std::fabs(x); }

/* Replaces run by x when x is strictly greater (want_max) or strictly smaller. */
template <typename T>
static inline void keep_extreme(T &run, T x, bool want_max)
{
    if (want_max ? x > run : x < run)
        run = x;
}

template <typename T>
static T vector_extreme(const KGL_NumericVector<T> &v, bool want_max, bool absolute)
{
    // The empty vector returns 0 before element 0 is read.
    if (v.count == 0)
        return T(0);
    // With absolute set, both the start value and each candidate are magnitudes, so the result is
    // a magnitude: for -7, 3, 5 max_abs gives 7 and min_abs gives 3.
    T run = absolute ? magnitude(v.elements[0]) : v.elements[0];
    for (int i = 1; i < v.count; i++)
        keep_extreme(run, absolute ? magnitude(v.elements[i]) : v.elements[i], want_max);
    return run;
}

int kgl_integer_vector_max(const KGL_IntegerVector &v) { return vector_extreme(v, true, false); }
int kgl_integer_vector_min(const KGL_IntegerVector &v) { return vector_extreme(v, false, false); }
int kgl_integer_vector_max_abs(const KGL_IntegerVector &v) { return vector_extreme(v, true, true); }
int kgl_integer_vector_min_abs(const KGL_IntegerVector &v) { return vector_extreme(v, false, true); }
double kgl_vector_max(const KGL_Vector &v) { return vector_extreme(v, true, false); }
double kgl_vector_min(const KGL_Vector &v) { return vector_extreme(v, false, false); }
double kgl_vector_max_abs(const KGL_Vector &v) { return vector_extreme(v, true, true); }
double kgl_vector_min_abs(const KGL_Vector &v) { return vector_extreme(v, false, true); }

template <typename T>
static T matrix_extreme(const KGL_BasicMatrix<T> &m, bool want_max, bool absolute)
{
    /* The element value of the empty matrix is 0. */
    T run = absolute ? magnitude(m(0, 0)) : m(0, 0);
    // The loop visits (0, 0) again; comparing it with itself never replaces run.
    for (int i = 0; i < m.rows; i++)
        for (int j = 0; j < m.cols; j++)
            keep_extreme(run, absolute ? magnitude(m(i, j)) : m(i, j), want_max);
    return run;
}

int kgl_integer_matrix_max(const KGL_IntegerMatrix &m) { return matrix_extreme(m, true, false); }
int kgl_integer_matrix_min(const KGL_IntegerMatrix &m) { return matrix_extreme(m, false, false); }
int kgl_integer_matrix_max_abs(const KGL_IntegerMatrix &m) { return matrix_extreme(m, true, true); }
double kgl_matrix_max(const KGL_Matrix &m) { return matrix_extreme(m, true, false); }
double kgl_matrix_min(const KGL_Matrix &m) { return matrix_extreme(m, false, false); }
double kgl_matrix_max_abs(const KGL_Matrix &m) { return matrix_extreme(m, true, true); }

static double column_extreme(const KGL_Matrix &m, int c, bool want_max)
{
    // A matrix without rows returns 0 without reading column c; the column index itself is not
    // checked.
    if (m.rows == 0)
        return 0.0;
    double run = m(0, c);
    // Row 0 is compared with itself first, which changes nothing.
    for (int i = 0; i < m.rows; i++)
        keep_extreme(run, m(i, c), want_max);
    return run;
}

double kgl_matrix_column_max(const KGL_Matrix &m, int c) { return column_extreme(m, c, true); }
double kgl_matrix_column_min(const KGL_Matrix &m, int c) { return column_extreme(m, c, false); }

// The Euclidean length of row i, read by value across every column: the row (3, 4) gives sqrt(9 +
// 16) = 5.
static double row_norm(const KGL_Matrix &m, int i)
{
    double sum = 0.0;
    for (int j = 0; j < m.cols; j++) {
        const double x = m(i, j);
        sum += x * x;
    }
    return std::sqrt(sum);
}

static double row_norm_extreme(const KGL_Matrix &m, bool want_max)
{
    if (m.rows == 0)
        return 0.0;
    // Row 0's norm starts the run, so each row norm is computed once per call.
    double run = row_norm(m, 0);
    for (int i = 1; i < m.rows; i++)
        keep_extreme(run, row_norm(m, i), want_max);
    return run;
}

double kgl_matrix_max_row_norm(const KGL_Matrix &m) { return row_norm_extreme(m, true); }
double kgl_matrix_min_row_norm(const KGL_Matrix &m) { return row_norm_extreme(m, false); }
