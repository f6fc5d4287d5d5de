/*
 * kfl_string_test.cpp -- string replacement and splitting.
 */
#include <gtest/gtest.h>

#include <string>

#include "kfl_string.h"

/* Types and helpers of this file stay local to it. */
namespace {

// Matches are replaced left to right without overlap and inserted text is never searched again:
// "aa" -> "b" turns "aaaa" into "bb", and "a" -> "aa" turns "aa" into "aaaa", not an endless
// growth. An empty search leaves the text as it is.
TEST(KflString, StringReplace)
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
        // The trace joins all three strings, so a failing case names itself.
        SCOPED_TRACE(std::string(c.search) + " -> " + c.replacement + " in " + c.text);
        EXPECT_EQ(c.expect, kfl_string_replace(c.search, c.replacement, c.text));
    }
    // Every occurrence of the character is swapped; "   12" gives "00012", and an empty text stays
    // empty.
    EXPECT_EQ("plate%1%a", kfl_string_replace_char(' ', '%', "plate 1 a"));
    EXPECT_EQ("00012", kfl_string_replace_char(' ', '0', "   12"));
    EXPECT_EQ("", kfl_string_replace_char('a', 'b', ""));
}

TEST(KflString, StringSplit)
{
    struct Case {
        const char *text;
        const char *expect; /* runs joined by "|" */
        int count;
    };
    // Empty runs are dropped: ",a,,b," gives two runs and ",,," none, while blanks inside a run
    // are kept ("a b").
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
        // ASSERT stops the case before runs[i] is read past a count that is wrong.
        ASSERT_EQ(c.count, runs.count);
        std::string joined;
        for (int i = 0; i < runs.count; i++)
            joined += (i ? "|" : "") + runs[i];
        EXPECT_EQ(c.expect, joined);
    }
}

} // namespace
