/*
 * kfl_log_test.cpp -- the message channel: levels against the threshold, the setters'
 * fallbacks and warning texts, type prefixes and bells, the file modes with the
 * first-write truncation, the file opened and closed per message, failed opens, and the
 * order of its output with the C++ stream.  Checked on the captured streams and the log
 * file's bytes.
 */
#include <gtest/gtest.h>

#include <iostream>
#include <string>

#include <unistd.h>

#include "capture.h"
#include "kfl_log.h"

/* Types and helpers of this file stay local to it. */
namespace {

// Printed on standard error when a level or a threshold is outside the accepted range. The cases
// show the value then becomes 3.
static const char *const kLevelWarning =
    "WARNING: Level exeeds allowed range\nWARNING: Switching to level \"3\"\n";

TEST(KflLog, Defaults)
{
    KFL_Log log;
    EXPECT_TRUE(log.screen);
    EXPECT_FALSE(log.to_file);
    EXPECT_FALSE(log.file_open);
    EXPECT_EQ(KFL_MESSAGE, log.type);
    EXPECT_EQ(KFL_APPEND, log.mode);
    EXPECT_EQ(0, log.first_write);
    EXPECT_EQ(3u, log.level);
    EXPECT_EQ(3, log.threshold);
    EXPECT_STREQ("EMPTY", kfl_log_get_message(log));
    EXPECT_EQ("kls_default.out", log.file_name);

    // kfl_log_global returns the same object on every call, and it starts with the same defaults
    // as a fresh log.
    KFL_Log &global = kfl_log_global();
    EXPECT_EQ(&global, &kfl_log_global());
    EXPECT_EQ("kls_default.out", global.file_name);
    EXPECT_EQ(3, global.threshold);
    EXPECT_TRUE(global.screen);
    EXPECT_FALSE(global.to_file);
}

// A message is printed when its level is at or below the threshold: 3/3 prints, 3/4 does not, 0/0
// prints, 0/1 does not. Level 9 is accepted. 10, (unsigned)-1 and a threshold of 12 are out of
// range: each warns and is taken as 3. So level 10 under threshold 3 prints, while level 4 under
// threshold 12 (now 3) does not.
TEST(KflLog, LevelsAgainstThreshold)
{
    struct Case {
        unsigned int threshold;
        unsigned int level;
        const char *out;
        const char *err;
    };
    const Case cases[] = {
        {3, 0, "m\n", ""},
        {3, 3, "m\n", ""},
        {3, 4, "", ""},
        {3, 5, "", ""},
        {3, 10, "m\n", kLevelWarning},
        {3, (unsigned int)-1, "m\n", kLevelWarning},
        {9, 9, "m\n", ""},
        {0, 1, "", ""},
        {0, 0, "m\n", ""},
        {12, 3, "m\n", kLevelWarning},
        {12, 4, "", kLevelWarning},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.threshold) + "/" + std::to_string(c.level));
        KFL_Log log;
        // A fresh capture per case, so each case's expected text stands alone.
        OutputCapture capture;
        kfl_log_set_threshold(log, c.threshold);
        kfl_log_message(log, c.level, "m\n");
        EXPECT_EQ(c.out, capture.out());
        EXPECT_EQ(c.err, capture.err());
    }
}

/* Every case starts from a log that has emptied its file in KFL_OVERWRITE mode at its
 * first message and appends since; the setter runs, then one more message shows what
 * the setter left in force: the type, the output and whether the file is emptied again. */
TEST(KflLog, SetterFallbacks)
{
    // Invalid types (7, -2) and mode 2 warn and fall back. The value is printed signed, and the
    // mode warning's own text says "type". Mode 1 behaves like KFL_OVERWRITE: the next message
    // empties the file again, leaving "b". Outputs 3 and -1 are ignored without a word, so the
    // file output stays on.
    struct Case {
        const char *name;
        void (*set)(KFL_Log &);
        const char *err;
        unsigned int type;
        const char *file_after;
    };
    const Case cases[] = {
        {"type 2", [](KFL_Log &l) { kfl_log_set_type(l, 2); }, "", KFL_WARNING, "a\nWARNING: b\n"},
        {"type 0", [](KFL_Log &l) { kfl_log_set_type(l, 0); }, "", KFL_MESSAGE, "a\nb\n"},
        {"type 7", [](KFL_Log &l) { kfl_log_set_type(l, 7); },
         "WARNING: No such a type of message as a 7\n"
         "WARNING: Switching to type \"KFL_MESSAGE\"\n",
         KFL_MESSAGE, "a\nb\n"},
        {"type -2", [](KFL_Log &l) { kfl_log_set_type(l, (unsigned int)-2); },
         "WARNING: No such a type of message as a -2\n"
         "WARNING: Switching to type \"KFL_MESSAGE\"\n",
         KFL_MESSAGE, "a\nb\n"},
        {"mode 1", [](KFL_Log &l) { kfl_log_set_mode(l, 1); }, "", KFL_MESSAGE, "b\n"},
        {"mode 0", [](KFL_Log &l) { kfl_log_set_mode(l, 0); }, "", KFL_MESSAGE, "a\nb\n"},
        {"mode 2", [](KFL_Log &l) { kfl_log_set_mode(l, 2); },
         "WARNING: No such a type of mode as a 2\n"
         "WARNING: Switching to type \"KFL_APPEND\"\n",
         KFL_MESSAGE, "a\nb\n"},
        {"output 3", [](KFL_Log &l) { kfl_log_set_output(l, 3); }, "", KFL_MESSAGE, "a\nb\n"},
        {"output -1", [](KFL_Log &l) { kfl_log_set_output(l, -1); }, "", KFL_MESSAGE, "a\nb\n"},
    };
    const std::string dir = make_temp_dir();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = dir + "/setter.klog";
        // The file starts with "old\n", so the first message's truncation shows as a file holding
        // only "a\n".
        ASSERT_TRUE(write_file_bytes(file, "old\n"));
        KFL_Log log;
        kfl_log_set_file_name(log, file);
        kfl_log_set_output(log, KFL_OUTPUT_FILE);
        kfl_log_set_mode(log, KFL_OVERWRITE);
        OutputCapture capture;
        kfl_log_message(log, 3, "a\n");
        ASSERT_EQ("a\n", read_file_bytes(file));
        c.set(log);
        EXPECT_EQ(c.err, capture.err());
        EXPECT_EQ(c.type, kfl_log_get_type(log));
        kfl_log_message(log, 3, "b\n");
        EXPECT_EQ(c.file_after, read_file_bytes(file));
        // No case turns the screen on: output stays file-only even after the out-of-range
        // selections.
        EXPECT_EQ("", capture.out());
    }
}

TEST(KflLog, OutputSelection)
{
    struct Case {
        int selection;
        bool screen, file;
    };
    const Case cases[] = {{KFL_OUTPUT_SCREEN, true, false},
                          {KFL_OUTPUT_FILE, false, true},
                          {KFL_OUTPUT_BOTH, true, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.selection);
        KFL_Log log;
        // Starting from both outputs shows that each selection also turns the other side off, not
        // only its own side on.
        kfl_log_set_output(log, KFL_OUTPUT_BOTH);
        kfl_log_set_output(log, c.selection);
        EXPECT_EQ(c.screen, log.screen);
        EXPECT_EQ(c.file, log.to_file);
    }
}

TEST(KflLog, TypesArePrefixedAndStayInForce)
{
    const std::string file = make_temp_dir() + "/run.klog";
    KFL_Log log;
    kfl_log_set_file_name(log, file);
    kfl_log_set_output(log, KFL_OUTPUT_BOTH);
    OutputCapture capture;
    // The type given with a message stays in force, so the next plain message is also prefixed
    // WARNING. kfl_log_text with no line end leaves the ERROR line open. The type-0 message then
    // continues it with no prefix of its own.
    kfl_log_typed_message(log, KFL_WARNING, 3, "w\n");
    kfl_log_message(log, 3, "still a warning\n");
    kfl_log_typed_message_str(log, KFL_ERROR, 1, std::string("e\n"));
    kfl_log_text(log, "no text on the line");
    kfl_log_typed_message(log, 0, 2, " plain\n");
    EXPECT_EQ("WARNING: w\nWARNING: still a warning\n\a\a\aERROR: e\n"
              "\a\a\aERROR: no text on the line plain\n",
              capture.out());
    EXPECT_EQ("", capture.err());
    /* The file holds the same bytes without the bells. */
    EXPECT_EQ("WARNING: w\nWARNING: still a warning\nERROR: e\n"
              "ERROR: no text on the line plain\n",
              read_file_bytes(file));
}

TEST(KflLog, ErrorBellsReachScreenEvenWhenOnlyFileIsOn)
{
    const std::string file = make_temp_dir() + "/only.klog";
    KFL_Log log;
    kfl_log_set_file_name_cstr(log, file.c_str());
    kfl_log_set_output(log, KFL_OUTPUT_FILE);
    OutputCapture capture;
    // The three bells go to standard output although screen output is off, while the file gets
    // only the prefixed text.
    kfl_log_typed_message(log, KFL_ERROR, 1, "bad\n");
    EXPECT_EQ("\a\a\a", capture.out());
    EXPECT_EQ("ERROR: bad\n", read_file_bytes(file));
}

TEST(KflLog, TypedMessageSetsLevelBeforeType)
{
    KFL_Log log;
    OutputCapture capture;
    // The level warning comes before the type warning, so the level is set first. Level 11 falls
    // back to 3 and type 9 to KFL_MESSAGE, so "x" still prints unprefixed.
    kfl_log_typed_message(log, 9, 11, "x\n");
    EXPECT_EQ("x\n", capture.out());
    EXPECT_EQ(std::string(kLevelWarning) +
                  "WARNING: No such a type of message as a 9\n"
                  "WARNING: Switching to type \"KFL_MESSAGE\"\n",
              capture.err());
}

TEST(KflLog, TextAndRepeatUseStoredLevel)
{
    KFL_Log log;
    OutputCapture capture;
    // Level 5 is stored and held back under threshold 3, and the text that follows uses that
    // stored level. Only the repeat at level 1 can print, and "also hidden" appears once. The
    // repeat at level 4 stores 4, so the last text is held back yet kept as the message.
    kfl_log_message_str(log, 5, std::string("hidden\n"));
    kfl_log_text_str(log, std::string("also hidden\n"));
    kfl_log_repeat(log, 1);
    kfl_log_repeat(log, 4);
    kfl_log_text(log, "at level 4\n");
    EXPECT_EQ("also hidden\n", capture.out());
    EXPECT_STREQ("at level 4\n", kfl_log_get_message(log));
}

TEST(KflLog, OverwriteTruncatesAtFirstWrittenMessage)
{
    const std::string file = make_temp_dir() + "/o.klog";
    ASSERT_TRUE(write_file_bytes(file, "old text\n"));
    KFL_Log log;
    kfl_log_set_file_name(log, file);
    kfl_log_set_output(log, KFL_OUTPUT_FILE);
    kfl_log_set_mode(log, KFL_OVERWRITE);
    OutputCapture capture;

    // A held-back message does not open the file, so neither the truncation nor the switch to
    // KFL_APPEND happens yet.
    kfl_log_message(log, 6, "above threshold\n");
    EXPECT_EQ("old text\n", read_file_bytes(file));
    EXPECT_EQ(KFL_OVERWRITE, log.mode);

    // The first written message truncates the file, switches the mode to KFL_APPEND and sets
    // first_write. The stream is closed again afterwards.
    kfl_log_message(log, 3, "one\n");
    EXPECT_EQ("one\n", read_file_bytes(file));
    EXPECT_EQ(KFL_APPEND, log.mode);
    EXPECT_EQ(1, log.first_write);
    EXPECT_FALSE(log.file_open);

    kfl_log_message(log, 3, "two\n");
    EXPECT_EQ("one\ntwo\n", read_file_bytes(file));

    // Setting KFL_OVERWRITE again re-arms the truncation once: "three" empties the file and "four"
    // appends.
    kfl_log_set_mode(log, KFL_OVERWRITE);
    kfl_log_message(log, 3, "three\n");
    kfl_log_message(log, 3, "four\n");
    EXPECT_EQ("three\nfour\n", read_file_bytes(file));

    kfl_log_set_mode(log, KFL_APPEND);
    kfl_log_message(log, 3, "five\n");
    EXPECT_EQ("three\nfour\nfive\n", read_file_bytes(file));
    EXPECT_EQ("", capture.out());
    EXPECT_EQ("", capture.err());
}

/* The stream is closed after every message: the file can be removed or grow by another
 * writer between two messages. */
TEST(KflLog, FileIsOpenedAndClosedPerMessage)
{
    const std::string file = make_temp_dir() + "/p.klog";
    KFL_Log log;
    kfl_log_set_file_name(log, file);
    kfl_log_set_output(log, KFL_OUTPUT_FILE);
    kfl_log_message(log, 3, "a\n");
    EXPECT_FALSE(log.file_open);
    EXPECT_EQ("a\n", read_file_bytes(file));
    ASSERT_EQ(0, unlink(file.c_str()));
    kfl_log_message(log, 3, "b\n");
    EXPECT_EQ("b\n", read_file_bytes(file));
    ASSERT_TRUE(write_file_bytes(file, "b\nother\n"));
    kfl_log_message(log, 3, "c\n");
    EXPECT_EQ("b\nother\nc\n", read_file_bytes(file));

    // kfl_log_open_file returns 1 whether or not the stream was already open. kfl_log_close_file
    // returns 0 on both calls.
    EXPECT_EQ(1, kfl_log_open_file(log));
    EXPECT_TRUE(log.file_open);
    EXPECT_EQ(1, kfl_log_open_file(log));
    EXPECT_EQ(0, kfl_log_close_file(log));
    EXPECT_FALSE(log.file_open);
    EXPECT_EQ(0, kfl_log_close_file(log));
}

TEST(KflLog, FailedOpenKeepsModeAndScreenGoesOn)
{
    const std::string dir = make_temp_dir();
    const std::string bad = dir + "/missing/x.klog";
    KFL_Log log;
    kfl_log_set_file_name(log, bad);
    kfl_log_set_output(log, KFL_OUTPUT_BOTH);
    kfl_log_set_mode(log, KFL_OVERWRITE);
    {
        OutputCapture capture;
        kfl_log_message(log, 3, "first\n");
        kfl_log_message(log, 3, "second\n");
        EXPECT_EQ("first\nsecond\n", capture.out());
        // Each message that fails to open the file prints "Can't open" with the path on standard
        // error. Screen output goes on unaffected.
        EXPECT_EQ("Can't open " + bad + "\nCan't open " + bad + "\n", capture.err());
    }
    // The truncation is still pending: mode stays KFL_OVERWRITE and first_write stays 0.
    EXPECT_EQ(KFL_OVERWRITE, log.mode);
    EXPECT_EQ(0, log.first_write);
    EXPECT_FALSE(log.file_open);

    /* The next message that can open a file truncates it, as the mode still says. */
    const std::string good = dir + "/good.klog";
    ASSERT_TRUE(write_file_bytes(good, "stale\n"));
    kfl_log_set_file_name(log, good);
    OutputCapture capture;
    kfl_log_message(log, 3, "third\n");
    EXPECT_EQ("third\n", read_file_bytes(good));
    EXPECT_EQ("", capture.err());
}

TEST(KflLog, ConstructorsWithArguments)
{
    OutputCapture capture;
    KFL_Log typed(KFL_WARNING, "hello");
    KFL_Log bad(9u, std::string("text"));
    KFL_Log text_only("only text");
    KFL_Log type_only(KFL_ERROR);
    // Type 0 is accepted without a warning, so the only warning pair on standard error is the one
    // from type 9. No constructor prints to standard output.
    KFL_Log zero = kfl_log_init_typed(0u);
    EXPECT_EQ(KFL_WARNING, kfl_log_get_type(typed));
    EXPECT_STREQ("hello", kfl_log_get_message(typed));
    EXPECT_EQ(KFL_MESSAGE, kfl_log_get_type(bad));
    EXPECT_STREQ("text", kfl_log_get_message(bad));
    EXPECT_STREQ("only text", kfl_log_get_message(text_only));
    EXPECT_EQ(KFL_ERROR, kfl_log_get_type(type_only));
    EXPECT_STREQ("EMPTY", kfl_log_get_message(type_only));
    EXPECT_EQ(KFL_MESSAGE, kfl_log_get_type(zero));
    EXPECT_EQ("", capture.out());
    EXPECT_EQ("WARNING: No such a type of message as a 9\n"
              "WARNING: Switching to type \"KFL_MESSAGE\"\n",
              capture.err());
}

TEST(KflLog, StaysInOrderWithCppStreams)
{
    KFL_Log log;
    OutputCapture capture;
    // The log's output interleaves with std::cout and std::cerr in call order. "b", printed as it
    // stands without a line end, sits between "a" and "c". The type warning sits between "x" and
    // "y".
    std::cout << "a";
    kfl_log_message(log, 3, "b");
    std::cout << "c";
    std::cerr << "x";
    kfl_log_set_type(log, 5);
    std::cerr << "y";
    EXPECT_EQ("abc", capture.out());
    EXPECT_EQ("xWARNING: No such a type of message as a 5\n"
              "WARNING: Switching to type \"KFL_MESSAGE\"\ny",
              capture.err());
}

} // namespace
