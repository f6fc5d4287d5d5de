/*
 * kfl_keyword_write.h -- writers of the keyword text format, the container of every data
 * file except the binary view-factor matrix, and the file removal.  Each call opens the
 * file, writes one entry (a keyword and its value) and closes it: mode 'w' empties the
 * file first, mode 'a' appends.  Lines end with "\n".  Numbers are written in the classic
 * locale whatever the process locale is.  Strings are written byte for byte; callers
 * replace blanks inside names before writing.  The readers are in kfl_keyword_read.h.
 * A data file is never written here directly: its writer writes the entries into the
 * temporary file of kfl_file_write_safely (kfl_file_replace.h).
 */
#ifndef KFL_KEYWORD_WRITE_H
#define KFL_KEYWORD_WRITE_H

#include <string>

#include "kgl_integer_matrix.h"
#include "kgl_matrix.h"
#include "kgl_vector.h"

/*
 * Layout.  Integers are plain decimal; doubles as "%.6e" writes them (2.731500e+02, with
 * the platform's exponent digits).  A vector or list of one element, or a matrix of one
 * row, stands on the keyword's line behind a blank; otherwise the keyword line is
 * followed by one line per element or row (none when there are none).  A matrix row is
 * its values each followed by one blank; entries the storage does not hold (banded,
 * sparse) are written as 0.  The indexed form of element or row i is "i+1: " and the
 * element or row.
 *
 * Every writer takes the file name (used unchanged), the mode and the keyword and returns
 * a code of kfl_error.h: 0 after the entry was written; 3 when the file cannot be opened
 * for writing or the writing failed (the writability test creates an empty file where
 * none existed); 5 for a mode other than 'w' and 'a' (nothing written, but the empty file
 * of the writability test stays).  No writer changes its value.
 */

/* "K s": the keyword, a blank, the string.  "#" as keyword makes a comment line; an
 * empty keyword and value make a line of one blank. */
int kfl_kw_write_string(const std::string &file_name, char mode, const std::string &keyword,
                        const std::string &value);

/* "K v" with the integer in decimal. */
int kfl_kw_write_int(const std::string &file_name, char mode, const std::string &keyword,
                     int value);

/* "K v" with the double in "%.6e" form. */
int kfl_kw_write_double(const std::string &file_name, char mode, const std::string &keyword,
                        double value);

/* One string: "K s".  Otherwise "K" and one line per string (none for an empty list). */
int kfl_kw_write_string_list(const std::string &file_name, char mode, const std::string &keyword,
                             const KGL_StringVector &list);

/* As the string list, with integers. */
int kfl_kw_write_int_vector(const std::string &file_name, char mode, const std::string &keyword,
                            const KGL_IntegerVector &vector);

/* As the string list, with doubles in "%.6e" form. */
int kfl_kw_write_double_vector(const std::string &file_name, char mode,
                               const std::string &keyword, const KGL_Vector &vector);

/* One row: "K " and the row.  Otherwise "K" and one line per row.  Entries the storage
 * does not hold (banded, sparse) are written as 0. */
int kfl_kw_write_int_matrix(const std::string &file_name, char mode, const std::string &keyword,
                            const KGL_IntegerMatrix &matrix);

/* As the integer matrix, with doubles in "%.6e" form. */
int kfl_kw_write_double_matrix(const std::string &file_name, char mode,
                               const std::string &keyword, const KGL_Matrix &matrix);

/* "K" and one line per string, also for a list of one string. */
int kfl_kw_write_string_list_block(const std::string &file_name, char mode,
                                   const std::string &keyword, const KGL_StringVector &list);

/* As the string list, each element in its indexed form "i: s" with i counted from 1. */
int kfl_kw_write_string_list_indexed(const std::string &file_name, char mode,
                                     const std::string &keyword, const KGL_StringVector &list);

/* As the integer vector, each element in its indexed form "i: v". */
int kfl_kw_write_int_vector_indexed(const std::string &file_name, char mode,
                                    const std::string &keyword, const KGL_IntegerVector &vector);

/* As the double vector, each element in its indexed form "i: v". */
int kfl_kw_write_double_vector_indexed(const std::string &file_name, char mode,
                                       const std::string &keyword, const KGL_Vector &vector);

/* As the integer matrix, each row in its indexed form "i: " followed by the row. */
int kfl_kw_write_int_matrix_indexed(const std::string &file_name, char mode,
                                    const std::string &keyword, const KGL_IntegerMatrix &matrix);

/* As the double matrix, each row in its indexed form. */
int kfl_kw_write_double_matrix_indexed(const std::string &file_name, char mode,
                                       const std::string &keyword, const KGL_Matrix &matrix);

/* Entries written one after another into one file in mode 'a', keeping the code of the
 * first entry that failed (0 while none failed); after a failure no further entry is
 * written.  A file begun in mode 'w' starts with that entry's code. */
struct KFL_KwLines {
    std::string file;
    int code;
};

/* Writes keyword and value through writer, one of the writers above, into lines.file in
 * mode 'a' unless an entry of lines failed before; the writer's code becomes lines.code. */
template <typename A, typename V>
inline void kfl_kw_lines_put(KFL_KwLines &lines,
                             int (*writer)(const std::string &, char, const std::string &, A),
                             const std::string &keyword, const V &value)
{
    if (lines.code == 0)
        lines.code = writer(lines.file, 'a', keyword, value);
}

/* Removes the file (never a directory): 0 on success, 3 when the removal fails, for
 * example when the file does not exist. */
int kfl_file_remove(const std::string &file_name);

#endif
