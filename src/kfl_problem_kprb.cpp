/*
 * kfl_problem_kprb.cpp -- the problem file.  The writer puts every line through the
 * keyword writers into a temporary file beside the target and renames it over the
 * target only after every line was written.  The reader checks the file and its group
 * counts before it changes anything.  It finds the first occurrence of every keyword it
 * needs in two passes over the file's bytes (the settings, then the group blocks once
 * the counts are known) and reads each value with the offset readers from there, which
 * reads what a search from the start of the file for every keyword reads, in time linear
 * in the file size rather than in the number of keywords times the file size.
 */
#include "kfl_problem_kprb.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>
#include <locale>
#include <sstream>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kfl_boundary_condition.h"
#include "kfl_error.h"
#include "kfl_file.h"
#include "kfl_file_replace.h"
#include "kfl_initial_condition.h"
#include "kfl_keyword_check.h"
#include "kfl_keyword_read.h"
#include "kfl_keyword_write.h"
#include "kfl_material.h"
#include "kfl_path.h"
#include "kfl_problem.h"
#include "kfl_problem_type.h"
#include "kfl_string.h"

/* The group kinds in file order with the format of their suffix. */
static const char *const kSuffixFormats[4] = {"POINT_%d:", "LINE_%d:", "FACE_%d:", "BODY_%d:"};

static const KFL_ProblemGroups &groups_of(const KFL_Problem &problem, int kind)
{
    switch (kind) {
    case 0:
        return problem.point;
    case 1:
        return problem.line;
    case 2:
        return problem.face;
    default:
        return problem.body;
    }
}

static KFL_ProblemGroups &groups_of(KFL_Problem &problem, int kind)
{
    return const_cast<KFL_ProblemGroups &>(groups_of((const KFL_Problem &)problem, kind));
}

/* The suffix of group i of a kind, such as "FACE_0:". */
static std::string group_suffix(int kind, int i)
{
    char text[32];
    std::snprintf(text, sizeof text, kSuffixFormats[kind], i);
    return text;
}

/* ---- writing ----------------------------------------------------------------------- */

static void put_blank(KFL_KwLines &w)
{
    kfl_kw_lines_put(w, kfl_kw_write_string, "", "");
}

/* A section title as a comment line between two blank lines. */
static void put_section(KFL_KwLines &w, const char *title)
{
    put_blank(w);
    kfl_kw_lines_put(w, kfl_kw_write_string, "#", title);
    put_blank(w);
}

static void put_time_and_solver(KFL_KwLines &w, const KFL_Problem &p)
{
    put_section(w, "TIME SET-UP");
    kfl_kw_lines_put(w, kfl_kw_write_int, "TIME_SOLVER:", p.time_solver ? 1 : 0);
    kfl_kw_lines_put(w, kfl_kw_write_int, "NTS:", p.nts);
    kfl_kw_lines_put(w, kfl_kw_write_double, "TSSIZE:", p.tssize);
    kfl_kw_lines_put(w, kfl_kw_write_double, "START_TIME:", p.start_time);
    kfl_kw_lines_put(w, kfl_kw_write_int, "RESTART:", p.restart ? 1 : 0);
    kfl_kw_lines_put(w, kfl_kw_write_string, "RESTART_FILE:",
                     p.restart_file.empty() ? std::string("null")
                                            : kfl_string_replace_char(' ', '%', p.restart_file));
    kfl_kw_lines_put(w, kfl_kw_write_int, "WFREQ:", p.wfreq);
    put_section(w, "SOLVER SET-UP");
    kfl_kw_lines_put(w, kfl_kw_write_int, "OFREQ_SOLVER:", p.ofreq_solver);
    kfl_kw_lines_put(w, kfl_kw_write_int, "MATRIX_SOLVER:", p.matrix_solver);
    kfl_kw_lines_put(w, kfl_kw_write_int, "NINNER:", p.ninner);
    kfl_kw_lines_put(w, kfl_kw_write_int, "NOUTER:", p.nouter);
    kfl_kw_lines_put(w, kfl_kw_write_int, "NLINER:", p.nliner);
    kfl_kw_lines_put(w, kfl_kw_write_double, "CVAL:", p.cval);
    kfl_kw_lines_put(w, kfl_kw_write_int, "LOG_WRITE:", p.log_write ? 1 : 0);
}

static void put_mesh_and_radiation(KFL_KwLines &w, const KFL_Problem &p)
{
    put_section(w, "MESH DESCRIPTION");
    kfl_kw_lines_put(w, kfl_kw_write_int, "NP:", p.point.count);
    kfl_kw_lines_put(w, kfl_kw_write_int, "NL:", p.line.count);
    kfl_kw_lines_put(w, kfl_kw_write_int, "NF:", p.face.count);
    kfl_kw_lines_put(w, kfl_kw_write_int, "NB:", p.body.count);
    put_section(w, "RADIATION SET-UP");
    kfl_kw_lines_put(w, kfl_kw_write_int, "RADIATION:", p.radiation ? 1 : 0);
    kfl_kw_lines_put(w, kfl_kw_write_int, "VISIBILITY:", p.visibility ? 1 : 0);
    kfl_kw_lines_put(w, kfl_kw_write_int, "HC_RESOLUTION:", p.hc_resolution);
    kfl_kw_lines_put(w, kfl_kw_write_string, "VF_FILE:",
                     kfl_string_replace_char(' ', '%', p.vf_file));
    kfl_kw_lines_put(w, kfl_kw_write_int_vector, "emitters:", p.emitters);
    kfl_kw_lines_put(w, kfl_kw_write_int_vector, "receivers:", p.receivers);
    kfl_kw_lines_put(w, kfl_kw_write_double_vector, "patch_size:", p.patch_size);
    kfl_kw_lines_put(w, kfl_kw_write_double_vector, "patch_angle:", p.patch_angle);
    kfl_kw_lines_put(w, kfl_kw_write_double, "ATEMP:", p.atemp);
    kfl_kw_lines_put(w, kfl_kw_write_double_vector, "gravity:", p.gravity);
}

/* One section of group blocks: 0 boundary conditions, 1 initial conditions, 2
 * materials.  The condition block writers report no failure of their own; a write
 * that fails inside them fails again at the next line of this writer. */
static void put_blocks(KFL_KwLines &w, const KFL_Problem &p, int section)
{
    for (int kind = 0; kind < 4; kind++) {
        const KFL_ProblemGroups &g = groups_of(p, kind);
        for (int i = 0; i < g.count && w.code == KFL_ERROR_NONE; i++) {
            const std::string suffix = group_suffix(kind, i);
            if (section == 0)
                kfl_bc_write_block(g.bc[i], suffix, 'a', w.file);
            else if (section == 1)
                kfl_ic_write_block(g.ic[i], suffix, 'a', w.file);
            else
                w.code = kfl_material_write_block(g.material[i], suffix, 'a', w.file);
        }
    }
}

static int write_problem_lines(const KFL_Problem &p, const std::string &file)
{
    KFL_KwLines w = {file, kfl_kw_write_string(file, 'w', "!VERSION:", "1.0.0")};
    kfl_kw_lines_put(w, kfl_kw_write_string, "#", "--== Orvix Software - Problem File ==--");
    put_blank(w);
    kfl_kw_lines_put(w, kfl_kw_write_string, "#", "PROBLEM DESCRIPTION");
    kfl_kw_lines_put(w, kfl_kw_write_string, "PROBLEM_NAME:", p.name);
    kfl_kw_lines_put(w, kfl_kw_write_int, "PROBLEM_TYPE:", p.type);
    put_time_and_solver(w, p);
    put_mesh_and_radiation(w, p);
    put_section(w, "BOUNDARY CONDITIONS");
    put_blocks(w, p, 0);
    put_section(w, "INITIAL CONDITIONS");
    put_blocks(w, p, 1);
    put_section(w, "MATERIALS");
    put_blocks(w, p, 2);
    return w.code;
}

int kfl_problem_write(const KFL_Problem &problem)
{
    return kfl_file_write_safely(problem.file_name, [&problem](const std::string &file) {
        return write_problem_lines(problem, file);
    });
}

/* ---- reading ----------------------------------------------------------------------- */

/* The settings' keywords, indexed by the enumeration below them. */
static const char *const kSettingKeywords[] = {
    "PROBLEM_NAME:", "PROBLEM_TYPE:", "NP:", "NL:", "NF:", "NB:", "TIME_SOLVER:", "NTS:",
    "TSSIZE:", "START_TIME:", "RESTART:", "RESTART_FILE:", "WFREQ:", "OFREQ_SOLVER:",
    "MATRIX_SOLVER:", "NINNER:", "NOUTER:", "NLINER:", "CVAL:", "LOG_WRITE:", "RADIATION:",
    "VISIBILITY:", "HC_RESOLUTION:", "emitters:", "receivers:", "patch_size:",
    "patch_angle:", "ATEMP:", "gravity:"};

namespace {

enum {
    K_PROBLEM_NAME, K_PROBLEM_TYPE, K_NP, K_NL, K_NF, K_NB, K_TIME_SOLVER, K_NTS, K_TSSIZE,
    K_START_TIME, K_RESTART, K_RESTART_FILE, K_WFREQ, K_OFREQ_SOLVER, K_MATRIX_SOLVER,
    K_NINNER, K_NOUTER, K_NLINER, K_CVAL, K_LOG_WRITE, K_RADIATION, K_VISIBILITY,
    K_HC_RESOLUTION, K_EMITTERS, K_RECEIVERS, K_PATCH_SIZE, K_PATCH_ANGLE, K_ATEMP,
    K_GRAVITY, K_SETTINGS
};

} // namespace

static_assert(sizeof kSettingKeywords / sizeof kSettingKeywords[0] == K_SETTINGS,
              "one keyword per setting");

/* The keywords of one group's three blocks without the group suffix, in the order in
 * which kfl_bc_read_block_at, kfl_ic_read_block_at and kfl_material_read_block_at take
 * their offsets (kfl_boundary_condition.h, kfl_initial_condition.h, kfl_material.h),
 * with the places where each block's keywords begin. */
namespace {
enum { B_BC = 0, B_IC = 3, B_MATERIAL = 6, B_PROPERTIES = 8 };
} // namespace
static const int kBlockKeywordCount = 9;
static const char *const kBlockKeywords[kBlockKeywordCount] = {
    "KCND_BC_TYPE:", "KCND_BC_values:", "KCND_BC_includ:",
    "KCND_IC_TYPE:", "KCND_IC_values:", "KCND_IC_includ:",
    "KMAT_NAME:",    "KMAT_NPROP:",     "KMAT_properties:"};

namespace {

/* Where the keywords that a read looks for stand in the file, found in one pass, so
 * that each value is read from its keyword's first occurrence without a search from
 * the start of the file for every keyword. */
struct KeywordIndex {
    std::string file;
    std::vector<std::string> keywords;
    std::vector<int> offsets;            /* per keyword, see index_keywords */
    std::vector<long long> words_behind; /* per keyword, words behind its last occurrence */
    long long words = 0;                 /* words of the whole file */
};

} // namespace

static bool is_white(char c)
{
    return c == '\n' || kfl_kw_is_blank((unsigned char)c);
}

/* The next word of bytes from at, as the keyword readers split words: its first byte at
 * start and at behind it; false at the end of bytes.  line_start and comment carry the
 * line across calls (true and false at the start of bytes): comment tells whether the
 * word stands in a comment line, one whose first word begins with "#", and first whether
 * it is its line's first word, the only place where a keyword counts. */
static bool next_word(const std::string &bytes, size_t &at, size_t &start, bool &line_start,
                      bool &comment, bool &first)
{
    const size_t n = bytes.size();
    for (; at < n && is_white(bytes[at]); at++)
        if (bytes[at] == '\n')
            line_start = true;
    if (at == n)
        return false;
    start = at;
    first = line_start;
    if (line_start)
        comment = bytes[at] == '#';
    line_start = false;
    while (at < n && !is_white(bytes[at]))
        at++;
    return true;
}

/* Fills the index of its keywords from one pass over the file's bytes.  A keyword's
 * offset is -1 when no word outside comment lines (lines whose first word begins with
 * "#") equals it; otherwise it is where the offset readers start to reach its first
 * occurrence outside them, as the readers that search from the start of the file find
 * it: the end of the word in front of it, or 0 (a search from the start) when it is the
 * file's first word or the end does not fit an int.  Words are split at the white space
 * of the stream's word extraction, so they are the words that the keyword readers meet;
 * the words of comment lines match no keyword but count in words and words_behind. */
static void index_keywords(const std::string &bytes, KeywordIndex &index)
{
    const size_t count = index.keywords.size();
    /* A keyword listed twice takes the results of its first entry. */
    std::unordered_map<std::string, size_t> entry(count);
    for (size_t k = count; k-- > 0;)
        entry[index.keywords[k]] = k;
    std::vector<int> first(count, -1);
    std::vector<long long> last(count, 0); /* word number of the last occurrence */
    long long words = 0;
    std::string word;
    /* A byte-order mark at the start is stepped over as the readers step over it. */
    size_t at = kfl_kw_bom_length(bytes.data(), bytes.size()), start = 0, word_end = 0;
    bool line_start = true, comment = false, first_word = true;
    while (next_word(bytes, at, start, line_start, comment, first_word)) {
        words++;
        if (comment || !first_word) {
            word_end = at;
            continue;
        }
        word.assign(bytes, start, at - start);
        const auto found = entry.find(word);
        if (found != entry.end()) {
            const size_t k = found->second;
            if (first[k] < 0)
                first[k] = word_end <= (size_t)INT_MAX ? (int)word_end : 0;
            last[k] = words;
        }
        word_end = at;
    }
    index.offsets.resize(count);
    index.words_behind.resize(count);
    for (size_t k = 0; k < count; k++) {
        const size_t e = entry[index.keywords[k]];
        index.offsets[k] = first[e];
        index.words_behind[k] = first[e] < 0 ? 0 : words - last[e];
    }
    index.words = words;
}

/* The offset reader on keyword k of the index.  A keyword known to be absent gives 4
 * and no read, as the search from the start of the file would. */
template <typename Reader, typename... Arguments>
static int read_at(const KeywordIndex &index, int k, Reader reader, Arguments &&...arguments)
{
    if (index.offsets[k] < 0)
        return KFL_ERROR_FLAG_NOT_FOUND;
    return reader(index.offsets[k], index.file, index.keywords[k],
                  std::forward<Arguments>(arguments)...);
}

/* The word that follows the first word equal to keyword outside comment lines on that
 * word's own line, or empty when the rest of the line holds none; false when no word
 * outside comment lines equals keyword.  A "\r" of a "\r\n" line end is white space,
 * so either line end gives the same word. */
static bool word_on_keyword_line(const std::string &text, const std::string &keyword,
                                 std::string &value)
{
    size_t at = kfl_kw_bom_length(text.data(), text.size()), start = 0;
    const size_t n = text.size();
    bool line_start = true, comment = false, first = true;
    while (next_word(text, at, start, line_start, comment, first)) {
        if (comment || !first || text.compare(start, at - start, keyword) != 0)
            continue;
        while (at < n && text[at] != '\n' && is_white(text[at]))
            at++;
        const size_t word = at;
        while (at < n && !is_white(text[at]))
            at++;
        /* A word beginning with "#" starts a comment: the line holds no value. */
        value = text[word] == '#' ? std::string() : text.substr(word, at - word);
        return true;
    }
    return false;
}

/* flag := (value is 1) when the keyword is there and its value parses. */
static void read_flag(const KeywordIndex &index, int k, bool &flag)
{
    int value = flag ? 1 : 0;
    read_at(index, k, kfl_kw_read_int_at, value);
    flag = value == 1;
}

/* A group count of the file: true with its value in n when the keyword is there and its
 * value parses. */
static bool read_group_count(const KeywordIndex &index, int k, int &n)
{
    int value = 0;
    if (read_at(index, k, kfl_kw_read_int_at, value) != KFL_ERROR_NONE)
        return false;
    /* A value that does not parse leaves value 0 untouched; tell it apart from a 0. */
    int probe = -1;
    read_at(index, k, kfl_kw_read_int_at, probe);
    if (probe != value)
        return false;
    n = value;
    return true;
}

/* The four counts of the file, in group-kind order, with present[kind] telling which
 * the file gives; 6 when one is negative or together they exceed the file's words. */
static int read_group_counts(const KeywordIndex &index, int counts[4], bool present[4])
{
    static const int keywords[4] = {K_NP, K_NL, K_NF, K_NB};
    long long total = 0;
    for (int kind = 0; kind < 4; kind++) {
        present[kind] = read_group_count(index, keywords[kind], counts[kind]);
        if (!present[kind])
            continue;
        if (counts[kind] < 0)
            return KFL_ERROR_FILE_FORMAT;
        total += counts[kind];
    }
    return total > index.words ? KFL_ERROR_FILE_FORMAT : KFL_ERROR_NONE;
}

static void read_time_and_solver(KFL_Problem &p, const KeywordIndex &index)
{
    read_flag(index, K_TIME_SOLVER, p.time_solver);
    read_at(index, K_NTS, kfl_kw_read_int_at, p.nts);
    read_at(index, K_TSSIZE, kfl_kw_read_double_at, p.tssize);
    read_at(index, K_START_TIME, kfl_kw_read_double_at, p.start_time);
    read_flag(index, K_RESTART, p.restart);
    read_at(index, K_RESTART_FILE, kfl_kw_read_string_at, p.restart_file);
    if (p.restart_file == "null" || p.restart_file == "NULL")
        p.restart_file.clear();
    p.restart_file = kfl_string_replace_char('%', ' ', p.restart_file);
    read_at(index, K_WFREQ, kfl_kw_read_int_at, p.wfreq);
    read_at(index, K_OFREQ_SOLVER, kfl_kw_read_int_at, p.ofreq_solver);
    read_at(index, K_MATRIX_SOLVER, kfl_kw_read_int_at, p.matrix_solver);
    read_at(index, K_NINNER, kfl_kw_read_int_at, p.ninner);
    read_at(index, K_NOUTER, kfl_kw_read_int_at, p.nouter);
    read_at(index, K_NLINER, kfl_kw_read_int_at, p.nliner);
    read_at(index, K_CVAL, kfl_kw_read_double_at, p.cval);
    read_flag(index, K_LOG_WRITE, p.log_write);
}

/* True when word is a whole finite number in the classic locale. */
static bool is_finite_number(const std::string &word)
{
    std::istringstream in(word);
    in.imbue(std::locale::classic());
    double value = 0.0;
    if (!(in >> value) || !std::isfinite(value))
        return false;
    return in.peek() == std::char_traits<char>::eof();
}

/* Reads one per-face-group list of doubles; a word there that is not a finite number
 * (a value the reader drops, or one it takes as not finite) is a fault naming it, the
 * word taken where the list reader looked for the value.  An entry without a word (the
 * list ends early, at the next keyword) stays 0, as the list reader leaves it. */
static bool read_finite_list(const KeywordIndex &index, int k, int nf, KGL_Vector &list,
                             std::string &fault)
{
    KGL_Vector read(nf);
    for (int i = 0; i < read.count; i++)
        read[i] = std::numeric_limits<double>::quiet_NaN();
    if (read_at(index, k, kfl_kw_read_double_vector_at, nf, 0, read) != KFL_ERROR_NONE)
        return true;
    KGL_StringVector words;
    bool listed = false;
    for (int i = 0; i < read.count; i++) {
        if (std::isfinite(read[i]))
            continue;
        if (!listed)
            read_at(index, k, kfl_kw_read_value_words_at, nf, 0, words);
        listed = true;
        const std::string word = i < words.count ? words[i] : "";
        const bool keyword = !word.empty() && word.back() == ':';
        if (!word.empty() && !keyword && !is_finite_number(word)) {
            const std::string keyword = index.keywords[(size_t)k];
            fault = keyword.substr(0, keyword.size() - 1) + " value " + std::to_string(i + 1) +
                    " \"" + word + "\" is not a finite number";
            return false;
        }
        /* What the list reader leaves: the old value at a kept length, else 0. */
        read[i] = list.count == nf ? list[i] : 0.0;
    }
    list = read;
    return true;
}

/* HC_RESOLUTION; a word there that does not read as an int is a fault naming it. */
static bool read_resolution(const KeywordIndex &index, KFL_Problem &p, std::string &fault)
{
    int value = 0, probe = -1;
    if (read_at(index, K_HC_RESOLUTION, kfl_kw_read_int_at, value) != KFL_ERROR_NONE)
        return true;
    read_at(index, K_HC_RESOLUTION, kfl_kw_read_int_at, probe);
    if (probe == value) {
        p.hc_resolution = value;
        return true;
    }
    std::string word;
    read_at(index, K_HC_RESOLUTION, kfl_kw_read_string_at, word);
    if (word.empty())
        return true;
    fault = "HC_RESOLUTION \"" + word + "\" is not an integer in the int range";
    return false;
}

static bool read_radiation(KFL_Problem &p, const KeywordIndex &index, const std::string &bytes,
                           std::string &fault)
{
    /* RADIATION is stored directly: reading it does not touch the nonlinear flag. */
    read_flag(index, K_RADIATION, p.radiation);
    read_flag(index, K_VISIBILITY, p.visibility);
    if (!read_resolution(index, p, fault))
        return false;
    word_on_keyword_line(bytes, "VF_FILE:", p.vf_file);
    p.vf_file = kfl_string_replace_char('%', ' ', p.vf_file);
    const int nf = p.face.count;
    read_at(index, K_EMITTERS, kfl_kw_read_int_vector_at, nf, 0, p.emitters);
    read_at(index, K_RECEIVERS, kfl_kw_read_int_vector_at, nf, 0, p.receivers);
    if (!read_finite_list(index, K_PATCH_SIZE, nf, p.patch_size, fault) ||
        !read_finite_list(index, K_PATCH_ANGLE, nf, p.patch_angle, fault))
        return false;
    read_at(index, K_ATEMP, kfl_kw_read_double_at, p.atemp);
    read_at(index, K_GRAVITY, kfl_kw_read_double_vector_at, 3, 0, p.gravity);
    return true;
}

/* The index of every group's block keywords, kBlockKeywordCount per group, the groups in
 * file order (point, line, face and body groups). */
static void index_blocks(const KFL_Problem &p, const std::string &bytes, KeywordIndex &index)
{
    for (int kind = 0; kind < 4; kind++) {
        const int count = groups_of(p, kind).count;
        for (int i = 0; i < count; i++) {
            const std::string suffix = group_suffix(kind, i);
            for (const char *keyword : kBlockKeywords)
                index.keywords.push_back(keyword + suffix);
        }
    }
    index_keywords(bytes, index);
}

/* The fault of a material block the reader refused: the first property whose value
 * word is not a finite number, else its property count.  Names and values are the words
 * where the value list reader looks for the values. */
static std::string material_fault(const std::string &file, const std::string &suffix,
                                  const int offsets[3])
{
    const std::string properties = "KMAT_properties:" + suffix;
    std::string name;
    int n = 0;
    if (offsets[0] >= 0)
        kfl_kw_read_string_at(offsets[0], file, "KMAT_NAME:" + suffix, name);
    if (offsets[1] >= 0)
        kfl_kw_read_int_at(offsets[1], file, "KMAT_NPROP:" + suffix, n);
    const std::string material = " (material \"" + name + "\")";
    /* The keywords as the user reads them, without the suffix's closing colon. */
    const std::string shown = suffix.empty() || suffix.back() != ':'
                                  ? suffix
                                  : suffix.substr(0, suffix.size() - 1);
    KGL_StringVector names, values;
    if (n > 0 && offsets[2] >= 0 &&
        kfl_kw_read_value_words_at(offsets[2], file, properties, n, 0, names) == KFL_ERROR_NONE &&
        kfl_kw_read_value_words_at(offsets[2], file, properties, n, 1, values) == KFL_ERROR_NONE)
        for (int i = 0; i < values.count && i < names.count; i++)
            if (!is_finite_number(values[i]))
                return "KMAT_properties:" + shown + material + " holds the value \"" + values[i] + "\" of " +
                       names[i] + ", which is not a finite number";
    return "KMAT_NPROP:" + shown + material + " gives a property count that its block "
           "does not hold";
}

/* Every group's three blocks; 6 when a material block holds a bad count or value (with
 * the first one's fault), else 0. */
static int read_blocks(KFL_Problem &p, const KeywordIndex &index, std::string &fault)
{
    int result = KFL_ERROR_NONE;
    size_t at = 0; /* the group's first keyword in the index */
    for (int kind = 0; kind < 4; kind++) {
        KFL_ProblemGroups &g = groups_of(p, kind);
        for (int i = 0; i < g.count; i++, at += kBlockKeywordCount) {
            const std::string suffix = group_suffix(kind, i);
            const int *offsets = &index.offsets[at];
            kfl_bc_read_block_at(g.bc[i], suffix, index.file, offsets + B_BC);
            kfl_ic_read_block_at(g.ic[i], suffix, index.file, offsets + B_IC);
            if (kfl_material_read_block_at(g.material[i], suffix, index.file,
                                           offsets + B_MATERIAL,
                                           index.words_behind[at + B_PROPERTIES]) ==
                KFL_ERROR_FILE_FORMAT) {
                if (result == KFL_ERROR_NONE)
                    fault = material_fault(index.file, suffix, offsets + B_MATERIAL);
                result = KFL_ERROR_FILE_FORMAT;
            }
        }
    }
    return result;
}

int kfl_problem_read(KFL_Problem &problem)
{
    std::string fault;
    return kfl_problem_read(problem, fault);
}

int kfl_problem_read(KFL_Problem &problem, std::string &fault)
{
    fault.clear();
    const std::string file = problem.file_name;
    std::string bytes;
    if (!kfl_file_read_bytes(file, bytes))
        return KFL_ERROR_FILE_READ;
    KeywordIndex settings;
    settings.file = file;
    settings.keywords.assign(kSettingKeywords, kSettingKeywords + K_SETTINGS);
    index_keywords(bytes, settings);
    int counts[4];
    bool present[4];
    if (read_group_counts(settings, counts, present) != KFL_ERROR_NONE)
        return KFL_ERROR_FILE_FORMAT;

    read_at(settings, K_PROBLEM_NAME, kfl_kw_read_string_at, problem.name);
    read_at(settings, K_PROBLEM_TYPE, kfl_kw_read_int_at, problem.type);
    if (present[0])
        kfl_problem_set_np(problem, counts[0]);
    if (present[1])
        kfl_problem_set_nl(problem, counts[1]);
    if (present[2])
        kfl_problem_set_nf(problem, counts[2]);
    if (present[3])
        kfl_problem_set_nb(problem, counts[3]);
    /* After the counts, so that the type's default material reaches every group. */
    kfl_problem_set_type(problem, problem.type);
    read_time_and_solver(problem, settings);
    if (!read_radiation(problem, settings, bytes, fault))
        return KFL_ERROR_FILE_FORMAT;
    /* The counts are known now; they were checked against the file's words above, so
     * the block index is no larger than the file allows (or the record already held
     * that many groups). */
    KeywordIndex blocks;
    blocks.file = file;
    index_blocks(problem, bytes, blocks);
    return read_blocks(problem, blocks, fault);
}

bool kfl_problem_locate_int_setting(const std::string &bytes, const std::string &keyword,
                                    KFL_KwValuePlace &place)
{
    place = KFL_KwValuePlace();
    KeywordIndex settings;
    settings.keywords.assign(kSettingKeywords, kSettingKeywords + K_SETTINGS);
    int k = 0;
    while (k < K_SETTINGS && keyword != kSettingKeywords[k])
        k++;
    if (k == K_SETTINGS)
        return false;
    index_keywords(bytes, settings);
    if (settings.offsets[k] < 0)
        return false;
    std::istringstream in(bytes);
    return kfl_kw_locate_int_at(settings.offsets[k], in, keyword, place);
}

/* ---- view-factor path -------------------------------------------------------------- */

static bool is_missing(const std::string &part)
{
    return part.empty() || part == " ";
}

void kfl_problem_vf_file_path(KFL_Problem &problem, const std::string &default_directory)
{
    const std::string vf = problem.vf_file;
    const std::string base = kfl_path_stem(vf);
    std::string directory, name, extension;
    if (base == "VIEW_FACTORS_DEFAULT_FILE" || base == "vf_default") {
        const std::string own_directory = kfl_path_directory(problem.file_name);
        const std::string own_stem = kfl_path_stem(problem.file_name);
        directory = is_missing(own_directory) ? default_directory : own_directory;
        name = is_missing(own_stem) ? std::string("vf_default") : own_stem;
        extension = "kvfm";
    } else {
        const std::string own_directory = kfl_path_directory(vf);
        const std::string own_extension = kfl_path_extension(vf);
        directory = is_missing(own_directory) ? default_directory : own_directory;
        name = base;
        extension = is_missing(own_extension) ? std::string("kvfm") : own_extension;
    }
    std::string path = name + "." + extension;
    if (!directory.empty())
        path = (directory[directory.size() - 1] == '/' ? directory : directory + "/") + path;
    problem.vf_file = path;
}
