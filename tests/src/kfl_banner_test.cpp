/*
 * kfl_banner_test.cpp -- the start and exit banners as exact text (expected files in
 * tests/data/kfl_banner/), box-filling limits, and their order with the C++ stream.
 */
#include <gtest/gtest.h>

#include <iostream>
#include <string>

#include "capture.h"
#include "kfl_banner.h"

/* Types and helpers of this file stay local to it. */
namespace {

static std::string expected(const char *name)
{
    return read_file_bytes(std::string(KLS_TEST_DATA_DIR) + "/kfl_banner/" + name);
}

TEST(KflBanner, ProgramBannersAsExactText)
{
    struct Case {
        const char *name;
        const char *file;
        void (*print)();
    };
    const Case cases[] = {
        {"calmor start", "calmor_start.txt",
         [] { kfl_print_start_banner(76, "Calmor", "1.1.0",
                                     "Heat-transfer solver using Finite Element Method"); }},
        {"ostrel start", "ostrel_start.txt",
         [] { kfl_print_start_banner(76, "Ostrel", "1.1.0", "View-Factor viewer"); }},
        {"exit 0", "calmor_exit_0.txt", [] { kfl_print_exit_banner(76, "Calmor", 0); }},
        {"normal exit", "calmor_exit_0.txt", [] { kfl_print_normal_exit_banner(76, "Calmor"); }},
        {"exit 3", "calmor_exit_3.txt", [] { kfl_print_exit_banner(76, "Calmor", 3); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string want = expected(c.file);
        ASSERT_FALSE(want.empty());
        OutputCapture capture;
        c.print();
        EXPECT_EQ(want, capture.out());
        EXPECT_EQ("", capture.err());
    }
}

/* Line i (from 0) of text without its line end. */
static std::string line_of(const std::string &text, int i)
{
    size_t from = 0;
    for (; i > 0; i--)
        from = text.find('\n', from) + 1;
    return text.substr(from, text.find('\n', from) - from);
}

TEST(KflBanner, FillLimits)
{
    /* A description of exactly w - 6 characters meets the closing "*" directly. */
    {
        OutputCapture capture;
        kfl_print_start_banner(20, "N", "1", std::string(14, 'd'));
        EXPECT_EQ(" *    dddddddddddddd*", line_of(capture.out(), 6));
        EXPECT_EQ(" * -- N ----------- *", line_of(capture.out(), 3));
        EXPECT_EQ(" *    Version 1     *", line_of(capture.out(), 5));
    }
    /* Too long: the line grows, nothing else changes. */
    {
        OutputCapture capture;
        kfl_print_start_banner(10, "LongName", "1.1.0", "a long description");
        EXPECT_EQ(" * -- LongName  *", line_of(capture.out(), 3));
        EXPECT_EQ(" *    Version 1.1.0*", line_of(capture.out(), 5));
        EXPECT_EQ(" *    a long description*", line_of(capture.out(), 6));
        EXPECT_EQ(" **********", line_of(capture.out(), 1));
    }
    /* Width 0: rules of the single blank. */
    {
        OutputCapture capture;
        kfl_print_exit_banner(0, "X", -2);
        EXPECT_EQ("\n \n X has exited with the error code -2\n \n \n\n", capture.out());
    }
}

TEST(KflBanner, StaysInOrderWithCppStream)
{
    OutputCapture capture;
    std::cout << "before";
    kfl_print_exit_banner(1, "P", 0);
    std::cout << "after";
    EXPECT_EQ("before\n -\n P has exited normaly\n *\n *\n\nafter", capture.out());
}

} // namespace
