/*
 * calmor_messages.h -- the error and warning lines of a run, through the program-wide
 * log (kfl_log_global(): standard output, and the .klog file when LOG_WRITE is set).
 * An error is "Calmor: " and the text at level 1; a warning is "Calmor: warning: " and
 * the text at level 2, after which the run goes on.  The texts carry their own "\n".
 * Plain progress lines and the boxed reports are logged by their modules at level 3;
 * command-line errors go to standard error (calmor_command_line.h).
 */
#ifndef CALMOR_MESSAGES_H
#define CALMOR_MESSAGES_H

#include <string>

/* Logs "Calmor: " and text at level 1 (the run's error level). */
void calmor_error(const std::string &text);

/* calmor_error of the printf-formatted text, whatever its length.  A string literal
 * takes this overload, so a literal "%" is written "%%". */
void calmor_error(const char *format, ...) __attribute__((format(printf, 1, 2)));

/* Logs "Calmor: warning: " and text at level 2. */
void calmor_warning(const std::string &text);

/* calmor_warning of the printf-formatted text, whatever its length (literals as for
 * calmor_error). */
void calmor_warning(const char *format, ...) __attribute__((format(printf, 1, 2)));

#endif
