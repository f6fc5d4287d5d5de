/*
 * kfl_kw_layout.cpp -- the streamed layout pass.  The file is read in large blocks and
 * split into lines with memchr; each line is looked at once, its words counted without a
 * branch per byte, and only a first word that ends in ":" on a non-comment line is looked
 * up among the keywords.  A line longer than the block makes the block grow.
 */
#include "kfl_kw_layout.h"

#include <cstdio>
#include <cstring>

#include "kfl_file.h"
#include "kfl_keyword_check.h"

namespace {

const size_t LAYOUT_BLOCK = 1 << 20;

/* 1 for a byte that is part of a word: anything but the blanks of kfl_kw_is_blank, the
 * one rule of every check and reader, and the line end (which never reaches the table). */
struct WordBytes {
    unsigned char of[256] = {};
    WordBytes()
    {
        for (int c = 0; c < 256; c++)
            of[c] = kfl_kw_is_blank(c) || c == '\n' ? 0 : 1;
    }
};

/* Made at the first layout pass, not by a static initialiser. */
const WordBytes &word_bytes()
{
    static const WordBytes table;
    return table;
}

/* A forward reader of whole lines. */
struct LineReader {
    FILE *file = nullptr;
    std::vector<char> buffer;
    size_t length = 0;  /* bytes held */
    size_t at = 0;      /* first byte of the next line */
    long long base = 0; /* file offset of buffer[0] */
    bool ended = false;
    bool failed = false;

    ~LineReader()
    {
        if (file)
            fclose(file);
    }
};

/* Reads more bytes behind the held ones, keeping [at, length); false at the end of the
 * file or on a read failure. */
bool fill(LineReader &r)
{
    if (r.ended)
        return false;
    memmove(r.buffer.data(), r.buffer.data() + r.at, r.length - r.at);
    r.base += (long long)r.at;
    r.length -= r.at;
    r.at = 0;
    if (r.length == r.buffer.size())
        r.buffer.resize(r.buffer.size() * 2);
    const size_t got = fread(r.buffer.data() + r.length, 1, r.buffer.size() - r.length, r.file);
    r.length += got;
    if (got == 0) {
        r.ended = true;
        r.failed = ferror(r.file) != 0;
    }
    return got > 0;
}

/* The next line as [begin, end) of the buffer, valid until the next call; eol tells
 * whether a "\n" ends it.  False at the end of the file. */
bool next_line(LineReader &r, const char *&begin, const char *&end, bool &eol)
{
    for (;;) {
        const char *from = r.buffer.data() + r.at;
        const void *found = memchr(from, '\n', r.length - r.at);
        if (found || (r.ended && r.at < r.length)) {
            begin = from;
            end = found ? (const char *)found : r.buffer.data() + r.length;
            eol = found != nullptr;
            r.at = (size_t)(end - r.buffer.data()) + (eol ? 1 : 0);
            return true;
        }
        if (r.ended || (!fill(r) && r.at == r.length))
            return false;
    }
}

/* The words of one line: their number and where the first two begin. */
struct LineWords {
    long long count = 0;
    const char *first = nullptr;
    size_t first_length = 0;
    const char *second = nullptr;
    bool high_bytes = false; /* a byte above 127: a byte-order mark may stand there */
};

void split_line(const char *begin, const char *end, LineWords &w)
{
    const unsigned char *of = word_bytes().of;
    const unsigned char *p = (const unsigned char *)begin, *e = (const unsigned char *)end;
    unsigned high = 0;
    long long count = 0;
    unsigned in_word = 0;
    for (const unsigned char *q = p; q < e; q++) {
        const unsigned c = *q;
        const unsigned word = of[c];
        high |= c;
        count += word & ~in_word;
        in_word = word;
    }
    w = LineWords();
    w.count = count;
    w.high_bytes = (high & 0x80) != 0;
    if (count == 0)
        return;
    while (!of[*p])
        p++;
    w.first = (const char *)p;
    while (p < e && of[*p])
        p++;
    w.first_length = (size_t)((const char *)p - w.first);
    if (count < 2)
        return;
    while (!of[*p])
        p++;
    w.second = (const char *)p;
}

int find_keyword(const std::vector<std::string> &keywords, const char *word, size_t length)
{
    if (word[length - 1] != ':')
        return -1;
    for (size_t k = 0; k < keywords.size(); k++)
        if (keywords[k].size() == length && memcmp(keywords[k].data(), word, length) == 0)
            return (int)k;
    return -1;
}

/* The first byte-order mark in [begin, end), or null. */
const char *find_mark(const char *begin, const char *end)
{
    for (const char *p = begin; p + 3 <= end; p++)
        if (kfl_kw_bom_length(p, (size_t)(end - p)) > 0)
            return p;
    return nullptr;
}

} // namespace

int kfl_kw_layout_read(const std::string &file_name, const std::vector<std::string> &keywords,
                       const std::vector<bool> &hold, const std::string &role,
                       const std::string &name, KFL_KwLayout &layout)
{
    if (!kfl_file_is_readable(file_name))
        return 2;
    LineReader r;
    r.file = fopen(file_name.c_str(), "rb");
    if (!r.file)
        return 2;
    r.buffer.resize(LAYOUT_BLOCK);
    KFL_KwLayout fresh;
    while (r.length < 3 && fill(r)) {
    }
    if (kfl_kw_bom_length(r.buffer.data(), r.length) > 0) {
        fresh.starts_with_mark = true;
        r.at = 3;
    }
    KFL_KwLayoutEntry *current = nullptr;
    KFL_KwHeldEntry *held = nullptr;
    int line = 0;
    const char *begin, *end;
    bool eol;
    LineWords w;
    while (next_line(r, begin, end, eol)) {
        line++;
        const long long line_offset = r.base + (long long)(begin - r.buffer.data());
        split_line(begin, end, w);
        const bool comment = w.count > 0 && w.first[0] == '#';
        const int k = w.count > 0 && !comment ? find_keyword(keywords, w.first, w.first_length)
                                              : -1;
        if (k >= 0) {
            if (current) {
                current->end = line_offset;
                current->end_line = line;
                if (held)
                    held->entry.end = held->text.bytes.size();
            }
            KFL_KwLayoutEntry entry;
            entry.keyword = k;
            entry.line = line;
            entry.keyword_begin = line_offset + (long long)(w.first - begin);
            entry.value_begin = entry.keyword_begin + (long long)w.first_length;
            entry.words = w.count - 1;
            entry.value_lines = w.second && w.second[0] != '#' ? 1 : 0;
            held = nullptr;
            if (k < (int)hold.size() && hold[(size_t)k]) {
                entry.held = (int)fresh.held.size();
                fresh.held.emplace_back();
                held = &fresh.held.back();
                held->text.role = role;
                held->text.name = name;
                held->entry.keyword = keywords[(size_t)k];
                held->entry.line = line;
                held->entry.value_begin = (size_t)(w.first - begin) + w.first_length;
            }
            fresh.entries.push_back(entry);
            current = &fresh.entries.back();
        } else if (current) {
            current->words += w.count;
            if (w.count > 0 && !comment)
                current->value_lines++;
        }
        if (held) {
            held->text.bytes.append(begin, (size_t)(end - begin));
            if (eol)
                held->text.bytes += '\n';
        }
        if (w.high_bytes && fresh.stray_mark_line == 0 && find_mark(begin, end))
            fresh.stray_mark_line = line;
    }
    if (r.failed)
        return 2;
    fresh.size = r.base + (long long)r.length;
    if (current) {
        current->end = fresh.size;
        current->end_line = line + 1;
        if (held)
            held->entry.end = held->text.bytes.size();
    }
    std::swap(layout, fresh);
    return 0;
}
