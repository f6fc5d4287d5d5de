/*
 * kgl_console.h -- the one console channel of the library: every line the numerics and
 * geometry write goes through these functions.  Standard output carries the
 * library's progress and manager lines, standard error its warnings and error lines.
 * Texts carry their own line ends; nothing is added or buffered here beyond stdio.
 * Trace and dump streams that a caller chooses (memory manager trace, object dumps,
 * progress meter) write to the caller's FILE and are not routed here.
 */
#ifndef KGL_CONSOLE_H
#define KGL_CONSOLE_H

#include <cstddef>

/* printf-style text to standard output. */
void kgl_console_out(const char *format, ...) __attribute__((format(printf, 1, 2)));

/* Flushes standard output. */
void kgl_console_flush();

/* printf-style text to standard error (unbuffered, so it appears at once), after an open
 * progress line is ended and standard output is flushed, so that the two keep their
 * order where they meet. */
void kgl_console_err(const char *format, ...) __attribute__((format(printf, 1, 2)));

/* The bytes of text as they stand (NUL bytes included) to standard error, the same way. */
void kgl_console_err_bytes(const char *text, size_t bytes);

#endif
