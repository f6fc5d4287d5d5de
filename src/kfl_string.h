/*
 * kfl_string.h -- replacing and splitting text.  Every function takes its text by value and
 * returns a new one; nothing here fails.
 */
#ifndef KFL_STRING_H
#define KFL_STRING_H

#include <string>

#include "kgl_vector.h"

/* The text with every occurrence of search replaced by replacement, scanning from the
 * start; the scan goes on behind each replaced occurrence, so occurrences never overlap
 * and inserted text is never searched again.  An empty search gives the text unchanged. */
std::string kfl_string_replace(std::string search, std::string replacement, std::string text);

/* The text with every character equal to from turned into to. */
std::string kfl_string_replace_char(char from, char to, std::string text);

/* The maximal runs of characters other than the separator, in order; no empty runs,
 * so an empty text or one of separators alone gives the empty list. */
KGL_StringVector kfl_string_split(char separator, std::string text);

#endif
