/*
 * kfl_stream.cpp -- line-by-line reading helpers.  They read single characters; the one
 * look-ahead beyond the next character ("\r" followed by "\n") puts the "\r" back when
 * no "\n" follows.
 */
#include "kfl_stream.h"

#include "kfl_keyword_check.h"

#include <istream>
#include <limits>

static void consume_blanks(std::istream &in)
{
    while (kfl_kw_is_blank(in.peek()))
        in.get();
}

/* True when the stream stands at "\n" or at a "\r\n"; in the second case the "\r" is
 * consumed so that the stream stands at the "\n".  A lone "\r" stays in the stream. */
static bool at_line_end(std::istream &in)
{
    const int c = in.peek();
    if (c == '\n')
        return true;
    if (c != '\r')
        return false;
    in.get();
    if (in.peek() == '\n')
        return true;
    in.unget();
    return false;
}

bool kfl_stream_next_is_comment(std::istream &in)
{
    consume_blanks(in);
    return in.peek() == '#';
}

bool kfl_stream_next_is_eol(std::istream &in)
{
    consume_blanks(in);
    return at_line_end(in);
}

bool kfl_stream_line_is_empty(std::istream &in)
{
    consume_blanks(in);
    if (in.peek() == '#')
        return true;
    return at_line_end(in);
}

void kfl_stream_skip_line(std::istream &in)
{
    in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
}

void kfl_stream_skip_to_eol(std::istream &in)
{
    for (int c = in.peek(); c != std::istream::traits_type::eof() && c != '\n'; c = in.peek())
        in.get();
}
