/*
 * kgl_integer_matrix.h -- the operation names of KGL_IntegerMatrix, the matrix of 32-bit
 * integers.  The type and its storage rules are those of kgl_matrix.h (one shared
 * implementation); each name below behaves as its KGL_Matrix counterpart with integer
 * arithmetic.  Division truncates toward zero; a division by 0 leaves the elements
 * unchanged and writes one line to standard error.  The in-place product lives with the
 * other products.
 */
#ifndef KGL_INTEGER_MATRIX_H
#define KGL_INTEGER_MATRIX_H

#include "kgl_matrix.h"

/* The empty dense matrix. */
inline KGL_IntegerMatrix kgl_integer_matrix_construct() { return KGL_IntegerMatrix(); }
/* A dense rows x cols matrix of zeros; the empty matrix unless both are positive. */
inline KGL_IntegerMatrix kgl_integer_matrix_construct_size(int rows, int cols)
{
    return KGL_IntegerMatrix(rows, cols);
}
/* As kgl_matrix_construct_bandwidth, with the same warning line. */
inline KGL_IntegerMatrix kgl_integer_matrix_construct_bandwidth(int rows, int cols, int bandwidth)
{
    return KGL_IntegerMatrix(rows, cols, bandwidth);
}
/* A deep copy (see kgl_matrix_copy). */
inline KGL_IntegerMatrix kgl_integer_matrix_copy(const KGL_IntegerMatrix &other)
{
    return KGL_IntegerMatrix(other);
}
/* Releases all storage; 0 x 0 afterwards, the storage mode stays. */
inline void kgl_integer_matrix_destroy(KGL_IntegerMatrix &a) { a.destroy(); }
/* See kgl_matrix_resize. */
inline void kgl_integer_matrix_resize(KGL_IntegerMatrix &a, int rows, int cols) { a.resize(rows, cols); }
/* See kgl_matrix_set_sparse. */
inline void kgl_integer_matrix_set_sparse(KGL_IntegerMatrix &a, int bandwidth) { a.set_sparse(bandwidth); }
/* Every stored value 0, every sparse slot free, band dropped. */
inline void kgl_integer_matrix_zero(KGL_IntegerMatrix &a) { a.zero(); }
/* Back to the empty dense matrix with all storage released. */
inline void kgl_integer_matrix_clear(KGL_IntegerMatrix &a) { a.clear(); }
/* Computes every row's band (an element counts when it is not 0) and makes a banded. */
inline void kgl_integer_matrix_compute_band(KGL_IntegerMatrix &a) { a.compute_band(); }
/* Ends the banded state. */
inline void kgl_integer_matrix_drop_band(KGL_IntegerMatrix &a) { a.drop_band(); }
/* The banded flag. */
inline bool kgl_integer_matrix_is_banded(const KGL_IntegerMatrix &a) { return a.banded; }
/* The banded flag; when set, also the row's first and last band column. */
inline bool kgl_integer_matrix_row_band(const KGL_IntegerMatrix &a, int row, int &first, int &last)
{
    if (a.banded) {
        first = a.band_first.elements[row];
        last = a.band_last.elements[row];
    }
    return a.banded;
}
/* The columns that row stores (see kgl_matrix_row_columns). */
inline KGL_IntegerVector kgl_integer_matrix_row_columns(const KGL_IntegerMatrix &a, int row)
{
    return a.row_columns(row);
}
/* Element reference: the slot rules of kgl_matrix_ref with the integer 0. */
inline int &kgl_integer_matrix_ref(KGL_IntegerMatrix &a, int row, int col) { return a(row, col); }
/* Element value: 0 for every position that is not stored. */
inline int kgl_integer_matrix_value(const KGL_IntegerMatrix &a, int row, int col) { return a(row, col); }
/* 1 on the main diagonal, 0 elsewhere, at the current size. */
inline void kgl_integer_matrix_identity(KGL_IntegerMatrix &a) { a.identity(); }
/* See kgl_matrix_resize_keep. */
inline void kgl_integer_matrix_resize_keep(KGL_IntegerMatrix &a, int rows, int cols)
{
    a.resize_keep(rows, cols);
}
/* a becomes equal to other; returns a (see kgl_matrix_assign). */
inline KGL_IntegerMatrix &kgl_integer_matrix_assign(KGL_IntegerMatrix &a, const KGL_IntegerMatrix &other)
{
    return a = other;
}
/* a(i, j) += o(i, j) over a's shape; returns a. */
inline KGL_IntegerMatrix &kgl_integer_matrix_add_assign(KGL_IntegerMatrix &a, const KGL_IntegerMatrix &o)
{
    return a.add_assign(o);
}
/* a(i, j) -= o(i, j) over a's shape; returns a. */
inline KGL_IntegerMatrix &kgl_integer_matrix_sub_assign(KGL_IntegerMatrix &a, const KGL_IntegerMatrix &o)
{
    return a.sub_assign(o);
}
/* Every element += x; returns a. */
inline KGL_IntegerMatrix &kgl_integer_matrix_add_scalar_assign(KGL_IntegerMatrix &a, int x)
{
    return a.add_scalar_assign(x);
}
/* Every element -= x; returns a. */
inline KGL_IntegerMatrix &kgl_integer_matrix_sub_scalar_assign(KGL_IntegerMatrix &a, int x)
{
    return a.sub_scalar_assign(x);
}
/* Every element *= x; returns a. */
inline KGL_IntegerMatrix &kgl_integer_matrix_mul_scalar_assign(KGL_IntegerMatrix &a, int x)
{
    return a.mul_scalar_assign(x);
}
/* Every element /= x, truncating toward zero; returns a.  For x = 0 the elements stay
 * as they are and "ERROR: Integer division by 0 => matrix unchanged" goes to standard
 * error. */
inline KGL_IntegerMatrix &kgl_integer_matrix_div_scalar_assign(KGL_IntegerMatrix &a, int x)
{
    return a.div_scalar_assign(x);
}
/* a becomes other's transpose, keeping its own storage mode; other must not be a. */
inline void kgl_integer_matrix_assign_transpose(KGL_IntegerMatrix &a, const KGL_IntegerMatrix &other)
{
    a.assign_transpose(other);
}
/* Transposes a in place. */
inline void kgl_integer_matrix_transpose_self(KGL_IntegerMatrix &a) { a.transpose_self(); }
/* A new dense matrix holding a's transpose. */
inline KGL_IntegerMatrix kgl_integer_matrix_transpose(const KGL_IntegerMatrix &a) { return a.transpose(); }
/* A new dense matrix of rows r0..r1 and columns c0..c1 (bounds included). */
inline KGL_IntegerMatrix kgl_integer_matrix_submatrix(const KGL_IntegerMatrix &a, int r0, int r1,
                                                      int c0, int c1)
{
    return a.submatrix(r0, r1, c0, c1);
}
/* Writes other(0..r1-r0, 0..c1-c0) into rows r0..r1 and columns c0..c1 of a. */
inline void kgl_integer_matrix_set_submatrix(KGL_IntegerMatrix &a, int r0, int r1, int c0, int c1,
                                             const KGL_IntegerMatrix &other)
{
    a.set_submatrix(r0, r1, c0, c1, other);
}

#endif
