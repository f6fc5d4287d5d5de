/*
 * kgl_memory_fit_test.cpp -- the byte arithmetic near 2^63 and at zero, the int index
 * limit, and the memory limit: the machine's by default, an override while one is set,
 * obeyed by the solvers that take the machine's limit.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <string>

#include "capture.h"
#include "kgl_builders.h"
#include "kgl_memory_fit.h"
#include "kgl_skyline.h"
#include "kgl_sparse_direct.h"
#include "memory_limit.h"

namespace {

// Overflowing products and sums saturate to LLONG_MAX, so every overflowing case below expects
// kMax rather than a wrapped or negative value.
const long long kMax = LLONG_MAX;

// One call of kgl_memory_product: the two factors, the value it must return and whether it must
// raise the overflow flag.
struct ProductCase {
    const char *name;
    long long count, element_bytes;
    long long expect;
    bool overflow;
};
// Since kMax is 2^63 - 1, the product 2^31 * (2^32 - 1) = 2^63 - 2^31 is written as kMax - (2^31 -
// 1), just inside the range. A negative factor counts as overflow and saturates.
const ProductCase kProductCases[] = {
    {"zero count", 0, 8, 0, false},
    {"zero element size", kMax, 0, 0, false},
    {"small", 12, 12, 144, false},
    {"exactly LLONG_MAX", kMax, 1, kMax, false},
    {"largest multiple of 8 below 2^63", kMax / 8, 8, kMax / 8 * 8, false},
    {"one past it", kMax / 8 + 1, 8, kMax, true},
    {"2^32 squared", 1LL << 32, 1LL << 32, kMax, true},
    {"2^31 times 2^32 is 2^63", 1LL << 31, 1LL << 32, kMax, true},
    {"2^31 times (2^32 - 1) stays", 1LL << 31, (1LL << 32) - 1, kMax - ((1LL << 31) - 1), false},
    {"negative count", -1, 8, kMax, true},
    {"negative element size", 8, -1, kMax, true},
};

TEST(KglMemoryFit, ProductReportsOverflowInsteadOfWrapping)
{
    for (const ProductCase &c : kProductCases) {
        SCOPED_TRACE(c.name);
        bool overflow = false;
        EXPECT_EQ(kgl_memory_product(c.count, c.element_bytes, overflow), c.expect);
        EXPECT_EQ(overflow, c.overflow);
        /* The flag is sticky: a later product that fits does not clear it. */
        bool seen = true;
        EXPECT_EQ(kgl_memory_product(2, 3, seen), 6);
        EXPECT_TRUE(seen);
    }
}

struct SumCase {
    const char *name;
    long long a, b;
    long long expect;
    bool overflow;
};
// kMax - 5 + 6 is exactly 2^63, one past the range. 2^62 + 2^62 also reaches 2^63. A negative
// addend is treated as overflow, like a negative factor.
const SumCase kSumCases[] = {
    {"zeros", 0, 0, 0, false},
    {"up to LLONG_MAX", kMax - 5, 5, kMax, false},
    {"one past LLONG_MAX", kMax - 5, 6, kMax, true},
    {"two halves of 2^63", 1LL << 62, 1LL << 62, kMax, true},
    {"negative", -1, 1, kMax, true},
};

TEST(KglMemoryFit, SumReportsOverflowInsteadOfWrapping)
{
    for (const SumCase &c : kSumCases) {
        SCOPED_TRACE(c.name);
        bool overflow = false;
        EXPECT_EQ(kgl_memory_sum(c.a, c.b, overflow), c.expect);
        EXPECT_EQ(overflow, c.overflow);
    }
    /* A chain carries one flag: the overflowed product saturates the sum after it. */
    bool overflow = false;
    // 2^40 * 2^40 = 2^80 saturates to kMax, and kMax + 1 overflows again, so the sum stays kMax
    // with the shared flag still set.
    EXPECT_EQ(kgl_memory_sum(kgl_memory_product(1LL << 40, 1LL << 40, overflow), 1, overflow),
              kMax);
    EXPECT_TRUE(overflow);
}

TEST(KglMemoryFit, IndexAndByteLimits)
{
    // The index limit is INT_MAX, 2^31 - 1, so the first count that is not indexable is 2^31.
    EXPECT_EQ(KGL_INT_INDEX_LIMIT, 2147483647LL);
    EXPECT_TRUE(kgl_memory_indexable(0));
    EXPECT_TRUE(kgl_memory_indexable(KGL_INT_INDEX_LIMIT));
    EXPECT_FALSE(kgl_memory_indexable(KGL_INT_INDEX_LIMIT + 1));
    EXPECT_FALSE(kgl_memory_indexable(kMax));

    // A request fits when it is no larger than the limit: 1000 of 1000 fits, 1001 does not, and
    // kMax fits a limit of kMax.
    EXPECT_TRUE(kgl_memory_fits(0, 0));
    EXPECT_TRUE(kgl_memory_fits(1000, 1000));
    EXPECT_FALSE(kgl_memory_fits(1001, 1000));
    EXPECT_TRUE(kgl_memory_fits(kMax, kMax));

    // A fractional estimate of 1000.5 bytes does not fit 1000, and 1e30 exceeds even kMax. The NaN
    // case is expected to pass, even against a limit of 0.
    EXPECT_TRUE(kgl_memory_estimate_fits(1000.0, 1000));
    EXPECT_FALSE(kgl_memory_estimate_fits(1000.5, 1000));
    EXPECT_FALSE(kgl_memory_estimate_fits(1e30, kMax));
    EXPECT_TRUE(kgl_memory_estimate_fits(kNaN, 0));
}

TEST(KglMemoryFit, LimitIsTheMachineUnlessOverridden)
{
    // The machine's limit is physical pages times page size, or kMax when sysconf reports a
    // nonpositive value for either.
    const long long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGESIZE);
    const long long machine = pages > 0 && page > 0 ? pages * page : kMax;
    EXPECT_EQ(kgl_memory_limit(), machine);
    {
        // The override lasts for the guard's scope, and kgl_memory_set_limit inside that scope
        // replaces it. Leaving the scope brings back the machine's value. Setting a negative
        // limit, -7 here, also returns to the machine's value.
        ScopedMemoryLimit limit(0);
        EXPECT_EQ(kgl_memory_limit(), 0);
        kgl_memory_set_limit(12345);
        EXPECT_EQ(kgl_memory_limit(), 12345);
    }
    EXPECT_EQ(kgl_memory_limit(), machine);
    kgl_memory_set_limit(kMax);
    EXPECT_EQ(kgl_memory_limit(), kMax);
    kgl_memory_set_limit(-7);
    EXPECT_EQ(kgl_memory_limit(), machine);
}

/* The solvers that take the machine's limit take the override: one byte short of the
 * profile is refused with its line, the exact size is solved. */
TEST(KglMemoryFit, SolversObeyTheOverride)
{
    const KGL_Matrix a = dense(2, 2, {4.0, 1.0, 1.0, 3.0});
    const KGL_Vector b = vec({1.0, 2.0});
    // 4 * 8 + 2 * 3 * 8 + 2 * 2 * 4 = 32 + 48 + 16 = 96 bytes. Both limits below are derived from
    // this value: 95 is refused and 96 is solved.
    const long long need = 4 * 8 + 2 * 3 * 8 + 2 * 2 * 4; /* 1 + 3 entries, indices */
    struct Case {
        const char *name;
        bool (*solve)(const KGL_Matrix &, const KGL_Vector &, KGL_Vector &);
    };
    // The sparse direct solver is wrapped to the same signature. Its row output is ignored, and
    // any result other than KGL_SPARSE_DIRECT_REFUSED counts as solved.
    const Case cases[] = {
        {"profile LU", kgl_skyline_solve_system},
        {"sparse direct below its threshold",
         [](const KGL_Matrix &A, const KGL_Vector &b, KGL_Vector &x) {
             int row = -1;
             return kgl_sparse_direct_solve_system(A, b, x, row) != KGL_SPARSE_DIRECT_REFUSED;
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // x starts with one entry so that a refused solve can be seen to leave it untouched, with
        // count still 1. A successful solve resizes it to 2.
        KGL_Vector x = vec({7.0});
        {
            ScopedMemoryLimit limit(need - 1);
            OutputCapture cap;
            EXPECT_FALSE(c.solve(a, b, x));
            cap.stop();
            // Both solvers must print the same profile line, with the need of 96 bytes and the
            // limit of 95.
            EXPECT_EQ(cap.err(), "ERROR: LU profile of 4 entries needs " + std::to_string(need) +
                                     " bytes, more than the " + std::to_string(need - 1) +
                                     " bytes of memory\n");
            EXPECT_EQ(x.count, 1);
        }
        ScopedMemoryLimit limit(need);
        EXPECT_TRUE(c.solve(a, b, x));
        EXPECT_EQ(x.count, 2);
    }
}

} // namespace
