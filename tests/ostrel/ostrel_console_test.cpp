/*
 * ostrel_console_test.cpp -- the viewer's console: each function's text reaches its own
 * stream byte for byte, and has reached it when the call returns.
 */
#include <gtest/gtest.h>

#include <string>

#include <unistd.h>

#include "capture.h"
#include "ostrel_console.h"

namespace {

struct ConsoleCase {
    const char *name;
    void (*write)();
    const char *out;
    const char *err;
};

const ConsoleCase kConsoleCases[] = {
    {"standard output, formatted", [] { ostrel_console_print("patch %d of %d ", 3, 4); },
     "patch 3 of 4 ", ""},
    {"standard output, quotes and blank line",
     [] { ostrel_console_print("Unknown option: \"%s\"\n\n", "--x%y"); },
     "Unknown option: \"--x%y\"\n\n", ""},
    {"standard error, formatted",
     [] { ostrel_console_error("ERROR: OSTREL: can not read the file \"%s\"\n", "a b"); }, "",
     "ERROR: OSTREL: can not read the file \"a b\"\n"},
    {"standard error, no newline", [] { ostrel_console_error("%s", "half"); }, "", "half"},
    {"nothing to write", [] { ostrel_console_print("%s", ""); }, "", ""},
};

/* What the descriptor's file holds, read without flushing anything first. */
std::string file_bytes(int fd)
{
    std::string text;
    char buf[256];
    ssize_t n;
    for (off_t at = 0; (n = pread(fd, buf, sizeof buf, at)) > 0; at += n)
        text.append(buf, (size_t)n);
    return text;
}

}  // namespace

TEST(OstrelConsole, EachTextReachesItsOwnStream)
{
    for (const ConsoleCase &c : kConsoleCases) {
        SCOPED_TRACE(c.name);
        OutputCapture capture;
        c.write();
        EXPECT_EQ(capture.out(), c.out);
        EXPECT_EQ(capture.err(), c.err);
    }
}

TEST(OstrelConsole, TextIsOutBeforeTheCallReturns)
{
    /* Standard output is a file here, so stdio would buffer it fully: a child process
     * started after the text, or a crash, must not see it still in the buffer. */
    for (const ConsoleCase &c : kConsoleCases) {
        SCOPED_TRACE(c.name);
        OutputCapture capture;
        c.write();
        EXPECT_EQ(file_bytes(1), c.out);
        EXPECT_EQ(file_bytes(2), c.err);
    }
}
