/*
 * calmor_messages.cpp -- the error and warning lines of a run.  Level and prefix are
 * written here only, so every module's lines read and filter alike.
 */
#include "calmor_messages.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "calmor_entry.h"
#include "kfl_log.h"

namespace {

const unsigned int ERROR_LEVEL = 1;
const unsigned int WARNING_LEVEL = 2;

// Formats in two passes: vsnprintf with a null buffer measures the length, then a buffer of length
// + 1 takes the text and its terminating null. A negative length (an encoding error) or 0 gives an
// empty string.
std::string format_text(const char *format, va_list args)
{
    va_list again;
    // The measuring vsnprintf consumes args, so the writing pass needs its own copy; va_end
    // releases that copy on every path.
    va_copy(again, args);
    const int length = vsnprintf(nullptr, 0, format, args);
    std::string text;
    if (length > 0) {
        std::vector<char> buffer(static_cast<size_t>(length) + 1);
        vsnprintf(buffer.data(), buffer.size(), format, again);
        text.assign(buffer.data(), static_cast<size_t>(length));
    }
    va_end(again);
    return text;
}

} // namespace

void calmor_error(const std::string &text)
{
    // The prefix is added here, so callers pass only the text.
    kfl_log_message_str(kfl_log_global(), ERROR_LEVEL, std::string(CALMOR_NAME) + ": " + text);
}

void calmor_error(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string text = format_text(format, args);
    va_end(args);
    calmor_error(text);
}

void calmor_warning(const std::string &text)
{
    kfl_log_message_str(kfl_log_global(), WARNING_LEVEL,
                        std::string(CALMOR_NAME) + ": warning: " + text);
}

void calmor_warning(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string text = format_text(format, args);
    va_end(args);
    calmor_warning(text);
}
