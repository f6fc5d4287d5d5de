/*
 * kfl_console.cpp -- the console channel on C stdio.
 */
#include "kfl_console.h"

#include <cstdarg>
#include <cstdio>

#include "kgl_console.h"

/* The calling thread's capture of standard output, or null. */
static thread_local std::string *t_capture = nullptr;

void kfl_console_capture(std::string *into)
{
    t_capture = into;
}

void kfl_console_write(const std::string &text)
{
    if (t_capture)
        t_capture->append(text);
    else
        fwrite(text.data(), 1, text.size(), stdout);
}

void kfl_console_print(const char *format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    if (!t_capture) {
        vfprintf(stdout, format, arguments);
        va_end(arguments);
        return;
    }
    va_list again;
    va_copy(again, arguments);
    char small[256];
    const int n = vsnprintf(small, sizeof small, format, arguments);
    if (n >= 0 && (size_t)n < sizeof small) {
        t_capture->append(small, (size_t)n);
    } else if (n > 0) {
        const size_t at = t_capture->size();
        t_capture->resize(at + (size_t)n + 1);
        vsnprintf(&(*t_capture)[at], (size_t)n + 1, format, again);
        t_capture->resize(at + (size_t)n);
    }
    va_end(again);
    va_end(arguments);
}

void kfl_console_flush()
{
    if (!t_capture)
        fflush(stdout);
}

void kfl_console_error(const std::string &text)
{
    /* An open progress or patch line ends first, and what standard output holds goes
     * out before the error, so both keep their order in one file. */
    kgl_console_err_bytes(text.data(), text.size());
}
