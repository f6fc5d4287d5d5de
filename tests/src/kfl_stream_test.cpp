/*
 * kfl_stream_test.cpp -- the stream helpers on "\n" and "\r\n" lines, the file tests on
 * regular files, directories, FIFOs and missing paths, string replacement and splitting,
 * and the path table for "/" and backslash paths.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "capture.h"
#include "kfl_stream.h"

/* Types and helpers of this file stay local to it. */
namespace {

/* ---- stream helpers ----------------------------------------------------------------- */

enum Helper { NEXT_IS_COMMENT, NEXT_IS_EOL, LINE_IS_EMPTY, SKIP_LINE, SKIP_TO_EOL };

struct StreamCase {
    const char *name;
    Helper helper;
    const char *input;
    bool expect_result; /* for the three tests; ignored for the skips */
    const char *expect_rest; /* what the stream still holds */
};

static const StreamCase kStreamCases[] = {
    {"comment after blanks", NEXT_IS_COMMENT, "   # c\n", true, "# c\n"},
    {"digit is no comment", NEXT_IS_COMMENT, "  5 #\n", false, "5 #\n"},
    {"tab is no blank", NEXT_IS_COMMENT, "\t#\n", false, "\t#\n"},
    {"comment at end of stream", NEXT_IS_COMMENT, "   ", false, ""},
    {"eol after blanks", NEXT_IS_EOL, "  \nx", true, "\nx"},
    {"crlf after blanks", NEXT_IS_EOL, "  \r\nx", true, "\nx"},
    {"lone cr is no eol", NEXT_IS_EOL, " \rx\n", false, "\rx\n"},
    {"cr at end of stream", NEXT_IS_EOL, " \r", false, "\r"},
    {"hash is no eol", NEXT_IS_EOL, " #\n", false, "#\n"},
    {"blanks and hash are empty", LINE_IS_EMPTY, "   #x\n", true, "#x\n"},
    {"blanks and digit are not", LINE_IS_EMPTY, "  7\n", false, "7\n"},
    {"empty line", LINE_IS_EMPTY, "\n7", true, "\n7"},
    {"empty crlf line", LINE_IS_EMPTY, "   \r\n7", true, "\n7"},
    {"lone cr then text", LINE_IS_EMPTY, "\r7\n", false, "\r7\n"},
    {"end of stream is not empty", LINE_IS_EMPTY, "  ", false, ""},
    {"byte 0xFF is ordinary", LINE_IS_EMPTY, " \xff\n", false, "\xff\n"},
    {"skip line", SKIP_LINE, "abc\ndef\n", false, "def\n"},
    {"skip crlf line", SKIP_LINE, "a\xff" "c\r\ndef", false, "def"},
    {"skip last line", SKIP_LINE, "abc", false, ""},
    {"skip to eol", SKIP_TO_EOL, "abc\ndef", false, "\ndef"},
    {"skip to crlf eol", SKIP_TO_EOL, "abc\r\ndef", false, "\ndef"},
    {"skip to eol at end", SKIP_TO_EOL, "abc", false, ""},
};

static std::string rest_of(std::istream &in)
{
    in.clear();
    std::ostringstream out;
    char c;
    while (in.get(c))
        out << c;
    return out.str();
}

static bool run_helper(Helper helper, std::istream &in)
{
    switch (helper) {
    case NEXT_IS_COMMENT: return kfl_stream_next_is_comment(in);
    case NEXT_IS_EOL: return kfl_stream_next_is_eol(in);
    case LINE_IS_EMPTY: return kfl_stream_line_is_empty(in);
    case SKIP_LINE: kfl_stream_skip_line(in); return false;
    case SKIP_TO_EOL: kfl_stream_skip_to_eol(in); return false;
    }
    return false;
}

TEST(KflStream, HelpersOnStringStreams)
{
    for (const StreamCase &c : kStreamCases) {
        SCOPED_TRACE(c.name);
        std::istringstream in(c.input);
        EXPECT_EQ(c.expect_result, run_helper(c.helper, in));
        EXPECT_EQ(c.expect_rest, rest_of(in));
    }
}

/* A file stream refills its buffer behind the "\r"; the put-back must still work. */
TEST(KflStream, LookAheadAcrossFileBufferBoundaries)
{
    const std::string file = make_temp_dir() + "/cr.txt";
    for (int at = 8180; at < 8200; at++) {
        SCOPED_TRACE(at);
        ASSERT_TRUE(write_file_bytes(file, std::string(at, 'a') + " \rx \r\ny"));
        std::ifstream in(file);
        in.ignore(at);
        EXPECT_FALSE(kfl_stream_line_is_empty(in));
        EXPECT_EQ('\r', in.peek());
        in.get();
        in.get();
        EXPECT_TRUE(kfl_stream_next_is_eol(in));
        kfl_stream_skip_line(in);
        EXPECT_EQ('y', in.peek());
    }
}

/* ---- file tests ------------------------------------------------------------------------ */

TEST(KflStream, FileTests)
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

/* ---- strings ---------------------------------------------------------------------------- */

TEST(KflStream, StringReplace)
{
    struct Case {
        const char *search, *replacement, *text, *expect;
    };
    const Case cases[] = {
        {"aa", "b", "aaaa", "bb"},
        {"ab", "ba", "abab", "baba"},
        {"a", "aa", "a", "aa"},
        {"a", "aa", "aa", "aaaa"},
        {"", "x", "abc", "abc"},
        {"abc", "", "xabcyabc", "xy"},
        {"q", "z", "abc", "abc"},
        {" ", "_", " a b ", "_a_b_"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.search) + " -> " + c.replacement + " in " + c.text);
        EXPECT_EQ(c.expect, kfl_string_replace(c.search, c.replacement, c.text));
    }
    EXPECT_EQ("plate%1%a", kfl_string_replace_char(' ', '%', "plate 1 a"));
    EXPECT_EQ("00012", kfl_string_replace_char(' ', '0', "   12"));
    EXPECT_EQ("", kfl_string_replace_char('a', 'b', ""));
}

TEST(KflStream, StringSplit)
{
    struct Case {
        const char *text;
        const char *expect; /* runs joined by "|" */
        int count;
    };
    const Case cases[] = {
        {",a,,b,", "a|b", 2},
        {"", "", 0},
        {",,,", "", 0},
        {"one", "one", 1},
        {"a b,c", "a b|c", 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const KGL_StringVector runs = kfl_string_split(',', c.text);
        ASSERT_EQ(c.count, runs.count);
        std::string joined;
        for (int i = 0; i < runs.count; i++)
            joined += (i ? "|" : "") + runs[i];
        EXPECT_EQ(c.expect, joined);
    }
}

/* ---- paths ------------------------------------------------------------------------------ */

struct PathCase {
    const char *path;
    const char *directory;
    const char *basename;
    const char *stem;
    const char *extension;
};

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

TEST(KflStream, PathTable)
{
    for (const PathCase &c : kPathCases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(c.directory, kfl_path_directory(c.path));
        EXPECT_EQ(c.basename, kfl_path_basename(c.path));
        EXPECT_EQ(c.stem, kfl_path_stem(c.path));
        EXPECT_EQ(c.extension, kfl_path_extension(c.path));
    }
}

} // namespace

TEST(KflStream, SafeOverwriteReplacesOnlyOnSuccess)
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
