/*
 * kfl_keyword_check_test.cpp -- the whole-word number parses, the split of a text into
 * entries and the value rules of scalars and lists, on texts built in the tests.
 */
#include "kfl_keyword_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct WordCase {
    const char *name;
    const char *word;
    bool number;
    double value;
    bool integer;
    int int_value;
};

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
        double value = -7.0;
        EXPECT_EQ(c.number, kfl_kw_word_is_number(c.word, value));
        if (c.number)
            EXPECT_DOUBLE_EQ(c.value, value);
        else
            EXPECT_EQ(-7.0, value);
        int integer = -7;
        EXPECT_EQ(c.integer, kfl_kw_word_is_integer(c.word, integer));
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
    kfl_kw_entries(text, [](const std::string &w) { return w != "hot_end:"; }, entries);
    ASSERT_EQ(4u, entries.size());
    EXPECT_EQ("!VERSION:", entries[0].keyword);
    EXPECT_EQ("TSSIZE:", entries[1].keyword);
    EXPECT_EQ(3, entries[1].line);
    EXPECT_EQ("names:", entries[2].keyword);
    EXPECT_EQ(1, kfl_kw_value_lines(text, entries[2])); /* the name line */
    EXPECT_EQ("NTS:", entries[3].keyword);
    EXPECT_EQ(7, entries[3].line);
    EXPECT_EQ(text.bytes.size(), entries[3].end);
}

struct ValueCase {
    const char *name;
    const char *bytes;
    KFL_KwKind kind;
    int count; /* 0: a scalar */
    std::vector<double> expect;
    const char *fault; /* empty: valid */
};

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
        EXPECT_EQ(std::string(c.fault).empty(), ok) << fault;
        if (ok)
            EXPECT_EQ(c.expect, values);
        else
            EXPECT_NE(std::string::npos, fault.find(c.fault)) << fault;
    }
}

TEST(KflKeywordCheck, KeywordTwiceNamesBothLines)
{
    KFL_KwText text = text_of("nodes:\n0 0 0\n# nodes: in a comment\nfaces:\nnodes:\n1 1 1\n");
    text.role = "";
    std::vector<KFL_KwEntry> entries;
    kfl_kw_entries(text, any_colon_word, entries);
    EXPECT_EQ("lines 1 and 5: nodes: is given twice", kfl_kw_twice(text, entries));
    text.bytes = "nodes:\n0 0 0\n";
    kfl_kw_entries(text, any_colon_word, entries);
    EXPECT_EQ("", kfl_kw_twice(text, entries));
}

} // namespace
