/*
 * calmor_problem_visibility.cpp -- the VISIBILITY edit of a problem file, the path of
 * the run's view-factor file and the check of what lies there.
 */
#include "calmor_problem_visibility.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "kfl_boundary_condition.h"
#include "kfl_error.h"
#include "kfl_file.h"
#include "kfl_file_replace.h"
#include "kfl_initial_condition.h"
#include "kfl_keyword_read.h"
#include "kfl_kvfm.h"
#include "kfl_material.h"
#include "kfl_path.h"
#include "kfl_problem.h"
#include "kfl_problem_kprb.h"

// The colon belongs to the keyword: it is looked up with it and written back with it.
static const char *const kVisibilityKeyword = "VISIBILITY:";

/* The line end of the file: "\r\n" when its first line end is one. */
static std::string line_end_of(const std::string &text)
{
    // Only the first line end decides. Text without a newline, or whose newline is its first
    // character, gets "\n"; "A\r\nB\n" gives "\r\n".
    const size_t first_eol = text.find('\n');
    const bool crlf = first_eol != std::string::npos && first_eol > 0 && text[first_eol - 1] == '\r';
    return crlf ? "\r\n" : "\n";
}

// Three cases: an integer read behind the keyword is replaced in place, a keyword with no integer
// gets the value inserted right after it, and a file without the keyword gets a new last line.
std::string calmor_problem_text_set_visibility(const std::string &text, int value)
{
    const std::string number = std::to_string(value);
    KFL_KwValuePlace place;
    std::string out = text;
    if (kfl_problem_locate_int_setting(text, kVisibilityKeyword, place)) {
        // The span from value_begin to value_end is the whole word the reader took, so
        // "VISIBILITY: 1.0" with value 0 becomes "VISIBILITY: 0".
        if (place.value_begin >= 0)
            return out.replace((size_t)place.value_begin,
                               (size_t)(place.value_end - place.value_begin), number);
        /* Whatever follows reads as no integer (it may be the next keyword): the new
         * value goes on the keyword's own line, in front of it. */
        return out.insert((size_t)place.keyword_end, " " + number);
    }
    /* At the end, so that no keyword is parted from a value on a later line. */
    const std::string eol = line_end_of(text);
    // A last line without a line end gets one first, so the new keyword starts its own line; empty
    // text gets none and is just the new line.
    if (!out.empty() && out.back() != '\n')
        out += eol;
    return out + kVisibilityKeyword + " " + number + eol;
}

/* ---- comparison of two problem records ------------------------------------------------ */

static bool same_double(double a, double b)
{
    // NaN is counted equal to NaN, so two records holding NaN in the same place do not differ; +0
    // and -0 compare equal.
    return a == b || (std::isnan(a) && std::isnan(b));
}

template <typename Vector>
static bool same_list(const Vector &a, const Vector &b)
{
    // Counts first, so lists of different length differ without reading past the shorter one.
    if (a.count != b.count)
        return false;
    for (int i = 0; i < a.count; i++)
        if (!(a[i] == b[i]))
            return false;
    return true;
}

// The overload for real vectors compares elements with same_double, so NaN entries match.
static bool same_list(const KGL_Vector &a, const KGL_Vector &b)
{
    if (a.count != b.count)
        return false;
    for (int i = 0; i < a.count; i++)
        if (!same_double(a[i], b[i]))
            return false;
    return true;
}

static bool same_condition(const KFL_Condition &a, const KFL_Condition &b)
{
    // The mask is not part of the condition; group_difference compares it beside this call for
    // boundary conditions.
    return a.type == b.type && a.count == b.count && a.name == b.name &&
           same_list(a.flags, b.flags) && same_list(a.include, b.include) &&
           same_list(a.variables, b.variables) && same_list(a.names, b.names) &&
           same_list(a.units, b.units) && same_list(a.values, b.values);
}

static bool same_material(const KFL_Material &a, const KFL_Material &b)
{
    return same_list(a.property_names, b.property_names) &&
           same_list(a.property_values, b.property_values) &&
           same_list(a.property_units, b.property_units) && a.file_name == b.file_name &&
           a.name == b.name && a.type == b.type && a.comment == b.comment &&
           a.vendor == b.vendor;
}

/* The first group block of a kind that differs, as "FACE_2: boundary condition". */
static std::string group_difference(const KFL_ProblemGroups &a, const KFL_ProblemGroups &b,
                                    const char *kind)
{
    // The count is checked before any group, so a changed count is reported without naming a
    // group; group names count from 0, as "FACE_0".
    if (a.count != b.count)
        return std::string("the number of ") + kind + " groups";
    for (int i = 0; i < a.count; i++) {
        const std::string group = kind + std::string("_") + std::to_string(i) + ":";
        if (!same_condition(a.bc[i].condition, b.bc[i].condition) || a.bc[i].mask != b.bc[i].mask)
            return group + " boundary condition";
        if (!same_condition(a.ic[i].condition, b.ic[i].condition))
            return group + " initial condition";
        if (!same_material(a.material[i], b.material[i]))
            return group + " material";
    }
    return "";
}

// All entries are evaluated at once; the table's order only decides which differing setting is
// named first.
std::string calmor_problem_difference(const KFL_Problem &a, const KFL_Problem &b)
{
    const struct {
        const char *name;
        bool same;
    } settings[] = {
        {"PROBLEM_NAME", a.name == b.name},
        {"PROBLEM_TYPE", a.type == b.type && a.type_flag == b.type_flag &&
                             a.nonlinear == b.nonlinear && same_material(a.material, b.material)},
        {"TIME_SOLVER", a.time_solver == b.time_solver},
        {"NTS", a.nts == b.nts},
        {"TSSIZE", same_double(a.tssize, b.tssize)},
        {"START_TIME", same_double(a.start_time, b.start_time)},
        {"RESTART", a.restart == b.restart},
        {"RESTART_FILE", a.restart_file == b.restart_file},
        {"WFREQ", a.wfreq == b.wfreq},
        {"OFREQ_SOLVER", a.ofreq_solver == b.ofreq_solver},
        {"MATRIX_SOLVER", a.matrix_solver == b.matrix_solver},
        {"NINNER", a.ninner == b.ninner},
        {"NOUTER", a.nouter == b.nouter},
        {"NLINER", a.nliner == b.nliner},
        {"CVAL", same_double(a.cval, b.cval)},
        {"LOG_WRITE", a.log_write == b.log_write},
        {"RADIATION", a.radiation == b.radiation},
        {"VISIBILITY", a.visibility == b.visibility},
        {"HC_RESOLUTION", a.hc_resolution == b.hc_resolution},
        {"VF_FILE", a.vf_file == b.vf_file},
        {"emitters", same_list(a.emitters, b.emitters)},
        {"receivers", same_list(a.receivers, b.receivers)},
        {"patch_size", same_list(a.patch_size, b.patch_size)},
        {"patch_angle", same_list(a.patch_angle, b.patch_angle)},
        {"ATEMP", same_double(a.atemp, b.atemp)},
        {"gravity", same_list(a.gravity, b.gravity)},
    };
    for (const auto &s : settings)
        if (!s.same)
            return s.name;
    // References to the records' group blocks, taken in the order POINT, LINE, FACE, BODY, which
    // is the order differences are reported.
    const struct {
        const KFL_ProblemGroups &a, &b;
        const char *kind;
    } kinds[] = {{a.point, b.point, "POINT"}, {a.line, b.line, "LINE"},
                 {a.face, b.face, "FACE"}, {a.body, b.body, "BODY"}};
    for (const auto &k : kinds) {
        const std::string difference = group_difference(k.a, k.b, k.kind);
        if (!difference.empty())
            return difference;
    }
    return "";
}

/* ---- the file rewrite ------------------------------------------------------------------ */

/* The record that the problem reader reads from file, with its result in code. */
static KFL_Problem read_record(const std::string &file, int &code)
{
    // The record comes back even when the read fails; the caller compares the codes of the two
    // reads as well as the records.
    KFL_Problem problem = kfl_problem_init();
    kfl_problem_set_file_name(problem, file);
    code = kfl_problem_read(problem);
    return problem;
}

static int write_bytes(const std::string &file, const std::string &bytes)
{
    // Binary mode writes the bytes as they are, so "\r\n" line ends are not changed; a failing
    // fclose also counts, since buffered bytes are written then.
    FILE *out = std::fopen(file.c_str(), "wb");
    if (out == nullptr)
        return KFL_ERROR_FILE_WRITE;
    int code = KFL_ERROR_NONE;
    if (std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size())
        code = KFL_ERROR_FILE_WRITE;
    if (std::fclose(out) != 0)
        code = KFL_ERROR_FILE_WRITE;
    return code;
}

int calmor_problem_file_set_visibility(const std::string &path, int value, std::string &fault)
{
    // Cleared so a fault from an earlier call never survives a success.
    fault.clear();
    std::string bytes;
    // The bytes are read before anything is written, so a file that cannot be read stays as it is.
    if (!kfl_file_read_bytes(path, bytes))
        return KFL_ERROR_FILE_READ;
    int before_code = 0;
    // The record expected after the edit: the old file as read, with visibility set true only for
    // value 1 and false for any other value.
    KFL_Problem expected = read_record(path, before_code);
    kfl_problem_set_visibility(expected, value == 1);
    const std::string edited = calmor_problem_text_set_visibility(bytes, value);
    // Any code other than KFL_ERROR_NONE from this check leaves the old file in place.
    return kfl_file_write_safely(path, [&](const std::string &temp) {
        const int code = write_bytes(temp, edited);
        if (code != KFL_ERROR_NONE)
            return code;
        /* The new file must read as the old one with the new VISIBILITY, else the old
         * one stays. */
        int after_code = 0;
        KFL_Problem after = read_record(temp, after_code);
        // The read-back record takes the real path instead of the temporary one.
        kfl_problem_set_file_name(after, path);
        // The reader's result codes must match, so an old file that read with an error must read
        // with the same error after the edit.
        if (after_code != before_code)
            fault = "the rewritten file would not read as the old one";
        else if (after.visibility != (value == 1))
            fault = "the rewritten file would not read VISIBILITY as " + std::to_string(value);
        else if (!(fault = calmor_problem_difference(expected, after)).empty())
            fault = "the rewritten file would read " + fault + " differently";
        return fault.empty() ? KFL_ERROR_NONE : KFL_ERROR_FILE_FORMAT;
    });
}

/* A path part that kfl_problem_vf_file_path counts as missing. */
static bool is_missing(const std::string &part)
{
    // An empty part or a single space.
    return part.empty() || part == " ";
}

static bool is_absolute(const std::string &path)
{
    // Only a leading slash or backslash counts; a drive-letter path such as "C:/x" is taken as
    // relative.
    return !path.empty() && (path[0] == '/' || path[0] == '\\');
}

std::string calmor_view_factor_path(const KFL_Problem &problem)
{
    const std::string problem_dir = kfl_path_directory(problem.file_name);
    // The resolver writes into the record it is given, so it works on a copy and problem stays
    // untouched.
    KFL_Problem copy = kfl_problem_copy(problem);
    kfl_problem_vf_file_path(copy, problem_dir);
    std::string path = kfl_problem_get_vf_file(copy);
    const std::string stem = kfl_path_stem(problem.vf_file);
    // Either default stem means VF_FILE names no file of the user's, so no directory of its own is
    // added.
    const bool default_name = stem == "VIEW_FACTORS_DEFAULT_FILE" || stem == "vf_default";
    const std::string vf_dir = kfl_path_directory(problem.vf_file);
    /* A directory written in VF_FILE is the user's, relative to the problem file. */
    if (!default_name && !is_missing(vf_dir) && !is_absolute(vf_dir) && !problem_dir.empty())
        path = problem_dir + "/" + path;
    return path;
}

std::string calmor_view_factor_file_refusal(const std::string &path)
{
    /* The file is replaced whole once the factors are computed: a file of another kind
     * would be lost, a damaged .kvfm only recomputed. */
    if (kfl_kvfm_header(path) != KFL_KVFM_HEADER_FOREIGN)
        return "";
    // The message ends in a line end and quotes the path as the run names it.
    return "the view-factor file \"" + path +
           "\" exists and is not a view-factor file; name another file or remove it\n";
}
