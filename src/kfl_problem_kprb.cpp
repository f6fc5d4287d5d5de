/*
 * kfl_problem_kprb.cpp -- the problem file.  The writer puts every line through the
 * keyword writers into a temporary file beside the target and renames it over the
 * target only after every line was written.  The reader checks the file and its group
 * counts before it changes anything, then searches every keyword from the start of the
 * file, so reading costs about the number of keywords times the file size.
 */
#include "kfl_problem_kprb.h"

#include <cstdio>

#include "kfl_boundary_condition.h"
#include "kfl_error.h"
#include "kfl_initial_condition.h"
#include "kfl_keyword_read.h"
#include "kfl_keyword_write.h"
#include "kfl_material.h"
#include "kfl_problem.h"
#include "kfl_problem_type.h"
#include "kfl_stream.h"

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
    std::string temp;
    if (!kfl_file_create_temp_beside(problem.file_name, temp))
        return KFL_ERROR_FILE_WRITE;
    return kfl_file_replace_with_temp(temp, problem.file_name,
                                      write_problem_lines(problem, temp));
}

/* ---- reading ----------------------------------------------------------------------- */

static bool is_white(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

static long long count_words(const std::string &text)
{
    long long words = 0;
    bool in_word = false;
    for (char c : text) {
        if (is_white(c))
            in_word = false;
        else if (!in_word) {
            in_word = true;
            words++;
        }
    }
    return words;
}

/* The word that follows the first word equal to keyword on that word's own line, or
 * empty when the rest of the line holds none; false when no word equals keyword. */
static bool word_on_keyword_line(const std::string &text, const std::string &keyword,
                                 std::string &value)
{
    size_t at = 0;
    const size_t n = text.size();
    while (at < n) {
        while (at < n && is_white(text[at]))
            at++;
        const size_t start = at;
        while (at < n && !is_white(text[at]))
            at++;
        if (at == start || text.compare(start, at - start, keyword) != 0)
            continue;
        while (at < n && text[at] != '\n' && is_white(text[at]))
            at++;
        const size_t word = at;
        while (at < n && !is_white(text[at]))
            at++;
        value = text.substr(word, at - word);
        return true;
    }
    return false;
}

/* flag := (value is 1) when the keyword is there and its value parses. */
static void read_flag(const std::string &file, const char *keyword, bool &flag)
{
    int value = flag ? 1 : 0;
    kfl_kw_read_int(file, keyword, value);
    flag = value == 1;
}

/* A group count of the file: true with its value in n when the keyword is there and its
 * value parses. */
static bool read_group_count(const std::string &file, const char *keyword, int &n)
{
    int value = 0;
    if (kfl_kw_read_int(file, keyword, value) != KFL_ERROR_NONE)
        return false;
    /* A value that does not parse leaves value 0 untouched; tell it apart from a 0. */
    int probe = -1;
    kfl_kw_read_int(file, keyword, probe);
    if (probe != value)
        return false;
    n = value;
    return true;
}

/* The four counts of the file, in group-kind order, with present[kind] telling which
 * the file gives; 6 when one is negative or together they exceed the file's words. */
static int read_group_counts(const std::string &file, long long words, int counts[4],
                             bool present[4])
{
    static const char *const keywords[4] = {"NP:", "NL:", "NF:", "NB:"};
    long long total = 0;
    for (int kind = 0; kind < 4; kind++) {
        present[kind] = read_group_count(file, keywords[kind], counts[kind]);
        if (!present[kind])
            continue;
        if (counts[kind] < 0)
            return KFL_ERROR_FILE_FORMAT;
        total += counts[kind];
    }
    return total > words ? KFL_ERROR_FILE_FORMAT : KFL_ERROR_NONE;
}

static void read_time_and_solver(KFL_Problem &p, const std::string &file)
{
    read_flag(file, "TIME_SOLVER:", p.time_solver);
    kfl_kw_read_int(file, "NTS:", p.nts);
    kfl_kw_read_double(file, "TSSIZE:", p.tssize);
    kfl_kw_read_double(file, "START_TIME:", p.start_time);
    read_flag(file, "RESTART:", p.restart);
    kfl_kw_read_string(file, "RESTART_FILE:", p.restart_file);
    if (p.restart_file == "null" || p.restart_file == "NULL")
        p.restart_file.clear();
    p.restart_file = kfl_string_replace_char('%', ' ', p.restart_file);
    kfl_kw_read_int(file, "WFREQ:", p.wfreq);
    kfl_kw_read_int(file, "OFREQ_SOLVER:", p.ofreq_solver);
    kfl_kw_read_int(file, "MATRIX_SOLVER:", p.matrix_solver);
    kfl_kw_read_int(file, "NINNER:", p.ninner);
    kfl_kw_read_int(file, "NOUTER:", p.nouter);
    kfl_kw_read_int(file, "NLINER:", p.nliner);
    kfl_kw_read_double(file, "CVAL:", p.cval);
    read_flag(file, "LOG_WRITE:", p.log_write);
}

static void read_radiation(KFL_Problem &p, const std::string &file, const std::string &text)
{
    /* RADIATION is stored directly: reading it does not touch the nonlinear flag. */
    read_flag(file, "RADIATION:", p.radiation);
    read_flag(file, "VISIBILITY:", p.visibility);
    kfl_kw_read_int(file, "HC_RESOLUTION:", p.hc_resolution);
    word_on_keyword_line(text, "VF_FILE:", p.vf_file);
    p.vf_file = kfl_string_replace_char('%', ' ', p.vf_file);
    const int nf = p.face.count;
    kfl_kw_read_int_vector(file, "emitters:", nf, 0, p.emitters);
    kfl_kw_read_int_vector(file, "receivers:", nf, 0, p.receivers);
    kfl_kw_read_double_vector(file, "patch_size:", nf, 0, p.patch_size);
    kfl_kw_read_double_vector(file, "patch_angle:", nf, 0, p.patch_angle);
    kfl_kw_read_double(file, "ATEMP:", p.atemp);
    kfl_kw_read_double_vector(file, "gravity:", 3, 0, p.gravity);
}

/* Every group's three blocks; 6 when a material block holds a bad count, else 0. */
static int read_blocks(KFL_Problem &p, const std::string &file)
{
    int result = KFL_ERROR_NONE;
    for (int kind = 0; kind < 4; kind++) {
        KFL_ProblemGroups &g = groups_of(p, kind);
        for (int i = 0; i < g.count; i++) {
            const std::string suffix = group_suffix(kind, i);
            kfl_bc_read_block(g.bc[i], suffix, file);
            kfl_ic_read_block(g.ic[i], suffix, file);
            if (kfl_material_read_block(g.material[i], suffix, file) == KFL_ERROR_FILE_FORMAT)
                result = KFL_ERROR_FILE_FORMAT;
        }
    }
    return result;
}

int kfl_problem_read(KFL_Problem &problem)
{
    const std::string file = problem.file_name;
    std::string text;
    if (kfl_file_read_all(file, text) != KFL_ERROR_NONE)
        return KFL_ERROR_FILE_READ;
    int counts[4];
    bool present[4];
    if (read_group_counts(file, count_words(text), counts, present) != KFL_ERROR_NONE)
        return KFL_ERROR_FILE_FORMAT;

    kfl_kw_read_string(file, "PROBLEM_NAME:", problem.name);
    kfl_kw_read_int(file, "PROBLEM_TYPE:", problem.type);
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
    read_time_and_solver(problem, file);
    read_radiation(problem, file, text);
    return read_blocks(problem, file);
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
