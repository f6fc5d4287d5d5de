/*
 * kfl_results_check.h -- the strict check of a results file (.kres) that a user may have
 * written or edited by hand, for a run that reads it: the results file it starts from and
 * the restart file.  Every number of the file's keywords must be one whole number of its
 * field's kind (kfl_keyword_check.h); the reader of kfl_results.h stays lenient and runs
 * after it.  Whether the file's type, flags and values suit the run is the caller's
 * question.  Nothing here prints.
 */
#ifndef KFL_RESULTS_CHECK_H
#define KFL_RESULTS_CHECK_H

#include <string>

/* Checks the numbers of the results file file_name, whose role in the run ("results" or
 * "restart") names it in the fault.  Entries are the lines whose first word is a keyword
 * of a results file; a keyword that is absent is not checked.  TYPE:, COMPUTED:,
 * TIMESTEP:, NTIMESTEPS: and NODES: take one integer, TIME: one number, cvalues: a list
 * of up to one integer per variable of the file's TYPE: (six for type 0), timesteps: a
 * list of up to NTIMESTEPS integers (none when NTIMESTEPS: is absent or does not read); in
 * a restart file every word of the rows of values: must be a number.  Every line is read
 * or refused: a line in front of the first keyword, a flag or step beyond those counts and,
 * in a computed file with flagged rows, a value beyond NODES per flagged row are refused
 * (a keyword written apart from its colon with the line as it should stand).  A
 * byte-order mark at the start is stepped over, anywhere else refused.  True when every number reads, and for a file that cannot be
 * read (its reader reports it); false with fault, one line without a line end naming the
 * file, the line, the keyword and the word, e.g.
 *   the restart file "r.kres", line 16: values: "310K" is not a number */
bool kfl_results_check_file(const std::string &role, const std::string &file_name,
                            std::string &fault);

#endif
