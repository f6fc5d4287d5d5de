/*
 * kfl_keyword_check_test.cpp -- the whole-word number parses, the split of a text into
 * entries and the value rules of scalars and lists, on texts built in the tests.
 */
#include "kfl_keyword_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capture.h"

namespace {

// One word given to both parsers: whether it is a number and its value, and whether it is an
// integer and which int.
struct WordCase {
    const char *name;
    const char *word;
    bool number;
    double value;
    bool integer;
    int int_value;
};

// A word must be a number as a whole. An integer must have a whole value inside the int range, so
// "2.0" and "5.e2" are integers but "2.5" and "3e9" are not. A comma, hex, the letter d as
// exponent, an underscore, a joined unit, nan, inf and an overflowing "1e400" are refused, while a
// subnormal value is accepted.
const WordCase kWordCases[] = {
    {"plain", "500", true, 500.0, true, 500},
    {"upper exponent", "5E2", true, 500.0, true, 500},
    {"point before exponent", "5.e2", true, 500.0, true, 500},
    {"leading point", ".5e3", true, 500.0, true, 500},
    {"plus sign", "+500", true, 500.0, true, 500},
    {"trailing point", "500.", true, 500.0, true, 500},
    {"integral decimal", "2.0", true, 2.0, true, 2},
    {"negative", "-125", true, -125.0, true, -125},
    {"fraction", "2.5", true, 2.5, false, 0},
    {"beyond int", "3e9", true, 3e9, false, 0},
    {"writer form", "2.731500e+02", true, 273.15, false, 0},
    {"subnormal", "4.940656e-324", true, 4.940656e-324, false, 0},
    {"comma", "5,0e2", false, 0, false, 0},
    {"hexadecimal", "0x1F4", false, 0, false, 0},
    {"d exponent", "5d2", false, 0, false, 0},
    {"underscore", "1_000", false, 0, false, 0},
    {"unit joined", "400K", false, 0, false, 0},
    {"milliseconds", "1ms", false, 0, false, 0},
    {"nan", "nan", false, 0, false, 0},
    {"inf", "inf", false, 0, false, 0},
    {"overflow", "1e400", false, 0, false, 0},
    {"word", "abc", false, 0, false, 0},
    {"sign alone", "-", false, 0, false, 0},
    {"point alone", ".", false, 0, false, 0},
    {"open exponent", "1e", false, 0, false, 0},
    {"two signs", "+-1", false, 0, false, 0},
    {"empty", "", false, 0, false, 0},
};

TEST(KflKeywordCheck, WholeWordNumbers)
{
    for (const WordCase &c : kWordCases) {
        SCOPED_TRACE(c.name);
        // The -7 sentinel shows that a refused word leaves the output untouched. The number check
        // compares with DOUBLE_EQ because the parsed value may differ in its last bits from the
        // literal.
        double value = -7.0;
        EXPECT_EQ(c.number, kfl_kw_word_is_number(c.word, value));
        if (c.number)
            EXPECT_DOUBLE_EQ(c.value, value);
        else
            EXPECT_EQ(-7.0, value);
        int integer = -7;
        EXPECT_EQ(c.integer, kfl_kw_word_is_integer(c.word, integer));
        // The int output follows the same rule: it holds the int only when the word is an integer,
        // and is otherwise still -7.
        EXPECT_EQ(c.integer ? c.int_value : -7, integer);
    }
}

KFL_KwText text_of(const std::string &bytes)
{
    KFL_KwText text;
    text.role = "problem";
    text.name = "bar.kprb";
    text.bytes = bytes;
    return text;
}

// A keyword predicate that accepts whatever word kfl_kw_entries asks about, so each candidate
// keyword line starts its own entry.
bool any_colon_word(const std::string &)
{
    return true;
}

TEST(KflKeywordCheck, EntriesStartAtKeywordLinesOnly)
{
    const KFL_KwText text = text_of("!VERSION: 1.0.0\r\n"
                                    "# old: TSSIZE: 5\r\n"
                                    "  TSSIZE: 10\r\n"
                                    "\r\n"
                                    "names:\r\n"
                                    "hot_end:\r\n"
                                    "NTS: 1");
    std::vector<KFL_KwEntry> entries;
    // The predicate refuses only "hot_end:", so exactly four entries are expected.
    kfl_kw_entries(text, [](const std::string &w) { return w != "hot_end:"; }, entries);
    ASSERT_EQ(4u, entries.size());
    EXPECT_EQ("!VERSION:", entries[0].keyword);
    EXPECT_EQ("TSSIZE:", entries[1].keyword);
    // Entry line numbers count from 1 and include comment and blank lines: "TSSIZE:" stands on the
    // third line.
    EXPECT_EQ(3, entries[1].line);
    EXPECT_EQ("names:", entries[2].keyword);
    EXPECT_EQ(1, kfl_kw_value_lines(text, entries[2])); /* the name line */
    EXPECT_EQ("NTS:", entries[3].keyword);
    EXPECT_EQ(7, entries[3].line);
    // The last entry reaches to the end of the bytes because no further keyword line closes it.
    EXPECT_EQ(text.bytes.size(), entries[3].end);
}

// One entry checked either as a scalar or as a list. expect holds the values a valid check gives,
// and for a list that may be fewer than count.
struct ValueCase {
    const char *name;
    const char *bytes;
    KFL_KwKind kind;
    int count; /* 0: a scalar */
    std::vector<double> expect;
    const char *fault; /* empty: valid */
};

// A scalar may carry a unit word or a trailing comment but no second number, and its value may
// stand on a later line behind comment and blank lines. An integer takes "2.0" but not "2.5". A
// list takes one value per line, the first possibly on the keyword's line. A short list is valid
// with what it has, a longer one gives only its first count values, and two values on one line are
// refused.
const ValueCase kValueCases[] = {
    {"scalar on its line", "TSSIZE: 10\n", KFL_KW_NUMBER, 0, {10}, ""},
    {"scalar with unit", "TSSIZE: 10 s\n", KFL_KW_NUMBER, 0, {10}, ""},
    {"scalar behind comments", "TSSIZE:\n# a\n\n  # b\n 1e1\n", KFL_KW_NUMBER, 0, {10}, ""},
    {"scalar with trailing comment", "TSSIZE: 10 # 20\n", KFL_KW_NUMBER, 0, {10}, ""},
    {"scalar joined unit", "TSSIZE: 1ms\n", KFL_KW_NUMBER, 0, {},
     "the problem file \"bar.kprb\", line 1: TSSIZE: \"1ms\" is not a number"},
    {"scalar second number", "TSSIZE: 10 20\n", KFL_KW_NUMBER, 0, {},
     "line 1: TSSIZE: \"10\" is followed by a second number \"20\""},
    {"scalar without value", "TSSIZE:\n# none\n", KFL_KW_NUMBER, 0, {},
     "line 1: TSSIZE: has no value"},
    {"integer decimal", "TSSIZE: 2.0\n", KFL_KW_INTEGER, 0, {2}, ""},
    {"integer fraction", "TSSIZE:\n2.5\n", KFL_KW_INTEGER, 0, {},
     "line 2: TSSIZE: \"2.5\" is not an integer"},
    {"list written by the writer", "TSSIZE:\n500\n300\n", KFL_KW_NUMBER, 2, {500, 300}, ""},
    {"list first on keyword line", "TSSIZE: 500\n300\n", KFL_KW_NUMBER, 2, {500, 300}, ""},
    {"list behind comments", "TSSIZE:\n# h\n500\n# a\n\n# b\n300\n", KFL_KW_NUMBER, 2,
     {500, 300}, ""},
    {"list on one line", "TSSIZE: 500 300\n", KFL_KW_NUMBER, 2, {},
     "line 1: TSSIZE: \"500\" is followed by a second number \"300\""},
    {"list short", "TSSIZE:\n500\n", KFL_KW_NUMBER, 2, {500}, ""},
    {"list longer than count", "TSSIZE:\n500\n300\n7 8\n", KFL_KW_NUMBER, 2, {500, 300}, ""},
    {"list bad second", "TSSIZE:\n500\nabc\n", KFL_KW_NUMBER, 2, {},
     "line 3: TSSIZE: \"abc\" is not a number"},
    {"list crlf", "TSSIZE:\r\n500\r\n300\r\n", KFL_KW_NUMBER, 2, {500, 300}, ""},
};

TEST(KflKeywordCheck, ScalarAndListValues)
{
    for (const ValueCase &c : kValueCases) {
        SCOPED_TRACE(c.name);
        const KFL_KwText text = text_of(c.bytes);
        std::vector<KFL_KwEntry> entries;
        // Each case text holds a single keyword line, so accepting every word gives exactly one
        // entry.
        kfl_kw_entries(text, any_colon_word, entries);
        ASSERT_EQ(1u, entries.size());
        std::string fault;
        std::vector<double> values;
        bool ok;
        if (c.count == 0) {
            double value = 0.0;
            ok = kfl_kw_check_scalar(text, entries[0], c.kind, value, fault);
            if (ok)
                values.push_back(value);
        } else {
            ok = kfl_kw_check_list(text, entries[0], c.kind, c.count, values, fault);
        }
        // The check must succeed exactly when the case names no fault, and on a mismatch the fault
        // text is printed to explain it.
        EXPECT_EQ(std::string(c.fault).empty(), ok) << fault;
        if (ok)
            EXPECT_EQ(c.expect, values);
        else
            EXPECT_NE(std::string::npos, fault.find(c.fault)) << fault;
    }
}

// One line of text, whether it counts as blank or a comment, and the words the word splitter
// returns for it.
struct LineCase {
    const char *name;
    const char *line;
    bool blank_or_comment;
    const char *words; /* the words in front of a "#" word, joined by "|" */
};

// The blanks are space, tab, vertical tab, form feed and carriage return. A line is a comment when
// its first word begins with "#", even when glued as in "#note"; a "#" inside a word starts
// nothing. A line end stops the look, so "  \n400" is blank, and a no-break space counts as part
// of a word.
const LineCase kLineCases[] = {
    {"empty", "", true, ""},
    {"blanks", "  \t \r", true, ""},
    {"comment", "# c", true, ""},
    {"comment behind blanks", "   # c", true, ""},
    {"comment behind a tab", "\t# the hot end", true, ""},
    {"comment behind a vertical tab and a form feed", "\v\f#c", true, ""},
    {"comment word glued to the mark", "#note K: 5", true, ""},
    {"value", "400", false, "400"},
    {"value behind a tab", "\t400", false, "400"},
    {"value and comment", "1   # was KCND_BC_values:FACE_1: 250", false, "1"},
    {"name and value apart by a vertical tab", "Density\v7800 kg", false, "Density|7800|kg"},
    {"a # inside a word starts nothing", "a#b c", false, "a#b|c"},
    {"a line end ends the look", "  \n400", true, ""},
    {"crlf", "TSSIZE: 10\r", false, "TSSIZE:|10"},
    {"no-break space is no blank", "500\xC2\xA0", false, "500\xC2\xA0"},
};

/* One rule for every check and reader: which line is blank or a comment, and its words. */
TEST(KflKeywordCheck, BlankCommentLinesAndWords)
{
    for (const LineCase &c : kLineCases) {
        SCOPED_TRACE(c.name);
        const std::string line = c.line;
        // Both functions take a pointer and a length, not a terminated string, so the embedded
        // "\n" in one case is seen as a line end inside the given length.
        EXPECT_EQ(c.blank_or_comment, kfl_kw_line_is_blank_or_comment(line.data(), line.size()));
        std::string joined;
        for (const std::string &word : kfl_kw_line_words(line.data(), line.size()))
            joined += (joined.empty() ? "" : "|") + word;
        EXPECT_EQ(c.words, joined);
    }
    // kfl_kw_is_blank must be true for exactly the five blank characters among all 256 byte
    // values. The line end '\n' is no blank, and neither is -1, the value a character read returns
    // at the end of input.
    for (int c = 0; c < 256; c++)
        EXPECT_EQ(c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r', kfl_kw_is_blank(c))
            << c;
    EXPECT_FALSE(kfl_kw_is_blank('\n'));
    EXPECT_FALSE(kfl_kw_is_blank(-1));
}

// A word and the note kfl_kw_non_ascii_note must return for it; an empty note means the word is
// all ASCII.
struct NoteCase {
    const char *name;
    const char *word;
    const char *note;
};

// An ASCII word gets no note. Some well-known characters get a note with their own remedy. Any
// other valid multi-byte character is named by its code point. A stray byte, or a sequence cut
// short, is named by its first byte in hex.
const NoteCase kNoteCases[] = {
    {"ASCII", "5,0e2", ""},
    {"no-break space", "20\xC2\xA0",
     "; it holds U+00A0 (a no-break space): write a plain blank between words and none inside "
     "a number"},
    {"Unicode minus", "\xE2\x88\x92" "20", "; it holds U+2212 (a minus sign): write the ASCII "
                                          "\"-\" instead"},
    {"byte-order mark", "\xEF\xBB\xBF" "20", "; it holds U+FEFF (a byte-order mark): remove it"},
    {"degree sign", "20\xC2\xB0", "; it holds U+00B0, which is no ASCII: write numbers in ASCII "
                                 "digits, \".\", \"e\" and \"-\""},
    {"four-byte character", "\xF0\x9F\x94\xA5", "; it holds U+1F525, which is no ASCII: write "
                                              "numbers in ASCII digits, \".\", \"e\" and \"-\""},
    {"Latin-1 byte", "20\xB0", "; it holds the byte 0xB0, which is no ASCII: write numbers in "
                             "ASCII digits, \".\", \"e\" and \"-\""},
    {"sequence cut short", "20\xE2\x88", "; it holds the byte 0xE2, which is no ASCII: write "
                                        "numbers in ASCII digits, \".\", \"e\" and \"-\""},
};

TEST(KflKeywordCheck, NonAsciiBytesAreNamedByTheirCode)
{
    for (const NoteCase &c : kNoteCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.note, kfl_kw_non_ascii_note(c.word));
    }
}

struct AdviceCase {
    const char *name;
    const char *line;
    const char *advice;
};

// Advice rewrites the line with the keyword glued to its colon and one blank before the value, and
// drops a comment behind it. A missing colon is added. A line already right, an unknown first word
// or a plain value gets an empty string.
const AdviceCase kAdviceCases[] = {
    {"blank before the colon", "TIME_SOLVER : 1", "TIME_SOLVER: 1"},
    {"no blank behind the colon", "TIME_SOLVER:1", "TIME_SOLVER: 1"},
    {"blank before, none behind", "ATEMP :293.15 K", "ATEMP: 293.15 K"},
    {"no colon", "ATEMP 300", "ATEMP: 300"},
    {"list keyword alone", "patch_size :", "patch_size:"},
    {"comment behind is dropped", "TSSIZE:20 # s", "TSSIZE: 20"},
    {"a keyword as written", "TSSIZE: 20", ""},
    {"an unknown word", "TSIZE : 20", ""},
    {"a value", "20", ""},
    {"a colon inside an unknown word", "http://host", ""},
};

TEST(KflKeywordCheck, KeywordWrittenApartFromItsColonGetsTheLineToWrite)
{
    // Only these four keywords are known. "TSIZE" is not among them, so its badly spaced line gets
    // no advice.
    const auto known = [](const std::string &w) {
        return w == "TIME_SOLVER:" || w == "ATEMP:" || w == "patch_size:" || w == "TSSIZE:";
    };
    for (const AdviceCase &c : kAdviceCases) {
        SCOPED_TRACE(c.name);
        const std::string line = c.line;
        // The advice works on the split words, so it sees "TIME_SOLVER", ":" and "1" as separate
        // words and not the raw bytes.
        EXPECT_EQ(c.advice, kfl_kw_keyword_advice(kfl_kw_line_words(line.data(), line.size()),
                                                  known));
    }
}

// An entry's text, how many values or table words it may hold, and the first line that goes beyond
// them together with the word named there.
struct BeyondCase {
    const char *name;
    const char *bytes; /* one entry, keyword K: */
    long long count;
    bool words;     /* count words (a table), else value lines */
    int line;       /* the refused line, 0: none */
    const char *at; /* the word named on it */
};

// In line mode each value line counts once and comment and blank lines are skipped; a line over
// the count is refused at its first word, even when a comment follows. In word mode words are
// counted across lines, so the fifth word is refused on whichever line it stands. A keyword that
// takes nothing allows only a comment on its line.
const BeyondCase kBeyondCases[] = {
    {"scalar on its line", "K: 1\n", 1, false, 0, ""},
    {"scalar on the next line behind a tab comment", "K:\n\t# c\n1\n", 1, false, 0, ""},
    {"a second line behind a scalar", "K: 1\n2\n", 1, false, 2, "2"},
    {"a list of two, first on the keyword's line", "K: 1\n# c\n\n2\n", 2, false, 0, ""},
    {"a third value", "K:\n1\n2\n3 # c\n", 2, false, 4, "3"},
    {"stray text behind a list", "K:\n1\n2\nthe end\n", 2, false, 4, "the"},
    {"a word on the line of a keyword that takes none", "K: x\n", 0, false, 1, "x"},
    {"a comment on the line of a keyword that takes none", "K: # x\n", 0, false, 0, ""},
    {"comment lines only", "K:\n# a\n  # b\n", 0, false, 0, ""},
    {"table words across lines", "K:\n1 2\n3\n4 # 5\n", 4, true, 0, ""},
    {"a table word beyond the count", "K:\n1 2\n3 4 5\n", 4, true, 3, "5"},
    {"a table line beyond the count", "K: 1 2\n3 4\n\n6\n", 4, true, 4, "6"},
};

TEST(KflKeywordCheck, LinesBeyondAnEntrysValues)
{
    for (const BeyondCase &c : kBeyondCases) {
        SCOPED_TRACE(c.name);
        const KFL_KwText text = text_of(c.bytes);
        std::vector<KFL_KwEntry> entries;
        // Only "K:" starts an entry, so stray words such as "the end" stay inside K:'s entry and
        // are the ones refused.
        kfl_kw_entries(text, [](const std::string &w) { return w == "K:"; }, entries);
        ASSERT_EQ(1u, entries.size());
        KFL_KwLine line;
        const bool found = c.words ? kfl_kw_line_beyond_words(text, entries[0], c.count, line)
                                   : kfl_kw_line_beyond(text, entries[0], c.count, line);
        EXPECT_EQ(c.line != 0, found);
        if (found) {
            EXPECT_EQ(c.line, line.line);
            // line.word is a byte offset into text.bytes, so the named word is cut from the bytes
            // at that offset and compared.
            EXPECT_EQ(c.at, text.bytes.substr(line.word, std::string(c.at).size()));
        }
    }
}

/* A byte-order mark at the start reads as blanks; anywhere else it is found with its line,
 * and text in front of the first entry is found too. */
TEST(KflKeywordCheck, ByteOrderMarkAndLinesBeforeTheFirstEntry)
{
    const std::string dir = make_temp_dir();
    // The file begins with a byte-order mark, as the test's comment says.
    ASSERT_TRUE(write_file_bytes(dir + "/a.kprb", "\xEF\xBB\xBFK: 1\n# c\n"));
    KFL_KwText text;
    ASSERT_TRUE(kfl_kw_text_read("problem", dir + "/a.kprb", text));
    // kfl_kw_text_read turns the leading mark into as many blanks, so the byte offsets of
    // everything behind it stay as in the file.
    EXPECT_EQ("   K: 1\n# c\n", text.bytes);
    KFL_KwLine line;
    EXPECT_FALSE(kfl_kw_find_bom(text, line));
    std::vector<KFL_KwEntry> entries;
    kfl_kw_entries(text, any_colon_word, entries);
    ASSERT_EQ(1u, entries.size());
    // The only entry starts the text after the blanks, so nothing stands in front of it.
    EXPECT_FALSE(kfl_kw_line_before(text, entries, line));

    text.bytes = "# note\nstray words\nK: 1\nL: \xEF\xBB\xBF" "2\n";
    EXPECT_TRUE(kfl_kw_find_bom(text, line));
    EXPECT_EQ(4, line.line);
    // The entries are rebuilt because the bytes changed; the old entries' offsets would not fit
    // the new text.
    kfl_kw_entries(text, any_colon_word, entries);
    EXPECT_TRUE(kfl_kw_line_before(text, entries, line));
    EXPECT_EQ(2, line.line);
    // The message names the role, the file name kfl_kw_text_read stored, the line and the stray
    // line's first word, followed by the given reason and a hint to start comment lines with "#".
    EXPECT_EQ("the problem file \"" + dir + "/a.kprb\", line 2: \"stray\" is no keyword, no "
              "comment and "
              "stands in front; begin a comment line with \"#\"",
              kfl_kw_stray_line(text, line, "stands in front",
                                [](const std::string &w) { return w == "K:" || w == "L:"; }));
}

TEST(KflKeywordCheck, KeywordTwiceNamesBothLines)
{
    KFL_KwText text = text_of("nodes:\n0 0 0\n# nodes: in a comment\nfaces:\nnodes:\n1 1 1\n");
    // With an empty role the message has no file prefix and starts directly with the lines.
    text.role = "";
    std::vector<KFL_KwEntry> entries;
    kfl_kw_entries(text, any_colon_word, entries);
    EXPECT_EQ("lines 1 and 5: nodes: is given twice", kfl_kw_twice(text, entries));
    text.bytes = "nodes:\n0 0 0\n";
    kfl_kw_entries(text, any_colon_word, entries);
    // A keyword given once gives an empty string.
    EXPECT_EQ("", kfl_kw_twice(text, entries));
}

} // namespace
