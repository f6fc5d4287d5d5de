/*
 * calmor_problem_visibility.cpp -- the VISIBILITY edit of a problem file and the path
 * of the run's view-factor file.
 */
#include "calmor_problem_visibility.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "kfl_error.h"
#include "kfl_file.h"
#include "kfl_file_replace.h"
#include "kfl_path.h"
#include "kfl_problem.h"
#include "kfl_problem_kprb.h"

static const char *const kVisibilityKeyword = "VISIBILITY:";
static const char *const kRadiationKeyword = "RADIATION:";

/* The white space of the readers' word extraction in the classic locale. */
static bool is_white(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

/* Where the first word equal to keyword ends, or npos when no word equals it. */
static size_t first_word_end(const std::string &text, const std::string &keyword)
{
    size_t at = 0;
    const size_t n = text.size();
    while (at < n) {
        while (at < n && is_white(text[at]))
            at++;
        const size_t start = at;
        while (at < n && !is_white(text[at]))
            at++;
        if (at > start && text.compare(start, at - start, keyword) == 0)
            return at;
    }
    return std::string::npos;
}

/* From behind a keyword, the start of the word that a scalar reader reads: it skips
 * lines whose rest is empty or a comment (after blanks, which are spaces only), then
 * any white space.  npos when the text ends first. */
static size_t value_word_start(const std::string &text, size_t at)
{
    const size_t n = text.size();
    for (;;) {
        while (at < n && text[at] == ' ')
            at++;
        const bool line_end =
            at < n && (text[at] == '\n' || (text[at] == '\r' && at + 1 < n && text[at + 1] == '\n'));
        if (at < n && (text[at] == '#' || line_end)) {
            const size_t eol = text.find('\n', at);
            if (eol == std::string::npos)
                return std::string::npos;
            at = eol + 1;
            continue;
        }
        break;
    }
    while (at < n && is_white(text[at]))
        at++;
    return at < n ? at : std::string::npos;
}

/* The length of the integer that a stream extraction reads at the start of the word at
 * text[at]: an optional sign and the digits behind it; 0 when it reads none. */
static size_t integer_prefix(const std::string &text, size_t at)
{
    size_t k = at;
    if (k < text.size() && (text[k] == '+' || text[k] == '-'))
        k++;
    const size_t digits = k;
    while (k < text.size() && text[k] >= '0' && text[k] <= '9')
        k++;
    return k > digits ? k - at : 0;
}

std::string calmor_problem_text_set_visibility(const std::string &text, int value)
{
    const std::string number = std::to_string(value);
    const size_t keyword_end = first_word_end(text, kVisibilityKeyword);
    if (keyword_end != std::string::npos) {
        const size_t word = value_word_start(text, keyword_end);
        if (word == std::string::npos)
            return text.substr(0, keyword_end) + " " + number + text.substr(keyword_end);
        size_t length = integer_prefix(text, word);
        if (length == 0)
            while (word + length < text.size() && !is_white(text[word + length]))
                length++;
        std::string out = text;
        out.replace(word, length, number);
        return out;
    }
    const size_t first_eol = text.find('\n');
    const bool crlf = first_eol != std::string::npos && first_eol > 0 && text[first_eol - 1] == '\r';
    const std::string eol = crlf ? "\r\n" : "\n";
    const std::string line = std::string(kVisibilityKeyword) + " " + number + eol;
    const size_t radiation_end = first_word_end(text, kRadiationKeyword);
    if (radiation_end != std::string::npos) {
        const size_t line_end = text.find('\n', radiation_end);
        if (line_end != std::string::npos)
            return text.substr(0, line_end + 1) + line + text.substr(line_end + 1);
    }
    if (text.empty() || text.back() == '\n')
        return text + line;
    return text + eol + line;
}

int calmor_problem_file_set_visibility(const std::string &path, int value)
{
    std::string bytes;
    if (!kfl_file_read_bytes(path, bytes))
        return KFL_ERROR_FILE_READ;
    const std::string edited = calmor_problem_text_set_visibility(bytes, value);
    std::string temp;
    if (!kfl_file_create_temp_beside(path, temp))
        return KFL_ERROR_FILE_WRITE;
    int code = KFL_ERROR_NONE;
    FILE *out = std::fopen(temp.c_str(), "wb");
    if (out == nullptr) {
        code = KFL_ERROR_FILE_WRITE;
    } else {
        if (std::fwrite(edited.data(), 1, edited.size(), out) != edited.size())
            code = KFL_ERROR_FILE_WRITE;
        if (std::fclose(out) != 0)
            code = KFL_ERROR_FILE_WRITE;
    }
    return kfl_file_replace_with_temp(temp, path, code);
}

/* A path part that kfl_problem_vf_file_path counts as missing. */
static bool is_missing(const std::string &part)
{
    return part.empty() || part == " ";
}

static bool is_absolute(const std::string &path)
{
    return !path.empty() && (path[0] == '/' || path[0] == '\\');
}

std::string calmor_view_factor_path(const KFL_Problem &problem)
{
    const std::string problem_dir = kfl_path_directory(problem.file_name);
    KFL_Problem copy = kfl_problem_copy(problem);
    kfl_problem_vf_file_path(copy, problem_dir);
    std::string path = kfl_problem_get_vf_file(copy);
    const std::string stem = kfl_path_stem(problem.vf_file);
    const bool default_name = stem == "VIEW_FACTORS_DEFAULT_FILE" || stem == "vf_default";
    const std::string vf_dir = kfl_path_directory(problem.vf_file);
    /* A directory written in VF_FILE is the user's, relative to the problem file. */
    if (!default_name && !is_missing(vf_dir) && !is_absolute(vf_dir) && !problem_dir.empty())
        path = problem_dir + "/" + path;
    return path;
}

/* The absolute, normal form of a path, resolving symbolic links as far as it exists. */
static std::string normal_form(const std::string &path)
{
    std::error_code error;
    std::filesystem::path p = std::filesystem::absolute(path, error);
    if (error)
        return path;
    std::filesystem::path canonical = std::filesystem::weakly_canonical(p, error);
    if (error)
        return p.lexically_normal().string();
    return canonical.string();
}

bool calmor_same_file(const std::string &a, const std::string &b)
{
    if (a.empty() || b.empty())
        return false;
    return normal_form(a) == normal_form(b);
}
