/*
 * calmor_entry.h -- the entry function of the console solver and the small printers
 * around it: usage and version lines, start and exit banners (standard output, never
 * the log file) and the rule and rows of the boxed reports (through the program-wide
 * log at level 3).  Exit codes: 0 success or a stop word (-h, -v, --null), 1 failure.
 */
#ifndef CALMOR_ENTRY_H
#define CALMOR_ENTRY_H

#include <string>

/* Display name, version, description and banner width of the program. */
extern const char *const CALMOR_NAME;        /* "Calmor" */
extern const char *const CALMOR_VERSION;     /* "1.1.0" */
extern const char *const CALMOR_DESCRIPTION; /* "Heat-transfer solver using ..." */
const int CALMOR_BANNER_WIDTH = 76;
const int CALMOR_BOX_WIDTH = 77;

/* Runs the program: command line, start banner, initialisation, problem report, solve
 * of step 0, results file, exit banner, optional wait for ENTER.  Returns the process
 * exit code (0 or 1). */
int calmor_main(int argc, const char *const *argv);

/* What the process's main does: ignores SIGXFSZ, so that a file-size limit fails the
 * write that meets it (the safe writer then removes its temporary file and the run
 * reports the failure) instead of killing the run, and runs calmor_main, returning its
 * code.  A std::bad_alloc that leaves the run (a standard container the system refused;
 * an array the library was refused where threads ran, KGL_OutOfMemory; elsewhere the
 * library's own arrays end the run themselves, kgl_alloc.h) ends the process there with
 * exit code 1 after the out-of-memory line: "ERROR: out of memory: cannot allocate <n>
 * elements of <size> bytes" for the library's array, else "... the memory the run
 * needs" (kgl_out_of_memory_unsized); its files as a failed run leaves them. */
int calmor_process_main(int argc, const char *const *argv);

/* " USAGE: calmor --kprb [kprb file] --kmsh [kmsh file] --kres [kres file]" and a
 * newline on standard output. */
void calmor_print_usage();

/* CALMOR_VERSION ("1.1.0") and a newline on standard output. */
void calmor_print_version();

/* The start banner (width 76, name, version, description) on standard output. */
void calmor_print_start_banner();

/* The normal exit banner (width 76, name) on standard output. */
void calmor_print_exit_banner();

/* Logs a box rule of width w: a blank, "+", w - 3 dashes, "+", a newline. */
void calmor_box_rule(int width);

/* Logs a box row of width w with the text from position column + 1, cut before the
 * closing bar; column is kept between 0 and w - 2 by the caller. */
void calmor_box_row(int width, int column, const std::string &text);

/* Logs a box row with the text centred (column (w - length) / 2, at least 0). */
void calmor_box_centered_row(int width, const std::string &text);

#endif
