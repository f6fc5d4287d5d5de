/*
 * kfl_kvfm.h -- the view-factor matrix file (.kvfm) and the sparse rows it carries, as
 * free functions over plain vectors so that every matrix type of the system shares one
 * reader, one writer and one set of row queries.  Layout (binary, little-endian, no
 * header): int32 patch count P; per row an int32 entry count n, n int32 columns, n
 * float64 factors; then an int32 face count N and N int32 patch numbers.  Row arrays
 * are allocated with new[] (kfl_kvfm_rows_new), P entries, null when P <= 0.  Row and
 * column indices of the queries are unchecked.
 */
#ifndef KFL_KVFM_H
#define KFL_KVFM_H

#include <string>

#include "kgl_vector.h"

/* New row arrays of patch_count empty column and value vectors into columns and values;
 * both null when patch_count <= 0.  The previous arrays are not freed. */
void kfl_kvfm_rows_new(int patch_count, KGL_IntegerVector *&columns, KGL_Vector *&values);

/* Frees both row arrays (delete[]) and sets them to null. */
void kfl_kvfm_rows_free(KGL_IntegerVector *&columns, KGL_Vector *&values);

/* The factor of the first entry of the row whose column equals column (linear scan in
 * stored order); 0 when the row holds no such entry. */
double kfl_kvfm_row_get(const KGL_IntegerVector &columns, const KGL_Vector &values,
                        int column);

/* The sum of the row's factors in stored order; 0 for an empty row. */
double kfl_kvfm_row_sum(const KGL_Vector &values);

/* The running maximum of the row's factors starting from 0 (an empty row, or one of
 * factors <= 0, gives 0). */
double kfl_kvfm_row_max(const KGL_Vector &values);

/* The running maximum over rows 0 .. patch_count - 1 starting from 0; 0 when
 * patch_count <= 0. */
double kfl_kvfm_rows_max(int patch_count, const KGL_Vector *values);

/* Writes a .kvfm file to path safely (kfl_file_write_safely: a temporary file beside
 * it, renamed over path on success): patch_count, every row's n = columns[r].count (0 for null arrays), its n columns and the
 * first n of values[r] (which must hold at least n), then facet_count and the first
 * facet_count entries of facet_patch.  Returns 0; 3 (KFL_ERROR_FILE_WRITE) when path is
 * not writable or any write, the close or the rename fails (path then keeps what it
 * held).  Nothing is printed. */
int kfl_kvfm_write(const std::string &path, int patch_count, const KGL_IntegerVector *columns,
                   const KGL_Vector *values, int facet_count,
                   const KGL_IntegerVector &facet_patch);

/* Rounding a computed row may carry: a factor may exceed 1 by KFL_KVFM_FACTOR_SLACK and
 * a row's sum by KFL_KVFM_ROW_SUM_SLACK; anything beyond is a damaged file. */
const double KFL_KVFM_FACTOR_SLACK = 1e-6;
const double KFL_KVFM_ROW_SUM_SLACK = 1e-3;

/* Reads a .kvfm file.  Every count is checked against what the rest of the file can
 * still hold; counts must be >= 0, columns in 0 .. P-1 and strictly ascending within a
 * row, factors finite and in 0 .. 1 + KFL_KVFM_FACTOR_SLACK, each row's sum (in stored
 * order) at most 1 + KFL_KVFM_ROW_SUM_SLACK, patch numbers of the face list >= 0 and below P (any
 * non-negative number when P is 0: faces without rows), and the file must end after
 * the face list.  On success returns
 * 0 and replaces patch_count, the row arrays (the old ones freed), facet_count and
 * facet_patch.  Returns 2 (KFL_ERROR_FILE_READ) when the file cannot be opened for
 * reading and 6 (KFL_ERROR_FILE_FORMAT) for a malformed file; on 2 and 6 every output
 * is untouched and fault (second form) names the file and what failed (empty on
 * success).  A face_bound >= 0 (the second form) refuses a patch count above it from
 * the file's first four bytes, before any row is read: every patch holds a face, so a
 * reader that knows its mesh's face count need not read rows it cannot use.  A negative
 * face_bound bounds nothing. */
int kfl_kvfm_read(const std::string &path, int &patch_count, KGL_IntegerVector *&columns,
                  KGL_Vector *&values, int &facet_count, KGL_IntegerVector &facet_patch);
int kfl_kvfm_read(const std::string &path, int &patch_count, KGL_IntegerVector *&columns,
                  KGL_Vector *&values, int &facet_count, KGL_IntegerVector &facet_patch,
                  std::string &fault, int face_bound);

#endif
