/*
 * kfl_console.h -- the console channel of the base services, mesh and problem model:
 * every text they print on standard output or standard error goes through these
 * functions.  Standard output is the C stdio stream, buffered as stdio buffers it;
 * kfl_console_flush hands it over, so that it stays in order with other writers (C++
 * streams, the programs' own output).  Standard error is flushed after every text.
 * The log (kfl_log.h) decides what reaches the console and prints through here too.
 */
#ifndef KFL_CONSOLE_H
#define KFL_CONSOLE_H

#include <string>

/* Writes the text to standard output as it stands, NUL bytes included. */
void kfl_console_write(const std::string &text);

/* Writes the text that format and the arguments give, as printf makes it, to standard
 * output. */
void kfl_console_print(const char *format, ...) __attribute__((format(printf, 1, 2)));

/* Flushes standard output. */
void kfl_console_flush();

/* While into is not null, what the calling thread writes through kfl_console_write and
 * kfl_console_print is appended to *into instead of standard output, and its
 * kfl_console_flush does nothing; null ends that.  Other threads and standard error are
 * not affected.  For work run beside other output whose text is to be written later, in
 * its place. */
void kfl_console_capture(std::string *into);

/* Writes the text to standard error as it stands and flushes it. */
void kfl_console_error(const std::string &text);

#endif
