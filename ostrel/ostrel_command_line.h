/*
 * ostrel_command_line.h -- the viewer's command line: the home, installation and data
 * directories and the files to show.  Every argument has each "%" turned into a blank
 * first, so a name with blanks passes as one argument.  Messages go straight to standard
 * output (help, version, unknown options) and standard error (errors).
 */
#ifndef OSTREL_COMMAND_LINE_H
#define OSTREL_COMMAND_LINE_H

/* Reads the arguments argv[1] .. argv[argc - 1] in order:
 *   "--home" / "--HOME" dir   the property set's home directory (kept by its defaults)
 *   "--orvix-dir" dir         the installation directory
 *   "--dat-dir" dir           the property set's data directory (kept by its defaults
 *                             and by the property file)
 *   "--help", "-h", "-?"      prints the help; result false
 *   "--version", "-v"         prints "1.1.0"; result false
 *   "--kprj" base             base.kvfm and base.kmsh are both shown
 *   "--kvfm" file             the view-factor file to show
 *   "--kmsh" file             the mesh file to show
 * A directory option without a following argument, and any other argument, gives
 * "Unknown option: "<arg>"" and an empty line on standard output and is skipped.  A file
 * option without a value gives "ERROR: OSTREL: missing filename!!!", a file that is not
 * readable "ERROR: OSTREL: can not read the file "<name>"", on standard error, and the
 * result false at once.  After the last argument the named view-factor file, then the
 * named mesh file are loaded (a later option replaces an earlier name); a load that fails
 * gives the same "can not read" line and a line with the reason, and the result false.
 * Result true when the program is to go on. */
bool ostrel_parse_command_line(int argc, char **argv);

/* Prints the usage text on standard output, framed by the start and exit banners. */
void ostrel_print_help();

#endif
