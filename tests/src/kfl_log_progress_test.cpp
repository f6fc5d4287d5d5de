/*
 * kfl_log_progress_test.cpp -- a message of the log printed while a progress line stands
 * open on the console (the base services' indicator of kfl_progress.h, or the library
 * meter of kgl_progress.h) starts a line of its own; the ticks that follow go on in the
 * line behind it, and a message outside a progress line is printed as it stands; a
 * writer of standard error ends the open line through the meter's own call.  The console
 * text is compared exactly.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "capture.h"
#include "kfl_console.h"
#include "kfl_log.h"
#include "kfl_progress.h"
#include "kgl_progress.h"

namespace {

/* The indicator in tick mode over 10 items: one "#" per item. */
struct Indicator {
    KFL_Progress progress;
    void start() { kfl_progress_start(progress, 10, 10, false, '#'); }
    void update(int from, int to)
    {
        for (int i = from; i < to; i++)
            kfl_progress_update(progress, i);
    }
    void finish() { kfl_progress_finish(progress); }
};

/* The meter over 10 items: a "#" for each of items 1 to 9, none for item 0. */
void meter_update(int from, int to)
{
    for (int i = from; i < to; i++)
        kgl_progress_update(i);
}

struct Case {
    const char *name;
    std::function<void(KFL_Log &log)> print;
    const char *console;
};

void warning(KFL_Log &log, const char *text)
{
    kfl_log_typed_message(log, KFL_WARNING, 2, text);
}

TEST(KflLogProgress, MessageEndsAnOpenProgressLineFirst)
{
    static const Case kCases[] = {
        {"a warning amid the indicator's ticks",
         [](KFL_Log &log) {
             Indicator bar;
             kfl_console_print("     group   1 of 1: ");
             bar.start();
             bar.update(0, 5);
             warning(log, "lost\n");
             bar.update(5, 10);
             bar.finish();
         },
         "     group   1 of 1: #####\nWARNING: lost\n##### [done]\n"},
        {"an error behind the indicator's label, before its first tick",
         [](KFL_Log &log) {
             Indicator bar;
             kfl_console_print("     group   1 of 1: ");
             bar.start();
             kfl_log_typed_message(log, KFL_ERROR, 1, "stop\n");
         },
         "     group   1 of 1: \n\a\a\aERROR: stop\n"},
        {"two warnings apart, ticks between them",
         [](KFL_Log &log) {
             Indicator bar;
             kfl_console_print("label ");
             bar.start();
             bar.update(0, 2);
             warning(log, "one\n");
             warning(log, "two\n");
             bar.update(2, 4);
             warning(log, "three\n");
             bar.update(4, 10);
             bar.finish();
         },
         "label ##\nWARNING: one\nWARNING: two\n##\nWARNING: three\n###### [done]\n"},
        {"a warning amid the meter's ticks",
         [](KFL_Log &log) {
             kfl_console_print("  nodes  ");
             kfl_console_flush();
             kgl_progress_start(10);
             meter_update(0, 5);
             warning(log, "lost\n");
             meter_update(5, 10);
             kgl_progress_finish();
         },
         "  nodes  ####\nWARNING: lost\n##### [done]\n"},
        {"a message after the finished bars",
         [](KFL_Log &log) {
             Indicator bar;
             bar.start();
             bar.update(0, 10);
             bar.finish();
             kgl_progress_start(10);
             meter_update(0, 10);
             kgl_progress_finish();
             kfl_log_message(log, 3, "after\n");
         },
         "########## [done]\n######### [done]\nafter\n"},
        {"a message continuing a line that is no progress line",
         [](KFL_Log &log) {
             kfl_log_message(log, 3, "    iteration: [   1 of 10  ]");
             kfl_log_message(log, 3, "  |  error = 1\n");
         },
         "    iteration: [   1 of 10  ]  |  error = 1\n"},
        {"a message the threshold holds back",
         [](KFL_Log &log) {
             Indicator bar;
             kfl_console_print("label ");
             bar.start();
             bar.update(0, 10);
             kfl_log_message(log, 5, "quiet\n");
             bar.finish();
         },
         "label ########## [done]\n"},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        KFL_Log log;
        OutputCapture capture;
        c.print(log);
        capture.stop();
        EXPECT_EQ(c.console, capture.out());
        EXPECT_EQ("", capture.err());
        EXPECT_FALSE(kgl_progress_line_open());
        /* A case that leaves a bar unfinished leaves no open line to the next one. */
        kgl_progress_line_ended();
    }
}

/* A writer of an error line on standard error ends the open line on standard output
 * first, once; with no line open it writes nothing. */
TEST(KflLogProgress, WriterOfStandardErrorEndsTheOpenLine)
{
    OutputCapture capture;
    kgl_progress_end_open_line();
    kfl_console_print("  facets ");
    kgl_progress_start(10);
    meter_update(0, 4);
    kgl_progress_end_open_line();
    kfl_console_error("ERROR: out of memory\n");
    kgl_progress_end_open_line();
    meter_update(4, 10);
    kgl_progress_finish();
    kgl_progress_end_open_line();
    capture.stop();
    EXPECT_EQ("  facets ###\n###### [done]\n", capture.out());
    EXPECT_EQ("ERROR: out of memory\n", capture.err());
}

} // namespace
