/*
 * kgl_sort.h -- ascending sorts of vectors (bubble sort, and qsort with the comparators
 * below), the matrix sort that reorders whole columns by one row or whole rows by one
 * column, the library's string order and the string vector sort with its permutation.
 * Every sort works in place.  Only the matrix sorts report anything: their option and
 * index errors go to standard error, one flushed line each.
 */
#ifndef KGL_SORT_H
#define KGL_SORT_H

#include <string>

#include "kgl_integer_matrix.h"
#include "kgl_matrix.h"
#include "kgl_vector.h"

/* qsort comparator of two ints: 1 if *a > *b, 0 if equal, -1 otherwise. */
int kgl_compare_int(const void *a, const void *b);
/* qsort comparator of two doubles: 1 if *a > *b, 0 if equal, -1 otherwise (also when
 * either is NaN). */
int kgl_compare_double(const void *a, const void *b);

/* Ascending bubble sort: passes over all pairs swap strictly greater neighbours until a
 * pass swaps nothing; stable.  Returns 0. */
int kgl_integer_vector_bubble_sort(KGL_IntegerVector &v);
int kgl_vector_bubble_sort(KGL_Vector &v);

/* Ascending qsort of the element array with kgl_compare_int / kgl_compare_double; equal
 * elements may change order.  Returns 0. */
int kgl_integer_vector_sort(KGL_IntegerVector &v);
int kgl_vector_sort(KGL_Vector &v);

/* Stable bubble sort of a matrix.  Option 'r': whole columns are reordered so that row
 * `index` ascends; 'c': whole rows are reordered so that column `index` ascends.  Returns
 * the number of comparisons made (0 when there are fewer than 2 columns or rows).  An
 * index outside the matrix (negative or too large) writes "Row number is bigger then size
 * of a Matrix" (or "Column number ...") and "\tmax: " with the largest valid index; any
 * other option writes "Wrong option !!!" and the two usage lines; both change nothing and
 * return 0.  Entries move with their storage, so a sparse or banded matrix loses none. */
int kgl_matrix_sort(int index, char option, KGL_Matrix &m);
/* Integer form of kgl_matrix_sort. */
int kgl_integer_matrix_sort(int index, char option, KGL_IntegerMatrix &m);

/* 1 when a sorts before b or equals it, else 0.  Bytes compare as signed 8-bit values
 * (0x80..0xFF before 0x00..0x7F); a prefix sorts first. */
int kgl_string_less_equal(const std::string &a, const std::string &b);

/* Ascending stable bubble sort by kgl_string_less_equal.  Returns 0. */
int kgl_stringvector_sort(KGL_StringVector &names);
/* As kgl_stringvector_sort; index is resized to the count of names and receives the
 * permutation: index[k] is the position, before the sort, of the name now at k.
 * Returns 0. */
int kgl_stringvector_sort_index(KGL_StringVector &names, KGL_IntegerVector &index);

#endif
