/*
 * kgl_row_blocks.cpp -- the fixed blocks of rows and their run on the thread pool.
 */
#include "kgl_row_blocks.h"

KGL_RowBlocks kgl_row_blocks(int rows, int size)
{
    KGL_RowBlocks blocks;
    blocks.rows = rows > 0 ? rows : 0;
    blocks.size = size > 0 ? size : 1;
    blocks.count = (int)(((long long)blocks.rows + blocks.size - 1) / blocks.size);
    return blocks;
}

void kgl_row_blocks_run(const KGL_RowBlocks &blocks,
                        const std::function<void(int first, int last)> &f)
{
    kgl_thread_pool_run(blocks.count, [&blocks, &f](int b, int) {
        int first, last;
        kgl_row_block(blocks, b, first, last);
        f(first, last);
    });
}
