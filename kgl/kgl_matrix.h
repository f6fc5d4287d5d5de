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
    /* Dense, or sparse with bandwidth slots per row when 0 < bandwidth < cols.  A
     * bandwidth above cols writes "WARNING: Bandwidth > # of columns\t=> Changing:
     * Bandwidth = # of columns" to standard error and becomes cols. */
    KGL_BasicMatrix(int rows, int cols, int bandwidth);
    /* A deep copy: other's size, mode, bandwidth and values (band recomputed).  A sparse
     * copy holds the stored entries of each row in their slot order. */
    KGL_BasicMatrix(const KGL_BasicMatrix &other);
    /* Takes other's storage; other is left the empty dense matrix. */
    KGL_BasicMatrix(KGL_BasicMatrix &&other) noexcept;
    /* The matrix becomes equal to other (size, mode, bandwidth, values, band
     * recomputed); returns it. */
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

    /* New size; same size: nothing happens.  Otherwise the band is dropped, sparse slots
     * are all free and the values are 0; a 0 in either count gives the empty matrix. */
    void resize(int rows, int cols);
    /* As resize, for a dense matrix whose every element the caller writes before it
     * reads it: storage of a new length is not cleared, so its values are unspecified
     * until written (clearing would only add a pass over fresh memory).  Same size:
     * nothing happens.  A sparse matrix is resized as by resize. */
    void resize_for_overwrite(int rows, int cols);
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
     * is taken; an element counts when it is not 0, a NaN included) and makes the matrix
     * banded; a row of zeros gets the band 0..0. */
    void compute_band();
    /* Ends the banded state. */
    void drop_band();
    /* The columns that row stores: for a sparse row its occupied slots in slot order,
     * for a dense row 0 .. cols-1. */
    KGL_IntegerVector row_columns(int row) const;
    /* 1 on the main diagonal, 0 elsewhere, at the current size. */
    void identity();
    /* New size keeping the overlapping top-left block, 0 elsewhere; mode and bandwidth
     * stay, the band is dropped. */
    void resize_keep(int rows, int cols);
    /* A(i, j) += other(i, j) over A's shape, through the element reference; returns A. */
    KGL_BasicMatrix &add_assign(const KGL_BasicMatrix &other);
    /* A(i, j) -= other(i, j) over A's shape, through the element reference; returns A. */
    KGL_BasicMatrix &sub_assign(const KGL_BasicMatrix &other);
    /* Every element += x; returns A. */
    KGL_BasicMatrix &add_scalar_assign(T x);
    /* Every element -= x; returns A. */
    KGL_BasicMatrix &sub_scalar_assign(T x);
    /* Every element *= x; returns A. */
    KGL_BasicMatrix &mul_scalar_assign(T x);
    /* Every element /= x; returns A.  Doubles: a true division (0 gives the IEEE
     * infinities or NaN).  Integers: truncation toward zero; for x = 0 the elements stay
     * as they are and "ERROR: Integer division by 0 => matrix unchanged" goes to
     * standard error. */
    KGL_BasicMatrix &div_scalar_assign(T x);
    /* The matrix becomes other's transpose, keeping its own storage mode and bandwidth.
     * other must not be the matrix itself (transpose_self is for that). */
    void assign_transpose(const KGL_BasicMatrix &other);
    /* Transposes in place; the storage mode stays. */
    void transpose_self();
    /* A new dense matrix holding the transpose. */
    KGL_BasicMatrix transpose() const;
    /* A new dense matrix of rows r0..r1 and columns c0..c1 (bounds included); empty when
     * either range is empty. */
    KGL_BasicMatrix submatrix(int r0, int r1, int c0, int c1) const;
    /* Writes other(0..r1-r0, 0..c1-c0) into rows r0..r1 and columns c0..c1; nothing
     * happens when r1 < r0 or c1 < c0.  Into a sparse matrix only other's stored entries
     * are placed, so no entry is lost to the slot relabelling rule. */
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

/* ---- KGL_Matrix names ----------------------------------------------------------------
 * Each kgl_matrix_<name> below without a comment of its own is the member <name> of
 * KGL_BasicMatrix (kgl_matrix_destroy is destroy, kgl_matrix_assign_transpose is
 * assign_transpose, ...), applied to its first argument and documented once, there. */

/* The empty dense matrix. */
inline KGL_Matrix kgl_matrix_construct() { return KGL_Matrix(); }
/* The constructor (rows, cols). */
inline KGL_Matrix kgl_matrix_construct_size(int rows, int cols) { return KGL_Matrix(rows, cols); }
/* The constructor (rows, cols, bandwidth). */
inline KGL_Matrix kgl_matrix_construct_bandwidth(int rows, int cols, int bandwidth)
{
    return KGL_Matrix(rows, cols, bandwidth);
}
/* The copy constructor. */
inline KGL_Matrix kgl_matrix_copy(const KGL_Matrix &other) { return KGL_Matrix(other); }
inline void kgl_matrix_destroy(KGL_Matrix &a) { a.destroy(); }
inline void kgl_matrix_resize(KGL_Matrix &a, int rows, int cols) { a.resize(rows, cols); }
inline void kgl_matrix_set_sparse(KGL_Matrix &a, int bandwidth) { a.set_sparse(bandwidth); }
inline void kgl_matrix_zero(KGL_Matrix &a) { a.zero(); }
inline void kgl_matrix_clear(KGL_Matrix &a) { a.clear(); }
inline void kgl_matrix_compute_band(KGL_Matrix &a) { a.compute_band(); }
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
inline KGL_IntegerVector kgl_matrix_row_columns(const KGL_Matrix &a, int row)
{
    return a.row_columns(row);
}
/* The element reference A(row, col) (KGL_BasicMatrix::operator()). */
inline double &kgl_matrix_ref(KGL_Matrix &a, int row, int col) { return a(row, col); }
/* The element value A(row, col) of a const matrix (KGL_BasicMatrix::operator() const). */
inline double kgl_matrix_value(const KGL_Matrix &a, int row, int col) { return a(row, col); }
inline void kgl_matrix_identity(KGL_Matrix &a) { a.identity(); }
inline void kgl_matrix_resize_keep(KGL_Matrix &a, int rows, int cols) { a.resize_keep(rows, cols); }
/* The copy assignment a = other; returns a. */
inline KGL_Matrix &kgl_matrix_assign(KGL_Matrix &a, const KGL_Matrix &other) { return a = other; }
inline KGL_Matrix &kgl_matrix_add_assign(KGL_Matrix &a, const KGL_Matrix &o) { return a.add_assign(o); }
inline KGL_Matrix &kgl_matrix_sub_assign(KGL_Matrix &a, const KGL_Matrix &o) { return a.sub_assign(o); }
inline KGL_Matrix &kgl_matrix_add_scalar_assign(KGL_Matrix &a, double x) { return a.add_scalar_assign(x); }
inline KGL_Matrix &kgl_matrix_sub_scalar_assign(KGL_Matrix &a, double x) { return a.sub_scalar_assign(x); }
inline KGL_Matrix &kgl_matrix_mul_scalar_assign(KGL_Matrix &a, double x) { return a.mul_scalar_assign(x); }
inline KGL_Matrix &kgl_matrix_div_scalar_assign(KGL_Matrix &a, double x) { return a.div_scalar_assign(x); }
inline void kgl_matrix_assign_transpose(KGL_Matrix &a, const KGL_Matrix &other) { a.assign_transpose(other); }
inline void kgl_matrix_transpose_self(KGL_Matrix &a) { a.transpose_self(); }
inline KGL_Matrix kgl_matrix_transpose(const KGL_Matrix &a) { return a.transpose(); }
inline KGL_Matrix kgl_matrix_submatrix(const KGL_Matrix &a, int r0, int r1, int c0, int c1)
{
    return a.submatrix(r0, r1, c0, c1);
}
inline void kgl_matrix_set_submatrix(KGL_Matrix &a, int r0, int r1, int c0, int c1,
                                     const KGL_Matrix &other)
{
    a.set_submatrix(r0, r1, c0, c1, other);
}

/* Calls take(column, value) for the stored entries of row i: a sparse row's occupied
 * slots in slot order (those before its first free slot), every column of a dense row.
 * The band is not applied. */
template <typename Take>
inline void kgl_matrix_walk_stored(const KGL_Matrix &a, int i, Take take)
{
    if (a.sparse) {
        const long long base = (long long)i * a.bandwidth;
        const int *columns = a.slot_columns.elements + base;
        const double *values = a.values.elements + base;
        for (int k = 0; k < a.bandwidth && columns[k] != -1; k++)
            take(columns[k], values[k]);
    } else {
        const double *values = a.values.elements + (long long)i * a.cols;
        for (int k = 0; k < a.cols; k++)
            take(k, values[k]);
    }
}

#endif
