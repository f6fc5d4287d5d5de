/*
 * kfl_results_check.cpp -- the strict check of a results file's numbers: the keywords
 * that kfl_results.cpp reads split the file into entries (kfl_keyword_check.h), each
 * entry is checked by its keyword's field kind, and a restart file's value rows are
 * walked once, word by word.
 */
#include "kfl_results_check.h"

#include <algorithm>
#include <vector>

#include "kfl_keyword_check.h"
#include "kfl_results.h"

namespace {

/* The keywords of a results file; "!VERSION:" is written and never read, and starts an
 * entry that is not checked. */
const char *const RESULTS_KEYWORDS[] = {"!VERSION:", "TYPE:",  "COMPUTED:", "cvalues:",
                                        "TIMESTEP:", "TIME:",  "NTIMESTEPS:", "NODES:",
                                        "timesteps:", "values:"};

/* The flags of cvalues: one per variable of a heat-transfer results file. */
const int RESULTS_FLAGS = 6;

bool is_results_keyword(const std::string &word)
{
    for (const char *keyword : RESULTS_KEYWORDS)
        if (word == keyword)
            return true;
    return false;
}

bool is_blank(char c)
{
    return kfl_kw_is_blank((unsigned char)c);
}

/* Every word of the entry's lines behind its keyword is a number; a line whose first
 * word begins with "#" is a comment.  One pass over the entry's bytes. */
bool check_table_numbers(const KFL_KwText &text, const KFL_KwEntry &entry, std::string &fault)
{
    const std::string &bytes = text.bytes;
    const size_t end = std::min(entry.end, bytes.size());
    size_t at = entry.value_begin;
    int line = entry.line;
    bool line_start = false; /* the keyword's line has its first word behind it */
    std::string word;
    while (at < end) {
        const char c = bytes[at];
        if (c == '\n') {
            line++;
            line_start = true;
            at++;
            continue;
        }
        if (is_blank(c)) {
            at++;
            continue;
        }
        size_t stop = at;
        while (stop < end && !is_blank(bytes[stop]) && bytes[stop] != '\n')
            stop++;
        if (line_start && c == '#') {
            /* A comment line: on to its line end. */
            while (stop < end && bytes[stop] != '\n')
                stop++;
            at = stop;
            continue;
        }
        line_start = false;
        word.assign(bytes, at, stop - at);
        double value = 0.0;
        if (!kfl_kw_word_is_number(word, value)) {
            fault = kfl_kw_fault(text, line, entry.keyword + " \"" + word + "\" is not a number" +
                                                 kfl_kw_non_ascii_note(word));
            return false;
        }
        at = stop;
    }
    return true;
}

/* The value of the first entry of keyword when it reads as an integer, else fallback. */
int integer_of(const KFL_KwText &text, const std::vector<KFL_KwEntry> &entries,
               const char *keyword, int fallback)
{
    for (const KFL_KwEntry &entry : entries) {
        if (entry.keyword != keyword)
            continue;
        double value = 0.0;
        std::string ignored;
        if (!kfl_kw_check_scalar(text, entry, KFL_KW_INTEGER, value, ignored))
            return fallback;
        return (int)value;
    }
    return fallback;
}

/* What the file's counts give its lists, as the reader takes them: the flags of the
 * type's variables, the step numbers and, when the file holds computed values, the
 * values of the flagged rows.  takes -1: not known (not checked). */
struct Counts {
    int flags = RESULTS_FLAGS;
    int steps = 0;
    long long values = -1;
};

/* The file's counts; flags read from cvalues: once it is checked. */
Counts counts_of(const KFL_KwText &text, const std::vector<KFL_KwEntry> &entries)
{
    Counts n;
    KFL_Results type;
    kfl_results_set_type(type, integer_of(text, entries, "TYPE:", 0));
    n.flags = kfl_results_get_nvars(type);
    n.steps = std::max(0, integer_of(text, entries, "NTIMESTEPS:", 0));
    return n;
}

/* The check of one entry by its keyword; takes gets the value lines (or, for values:,
 * the value words) that the entry takes, -1 when that is not known. */
bool check_entry(const KFL_KwText &text, const KFL_KwEntry &entry, Counts &n,
                 long long &takes, std::string &fault)
{
    const std::string &k = entry.keyword;
    double value = 0.0;
    std::vector<double> values;
    takes = 1;
    if (k == "TYPE:" || k == "COMPUTED:" || k == "TIMESTEP:" || k == "NTIMESTEPS:" ||
        k == "NODES:")
        return kfl_kw_check_scalar(text, entry, KFL_KW_INTEGER, value, fault);
    if (k == "TIME:")
        return kfl_kw_check_scalar(text, entry, KFL_KW_NUMBER, value, fault);
    if (k == "cvalues:") {
        takes = n.flags;
        return kfl_kw_check_list(text, entry, KFL_KW_INTEGER, n.flags, values, fault);
    }
    if (k == "timesteps:") {
        takes = n.steps;
        return kfl_kw_check_list(text, entry, KFL_KW_INTEGER, n.steps, values, fault);
    }
    if (k == "values:") {
        takes = n.values;
        if (text.role == "restart")
            return check_table_numbers(text, entry, fault);
    }
    return true;
}

/* The number of values that values: holds when the file is computed: the flagged rows
 * of NODES values each; -1 otherwise (not checked: the reader does not read it, or the
 * run refuses a file without flagged rows). */
long long value_count(const KFL_KwText &text, const std::vector<KFL_KwEntry> &entries,
                      int flags)
{
    if (integer_of(text, entries, "COMPUTED:", 0) == 0)
        return -1;
    const int nodes = integer_of(text, entries, "NODES:", -1);
    long long flagged = 0;
    for (const KFL_KwEntry &entry : entries) {
        if (entry.keyword != "cvalues:")
            continue;
        std::vector<double> values;
        std::string ignored;
        if (!kfl_kw_check_list(text, entry, KFL_KW_INTEGER, flags, values, ignored))
            return -1;
        for (double v : values)
            flagged += v == 1.0;
        break;
    }
    /* Without a flagged variable the run refuses the file for what it lacks. */
    return nodes < 0 || flagged == 0 ? -1 : flagged * nodes;
}

/* The fault of a line that is no keyword's, no value and no comment. */
std::string stray_line(const KFL_KwText &text, const KFL_KwLine &line, const std::string &where)
{
    return kfl_kw_stray_line(text, line, where, is_results_keyword);
}

} // namespace

bool kfl_results_check_file(const std::string &role, const std::string &file_name,
                            std::string &fault)
{
    KFL_KwText text;
    if (!kfl_kw_text_read(role, file_name, text))
        return true;
    KFL_KwLine line;
    if (kfl_kw_find_bom(text, line)) {
        fault = kfl_kw_fault(text, line.line, "a byte-order mark (U+FEFF, the bytes EF BB BF) "
                                              "stands in the line; remove it (a file may begin "
                                              "with one, nowhere else)");
        return false;
    }
    std::vector<KFL_KwEntry> entries;
    kfl_kw_entries(text, is_results_keyword, entries);
    if (kfl_kw_line_before(text, entries, line)) {
        fault = stray_line(text, line, "stands in front of the first keyword");
        return false;
    }
    Counts n = counts_of(text, entries);
    std::vector<long long> takes(entries.size(), -1);
    for (size_t i = 0; i < entries.size(); i++) {
        std::string found;
        if (!check_entry(text, entries[i], n, takes[i], found)) {
            fault = found;
            return false;
        }
    }
    n.values = value_count(text, entries, n.flags);
    for (size_t i = 0; i < entries.size(); i++) {
        const KFL_KwEntry &e = entries[i];
        const bool words = e.keyword == "values:";
        const long long count = words ? n.values : takes[i];
        if (count < 0 || !(words ? kfl_kw_line_beyond_words(text, e, count, line)
                                 : kfl_kw_line_beyond(text, e, count, line)))
            continue;
        fault = stray_line(text, line, "no value of " + e.keyword + " (line " +
                                           std::to_string(e.line) + "), which takes " +
                                           (count == 1 ? std::string("one value")
                                                       : std::to_string(count) + " values"));
        return false;
    }
    return true;
}
