/*
 * ostrel_start_up.h -- the viewer's start-up up to the toolkit: installation directory,
 * home directory, command line (which may load the files to show), start banner, the
 * per-user directory <home>/.orvix and the data directory, and the property file.  What
 * follows (toolkit, main window, main loop, the error dialog) belongs to the user
 * interface.
 */
#ifndef OSTREL_START_UP_H
#define OSTREL_START_UP_H

#include <string>

/* Results of ostrel_start_up. */
const int OSTREL_START_RUN = 0;     /* go on: directories ready, property file loaded */
const int OSTREL_START_END = 1;     /* the command line ended the program (exit code 1) */
const int OSTREL_START_NO_HOME = 2; /* the per-user directory can be neither written nor
                                       created: report it and end with exit code -1 */

/* Runs the start-up: the installation directory from ORVIX_DIR (empty when unset); the
 * property set's home directory from kgl_fs_home_dir; ostrel_parse_command_line (false:
 * OSTREL_START_END at once, nothing printed beyond its messages); the start banner
 * ("Ostrel", "1.1.0", "View-Factor viewer", width 76); the property defaults again, so
 * that every path follows a home given on the command line; user_dir becomes
 * <home>/.orvix, created when it is not writable; the data directory created when it is
 * not writable (a failure is not reported).  When user_dir is usable the property file is
 * loaded and the result is OSTREL_START_RUN, else OSTREL_START_NO_HOME. */
int ostrel_start_up(int argc, char **argv, std::string &user_dir);

#endif
