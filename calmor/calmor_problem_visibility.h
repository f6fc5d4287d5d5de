/*
 * calmor_problem_visibility.h -- the edit of a problem file that clears its VISIBILITY
 * flag after the view factors were computed and stored, the path of the run's
 * view-factor file and the check that what lies there may be replaced.  The edit keeps
 * the user's file as written: only the value that the problem reader takes for
 * VISIBILITY changes (a line is added when the keyword is absent); comments, names,
 * paths and the digits of every other value stay.  The file is replaced through
 * kfl_file_write_safely, and only when it reads back alike.  The problem record and
 * its own writer live in src/kfl_problem*.h.
 */
#ifndef CALMOR_PROBLEM_VISIBILITY_H
#define CALMOR_PROBLEM_VISIBILITY_H

#include <string>

struct KFL_Problem;

/* The problem-file text with the VISIBILITY value that the problem reader reads
 * (kfl_problem_locate_int_setting: the first line whose first word is "VISIBILITY:",
 * comment lines and comments behind a "#" word excluded, then the int it reads behind it,
 * a whole word such as ".1e1" or "1.0" included) replaced by value.  When the keyword is
 * there but no integer reads behind it, " value" goes right behind the keyword on its
 * own line; a file without the keyword gets the line "VISIBILITY: value" at its end,
 * with the file's own line end ("\r\n" when its first line end is one). */
std::string calmor_problem_text_set_visibility(const std::string &text, int value);

/* Rewrites the problem file at path with calmor_problem_text_set_visibility through
 * kfl_file_write_safely (a file reached through symbolic links is replaced and the links
 * stay).  Before the new file replaces the old one it is read back with the problem
 * reader: when it does not read as the old file with VISIBILITY value, the old file
 * stays and fault says what would differ.  Returns 0; 2 when the file cannot be read; 3
 * when the new file cannot be written; 6 when it would read differently.  On every
 * failure the file is as it was and no temporary file is left. */
int calmor_problem_file_set_visibility(const std::string &path, int value, std::string &fault);

/* The first setting in which the two problem records differ, named by its keyword
 * without the colon ("HC_RESOLUTION"), or a group block ("FACE_0: material"); empty when
 * they read alike.  The file names are not compared. */
std::string calmor_problem_difference(const KFL_Problem &a, const KFL_Problem &b);

/* The path of the problem's view-factor file: VF_FILE resolved by
 * kfl_problem_vf_file_path with the problem file's directory as default directory, and
 * a relative directory written in VF_FILE taken relative to the problem file's
 * directory too.  So the default name gives the problem's stem with ".kvfm" beside the
 * problem file, "vf" gives <problem dir>/vf.kvfm and "sub/vf.kvfm" gives
 * <problem dir>/sub/vf.kvfm; an absolute VF_FILE stays as it is.  problem is not
 * changed. */
std::string calmor_view_factor_path(const KFL_Problem &problem);

/* Why the run may not store its view factors at path (the file as the run names it):
 * "the view-factor file "<path>" exists and is not a view-factor file; name another file
 * or remove it" when a file there starts with four bytes that no .kvfm starts with
 * (kfl_kvfm_header gives KFL_KVFM_HEADER_FOREIGN: text, a mesh, a log); empty when the
 * file may be replaced or created: a .kvfm of any mesh, whole or damaged further on, a
 * file of fewer than four bytes, or none that opens for reading.  path is not changed. */
std::string calmor_view_factor_file_refusal(const std::string &path);

#endif
