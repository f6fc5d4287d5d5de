/*
 * kfl_stream.h -- line-by-line reading helpers of the keyword files.  A blank is any white
 * space inside a line, as kfl_kw_is_blank (kfl_keyword_check.h) tells it: space, tab,
 * vertical tab, form feed and "\r".  A line end is "\n" or "\r\n"; the helpers that leave a
 * line end in the stream may consume the "\r" of a "\r\n" and leave the stream at its
 * "\n".  Nothing here prints or fails: the helpers stop at the end of the stream.
 * The keyword search over a whole file is kfl_file_has_keyword in kfl_keyword_read.h.
 */
#ifndef KFL_STREAM_H
#define KFL_STREAM_H

#include <iosfwd>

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

#endif
