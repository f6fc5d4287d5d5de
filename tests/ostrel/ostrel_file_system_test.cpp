/*
 * ostrel_file_system_test.cpp -- the viewer's file-system operations: the size texts, the
 * rename that never replaces, the writability probe that leaves the user's files alone,
 * the home directory sources and the directory calls.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "capture.h"
#include "kfl_test_files.h"
#include "ostrel_file_system.h"

namespace {

/* A file of size bytes (sparse beyond the first byte, so large sizes cost no disk). */
bool make_file_of_size(const std::string &path, long long size)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    const bool ok = ftruncate(fd, (off_t)size) == 0;
    close(fd);
    return ok;
}

/* Sets or removes (value null) an environment variable for the life of the object. */
class EnvSetting {
public:
    // The old value is copied into old_ before setenv or unsetenv runs, because the pointer from
    // getenv may no longer be valid once the environment changes.
    EnvSetting(const char *name, const char *value) : name_(name)
    {
        const char *old = std::getenv(name);
        had_ = old != nullptr;
        if (had_)
            old_ = old;
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // Puts back exactly the state the constructor found: the saved value if the variable existed,
    // otherwise no variable at all.
    ~EnvSetting()
    {
        if (had_)
            setenv(name_.c_str(), old_.c_str(), 1);
        else
            unsetenv(name_.c_str());
    }

private:
    std::string name_;
    std::string old_;
    // Tells an unset variable from one set to an empty string, so an empty HOME is restored as
    // empty rather than removed.
    bool had_;
};

} /* namespace */

namespace {

struct SizeCase {
    const char *name;
    long long size;
    const char *text;
};

} // namespace

// Below 1024 bytes the text is "0.00 KB"; from 1 KiB the whole KiB count is shown with ".0", so
// 1536 / 1024 = 1.5 gives "1.0 KB". From 1 MiB it switches to MB padded to ten characters, and 3
// GiB (3221225472, past 2^31) gives 3072 MB.
static const SizeCase kSizeCases[] = {
    {"empty", 0, "0.00 KB"},
    {"500 bytes", 500, "0.00 KB"},
    {"just below 1 KiB", 1023, "0.00 KB"},
    {"1 KiB", 1024, "1.0 KB"},
    {"1536 bytes, quotient rounded down", 1536, "1.0 KB"},
    {"just below 1 MiB", 1048575, "1023.0 KB"},
    {"1 MiB", 1048576, "    1.0 MB"},
    {"3 MiB and a few bytes", 3 * 1048576LL + 7, "    3.0 MB"},
    {"3 GiB, beyond a 32-bit count", 3LL * 1073741824LL, " 3072.0 MB"},
};

TEST(OstrelFileSystem, SizeTexts)
{
    const std::string dir = make_temp_dir();
    for (const SizeCase &c : kSizeCases) {
        SCOPED_TRACE(c.name);
        // One path serves every case, because O_TRUNC in make_file_of_size empties the earlier
        // file before ftruncate sets the new size.
        const std::string path = dir + "/f";
        ASSERT_TRUE(make_file_of_size(path, c.size));
        EXPECT_EQ(kgl_fs_size_text(path), c.text);
    }
    // A missing path or a directory yields "0 KB" with no decimals, unlike the "0.00 KB" of an
    // existing empty file.
    EXPECT_EQ(kgl_fs_size_text(dir + "/missing"), "0 KB");
    EXPECT_EQ(kgl_fs_size_text(dir), "0 KB"); /* a directory is not a readable file */
}

TEST(OstrelFileSystem, RenameNeverReplaces)
{
    const std::string dir = make_temp_dir();
    const std::string a = dir + "/a", b = dir + "/b", c = dir + "/c";
    ASSERT_TRUE(write_file_bytes(a, "alpha"));
    ASSERT_TRUE(write_file_bytes(b, "beta"));

    // The target b exists, so the rename is refused and both files keep their own bytes.
    EXPECT_FALSE(kgl_fs_rename(a, b));
    EXPECT_EQ(read_file_bytes(a), "alpha");
    EXPECT_EQ(read_file_bytes(b), "beta");

    ASSERT_EQ(mkdir((dir + "/d").c_str(), 0755), 0);
    EXPECT_FALSE(kgl_fs_rename(a, dir + "/d")); /* an existing directory is not replaced */
    EXPECT_FALSE(kgl_fs_rename(dir + "/missing", c));
    EXPECT_FALSE(kgl_fs_rename(dir + "/d", c)); /* a directory is not a readable file */

    EXPECT_TRUE(kgl_fs_rename(a, c));
    EXPECT_EQ(read_file_bytes(c), "alpha");
    // After the one successful rename, a is gone and nothing else in the directory was added or
    // removed.
    EXPECT_EQ(sorted_entries(dir), (std::vector<std::string>{"b", "c", "d"}));
}

TEST(OstrelFileSystem, ProbeLeavesFilesAlone)
{
    const std::string dir = make_temp_dir();
    // The directory already holds a user file named "tmpfile"; the probe must neither overwrite it
    // nor leave a file of its own behind.
    ASSERT_TRUE(write_file_bytes(dir + "/tmpfile", "the user's"));
    EXPECT_TRUE(kgl_fs_dir_is_writable(dir));
    EXPECT_EQ(read_file_bytes(dir + "/tmpfile"), "the user's");
    EXPECT_EQ(sorted_entries(dir), (std::vector<std::string>{"tmpfile"}));

    EXPECT_FALSE(kgl_fs_dir_is_writable(dir + "/missing"));
    EXPECT_EQ(sorted_entries(dir), (std::vector<std::string>{"tmpfile"}));
    EXPECT_FALSE(kgl_fs_dir_is_writable(dir + "/tmpfile")); /* a file is no directory */
    EXPECT_FALSE(kgl_fs_dir_is_writable(""));

    if (geteuid() != 0) { /* permission bits do not stop root */
        ASSERT_EQ(mkdir((dir + "/ro").c_str(), 0555), 0);
        EXPECT_FALSE(kgl_fs_dir_is_writable(dir + "/ro"));
        // Gives the owner write permission back, so the directory is no longer read-only once the
        // check is done.
        chmod((dir + "/ro").c_str(), 0755);
    }
}

namespace {

struct HomeCase {
    const char *name;
    const char *drive;
    const char *path;
    const char *home;
    const char *expect; /* null: the password database's entry */
};

} // namespace

// HOMEDRIVE and HOMEPATH count only when both are set, and they are joined as they stand ("C:" +
// "/Users/ann"). Otherwise a non-empty HOME wins, and then the password database.
static const HomeCase kHomeCases[] = {
    {"drive and path joined", "C:", "/Users/ann", "/home/ann", "C:/Users/ann"},
    {"drive alone falls back to HOME", "C:", nullptr, "/home/ann", "/home/ann"},
    {"path alone falls back to HOME", nullptr, "/Users/ann", "/home/ann", "/home/ann"},
    {"HOME", nullptr, nullptr, "/home/bob", "/home/bob"},
    {"empty HOME falls back to the password database", nullptr, nullptr, "", nullptr},
    {"no variable at all", nullptr, nullptr, nullptr, nullptr},
};

TEST(OstrelFileSystem, HomeDirectorySources)
{
    const struct passwd *entry = getpwuid(getuid());
    // If the user has no password entry, the expected fallback is the empty string.
    const std::string database = entry != nullptr ? entry->pw_dir : "";
    for (const HomeCase &c : kHomeCases) {
        SCOPED_TRACE(c.name);
        // These objects live for one loop iteration, so each case starts from its own three
        // settings and the test leaves the environment as it found it.
        EnvSetting drive("HOMEDRIVE", c.drive);
        EnvSetting path("HOMEPATH", c.path);
        EnvSetting home("HOME", c.home);
        EXPECT_EQ(kgl_fs_home_dir(), c.expect != nullptr ? std::string(c.expect) : database);
    }
}

TEST(OstrelFileSystem, DirectoryCalls)
{
    const std::string dir = make_temp_dir();
    EXPECT_TRUE(kgl_fs_mkdir(dir + "/a"));
    EXPECT_FALSE(kgl_fs_mkdir(dir + "/a"));          /* exists */
    // Refused because the parent b does not exist.
    EXPECT_FALSE(kgl_fs_mkdir(dir + "/b/c"));        /* one level only */
    ASSERT_TRUE(write_file_bytes(dir + "/a/f", "x"));
    EXPECT_FALSE(kgl_fs_rmdir(dir + "/a"));          /* not empty */
    EXPECT_FALSE(kgl_fs_remove(dir + "/a"));         /* never a directory */
    EXPECT_TRUE(kgl_fs_remove(dir + "/a/f"));
    // A second removal of the same file fails, since it is already gone.
    EXPECT_FALSE(kgl_fs_remove(dir + "/a/f"));
    EXPECT_TRUE(kgl_fs_rmdir(dir + "/a"));

    // The working directory is process-wide, so it is saved here and restored at the end, before
    // other tests run.
    const std::string before = kgl_fs_current_dir();
    ASSERT_FALSE(before.empty());
    EXPECT_TRUE(kgl_fs_chdir(dir));
    char resolved[4096];
    // The comparison uses the resolved path, because getcwd reports the working directory without
    // symbolic links while dir may pass through one.
    ASSERT_NE(realpath(dir.c_str(), resolved), nullptr);
    EXPECT_EQ(kgl_fs_current_dir(), resolved);
    EXPECT_FALSE(kgl_fs_chdir(dir + "/missing"));
    EXPECT_TRUE(kgl_fs_chdir(before));
}
