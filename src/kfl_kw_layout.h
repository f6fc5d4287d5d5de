/*
 * kfl_kw_layout.h -- one streamed pass over a keyword text file that finds its entries
 * (kfl_keyword_check.h: a non-comment line whose first word is a keyword, and the lines
 * behind it up to the next such line) with what a reader checks against them: the line,
 * the offsets, the number of words and of value lines, and, for the keywords the caller
 * asks for, the entry's own bytes.  The rest of the file is never held, so a reader of
 * a large file can check its layout at the cost of the pass alone.  A keyword counts only
 * as the first word of a non-comment line; a line is a comment when its first word
 * begins with "#".  A UTF-8 byte-order mark at the file's start is stepped over; one
 * anywhere else is reported.  Lines are counted from 1; "\r\n" is one line end.  Nothing
 * here prints.
 */
#ifndef KFL_KW_LAYOUT_H
#define KFL_KW_LAYOUT_H

#include <string>
#include <vector>

#include "kfl_keyword_check.h"

/* One entry of the file.  Offsets are bytes from the file's start. */
struct KFL_KwLayoutEntry {
    int keyword = -1;            /* index into the caller's keyword list */
    int line = 0;                /* the keyword's line, from 1 */
    long long keyword_begin = 0; /* the keyword's first byte */
    long long value_begin = 0;   /* the byte just behind the keyword */
    long long end = 0;           /* first byte of the next entry's line, or the file's size */
    int end_line = 0;            /* one past the entry's last line */
    long long words = 0;         /* words behind the keyword up to end, comment words too */
    /* Non-blank, non-comment lines behind the keyword's line, the keyword's own line
     * counted when a word not beginning with "#" follows the keyword there (as
     * kfl_kw_value_lines counts them). */
    long long value_lines = 0;
    int held = -1; /* index into KFL_KwLayout::held when the entry's bytes are held */
};

/* A held entry: text holds the bytes of the entry's lines (from its line's start to its
 * end) with the role and name given to kfl_kw_layout_read, and entry addresses them as
 * kfl_kw_entries would on that text, its line numbers those of the whole file.  So the
 * checks of kfl_keyword_check.h run on it and name the file's lines. */
struct KFL_KwHeldEntry {
    KFL_KwText text;
    KFL_KwEntry entry;
};

struct KFL_KwLayout {
    std::vector<KFL_KwLayoutEntry> entries; /* in the order of the file */
    std::vector<KFL_KwHeldEntry> held;
    long long size = 0;             /* the file's bytes */
    bool starts_with_mark = false;  /* a byte-order mark at the start, stepped over */
    int stray_mark_line = 0;        /* line of the first byte-order mark elsewhere, or 0 */
};

/* Reads the file in one pass into a fresh layout: every non-comment line whose first
 * word equals one of keywords starts an entry, whose bytes are held when hold[k] is true
 * for its keyword k (hold as long as keywords).  role and name go into the held texts
 * (kfl_kw_fault names the file through them).  Returns 2 when the file cannot be opened
 * or read (layout untouched), 0 otherwise. */
int kfl_kw_layout_read(const std::string &file_name, const std::vector<std::string> &keywords,
                       const std::vector<bool> &hold, const std::string &role,
                       const std::string &name, KFL_KwLayout &layout);

#endif
