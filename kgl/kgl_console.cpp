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

/* An open progress line ends first, and what standard output holds goes out before the
 * text: where standard output and error go to one file or pipe (a batch system's log),
 * both keep their order, and a line written as the process ends (exit(1) flushes
 * standard output) comes last.  A flush that fails (a closed pipe) changes nothing. */
static void before_error_text()
{
    kgl_progress_end_open_line();
    fflush(stdout);
}

void kgl_console_err_bytes(const char *text, size_t bytes)
{
    before_error_text();
    fwrite(text, 1, bytes, stderr);
    fflush(stderr);
}

void kgl_console_err(const char *format, ...)
{
    before_error_text();
    va_list args;
    va_start(args, format);
    vfprintf(stderr, format, args);
    va_end(args);
}
