/*
 * kfl_console_test.cpp -- the console channel: what each function puts on standard
 * output and standard error, byte for byte, and the order of mixed calls.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

#include "capture.h"
#include "kfl_console.h"
#include "kgl_progress.h"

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

/* An error written while a line stands open on standard output, such as a patch's
 * "creating patch ..." line, starts a line of its own where both streams go to one
 * file (a batch system's log), and a line that is ended stays as it is. */
TEST(KflConsole, ErrorStartsALineOfItsOwnInOneFile)
{
    const std::string file = make_temp_dir() + "/both.txt";
    fflush(stdout);
    fflush(stderr);
    const int saved_out = dup(1), saved_err = dup(2);
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    dup2(fd, 1);
    dup2(fd, 2);
    close(fd);
    kfl_console_print("creating patch %d [%d of %d] ", 179, 179, 236);
    kgl_progress_line_opened(); /* as the patch division marks its line */
    kfl_console_error("ERROR: KFL: incorrect hemicube resolution\n");
    kfl_console_print("done\n");
    kgl_progress_line_ended();
    kfl_console_error("ERROR: second\n");
    fflush(stdout);
    dup2(saved_out, 1);
    dup2(saved_err, 2);
    close(saved_out);
    close(saved_err);
    EXPECT_EQ("creating patch 179 [179 of 236] \nERROR: KFL: incorrect hemicube resolution\n"
              "done\nERROR: second\n",
              read_file_bytes(file));
}
