/*
 * ostrel_console.cpp -- the viewer's console on C stdio, the streams the toolkit and the
 * base services write to as well.
 */
#include "ostrel_console.h"

#include <cstdarg>
#include <cstdio>

static void write_flushed(FILE *stream, const char *format, va_list arguments)
{
    std::vfprintf(stream, format, arguments);
    std::fflush(stream);
}

void ostrel_console_print(const char *format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    write_flushed(stdout, format, arguments);
    va_end(arguments);
}

void ostrel_console_error(const char *format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    write_flushed(stderr, format, arguments);
    va_end(arguments);
}
