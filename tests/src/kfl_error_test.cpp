/*
 * kfl_error_test.cpp -- result-code message texts and the error test.
 */
#include <gtest/gtest.h>

#include <climits>

#include "kfl_error.h"

/* Types and helpers of this file stay local to it. */
namespace {

// Codes 0 to 6 each have their own text; any other value, negative, 7 or an int limit, falls back
// to the undefined text.
TEST(KflError, MessageTexts)
{
    struct Case {
        int code;
        const char *expect;
    };
    const Case cases[] = {
        {KFL_ERROR_NONE, "KFL: ERROR: NONE"},
        {KFL_ERROR_FILE_DOES_NOT_EXIST, "KFL: ERROR: FILE DOES NOT EXIST"},
        {KFL_ERROR_FILE_READ, "KFL: ERROR: FILE CAN NOT BE OPPENED FOR READING"},
        {KFL_ERROR_FILE_WRITE, "KFL: ERROR: FILE CAN NOT BE OPPENED FOR WRITING"},
        {KFL_ERROR_FLAG_NOT_FOUND, "KFL: ERROR: FLAG CAN NOT BE FOUND"},
        {KFL_ERROR_WRITE_MODE, "KFL: ERROR: UNKNOWN WRITE MODE FLAG [use: w or a]"},
        {KFL_ERROR_FILE_FORMAT, "KFL: ERROR: FILE CONTENT IS NOT VALID"},
        {7, "KFL: ERROR: UNDEFINED ERROR"},
        {-1, "KFL: ERROR: UNDEFINED ERROR"},
        {INT_MIN, "KFL: ERROR: UNDEFINED ERROR"},
        {INT_MAX, "KFL: ERROR: UNDEFINED ERROR"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(c.expect, kfl_error_message(c.code));
        // Every non-zero code counts as an error, the undefined ones included; only 0 does not.
        EXPECT_EQ(c.code != 0, kfl_is_error(c.code));
    }
}

} // namespace
