/*
 * kfl_kvfm.h -- the view-factor matrix file (.kvfm) and the sparse rows it carries, as
 * one block of rows shared by every matrix type of the system: one reader, one writer
 * and one set of row queries.  Layout (binary, little-endian, no header): int32 patch
 * count P; per row an int32 entry count n, n int32 columns, n float64 factors; then an
 * int32 face count N and N int32 patch numbers.  Rows live in KFL_KvfmRows: offsets,
 * columns and values, so that P rows cost three allocations, not 2 P.  Row and column
 * indices of the queries are unchecked unless a comment says otherwise.
 * The stream writes on a thread of its own: see docs/threads.md.
 */
#ifndef KFL_KVFM_H
#define KFL_KVFM_H

#include <string>

#include "kgl_vector.h"

/* P rows in one block: row r holds entries offsets[r] .. offsets[r + 1] - 1 of columns
 * and values.  Rows are appended in ascending order (kfl_kvfm_rows_append); the entry
 * arrays grow in place, so the block's resident memory follows its entries.  Moved, not
 * copied. */
struct KFL_KvfmRows {
    int count;          /* P: rows 0 .. P - 1 */
    int filled;         /* rows whose offsets are final; the rest are empty */
    long long *offsets; /* owned, P + 1 entries (null when P is 0) */
    int *columns;       /* owned, capacity entries */
    double *values;     /* owned, capacity entries */
    long long entries;  /* entries held: offsets[filled] */
    long long capacity; /* entries the arrays can hold */
    long long prefaulted; /* entries whose pages need not be asked for ahead of their writes */

    /* No rows. */
    KFL_KvfmRows();
    ~KFL_KvfmRows();
    KFL_KvfmRows(KFL_KvfmRows &&other) noexcept;
    KFL_KvfmRows &operator=(KFL_KvfmRows &&other) noexcept;
    KFL_KvfmRows(const KFL_KvfmRows &) = delete;
    KFL_KvfmRows &operator=(const KFL_KvfmRows &) = delete;
};

/* One row as the queries read it: count entries of columns and values (borrowed from
 * the block, valid until it changes). */
struct KFL_KvfmRow {
    int count;
    const int *columns;
    const double *values;
};

/* Bytes of the block's fixed part for P rows: the offsets. */
long long kfl_kvfm_rows_fixed_bytes(int patch_count);

/* Bytes of one stored entry: a column and a factor. */
const long long KFL_KVFM_ENTRY_BYTES = (long long)(sizeof(int) + sizeof(double));

/* Replaces the rows by patch_count empty rows (none when patch_count <= 0) and room for
 * reserve entries; the old entries are freed. */
void kfl_kvfm_rows_reset(KFL_KvfmRows &rows, int patch_count, long long reserve = 0);

/* Room for capacity entries in all (the arrays may move; nothing else changes).  A block
 * reserved so, or by kfl_kvfm_rows_reset, is meant to keep its room: from 8 MB on its
 * arrays ask for huge pages.  Growth by kfl_kvfm_rows_append does not. */
void kfl_kvfm_rows_reserve(KFL_KvfmRows &rows, long long capacity);

/* Gives back the room beyond the entries held. */
void kfl_kvfm_rows_shrink(KFL_KvfmRows &rows);

/* Stores row (>= every row appended before; the last one again replaces it): n
 * columns and values, copied.  Rows skipped on the way stay empty. */
void kfl_kvfm_rows_append(KFL_KvfmRows &rows, int row, int n, const int *columns,
                          const double *values);

/* Stores row (> every row stored before) whose n entries the caller has written at the
 * block's end, entries .. entries + n - 1 of columns and values, within its capacity. */
void kfl_kvfm_rows_append_in_place(KFL_KvfmRows &rows, int row, int n);

/* Row r; an empty row for r outside 0 .. count - 1 (a matrix written with more
 * patches than rows writes the rest empty). */
KFL_KvfmRow kfl_kvfm_row(const KFL_KvfmRows &rows, int row);

/* The factor of the first entry of the row whose column equals column (linear scan in
 * stored order); 0 when the row holds no such entry. */
double kfl_kvfm_row_get(const KFL_KvfmRow &row, int column);

/* The sum of the row's factors in stored order; 0 for an empty row. */
double kfl_kvfm_row_sum(const KFL_KvfmRow &row);

/* The running maximum of the row's factors starting from 0 (an empty row, or one of
 * factors <= 0, gives 0). */
double kfl_kvfm_row_max(const KFL_KvfmRow &row);

/* The running maximum over all rows starting from 0; 0 when there are none. */
double kfl_kvfm_rows_max(const KFL_KvfmRows &rows);

/* Writes a .kvfm file to path safely (kfl_file_write_safely: a temporary file beside
 * it, renamed over path on success): patch_count, for r in 0 .. patch_count - 1 the
 * entry count, columns and factors of kfl_kvfm_row(rows, r), then facet_count and the
 * first facet_count entries of facet_patch.  Returns 0; 3 (KFL_ERROR_FILE_WRITE) when path is
 * not writable or any write, the close or the rename fails (path then keeps what it
 * held).  Nothing is printed.  When the write runs out of memory, its temporary file
 * is removed, path keeps what it held and std::bad_alloc is thrown. */
int kfl_kvfm_write(const std::string &path, int patch_count, const KFL_KvfmRows &rows,
                   int facet_count, const KGL_IntegerVector &facet_patch);

/* A .kvfm write that runs beside the storing of its rows: the same bytes and the same
 * safe write as kfl_kvfm_write, done on a thread of its own while the rows are still
 * being computed, so that little of it is left once the last row is stored.  Made with
 * the target's path; kfl_kvfm_stream_start begins the write, kfl_kvfm_stream_end
 * renames the file into place or removes it.  A stream never started writes nothing;
 * one destroyed before its end is ended with keep false.  While a stream runs, no
 * other file is written safely: the guard against signals is one per process.  A
 * stream is started and ended on one thread, on which an array the library is refused
 * throws meanwhile instead of ending the process (kgl_alloc.h). */
struct KFL_KvfmStreamState;
struct KFL_KvfmStream {
    std::string path;
    KFL_KvfmStreamState *state; /* owned; null until started and after the end */

    explicit KFL_KvfmStream(const std::string &path);
    ~KFL_KvfmStream();
    KFL_KvfmStream(const KFL_KvfmStream &) = delete;
    KFL_KvfmStream &operator=(const KFL_KvfmStream &) = delete;
};

/* True when the stream's write was started and has not ended. */
bool kfl_kvfm_stream_started(const KFL_KvfmStream &stream);

/* Starts writing stream.path safely (kfl_file_write_safely) on a new thread: patch_count
 * rows of rows, then the first facet_count entries of facet_patch (copied here).  Rows
 * are read only once published (kfl_kvfm_stream_rows); until kfl_kvfm_stream_rows_done
 * returns, the block's arrays must stay where they are and a published row unchanged.
 * False (nothing started, nothing written) when the stream was started before or no
 * thread can be made. */
bool kfl_kvfm_stream_start(KFL_KvfmStream &stream, int patch_count, const KFL_KvfmRows &rows,
                           int facet_count, const KGL_IntegerVector &facet_patch);

/* Publishes rows 0 .. rows.filled - 1 (final from now on) to a started stream; a stream
 * not started ignores it.  One caller at a time. */
void kfl_kvfm_stream_rows(KFL_KvfmStream &stream, const KFL_KvfmRows &rows);

/* Publishes every row (those from rows.filled on empty) and waits until the writer has
 * read them all or has stopped: the rows may then change.  Nothing for a stream not
 * started. */
void kfl_kvfm_stream_rows_done(KFL_KvfmStream &stream, const KFL_KvfmRows &rows);

/* Ends a started stream: waits for its thread, which renames the written file over
 * stream.path when keep is true and every row was published, or removes it otherwise.
 * Returns 0; 3 (KFL_ERROR_FILE_WRITE) when path is not writable, a write, the close or
 * the rename failed, or keep is false (path then keeps what it held); 3 also for a
 * stream not started.  When keep is true and the writer ran out of memory (a
 * std::bad_alloc on its thread, its temporary file removed), the stream is ended and
 * std::bad_alloc is thrown. */
int kfl_kvfm_stream_end(KFL_KvfmStream &stream, bool keep);

/* Rounding a computed row may carry: a factor may exceed 1 by KFL_KVFM_FACTOR_SLACK and
 * a row's sum by KFL_KVFM_ROW_SUM_SLACK; anything beyond is a damaged file. */
const double KFL_KVFM_FACTOR_SLACK = 1e-6;
const double KFL_KVFM_ROW_SUM_SLACK = 1e-3;

/* Reads a .kvfm file.  Every count is checked against what the rest of the file can
 * still hold; counts must be >= 0, columns in 0 .. P-1 and strictly ascending within a
 * row, factors finite and in 0 .. 1 + KFL_KVFM_FACTOR_SLACK, each row's sum (in stored
 * order) at most 1 + KFL_KVFM_ROW_SUM_SLACK, patch numbers of the face list >= 0 and
 * below P (any non-negative number when P is 0: faces without rows), and the file must
 * end after the face list.  The rows are read into one block sized from the file's
 * length.  On success returns 0 and replaces patch_count, the rows, facet_count and
 * facet_patch.  Returns 2 (KFL_ERROR_FILE_READ) when the file cannot be opened for
 * reading and 6 (KFL_ERROR_FILE_FORMAT) for a malformed file; on 2 and 6 every output is
 * untouched and fault (second form) names the file and what failed (empty on success).
 * Every fault of a count (the patch count, an entry count, the face count) reads "not a
 * view-factor file (or a damaged one): " and the count's fault: "patch count <P> is
 * negative", "patch count <P> exceeds what the file holds" (as a file of another kind
 * gives), "patch count <P> is above the <M> faces of the mesh", "row <r>: entry count
 * <n> is negative" or "... exceeds what the file holds", "face count <N> is negative" or
 * "... exceeds what the file holds".  A face_bound >= 0 (the second form) refuses a
 * patch count above it from the file's first four bytes, before any row is read: every
 * patch holds a face, so a reader that knows its mesh's face count need not read rows it
 * cannot use.  A negative face_bound bounds nothing.  Rows of 16 MB and more are read on
 * the worker pool (kgl_thread_pool.h) when it has more than one worker, with the same
 * outcome: call it from the thread that starts the pool's runs, never from within a run. */
int kfl_kvfm_read(const std::string &path, int &patch_count, KFL_KvfmRows &rows,
                  int &facet_count, KGL_IntegerVector &facet_patch);
int kfl_kvfm_read(const std::string &path, int &patch_count, KFL_KvfmRows &rows,
                  int &facet_count, KGL_IntegerVector &facet_patch, std::string &fault,
                  int face_bound);

/* What the file at path is by the reader's first check alone, that of its patch count
 * (kfl_kvfm_read): KFL_KVFM_HEADER_READS when its first four bytes read as a count >= 0
 * that the rest of the file can hold (a .kvfm of any mesh, whole or damaged further on);
 * KFL_KVFM_HEADER_FOREIGN when that count is negative or exceeds it (a file of another
 * kind: text, a mesh, a log); KFL_KVFM_HEADER_EMPTY when the file holds fewer than four
 * bytes; KFL_KVFM_HEADER_NONE when no regular file opens for reading at path (none is
 * there, or a directory, or one not readable).  Reads the file's first block only and
 * prints nothing. */
const int KFL_KVFM_HEADER_NONE = 0;
const int KFL_KVFM_HEADER_EMPTY = 1;
const int KFL_KVFM_HEADER_READS = 2;
const int KFL_KVFM_HEADER_FOREIGN = 3;
int kfl_kvfm_header(const std::string &path);

#endif
