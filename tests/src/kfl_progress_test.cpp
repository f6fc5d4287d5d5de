/*
 * kfl_progress_test.cpp -- the console progress indicator in tick and percentage mode:
 * exact output including backspaces, lagging thresholds, total 0 and step 0.
 */
#include <gtest/gtest.h>

#include <string>

#include "capture.h"
#include "kfl_progress.h"

/* Types and helpers of this file stay local to it. */
namespace {

struct ProgressCase {
    const char *name;
    int total;
    int step;
    bool percent;
    int updates; /* items 0 .. updates-1 are reported */
    const char *expect;
};

// Each percent reading is five characters wide and five backspaces erase it before the next one;
// with step 0 the readings follow each other without backspaces.
static const ProgressCase kProgressCases[] = {
    {"ticks, step 10, total 100", 100, 10, false, 100, "########## [done]\n"},
    {"ticks, step 10, total 4", 4, 10, false, 4, "##### [done]\n"},
    {"percent, step 25, total 4", 4, 25, true, 4,
     "  0 %\b\b\b\b\b 25 %\b\b\b\b\b 50 %\b\b\b\b\b 75 % [done]\n"},
    {"percent, step 50, total 3", 3, 50, true, 3, "  0 %\b\b\b\b\b 67 % [done]\n"},
    {"percent, lagging threshold repeats at finish", 2, 10, true, 2,
     "  0 %\b\b\b\b\b 50 %\b\b\b\b\b 50 % [done]\n"},
    {"total 0 without updates", 0, 10, false, 0, " [done]\n"},
    {"step 0 prints every report", 2, 0, true, 2, "  0 % 50 % 50 % [done]\n"},
    {"ticks, step 0", 3, 0, false, 3, "#### [done]\n"},
};

TEST(KflProgress, OutputTable)
{
    for (const ProgressCase &c : kProgressCases) {
        SCOPED_TRACE(c.name);
        KFL_Progress progress = kfl_progress_init();
        EXPECT_FALSE(progress.active);
        // The capture starts before kfl_progress_start, so start's empty output is part of what is
        // compared.
        OutputCapture capture;
        kfl_progress_start(progress, c.total, c.step, c.percent, '#');
        EXPECT_TRUE(progress.active);
        for (int i = 0; i < c.updates; i++)
            kfl_progress_update(progress, i);
        kfl_progress_finish(progress);
        EXPECT_EQ(c.expect, capture.out());
        EXPECT_FALSE(progress.active);
        // current ends at total - 1 even when no update came: total 0 leaves it at -1.
        EXPECT_EQ(c.total - 1, progress.current);
        kfl_progress_destroy(progress);
    }
}

TEST(KflProgress, StartPrintsNothingAndResets)
{
    KFL_Progress progress;
    OutputCapture capture;
    kfl_progress_start(progress, 10, 50, false, '*');
    kfl_progress_update(progress, 0);
    kfl_progress_update(progress, 5);
    /* A second start begins again at threshold 0. */
    kfl_progress_start(progress, 10, 50, false, '+');
    EXPECT_EQ(0, progress.current);
    EXPECT_EQ(0, progress.next_threshold);
    kfl_progress_update(progress, 0);
    // Items 0 and 5 of ten each reached a 50 % threshold and printed a star; the restart prints
    // its own '+' for item 0 again.
    EXPECT_EQ("**+", capture.out());
}

} // namespace
