/*
 * calmor_command_line.h -- the program's arguments read into the solver object's file
 * names and flags.  Errors go to standard error, never to the log: the log is not set
 * up before the problem file is read.
 */
#ifndef CALMOR_COMMAND_LINE_H
#define CALMOR_COMMAND_LINE_H

struct KFL_Solver;

/* Reads the program's arguments (argv[0] is the program path) into file names and
 * flags; prints its own errors on standard error.  True when the run goes on; false
 * ends the program, with exit code 0 when solver.stop is set, else 1. */
bool calmor_parse_command_line(KFL_Solver &solver, int argc, const char *const *argv);

#endif
