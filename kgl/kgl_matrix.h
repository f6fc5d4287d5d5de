/*
 * kgl_matrix.h -- matrices of doubles (KGL_Matrix) and of 32-bit integers
 * (KGL_IntegerMatrix) in dense, banded or fixed-slot sparse storage; one implementation
 * serves both element types so their slot rules cannot drift apart.
 * Indices are 0-based and unchecked; callers keep them in range.  Element access A(i, j)
 * of an entry the storage does not hold yields the matrix's scratch element.  The storage
 * mode is chosen on the empty matrix, before the resize that sizes it.
 * The integer operation names are in kgl_integer_matrix.h; products, inverses and solvers
 * live in their own modules (kgl_lu.h and its neighbours).
 */
#ifndef KGL_MATRIX_H
#define KGL_MATRIX_H

#include "kgl_vector.h"

template <typename T>
struct KGL_BasicMatrix {
    int rows;
    int cols;                       /* rows and cols are both 0 or both positive */
    T scratch;                      /* handed out for positions that are not stored */
    bool banded;                    /* each row limited to band_first..band_last */
    KGL_IntegerVector slot_columns; /* sparse: rows * bandwidth columns, -1 = free slot */
    KGL_NumericVector<T> values;    /* dense: rows * cols; sparse: rows * bandwidth */
    KGL_IntegerVector band_first;
    KGL_IntegerVector band_last;
    int bandwidth;                  /* sparse: slots per row */
    bool sparse;

    /* The empty dense matrix. */
    KGL_BasicMatrix();
    /* A dense rows x cols matrix of zeros; empty unless both are positive. */
    KGL_BasicMatrix(int rows, int cols);
    /* Dense, or sparse with bandwidth slots per row when 0 < bandwidth < cols; a
     * bandwidth above cols writes a warning to standard error and is cut to cols. */
    KGL_BasicMatrix(int rows, int cols, int bandwidth);
    /* Deep copy (see kgl_matrix_copy). */
    KGL_BasicMatrix(const KGL_BasicMatrix &other);
    /* Takes other's storage; other is left the empty dense matrix. */
    KGL_BasicMatrix(KGL_BasicMatrix &&other) noexcept;
    /* See kgl_matrix_assign. */
    KGL_BasicMatrix &operator=(const KGL_BasicMatrix &other);
    /* Exchanges the contents of the two matrices. */
    KGL_BasicMatrix &operator=(KGL_BasicMatrix &&other) noexcept;
    /* Releases all storage. */
    ~KGL_BasicMatrix();

    /* Element reference: every write goes through it.  On a sparse matrix a new column
     * takes the row's first free slot, or relabels the slot before it when that slot
     * holds 0.  A position outside a row's band, or a new column of a full sparse row,
     * yields scratch set to 0: a read gives 0 and a write is lost. */
    inline T &operator()(int row, int col);
    /* Element value: 0 for every position that is not stored; never changes the matrix. */
    inline T operator()(int row, int col) const;

    /* New size; values are 0 after a resize that changes the size, kept otherwise. */
    void resize(int rows, int cols);
    /* Makes the matrix sparse with bandwidth slots per row.  Meant for the empty matrix;
     * a sized matrix whose mode or bandwidth changes is rebuilt with all slots free. */
    void set_sparse(int bandwidth);
    /* Every stored value 0, every slot free, band dropped. */
    void zero();
    /* Back to the empty dense matrix, storage released; the bandwidth stays. */
    void clear();
    /* Size 0 x 0, all storage released, not banded; the storage mode stays. */
    void destroy();
    /* Computes each row's band from the current values (read by value, so no sparse slot
     * is taken) and makes the matrix banded; a row of zeros gets the band 0..0. */
    void compute_band();
    /* Ends the banded state. */
    void drop_band();
    /* The columns that row stores: slot order for sparse, 0..cols-1 for dense. */
    KGL_IntegerVector row_columns(int row) const;
    /* 1 on the main diagonal, 0 elsewhere, at the current size. */
    void identity();
    /* New size keeping the overlapping top-left block; the rest is 0. */
    void resize_keep(int rows, int cols);
    KGL_BasicMatrix &add_assign(const KGL_BasicMatrix &other);
    KGL_BasicMatrix &sub_assign(const KGL_BasicMatrix &other);
    KGL_BasicMatrix &add_scalar_assign(T x);
    KGL_BasicMatrix &sub_scalar_assign(T x);
    KGL_BasicMatrix &mul_scalar_assign(T x);
    KGL_BasicMatrix &div_scalar_assign(T x);
    /* The matrix becomes other's transpose, keeping its own storage mode. */
    void assign_transpose(const KGL_BasicMatrix &other);
    /* Transposes in place. */
    void transpose_self();
    /* A new dense matrix holding the transpose. */
    KGL_BasicMatrix transpose() const;
    /* A new dense matrix of rows r0..r1 and columns c0..c1 (bounds included); empty when
     * either range is empty. */
    KGL_BasicMatrix submatrix(int r0, int r1, int c0, int c1) const;
    /* Writes other(0..r1-r0, 0..c1-c0) into rows r0..r1 and columns c0..c1. */
    void set_submatrix(int r0, int r1, int c0, int c1, const KGL_BasicMatrix &other);

private:
    void rebuild_storage();
    void free_slots();
    void assign_from(const KGL_BasicMatrix &other);
    void place_stored_entries(const KGL_BasicMatrix &src, bool transposed, int r0, int c0,
                              int nrows, int ncols);
};

typedef KGL_BasicMatrix<double> KGL_Matrix;
typedef KGL_BasicMatrix<int> KGL_IntegerMatrix;

template <typename T>
inline T &KGL_BasicMatrix<T>::operator()(int row, int col)
{
    if (banded && (col < band_first.elements[row] || col > band_last.elements[row])) {
        scratch = T(0);
        return scratch;
    }
    if (!sparse)
        return values.elements[(long long)row * cols + col];
    const long long base = (long long)row * bandwidth;
    int *sc = slot_columns.elements;
    for (int k = 0; k < bandwidth; k++) {
        const long long s = base + k;
        if (sc[s] == col)
            return values.elements[s];
        if (sc[s] == -1) {
            if (k > 0 && values.elements[s - 1] == T(0)) {
                sc[s - 1] = col;
                return values.elements[s - 1];
            }
            sc[s] = col;
            return values.elements[s];
        }
    }
    /* Full row: the write is lost, and a read must see 0, not an earlier lost write. */
    scratch = T(0);
    return scratch;
}

template <typename T>
inline T KGL_BasicMatrix<T>::operator()(int row, int col) const
{
    if (rows == 0 && cols == 0)
        return T(0);
    if (banded && (col < band_first.elements[row] || col > band_last.elements[row]))
        return T(0);
    if (sparse) {
        const long long base = (long long)row * bandwidth;
        for (int k = 0; k < bandwidth; k++)
            if (slot_columns.elements[base + k] == col)
                return values.elements[base + k];
        return T(0);
    }
    return values.elements[(long long)row * cols + col];
}

/* ---- KGL_Matrix names ---------------------------------------------------------------- */

/* The empty dense matrix. */
inline KGL_Matrix kgl_matrix_construct() { return KGL_Matrix(); }
/* A dense rows x cols matrix (zeros); the empty matrix unless both are positive. */
inline KGL_Matrix kgl_matrix_construct_size(int rows, int cols) { return KGL_Matrix(rows, cols); }
/* Dense, or sparse with bandwidth slots when 0 < bandwidth < cols; a bandwidth above cols
 * writes "WARNING: Bandwidth > # of columns\t=> Changing: Bandwidth = # of columns" to
 * standard error and becomes cols. */
inline KGL_Matrix kgl_matrix_construct_bandwidth(int rows, int cols, int bandwidth)
{
    return KGL_Matrix(rows, cols, bandwidth);
}
/* A deep copy: other's size, mode, bandwidth and values (band recomputed).  A sparse
 * copy holds the stored entries of each row in their slot order. */
inline KGL_Matrix kgl_matrix_copy(const KGL_Matrix &other) { return KGL_Matrix(other); }
/* Releases all storage; the matrix is 0 x 0 afterwards and keeps its storage mode. */
inline void kgl_matrix_destroy(KGL_Matrix &a) { a.destroy(); }
/* New size; same size: nothing happens.  Otherwise the band is dropped, sparse slots are
 * all free and the values are 0; a 0 in either count gives the empty matrix. */
inline void kgl_matrix_resize(KGL_Matrix &a, int rows, int cols) { a.resize(rows, cols); }
/* Makes a sparse with bandwidth slots per row; called on the empty matrix before the
 * resize that sizes it. */
inline void kgl_matrix_set_sparse(KGL_Matrix &a, int bandwidth) { a.set_sparse(bandwidth); }
/* Every stored value 0, every sparse slot free, band dropped. */
inline void kgl_matrix_zero(KGL_Matrix &a) { a.zero(); }
/* Back to the empty dense matrix with all storage released. */
inline void kgl_matrix_clear(KGL_Matrix &a) { a.clear(); }
/* Computes every row's band from the current values and makes a banded. */
inline void kgl_matrix_compute_band(KGL_Matrix &a) { a.compute_band(); }
/* Ends the banded state. */
inline void kgl_matrix_drop_band(KGL_Matrix &a) { a.drop_band(); }
/* The banded flag. */
inline bool kgl_matrix_is_banded(const KGL_Matrix &a) { return a.banded; }
/* The banded flag; when set, also the row's first and last band column (otherwise first
 * and last are left untouched). */
inline bool kgl_matrix_row_band(const KGL_Matrix &a, int row, int &first, int &last)
{
    if (a.banded) {
        first = a.band_first.elements[row];
        last = a.band_last.elements[row];
    }
    return a.banded;
}
/* The columns that row stores: for a sparse row its occupied slots in slot order, for a
 * dense row 0 .. cols-1. */
inline KGL_IntegerVector kgl_matrix_row_columns(const KGL_Matrix &a, int row)
{
    return a.row_columns(row);
}
/* Element reference (see KGL_BasicMatrix::operator()). */
inline double &kgl_matrix_ref(KGL_Matrix &a, int row, int col) { return a(row, col); }
/* Element value (see KGL_BasicMatrix::operator() const). */
inline double kgl_matrix_value(const KGL_Matrix &a, int row, int col) { return a(row, col); }
/* 1 on the main diagonal, 0 elsewhere, at the current size. */
inline void kgl_matrix_identity(KGL_Matrix &a) { a.identity(); }
/* New size keeping the overlapping top-left block, 0 elsewhere; mode and bandwidth stay,
 * the band is dropped. */
inline void kgl_matrix_resize_keep(KGL_Matrix &a, int rows, int cols) { a.resize_keep(rows, cols); }
/* a becomes equal to other (size, mode, bandwidth, values, band recomputed); returns a. */
inline KGL_Matrix &kgl_matrix_assign(KGL_Matrix &a, const KGL_Matrix &other) { return a = other; }
/* a(i, j) += o(i, j) over a's shape, through the element reference; returns a. */
inline KGL_Matrix &kgl_matrix_add_assign(KGL_Matrix &a, const KGL_Matrix &o) { return a.add_assign(o); }
/* a(i, j) -= o(i, j) over a's shape, through the element reference; returns a. */
inline KGL_Matrix &kgl_matrix_sub_assign(KGL_Matrix &a, const KGL_Matrix &o) { return a.sub_assign(o); }
/* Every element += x; returns a. */
inline KGL_Matrix &kgl_matrix_add_scalar_assign(KGL_Matrix &a, double x) { return a.add_scalar_assign(x); }
/* Every element -= x; returns a. */
inline KGL_Matrix &kgl_matrix_sub_scalar_assign(KGL_Matrix &a, double x) { return a.sub_scalar_assign(x); }
/* Every element *= x; returns a. */
inline KGL_Matrix &kgl_matrix_mul_scalar_assign(KGL_Matrix &a, double x) { return a.mul_scalar_assign(x); }
/* Every element /= x (a true division: 0 gives the IEEE infinities or NaN); returns a. */
inline KGL_Matrix &kgl_matrix_div_scalar_assign(KGL_Matrix &a, double x) { return a.div_scalar_assign(x); }
/* a becomes other's transpose; a keeps its storage mode and bandwidth.  other must not
 * be a itself (kgl_matrix_transpose_self is for that). */
inline void kgl_matrix_assign_transpose(KGL_Matrix &a, const KGL_Matrix &other) { a.assign_transpose(other); }
/* Transposes a in place; a keeps its storage mode. */
inline void kgl_matrix_transpose_self(KGL_Matrix &a) { a.transpose_self(); }
/* A new dense matrix holding a's transpose. */
inline KGL_Matrix kgl_matrix_transpose(const KGL_Matrix &a) { return a.transpose(); }
/* A new dense matrix of rows r0..r1 and columns c0..c1 of a (bounds included); empty when
 * either range is empty. */
inline KGL_Matrix kgl_matrix_submatrix(const KGL_Matrix &a, int r0, int r1, int c0, int c1)
{
    return a.submatrix(r0, r1, c0, c1);
}
/* Writes other(0..r1-r0, 0..c1-c0) into rows r0..r1 and columns c0..c1 of a; nothing
 * happens when r1 < r0 or c1 < c0. */
inline void kgl_matrix_set_submatrix(KGL_Matrix &a, int r0, int r1, int c0, int c1,
                                     const KGL_Matrix &other)
{
    a.set_submatrix(r0, r1, c0, c1, other);
}

#endif
