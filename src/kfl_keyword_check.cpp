/*
 * kfl_keyword_check.cpp -- the strict check of a keyword text file: the whole-word number
 * parses, the split into entries and the value rules of scalars and lists.  Every scan
 * walks the bytes once; line numbers are counted as the scan goes.
 */
#include "kfl_keyword_check.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale>
#include <sstream>
#include <unordered_map>

#include "kfl_file.h"

/* ---- numbers -------------------------------------------------------------------------- */

static bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

namespace {

/* A number word split into its parts; digits before and after the point and the
 * exponent, whose magnitude is held at 10^9 at most (a larger one decides nothing more). */
struct NumberWord {
    bool negative = false;
    const char *whole = nullptr;
    size_t whole_length = 0;
    const char *fraction = nullptr;
    size_t fraction_length = 0;
    long long exponent = 0;
};

} // namespace

/* True when the whole span is a number word: an optional sign, digits with at most one
 * decimal point (at least one digit), and an optional "e" or "E" with an optional sign and
 * at least one digit. */
static bool split_number_word(const char *w, size_t n, NumberWord &p)
{
    size_t i = 0;
    if (i < n && (w[i] == '+' || w[i] == '-'))
        p.negative = w[i++] == '-';
    p.whole = w + i;
    while (i < n && is_digit(w[i]))
        i++;
    p.whole_length = (size_t)(w + i - p.whole);
    p.fraction = w + i;
    if (i < n && w[i] == '.') {
        p.fraction = w + ++i;
        while (i < n && is_digit(w[i]))
            i++;
        p.fraction_length = (size_t)(w + i - p.fraction);
    }
    if (p.whole_length + p.fraction_length == 0)
        return false;
    if (i < n && (w[i] == 'e' || w[i] == 'E')) {
        i++;
        bool negative = false;
        if (i < n && (w[i] == '+' || w[i] == '-'))
            negative = w[i++] == '-';
        if (i == n || !is_digit(w[i]))
            return false;
        long long e = 0;
        for (; i < n && is_digit(w[i]); i++)
            if (e < 1000000000LL)
                e = e * 10 + (w[i] - '0');
        p.exponent = negative ? -e : e;
    }
    return i == n;
}

/* The int that a number word names exactly, worked out on its decimal digits (no
 * rounding: "7.0000000000000001" names none); false when it names no int. */
static bool number_word_int(const NumberWord &p, int &value)
{
    const size_t n = p.whole_length + p.fraction_length;
    auto digit = [&p](size_t k) {
        return k < p.whole_length ? p.whole[k] : p.fraction[k - p.whole_length];
    };
    size_t first = 0, last = n;
    while (first < n && digit(first) == '0')
        first++;
    if (first == n) {
        value = 0;
        return true;
    }
    while (digit(last - 1) == '0')
        last--;
    /* The power of ten of the last digit that is not 0. */
    const long long scale = (long long)p.whole_length - (long long)last + p.exponent;
    if (scale < 0 || (long long)(last - first) + scale > 10)
        return false;
    long long v = 0;
    for (size_t k = first; k < last; k++)
        v = v * 10 + (digit(k) - '0');
    for (long long k = 0; k < scale; k++)
        v *= 10;
    if (p.negative)
        v = -v;
    if (v < INT_MIN || v > INT_MAX)
        return false;
    value = (int)v;
    return true;
}

bool kfl_kw_span_is_number_word(const char *word, size_t length)
{
    NumberWord parts;
    return length > 0 && split_number_word(word, length, parts);
}

bool kfl_kw_span_is_integer(const char *word, size_t length, int &value)
{
    NumberWord parts;
    int named = 0;
    if (length == 0 || !split_number_word(word, length, parts) || !number_word_int(parts, named))
        return false;
    value = named;
    return true;
}

bool kfl_kw_word_is_number(const std::string &word, double &value)
{
    if (!kfl_kw_span_is_number_word(word.data(), word.size()))
        return false;
    const char *first = word.c_str();
    const char *last = first + word.size();
    if (*first == '+')
        first++;
    double v = 0.0;
    const std::from_chars_result got = std::from_chars(first, last, v);
    if (got.ec == std::errc::result_out_of_range && got.ptr == last) {
        /* from_chars refuses an underflow as well as an overflow; the stream takes an
         * underflow as the nearest value (0 or a subnormal), which is finite. */
        std::istringstream in(word);
        in.imbue(std::locale::classic());
        if (!(in >> v))
            return false;
    } else if (got.ec != std::errc() || got.ptr != last) {
        return false;
    }
    if (!std::isfinite(v))
        return false;
    value = v;
    return true;
}

bool kfl_kw_word_is_integer(const std::string &word, int &value)
{
    return kfl_kw_span_is_integer(word.data(), word.size(), value);
}

/* ---- text ----------------------------------------------------------------------------- */

bool kfl_kw_is_blank(int c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

bool kfl_kw_line_is_blank_or_comment(const char *line, size_t length)
{
    size_t i = 0;
    while (i < length && kfl_kw_is_blank((unsigned char)line[i]))
        i++;
    return i == length || line[i] == '\n' || line[i] == '#';
}

std::vector<std::string> kfl_kw_line_words(const char *line, size_t length)
{
    std::vector<std::string> words;
    size_t i = 0;
    for (;;) {
        while (i < length && kfl_kw_is_blank((unsigned char)line[i]))
            i++;
        if (i == length || line[i] == '\n' || line[i] == '#')
            return words;
        const size_t begin = i;
        while (i < length && line[i] != '\n' && !kfl_kw_is_blank((unsigned char)line[i]))
            i++;
        words.emplace_back(line + begin, i - begin);
    }
}

size_t kfl_kw_bom_length(const char *bytes, size_t length)
{
    return length >= 3 && memcmp(bytes, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
}

/* The code point of the UTF-8 sequence at word[i] (its length in bytes), or -1 with
 * length 1 for a byte that starts no whole sequence. */
static long utf8_code(const std::string &word, size_t i, size_t &length)
{
    const unsigned char b = (unsigned char)word[i];
    length = 1;
    const size_t more = b >= 0xC2 && b < 0xE0 ? 1 : b >= 0xE0 && b < 0xF0 ? 2
                        : b >= 0xF0 && b < 0xF5 ? 3 : 0;
    if (more == 0 || i + more >= word.size())
        return -1;
    long code = b & (more == 1 ? 0x1F : more == 2 ? 0x0F : 0x07);
    for (size_t k = 1; k <= more; k++) {
        const unsigned char c = (unsigned char)word[i + k];
        if ((c & 0xC0) != 0x80)
            return -1;
        code = (code << 6) | (c & 0x3F);
    }
    length = more + 1;
    return code;
}

std::string kfl_kw_non_ascii_note(const std::string &word)
{
    for (size_t i = 0; i < word.size(); i++) {
        if ((unsigned char)word[i] < 0x80)
            continue;
        size_t length = 1;
        const long code = utf8_code(word, i, length);
        char text[64];
        if (code == 0xA0)
            return "; it holds U+00A0 (a no-break space): write a plain blank between words "
                   "and none inside a number";
        if (code == 0x2212)
            return "; it holds U+2212 (a minus sign): write the ASCII \"-\" instead";
        if (code == 0xFEFF)
            return "; it holds U+FEFF (a byte-order mark): remove it";
        if (code < 0)
            std::snprintf(text, sizeof text, "; it holds the byte 0x%02X, which is no ASCII",
                          (unsigned)(unsigned char)word[i]);
        else
            std::snprintf(text, sizeof text, "; it holds U+%04lX, which is no ASCII", code);
        return std::string(text) + ": write numbers in ASCII digits, \".\", \"e\" and \"-\"";
    }
    return "";
}

bool kfl_kw_text_read(const std::string &role, const std::string &name, KFL_KwText &text)
{
    KFL_KwText read;
    read.role = role;
    read.name = name;
    if (!kfl_file_read_bytes(name, read.bytes))
        return false;
    /* A byte-order mark at the start is stepped over silently, as blanks. */
    read.bytes.replace(0, kfl_kw_bom_length(read.bytes.data(), read.bytes.size()),
                       kfl_kw_bom_length(read.bytes.data(), read.bytes.size()), ' ');
    text = std::move(read);
    return true;
}

std::string kfl_kw_fault(const KFL_KwText &text, int line, const std::string &what)
{
    const std::string where = "line " + std::to_string(line) + ": " + what;
    if (text.role.empty())
        return where;
    return "the " + text.role + " file \"" + text.name + "\", " + where;
}

namespace {

inline bool is_blank(char c)
{
    return kfl_kw_is_blank((unsigned char)c);
}

/* A walk over the words of one stretch of the bytes, line by line. */
struct Cursor {
    const std::string &bytes;
    size_t at;
    size_t end;
    int line;
};

/* The next word on the current line: false at the line's end (the cursor then stands at
 * its "\n" or at end). */
bool word_on_line(Cursor &c, size_t &begin, size_t &length)
{
    while (c.at < c.end && is_blank(c.bytes[c.at]))
        c.at++;
    if (c.at >= c.end || c.bytes[c.at] == '\n')
        return false;
    begin = c.at;
    while (c.at < c.end && !is_blank(c.bytes[c.at]) && c.bytes[c.at] != '\n')
        c.at++;
    length = c.at - begin;
    return true;
}

/* Moves the cursor behind the current line's "\n"; false at end. */
bool next_line(Cursor &c)
{
    const void *eol = c.at < c.end ? memchr(c.bytes.data() + c.at, '\n', c.end - c.at) : nullptr;
    if (!eol) {
        c.at = c.end;
        return false;
    }
    c.at = (size_t)((const char *)eol - c.bytes.data()) + 1;
    c.line++;
    return c.at < c.end;
}

/* The first word of a value line at or after the cursor: the rest of the current line,
 * then whole lines, blank and comment lines stepped over.  False when the stretch ends
 * first. */
bool next_value(Cursor &c, size_t &begin, size_t &length)
{
    for (;;) {
        if (word_on_line(c, begin, length) && c.bytes[begin] != '#')
            return true;
        if (!next_line(c))
            return false;
    }
}

} // namespace

void kfl_kw_entries(const KFL_KwText &text,
                    const std::function<bool(const std::string &)> &is_keyword,
                    std::vector<KFL_KwEntry> &entries, bool colon_words_only)
{
    entries.clear();
    const std::string &bytes = text.bytes;
    Cursor c{bytes, 0, bytes.size(), 1};
    std::string word;
    while (c.at < c.end) {
        const size_t line_start = c.at;
        size_t begin, length;
        if (word_on_line(c, begin, length) && bytes[begin] != '#' &&
            (!colon_words_only || bytes[begin + length - 1] == ':')) {
            word.assign(bytes, begin, length);
            if (is_keyword(word)) {
                if (!entries.empty()) {
                    entries.back().end = line_start;
                    entries.back().end_line = c.line;
                }
                KFL_KwEntry entry;
                entry.keyword = word;
                entry.line = c.line;
                entry.value_begin = begin + length;
                entries.push_back(entry);
            }
        }
        if (!next_line(c))
            break;
    }
    if (!entries.empty()) {
        entries.back().end = bytes.size();
        /* One past the last line: a file that ends with "\n" has its count of lines. */
        entries.back().end_line = bytes.empty() || bytes.back() == '\n' ? c.line : c.line + 1;
    }
}

namespace {

std::string quoted(const std::string &word)
{
    return "\"" + word + "\"";
}

/* The value word of kind, or a fault. */
bool check_word(const KFL_KwText &text, const KFL_KwEntry &entry, int line, KFL_KwKind kind,
                const std::string &word, double &value, std::string &fault)
{
    if (kind == KFL_KW_INTEGER) {
        int v = 0;
        if (kfl_kw_word_is_integer(word, v)) {
            value = v;
            return true;
        }
        fault = kfl_kw_fault(text, line, entry.keyword + " " + quoted(word) +
                                             " is not an integer" + kfl_kw_non_ascii_note(word));
        return false;
    }
    if (kfl_kw_word_is_number(word, value))
        return true;
    fault = kfl_kw_fault(text, line, entry.keyword + " " + quoted(word) + " is not a number" +
                                         kfl_kw_non_ascii_note(word));
    return false;
}

/* A word beside a value that is made of no-break spaces and Unicode minus signs, with
 * at most a number behind them: blanks or a sign that do not read as such. */
bool is_lookalike_word(const std::string &word)
{
    std::string rest;
    bool lookalike = false;
    for (size_t i = 0; i < word.size(); i++) {
        if (word.compare(i, 2, "\xC2\xA0") == 0) {
            lookalike = true;
            i += 1;
        } else if (word.compare(i, 3, "\xE2\x88\x92") == 0) {
            lookalike = true;
            i += 2;
        } else {
            rest += word[i];
        }
    }
    double ignored = 0.0;
    return lookalike && (rest.empty() || kfl_kw_word_is_number(rest, ignored));
}

/* The words behind a value on its line: a number among them is a second value; a word
 * beginning with "#" starts a comment and ends the look. */
bool check_rest_of_line(const KFL_KwText &text, const KFL_KwEntry &entry, Cursor &c,
                        const std::string &value_word, std::string &fault)
{
    size_t begin, length;
    while (word_on_line(c, begin, length)) {
        if (c.bytes[begin] == '#')
            return true;
        const std::string word(c.bytes, begin, length);
        double ignored = 0.0;
        if (is_lookalike_word(word)) {
            fault = kfl_kw_fault(text, c.line,
                                 entry.keyword + " " + quoted(value_word) + " is followed by " +
                                     quoted(word) + kfl_kw_non_ascii_note(word));
            return false;
        }
        if (kfl_kw_word_is_number(word, ignored)) {
            fault = kfl_kw_fault(text, c.line,
                                 entry.keyword + " " + quoted(value_word) +
                                     " is followed by a second number " + quoted(word) +
                                     " on its line; write one value a line");
            return false;
        }
    }
    return true;
}

/* Reads up to count values of the entry; given gets how many stood there. */
bool check_values(const KFL_KwText &text, const KFL_KwEntry &entry, KFL_KwKind kind, int count,
                  std::vector<double> &values, std::string &fault)
{
    std::vector<double> read;
    Cursor c{text.bytes, entry.value_begin, entry.end, entry.line};
    size_t begin, length;
    while ((int)read.size() < count && next_value(c, begin, length)) {
        const std::string word(text.bytes, begin, length);
        double value = 0.0;
        if (!check_word(text, entry, c.line, kind, word, value, fault))
            return false;
        if (!check_rest_of_line(text, entry, c, word, fault))
            return false;
        read.push_back(value);
        if (!next_line(c))
            break;
    }
    values.swap(read);
    return true;
}

} // namespace

bool kfl_kw_check_scalar(const KFL_KwText &text, const KFL_KwEntry &entry, KFL_KwKind kind,
                         double &value, std::string &fault)
{
    std::vector<double> values;
    if (!check_values(text, entry, kind, 1, values, fault))
        return false;
    if (values.empty()) {
        fault = kfl_kw_fault(text, entry.line, entry.keyword + " has no value");
        return false;
    }
    value = values[0];
    return true;
}

bool kfl_kw_check_list(const KFL_KwText &text, const KFL_KwEntry &entry, KFL_KwKind kind,
                       int count, std::vector<double> &values, std::string &fault)
{
    return check_values(text, entry, kind, count, values, fault);
}

std::string kfl_kw_word_on_line(const KFL_KwText &text, const KFL_KwEntry &entry)
{
    Cursor c{text.bytes, entry.value_begin, entry.end, entry.line};
    size_t begin, length;
    if (!word_on_line(c, begin, length) || text.bytes[begin] == '#')
        return "";
    return text.bytes.substr(begin, length);
}

/* The line around the cursor's position. */
static KFL_KwLine line_at(const std::string &bytes, size_t at, int number)
{
    KFL_KwLine line;
    line.line = number;
    line.word = at;
    const size_t before = at == 0 ? std::string::npos : bytes.rfind('\n', at - 1);
    line.begin = before == std::string::npos ? 0 : before + 1;
    const size_t eol = bytes.find('\n', at);
    line.end = eol == std::string::npos ? bytes.size() : eol;
    return line;
}

/* The first non-blank, non-comment line from the cursor's line on, to the end of the
 * cursor's stretch; the cursor stands at the start of a line. */
static bool next_word_line(Cursor &c, KFL_KwLine &line)
{
    while (c.at < c.end) {
        size_t begin, length;
        if (word_on_line(c, begin, length) && c.bytes[begin] != '#') {
            line = line_at(c.bytes, begin, c.line);
            return true;
        }
        if (!next_line(c))
            break;
    }
    return false;
}

bool kfl_kw_line_beyond(const KFL_KwText &text, const KFL_KwEntry &entry, long long count,
                        KFL_KwLine &line)
{
    Cursor c{text.bytes, entry.value_begin, entry.end, entry.line};
    size_t begin, length;
    long long taken = 0;
    if (word_on_line(c, begin, length) && text.bytes[begin] != '#') {
        if (count == 0) {
            line = line_at(text.bytes, begin, c.line);
            return true;
        }
        taken = 1;
    }
    if (!next_line(c))
        return false;
    KFL_KwLine found;
    while (next_word_line(c, found)) {
        if (taken == count) {
            line = found;
            return true;
        }
        taken++;
        if (!next_line(c))
            break;
    }
    return false;
}

bool kfl_kw_line_beyond_words(const KFL_KwText &text, const KFL_KwEntry &entry,
                              long long count, KFL_KwLine &line)
{
    Cursor c{text.bytes, entry.value_begin, entry.end, entry.line};
    long long taken = 0;
    for (;;) {
        size_t begin, length;
        while (word_on_line(c, begin, length) && text.bytes[begin] != '#') {
            if (taken == count) {
                line = line_at(text.bytes, begin, c.line);
                return true;
            }
            taken++;
        }
        if (!next_line(c))
            return false;
    }
}

bool kfl_kw_line_before(const KFL_KwText &text, const std::vector<KFL_KwEntry> &entries,
                        KFL_KwLine &line)
{
    const size_t end = entries.empty() ? text.bytes.size()
                                       : line_at(text.bytes, entries[0].value_begin, 0).begin;
    Cursor c{text.bytes, 0, end, 1};
    return next_word_line(c, line);
}

bool kfl_kw_find_bom(const KFL_KwText &text, KFL_KwLine &line)
{
    const std::string &bytes = text.bytes;
    const size_t at = bytes.find("\xEF\xBB\xBF", 1);
    if (at == std::string::npos)
        return false;
    const int number = 1 + (int)std::count(bytes.begin(), bytes.begin() + (long)at, '\n');
    line = line_at(bytes, at, number);
    return true;
}

long long kfl_kw_value_lines(const KFL_KwText &text, const KFL_KwEntry &entry)
{
    Cursor c{text.bytes, entry.value_begin, entry.end, entry.line};
    long long lines = 0;
    size_t begin, length;
    for (;;) {
        if (word_on_line(c, begin, length) && text.bytes[begin] != '#')
            lines++;
        if (!next_line(c))
            break;
    }
    return lines;
}

std::string kfl_kw_twice(const KFL_KwText &text, const std::vector<KFL_KwEntry> &entries)
{
    std::unordered_map<std::string, int> first;
    for (const KFL_KwEntry &entry : entries) {
        const auto seen = first.emplace(entry.keyword, entry.line);
        if (seen.second)
            continue;
        const std::string lines = "lines " + std::to_string(seen.first->second) + " and " +
                                  std::to_string(entry.line) + ": " + entry.keyword +
                                  " is given twice";
        if (text.role.empty())
            return lines;
        return "the " + text.role + " file \"" + text.name + "\", " + lines;
    }
    return "";
}

std::string kfl_kw_keyword_advice(const std::vector<std::string> &words,
                                  const std::function<bool(const std::string &)> &is_keyword)
{
    if (words.empty() || words[0].back() == ':')
        return "";
    const std::string &first = words[0];
    std::string keyword, rest;
    size_t next = 1;
    if (is_keyword(first + ":")) {
        keyword = first + ":";
        if (words.size() > 1 && words[1][0] == ':') {
            rest = words[1].substr(1);
            next = 2;
        }
    } else {
        for (size_t colon = first.find(':'); colon != std::string::npos && keyword.empty();
             colon = first.find(':', colon + 1))
            if (is_keyword(first.substr(0, colon + 1))) {
                keyword = first.substr(0, colon + 1);
                rest = first.substr(colon + 1);
            }
        if (keyword.empty())
            return "";
    }
    std::string line = keyword;
    if (!rest.empty())
        line += " " + rest;
    for (size_t i = next; i < words.size(); i++)
        line += " " + words[i];
    return line;
}

std::string kfl_kw_stray_line(const KFL_KwText &text, const KFL_KwLine &line,
                              const std::string &where,
                              const std::function<bool(const std::string &)> &is_keyword)
{
    const std::string &bytes = text.bytes;
    const std::vector<std::string> words =
        kfl_kw_line_words(bytes.data() + line.begin, line.end - line.begin);
    const std::string advice = kfl_kw_keyword_advice(words, is_keyword);
    if (!advice.empty())
        return kfl_kw_fault(text, line.line, quoted(words[0]) + " is no keyword; write " +
                                                 quoted(advice) + ", the colon right behind "
                                                 "the keyword and a blank behind the colon");
    const std::vector<std::string> named =
        kfl_kw_line_words(bytes.data() + line.word, line.end - line.word);
    return kfl_kw_fault(text, line.line, quoted(named.empty() ? std::string() : named[0]) +
                                             " is no keyword, no comment and " + where +
                                             "; begin a comment line with \"#\"");
}
