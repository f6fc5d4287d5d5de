/*
 * kgl_sort.cpp -- vector, matrix and string sorts.  The matrix sort compares by value and
 * exchanges whole columns or rows in the storage itself (slot labels or row runs for a
 * sparse matrix), so no entry is lost to a full sparse row or to a band; a banded matrix
 * gets its band recomputed afterwards.
 */
#include "kgl_sort.h"

#include <cstdlib>
#include <utility>

#include "kgl_console.h"

/* qsort order of two T: 1 when the first is greater, 0 when equal, else -1 (also when
 * either is NaN). */
template <typename T>
static int compare_values(const void *a, const void *b)
{
    const T x = *static_cast<const T *>(a);
    const T y = *static_cast<const T *>(b);
    if (x > y)
        return 1;
    return x == y ? 0 : -1;
}

int kgl_compare_int(const void *a, const void *b) { return compare_values<int>(a, b); }
int kgl_compare_double(const void *a, const void *b) { return compare_values<double>(a, b); }

template <typename T>
static int vector_bubble_sort(KGL_NumericVector<T> &v)
{
    bool swapped = true;
    while (swapped) {
        swapped = false;
        for (int i = 0; i + 1 < v.count; i++) {
            if (v.elements[i] > v.elements[i + 1]) {
                std::swap(v.elements[i], v.elements[i + 1]);
                swapped = true;
            }
        }
    }
    return 0;
}

int kgl_integer_vector_bubble_sort(KGL_IntegerVector &v) { return vector_bubble_sort(v); }
int kgl_vector_bubble_sort(KGL_Vector &v) { return vector_bubble_sort(v); }

template <typename T>
static int vector_quick_sort(KGL_NumericVector<T> &v, int (*compare)(const void *, const void *))
{
    if (v.count > 1)
        qsort(v.elements, (size_t)v.count, sizeof(T), compare);
    return 0;
}

int kgl_integer_vector_sort(KGL_IntegerVector &v) { return vector_quick_sort(v, kgl_compare_int); }
int kgl_vector_sort(KGL_Vector &v) { return vector_quick_sort(v, kgl_compare_double); }

/* ---- Matrix sort -------------------------------------------------------------------------- */

/* Exchanges columns c and c + 1 in every row. */
template <typename T>
static void swap_columns(KGL_BasicMatrix<T> &m, int c)
{
    for (int i = 0; i < m.rows; i++) {
        if (!m.sparse) {
            T *row = m.values.elements + (long long)i * m.cols;
            std::swap(row[c], row[c + 1]);
            continue;
        }
        int *sc = m.slot_columns.elements + (long long)i * m.bandwidth;
        for (int k = 0; k < m.bandwidth && sc[k] != -1; k++) {
            if (sc[k] == c)
                sc[k] = c + 1;
            else if (sc[k] == c + 1)
                sc[k] = c;
        }
    }
}

/* Exchanges rows r and r + 1 (their whole runs of values, and slots when sparse). */
template <typename T>
static void swap_rows(KGL_BasicMatrix<T> &m, int r)
{
    const int run = m.sparse ? m.bandwidth : m.cols;
    if (run <= 0)
        return;
    T *a = m.values.elements + (long long)r * run;
    for (int k = 0; k < run; k++)
        std::swap(a[k], a[k + run]);
    if (m.sparse) {
        int *s = m.slot_columns.elements + (long long)r * run;
        for (int k = 0; k < run; k++)
            std::swap(s[k], s[k + run]);
    }
}

template <typename T>
static int matrix_sort(int index, char option, KGL_BasicMatrix<T> &m)
{
    const KGL_BasicMatrix<T> &view = m;
    if (option != 'r' && option != 'c') {
        kgl_console_err("Wrong option !!!\n");
        kgl_console_err("\tSort by %d row:\t'r'\n", index);
        kgl_console_err("\tSort by %d column:\t'c'\n", index);
        return 0;
    }
    const bool by_row = option == 'r';
    const int limit = by_row ? m.rows : m.cols;
    if (index < 0 || index >= limit) {
        kgl_console_err("%s number is bigger then size of a Matrix\n", by_row ? "Row" : "Column");
        kgl_console_err("\tmax: %d\n", limit - 1);
        return 0;
    }
    const int n = by_row ? m.cols : m.rows;
    if (n < 2)
        return 0;
    int comparisons = 0;
    bool moved = false;
    bool swapped = true;
    while (swapped) {
        swapped = false;
        for (int i = 0; i + 1 < n; i++) {
            comparisons++;
            const T x = by_row ? view(index, i) : view(i, index);
            const T y = by_row ? view(index, i + 1) : view(i + 1, index);
            if (x > y) {
                if (by_row)
                    swap_columns(m, i);
                else
                    swap_rows(m, i);
                swapped = moved = true;
            }
        }
    }
    if (moved && m.banded)
        m.compute_band();
    return comparisons;
}

int kgl_matrix_sort(int index, char option, KGL_Matrix &m) { return matrix_sort(index, option, m); }
int kgl_integer_matrix_sort(int index, char option, KGL_IntegerMatrix &m)
{
    return matrix_sort(index, option, m);
}

/* ---- Strings ------------------------------------------------------------------------------ */

int kgl_string_less_equal(const std::string &a, const std::string &b)
{
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; i++) {
        /* Signed bytes on every platform: plain char is unsigned on some. */
        const signed char x = static_cast<signed char>(a[i]);
        const signed char y = static_cast<signed char>(b[i]);
        if (x != y)
            return x < y ? 1 : 0;
    }
    return a.size() <= b.size() ? 1 : 0;
}

/* Bubble sort of names; index (when given) is permuted alongside. */
static void string_bubble_sort(KGL_StringVector &names, int *index)
{
    bool swapped = true;
    while (swapped) {
        swapped = false;
        for (int i = 0; i + 1 < names.count; i++) {
            if (!kgl_string_less_equal(names.elements[i], names.elements[i + 1])) {
                names.elements[i].swap(names.elements[i + 1]);
                if (index)
                    std::swap(index[i], index[i + 1]);
                swapped = true;
            }
        }
    }
}

int kgl_stringvector_sort(KGL_StringVector &names)
{
    string_bubble_sort(names, nullptr);
    return 0;
}

int kgl_stringvector_sort_index(KGL_StringVector &names, KGL_IntegerVector &index)
{
    index.resize(names.count);
    for (int i = 0; i < names.count; i++)
        index.elements[i] = i;
    string_bubble_sort(names, index.elements);
    return 0;
}
