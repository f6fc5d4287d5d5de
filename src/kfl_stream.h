/*
 * kfl_stream.h -- stream, file-test, string and path helpers of the keyword files and of
 * file-name handling.  A blank is the space character alone (not a tab).  A line end is
 * "\n" or "\r\n"; the helpers that leave a line end in the stream may consume the "\r" of
 * a "\r\n" and leave the stream at its "\n".  Paths accept "/" and the backslash as
 * directory separators; the extension is taken from the file name only.  Nothing here
 * prints or fails: stream helpers stop at the end of the stream, file tests answer false.
 * The keyword search over a whole file is kfl_file_has_keyword in kfl_keyword_read.h.
 */
#ifndef KFL_STREAM_H
#define KFL_STREAM_H

#include <iosfwd>
#include <string>

#include "kgl_vector.h"

/* Consumes blanks; true when the next character is "#".  That character stays in the
 * stream whatever it is.  False at the end of the stream. */
bool kfl_stream_next_is_comment(std::istream &in);

/* Consumes blanks; true when a line end follows, which stays in the stream (see the
 * file comment for "\r\n").  False for any other character and at the end of the
 * stream. */
bool kfl_stream_next_is_eol(std::istream &in);

/* Consumes blanks; true when the next character is "#" or a line end, which stays in
 * the stream: the rest of the line is empty or a comment.  False for any other
 * character (left in the stream) and at the end of the stream. */
bool kfl_stream_line_is_empty(std::istream &in);

/* Consumes characters up to and including the next "\n", or to the end of the stream. */
void kfl_stream_skip_line(std::istream &in);

/* Consumes characters up to the next "\n" and leaves it in the stream; at the end of
 * the stream it just stops. */
void kfl_stream_skip_to_eol(std::istream &in);

/* True when file_name names a regular file that opens for reading (a directory, a FIFO
 * or a device is not readable as a file).  Opens and closes the file. */
bool kfl_file_is_readable(std::string file_name);

/* True when file_name names a regular file that opens for writing in append mode, or
 * names nothing yet and can be created: the test then leaves an empty file behind.  An
 * existing file keeps its contents.  Never blocks (a FIFO answers false). */
bool kfl_file_is_writable(std::string file_name);

/* The text with every occurrence of search replaced by replacement, scanning from the
 * start; the scan goes on behind each replaced occurrence, so occurrences never overlap
 * and inserted text is never searched again.  An empty search gives the text unchanged. */
std::string kfl_string_replace(std::string search, std::string replacement, std::string text);

/* The text with every character equal to from turned into to. */
std::string kfl_string_replace_char(char from, char to, std::string text);

/* The maximal runs of characters other than the separator, in order; no empty runs,
 * so an empty text or one of separators alone gives the empty list. */
KGL_StringVector kfl_string_split(char separator, std::string text);

/* The text after the last "/" or backslash; the whole path when it has neither. */
std::string kfl_path_basename(std::string path);

/* The basename cut before its last "."; the whole basename when it has no ".". */
std::string kfl_path_stem(std::string path);

/* The text of the basename after its last ".", without the "."; empty when the basename
 * has no "." (a dot in a directory name is no extension). */
std::string kfl_path_extension(std::string path);

/* The text before the last "/" or backslash, without it; empty when the path has
 * neither.  A path whose only separator is a leading "/" gives "/", the root. */
std::string kfl_path_directory(std::string path);

/* Starts a safe overwrite of target: creates a new, empty file beside it (same directory,
 * a name nobody uses, the permissions of an existing target) and returns its path in
 * temp.  False when no such file can be created; temp is then meaningless. */
bool kfl_file_create_temp_beside(const std::string &target, std::string &temp);

/* Ends a safe overwrite: when code is 0 (KFL_ERROR_NONE) temp is renamed over target,
 * otherwise temp is removed and target stays as it was.  Returns code, or 3
 * (KFL_ERROR_FILE_WRITE) when the rename fails. */
int kfl_file_replace_with_temp(const std::string &temp, const std::string &target, int code);

#endif
