/*
 * kfl_link.cpp -- the link record and the link file.  The reader fills a private copy
 * and hands it over only after a complete read, so a failed read changes nothing but
 * the valid flag.  The writer writes beside the target and renames over it.  Every
 * count taken from the file is held against the words that follow its keyword before
 * anything is sized.
 */
#include "kfl_link.h"

#include <utility>

#include "kfl_console.h"
#include "kfl_error.h"
#include "kfl_file_replace.h"
#include "kfl_keyword_read.h"
#include "kfl_keyword_write.h"
#include "kfl_variable_type.h"

/* The first position of code in the variable list, or -1. */
static int variable_index(const KFL_Link &link, int code)
{
    for (int i = 0; i < link.nvars && i < link.variables.count; i++)
        if (link.variables[i] == code)
            return i;
    return -1;
}

KFL_Link::KFL_Link() : valid(false), nnodes(0), nvars(0) {}

KFL_Link kfl_link_init()
{
    return KFL_Link();
}

void kfl_link_destroy(KFL_Link &link)
{
    link.valid = false;
    link.nnodes = 0;
    link.nvars = 0;
    link.variables.clear();
    link.values.clear();
}

void kfl_link_set_nnodes(KFL_Link &link, int n)
{
    link.nnodes = n;
    link.nvars = 0;
    link.variables.clear();
    link.values.clear();
}

void kfl_link_set_values(KFL_Link &link, int code, const KGL_Vector &v)
{
    int row = variable_index(link, code);
    if (row < 0) {
        row = link.nvars;
        link.nvars++;
        link.variables.resize_keep(link.nvars);
        link.variables[row] = code;
        link.values.resize_keep(link.nvars, link.nnodes);
    }
    for (int j = 0; j < link.nnodes; j++)
        link.values(row, j) = v[j];
}

bool kfl_link_get_values(const KFL_Link &link, int code, KGL_Vector &out)
{
    if (!link.valid)
        return false;
    if (link.nvars <= 0) {
        out.resize(0);
        return false;
    }
    out.resize(link.nnodes);
    const int row = variable_index(link, code);
    if (row < 0) {
        const double fallback = kfl_variable_default_value(code);
        for (int j = 0; j < out.count; j++)
            out[j] = fallback;
        return false;
    }
    for (int j = 0; j < out.count; j++)
        out[j] = link.values(row, j);
    return true;
}

/* ---- writing ----------------------------------------------------------------------- */

/* The five lines into file; the code of the first failing write, or 0. */
static int write_link_lines(const KFL_Link &link, const std::string &file)
{
    KFL_KwLines w = {file, kfl_kw_write_string(file, 'w', "!VERSION:", "1.0.0")};
    kfl_kw_lines_put(w, kfl_kw_write_int, "NNODES:", link.nnodes);
    kfl_kw_lines_put(w, kfl_kw_write_int, "NVARS:", link.nvars);
    kfl_kw_lines_put(w, kfl_kw_write_int_vector, "variables:", link.variables);
    kfl_kw_lines_put(w, kfl_kw_write_double_matrix, "values:", link.values);
    return w.code;
}

bool kfl_link_write(const KFL_Link &link, const std::string &file)
{
    const int code = kfl_file_write_safely(
        file, [&link](const std::string &temp) { return write_link_lines(link, temp); });
    if (code == KFL_ERROR_NONE)
        return true;
    kfl_console_error(kfl_error_message(code) + "\n");
    return false;
}

/* ---- reading ----------------------------------------------------------------------- */

namespace {

/* A fault of the file: its result code and, for a bad content (code 6), what is wrong. */
struct LinkFault {
    int code;
    std::string what;
};

} // namespace

/* Prints the fault as one line on standard error, with the prefix in front. */
static void print_fault(const char *prefix, const std::string &file, const LinkFault &fault)
{
    std::string line = prefix + kfl_error_message(fault.code);
    if (!fault.what.empty())
        line += " (" + file + ": " + fault.what + ")";
    kfl_console_error(line + "\n");
}

/* A count after keyword: 0 with value set, 4 when the keyword is missing, 6 with the
 * fault when the word is not an integer from 0 up. */
static int read_count(const std::string &file, const char *keyword, int &value,
                      LinkFault &fault)
{
    std::string word;
    int code = kfl_kw_read_string(file, keyword, word);
    if (code != KFL_ERROR_NONE)
        return fault.code = code;
    int v = 0;
    if (!kfl_kw_parse_int(word, v) || v < 0) {
        fault.what = std::string(keyword) + " \"" + word + "\" is no count";
        return fault.code = KFL_ERROR_FILE_FORMAT;
    }
    value = v;
    return fault.code = KFL_ERROR_NONE;
}

/* count codes after "variables:", one per line. */
static int read_codes(const std::string &file, int count, int available,
                      KGL_IntegerVector &codes, LinkFault &fault)
{
    if (count > available) {
        if (!kfl_file_has_keyword(file, "variables:"))
            return fault.code = KFL_ERROR_FLAG_NOT_FOUND;
        fault.what = "variables: fewer than " + std::to_string(count) + " codes";
        return fault.code = KFL_ERROR_FILE_FORMAT;
    }
    KGL_StringVector words;
    const int code = kfl_kw_read_string_list(file, "variables:", count, 0, words);
    if (code != KFL_ERROR_NONE)
        return fault.code = code;
    KGL_IntegerVector parsed(count);
    for (int i = 0; i < parsed.count; i++) {
        if (!kfl_kw_parse_int(words[i], parsed[i])) {
            fault.what = "variables: code " + std::to_string(i + 1) + " is not an integer";
            return fault.code = KFL_ERROR_FILE_FORMAT;
        }
    }
    std::swap(codes, parsed);
    return fault.code = KFL_ERROR_NONE;
}

/* rows x columns values after "values:", every one of them required. */
static int read_values(const std::string &file, int rows, int columns, int available,
                       KGL_Matrix &values, LinkFault &fault)
{
    if ((long long)rows * columns > available) {
        if (!kfl_file_has_keyword(file, "values:"))
            return fault.code = KFL_ERROR_FLAG_NOT_FOUND;
        fault.what = "values: fewer than " + std::to_string((long long)rows * columns) +
                     " values";
        return fault.code = KFL_ERROR_FILE_FORMAT;
    }
    long long k = -1;
    const int code =
        kfl_kw_read_double_matrix_complete(file, "values:", rows, columns, values, k);
    if (code != KFL_ERROR_NONE)
        return fault.code = code;
    if (k >= 0) {
        fault.what = "values: value " + std::to_string(k % columns + 1) + " of row " +
                     std::to_string(k / columns + 1) + " is missing or not a number";
        return fault.code = KFL_ERROR_FILE_FORMAT;
    }
    return fault.code = KFL_ERROR_NONE;
}

/* The words after "variables:" and "values:"; false when the file cannot be read. */
static bool count_words(const std::string &file, int &codes, int &values)
{
    KGL_StringVector keywords(4);
    keywords[0] = "NNODES:";
    keywords[1] = "NVARS:";
    keywords[2] = "variables:";
    keywords[3] = "values:";
    KGL_IntegerVector positions, counts;
    if (kfl_kw_find_positions_counted(file, keywords, positions, counts) != KFL_ERROR_NONE)
        return false;
    codes = counts[2];
    values = counts[3];
    return true;
}

bool kfl_link_read(KFL_Link &link, const std::string &file)
{
    link.valid = false;
    LinkFault fault = {KFL_ERROR_FILE_READ, std::string()};
    int available_codes = 0, available_values = 0;
    if (!count_words(file, available_codes, available_values)) {
        print_fault("Link: ", file, fault);
        return false;
    }
    KFL_Link read;
    if (read_count(file, "NNODES:", read.nnodes, fault) == KFL_ERROR_NONE &&
        link.nnodes > 0 && read.nnodes != link.nnodes) {
        fault.code = KFL_ERROR_FILE_FORMAT;
        fault.what = "NNODES: " + std::to_string(read.nnodes) + " instead of " +
                     std::to_string(link.nnodes);
    }
    if (fault.code != KFL_ERROR_NONE) {
        print_fault("Link: ", file, fault);
        return false;
    }
    /* NVARS: 0 reads whatever NNODES says (the writer makes such files): no value backs
     * that node count, so nothing is sized by it and the record delivers no values. */
    read_count(file, "NVARS:", read.nvars, fault);
    if (fault.code != KFL_ERROR_NONE ||
        read_codes(file, read.nvars, available_codes, read.variables, fault) != 0 ||
        read_values(file, read.nvars, read.nnodes, available_values, read.values, fault) != 0) {
        print_fault("", file, fault);
        return false;
    }
    read.valid = true;
    std::swap(link, read);
    return true;
}
