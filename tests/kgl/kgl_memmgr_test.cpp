/*
 * kgl_memmgr_test.cpp -- the memory manager's console lines, tracked and untracked
 * counts, trace lines, failed frees, liveness, mode switching and the lock, and the
 * stops on a failed allocation and on a double release.
 */
#include "kgl_memmgr.h"

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "capture.h"
#include "death_test_deadline.h"
#include "kgl_libmgr.h"
#include "kgl_object_builders.h"

static std::string counts_text(unsigned freed, unsigned trash)
{
    char text[256];
    snprintf(text, sizeof text,
             "FINALIZING KGL LIBRARY MANAGER\n"
             " -> finalizing kgl memory manager\n"
             "    number of freed objects = %u\n"
             "    number trash objects  = %u\n",
             freed, trash);
    return text;
}

static std::string trace_line(const char *what, unsigned uid, const void *address)
{
    char text[128];
    if (std::string(what) == "MALLOC") {
        snprintf(text, sizeof text, "    MEMMGR_MALLOC      UID: %6u        ADDRESS: %p\n", uid,
                 address);
    } else {
        snprintf(text, sizeof text, "    MEMMGR_FREE        UID: %6u        ADDRESS: %p\n", uid,
                 address);
    }
    return text;
}

TEST(KglMemmgr, StartAndStopLines)
{
    quiet_init();
    finalize_text();
    OutputCapture cap;
    EXPECT_EQ(kgl_libmgr_init(), 1);
    EXPECT_EQ(kgl_libmgr_init(), 1); /* the memory manager is already running */
    EXPECT_EQ(kgl_libmgr_finalize(), 0);
    EXPECT_EQ(kgl_libmgr_finalize(), 0); /* the memory manager is already stopped */
    EXPECT_EQ(cap.out(), "INITIALIZING KGL LIBRARY MANAGER\n"
                         " -> initializing kgl memory manager\n"
                         "INITIALIZING KGL LIBRARY MANAGER\n"
                         "FINALIZING KGL LIBRARY MANAGER\n"
                         " -> finalizing kgl memory manager\n"
                         "    number of freed objects = 0\n"
                         "    number trash objects  = 0\n"
                         "FINALIZING KGL LIBRARY MANAGER\n");
    EXPECT_EQ(cap.err(), "");
}

namespace {

struct CountCase {
    const char *name;
    int mode;          /* tracking mode during the allocations */
    int allocations;
    int frees;         /* of the newest blocks, in the same mode */
    int null_frees;    /* extra frees of a null pointer */
    unsigned freed;    /* reported by finalize */
    unsigned trash;    /* reported by finalize */
};

} // namespace

static const CountCase kCountCases[] = {
    {"untracked 5 allocated 3 freed", 0, 5, 3, 0, 0, 2},
    {"untracked more frees than blocks", 0, 2, 2, 1, 0, 4294967295u},
    {"other untracked mode value", 7, 1, 0, 0, 0, 1},
    {"tracked none freed", 1, 3, 0, 0, 3, 0},
    {"tracked some freed", 1, 4, 3, 2, 1, 0},
};

TEST(KglMemmgr, TrackedAndUntrackedCounts)
{
    for (const CountCase &c : kCountCases) {
        SCOPED_TRACE(c.name);
        quiet_init();
        kgl_memmgr_set_mode(c.mode);
        void *blocks[8];
        for (int i = 0; i < c.allocations; i++) {
            blocks[i] = kgl_memmgr_malloc(16);
        }
        for (int i = 0; i < c.frees; i++) {
            EXPECT_EQ(kgl_memmgr_free(blocks[c.allocations - 1 - i]), 0);
        }
        for (int i = 0; i < c.null_frees; i++) {
            EXPECT_EQ(kgl_memmgr_free(nullptr), c.mode == 1 ? 1 : 0);
        }
        EXPECT_EQ(finalize_text(), counts_text(c.freed, c.trash));
    }
}

TEST(KglMemmgr, TrackedBlockFreedUntrackedLeavesTheList)
{
    quiet_init();
    void *tracked = kgl_memmgr_malloc(24);
    void *kept = kgl_memmgr_malloc(24);
    kgl_memmgr_set_mode(0);
    EXPECT_EQ(kgl_memmgr_free(tracked), 0);
    kgl_memmgr_set_mode(1);
    EXPECT_EQ(kgl_memmgr_is_live(tracked), 0);
    EXPECT_EQ(kgl_memmgr_is_live(kept), 1);
    /* finalize frees only the block still tracked and the trash count stays 0 */
    EXPECT_EQ(finalize_text(), counts_text(1, 0));
}

TEST(KglMemmgr, TraceLinesOfTrackedBlocks)
{
    quiet_init();
    OutputCapture cap;
    kgl_memmgr_set_trace(stdout);
    void *a = kgl_memmgr_malloc(8);
    void *b = kgl_memmgr_malloc(8);
    void *c = kgl_memmgr_malloc(8);
    kgl_memmgr_set_search(1);
    EXPECT_EQ(kgl_memmgr_free(b), 0);
    kgl_memmgr_set_mode(0);
    void *untracked = kgl_memmgr_malloc(8); /* no trace line */
    kgl_memmgr_free(untracked);
    kgl_libmgr_finalize();
    cap.stop();
    std::string expect = trace_line("MALLOC", 1, a) + trace_line("MALLOC", 2, b) +
                         trace_line("MALLOC", 3, c) + trace_line("FREE", 2, b) +
                         "FINALIZING KGL LIBRARY MANAGER\n" +
                         " -> finalizing kgl memory manager\n" + trace_line("FREE", 1, a) +
                         trace_line("FREE", 3, c) + "    number of freed objects = 2\n" +
                         "    number trash objects  = 0\n";
    EXPECT_EQ(cap.out(), expect);
}

TEST(KglMemmgr, TraceEndsWithFinalize)
{
    quiet_init();
    kgl_memmgr_set_trace(stdout);
    finalize_text();
    quiet_init();
    OutputCapture cap;
    void *block = kgl_memmgr_malloc(8);
    kgl_memmgr_free(block);
    cap.stop();
    EXPECT_EQ(cap.out(), "");
    EXPECT_EQ(finalize_text(), counts_text(0, 0));
}

TEST(KglMemmgr, UidsRestartAfterInit)
{
    quiet_init();
    kgl_memmgr_malloc(8);
    finalize_text();
    quiet_init();
    OutputCapture cap;
    kgl_memmgr_set_trace(stdout);
    void *block = kgl_memmgr_malloc(8);
    kgl_memmgr_set_trace(nullptr);
    cap.stop();
    EXPECT_EQ(cap.out(), trace_line("MALLOC", 1, block));
    EXPECT_EQ(finalize_text(), counts_text(1, 0));
}

namespace {

struct FailedFreeCase {
    const char *name;
    int search;
    int free_twice; /* free the same block a second time */
    int unknown;    /* free an address the manager never gave out */
    int result;     /* of the last free */
    unsigned freed; /* at finalize */
};

} // namespace

static const FailedFreeCase kFreeCases[] = {
    {"search from the oldest", 0, 0, 0, 0, 2},
    {"search from the newest", 1, 0, 0, 0, 2},
    {"second free of a block", 0, 1, 0, 1, 2},
    {"unknown address", 1, 0, 1, 1, 3},
    {"search mode 2 finds nothing", 2, 0, 0, 1, 3},
    {"negative search mode finds nothing", -1, 0, 0, 1, 3},
};

TEST(KglMemmgr, TrackedFreeResults)
{
    for (const FailedFreeCase &c : kFreeCases) {
        SCOPED_TRACE(c.name);
        quiet_init();
        void *blocks[3] = {kgl_memmgr_malloc(8), kgl_memmgr_malloc(8), kgl_memmgr_malloc(8)};
        kgl_memmgr_set_search(c.search);
        int stack_value = 0;
        int result = kgl_memmgr_free(c.unknown ? (void *)&stack_value : blocks[1]);
        if (c.free_twice) {
            result = kgl_memmgr_free(blocks[1]);
        }
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(kgl_memmgr_free(nullptr), 1);
        EXPECT_EQ(finalize_text(), counts_text(c.freed, 0));
    }
}

TEST(KglMemmgr, FreeAllEmptiesTheListInAnyMode)
{
    quiet_init();
    void *a = kgl_memmgr_malloc(8);
    kgl_memmgr_malloc(8);
    kgl_memmgr_set_search(2);
    kgl_memmgr_set_mode(0);
    EXPECT_EQ(kgl_memmgr_free_all(), 2);
    kgl_memmgr_set_mode(1);
    EXPECT_EQ(kgl_memmgr_is_live(a), 0);
    EXPECT_EQ(kgl_memmgr_free_all(), 0);
    EXPECT_EQ(finalize_text(), counts_text(0, 0));
}

TEST(KglMemmgr, LivenessByMode)
{
    quiet_init();
    int stack_value = 0;
    void *block = kgl_memmgr_malloc(8);
    EXPECT_EQ(kgl_memmgr_is_live(nullptr), 0);
    EXPECT_EQ(kgl_memmgr_is_live(block), 1);
    EXPECT_EQ(kgl_memmgr_is_live(&stack_value), 0);
    kgl_memmgr_set_mode(0);
    EXPECT_EQ(kgl_memmgr_is_live(nullptr), 0);
    EXPECT_EQ(kgl_memmgr_is_live(&stack_value), 1);
    kgl_memmgr_set_mode(1);
    EXPECT_EQ(kgl_memmgr_free(block), 0);
    EXPECT_EQ(kgl_memmgr_is_live(block), 0);
    EXPECT_EQ(finalize_text(), counts_text(0, 0));
}

TEST(KglMemmgr, ModeSwitchingAndLock)
{
    quiet_init();
    EXPECT_EQ(kgl_memmgr_get_mode(), 1);
    kgl_memmgr_set_mode(0);
    EXPECT_EQ(kgl_memmgr_get_mode(), 0);
    EXPECT_EQ(kgl_memmgr_switch_mode(2), 1); /* previous mode back */
    EXPECT_EQ(kgl_memmgr_switch_mode(2), 0); /* and back again */
    EXPECT_EQ(kgl_memmgr_switch_mode(1), 1);
    EXPECT_EQ(kgl_memmgr_switch_mode(0), 0);
    EXPECT_EQ(kgl_memmgr_switch_mode(5), 5); /* unknown argument: nothing changes */
    EXPECT_EQ(kgl_memmgr_get_mode(), 0);
    EXPECT_EQ(kgl_memmgr_switch_mode(2), 1);
    kgl_memmgr_set_mode(42); /* any value is accepted and means untracked */
    EXPECT_EQ(kgl_memmgr_get_mode(), 42);
    EXPECT_EQ(kgl_memmgr_switch_mode(2), 1);

    kgl_memmgr_lock(1);
    kgl_memmgr_set_mode(0);
    EXPECT_EQ(kgl_memmgr_get_mode(), 1);
    EXPECT_EQ(kgl_memmgr_switch_mode(0), 0); /* the argument, not the mode */
    EXPECT_EQ(kgl_memmgr_get_mode(), 1);
    EXPECT_EQ(kgl_memmgr_switch_mode(2), 2);
    EXPECT_EQ(kgl_memmgr_get_mode(), 1);
    kgl_memmgr_lock(0);
    kgl_memmgr_set_mode(0);
    EXPECT_EQ(kgl_memmgr_get_mode(), 0);
    /* init unlocks and sets tracking afresh */
    kgl_memmgr_lock(1);
    finalize_text();
    quiet_init();
    EXPECT_EQ(kgl_memmgr_get_mode(), 1);
    kgl_memmgr_set_mode(0);
    EXPECT_EQ(kgl_memmgr_get_mode(), 0);
    EXPECT_EQ(finalize_text(), counts_text(0, 0));
}

TEST(KglMemmgr, ManyTrackedBlocksFreedInEitherOrder)
{
    for (int search = 0; search <= 1; search++) {
        SCOPED_TRACE(search);
        quiet_init();
        kgl_memmgr_set_search(search);
        const int n = 20000;
        void **blocks = (void **)kgl_memmgr_malloc(n * (int)sizeof(void *));
        for (int i = 0; i < n; i++) {
            blocks[i] = kgl_memmgr_malloc(8);
        }
        int failed = 0;
        for (int i = 0; i < n; i++) {
            /* alternately from the front and from the back */
            int k = (i % 2 == 0) ? i / 2 : n - 1 - i / 2;
            failed += kgl_memmgr_free(blocks[k]);
        }
        EXPECT_EQ(failed, 0);
        EXPECT_EQ(kgl_memmgr_free(blocks), 0);
        EXPECT_EQ(finalize_text(), counts_text(0, 0));
    }
}

TEST(KglMemmgrDeathTest, FailedAllocationEndsTheProgram)
{
    /* In a child of its own: a forked one would inherit what earlier tests left in this
     * process (the pool's workers, which do not exist in it; the BLAS's mapped buffer). */
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    quiet_init();
    EXPECT_EXIT((death_test_deadline(), kgl_memmgr_malloc(-8)), ::testing::ExitedWithCode(1),
                "ERROR: kgl memory manager: .*-8 bytes");
    finalize_text();
}

#ifndef NDEBUG
TEST(KglMemmgrDeathTest, DoubleReleaseStopsTheTestBuild)
{
    /* In a child of its own: a forked one would inherit what earlier tests left in this
     * process (the pool's workers, which do not exist in it; the BLAS's mapped buffer). */
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    quiet_init();
    kgl_memmgr_set_mode(0);
    EXPECT_DEATH(
        {
            death_test_deadline();
            void *block = kgl_memmgr_malloc(8);
            kgl_memmgr_free(block);
            kgl_memmgr_free(block);
        },
        "double release");
    finalize_text();
}
#endif
