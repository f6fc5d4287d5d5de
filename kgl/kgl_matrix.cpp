/*
 * kgl_matrix.cpp -- storage, sizing, band and whole-matrix operations shared by the
 * double and the integer matrix.  Transfers into a sparse target place the source's
 * stored entries slot by slot, so no stored entry is lost to the slot relabelling rule
 * and every free slot keeps the value 0.
 */
#include "kgl_matrix.h"

#include <cstdio>
#include <cstdlib>
#include <type_traits>
#include <utility>

#include "kgl_alloc.h"
#include "kgl_console.h"
#include "kgl_memory_fit.h"

/* The element count of a rows x width storage; a count that does not fit the int element
 * count of a vector cannot be held and ends the program like any failed allocation. */
template <typename E>
static int storage_count(int rows, int width)
{
    const long long n = (long long)rows * (long long)(width > 0 ? width : 0);
    if (!kgl_memory_indexable(n))
        kgl_out_of_memory(n, (long long)sizeof(E));
    return (int)n;
}

/* slots as n free slots (-1 each).  The fill writes every one of them, so the storage
 * comes uncleared: clearing it first would be a second pass over fresh pages. */
static void set_free_slots(KGL_IntegerVector &slots, int n)
{
    if (slots.count != n) {
        free(slots.elements);
        slots.elements = nullptr; /* empty, not freed twice, where the allocation throws */
        slots.count = 0;
        slots.elements = static_cast<int *>(kgl_malloc(n, sizeof(int)));
        slots.count = n > 0 ? n : 0;
    }
    for (int i = 0; i < slots.count; i++)
        slots.elements[i] = -1;
}

template <typename T>
KGL_BasicMatrix<T>::KGL_BasicMatrix()
    : rows(0), cols(0), scratch(T(0)), banded(false), bandwidth(0), sparse(false)
{
}

template <typename T>
KGL_BasicMatrix<T>::KGL_BasicMatrix(int r, int c)
    : rows(0), cols(0), scratch(T(0)), banded(false), bandwidth(0), sparse(false)
{
    if (r > 0 && c > 0)
        resize(r, c);
}

template <typename T>
KGL_BasicMatrix<T>::KGL_BasicMatrix(int r, int c, int bw)
    : rows(0), cols(0), scratch(T(0)), banded(false), bandwidth(0), sparse(false)
{
    if (bw > c) {
        kgl_console_err("WARNING: Bandwidth > # of columns\t=> Changing: Bandwidth = # of "
                        "columns\n");
        bw = c;
    }
    if (bw > 0 && bw != c) {
        sparse = true;
        bandwidth = bw;
    }
    resize(r, c);
}

template <typename T>
KGL_BasicMatrix<T>::KGL_BasicMatrix(const KGL_BasicMatrix &other)
    : rows(0), cols(0), scratch(T(0)), banded(false), bandwidth(0), sparse(false)
{
    if (other.sparse) {
        sparse = true;
        bandwidth = other.bandwidth;
    }
    resize(other.rows, other.cols);
    assign_from(other);
    if (other.banded)
        compute_band();
}

template <typename T>
KGL_BasicMatrix<T>::KGL_BasicMatrix(KGL_BasicMatrix &&other) noexcept
    : rows(other.rows), cols(other.cols), scratch(other.scratch), banded(other.banded),
      slot_columns(std::move(other.slot_columns)), values(std::move(other.values)),
      band_first(std::move(other.band_first)), band_last(std::move(other.band_last)),
      bandwidth(other.bandwidth), sparse(other.sparse)
{
    other.rows = other.cols = 0;
    other.banded = other.sparse = false;
}

template <typename T>
KGL_BasicMatrix<T> &KGL_BasicMatrix<T>::operator=(const KGL_BasicMatrix &other)
{
    if (this == &other)
        return *this;
    const bool mode_changes = sparse != other.sparse ||
                              (other.sparse && bandwidth != other.bandwidth);
    sparse = false;
    drop_band();
    if (other.sparse) {
        sparse = true;
        bandwidth = other.bandwidth;
    }
    if (rows != other.rows || cols != other.cols)
        resize(other.rows, other.cols);
    else if (mode_changes)
        rebuild_storage();
    assign_from(other);
    if (other.banded)
        compute_band();
    return *this;
}

template <typename T>
KGL_BasicMatrix<T> &KGL_BasicMatrix<T>::operator=(KGL_BasicMatrix &&other) noexcept
{
    if (this != &other) {
        std::swap(rows, other.rows);
        std::swap(cols, other.cols);
        std::swap(scratch, other.scratch);
        std::swap(banded, other.banded);
        std::swap(slot_columns, other.slot_columns);
        std::swap(values, other.values);
        std::swap(band_first, other.band_first);
        std::swap(band_last, other.band_last);
        std::swap(bandwidth, other.bandwidth);
        std::swap(sparse, other.sparse);
    }
    return *this;
}

template <typename T>
KGL_BasicMatrix<T>::~KGL_BasicMatrix()
{
}

/* Sizes values (and slots) for the current rows, cols and mode from scratch: all values
 * 0, all slots free. */
template <typename T>
void KGL_BasicMatrix<T>::rebuild_storage()
{
    values.clear();
    slot_columns.clear();
    if (rows == 0)
        return;
    if (sparse) {
        set_free_slots(slot_columns, storage_count<int>(rows, bandwidth));
        values.resize(storage_count<T>(rows, bandwidth));
    } else {
        values.resize(storage_count<T>(rows, cols));
    }
}

template <typename T>
void KGL_BasicMatrix<T>::resize(int r, int c)
{
    if (r == rows && c == cols)
        return;
    if (r <= 0 || c <= 0)
        r = c = 0;
    drop_band();
    rows = r;
    cols = c;
    if (r == 0)
        return;
    /* Storage of a new length comes zeroed from the allocator; zeroing it again would
     * only touch every page of a large matrix once more. */
    if (sparse) {
        const int n = storage_count<T>(r, bandwidth);
        set_free_slots(slot_columns, n);
        const bool kept = values.count == n;
        values.resize(n);
        if (kept)
            values.zero();
    } else {
        const int n = storage_count<T>(r, c);
        const bool kept = values.count == n;
        values.resize(n);
        if (kept)
            values.zero();
    }
}

template <typename T>
void KGL_BasicMatrix<T>::resize_for_overwrite(int r, int c)
{
    if (sparse || (r == rows && c == cols)) {
        resize(r, c);
        return;
    }
    if (r <= 0 || c <= 0) {
        resize(0, 0);
        return;
    }
    drop_band();
    const int n = storage_count<T>(r, c);
    if (values.count != n) {
        free(values.elements);
        values.elements = nullptr; /* empty, not freed twice, where the allocation throws */
        values.count = 0;
        values.elements = static_cast<T *>(kgl_malloc(n, sizeof(T)));
        values.count = n;
    }
    rows = r;
    cols = c;
}

template <typename T>
void KGL_BasicMatrix<T>::set_sparse(int bw)
{
    const bool mode_changes = !sparse || bandwidth != bw;
    sparse = true;
    bandwidth = bw;
    /* A sized matrix must not be sparse without slots that fit its rows. */
    if (rows > 0 && mode_changes) {
        drop_band();
        rebuild_storage();
    }
}

template <typename T>
void KGL_BasicMatrix<T>::zero()
{
    free_slots();
    drop_band();
}

template <typename T>
void KGL_BasicMatrix<T>::destroy()
{
    band_last.clear();
    band_first.clear();
    values.clear();
    slot_columns.clear();
    banded = false;
    rows = cols = 0;
}

/* All values 0 and every sparse slot free; the band stays. */
template <typename T>
void KGL_BasicMatrix<T>::free_slots()
{
    values.zero();
    if (sparse)
        for (int i = 0; i < slot_columns.count; i++)
            slot_columns.elements[i] = -1;
}

template <typename T>
void KGL_BasicMatrix<T>::clear()
{
    slot_columns.clear();
    values.clear();
    band_first.clear();
    band_last.clear();
    banded = false;
    sparse = false;
    rows = cols = 0;
}

template <typename T>
void KGL_BasicMatrix<T>::drop_band()
{
    band_first.clear();
    band_last.clear();
    banded = false;
}

template <typename T>
void KGL_BasicMatrix<T>::compute_band()
{
    drop_band();
    if (rows == 0)
        return;
    band_first.resize(rows);
    band_last.resize(rows);
    const KGL_BasicMatrix &self = *this;
    for (int i = 0; i < rows; i++) {
        bool first_found = false, last_found = false;
        for (int j = 0; j < cols && !(first_found && last_found); j++) {
            /* A NaN counts as nonzero: it is not equal to 0. */
            if (!first_found && !(self(i, j) == T(0))) {
                band_first.elements[i] = j;
                first_found = true;
            }
            if (!last_found && !(self(i, cols - 1 - j) == T(0))) {
                band_last.elements[i] = cols - 1 - j;
                last_found = true;
            }
        }
    }
    banded = true;
}

template <typename T>
KGL_IntegerVector KGL_BasicMatrix<T>::row_columns(int row) const
{
    KGL_IntegerVector result;
    if (!sparse) {
        result.resize(cols);
        for (int j = 0; j < cols; j++)
            result.elements[j] = j;
        return result;
    }
    if (bandwidth <= 0)
        return result;
    const long long base = (long long)row * bandwidth;
    int n = 0;
    for (int k = 0; k < bandwidth; k++)
        if (slot_columns.elements[base + k] != -1)
            n++;
    result.resize(n);
    n = 0;
    for (int k = 0; k < bandwidth; k++)
        if (slot_columns.elements[base + k] != -1)
            result.elements[n++] = slot_columns.elements[base + k];
    return result;
}

/* Takes the first free slot of a sparse row for col (the column is known not to be
 * stored) and returns it, or nullptr when the row is full. */
template <typename T>
static T *take_free_slot(KGL_BasicMatrix<T> &a, int row, int col)
{
    const long long base = (long long)row * a.bandwidth;
    for (int k = 0; k < a.bandwidth; k++) {
        if (a.slot_columns.elements[base + k] == -1) {
            a.slot_columns.elements[base + k] = col;
            return &a.values.elements[base + k];
        }
    }
    return nullptr;
}

/* The slot of a sparse row that holds col, or nullptr. */
template <typename T>
static T *find_slot(KGL_BasicMatrix<T> &a, int row, int col)
{
    const long long base = (long long)row * a.bandwidth;
    for (int k = 0; k < a.bandwidth; k++) {
        const int c = a.slot_columns.elements[base + k];
        if (c == col)
            return &a.values.elements[base + k];
        if (c == -1)
            break;
    }
    return nullptr;
}

/* Writes v into the slot of a sparse row that holds col, else into the first free slot
 * (which then takes col); a full row drops v. */
template <typename T>
static void store_in_slot(KGL_BasicMatrix<T> &a, int row, int col, T v)
{
    T *slot = find_slot(a, row, col);
    if (!slot)
        slot = take_free_slot(a, row, col);
    if (slot)
        *slot = v;
}

/* Calls f(i, j, value) for every stored entry of src in row-major (slot) order. */
template <typename T, typename F>
static void for_each_stored(const KGL_BasicMatrix<T> &src, F f)
{
    for (int i = 0; i < src.rows; i++) {
        if (src.sparse) {
            const long long base = (long long)i * src.bandwidth;
            for (int k = 0; k < src.bandwidth; k++) {
                const int c = src.slot_columns.elements[base + k];
                if (c == -1)
                    break;
                f(i, c, src(i, c));
            }
        } else {
            for (int j = 0; j < src.cols; j++) {
                const T v = src(i, j);
                /* Dense zeros are implicit in a sparse target. */
                if (!(v == T(0)))
                    f(i, j, v);
            }
        }
    }
}

/* Writes src (transposed or not), shifted to start at (r0, c0) of src and limited to
 * nrows x ncols target positions, into this matrix, whose slots are all free.  Dense
 * targets get every position through the element reference; sparse targets get the
 * stored entries only, each in the first free slot of its row. */
template <typename T>
void KGL_BasicMatrix<T>::place_stored_entries(const KGL_BasicMatrix &src, bool transposed,
                                              int r0, int c0, int nrows, int ncols)
{
    if (!sparse) {
        for (int i = 0; i < nrows; i++)
            for (int j = 0; j < ncols; j++)
                (*this)(i, j) = transposed ? src(c0 + j, r0 + i) : src(r0 + i, c0 + j);
        return;
    }
    for_each_stored(src, [&](int si, int sj, T v) {
        int ti = transposed ? sj - r0 : si - r0;
        int tj = transposed ? si - c0 : sj - c0;
        if (ti < 0 || ti >= nrows || tj < 0 || tj >= ncols)
            return;
        if (banded && (tj < band_first.elements[ti] || tj > band_last.elements[ti]))
            return;
        store_in_slot(*this, ti, tj, v);
    });
}

template <typename T>
void KGL_BasicMatrix<T>::assign_from(const KGL_BasicMatrix &other)
{
    /* Clear the target first so positions other does not store read 0. */
    if (sparse || other.sparse)
        free_slots();
    if (!sparse && other.sparse) {
        for_each_stored(other, [&](int i, int j, T v) { (*this)(i, j) = v; });
        return;
    }
    place_stored_entries(other, false, 0, 0, rows, cols);
}

template <typename T>
void KGL_BasicMatrix<T>::identity()
{
    for (int i = 0; i < rows; i++)
        for (int j = 0; j < cols; j++)
            (*this)(i, j) = i == j ? T(1) : T(0);
}

template <typename T>
void KGL_BasicMatrix<T>::resize_keep(int r, int c)
{
    if (r == rows && c == cols)
        return;
    KGL_BasicMatrix old(std::move(*this));
    /* The moved-from matrix keeps no mode; restore it before sizing. */
    sparse = old.sparse;
    bandwidth = old.bandwidth;
    rows = cols = 0;
    resize(r, c);
    zero();
    const int nr = rows < old.rows ? rows : old.rows;
    const int nc = cols < old.cols ? cols : old.cols;
    if (sparse || old.sparse) {
        for_each_stored(old, [&](int i, int j, T v) {
            if (i >= nr || j >= nc)
                return;
            if (sparse)
                store_in_slot(*this, i, j, v);
            else
                (*this)(i, j) = v;
        });
        return;
    }
    for (int i = 0; i < nr; i++)
        for (int j = 0; j < nc; j++)
            (*this)(i, j) = old(i, j);
}

template <typename T>
KGL_BasicMatrix<T> &KGL_BasicMatrix<T>::add_assign(const KGL_BasicMatrix &other)
{
    for (int i = 0; i < rows; i++)
        for (int j = 0; j < cols; j++)
            (*this)(i, j) += other(i, j);
    return *this;
}

template <typename T>
KGL_BasicMatrix<T> &KGL_BasicMatrix<T>::sub_assign(const KGL_BasicMatrix &other)
{
    for (int i = 0; i < rows; i++)
        for (int j = 0; j < cols; j++)
            (*this)(i, j) -= other(i, j);
    return *this;
}

template <typename T>
KGL_BasicMatrix<T> &KGL_BasicMatrix<T>::add_scalar_assign(T x)
{
    for (int i = 0; i < rows; i++)
        for (int j = 0; j < cols; j++)
            (*this)(i, j) += x;
    return *this;
}

template <typename T>
KGL_BasicMatrix<T> &KGL_BasicMatrix<T>::sub_scalar_assign(T x)
{
    for (int i = 0; i < rows; i++)
        for (int j = 0; j < cols; j++)
            (*this)(i, j) -= x;
    return *this;
}

template <typename T>
KGL_BasicMatrix<T> &KGL_BasicMatrix<T>::mul_scalar_assign(T x)
{
    for (int i = 0; i < rows; i++)
        for (int j = 0; j < cols; j++)
            (*this)(i, j) *= x;
    return *this;
}

template <typename T>
KGL_BasicMatrix<T> &KGL_BasicMatrix<T>::div_scalar_assign(T x)
{
    if (std::is_integral<T>::value && x == T(0)) {
        kgl_console_err("ERROR: Integer division by 0 => matrix unchanged\n");
        return *this;
    }
    for (int i = 0; i < rows; i++)
        for (int j = 0; j < cols; j++)
            (*this)(i, j) /= x;
    return *this;
}

template <typename T>
void KGL_BasicMatrix<T>::assign_transpose(const KGL_BasicMatrix &other)
{
    resize(other.cols, other.rows);
    if (sparse) {
        free_slots();
        place_stored_entries(other, true, 0, 0, rows, cols);
        return;
    }
    for (int i = 0; i < rows; i++)
        for (int j = 0; j < cols; j++)
            (*this)(i, j) = other(j, i);
}

template <typename T>
void KGL_BasicMatrix<T>::transpose_self()
{
    /* A dense row or column is stored as its transpose already (a banded one holds 0
     * outside its band). */
    if (!sparse && (rows == 1 || cols == 1)) {
        drop_band();
        std::swap(rows, cols);
        return;
    }
    KGL_BasicMatrix old(*this);
    const int old_rows = rows, old_cols = cols;
    resize(old_cols, old_rows);
    if (sparse) {
        free_slots();
        place_stored_entries(old, true, 0, 0, rows, cols);
        return;
    }
    for (int i = 0; i < old_cols; i++)
        for (int j = 0; j < old_rows; j++)
            (*this)(i, j) = old(j, i);
}

template <typename T>
KGL_BasicMatrix<T> KGL_BasicMatrix<T>::transpose() const
{
    KGL_BasicMatrix result(cols, rows);
    for (int i = 0; i < cols; i++)
        for (int j = 0; j < rows; j++)
            result(i, j) = (*this)(j, i);
    return result;
}

template <typename T>
KGL_BasicMatrix<T> KGL_BasicMatrix<T>::submatrix(int r0, int r1, int c0, int c1) const
{
    KGL_BasicMatrix result(r1 - r0 + 1, c1 - c0 + 1);
    for (int i = 0; i < result.rows; i++)
        for (int j = 0; j < result.cols; j++)
            result(i, j) = (*this)(r0 + i, c0 + j);
    return result;
}

template <typename T>
void KGL_BasicMatrix<T>::set_submatrix(int r0, int r1, int c0, int c1,
                                       const KGL_BasicMatrix &other)
{
    if (r1 < r0 || c1 < c0)
        return;
    if (!sparse) {
        for (int i = 0; r0 + i <= r1; i++)
            for (int k = c0; k <= c1; k++)
                (*this)(r0 + i, k) = other(i, k - c0);
        return;
    }
    /* Sparse target: the columns it already stores take other's values (0 included);
     * then other's stored entries that the target lacks take free slots, so zeros of a
     * dense source never crowd out later columns. */
    auto outside_band = [&](int i, int k) {
        return banded && (k < band_first.elements[i] || k > band_last.elements[i]);
    };
    for (int i = 0; r0 + i <= r1; i++) {
        for (int k = c0; k <= c1; k++) {
            if (outside_band(r0 + i, k))
                continue;
            T *slot = find_slot(*this, r0 + i, k);
            if (slot)
                *slot = other(i, k - c0);
        }
    }
    for_each_stored(other, [&](int si, int sj, T v) {
        const int ti = r0 + si, tj = c0 + sj;
        if (ti > r1 || tj > c1 || outside_band(ti, tj) || find_slot(*this, ti, tj))
            return;
        T *slot = take_free_slot(*this, ti, tj);
        if (slot)
            *slot = v;
    });
}

template struct KGL_BasicMatrix<double>;
template struct KGL_BasicMatrix<int>;
