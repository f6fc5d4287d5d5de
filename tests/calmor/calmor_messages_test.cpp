/*
 * calmor_messages_test.cpp -- the run's error and warning lines: one prefix each, the
 * text as given, printf texts in full however long (a path can be longer than any
 * fixed buffer).
 */
#include <gtest/gtest.h>

#include <string>

#include "calmor_messages.h"
#include "capture.h"

namespace {

TEST(CalmorMessages, ErrorAndWarningLines)
{
    const std::string long_path(3000, 'p');
    struct Case {
        const char *name;
        void (*say)(const std::string &path);
        std::string says;
    };
    const Case cases[] = {
        {"error text",
         [](const std::string &) { calmor_error(std::string("a 100% plain text\n")); },
         "Calmor: a 100% plain text\n"},
        {"error printf", [](const std::string &) { calmor_error("%d of %s\n", 3, "x"); },
         "Calmor: 3 of x\n"},
        {"warning text", [](const std::string &) { calmor_warning(std::string("w 5%\n")); },
         "Calmor: warning: w 5%\n"},
        {"warning printf", [](const std::string &) { calmor_warning("NINNER %d\n", 0); },
         "Calmor: warning: NINNER 0\n"},
        {"long error in full",
         [](const std::string &path) { calmor_error("the file \"%s\"\n", path.c_str()); },
         "Calmor: the file \"" + long_path + "\"\n"},
        {"long warning in full",
         [](const std::string &path) { calmor_warning("the file \"%s\"\n", path.c_str()); },
         "Calmor: warning: the file \"" + long_path + "\"\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OutputCapture capture;
        c.say(long_path);
        capture.stop();
        EXPECT_EQ(c.says, capture.out());
    }
}

} // namespace
