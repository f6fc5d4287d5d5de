/*
 * kfl_stream_test.cpp -- the stream helpers on "\n" and "\r\n" lines, including a "\r"
 * that falls at the end of a file stream's buffer.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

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
    {"tab is a blank", NEXT_IS_COMMENT, "\t#\n", true, "#\n"},
    {"vertical tab and form feed are blanks", NEXT_IS_COMMENT, "\v\f #\n", true, "#\n"},
    {"comment at end of stream", NEXT_IS_COMMENT, "   ", false, ""},
    {"eol after blanks", NEXT_IS_EOL, "  \nx", true, "\nx"},
    {"crlf after blanks", NEXT_IS_EOL, "  \r\nx", true, "\nx"},
    {"lone cr is a blank", NEXT_IS_EOL, " \rx\n", false, "x\n"},
    {"cr at end of stream", NEXT_IS_EOL, " \r", false, ""},
    {"hash is no eol", NEXT_IS_EOL, " #\n", false, "#\n"},
    {"blanks and hash are empty", LINE_IS_EMPTY, "   #x\n", true, "#x\n"},
    {"blanks and digit are not", LINE_IS_EMPTY, "  7\n", false, "7\n"},
    {"empty line", LINE_IS_EMPTY, "\n7", true, "\n7"},
    {"empty crlf line", LINE_IS_EMPTY, "   \r\n7", true, "\n7"},
    {"lone cr then text", LINE_IS_EMPTY, "\r7\n", false, "7\n"},
    {"tab then comment is empty", LINE_IS_EMPTY, "\t# c\n", true, "# c\n"},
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

/* A file stream refills its buffer behind the "\r"; a lone "\r" is a blank and a
 * "\r\n" a line end wherever the buffer ends. */
TEST(KflStream, LookAheadAcrossFileBufferBoundaries)
{
    const std::string file = make_temp_dir() + "/cr.txt";
    for (int at = 8180; at < 8200; at++) {
        SCOPED_TRACE(at);
        ASSERT_TRUE(write_file_bytes(file, std::string(at, 'a') + " \rx \r\ny"));
        std::ifstream in(file);
        in.ignore(at);
        EXPECT_FALSE(kfl_stream_line_is_empty(in));
        EXPECT_EQ('x', in.peek());
        in.get();
        EXPECT_TRUE(kfl_stream_next_is_eol(in));
        kfl_stream_skip_line(in);
        EXPECT_EQ('y', in.peek());
    }
}

} // namespace
