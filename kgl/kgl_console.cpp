/*
 * kgl_console.cpp -- the library's console channel over C stdio, so its lines keep
 * their order with the programs' own stdio output.
 */
#include "kgl_console.h"

#include "kgl_progress.h"

#include <cstdarg>
#include <cstdio>

void kgl_console_out(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    vfprintf(stdout, format, args);
    va_end(args);
}

void kgl_console_flush()
{
    fflush(stdout);
}

void kgl_console_err(const char *format, ...)
{
    kgl_progress_end_open_line();
    va_list args;
    va_start(args, format);
    vfprintf(stderr, format, args);
    va_end(args);
}
