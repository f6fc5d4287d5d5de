/*
 * kfl_error.cpp -- message texts of the file-operation result codes.
 */
#include "kfl_error.h"

/* Indexed by the code; the texts are shown to users exactly as written here. */
static const char *const kMessages[] = {
    "NONE",
    "FILE DOES NOT EXIST",
    "FILE CAN NOT BE OPPENED FOR READING",
    "FILE CAN NOT BE OPPENED FOR WRITING",
    "FLAG CAN NOT BE FOUND",
    "UNKNOWN WRITE MODE FLAG [use: w or a]",
    "FILE CONTENT IS NOT VALID",
};

std::string kfl_error_message(int code)
{
    const int count = (int)(sizeof kMessages / sizeof kMessages[0]);
    const char *text = (code >= 0 && code < count) ? kMessages[code] : "UNDEFINED ERROR";
    return std::string("KFL: ERROR: ") + text;
}

bool kfl_is_error(int code)
{
    return code != KFL_ERROR_NONE;
}
