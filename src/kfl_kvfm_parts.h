/*
 * kfl_kvfm_parts.h -- what the .kvfm files share among themselves and nobody else: room
 * in the block for a reader, the buffered output of the writer and its thread, and the
 * input and row checks of the two readers.  Callers outside kfl_kvfm_*.cpp use
 * kfl_kvfm.h.
 */
#ifndef KFL_KVFM_PARTS_H
#define KFL_KVFM_PARTS_H

#include <cstdio>
#include <string>
#include <vector>

#include "kfl_kvfm.h"

/* Room for need entries in all (the arrays may move); with ask_pages, the pages of the
 * entries up to need are asked for ahead of their writes as kfl_kvfm_rows_append asks. */
void kfl_kvfm_rows_room(KFL_KvfmRows &rows, long long need, bool ask_pages);

/* Buffered little-endian output; remembers the first failure. */
struct KFL_KvfmOut {
    FILE *file;
    bool failed;
    std::vector<unsigned char> buffer; /* fixed capacity */
    size_t used;
};

/* Opens path fresh for the output; false when it cannot be opened. */
bool kfl_kvfm_out_open(KFL_KvfmOut &out, const std::string &path);

/* One int32. */
void kfl_kvfm_out_int(KFL_KvfmOut &out, int value);

/* One row: its entry count, columns and factors. */
void kfl_kvfm_out_row(KFL_KvfmOut &out, int count, const int *columns, const double *values);

/* The face list: its count and patch numbers. */
void kfl_kvfm_out_faces(KFL_KvfmOut &out, int facet_count, const int *facet_patch);

/* Flushes and closes; KFL_ERROR_NONE, or KFL_ERROR_FILE_WRITE after any failure. */
int kfl_kvfm_out_close(KFL_KvfmOut &out);

/* Buffered input of a file of known size; every take checks the bytes left first, so a
 * read past the end (a file that changed while read) yields zero bytes, never garbage. */
struct KFL_KvfmIn {
    FILE *file;
    long long size; /* bytes in the file */
    long long at;   /* bytes taken */
    std::vector<unsigned char> buffer;
    size_t filled, next;
};

/* n int32 values, little-endian, as they stand in the file: each value is assembled from
 * its own bytes (a plain load on a little-endian host). */
void kfl_kvfm_from_little_endian(int *values, long long n);

/* n float64 values, little-endian, the same way. */
void kfl_kvfm_from_little_endian(double *values, long long n);

/* The fault of row's entry count n with left bytes of the file after it (12 per entry),
 * "not a view-factor file (or a damaged one): row <r>: entry count ...", or an empty
 * text. */
std::string kfl_kvfm_entry_count_fault(int row, int n, long long left);

/* Takes row's entries from their file form and checks them: columns ascending and below
 * the patch count, factors finite and within 0 .. 1 + slack, their sum (in stored order)
 * within 1 + slack.  False with fault set at the first fault, in that order. */
bool kfl_kvfm_check_row(KFL_KvfmRows &rows, int row, std::string &fault);

/* Files whose rows take this many bytes and more are read on the pool's workers
 * (kfl_kvfm_read_rows_in_parallel): on one thread, the kernel's clearing of the block's
 * fresh pages alone takes longer than reading the file. */
const long long KFL_KVFM_PARALLEL_READ_BYTES = 16LL << 20;

/* The rows of a large file on the pool (more than one worker), the file standing at the
 * first row: the same rows, or the same first fault, as a reading in row order.  On
 * success the file stands after the rows.  False with fault set. */
bool kfl_kvfm_read_rows_in_parallel(KFL_KvfmIn &in, KFL_KvfmRows &rows, std::string &fault);

#endif
