/*
 * kfl_banner.h -- the boxed start and exit banners that frame a program run on the
 * console.  They are written straight to standard output (not through the log, so they
 * never reach the log file).  width is the box width w: a rule is one blank and w
 * characters, a box line w + 1 characters.  A text too long for its box line makes the
 * line longer; a width of zero or less gives rules of the single leading blank.
 */
#ifndef KFL_BANNER_H
#define KFL_BANNER_H

#include <string>

/* Prints the start banner: an empty line, a "*" rule, the box with the title line
 * " * -- name ---- *", the version and the description, a "*" rule, " name has
 * started", a "-" rule and an empty line. */
void kfl_print_start_banner(int width, std::string name, std::string version,
                            std::string description);

/* Prints the exit banner: an empty line, a "-" rule, " name has exited normaly" for
 * code 0 or " name has exited with the error code <code>" otherwise, two "*" rules and
 * an empty line. */
void kfl_print_exit_banner(int width, std::string name, int exit_code);

/* The exit banner with code 0. */
void kfl_print_normal_exit_banner(int width, std::string name);

#endif
