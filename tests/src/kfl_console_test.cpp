/*
 * kfl_console_test.cpp -- the console channel: what each function puts on standard
 * output and standard error, byte for byte, and the order of mixed calls.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "capture.h"
#include "kfl_console.h"

TEST(KflConsole, TextsReachTheirStreamsUnchanged)
{
    OutputCapture capture;
    kfl_console_write(std::string("a\0b", 3));
    kfl_console_print(" %d %s %5.2f|", 42, "x", 3.14159);
    kfl_console_error("warn\n");
    kfl_console_write("\n");
    kfl_console_flush();
    kfl_console_error(std::string("e\0f\n", 4));
    capture.stop();
    EXPECT_EQ(std::string("a\0b 42 x  3.14|\n", 16), capture.out());
    EXPECT_EQ(std::string("warn\ne\0f\n", 9), capture.err());
}

TEST(KflConsole, CaptureKeepsOneThreadsOutput)
{
    const std::string long_word(300, 'w');
    OutputCapture capture;
    std::string kept;
    std::thread other([&] {
        kfl_console_capture(&kept);
        kfl_console_write(std::string("a\0b", 3));
        kfl_console_print(" %d|%s|", 7, long_word.c_str());
        kfl_console_flush();
        kfl_console_error("err\n");
        kfl_console_capture(nullptr);
        kfl_console_print("after\n");
    });
    other.join();
    kfl_console_print("main %d\n", 1);
    kfl_console_flush();
    capture.stop();
    EXPECT_EQ(std::string("a\0b 7|", 6) + long_word + "|", kept);
    EXPECT_EQ("after\nmain 1\n", capture.out());
    EXPECT_EQ("err\n", capture.err());
}
