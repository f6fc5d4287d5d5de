/*
 * kgl_integer_matrix.h -- the operation names of KGL_IntegerMatrix, the matrix of 32-bit
 * integers.  The type, its storage rules and every operation are those of kgl_matrix.h
 * (one shared implementation, documented there) with integer arithmetic: division
 * truncates toward zero, and a division by 0 leaves the elements unchanged with one line
 * on standard error.  The in-place product lives with the other products.
 */
#ifndef KGL_INTEGER_MATRIX_H
#define KGL_INTEGER_MATRIX_H

#include "kgl_matrix.h"

/* Each kgl_integer_matrix_<name> below is kgl_matrix_<name> of kgl_matrix.h for int
 * elements, documented once there (mostly at the member functions of KGL_BasicMatrix). */
inline KGL_IntegerMatrix kgl_integer_matrix_construct() { return KGL_IntegerMatrix(); }
inline KGL_IntegerMatrix kgl_integer_matrix_construct_size(int rows, int cols)
{
    return KGL_IntegerMatrix(rows, cols);
}
inline KGL_IntegerMatrix kgl_integer_matrix_construct_bandwidth(int rows, int cols, int bandwidth)
{
    return KGL_IntegerMatrix(rows, cols, bandwidth);
}
inline KGL_IntegerMatrix kgl_integer_matrix_copy(const KGL_IntegerMatrix &other)
{
    return KGL_IntegerMatrix(other);
}
inline void kgl_integer_matrix_destroy(KGL_IntegerMatrix &a) { a.destroy(); }
inline void kgl_integer_matrix_resize(KGL_IntegerMatrix &a, int rows, int cols) { a.resize(rows, cols); }
inline void kgl_integer_matrix_set_sparse(KGL_IntegerMatrix &a, int bandwidth) { a.set_sparse(bandwidth); }
inline void kgl_integer_matrix_zero(KGL_IntegerMatrix &a) { a.zero(); }
inline void kgl_integer_matrix_clear(KGL_IntegerMatrix &a) { a.clear(); }
inline void kgl_integer_matrix_compute_band(KGL_IntegerMatrix &a) { a.compute_band(); }
inline void kgl_integer_matrix_drop_band(KGL_IntegerMatrix &a) { a.drop_band(); }
inline bool kgl_integer_matrix_is_banded(const KGL_IntegerMatrix &a) { return a.banded; }
inline bool kgl_integer_matrix_row_band(const KGL_IntegerMatrix &a, int row, int &first, int &last)
{
    if (a.banded) {
        first = a.band_first.elements[row];
        last = a.band_last.elements[row];
    }
    return a.banded;
}
inline KGL_IntegerVector kgl_integer_matrix_row_columns(const KGL_IntegerMatrix &a, int row)
{
    return a.row_columns(row);
}
inline int &kgl_integer_matrix_ref(KGL_IntegerMatrix &a, int row, int col) { return a(row, col); }
inline int kgl_integer_matrix_value(const KGL_IntegerMatrix &a, int row, int col) { return a(row, col); }
inline void kgl_integer_matrix_identity(KGL_IntegerMatrix &a) { a.identity(); }
inline void kgl_integer_matrix_resize_keep(KGL_IntegerMatrix &a, int rows, int cols)
{
    a.resize_keep(rows, cols);
}
inline KGL_IntegerMatrix &kgl_integer_matrix_assign(KGL_IntegerMatrix &a, const KGL_IntegerMatrix &other)
{
    return a = other;
}
inline KGL_IntegerMatrix &kgl_integer_matrix_add_assign(KGL_IntegerMatrix &a, const KGL_IntegerMatrix &o)
{
    return a.add_assign(o);
}
inline KGL_IntegerMatrix &kgl_integer_matrix_sub_assign(KGL_IntegerMatrix &a, const KGL_IntegerMatrix &o)
{
    return a.sub_assign(o);
}
inline KGL_IntegerMatrix &kgl_integer_matrix_add_scalar_assign(KGL_IntegerMatrix &a, int x)
{
    return a.add_scalar_assign(x);
}
inline KGL_IntegerMatrix &kgl_integer_matrix_sub_scalar_assign(KGL_IntegerMatrix &a, int x)
{
    return a.sub_scalar_assign(x);
}
inline KGL_IntegerMatrix &kgl_integer_matrix_mul_scalar_assign(KGL_IntegerMatrix &a, int x)
{
    return a.mul_scalar_assign(x);
}
inline KGL_IntegerMatrix &kgl_integer_matrix_div_scalar_assign(KGL_IntegerMatrix &a, int x)
{
    return a.div_scalar_assign(x);
}
inline void kgl_integer_matrix_assign_transpose(KGL_IntegerMatrix &a, const KGL_IntegerMatrix &other)
{
    a.assign_transpose(other);
}
inline void kgl_integer_matrix_transpose_self(KGL_IntegerMatrix &a) { a.transpose_self(); }
inline KGL_IntegerMatrix kgl_integer_matrix_transpose(const KGL_IntegerMatrix &a) { return a.transpose(); }
inline KGL_IntegerMatrix kgl_integer_matrix_submatrix(const KGL_IntegerMatrix &a, int r0, int r1,
                                                      int c0, int c1)
{
    return a.submatrix(r0, r1, c0, c1);
}
inline void kgl_integer_matrix_set_submatrix(KGL_IntegerMatrix &a, int r0, int r1, int c0, int c1,
                                             const KGL_IntegerMatrix &other)
{
    a.set_submatrix(r0, r1, c0, c1, other);
}

#endif
