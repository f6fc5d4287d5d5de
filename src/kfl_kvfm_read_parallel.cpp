/*
 * kfl_kvfm_read_parallel.cpp -- the rows of a large .kvfm file read on the worker pool:
 * the entry counts in order on one worker while the others make the block resident, then
 * the rows read into their places and checked in blocks, the first fault in row order.
 */
#include "kfl_kvfm.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kfl_kvfm_parts.h"
#include "kgl_alloc.h"
#include "kgl_row_blocks.h"
#include "kgl_thread_pool.h"

/* Rows per block of the parallel reading. */
static const int PARALLEL_ROWS_PER_BLOCK = 64;

/* Pieces of the block one worker makes resident at a time: whole huge pages, so that no
 * two workers fault the same one. */
static const uintptr_t POPULATE_PIECE = 2u << 20;

/* Makes the pages of [from, to) resident and writable.  Where the kernel does not take
 * the request, one write per page does the same (the contents are overwritten later). */
static void populate(uintptr_t from, uintptr_t to)
{
    const uintptr_t page = 4096;
    from = (from + page - 1) / page * page;
    if (to <= from)
        return;
    if (kgl_populate_pages((void *)from, (long long)(to - from)))
        return;
    for (uintptr_t at = from; at < to; at += page)
        *(volatile unsigned char *)at = 0;
}

namespace {

/* A range of the block's bytes that one worker makes resident. */
struct PopulatePiece {
    uintptr_t begin, end;
};

} // namespace

/* The whole-huge-page pieces of the columns and values of a reserved block. */
static std::vector<PopulatePiece> populate_pieces(const KFL_KvfmRows &rows)
{
    const PopulatePiece spans[2] = {
        {(uintptr_t)rows.columns, (uintptr_t)(rows.columns + rows.capacity)},
        {(uintptr_t)rows.values, (uintptr_t)(rows.values + rows.capacity)}};
    std::vector<PopulatePiece> pieces;
    for (const PopulatePiece &span : spans) {
        for (uintptr_t at = span.begin / POPULATE_PIECE * POPULATE_PIECE; at < span.end;
             at += POPULATE_PIECE)
            pieces.push_back({std::max(at, span.begin), std::min(at + POPULATE_PIECE, span.end)});
    }
    return pieces;
}

/* n bytes of the file from offset at into dest, zeros where the file gives none (a file
 * that changed while read), like in_raw. */
static void read_at(int fd, long long at, unsigned char *dest, size_t n)
{
    while (n > 0) {
        const ssize_t got = pread(fd, dest, n, (off_t)at);
        if (got <= 0) {
            std::memset(dest, 0, n);
            return;
        }
        at += got;
        dest += got;
        n -= (size_t)got;
    }
}

/* The entry counts of the rows from offset at on, in order, with the faults of read_row:
 * the rows' offsets in the block (entries and filled included) and in the file.  The
 * block's arrays are not touched.  at ends after the last row counted; count_fault is set
 * where the counting stopped early. */
static void count_rows(const KFL_KvfmIn &in, KFL_KvfmRows &rows, std::vector<long long> &file_at,
                       long long &at, std::string &count_fault)
{
    const int fd = fileno(in.file);
    for (int r = 0; r < rows.count; r++) {
        if (in.size - at < 4) {
            count_fault = "row " + std::to_string(r) + ": file ends before its entry count";
            return;
        }
        int n = 0;
        read_at(fd, at, (unsigned char *)&n, 4);
        kfl_kvfm_from_little_endian(&n, 1);
        at += 4;
        count_fault = kfl_kvfm_entry_count_fault(r, n, in.size - at);
        if (!count_fault.empty())
            return;
        file_at[(size_t)r] = at;
        kfl_kvfm_rows_append_in_place(rows, r, n);
        at += 12LL * n;
    }
}

/* The rows of a large file on the pool (more than one worker).  While this thread reads
 * the entry counts in order, the other workers make the block resident (the kernel
 * clears each fresh page on its first write); then the workers read the rows' entries
 * straight into their places and check them (kfl_kvfm_check_row) in blocks.  A damaged row before
 * the one the counting stopped at is the first fault, as in a reading in row order.  On
 * success the file stands after the rows.  False with fault set. */
bool kfl_kvfm_read_rows_in_parallel(KFL_KvfmIn &in, KFL_KvfmRows &rows, std::string &fault)
{
    const int fd = fileno(in.file);
    std::vector<long long> file_at((size_t)rows.count);
    long long at = in.at;
    std::string count_fault;
    const std::vector<PopulatePiece> pieces = populate_pieces(rows);
    /* One block per worker: the first (this thread's) counts, the others share out the
     * pieces, so that the counting is not held up by a share of the clearing. */
    const int workers = kgl_thread_pool_threads();
    const int pieces_count = (int)pieces.size();
    kgl_thread_pool_run(workers, [&](int block, int) {
        if (block == 0) {
            count_rows(in, rows, file_at, at, count_fault);
            return;
        }
        const int first = (int)((long long)pieces_count * (block - 1) / (workers - 1));
        const int last = (int)((long long)pieces_count * block / (workers - 1));
        for (int k = first; k < last; k++)
            populate(pieces[(size_t)k].begin, pieces[(size_t)k].end);
    });
    /* Room beyond the reservation only for a damaged file, and only now that no worker
     * writes to the block. */
    kfl_kvfm_rows_room(rows, rows.entries, false);
    /* Each block stops at its first damaged row; the first block with one, in row order,
     * gives the fault (none: empty), whatever the number of workers. */
    const KGL_RowBlocks blocks = kgl_row_blocks(rows.filled, PARALLEL_ROWS_PER_BLOCK);
    std::vector<std::string> block_faults;
    const std::string row_fault = kgl_row_blocks_reduce(
        blocks, block_faults, std::string(),
        [fd, &file_at, &rows](int first_row, int last_row) {
            std::string block_fault;
            for (int r = first_row; r < last_row; r++) {
                const long long first = rows.offsets[r];
                const size_t n = (size_t)(rows.offsets[r + 1] - first);
                read_at(fd, file_at[(size_t)r], (unsigned char *)(rows.columns + first), n * 4);
                read_at(fd, file_at[(size_t)r] + 4LL * (long long)n,
                        (unsigned char *)(rows.values + first), n * 8);
                if (!kfl_kvfm_check_row(rows, r, block_fault))
                    return block_fault;
            }
            return std::string();
        },
        [](const std::string &earlier, const std::string &block_fault) {
            return earlier.empty() ? block_fault : earlier;
        });
    if (!row_fault.empty()) {
        fault = row_fault;
        return false;
    }
    if (!count_fault.empty()) {
        fault = count_fault;
        return false;
    }
    if (fseeko(in.file, (off_t)at, SEEK_SET) != 0) {
        fault = "read error";
        return false;
    }
    in.at = at;
    in.next = in.filled = 0;
    return true;
}
