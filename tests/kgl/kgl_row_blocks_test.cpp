/*
 * Tests the splitting of rows into fixed-size blocks and the calls that run work over them on the
 * thread pool. kgl_row_blocks gives the block count and size, kgl_row_block gives each block's
 * half-open row range, and the run, sum and reduce calls hand those ranges to a callback. The
 * tests check that blocks tile the rows in order and that each row is visited once. They also
 * check that sums and other reductions have the same bits at every worker count, equal to adding
 * within each block in row order and then the block results in block order. PoolSettings restores
 * the pool's worker count after tests that change it.
 */
#include "kgl_row_blocks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

/* Restores the worker count after a test. */
struct PoolSettings {
    // Read at construction, so the destructor puts back the count from before the test changed it.
    int threads = kgl_thread_pool_threads();
    ~PoolSettings() { kgl_thread_pool_set_threads(threads); }
};

// With 8 workers, the "fewer blocks than workers" case (300 rows in blocks of 100, so 3 blocks)
// leaves workers idle.
const int WORKER_COUNTS[] = {1, 2, 3, 8};

// Comparing raw bits makes equality exact, so 0.0 and -0.0 also count as different.
uint64_t bits_of(double v)
{
    uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

/* Terms of widely different sizes (1e-8 to 1e8) and both signs with full mantissas, so
 * that another grouping of the additions rounds differently. */
std::vector<double> uneven_terms(int n)
{
    std::vector<double> v((size_t)n);
    // A fixed seed gives the same terms on every run, so the EXPECT_NE checks below give the same
    // outcome each time.
    uint64_t state = 12345u;
    const auto next = [&state]() {
        // 64-bit linear congruential step; unsigned arithmetic wraps modulo 2^64.
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return state >> 11; /* 53 bits */
    };
    for (int i = 0; i < n; i++) {
        // Dividing 53 bits by 2^53 gives a unit in [0, 1) with a full mantissa.
        const double unit = (double)next() / 9007199254740992.0;
        // next() % 17 is 0 .. 16, so the exponent runs from -8 to 8.
        const int exponent = (int)(next() % 17) - 8;
        v[(size_t)i] = ((next() & 1) ? -1.0 : 1.0) * unit * std::pow(10.0, exponent);
    }
    return v;
}

/* The blocks' sums added as two halves, as a sum per worker would on two workers. */
double halves(const std::vector<double> &v, int size)
{
    // Ceiling division: 1001 rows in blocks of 7 gives 143 blocks.
    const int count = (int)((v.size() + (size_t)size - 1) / (size_t)size);
    double half[2] = {0.0, 0.0};
    for (int b = 0; b < count; b++) {
        double block = 0.0;
        for (size_t i = (size_t)b * size; i < v.size() && i < (size_t)(b + 1) * size; i++)
            block += v[i];
        // The first count / 2 blocks go to half 0. With 5 blocks, blocks 0 and 1 go to half 0 and
        // blocks 2 .. 4 to half 1.
        half[b < count / 2 ? 0 : 1] += block;
    }
    return half[0] + half[1];
}

/* The sum as the rule says: each block in row order, the block sums in block order. */
double blocked_reference(const std::vector<double> &v, int size)
{
    double total = 0.0;
    for (size_t first = 0; first < v.size(); first += (size_t)size) {
        double block = 0.0;
        for (size_t i = first; i < v.size() && i < first + (size_t)size; i++)
            block += v[i];
        total += block;
    }
    return total;
}

// Adds the half-open range first .. last - 1 in row order, the same range the block calls pass.
double sum_rows(const std::vector<double> &v, int first, int last)
{
    double s = 0.0;
    for (int i = first; i < last; i++)
        s += v[(size_t)i];
    return s;
}

} // namespace

TEST(KglRowBlocks, BlocksCoverTheRowsInOrder)
{
    struct Case { const char *name; int rows; int size; int count; int last_rows; };
    static const Case kCases[] = {
        {"no rows", 0, 4, 0, 0},
        {"negative rows", -5, 4, 0, 0},
        {"one short block", 3, 4, 1, 3},
        {"exact blocks", 12, 4, 3, 4},
        {"a short last block", 13, 4, 4, 1},
        {"rows of one", 5, 1, 5, 1},
        {"size below 1 counts as 1", 3, 0, 3, 1},
        {"the solvers' size", 3 * KGL_ROW_BLOCK_ROWS + 17, KGL_ROW_BLOCK_ROWS, 4, 17},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        const KGL_RowBlocks blocks = kgl_row_blocks(c.rows, c.size);
        // A wrong count stops this case before the block loop reads the ranges.
        ASSERT_EQ(blocks.count, c.count);
        int next = 0;
        for (int b = 0; b < blocks.count; b++) {
            int first = -1, last = -1;
            kgl_row_block(blocks, b, first, last);
            EXPECT_EQ(first, next) << "block " << b;
            // Every block but the last has the full size. For 13 rows in blocks of 4, block 3
            // holds 1 row.
            EXPECT_EQ(last - first, b + 1 < blocks.count ? blocks.size : c.last_rows)
                << "block " << b;
            // The next block must start where this one ended, so any gap or overlap fails.
            next = last;
        }
        // With no blocks, next stays 0; this covers negative rows too.
        EXPECT_EQ(next, c.count > 0 ? c.rows : 0);
    }
}

TEST(KglRowBlocks, RunVisitsEveryRowOnce)
{
    PoolSettings keep;
    for (int threads : WORKER_COUNTS) {
        SCOPED_TRACE(threads);
        kgl_thread_pool_set_threads(threads);
        const KGL_RowBlocks blocks = kgl_row_blocks(1000, 7);
        std::vector<int> visits(1000, 0);
        // The blocks cover disjoint rows, so a count other than 1 can only come from a row that
        // was skipped or visited twice.
        kgl_row_blocks_run(blocks, [&visits](int first, int last) {
            for (int i = first; i < last; i++)
                visits[(size_t)i]++;
        });
        for (int i = 0; i < 1000; i++)
            ASSERT_EQ(visits[(size_t)i], 1) << "row " << i;
    }
}

/* The same bits at every worker count, and those of the blocked rule; the terms are such
 * that a plain sum over the rows gives other bits, so a grouping by worker would show. */
TEST(KglRowBlocks, SumHasTheSameBitsAtEveryWorkerCount)
{
    PoolSettings keep;
    struct Case { const char *name; int rows; int size; };
    static const Case kCases[] = {
        {"one block", 50, 64},
        {"many small blocks", 1001, 7},
        {"fewer blocks than workers", 300, 100},
        {"the solvers' size", 5 * KGL_ROW_BLOCK_ROWS + 333, KGL_ROW_BLOCK_ROWS},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        const std::vector<double> v = uneven_terms(c.rows);
        const double expected = blocked_reference(v, c.size);
        // With a single block the blocked rule is the plain sum, so only cases with more blocks
        // can tell the two apart.
        if (c.rows > c.size) {
            EXPECT_NE(bits_of(expected), bits_of(sum_rows(v, 0, c.rows)))
                << "the terms do not tell a plain sum apart";
            // The per-worker check runs only with more than five blocks. The 300-row case has 3
            // blocks and skips it.
            if (c.rows > 5 * c.size) {
                EXPECT_NE(bits_of(expected), bits_of(halves(v, c.size)))
                    << "the terms do not tell a sum per worker apart";
            }
        } else {
            EXPECT_EQ(bits_of(expected), bits_of(sum_rows(v, 0, c.rows)));
        }
        const KGL_RowBlocks blocks = kgl_row_blocks(c.rows, c.size);
        for (int threads : WORKER_COUNTS) {
            SCOPED_TRACE(threads);
            kgl_thread_pool_set_threads(threads);
            std::vector<double> parts;
            // parts receives one partial per block, so its size must equal the block count.
            const double sum = kgl_row_blocks_sum(
                blocks, parts, [&v](int first, int last) { return sum_rows(v, first, last); });
            EXPECT_EQ(bits_of(sum), bits_of(expected));
            ASSERT_EQ((int)parts.size(), blocks.count);
            std::vector<double> in_order;
            // The in-order form must give the same bits as the pooled sum.
            const double here = kgl_row_blocks_reduce_in_order(
                blocks, in_order, 0.0,
                [&v](int first, int last) { return sum_rows(v, first, last); },
                [](double t, double p) { return t + p; });
            EXPECT_EQ(bits_of(here), bits_of(expected));
        }
    }
}

/* Several results of one pass combine as each would alone; a combination that is not a
 * sum (the first marked row, a maximum) takes the blocks in order too. */
TEST(KglRowBlocks, ReduceCombinesEveryKindOfResultInBlockOrder)
{
    PoolSettings keep;
    struct Pair { double a, b; };
    // 777 rows in blocks of 10 gives 78 blocks, the last holding 7 rows.
    const int rows = 777, size = 10;
    const std::vector<double> v = uneven_terms(rows);
    const KGL_RowBlocks blocks = kgl_row_blocks(rows, size);
    double squares = 0.0;
    for (size_t first = 0; first < (size_t)rows; first += size) {
        double block = 0.0;
        for (size_t i = first; i < (size_t)rows && i < first + size; i++)
            block += v[i] * v[i];
        squares += block;
    }
    for (int threads : WORKER_COUNTS) {
        SCOPED_TRACE(threads);
        kgl_thread_pool_set_threads(threads);
        std::vector<Pair> pairs;
        const Pair none = {0.0, 0.0};
        // One pass returns two sums, and each must have the bits of its own blocked reference.
        const Pair both = kgl_row_blocks_reduce(
            blocks, pairs, none,
            [&v](int first, int last) {
                Pair p = {0.0, 0.0};
                for (int i = first; i < last; i++) {
                    p.a += v[(size_t)i];
                    p.b += v[(size_t)i] * v[(size_t)i];
                }
                return p;
            },
            [](const Pair &t, const Pair &p) {
                const Pair s = {t.a + p.a, t.b + p.b};
                return s;
            });
        EXPECT_EQ(bits_of(both.a), bits_of(blocked_reference(v, size)));
        EXPECT_EQ(bits_of(both.b), bits_of(squares));

        /* Rows 95 and 400 are marked; 95 comes first whichever block ends first. */
        std::vector<int> marks;
        const int first_marked = kgl_row_blocks_reduce(
            blocks, marks, -1,
            [](int first, int last) {
                for (int i = first; i < last; i++)
                    if (i == 95 || i == 400)
                        return i;
                return -1;
            },
            [](int t, int p) { return t >= 0 ? t : p; });
        EXPECT_EQ(first_marked, 95);

        std::vector<double> highs;
        // Starting from 0.0 is enough because every fabs value is at least 0.
        const double high = kgl_row_blocks_reduce(
            blocks, highs, 0.0,
            [&v](int first, int last) {
                double h = 0.0;
                for (int i = first; i < last; i++)
                    h = std::fmax(h, std::fabs(v[(size_t)i]));
                return h;
            },
            [](double t, double p) { return std::fmax(t, p); });
        double top = 0.0;
        for (double x : v)
            top = std::fmax(top, std::fabs(x));
        EXPECT_EQ(high, top);
    }
}

/* The in-order form runs every block on the calling thread in ascending order, so that a
 * block may use what the blocks before it left. */
TEST(KglRowBlocks, InOrderCarriesWorkFromBlockToBlock)
{
    PoolSettings keep;
    // Eight workers are set, so a form that spread the blocks over threads could break the chain
    // checked below.
    kgl_thread_pool_set_threads(8);
    // 95 rows in blocks of 10 gives 10 blocks, the last holding 5 rows.
    const KGL_RowBlocks blocks = kgl_row_blocks(95, 10);
    int reached = 0;
    std::vector<int> starts;
    const int total = kgl_row_blocks_reduce_in_order(
        blocks, starts, 0,
        [&reached](int first, int last) {
            // A block scores 1 only if reached equals its first row, that is, if the block before
            // it has just run. A total equal to the count therefore means every block ran in
            // ascending order.
            const int was = reached;
            reached = last;
            return was == first ? 1 : 0;
        },
        [](int t, int p) { return t + p; });
    EXPECT_EQ(total, blocks.count);
    EXPECT_EQ(reached, 95);
}
