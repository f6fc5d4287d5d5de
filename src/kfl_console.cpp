/*
 * kfl_console.cpp -- the console channel on C stdio.
 */
#include "kfl_console.h"

#include <cstdarg>
#include <cstdio>

void kfl_console_write(const std::string &text)
{
    fwrite(text.data(), 1, text.size(), stdout);
}

void kfl_console_print(const char *format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    vfprintf(stdout, format, arguments);
    va_end(arguments);
}

void kfl_console_flush()
{
    fflush(stdout);
}

void kfl_console_error(const std::string &text)
{
    fwrite(text.data(), 1, text.size(), stderr);
    fflush(stderr);
}
