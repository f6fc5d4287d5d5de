/*
 * kgl_alloc_test.cpp -- the library's allocation path: cleared arrays stay cleared when
 * they reuse freed memory, large arrays start on a huge-page boundary, the null results
 * of the non-ending variant, and the one out-of-memory line of the ending ones.
 */
#include "kgl_alloc.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

namespace {

const size_t HUGE_PAGE = 2u << 20;

struct SizeCase { const char *name; long long n; bool aligned; };
static const SizeCase kSizes[] = {
    {"one byte", 1, false},
    {"a small array", 4000, false},
    {"just below the huge-page threshold", (1LL << 20) - 1, false},
    {"just below a huge page", (long long)HUGE_PAGE - 1, true},
    {"one huge page", (long long)HUGE_PAGE, true},
    {"several huge pages and a part", 5 * (long long)HUGE_PAGE + 12345, true},
};

TEST(KglAlloc, ClearedArraysStayClearedOnReusedMemory)
{
    for (const SizeCase &c : kSizes) {
        SCOPED_TRACE(c.name);
        /* Dirty memory of the same size, freed just before: the next array may reuse it. */
        for (int round = 0; round < 3; round++) {
            unsigned char *dirty = (unsigned char *)kgl_malloc(c.n, 1);
            ASSERT_NE(dirty, nullptr);
            memset(dirty, 0xab, (size_t)c.n);
            free(dirty);
            const unsigned char *p =
                round == 2 ? (const unsigned char *)kgl_alloc_or_null((size_t)c.n, true)
                           : (const unsigned char *)kgl_calloc(c.n, 1);
            ASSERT_NE(p, nullptr);
            size_t nonzero = 0;
            for (long long i = 0; i < c.n; i++)
                nonzero += p[i] != 0;
            EXPECT_EQ(nonzero, 0u);
            if (c.aligned) {
                EXPECT_EQ((uintptr_t)p % HUGE_PAGE, 0u);
            }
            free((void *)p);
        }
    }
}

TEST(KglAlloc, NullResultsAndTheOutOfMemoryLine)
{
    EXPECT_EQ(kgl_calloc(0, 8), nullptr);
    EXPECT_EQ(kgl_malloc(-3, 8), nullptr);
    EXPECT_EQ(kgl_alloc_or_null(0, true), nullptr);
    EXPECT_EQ(kgl_alloc_or_null(SIZE_MAX, false), nullptr);
    EXPECT_EXIT(kgl_malloc(1LL << 62, 8), testing::ExitedWithCode(1),
                "ERROR: out of memory: cannot allocate 4611686018427387904 elements of 8 bytes");
    EXPECT_EXIT(kgl_calloc(1LL << 40, 1LL << 30), testing::ExitedWithCode(1),
                "ERROR: out of memory: cannot allocate 1099511627776 elements of 1073741824 bytes");
}

} // namespace
