/*
 * kfl_problem_check.h -- the check of a problem file (.kprb) as a user writes it by hand,
 * for a run: every keyword it knows stands once, every value is one whole number of its
 * field's kind, every group block names a group the file's counts hold, every condition
 * type is in its table, and the file names a run uses are there.  Every line is read or
 * refused: a line that holds a word and is no comment is a keyword's line, a value line
 * of the keyword above within its count, or refused (a keyword written apart from its
 * colon with the line as it should stand).  A byte-order mark at the start is stepped
 * over, anywhere else refused; a file of a mesh's keywords is refused as a whole.  It runs before
 * kfl_problem_read (kfl_problem_kprb.h), which stays lenient for the other callers; a file
 * that passes reads as it is written.  Nothing here prints.
 */
#ifndef KFL_PROBLEM_CHECK_H
#define KFL_PROBLEM_CHECK_H

#include <string>
#include <vector>

/* Checks the problem file file_name.  True when a run may read it; false with fault, one
 * line without a line end that names the file, the line, the keyword (with its group
 * suffix) and the word, e.g.
 *   the problem file "bar.kprb", line 31: KCND_BC_values:FACE_1: "5,0e2" is not a number
 *   the problem file "bar.kprb", line 7: "TIME_SOLVER" is no keyword; write
 *     "TIME_SOLVER: 1", the colon right behind the keyword and a blank behind the colon
 * A file that cannot be read passes (the reader reports it).  warnings gets one line
 * (without a line end) for every line whose first word ends in ":" and is no keyword of a
 * problem file; such a line is not read. */
bool kfl_problem_check_file(const std::string &file_name, std::string &fault,
                            std::vector<std::string> &warnings);

#endif
