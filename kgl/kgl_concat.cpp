/*
 * kgl_concat.cpp -- joins and appends of matrices and vectors.  Templates serve the double
 * and the integer types.  A source that is also the destination is copied first, so the
 * writes never feed back into the reads.
 */
#include "kgl_concat.h"

/* ---- Joins ------------------------------------------------------------------------------ */

/* Sizes r for a join and clears it, so that stored slots or a band of a matrix that
 * already had the size cannot swallow the writes. */
template <typename T>
static void prepare_target(KGL_BasicMatrix<T> &r, int rows, int cols)
{
    // Resizing first and zeroing after is the order that lets a target which already had this
    // shape come out fully cleared.
    r.resize(rows, cols);
    r.zero();
}

// Fills r row by row: row i takes a's columns at 0 .. a.cols-1 and b's at a.cols onward, b read
// only in rows 0 .. a.rows-1. A 2 x 3 a and a 2 x 2 b give a 2 x 5 r with b(1, 0) at r(1, 3).
template <typename T>
static void join_horizontal(const KGL_BasicMatrix<T> &a_in, const KGL_BasicMatrix<T> &b_in,
                            KGL_BasicMatrix<T> &r)
{
    KGL_BasicMatrix<T> a_copy, b_copy;
    // A source that is r is copied before prepare_target clears r, else the loops would read
    // zeros; each source is tested, since r may be a, b or both.
    const KGL_BasicMatrix<T> &a = &a_in == &r ? (a_copy = a_in) : a_in;
    const KGL_BasicMatrix<T> &b = &b_in == &r ? (b_copy = b_in) : b_in;
    // r takes a's row count; rows of b past a.rows are not read.
    prepare_target(r, a.rows, a.cols + b.cols);
    for (int i = 0; i < r.rows; i++) {
        for (int j = 0; j < a.cols; j++)
            r(i, j) = a(i, j);
        for (int j = 0; j < b.cols; j++)
            r(i, a.cols + j) = b(i, j);
    }
}

// Fills r column by column: column j takes a's rows, then b's rows below them. A 2 x 3 a over a 1
// x 3 b gives a 3 x 3 r with b(0, 2) at r(2, 2).
template <typename T>
static void join_vertical(const KGL_BasicMatrix<T> &a_in, const KGL_BasicMatrix<T> &b_in,
                          KGL_BasicMatrix<T> &r)
{
    KGL_BasicMatrix<T> a_copy, b_copy;
    const KGL_BasicMatrix<T> &a = &a_in == &r ? (a_copy = a_in) : a_in;
    const KGL_BasicMatrix<T> &b = &b_in == &r ? (b_copy = b_in) : b_in;
    prepare_target(r, a.rows + b.rows, a.cols);
    for (int j = 0; j < r.cols; j++) {
        for (int i = 0; i < a.rows; i++)
            r(i, j) = a(i, j);
        for (int i = 0; i < b.rows; i++)
            r(a.rows + i, j) = b(i, j);
    }
}

void kgl_matrix_join_horizontal(const KGL_Matrix &a, const KGL_Matrix &b, KGL_Matrix &r)
{
    join_horizontal(a, b, r);
}
void kgl_matrix_join_vertical(const KGL_Matrix &a, const KGL_Matrix &b, KGL_Matrix &r)
{
    join_vertical(a, b, r);
}
void kgl_integer_matrix_join_horizontal(const KGL_IntegerMatrix &a, const KGL_IntegerMatrix &b,
                                        KGL_IntegerMatrix &r)
{
    join_horizontal(a, b, r);
}
void kgl_integer_matrix_join_vertical(const KGL_IntegerMatrix &a, const KGL_IntegerMatrix &b,
                                      KGL_IntegerMatrix &r)
{
    join_vertical(a, b, r);
}

// Row i of r is the pair (u[i], v[i]); the row count comes from u alone, so elements of v past
// u.count are not read. For u of 3 elements, r is 3 x 2 with v[2] at r(2, 1).
template <typename T>
static void pair_to_columns(const KGL_NumericVector<T> &u, const KGL_NumericVector<T> &v,
                            KGL_BasicMatrix<T> &r)
{
    prepare_target(r, u.count, 2);
    for (int i = 0; i < r.rows; i++) {
        r(i, 0) = u.elements[i];
        r(i, 1) = v.elements[i];
    }
}

// The transposed layout: u fills row 0, v row 1, one column per element of u.
template <typename T>
static void pair_to_rows(const KGL_NumericVector<T> &u, const KGL_NumericVector<T> &v,
                         KGL_BasicMatrix<T> &r)
{
    prepare_target(r, 2, u.count);
    for (int i = 0; i < r.cols; i++) {
        r(0, i) = u.elements[i];
        r(1, i) = v.elements[i];
    }
}

void kgl_vector_pair_to_columns(const KGL_Vector &u, const KGL_Vector &v, KGL_Matrix &r)
{
    pair_to_columns(u, v, r);
}
void kgl_vector_pair_to_rows(const KGL_Vector &u, const KGL_Vector &v, KGL_Matrix &r)
{
    pair_to_rows(u, v, r);
}
void kgl_integer_vector_pair_to_columns(const KGL_IntegerVector &u, const KGL_IntegerVector &v,
                                        KGL_IntegerMatrix &r)
{
    pair_to_columns(u, v, r);
}
void kgl_integer_vector_pair_to_rows(const KGL_IntegerVector &u, const KGL_IntegerVector &v,
                                     KGL_IntegerMatrix &r)
{
    pair_to_rows(u, v, r);
}

/* ---- Appends ------------------------------------------------------------------------------ */

/* Appends a's columns (by_rows false) or rows (by_rows true) to m. */
template <typename T>
static void matrix_append(const KGL_BasicMatrix<T> &a_in, KGL_BasicMatrix<T> &m, bool by_rows)
{
    // An empty source leaves m as it is, even when m is empty too.
    if (a_in.rows == 0 || a_in.cols == 0)
        return;
    // An empty destination is replaced by assignment, so it takes the source's storage mode
    // instead of growing from 0 x 0.
    if (m.rows == 0 || m.cols == 0) {
        m = a_in;
        return;
    }
    KGL_BasicMatrix<T> a_copy;
    // Appending m to itself: a is copied before resize_keep changes m, whose old values the loop
    // must read.
    const KGL_BasicMatrix<T> &a = &a_in == &m ? (a_copy = a_in) : a_in;
    // The corner of the new block, taken before the resize: below m's last row for rows, right of
    // its last column for columns.
    const int row0 = by_rows ? m.rows : 0;
    const int col0 = by_rows ? 0 : m.cols;
    // The other dimension grows to the larger of the two. A 2 x 3 m given a 1 x 5 a as rows
    // becomes 3 x 5, a in row 2 and m's new columns 3 .. 4 left 0.
    if (by_rows)
        m.resize_keep(m.rows + a.rows, m.cols > a.cols ? m.cols : a.cols);
    else
        m.resize_keep(m.rows > a.rows ? m.rows : a.rows, m.cols + a.cols);
    for (int i = 0; i < a.rows; i++)
        for (int j = 0; j < a.cols; j++)
            m(row0 + i, col0 + j) = a(i, j);
}

void kgl_matrix_append_columns(const KGL_Matrix &a, KGL_Matrix &m) { matrix_append(a, m, false); }
void kgl_matrix_append_rows(const KGL_Matrix &a, KGL_Matrix &m) { matrix_append(a, m, true); }
void kgl_integer_matrix_append_columns(const KGL_IntegerMatrix &a, KGL_IntegerMatrix &m)
{
    matrix_append(a, m, false);
}
void kgl_integer_matrix_append_rows(const KGL_IntegerMatrix &a, KGL_IntegerMatrix &m)
{
    matrix_append(a, m, true);
}

/* The keeping resize of each vector kind. */
template <typename T>
static void resize_keep(KGL_NumericVector<T> &v, int n)
{
    v.resize_keep(n);
}
// String vectors have their own keeping resize; vector_append reaches it by overload.
static void resize_keep(KGL_StringVector &v, int n)
{
    kgl_stringvector_resize_keep(v, n);
}

template <typename V>
static void vector_append(const V &a, V &v)
{
    // Both counts are read before the resize, so appending v to itself copies exactly its old n
    // elements: (1, 2) becomes (1, 2, 1, 2).
    const int n = a.count;
    const int m = v.count;
    resize_keep(v, m + n);
    /* a is read only after the resize: when a is v, its first n elements are the old ones. */
    for (int i = 0; i < n; i++)
        v.elements[m + i] = a.elements[i];
}

void kgl_vector_append(const KGL_Vector &a, KGL_Vector &v) { vector_append(a, v); }
void kgl_integer_vector_append(const KGL_IntegerVector &a, KGL_IntegerVector &v) { vector_append(a, v); }
void kgl_stringvector_append(const KGL_StringVector &a, KGL_StringVector &v) { vector_append(a, v); }
