/*
 * kfl_keyword_read.cpp -- the keyword readers, the whole-file word scans and the strict
 * integer parse of a word.  Everything runs over the raw bytes in large blocks, with the
 * white space of the classic locale.  The readers take words and numbers exactly as
 * extraction from an input stream in the classic locale takes them (the same characters
 * consumed, the same values, the same failures; see read_double and read_int), and the
 * line helpers are those of kfl_stream.h, so the results are a stream's without a
 * stream call per token.  The scans that only look at words (positions, count,
 * presence, the keyword search) give the same words and positions as the stream; to
 * tell the words of comment lines they carry across the words whether a line end came
 * since the last word and whether the current line is a comment line.  The strict table
 * readers take each value as a whole word.
 */
#include "kfl_keyword_read.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <sstream>
#include <limits>
#include <locale>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kfl_error.h"
#include "kfl_file.h"
#include "kfl_keyword_check.h"
#include "kfl_stream.h"
#include "kgl_fill.h"

/* ---- reader ------------------------------------------------------------------------- */

namespace {

/* The classes of a byte for the word scans: white space of the classic locale, which
 * ends words in stream extraction, and among it the line end. */
enum { BYTE_WHITE = 1, BYTE_LINE_END = 2 };

struct ByteClasses {
    unsigned char of[256] = {};
    constexpr ByteClasses()
    {
        for (const char c : {' ', '\t', '\n', '\v', '\f', '\r'})
            of[(unsigned char)c] = BYTE_WHITE;
        of[(unsigned char)'\n'] |= BYTE_LINE_END;
    }
};

/* Built by the compiler, so any static initialiser may already scan. */
constexpr ByteClasses kByteClasses;

/* True for white space; c is a byte value or -1 (no byte), which is none. */
inline bool is_white(int c)
{
    return (kByteClasses.of[(unsigned char)c] & BYTE_WHITE) != 0;
}

const size_t READER_BLOCK = 1 << 16;

/* A forward reader of one file with the state of an input stream that matters to the
 * readers: once an extraction fails, or anything is asked at the end of the file, the
 * reader is failed and every later call does nothing (a stream with failbit or eofbit
 * set extracts nothing either). */
struct TextReader {
    FILE *file = nullptr;
    std::vector<char> buffer;
    size_t length = 0; /* bytes held in buffer */
    size_t at = 0;     /* next byte */
    long long base = 0; /* file offset of buffer[0] */
    bool ended = false; /* the file has no more bytes beyond buffer */
    bool failed = false;
    std::string token; /* scratch of the number extraction */

    ~TextReader()
    {
        if (file)
            fclose(file);
    }
};

/* Makes at least want bytes available from at (fewer only at the end of the file). */
bool reader_fill(TextReader &t, size_t want)
{
    if (t.length - t.at >= want)
        return true;
    if (t.ended)
        return false;
    const size_t kept = t.length - t.at;
    memmove(t.buffer.data(), t.buffer.data() + t.at, kept);
    t.base += (long long)t.at;
    t.at = 0;
    t.length = kept;
    /* A word longer than the buffer makes it grow, as a stream's string would. */
    if (want > t.buffer.size())
        t.buffer.resize(want + READER_BLOCK);
    while (t.length < want && !t.ended) {
        const size_t got = fread(t.buffer.data() + t.length, 1, t.buffer.size() - t.length,
                                 t.file);
        if (got == 0)
            t.ended = true;
        t.length += got;
    }
    return t.length - t.at >= want;
}

/* The byte k places ahead, or -1 beyond the end of the file. */
inline int reader_peek(TextReader &t, size_t k = 0)
{
    if (t.at + k < t.length || reader_fill(t, k + 1))
        return (unsigned char)t.buffer[t.at + k];
    return -1;
}

bool reader_open(TextReader &t, const std::string &file_name, int offset)
{
    if (!kfl_file_is_readable(file_name))
        return false;
    t.file = fopen(file_name.c_str(), "rb");
    if (!t.file)
        return false;
    t.buffer.resize(READER_BLOCK);
    /* A position a stream cannot seek to fails it; one beyond the end leaves nothing
     * to read. */
    if (offset != 0 && fseek(t.file, offset, SEEK_SET) != 0)
        t.failed = true;
    else
        t.base = offset;
    /* A byte-order mark at the start of the file is stepped over, as blanks. */
    if (offset == 0 && reader_fill(t, 3) && kfl_kw_bom_length(t.buffer.data(), t.length) > 0)
        t.at = 3;
    return true;
}

/* Leading white space of an extraction; false (failed) when the file ends first. */
bool skip_white(TextReader &t)
{
    for (;;) {
        const int c = reader_peek(t);
        if (c == -1) {
            t.failed = true;
            return false;
        }
        if (!is_white(c))
            return true;
        t.at++;
    }
}

/* Word extraction: white space, then the bytes up to the next white space. */
bool read_word(TextReader &t, std::string &word)
{
    if (t.failed || !skip_white(t))
        return false;
    word.clear();
    for (int c = reader_peek(t); c != -1 && !is_white(c); c = reader_peek(t)) {
        word += (char)c;
        t.at++;
    }
    return true;
}

/* The word that starts at the reader's byte (not white space) as a span of the buffer,
 * valid until the reader moves on.  Afterwards base + at is the offset just behind the
 * word, where a stream would stand after extracting it. */
bool word_span_here(TextReader &t, const char *&word, size_t &length)
{
    size_t from = t.at;
    for (;;) {
        const char *data = t.buffer.data();
        while (t.at < t.length && !is_white((unsigned char)data[t.at]))
            t.at++;
        if (t.at < t.length)
            break;
        /* The word reaches the end of the buffer: keep it and read on. */
        const size_t held = t.at - from;
        t.at = from;
        const bool more = reader_fill(t, held + 1);
        from = t.at;
        t.at = from + held;
        if (!more) {
            t.at = t.length;
            break;
        }
    }
    word = t.buffer.data() + from;
    length = t.at - from;
    return true;
}

/* The next word as word_span_here gives it, false at the end of the file, keeping track
 * of lines: line_start is set when white space in front of the word holds a line end
 * ("\n"), and is left as it was otherwise.  The caller clears it once it has looked at
 * the word. */
bool next_word_span_lined(TextReader &t, const char *&word, size_t &length, bool &line_start)
{
    if (t.failed)
        return false;
    for (;;) {
        if (t.at == t.length && !reader_fill(t, 1)) {
            t.failed = true;
            return false;
        }
        /* The white space of a block at a time, a line end noted without a branch. */
        const char *data = t.buffer.data();
        unsigned classes = 0;
        for (; t.at < t.length; t.at++) {
            const unsigned c = kByteClasses.of[(unsigned char)data[t.at]];
            if (!(c & BYTE_WHITE))
                break;
            classes |= c;
        }
        line_start = line_start || (classes & BYTE_LINE_END) != 0;
        if (t.at < t.length)
            return word_span_here(t, word, length);
    }
}

/* The next word that may be a keyword, for the keyword searches: the first word of a
 * line that is no comment line (its first word does not begin with "#"); every other
 * word is stepped over.  line_start tells whether the reader stands in front of the
 * first word of its line; it is kept across calls and starts true at the start of the
 * file. */
bool next_keyword_span(TextReader &t, const char *&word, size_t &length, bool &line_start)
{
    while (next_word_span_lined(t, word, length, line_start)) {
        const bool first = line_start;
        line_start = false;
        if (first && word[0] != '#')
            return true;
    }
    return false;
}

inline bool is_digit(int c)
{
    return c >= '0' && c <= '9';
}

/* The rest of an int's word behind its sign and digits (head), where it goes on with
 * ".", "e" or "E": when the whole word is a number that names an int exactly ("2.0",
 * "5E2", ".5e1"), the word is taken and value set; otherwise nothing is consumed. */
bool read_int_word_rest(TextReader &t, const std::string &head, int &value)
{
    std::string word = head;
    size_t k = 0;
    for (int c = reader_peek(t, k); c != -1 && !is_white(c); c = reader_peek(t, ++k))
        word += (char)c;
    int named = 0;
    if (!kfl_kw_word_is_integer(word, named))
        return false;
    t.at += k;
    value = named;
    return true;
}

/* Integer extraction: white space, an optional "+" or "-", then every decimal digit
 * that follows; at least one digit and a value within the int range, or failed.  The
 * prefix "0x" is not taken (the "x" ends the number).  A word that is a number naming
 * an int exactly ("2.0", "5E2") is read whole as that int; any other word that goes on
 * behind the digits ("2.5") gives the digits, as a stream's extraction does. */
bool read_int(TextReader &t, int &value)
{
    if (t.failed || !skip_white(t))
        return false;
    int c = reader_peek(t);
    const bool negative = c == '-';
    if (c == '-' || c == '+') {
        t.at++;
        c = reader_peek(t);
    }
    unsigned long long magnitude = 0;
    bool digits = false, overflow = false;
    while (is_digit(c)) {
        digits = true;
        if (magnitude > (1ULL << 40))
            overflow = true;
        else
            magnitude = magnitude * 10 + (unsigned)(c - '0');
        t.at++;
        c = reader_peek(t);
    }
    if ((c == '.' || c == 'e' || c == 'E') && !overflow) {
        const std::string head =
            std::string(negative ? "-" : "") + (digits ? std::to_string(magnitude) : "");
        if (read_int_word_rest(t, head, value))
            return true;
    }
    const unsigned long long limit = negative ? 2147483648ULL : 2147483647ULL;
    if (!digits || overflow || magnitude > limit) {
        t.failed = true;
        return false;
    }
    value = negative ? (int)(-(long long)magnitude) : (int)magnitude;
    return true;
}

/* The characters a floating-point extraction takes: an optional sign, digits with at
 * most one decimal point, and after at least one digit an "e" or "E" with an optional
 * sign and digits.  Whatever follows stays in the file. */
void take_float_token(TextReader &t, std::string &token)
{
    token.clear();
    int c = reader_peek(t);
    if (c == '+' || c == '-') {
        token += (char)c;
        t.at++;
        c = reader_peek(t);
    }
    bool mantissa = false, point = false, exponent = false;
    while (c != -1) {
        if (is_digit(c)) {
            mantissa = true;
        } else if (c == '.' && !point && !exponent) {
            point = true;
        } else if ((c == 'e' || c == 'E') && !exponent && mantissa) {
            exponent = true;
            token += 'e';
            t.at++;
            c = reader_peek(t);
            if (c == '+' || c == '-') {
                token += (char)c;
                t.at++;
                c = reader_peek(t);
            }
            continue;
        } else {
            break;
        }
        token += (char)c;
        t.at++;
        c = reader_peek(t);
    }
}

/* The value of a token of take_float_token as the stream's conversion gives it; false
 * when the stream would fail. */
bool convert_double(const std::string &token, double &value)
{
    const char *first = token.c_str();
    const char *last = first + token.size();
    /* from_chars takes no "+"; a "-" after it is no number for either. */
    if (first < last && *first == '+') {
        first++;
        if (first < last && *first == '-')
            return false;
    }
    double v = 0.0;
    const std::from_chars_result got = std::from_chars(first, last, v);
    if (got.ec == std::errc() && got.ptr == last) {
        value = v;
        return true;
    }
    if (got.ec != std::errc::result_out_of_range || got.ptr != last)
        return false;
    /* Out of range: the stream refuses an overflow but takes an underflow as the
     * nearest value (0 or a subnormal); this rare case asks it directly. */
    std::istringstream in(token);
    in.imbue(std::locale::classic());
    if (!(in >> v))
        return false;
    value = v;
    return true;
}

/* Floating-point extraction: white space, the characters of take_float_token, and
 * their value as the classic locale's conversion gives it; failed when they are no
 * number ("", "-", ".", "1e", "1e+") or the value overflows the double range. */
bool read_double(TextReader &t, double &value)
{
    if (t.failed || !skip_white(t))
        return false;
    take_float_token(t, t.token);
    if (!convert_double(t.token, value)) {
        t.failed = true;
        return false;
    }
    return true;
}

bool read_value(TextReader &t, int &value)
{
    return read_int(t, value);
}

bool read_value(TextReader &t, double &value)
{
    return read_double(t, value);
}

bool read_value(TextReader &t, std::string &value)
{
    return read_word(t, value);
}

/* The line helpers of kfl_stream.h on the reader. */
void consume_blanks(TextReader &t)
{
    while (kfl_kw_is_blank(reader_peek(t)))
        t.at++;
}

/* At "\n", or at "\r\n" (the "\r" is then consumed); a lone "\r" stays. */
bool at_line_end(TextReader &t)
{
    const int c = reader_peek(t);
    if (c == '\n')
        return true;
    if (c != '\r' || reader_peek(t, 1) != '\n')
        return false;
    t.at++;
    return true;
}

bool line_is_empty(TextReader &t)
{
    if (t.failed)
        return false;
    consume_blanks(t);
    if (reader_peek(t) == '#')
        return true;
    return at_line_end(t);
}

/* Consumes through the next "\n"; the end of the file ends the reader. */
void skip_line(TextReader &t)
{
    if (t.failed)
        return;
    for (;;) {
        if (t.at == t.length && !reader_fill(t, 1)) {
            t.failed = true;
            return;
        }
        const char *from = t.buffer.data() + t.at;
        const void *eol = memchr(from, '\n', t.length - t.at);
        if (eol) {
            t.at += (size_t)((const char *)eol - from) + 1;
            return;
        }
        t.at = t.length;
    }
}

} // namespace

/* ---- word scans over the raw file ---------------------------------------------------- */

/* Maps each keyword to its first entry in the list, so a word is looked up in constant
 * time however long the list is; starts marks the first bytes of the keywords and
 * longest is the longest keyword, so most words need no look-up at all. */
namespace {
struct KeywordLookup {
    std::unordered_map<std::string, int> index;
    bool starts[256] = {};
    size_t longest = 0;
};
} // namespace

static void index_keywords(const KGL_StringVector &keywords, KeywordLookup &k)
{
    for (int i = keywords.count - 1; i >= 0; i--) {
        const std::string &word = keywords.elements[i];
        k.index[word] = i;
        if (!word.empty())
            k.starts[(unsigned char)word[0]] = true;
        k.longest = std::max(k.longest, word.size());
    }
}

/* The keyword entry equal to the word, or -1. */
static int find_keyword(const KeywordLookup &k, const char *word, size_t length,
                        std::string &scratch)
{
    if (length > k.longest || !k.starts[(unsigned char)word[0]])
        return -1;
    scratch.assign(word, length);
    const auto found = k.index.find(scratch);
    return found == k.index.end() ? -1 : found->second;
}

/* One pass recording the last occurrence of each keyword; counts may be null. */
static int scan_positions(const std::string &file_name, const KGL_StringVector &keywords,
                          KGL_IntegerVector &positions, KGL_IntegerVector *counts)
{
    TextReader t;
    if (!reader_open(t, file_name, 0))
        return KFL_ERROR_FILE_READ;
    kgl_integer_vector_resize(positions, keywords.count);
    kgl_integer_vector_fill(0, positions);
    if (counts) {
        kgl_integer_vector_resize(*counts, keywords.count);
        kgl_integer_vector_fill(0, *counts);
    }
    KeywordLookup index;
    index_keywords(keywords, index);
    std::string scratch;
    const char *word;
    size_t length;
    long long word_end = 0; /* offset just behind the last word; 0 before the first */
    int current = -1;       /* keyword whose occurrence the following words belong to */
    int words = 0;
    bool line_start = true;
    for (;;) {
        const long long before = word_end;
        if (!next_word_span_lined(t, word, length, line_start))
            break;
        const bool first = line_start;
        line_start = false;
        word_end = t.base + (long long)t.at;
        const int k = !first || word[0] == '#' ? -1 : find_keyword(index, word, length, scratch);
        if (k < 0) {
            words++;
            continue;
        }
        if (counts && current >= 0)
            counts->elements[current] = words;
        positions.elements[k] = (int)before;
        current = k;
        words = 0;
    }
    if (counts && current >= 0)
        counts->elements[current] = words;
    return KFL_ERROR_NONE;
}

int kfl_kw_find_positions(const std::string &file_name, const KGL_StringVector &keywords,
                          KGL_IntegerVector &positions)
{
    return scan_positions(file_name, keywords, positions, nullptr);
}

int kfl_kw_find_positions_counted(const std::string &file_name, const KGL_StringVector &keywords,
                                  KGL_IntegerVector &positions, KGL_IntegerVector &word_counts)
{
    return scan_positions(file_name, keywords, positions, &word_counts);
}

int kfl_kw_count(const std::string &file_name, const std::string &keyword)
{
    TextReader t;
    int count = 0;
    if (reader_open(t, file_name, 0)) {
        const char *word;
        size_t length;
        bool line_start = true;
        while (next_keyword_span(t, word, length, line_start))
            if (length == keyword.size() && memcmp(word, keyword.data(), length) == 0)
                count++;
    }
    return count;
}

bool kfl_file_has_keyword(const std::string &file_name, const std::string &keyword)
{
    TextReader t;
    bool found = false;
    if (reader_open(t, file_name, 0)) {
        const char *word;
        size_t length;
        bool line_start = true;
        while (!found && next_keyword_span(t, word, length, line_start))
            found = length == keyword.size() && memcmp(word, keyword.data(), length) == 0;
    }
    return found;
}

int kfl_file_read_all(const std::string &file_name, std::string &text)
{
    TextReader t;
    if (!reader_open(t, file_name, 0))
        return KFL_ERROR_FILE_READ;
    std::string content;
    while (reader_fill(t, 2) || t.at < t.length) {
        /* Each "\r" is looked at with the byte behind it in the buffer. */
        const size_t end = t.length - (t.ended ? 0 : 1);
        for (; t.at < end; t.at++) {
            const char c = t.buffer[t.at];
            if (!(c == '\r' && t.at + 1 < t.length && t.buffer[t.at + 1] == '\n'))
                content += c;
        }
        if (t.ended)
            break;
    }
    text += content;
    return KFL_ERROR_NONE;
}

/* ---- readers ------------------------------------------------------------------------- */

/* Sets the read position to the offset and reads words up to the first one equal to the
 * keyword outside comment lines, as open_at_keyword does; true when the stream stands
 * just behind it. */
static bool search_keyword(std::istream &in, int offset, const std::string &keyword)
{
    if (offset != 0) {
        in.seekg(offset);
    } else {
        /* A byte-order mark at the start is stepped over, as the readers do. */
        char mark[3] = {0, 0, 0};
        in.read(mark, 3);
        const size_t got = (size_t)in.gcount();
        in.clear();
        in.seekg(kfl_kw_bom_length(mark, got) > 0 ? 3 : 0);
    }
    bool line_start = true; /* see open_at_keyword */
    std::string word;
    for (;;) {
        for (int c = in.peek(); c != std::istream::traits_type::eof() && is_white(c);
             c = in.peek()) {
            line_start = line_start || c == '\n';
            in.get();
        }
        if (!(in >> word))
            return false;
        const bool first = line_start;
        line_start = false;
        if (first && word[0] != '#' && word == keyword)
            return true;
    }
}

/* Opens the file, sets the read position to the offset and searches the keyword outside
 * comment lines.  0 with found telling whether the reader stands just behind it; 2 or 4
 * as the readers return them.  At offset 0 this one scan is also the presence test: a
 * keyword that the search from the start does not meet is in no word outside comment
 * lines.  At any other offset the search starts as at a line's start: an offset stands
 * either at the end of the word in front of a keyword's line (the positions finder's),
 * so that a line end comes first, or at the keyword's own first byte (a layout's), and
 * no word but the keyword follows it. */
static int open_at_keyword(int offset, const std::string &file_name, const std::string &keyword,
                           TextReader &in, bool &found)
{
    found = false;
    if (!reader_open(in, file_name, offset))
        return KFL_ERROR_FILE_READ;
    const char *word;
    size_t length;
    bool line_start = true;
    while (next_keyword_span(in, word, length, line_start)) {
        if (length == keyword.size() && memcmp(word, keyword.data(), length) == 0) {
            found = true;
            break;
        }
    }
    if (!found && offset == 0)
        return KFL_ERROR_FLAG_NOT_FOUND;
    return KFL_ERROR_NONE;
}

static void skip_empty_lines(TextReader &in)
{
    while (line_is_empty(in))
        skip_line(in);
}

static void skip_words(TextReader &in, int skip, std::string &scratch)
{
    for (int k = 0; k < skip; k++)
        read_word(in, scratch);
}

template <typename T>
static int read_scalar(int offset, const std::string &file_name, const std::string &keyword,
                       T &value)
{
    TextReader in;
    bool found;
    const int code = open_at_keyword(offset, file_name, keyword, in, found);
    if (code != KFL_ERROR_NONE || !found)
        return code;
    skip_empty_lines(in);
    /* Extracted into a temporary: a failed extraction must not touch the target. */
    T read = T();
    if (read_value(in, read))
        value = read;
    return KFL_ERROR_NONE;
}

/* The stream position of in, or the stream's size when in stands at its end. */
static long long position_of(std::istream &in)
{
    if (in.eof()) {
        in.clear();
        in.seekg(0, std::ios_base::end);
    }
    return (long long)in.tellg();
}

/* The stream form of skip_empty_lines, for the locator that works on text in memory. */
static void skip_empty_stream_lines(std::istream &in)
{
    while (kfl_stream_line_is_empty(in))
        kfl_stream_skip_line(in);
}

/* The number of leading characters of a word that the int extraction (read_int) takes:
 * the whole word when it names an int exactly ("2.0", ".1e1"), else an optional sign and
 * the digits behind it when they are an int; 0 when it takes none. */
static size_t int_length(const std::string &word)
{
    int named = 0;
    if (kfl_kw_word_is_integer(word, named))
        return word.size();
    size_t i = word[0] == '+' || word[0] == '-' ? 1 : 0;
    const size_t digits = i;
    unsigned long long magnitude = 0;
    for (; i < word.size() && is_digit(word[i]); i++) {
        if (magnitude > (1ULL << 40))
            return 0;
        magnitude = magnitude * 10 + (unsigned)(word[i] - '0');
    }
    if (i == digits || magnitude > (word[0] == '-' ? 2147483648ULL : 2147483647ULL))
        return 0;
    return i;
}

bool kfl_kw_locate_int_at(int offset, std::istream &in, const std::string &keyword,
                          KFL_KwValuePlace &place)
{
    place = KFL_KwValuePlace();
    in.imbue(std::locale::classic());
    if (!search_keyword(in, offset, keyword))
        return false;
    place.keyword_end = position_of(in);
    skip_empty_stream_lines(in);
    in >> std::ws;
    if (!in)
        return true;
    const long long begin = position_of(in);
    std::string word;
    if (!(in >> word))
        return true;
    const size_t taken = int_length(word);
    if (taken > 0) {
        place.value_begin = begin;
        place.value_end = begin + (long long)taken;
    }
    return true;
}

template <typename T>
static int read_matrix(int offset, const std::string &file_name, const std::string &keyword,
                       int rows, int columns, int skip, KGL_BasicMatrix<T> &matrix)
{
    TextReader in;
    bool found;
    const int code = open_at_keyword(offset, file_name, keyword, in, found);
    if (code != KFL_ERROR_NONE)
        return code;
    matrix.resize(rows, columns);
    if (!found)
        return KFL_ERROR_NONE;
    /* The resize gives 0 x 0 unless both sizes are positive; no element is touched then. */
    const int stored_columns = matrix.rows > 0 ? columns : 0;
    std::string scratch;
    for (int i = 0; i < rows && !in.failed; i++) {
        skip_empty_lines(in);
        skip_words(in, skip, scratch);
        for (int j = 0; j < stored_columns; j++) {
            T read = T();
            if (!read_value(in, read))
                break;
            matrix(i, j) = read;
        }
        skip_line(in);
    }
    return KFL_ERROR_NONE;
}

/* The target of the dense table readers: rows x columns in dense storage, its values
 * left as the allocation gives them (a sparse or banded matrix loses its mode). */
template <typename T>
static void make_dense(KGL_BasicMatrix<T> &matrix, int rows, int columns)
{
    if (matrix.sparse)
        matrix = KGL_BasicMatrix<T>();
    matrix.drop_band();
    matrix.resize_for_overwrite(rows, columns);
}

/* read_matrix without skip words into dense storage: a failed read ends the reader,
 * so the values read are the first ones in row order and their count says which. */
template <typename T>
static int read_matrix_taken(int offset, const std::string &file_name,
                             const std::string &keyword, int rows, int columns,
                             KGL_BasicMatrix<T> &matrix, long long &taken)
{
    taken = 0;
    make_dense(matrix, rows, columns);
    TextReader in;
    bool found;
    const int code = open_at_keyword(offset, file_name, keyword, in, found);
    if (code != KFL_ERROR_NONE || !found)
        return code;
    const int stored_columns = matrix.rows > 0 ? columns : 0;
    T *v = matrix.values.elements;
    for (int i = 0; i < rows && !in.failed; i++) {
        skip_empty_lines(in);
        for (int j = 0; j < stored_columns; j++) {
            T read = T();
            if (!read_value(in, read))
                break;
            v[taken++] = read;
        }
        skip_line(in);
    }
    return KFL_ERROR_NONE;
}

/* ---- strict tables ---- */

/* An int value word.  The usual case, a sign and digits up to the word's end, takes one
 * pass; only a word that goes on with ".", "e" or "E" is split as a number word. */
static KFL_KwStop strict_value_of(const char *w, size_t n, int &value)
{
    size_t i = (w[0] == '+' || w[0] == '-') ? 1 : 0;
    const size_t digits_from = i;
    unsigned long long magnitude = 0;
    for (; i < n && is_digit(w[i]); i++)
        if (magnitude <= (1ULL << 40))
            magnitude = magnitude * 10 + (unsigned)(w[i] - '0');
    if (i == n && i > digits_from) {
        const bool negative = w[0] == '-';
        if (magnitude > (negative ? 2147483648ULL : 2147483647ULL))
            return KFL_KW_STOP_NOT_INTEGER;
        value = negative ? (int)(-(long long)magnitude) : (int)magnitude;
        return KFL_KW_STOP_NONE;
    }
    if (i == n || (w[i] != '.' && w[i] != 'e' && w[i] != 'E') ||
        !kfl_kw_span_is_number_word(w, n))
        return KFL_KW_STOP_NOT_NUMBER;
    return kfl_kw_span_is_integer(w, n, value) ? KFL_KW_STOP_NONE : KFL_KW_STOP_NOT_INTEGER;
}

/* A double value word: a number word (checked by the conversion itself, which takes the
 * same characters once a leading "+" is dropped and "inf" and "nan" are kept away) with a
 * finite value, the value as the stream's conversion gives it. */
static KFL_KwStop strict_value_of(const char *w, size_t n, double &value)
{
    const char *first = w, *last = w + n;
    if (*first == '+') {
        first++;
        if (first < last && *first == '-')
            return KFL_KW_STOP_NOT_NUMBER;
    }
    const char *lead = first < last && *first == '-' ? first + 1 : first;
    if (lead == last || !(is_digit(*lead) || *lead == '.'))
        return KFL_KW_STOP_NOT_NUMBER;
    double v = 0.0;
    const std::from_chars_result got = std::from_chars(first, last, v);
    if (got.ptr != last)
        return KFL_KW_STOP_NOT_NUMBER;
    if (got.ec == std::errc()) {
        value = v;
        return KFL_KW_STOP_NONE;
    }
    /* Out of range: an overflow is no finite number, an underflow the stream's value. */
    return convert_double(std::string(w, n), value) ? KFL_KW_STOP_NONE : KFL_KW_STOP_NOT_NUMBER;
}

/* Bytes made available in front of a value before its fast extraction, more than any
 * usual number word holds; a word that reaches beyond them takes the whole-word path. */
const size_t STRICT_LOOK_AHEAD = 64;

/* True when the value's characters end the word: white space or the end of the file
 * follow them.  q is within the buffer or at its end. */
static bool ends_word(const TextReader &in, const char *q)
{
    const char *end = in.buffer.data() + in.length;
    return q < end ? is_white((unsigned char)*q) : in.ended;
}

/* The usual int value, a sign and at most ten digits ending the word, extracted in place:
 * true with value set and the reader behind it; false with the reader where it was for
 * any other word, which strict_value_of then judges whole. */
static bool strict_value_fast(TextReader &in, int &value)
{
    if (in.length - in.at < STRICT_LOOK_AHEAD)
        reader_fill(in, STRICT_LOOK_AHEAD);
    const char *p = in.buffer.data() + in.at, *end = in.buffer.data() + in.length;
    const char *q = p;
    const bool negative = *q == '-';
    if (*q == '-' || *q == '+')
        q++;
    const char *digits = q;
    unsigned long long magnitude = 0;
    for (; q < end && q - digits < 10 && is_digit(*q); q++)
        magnitude = magnitude * 10 + (unsigned)(*q - '0');
    if (q == digits || !ends_word(in, q) ||
        magnitude > (negative ? 2147483648ULL : 2147483647ULL))
        return false;
    value = negative ? (int)(-(long long)magnitude) : (int)magnitude;
    in.at += (size_t)(q - p);
    return true;
}

/* The usual double value, a number the conversion takes whole and finite, extracted in
 * place as strict_value_fast does. */
static bool strict_value_fast(TextReader &in, double &value)
{
    if (in.length - in.at < STRICT_LOOK_AHEAD)
        reader_fill(in, STRICT_LOOK_AHEAD);
    const char *p = in.buffer.data() + in.at, *end = in.buffer.data() + in.length;
    const char *first = *p == '+' ? p + 1 : p;
    const char *lead = first < end && *first == '-' && first == p ? first + 1 : first;
    if (lead == end || !(is_digit(*lead) || *lead == '.'))
        return false;
    double v = 0.0;
    const std::from_chars_result got = std::from_chars(first, end, v);
    if (got.ec != std::errc() || !ends_word(in, got.ptr))
        return false;
    value = v;
    in.at += (size_t)(got.ptr - p);
    return true;
}

static void set_bad(const TextReader &in, KFL_KwStop stop, const char *word, size_t length,
                    KFL_KwBadWord &bad)
{
    bad.stop = stop;
    bad.offset = in.base + (long long)(word - in.buffer.data());
    bad.word.assign(word, length);
}

/* The next value of a row into value; KFL_KW_STOP_NONE, or why not, with bad filled.
 * The usual value is extracted in place with one look at the byte behind it; any other
 * word is taken whole and judged. */
template <typename T>
static KFL_KwStop strict_value(TextReader &in, T &value, KFL_KwBadWord &bad)
{
    if (in.failed || !skip_white(in)) {
        bad.stop = KFL_KW_STOP_MISSING;
        return bad.stop;
    }
    if (strict_value_fast(in, value))
        return KFL_KW_STOP_NONE;
    const char *word;
    size_t length;
    word_span_here(in, word, length);
    if (word[length - 1] == ':') {
        bad.stop = KFL_KW_STOP_MISSING;
        bad.word.assign(word, length);
        return bad.stop;
    }
    const KFL_KwStop stop = strict_value_of(word, length, value);
    if (stop != KFL_KW_STOP_NONE)
        set_bad(in, stop, word, length, bad);
    return stop;
}

/* The next word of the current line, false at its end or at the end of the file. */
static bool next_word_on_line(TextReader &in, const char *&word, size_t &length)
{
    for (;;) {
        const int c = reader_peek(in);
        if (c == -1 || c == '\n')
            return false;
        if (!is_white(c))
            return word_span_here(in, word, length);
        in.at++;
    }
}

/* The rest of a row's line: a number word there is a second value. */
static KFL_KwStop strict_row_end(TextReader &in, KFL_KwBadWord &bad)
{
    const char *word;
    size_t length;
    while (next_word_on_line(in, word, length) && word[0] != '#') {
        if (kfl_kw_span_is_number_word(word, length)) {
            set_bad(in, KFL_KW_STOP_SECOND_NUMBER, word, length, bad);
            return bad.stop;
        }
    }
    return KFL_KW_STOP_NONE;
}

/* read_matrix_taken with every value a whole word and no second number on a row's line;
 * the first fault ends the read and is told in bad. */
template <typename T>
static int read_matrix_strict(int offset, const std::string &file_name,
                              const std::string &keyword, int rows, int columns,
                              KGL_BasicMatrix<T> &matrix, long long &taken, KFL_KwBadWord &bad)
{
    taken = 0;
    bad = KFL_KwBadWord();
    make_dense(matrix, rows, columns);
    TextReader in;
    bool found;
    const int code = open_at_keyword(offset, file_name, keyword, in, found);
    if (code != KFL_ERROR_NONE || matrix.rows == 0)
        return code;
    if (!found) {
        bad.stop = KFL_KW_STOP_MISSING;
        return KFL_ERROR_NONE;
    }
    T *v = matrix.values.elements;
    for (int i = 0; i < rows; i++) {
        skip_empty_lines(in);
        for (int j = 0; j < columns; j++) {
            if (strict_value(in, v[taken], bad) != KFL_KW_STOP_NONE)
                return KFL_ERROR_NONE;
            taken++;
        }
        if (strict_row_end(in, bad) != KFL_KW_STOP_NONE)
            return KFL_ERROR_NONE;
        skip_line(in);
    }
    return KFL_ERROR_NONE;
}

static void resize_list(KGL_StringVector &list, int count)
{
    kgl_stringvector_resize(list, count);
}

template <typename T>
static void resize_list(KGL_NumericVector<T> &vector, int count)
{
    vector.resize(count);
}

/* A list of count values; value_lines: each element steps over any number of blank and
 * comment lines (the number lists' rule), else over at most one (the string lists'). */
template <typename T, typename V>
static int read_list(int offset, const std::string &file_name, const std::string &keyword,
                     int count, int skip, V &vector, bool value_lines)
{
    TextReader in;
    bool found;
    const int code = open_at_keyword(offset, file_name, keyword, in, found);
    if (code != KFL_ERROR_NONE)
        return code;
    resize_list(vector, count);
    if (!found)
        return KFL_ERROR_NONE;
    std::string scratch;
    for (int i = 0; i < vector.count && !in.failed; i++) {
        /* A string list steps over one blank or comment line at most: the mesh writer
         * writes a group name beginning with "#" as it is, and it reads back. */
        if (value_lines)
            skip_empty_lines(in);
        else if (line_is_empty(in))
            skip_line(in);
        skip_words(in, skip, scratch);
        T read = T();
        if (read_value(in, read))
            vector[i] = read;
        skip_line(in);
    }
    return KFL_ERROR_NONE;
}

int kfl_kw_read_string_at(int offset, const std::string &file_name, const std::string &keyword,
                          std::string &value)
{
    return read_scalar(offset, file_name, keyword, value);
}

int kfl_kw_read_string(const std::string &file_name, const std::string &keyword,
                       std::string &value)
{
    return kfl_kw_read_string_at(0, file_name, keyword, value);
}

int kfl_kw_read_double_at(int offset, const std::string &file_name, const std::string &keyword,
                          double &value)
{
    return read_scalar(offset, file_name, keyword, value);
}

int kfl_kw_read_double(const std::string &file_name, const std::string &keyword, double &value)
{
    return kfl_kw_read_double_at(0, file_name, keyword, value);
}

int kfl_kw_read_int_at(int offset, const std::string &file_name, const std::string &keyword,
                       int &value)
{
    return read_scalar(offset, file_name, keyword, value);
}

int kfl_kw_read_int(const std::string &file_name, const std::string &keyword, int &value)
{
    return kfl_kw_read_int_at(0, file_name, keyword, value);
}

int kfl_kw_read_int_matrix_at(int offset, const std::string &file_name,
                              const std::string &keyword, int rows, int columns, int skip,
                              KGL_IntegerMatrix &matrix)
{
    return read_matrix(offset, file_name, keyword, rows, columns, skip, matrix);
}

int kfl_kw_read_int_matrix(const std::string &file_name, const std::string &keyword, int rows,
                           int columns, int skip, KGL_IntegerMatrix &matrix)
{
    return read_matrix(0, file_name, keyword, rows, columns, skip, matrix);
}

int kfl_kw_read_double_matrix_at(int offset, const std::string &file_name,
                                 const std::string &keyword, int rows, int columns, int skip,
                                 KGL_Matrix &matrix)
{
    return read_matrix(offset, file_name, keyword, rows, columns, skip, matrix);
}

int kfl_kw_read_double_matrix(const std::string &file_name, const std::string &keyword,
                              int rows, int columns, int skip, KGL_Matrix &matrix)
{
    return read_matrix(0, file_name, keyword, rows, columns, skip, matrix);
}

int kfl_kw_read_int_matrix_taken_at(int offset, const std::string &file_name,
                                    const std::string &keyword, int rows, int columns,
                                    KGL_IntegerMatrix &matrix, long long &taken)
{
    return read_matrix_taken(offset, file_name, keyword, rows, columns, matrix, taken);
}

int kfl_kw_read_double_matrix_taken_at(int offset, const std::string &file_name,
                                       const std::string &keyword, int rows, int columns,
                                       KGL_Matrix &matrix, long long &taken)
{
    return read_matrix_taken(offset, file_name, keyword, rows, columns, matrix, taken);
}

int kfl_kw_read_int_matrix_strict_at(int offset, const std::string &file_name,
                                     const std::string &keyword, int rows, int columns,
                                     KGL_IntegerMatrix &matrix, long long &taken,
                                     KFL_KwBadWord &bad)
{
    return read_matrix_strict(offset, file_name, keyword, rows, columns, matrix, taken, bad);
}

int kfl_kw_read_double_matrix_strict_at(int offset, const std::string &file_name,
                                        const std::string &keyword, int rows, int columns,
                                        KGL_Matrix &matrix, long long &taken,
                                        KFL_KwBadWord &bad)
{
    return read_matrix_strict(offset, file_name, keyword, rows, columns, matrix, taken, bad);
}

int kfl_kw_read_double_matrix_complete(const std::string &file_name, const std::string &keyword,
                                       int rows, int columns, KGL_Matrix &matrix,
                                       long long &missing)
{
    missing = -1;
    KGL_Matrix scratch(rows, columns);
    const long long n = (long long)scratch.rows * scratch.cols;
    double *v = scratch.values.elements;
    /* No number of the file reads as a NaN, so an entry still NaN afterwards was missing
     * or bad. */
    for (long long k = 0; k < n; k++)
        v[k] = std::numeric_limits<double>::quiet_NaN();
    const int code = kfl_kw_read_double_matrix(file_name, keyword, rows, columns, 0, scratch);
    if (code != KFL_ERROR_NONE)
        return code;
    for (long long k = 0; k < n; k++) {
        if (std::isnan(v[k])) {
            missing = k;
            return KFL_ERROR_NONE;
        }
    }
    std::swap(matrix, scratch);
    return KFL_ERROR_NONE;
}

int kfl_kw_read_string_list_at(int offset, const std::string &file_name,
                               const std::string &keyword, int count, int skip,
                               KGL_StringVector &list)
{
    return read_list<std::string>(offset, file_name, keyword, count, skip, list, false);
}

int kfl_kw_read_string_list(const std::string &file_name, const std::string &keyword, int count,
                            int skip, KGL_StringVector &list)
{
    return kfl_kw_read_string_list_at(0, file_name, keyword, count, skip, list);
}

int kfl_kw_read_value_words_at(int offset, const std::string &file_name,
                               const std::string &keyword, int count, int skip,
                               KGL_StringVector &words)
{
    return read_list<std::string>(offset, file_name, keyword, count, skip, words, true);
}

int kfl_kw_read_int_vector_at(int offset, const std::string &file_name,
                              const std::string &keyword, int count, int skip,
                              KGL_IntegerVector &vector)
{
    return read_list<int>(offset, file_name, keyword, count, skip, vector, true);
}

int kfl_kw_read_int_vector(const std::string &file_name, const std::string &keyword, int count,
                           int skip, KGL_IntegerVector &vector)
{
    return kfl_kw_read_int_vector_at(0, file_name, keyword, count, skip, vector);
}

int kfl_kw_read_double_vector_at(int offset, const std::string &file_name,
                                 const std::string &keyword, int count, int skip,
                                 KGL_Vector &vector)
{
    return read_list<double>(offset, file_name, keyword, count, skip, vector, true);
}

int kfl_kw_read_double_vector(const std::string &file_name, const std::string &keyword,
                              int count, int skip, KGL_Vector &vector)
{
    return kfl_kw_read_double_vector_at(0, file_name, keyword, count, skip, vector);
}

/* ---- word parse ---------------------------------------------------------------------- */

bool kfl_kw_parse_int(const std::string &word, int &value)
{
    if (word.empty() || is_white((unsigned char)word[0]))
        return false;
    errno = 0;
    char *end = nullptr;
    const long long v = std::strtoll(word.c_str(), &end, 10);
    if (end != word.c_str() + word.size() || errno == ERANGE || v < INT_MIN || v > INT_MAX)
        return false;
    value = (int)v;
    return true;
}
