/*
 * kgl_alloc_test.cpp -- the library's allocation path: cleared arrays stay cleared when
 * they reuse freed memory or the C library fills new memory, large arrays start on a
 * huge-page boundary, pages asked for (ahead or at once) keep their contents, the null
 * results of the non-ending variant, the one out-of-memory line of the ending ones (the
 * last line also where standard output shares its file), and the refusals that throw
 * instead on a thread with a KGL_OutOfMemoryThrows.
 */
#include "kgl_alloc.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include <unistd.h>

#include "death_test_deadline.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

const size_t HUGE_PAGE = 2u << 20;

/* Counts the bytes of p[0 .. n - 1] that are not 0. */
size_t nonzero_bytes(const unsigned char *p, size_t n)
{
    size_t count = 0;
    for (size_t i = 0; i < n; i++)
        count += p[i] != 0;
    return count;
}

struct SizeCase { const char *name; long long n; bool aligned; };
static const SizeCase kSizes[] = {
    {"one byte", 1, false},
    {"a small array", 4000, false},
    {"just below the huge-page threshold", (1LL << 20) - 1, false},
    {"just below a huge page", (long long)HUGE_PAGE - 1, true},
    {"one huge page", (long long)HUGE_PAGE, true},
    {"several huge pages and a part", 5 * (long long)HUGE_PAGE + 12345, true},
    /* beyond what the C library ever serves from its heap: always a fresh mapping */
    {"forty megabytes", 20 * (long long)HUGE_PAGE + 4321, true},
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
            EXPECT_EQ(nonzero_bytes(p, (size_t)c.n), 0u);
            if (c.aligned) {
                EXPECT_EQ((uintptr_t)p % HUGE_PAGE, 0u);
            }
            free((void *)p);
        }
    }
}

/* Large arrays the C library serves from its heap once it has given back a larger
 * mapping: a freed, dirty block held in place by a live one after it is where the next
 * array goes. */
TEST(KglAlloc, ClearedArraysStayClearedOnReusedHeapMemory)
{
    const size_t n = 3 * HUGE_PAGE + 777, dirty = 10 * HUGE_PAGE;
    free(kgl_malloc(14 * (long long)HUGE_PAGE, 1));
    for (int round = 0; round < 3; round++) {
        SCOPED_TRACE(round);
        unsigned char *a = (unsigned char *)kgl_malloc((long long)dirty, 1);
        unsigned char *b = (unsigned char *)kgl_malloc((long long)HUGE_PAGE, 1);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        memset(a, 0xcd, dirty);
        free(a);
        unsigned char *p = (unsigned char *)kgl_calloc((long long)n, 1);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(nonzero_bytes(p, n), 0u);
        free(p);
        free(b);
    }
}

#ifdef __GLIBC__
/* A C library told to fill new memory (MALLOC_PERTURB_ does so from the start) hands out
 * fresh mappings that are no longer zero: a cleared array must be cleared all the same. */
TEST(KglAlloc, ClearedArraysStayClearedWhenNewMemoryIsFilled)
{
    const size_t n = 20 * HUGE_PAGE + 4321;
    mallopt(M_PERTURB, 0x5a);
    unsigned char *p = (unsigned char *)kgl_calloc((long long)n, 1);
    unsigned char *q = (unsigned char *)kgl_alloc_or_null(n, true);
    mallopt(M_PERTURB, 0);
    ASSERT_NE(p, nullptr);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(nonzero_bytes(p, n), 0u);
    EXPECT_EQ(nonzero_bytes(q, n), 0u);
    free(p);
    free(q);
}
#endif

/* Asking for pages ahead changes no byte, neither the ones the owner writes meanwhile
 * nor the untouched ones; what it cannot serve starts nothing, nor does a request while
 * a benchmark has them switched off, and switched on again they start. */
TEST(KglAlloc, PagesAskedForAheadKeepTheirContents)
{
    struct Case { const char *name; size_t bytes; size_t offset; bool enabled; bool started; };
    static const Case kCases[] = {
        {"below the huge-page threshold", (1u << 20) - 8, 0, true, false},
        {"not on a page boundary", 8 * HUGE_PAGE, 8, true, false},
        {"switched off", 7 * HUGE_PAGE + 999, 0, false, false},
        {"several huge pages and a part", 7 * HUGE_PAGE + 999, 0, true, true},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        unsigned char *p = (unsigned char *)kgl_calloc((long long)(c.bytes + c.offset), 1);
        ASSERT_NE(p, nullptr);
        unsigned char *at = p + c.offset;
        kgl_pages_ahead_set_enabled(c.enabled);
        KGL_PagesAhead *ahead = kgl_pages_ahead_start(at, (long long)c.bytes);
        kgl_pages_ahead_set_enabled(true);
        EXPECT_EQ(ahead != nullptr, c.started);
        const size_t written = c.bytes / 3;
        for (size_t i = 0; i < written; i++)
            at[i] = (unsigned char)(i % 251 + 1);
        kgl_pages_ahead_finish(ahead);
        size_t wrong = 0;
        for (size_t i = 0; i < c.bytes; i++)
            wrong += at[i] != (i < written ? (unsigned char)(i % 251 + 1) : 0);
        EXPECT_EQ(wrong, 0u);
        free(p);
    }
    /* the request itself, on part of a written array from inside a page */
    const size_t n = 3 * HUGE_PAGE;
    unsigned char *p = (unsigned char *)kgl_calloc((long long)n, 1);
    ASSERT_NE(p, nullptr);
    for (size_t i = 0; i < n / 2; i++)
        p[i] = (unsigned char)(i % 251 + 1);
    (void)kgl_populate_pages(p + 1000, (long long)(n - 2000));
    size_t wrong = 0;
    for (size_t i = 0; i < n; i++)
        wrong += p[i] != (i < n / 2 ? (unsigned char)(i % 251 + 1) : 0);
    EXPECT_EQ(wrong, 0u);
    free(p);
    EXPECT_FALSE(kgl_populate_pages(nullptr, 0));
    kgl_pages_ahead_finish(nullptr);
    EXPECT_EQ(kgl_pages_ahead_start(nullptr, 1LL << 30), nullptr);
}

TEST(KglAlloc, NullResultsAndTheOutOfMemoryLine)
{
    /* In a child of its own: a forked one would inherit what earlier tests left in this
     * process (the pool's workers, which do not exist in it; the BLAS's mapped buffer). */
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EQ(kgl_calloc(0, 8), nullptr);
    EXPECT_EQ(kgl_malloc(-3, 8), nullptr);
    EXPECT_EQ(kgl_alloc_or_null(0, true), nullptr);
    EXPECT_EQ(kgl_alloc_or_null(SIZE_MAX, false), nullptr);
    EXPECT_EXIT(kgl_malloc(1LL << 62, 8), testing::ExitedWithCode(1),
                "ERROR: out of memory: cannot allocate 4611686018427387904 elements of 8 bytes");
    EXPECT_EXIT(kgl_calloc(1LL << 40, 1LL << 30), testing::ExitedWithCode(1),
                "ERROR: out of memory: cannot allocate 1099511627776 elements of 1073741824 bytes");
}

/* Standard output into standard error's pipe (the one a death test reads), as `2>&1 |`
 * has it, standard output buffered whole as it is for a pipe or a file; false when that
 * cannot be done. */
bool one_output()
{
    std::fflush(stdout);
    return dup2(2, 1) >= 0 && std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16) == 0;
}

/* Where standard output and error share a file or a pipe (a batch system's log), exit
 * flushed what standard output still held after the line: every form of the ending ends
 * with the line, after the progress lines printed before it. */
TEST(KglAlloc, OutOfMemoryLineComesLastWhereOutputsShareAFile)
{
    struct Case {
        const char *name;
        void (*end)();
        const char *line;
    };
    static const Case kCases[] = {
        {"sized", [] { kgl_out_of_memory(5, 24); },
         "ERROR: out of memory: cannot allocate 5 elements of 24 bytes\n"},
        {"unsized", [] { kgl_out_of_memory_unsized(); },
         "ERROR: out of memory: cannot allocate the memory the run needs\n"},
        {"caught sized", [] { kgl_out_of_memory_caught(KGL_OutOfMemory(7, 8)); },
         "ERROR: out of memory: cannot allocate 7 elements of 8 bytes\n"},
        {"caught unsized", [] { kgl_out_of_memory_caught(std::bad_alloc()); },
         "ERROR: out of memory: cannot allocate the memory the run needs\n"},
    };
    const char progress[] = "creating patch 1 of 2\ncreating patch 2 of 2\n";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(
            {
                death_test_deadline();
                if (!one_output())
                    _exit(2);
                std::fputs(progress, stdout);
                c.end();
            },
            testing::ExitedWithCode(1), std::string("^") + progress + c.line + "$");
    }
}

/* An element of 24 bytes, the size the refusal hook below refuses. */
struct Element24 {
    double a, b, c;
};

bool refuse_24(long long, long long size)
{
    return size == 24;
}

/* Every allocation of the library meets the test hook before it asks the system; where
 * a KGL_OutOfMemoryThrows lives on the thread (nested too), the refusal throws its count
 * and size, and only on that thread; elsewhere it ends the process with the line. */
TEST(KglAlloc, RefusalsThrowOnlyWhereAThrowsLives)
{
    struct Case {
        const char *name;
        std::function<void()> allocate; /* 5 elements of 24 bytes */
    };
    const Case cases[] = {
        {"kgl_calloc", [] { free(kgl_calloc(5, 24)); }},
        {"kgl_malloc", [] { free(kgl_malloc(5, 24)); }},
        {"kgl_new_array", [] { delete[] kgl_new_array<Element24>(5); }},
    };
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    kgl_alloc_set_refuse_hook(refuse_24);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(kgl_out_of_memory_throws());
        {
            const KGL_OutOfMemoryThrows outer;
            {
                const KGL_OutOfMemoryThrows inner;
                EXPECT_TRUE(kgl_out_of_memory_throws());
            }
            bool beside = true;
            std::thread other([&beside] { beside = kgl_out_of_memory_throws(); });
            other.join();
            EXPECT_FALSE(beside) << "another thread throws too";
            try {
                c.allocate();
                ADD_FAILURE() << "not refused";
            } catch (const KGL_OutOfMemory &e) {
                EXPECT_EQ(e.n, 5);
                EXPECT_EQ(e.size, 24);
            }
        }
        EXPECT_FALSE(kgl_out_of_memory_throws());
        EXPECT_EXIT(
            {
                kgl_alloc_set_refuse_hook(refuse_24);
                c.allocate();
                _exit(0);
            },
            testing::ExitedWithCode(1),
            "^ERROR: out of memory: cannot allocate 5 elements of 24 bytes\n$");
    }
    kgl_alloc_set_refuse_hook(nullptr);
    free(kgl_calloc(5, 24)); /* lifted: granted */
}

} // namespace
