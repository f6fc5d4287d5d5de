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

/* White space inside a line; "\n" ends it ("\r" of a "\r\n" is white space). */
bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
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
            fault = kfl_kw_fault(text, line, entry.keyword + " \"" + word + "\" is not a number");
            return false;
        }
        at = stop;
    }
    return true;
}

/* The value of the first NTIMESTEPS: entry when it reads as a count of 0 or more, else 0:
 * the number of step numbers the timesteps: list holds. */
int step_count(const KFL_KwText &text, const std::vector<KFL_KwEntry> &entries)
{
    for (const KFL_KwEntry &entry : entries) {
        if (entry.keyword != "NTIMESTEPS:")
            continue;
        double value = 0.0;
        std::string ignored;
        if (!kfl_kw_check_scalar(text, entry, KFL_KW_INTEGER, value, ignored) || value < 0.0)
            return 0;
        return (int)value;
    }
    return 0;
}

/* The check of one entry by its keyword. */
bool check_entry(const KFL_KwText &text, const KFL_KwEntry &entry, int steps,
                 std::string &fault)
{
    const std::string &k = entry.keyword;
    double value = 0.0;
    std::vector<double> values;
    if (k == "TYPE:" || k == "COMPUTED:" || k == "TIMESTEP:" || k == "NTIMESTEPS:" ||
        k == "NODES:")
        return kfl_kw_check_scalar(text, entry, KFL_KW_INTEGER, value, fault);
    if (k == "TIME:")
        return kfl_kw_check_scalar(text, entry, KFL_KW_NUMBER, value, fault);
    if (k == "cvalues:")
        return kfl_kw_check_list(text, entry, KFL_KW_INTEGER, RESULTS_FLAGS, values, fault);
    if (k == "timesteps:")
        return kfl_kw_check_list(text, entry, KFL_KW_INTEGER, steps, values, fault);
    if (k == "values:" && text.role == "restart")
        return check_table_numbers(text, entry, fault);
    return true;
}

} // namespace

bool kfl_results_check_file(const std::string &role, const std::string &file_name,
                            std::string &fault)
{
    KFL_KwText text;
    if (!kfl_kw_text_read(role, file_name, text))
        return true;
    std::vector<KFL_KwEntry> entries;
    kfl_kw_entries(text, is_results_keyword, entries);
    const int steps = step_count(text, entries);
    for (const KFL_KwEntry &entry : entries) {
        std::string found;
        if (!check_entry(text, entry, steps, found)) {
            fault = found;
            return false;
        }
    }
    return true;
}
