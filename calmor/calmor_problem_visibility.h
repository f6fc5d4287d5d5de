/*
 * calmor_problem_visibility.h -- the edit of a problem file that clears its VISIBILITY
 * flag after the view factors were computed and stored, and the path of the run's
 * view-factor file.  The edit keeps the user's file as written: only the value that the
 * problem reader takes for VISIBILITY changes (a line is added when the keyword is
 * absent); comments, names, paths and the digits of every other value stay.  The file
 * is replaced atomically (temporary file beside it, then a rename).
 * The problem record and its own writer live in src/kfl_problem*.h.
 */
#ifndef CALMOR_PROBLEM_VISIBILITY_H
#define CALMOR_PROBLEM_VISIBILITY_H

#include <string>

struct KFL_Problem;

/* The problem-file text with the VISIBILITY value that the problem reader would read
 * replaced by value: the reader takes the first word "VISIBILITY:" of the file (comment
 * lines included), steps over blank and comment lines and reads an integer from the
 * next word; that integer (or the whole word when it holds none) is replaced.  A
 * keyword without any word behind it gets " value" right behind it; a file without the
 * keyword gets the line "VISIBILITY: value" behind the line of its first "RADIATION:"
 * word, or at its end, with the file's own line end ("\r\n" when its first line end is
 * one). */
std::string calmor_problem_text_set_visibility(const std::string &text, int value);

/* Rewrites the problem file at path with calmor_problem_text_set_visibility, through a
 * temporary file beside it that is renamed over it.  Returns 0; 2 when the file cannot
 * be read; 3 when the new file cannot be written (the file is then as it was). */
int calmor_problem_file_set_visibility(const std::string &path, int value);

/* The path of the problem's view-factor file: VF_FILE resolved by
 * kfl_problem_vf_file_path with the problem file's directory as default directory, and
 * a relative directory written in VF_FILE taken relative to the problem file's
 * directory too.  So the default name gives the problem's stem with ".kvfm" beside the
 * problem file, "vf" gives <problem dir>/vf.kvfm and "sub/vf.kvfm" gives
 * <problem dir>/sub/vf.kvfm; an absolute VF_FILE stays as it is.  problem is not
 * changed. */
std::string calmor_view_factor_path(const KFL_Problem &problem);

/* True when the two paths name the same file: equal after making them absolute and
 * resolving ".", ".." and symbolic links as far as they exist.  Empty paths name no
 * file. */
bool calmor_same_file(const std::string &a, const std::string &b);

#endif
