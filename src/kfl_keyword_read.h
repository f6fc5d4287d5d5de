/*
 * kfl_keyword_read.h -- readers of the keyword text format of kfl_keyword_write.h (tables
 * also strictly), the place where the int reader finds its value, the keyword positions
 * finder, count and presence test, the whole-file read and the strict integer parse of a
 * word.  A word is a run of characters without white space; a keyword matches a word
 * equal to it byte for byte that stands first on a line that is no comment line (a
 * comment line's first word begins with "#", whatever blanks stand before it); a word
 * further on a line is never a keyword.  Blanks, comment lines and words are those of
 * kfl_keyword_check.h (kfl_kw_is_blank, kfl_kw_line_is_blank_or_comment), as the check
 * has them.  A UTF-8 byte-order mark at the start of a file is stepped over.  Numbers are
 * read in the classic locale; "\r\n" is one line end.  Each call opens and closes the file, prints nothing and returns a code
 * of kfl_error.h.  The readers do not check the sizes they are given: see
 * kfl_kw_find_positions_counted.
 */
#ifndef KFL_KEYWORD_READ_H
#define KFL_KEYWORD_READ_H

#include <iosfwd>
#include <string>

#include "kgl_integer_matrix.h"
#include "kgl_matrix.h"
#include "kgl_vector.h"

/*
 * Common rules of the readers.  Each takes an offset (a stream position from the start
 * of the file as the positions finder reports it; 0 is the start and also asks for the
 * presence test), the file name and the keyword.  Results: 2 when the file cannot be
 * opened for reading, 4 when the offset is 0 and no line's first word outside comment
 * lines equals the keyword (in both cases the target is untouched), 0 otherwise.  Code 0 does not promise
 * a value: a keyword missing behind a non-zero offset, or a value that cannot be
 * extracted (not a number, out of its type's range, end of file), leaves that element and
 * all later ones as they were.  A plain twin reads with offset 0, so it reads the first
 * occurrence; an offset reader reads the first one at or after its offset.  A search from
 * a non-zero offset starts as at a line's start, which is right for the offsets of
 * kfl_kw_find_positions (each stands at the end of the word in front of its keyword, on
 * an earlier line) and for an offset at the keyword's own first byte on its line.
 *
 * Scalars step over any number of blank and comment lines before their value (a comment
 * may also end the keyword's line).  Matrix and list readers resize their target first:
 * a target that already has the requested size keeps its values (and storage rules),
 * otherwise the new storage is zero-filled.  Each matrix row steps over any number of
 * blank and comment lines, drops skip words, reads its columns and drops the rest of its
 * line.  Each element of a number list (int or double) steps over any number of blank
 * and comment lines, also right after the keyword's line, drops skip words, reads one
 * value and drops the rest of its line; the first value may stand on the keyword's own
 * line.  Each element of a string list steps over at most one blank or comment line (the
 * rest of the keyword's line counts as one), so a word beginning with "#" that follows is
 * read as the element: the mesh writer writes a group name beginning with "#" as it is.
 * A list that meets the next keyword or the end of the file keeps the old values of the
 * elements it did not read; a longer list gives its first values.  A caller that takes a
 * size from a file checks it against the word counts of
 * kfl_kw_find_positions_counted first, so a bad count cannot cause a huge allocation.
 * Every read is linear in the span of the file it scans.
 */

/* Scalar string: one word. */
int kfl_kw_read_string_at(int offset, const std::string &file_name, const std::string &keyword,
                          std::string &value);
int kfl_kw_read_string(const std::string &file_name, const std::string &keyword,
                       std::string &value);

/* Scalar double. */
int kfl_kw_read_double_at(int offset, const std::string &file_name, const std::string &keyword,
                          double &value);
int kfl_kw_read_double(const std::string &file_name, const std::string &keyword, double &value);

/* Scalar int. */
int kfl_kw_read_int_at(int offset, const std::string &file_name, const std::string &keyword,
                       int &value);
int kfl_kw_read_int(const std::string &file_name, const std::string &keyword, int &value);

/* Where the scalar int reader finds its value: the stream positions just behind the
 * keyword and of the characters it takes for the value, [value_begin, value_end).  -1
 * for what it does not find. */
struct KFL_KwValuePlace {
    long long keyword_end = -1;
    long long value_begin = -1; /* -1: no int reads there */
    long long value_end = -1;
};

/* Reads in (a stream over a file's bytes, from its start) as kfl_kw_read_int_at reads the
 * file, and tells where instead of what: false when the keyword is not met as a line's
 * first word outside comment lines at or after offset (place all -1), true otherwise with
 * place filled.  The value is the whole word when it names an int exactly (".1e1",
 * "2.0"), else its sign and digits, as the int reader takes them.  in is left anywhere. */
bool kfl_kw_locate_int_at(int offset, std::istream &in, const std::string &keyword,
                          KFL_KwValuePlace &place);

/* Matrix of rows x columns integers, dropping skip words in front of every row.  Values
 * are stored through the element reference, so a banded or sparse target keeps its
 * storage rules (a value it cannot hold is read and dropped). */
int kfl_kw_read_int_matrix_at(int offset, const std::string &file_name,
                              const std::string &keyword, int rows, int columns, int skip,
                              KGL_IntegerMatrix &matrix);
int kfl_kw_read_int_matrix(const std::string &file_name, const std::string &keyword, int rows,
                           int columns, int skip, KGL_IntegerMatrix &matrix);

/* Matrix of rows x columns doubles, as the integer matrix. */
int kfl_kw_read_double_matrix_at(int offset, const std::string &file_name,
                                 const std::string &keyword, int rows, int columns, int skip,
                                 KGL_Matrix &matrix);
int kfl_kw_read_double_matrix(const std::string &file_name, const std::string &keyword,
                              int rows, int columns, int skip, KGL_Matrix &matrix);

/* As kfl_kw_read_int_matrix_at without skip words, into a dense matrix made rows x
 * columns by resize_for_overwrite (so a new storage is not cleared): taken gets the
 * number of values read, which fill the matrix row by row from its start, each where
 * the plain reader stores it; the elements behind them are unspecified.  For a reader
 * that needs every value and would otherwise fill the matrix first to see which ones
 * came.  Codes as the plain reader's; whatever the code the matrix is dense and sized
 * (a sparse or banded one loses its mode), and taken is 0 unless the code is 0. */
int kfl_kw_read_int_matrix_taken_at(int offset, const std::string &file_name,
                                    const std::string &keyword, int rows, int columns,
                                    KGL_IntegerMatrix &matrix, long long &taken);

/* The double form of kfl_kw_read_int_matrix_taken_at. */
int kfl_kw_read_double_matrix_taken_at(int offset, const std::string &file_name,
                                       const std::string &keyword, int rows, int columns,
                                       KGL_Matrix &matrix, long long &taken);

/* Why a strict table read stopped early. */
enum KFL_KwStop { KFL_KW_STOP_NONE, KFL_KW_STOP_MISSING, KFL_KW_STOP_NOT_NUMBER,
                  KFL_KW_STOP_NOT_INTEGER, KFL_KW_STOP_SECOND_NUMBER };
struct KFL_KwBadWord {
    KFL_KwStop stop = KFL_KW_STOP_NONE;
    long long offset = -1; /* byte offset of the word's first character in the file */
    std::string word;      /* the word as it stands */
};

/* As kfl_kw_read_int_matrix_taken_at (same codes, same matrix, same row rules), but every
 * value is a whole word: a number word (an optional sign, digits with at most one decimal
 * point and at least one digit, an optional exponent "e" or "E" with an optional sign and
 * digits) that white space or the end of the file ends.  An int field takes a number word
 * that names an int exactly ("7", "+7", "7.0", "7e0").  The read stops at the first fault,
 * taken then counting the values stored before it, and bad tells which:
 *   KFL_KW_STOP_NOT_NUMBER     a value word that is no number word ("2x", "0,1", "5d2",
 *                              "0x1F4", "1_000", "nan", "inf"), or in a double field one
 *                              whose value is not finite ("1e400");
 *   KFL_KW_STOP_NOT_INTEGER    in an int field, a number word that names no int ("2.5",
 *                              "2147483648", "3e9");
 *   KFL_KW_STOP_SECOND_NUMBER  behind a row's columns, a further word of the row's line
 *                              that is a number word (the words up to it, such as a unit,
 *                              are dropped; a word beginning with "#" ends the look, the
 *                              rest of the line being a comment);
 * with the word and its offset, or
 *   KFL_KW_STOP_MISSING        a row met a word ending in ":" (the next keyword; word holds
 *                              it) or the end of the file (word empty) before its columns;
 *                              also a keyword missing behind a non-zero offset; offset -1.
 * bad is KFL_KW_STOP_NONE (offset -1, word empty) when every value came, when no value was
 * asked and on codes 2 and 4. */
int kfl_kw_read_int_matrix_strict_at(int offset, const std::string &file_name,
                                     const std::string &keyword, int rows, int columns,
                                     KGL_IntegerMatrix &matrix, long long &taken,
                                     KFL_KwBadWord &bad);

/* The double form of kfl_kw_read_int_matrix_strict_at: every value is a finite double. */
int kfl_kw_read_double_matrix_strict_at(int offset, const std::string &file_name,
                                        const std::string &keyword, int rows, int columns,
                                        KGL_Matrix &matrix, long long &taken,
                                        KFL_KwBadWord &bad);

/* As kfl_kw_read_double_matrix without skip words, into a new dense rows x columns matrix
 * of which every value is required.  missing gets the row-major position (from 0) of the
 * first value that is absent or not a number, or -1.  matrix takes the values only when
 * the result is 0 and missing is -1; otherwise it is untouched. */
int kfl_kw_read_double_matrix_complete(const std::string &file_name, const std::string &keyword,
                                       int rows, int columns, KGL_Matrix &matrix,
                                       long long &missing);

/* List of count words, dropping skip words in front of each; the list is always rebuilt
 * with count empty strings first. */
int kfl_kw_read_string_list_at(int offset, const std::string &file_name,
                               const std::string &keyword, int count, int skip,
                               KGL_StringVector &list);
int kfl_kw_read_string_list(const std::string &file_name, const std::string &keyword, int count,
                            int skip, KGL_StringVector &list);

/* The words of a list of count values, each taken where a number list takes its value
 * (blank and comment lines stepped over, skip words dropped), the list rebuilt with count
 * empty strings first.  For a reader that names the word a number list could not take,
 * or reads the text columns of a table whose number column a number list reads. */
int kfl_kw_read_value_words_at(int offset, const std::string &file_name,
                               const std::string &keyword, int count, int skip,
                               KGL_StringVector &words);

/* List of count integers, dropping skip words in front of each. */
int kfl_kw_read_int_vector_at(int offset, const std::string &file_name,
                              const std::string &keyword, int count, int skip,
                              KGL_IntegerVector &vector);
int kfl_kw_read_int_vector(const std::string &file_name, const std::string &keyword, int count,
                           int skip, KGL_IntegerVector &vector);

/* List of count doubles, dropping skip words in front of each. */
int kfl_kw_read_double_vector_at(int offset, const std::string &file_name,
                                 const std::string &keyword, int count, int skip,
                                 KGL_Vector &vector);
int kfl_kw_read_double_vector(const std::string &file_name, const std::string &keyword,
                              int count, int skip, KGL_Vector &vector);

/* One pass over the file: positions gets one element per keyword, in the keywords'
 * order, holding the stream position just before the keyword's last occurrence as the
 * first word of a line outside comment lines (the end of the word before it, which may be
 * a word of a comment line; 0 for a keyword that is absent there or is the file's first
 * word).  A
 * keyword listed twice gets a position only at its first entry.  Returns 2 when the file
 * cannot be opened for reading (positions untouched), 0 otherwise. */
int kfl_kw_find_positions(const std::string &file_name, const KGL_StringVector &keywords,
                          KGL_IntegerVector &positions);

/* As kfl_kw_find_positions, in the same single pass, and also word_counts: for each
 * keyword the number of words that follow its recorded occurrence up to the next
 * occurrence of any keyword of the list or to the end of the file (the words of comment
 * lines included), 0 for an absent keyword.  A reader of that entry can extract at most
 * that many words, so a count taken from the file is checked against it before anything
 * is sized.
 * Returns 2 when the file cannot be opened for reading (both vectors untouched). */
int kfl_kw_find_positions_counted(const std::string &file_name, const KGL_StringVector &keywords,
                                  KGL_IntegerVector &positions, KGL_IntegerVector &word_counts);

/* The number of lines outside comment lines whose first word equals the keyword; 0 when
 * the file cannot be opened for reading. */
int kfl_kw_count(const std::string &file_name, const std::string &keyword);

/* True when a line outside comment lines has the keyword as its first word; false when
 * the file cannot be opened for reading. */
bool kfl_file_has_keyword(const std::string &file_name, const std::string &keyword);

/* Appends the file's whole content to text, a "\r\n" becoming "\n", and returns 0; text
 * is not cleared first.  Returns 2 when the file cannot be opened for reading (text
 * untouched). */
int kfl_file_read_all(const std::string &file_name, std::string &text);

/* True when the whole word is a decimal int32: an optional sign and digits, nothing
 * before or after them, within the int range; value then holds it.  False leaves value
 * untouched.  For data-file readers that take words with kfl_kw_read_string or
 * kfl_kw_read_string_list and must tell a bad value from a missing one (the int
 * readers above stop at the first character that is no digit and say nothing). */
bool kfl_kw_parse_int(const std::string &word, int &value);

#endif
