/*
 * kfl_path_test.cpp -- the path table for "/" and backslash paths.
 */
#include <gtest/gtest.h>

#include <string>

#include "kfl_path.h"

/* Types and helpers of this file stay local to it. */
namespace {

// One row per path, holding the four parts that the path functions must return for it; an empty
// string stands for a part the path lacks.
struct PathCase {
    const char *path;
    const char *directory;
    const char *basename;
    const char *stem;
    const char *extension;
};

// The last separator of either kind splits the directory from the basename, and only the last dot
// of the basename splits stem from extension. For example, "data/run\\plate.kmsh" gives directory
// "data/run", "a.b.c" gives stem "a.b", and "data/run.old/plate" gives no extension. A trailing
// separator leaves an empty basename, and a file at the root keeps "/" as its directory.
static const PathCase kPathCases[] = {
    {"data/run/plate.kmsh", "data/run", "plate.kmsh", "plate", "kmsh"},
    {"data\\run\\plate.kmsh", "data\\run", "plate.kmsh", "plate", "kmsh"},
    {"data/run\\plate.kmsh", "data/run", "plate.kmsh", "plate", "kmsh"},
    {"data\\run/plate.kmsh", "data\\run", "plate.kmsh", "plate", "kmsh"},
    {"plate.kmsh", "", "plate.kmsh", "plate", "kmsh"},
    {"data/run.old/plate", "data/run.old", "plate", "plate", ""},
    {"data\\run.old\\plate", "data\\run.old", "plate", "plate", ""},
    {"a.b.c", "", "a.b.c", "a.b", "c"},
    {".kmsh", "", ".kmsh", "", "kmsh"},
    {"dir/.kmsh", "dir", ".kmsh", "", "kmsh"},
    {"data/run/", "data/run", "", "", ""},
    {"data\\run\\", "data\\run", "", "", ""},
    {"/plate.kres", "/", "plate.kres", "plate", "kres"},
    {"/home/u/plate.kres", "/home/u", "plate.kres", "plate", "kres"},
    {"plate.", "", "plate.", "plate", ""},
    {"", "", "", "", ""},
};

TEST(KflPath, PathTable)
{
    for (const PathCase &c : kPathCases) {
        // Puts the path into every failure message, so a failing row can be found in the table.
        SCOPED_TRACE(c.path);
        // The expected C string is compared with the returned std::string by content, not by
        // pointer.
        EXPECT_EQ(c.directory, kfl_path_directory(c.path));
        EXPECT_EQ(c.basename, kfl_path_basename(c.path));
        EXPECT_EQ(c.stem, kfl_path_stem(c.path));
        EXPECT_EQ(c.extension, kfl_path_extension(c.path));
    }
}

} // namespace
