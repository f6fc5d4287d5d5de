/*
 * ostrel_console.h -- the viewer's console: every text the viewer and its icon tool
 * print goes to standard output or standard error through these two functions.  Both
 * flush after every text, so the texts stay in order with the toolkit's own output and
 * no buffered text is copied into a child process the viewer starts.
 * Dialogs are not texts of the console; they live in ostrel_ui.h.
 */
#ifndef OSTREL_CONSOLE_H
#define OSTREL_CONSOLE_H

/* Writes the text that format and the arguments give, as printf makes it, to standard
 * output and flushes it. */
void ostrel_console_print(const char *format, ...) __attribute__((format(printf, 1, 2)));

/* Writes the text that format and the arguments give, as printf makes it, to standard
 * error and flushes it. */
void ostrel_console_error(const char *format, ...) __attribute__((format(printf, 1, 2)));

#endif
