/*
 * kfl_file_test.cpp -- the file tests on regular files, directories, FIFOs and missing
 * paths.
 */
#include <gtest/gtest.h>

#include <string>

#include <sys/stat.h>

#include "capture.h"
#include "kfl_file.h"

/* Types and helpers of this file stay local to it. */
namespace {

TEST(KflFile, FileTests)
{
    const std::string dir = make_temp_dir();
    const std::string file = dir + "/f.txt";
    ASSERT_TRUE(write_file_bytes(file, "keep"));
    const std::string fifo = dir + "/fifo";
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    const std::string missing = dir + "/new.txt";

    EXPECT_TRUE(kfl_file_is_readable(file));
    EXPECT_FALSE(kfl_file_is_readable(dir));
    EXPECT_FALSE(kfl_file_is_readable(fifo));
    EXPECT_FALSE(kfl_file_is_readable(missing));
    EXPECT_FALSE(kfl_file_is_readable(""));

    EXPECT_TRUE(kfl_file_is_writable(file));
    EXPECT_EQ("keep", read_file_bytes(file));
    EXPECT_FALSE(kfl_file_is_writable(dir));
    EXPECT_FALSE(kfl_file_is_writable(fifo)); /* answers at once, never blocks */
    EXPECT_FALSE(kfl_file_is_writable(dir + "/missing/x.txt"));
    EXPECT_FALSE(kfl_file_is_writable(""));

    EXPECT_TRUE(kfl_file_is_writable(missing));
    struct stat st;
    ASSERT_EQ(0, stat(missing.c_str(), &st));
    EXPECT_EQ(0, st.st_size);
    EXPECT_TRUE(kfl_file_is_readable(missing));
}

} // namespace
