/*
 * kfl_file_replace_test.cpp -- the safe overwrite: temporary file beside the target, rename
 * on success only.
 */
#include <gtest/gtest.h>

#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "capture.h"
#include "kfl_file_replace.h"
#include "kfl_path.h"

TEST(KflFileReplace, SafeOverwriteReplacesOnlyOnSuccess)
{
    const std::string dir = make_temp_dir();
    const std::string target = dir + "/data.txt";
    ASSERT_TRUE(write_file_bytes(target, "old\n"));
    chmod(target.c_str(), 0640);

    std::string temp;
    ASSERT_TRUE(kfl_file_create_temp_beside(target, temp));
    EXPECT_EQ(kfl_path_directory(temp), dir);
    struct stat st;
    ASSERT_EQ(stat(temp.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    /* A failed write keeps the old file and leaves no temporary behind. */
    ASSERT_TRUE(write_file_bytes(temp, "half"));
    EXPECT_EQ(kfl_file_replace_with_temp(temp, target, 3), 3);
    EXPECT_EQ(read_file_bytes(target), "old\n");
    EXPECT_NE(access(temp.c_str(), F_OK), 0);

    /* A successful one renames the new content over the target. */
    ASSERT_TRUE(kfl_file_create_temp_beside(target, temp));
    ASSERT_TRUE(write_file_bytes(temp, "new\n"));
    EXPECT_EQ(kfl_file_replace_with_temp(temp, target, 0), 0);
    EXPECT_EQ(read_file_bytes(target), "new\n");
    EXPECT_NE(access(temp.c_str(), F_OK), 0);

    /* No temporary can be made in a directory that does not exist. */
    EXPECT_FALSE(kfl_file_create_temp_beside(dir + "/missing/data.txt", temp));
}
