/*
 * kgl_builders.h -- small builders and readers shared by the kgl tests: dense and sparse
 * matrices, vectors from value lists, values and stored columns read back as std::vector,
 * facets from points, and element and point checks.  Header-only; every builder returns a
 * value the caller owns.  Values are row-major; a list shorter than rows x cols leaves the
 * rest 0.  Only for tests: checks that belong to one module stay in that module's test.
 */
#ifndef KLS_TEST_KGL_BUILDERS_H
#define KLS_TEST_KGL_BUILDERS_H

#include "kgl_facet.h"
#include "kgl_integer_matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

static const double kNaN = std::numeric_limits<double>::quiet_NaN();
static const double kInf = std::numeric_limits<double>::infinity();

/* ---- matrices ------------------------------------------------------------------------ */

/* A dense rows x cols matrix of T filled row-major from values. */
template <typename T>
inline KGL_BasicMatrix<T> dense_of(int rows, int cols, const std::vector<T> &values)
{
    KGL_BasicMatrix<T> m(rows, cols);
    for (size_t k = 0; k < values.size(); k++)
        m((int)k / cols, (int)k % cols) = values[k];
    return m;
}

/* The solver's pattern: empty, sparse with the given slots per row, sized, zeroed. */
template <typename T>
inline KGL_BasicMatrix<T> sparse_of(int rows, int cols, int slots)
{
    KGL_BasicMatrix<T> m;
    m.set_sparse(slots);
    m.resize(rows, cols);
    m.zero();
    return m;
}

inline KGL_Matrix dense(int rows, int cols, const std::vector<double> &values)
{
    return dense_of(rows, cols, values);
}
inline KGL_IntegerMatrix idense(int rows, int cols, const std::vector<int> &values)
{
    return dense_of(rows, cols, values);
}
inline KGL_Matrix sparse(int rows, int cols, int slots)
{
    return sparse_of<double>(rows, cols, slots);
}
inline KGL_IntegerMatrix isparse(int rows, int cols, int slots)
{
    return sparse_of<int>(rows, cols, slots);
}

/* ---- systems ------------------------------------------------------------------------ */

/* A non-symmetric n x n sparse matrix (6 slots a row) with an irregular profile: rows
 * reaching far left, a column reaching far up (row 2 to column n - 1), stored zeros. */
inline KGL_Matrix irregular_sparse(int n)
{
    KGL_Matrix a = sparse(n, n, 6);
    for (int i = 0; i < n; i++) {
        if (i % 7 == 3)
            a(i, i / 3) = -0.25 * i;
        a(i, i) = 5.0 + std::cos(1.0 * i);
        if (i > 0)
            a(i, i - 1) = -1.5;
        if (i + 2 < n)
            a(i, i + 2) = i % 4 == 0 ? 0.0 : 0.75;
        if (i == 2)
            a(i, n - 1) = 2.0;
    }
    return a;
}

/* ---- vectors ------------------------------------------------------------------------- */

template <typename T>
inline KGL_NumericVector<T> vector_of(const std::vector<T> &values)
{
    KGL_NumericVector<T> v((int)values.size());
    for (size_t i = 0; i < values.size(); i++)
        v[(int)i] = values[i];
    return v;
}

inline KGL_Vector vec(const std::vector<double> &values) { return vector_of(values); }
inline KGL_IntegerVector ivec(const std::vector<int> &values) { return vector_of(values); }

/* ---- reading back -------------------------------------------------------------------- */

template <typename T>
inline std::vector<T> values_of(const KGL_NumericVector<T> &v)
{
    return std::vector<T>(v.elements, v.elements + v.count);
}

/* Every element value, row-major (0 where nothing is stored). */
template <typename T>
inline std::vector<T> values_of(const KGL_BasicMatrix<T> &m)
{
    std::vector<T> out;
    for (int i = 0; i < m.rows; i++)
        for (int j = 0; j < m.cols; j++)
            out.push_back(m(i, j));
    return out;
}

/* The columns a row stores, as kgl_*matrix_row_columns reports them. */
inline std::vector<int> row_columns(const KGL_Matrix &m, int row)
{
    return values_of(kgl_matrix_row_columns(m, row));
}
inline std::vector<int> row_columns(const KGL_IntegerMatrix &m, int row)
{
    return values_of(kgl_integer_matrix_row_columns(m, row));
}

/* Checks the size and every element value against v (row-major). */
template <typename T>
inline void expect_values(const KGL_BasicMatrix<T> &a, int rows, int cols, const std::vector<T> &v)
{
    ASSERT_EQ(a.rows, rows);
    ASSERT_EQ(a.cols, cols);
    for (int i = 0; i < rows; i++)
        for (int j = 0; j < cols; j++)
            EXPECT_EQ(a(i, j), v[(size_t)(i * cols + j)]) << "at (" << i << ", " << j << ")";
}

/* ---- geometry ------------------------------------------------------------------------ */

inline KGL_Facet make_facet(const KGL_Point *points, int n)
{
    KGL_Facet f;
    for (int i = 0; i < n; i++)
        kgl_facet_append_point(f, points[i]);
    return f;
}

/* A facet of n points whose first point has x = tag, so facets can be told apart. */
inline KGL_Facet tagged_facet(double tag, int n)
{
    KGL_Facet f;
    for (int i = 0; i < n; i++)
        kgl_facet_append_point(f, {tag, (double)i, 0});
    return f;
}

inline void expect_point(const KGL_Point &p, double x, double y, double z, double tol = 1e-15)
{
    EXPECT_NEAR(p.x, x, tol);
    EXPECT_NEAR(p.y, y, tol);
    EXPECT_NEAR(p.z, z, tol);
}

inline void expect_point(const KGL_Point &p, const KGL_Point &q, double tol)
{
    expect_point(p, q.x, q.y, q.z, tol);
}

#endif
