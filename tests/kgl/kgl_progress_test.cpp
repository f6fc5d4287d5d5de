/*
 * kgl_progress_test.cpp -- the tick rule of the library progress meter: one "#" per
 * 10 % threshold reached, at most one per call, finish completing the bar.
 */
#include "kgl_progress.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "capture.h"

namespace {

struct ProgressCase {
    const char *name;
    int total;
    int first;  /* items first .. last are updated in order (none when last < first) */
    int last;
    bool finish;
    const char *expect;
};

} // namespace

static const ProgressCase kProgressCases[] = {
    {"items 0 to n-1", 100, 0, 99, true, "######### [done]\n"},
    {"items 1 to n", 3, 1, 3, true, "### [done]\n"},
    {"items 1 to n of a long loop", 50, 1, 50, false, "##########"},
    {"ticks come once per call", 4, 0, 3, false, "###"},
    {"total 0: item 0 gives no tick, later items one each", 0, 0, 2, false, "##"},
    {"finish fills the rest of the bar", 20, 0, 4, true, "######### [done]\n"},
};

TEST(KglProgress, TickRule)
{
    for (const ProgressCase &c : kProgressCases) {
        SCOPED_TRACE(c.name);
        OutputCapture cap;
        kgl_progress_start(c.total);
        for (int i = c.first; i <= c.last; i++) {
            kgl_progress_update(i);
        }
        if (c.finish) {
            kgl_progress_finish();
        }
        EXPECT_EQ(cap.out(), c.expect);
    }
}

TEST(KglProgress, StartKeepsTheLastItem)
{
    OutputCapture cap;
    kgl_progress_start(5);
    kgl_progress_update(0);
    kgl_progress_start(10);
    kgl_progress_finish(); /* items 1 .. 9 */
    kgl_progress_start(4);
    kgl_progress_update(3);
    kgl_progress_start(4);
    kgl_progress_finish(); /* nothing left after item 3 */
    EXPECT_EQ(cap.out(), "######### [done]\n# [done]\n");
}

TEST(KglProgress, NullStreamSilences)
{
    OutputCapture cap;
    kgl_progress_start(10);
    kgl_progress_set_stream(nullptr);
    EXPECT_EQ(kgl_progress_stream(), nullptr);
    for (int i = 0; i < 10; i++) {
        kgl_progress_update(i);
    }
    kgl_progress_finish();
    kgl_progress_start(2);
    EXPECT_EQ(kgl_progress_stream(), stdout);
    kgl_progress_update(2);
    EXPECT_EQ(cap.out(), "#");
}

TEST(KglProgress, OtherStream)
{
    FILE *file = tmpfile();
    ASSERT_NE(file, nullptr);
    OutputCapture cap;
    kgl_progress_start(2);
    kgl_progress_set_stream(file);
    kgl_progress_update(1);
    kgl_progress_finish();
    cap.stop();
    EXPECT_EQ(cap.out(), "");
    rewind(file);
    char text[32] = {0};
    size_t n = fread(text, 1, sizeof text - 1, file);
    fclose(file);
    EXPECT_EQ(std::string(text, n), "# [done]\n");
}

/* The text of a whole bar is what the meter writes over items 1 .. total, whatever the
 * meter's state before. */
TEST(KglProgress, BarTextIsTheMeterOverEveryItem)
{
    static const int kTotals[] = {0, 1, 3, 7, 9, 10, 11, 13, 30, 99, 100, 7200};
    for (int total : kTotals) {
        SCOPED_TRACE(total);
        OutputCapture cap;
        kgl_progress_start(total);
        for (int i = 1; i <= total; i++)
            kgl_progress_update(i);
        kgl_progress_finish();
        cap.stop();
        EXPECT_EQ(kgl_progress_bar_text(total), cap.out());
    }
}
