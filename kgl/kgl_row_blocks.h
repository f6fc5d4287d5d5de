/*
 * kgl_row_blocks.h -- rows taken in fixed blocks on the thread pool (kgl_thread_pool.h)
 * and one result per block combined in block order, so that a sum or a maximum over the
 * rows does not depend on the worker count.  Block b holds rows [b size, (b + 1) size),
 * the last block the rest; the blocks depend only on the row count and the block size.
 * A function run per block sees its rows in ascending order; a combination starts from
 * its start value and takes the block results in ascending block order, so a system of
 * one block combines exactly as a plain loop over its rows would.
 */
#ifndef KGL_ROW_BLOCKS_H
#define KGL_ROW_BLOCKS_H

#include <functional>
#include <vector>

#include "kgl_thread_pool.h"

/* Rows per block of the solvers' sums. */
const int KGL_ROW_BLOCK_ROWS = 2048;

/* rows rows in blocks of size rows (size >= 1); count blocks, none for rows <= 0. */
struct KGL_RowBlocks {
    int rows;
    int size;
    int count;
};

/* The blocks of size rows over rows rows. */
KGL_RowBlocks kgl_row_blocks(int rows, int size);

/* The rows first .. last-1 of block b (0 <= b < blocks.count). */
inline void kgl_row_block(const KGL_RowBlocks &blocks, int b, int &first, int &last)
{
    first = b * blocks.size;
    last = blocks.rows - first > blocks.size ? first + blocks.size : blocks.rows;
}

/* Calls f(first, last) once for every block on the pool; returns when all have returned.
 * f must not start a run of the pool. */
void kgl_row_blocks_run(const KGL_RowBlocks &blocks,
                        const std::function<void(int first, int last)> &f);

/* The results of the blocks, in parts, combined in block order: start, then
 * combine(total, parts[b]) for b = 0, 1, ... */
template <typename R, typename C>
R kgl_row_blocks_combine(const std::vector<R> &parts, R start, C combine)
{
    R total = start;
    for (const R &part : parts)
        total = combine(total, part);
    return total;
}

/* The blocked map-reduce: parts[b] = f(first, last) for every block on the pool, then
 * their combination in block order (kgl_row_blocks_combine).  parts is the caller's
 * storage of one result per block, resized to blocks.count. */
template <typename R, typename F, typename C>
R kgl_row_blocks_reduce(const KGL_RowBlocks &blocks, std::vector<R> &parts, R start, F f,
                        C combine)
{
    parts.resize((size_t)blocks.count);
    R *out = parts.data();
    kgl_thread_pool_run(blocks.count, [&blocks, out, &f](int b, int) {
        int first, last;
        kgl_row_block(blocks, b, first, last);
        out[b] = f(first, last);
    });
    return kgl_row_blocks_combine(parts, start, combine);
}

/* As kgl_row_blocks_reduce, but every block on the calling thread, in ascending block
 * order, so that f may carry work from one block into the next; the combination is
 * the same, and with it the numbers. */
template <typename R, typename F, typename C>
R kgl_row_blocks_reduce_in_order(const KGL_RowBlocks &blocks, std::vector<R> &parts, R start,
                                 F f, C combine)
{
    parts.resize((size_t)blocks.count);
    for (int b = 0; b < blocks.count; b++) {
        int first, last;
        kgl_row_block(blocks, b, first, last);
        parts[(size_t)b] = f(first, last);
    }
    return kgl_row_blocks_combine(parts, start, combine);
}

/* The sum of the block sums f(first, last), added in block order from 0. */
template <typename F>
double kgl_row_blocks_sum(const KGL_RowBlocks &blocks, std::vector<double> &parts, F f)
{
    return kgl_row_blocks_reduce(blocks, parts, 0.0, f,
                                 [](double total, double part) { return total + part; });
}

#endif
