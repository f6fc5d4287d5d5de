/*
 * kfl_results.cpp -- the results record, its file and the per-time-step files.  The
 * reader works on a private copy of the record and hands it over only when the whole
 * file was valid, so a failed read leaves the caller's record as it was.  The writer
 * writes beside the target and renames over it.  Both take time linear in the file
 * size: the reader makes a fixed number of passes (one word count, one search per
 * keyword, one pass over the node values) and the writer one.
 */
#include "kfl_results.h"

#include <climits>
#include <cstdio>
#include <locale>
#include <sstream>
#include <utility>

#include "kfl_error.h"
#include "kfl_file_replace.h"
#include "kfl_keyword_check.h"
#include "kfl_keyword_read.h"
#include "kfl_keyword_write.h"
#include "kfl_path.h"
#include "kfl_string.h"
#include "kfl_variable_type.h"

/* ---- variable lists of the result types -------------------------------------------- */

static const int kHeatTransferCodes[] = {
    KFL_VARIABLE_TEMPERATURE, KFL_VARIABLE_HEAT_FLUX_X, KFL_VARIABLE_HEAT_FLUX_Y,
    KFL_VARIABLE_HEAT_FLUX_Z, KFL_VARIABLE_CONVECTIVE_HEAT_FLUX, KFL_VARIABLE_RADIATIVE_HEAT_FLUX};
static const int kStressStrainCodes[] = {
    KFL_VARIABLE_DISPLACEMENT_X, KFL_VARIABLE_DISPLACEMENT_Y, KFL_VARIABLE_DISPLACEMENT_Z,
    KFL_VARIABLE_VON_MISES_STRESS, KFL_VARIABLE_STRESS_X, KFL_VARIABLE_STRESS_Y,
    KFL_VARIABLE_STRESS_Z, KFL_VARIABLE_STRESS_XY, KFL_VARIABLE_STRESS_XZ,
    KFL_VARIABLE_STRESS_YZ, KFL_VARIABLE_FORCE_X, KFL_VARIABLE_FORCE_Y, KFL_VARIABLE_FORCE_Z};
static const int kPorousFlowCodes[] = {
    KFL_VARIABLE_PRESSURE, KFL_VARIABLE_VELOCITY_X, KFL_VARIABLE_VELOCITY_Y,
    KFL_VARIABLE_VELOCITY_Z, KFL_VARIABLE_MASS_FLOW_X, KFL_VARIABLE_MASS_FLOW_Y,
    KFL_VARIABLE_MASS_FLOW_Z};
static const int kIncompressibleFlowCodes[] = {
    KFL_VARIABLE_PRESSURE, KFL_VARIABLE_VELOCITY_X, KFL_VARIABLE_VELOCITY_Y,
    KFL_VARIABLE_VELOCITY_Z, KFL_VARIABLE_STRESS_X, KFL_VARIABLE_STRESS_Y,
    KFL_VARIABLE_STRESS_Z};

template <size_t N>
static int count_of(const int (&)[N])
{
    return (int)N;
}

namespace {

/* The code lists of the types 0 to 3. */
static const struct {
    const int *codes;
    int count;
} kTypeLists[4] = {
    {kHeatTransferCodes, count_of(kHeatTransferCodes)},
    {kStressStrainCodes, count_of(kStressStrainCodes)},
    {kPorousFlowCodes, count_of(kPorousFlowCodes)},
    {kIncompressibleFlowCodes, count_of(kIncompressibleFlowCodes)},
};

} // namespace

/* The code list of a type 0 to 3 with its length in count; null for any other type. */
static const int *type_codes(int type, int &count)
{
    if (type < 0 || type > 3) {
        count = 0;
        return nullptr;
    }
    count = kTypeLists[type].count;
    return kTypeLists[type].codes;
}

/* ---- record helpers ---------------------------------------------------------------- */

/* The first position of code in the variable list, or -1. */
static int variable_index(const KFL_Results &r, int code)
{
    for (int i = 0; i < r.nvars && i < r.variables.count; i++)
        if (r.variables[i] == code)
            return i;
    return -1;
}

static void recount_computed(KFL_Results &r)
{
    int n = 0;
    for (int i = 0; i < r.cvalues.count; i++)
        if (r.cvalues[i] == 1)
            n++;
    r.ncomputed = n;
}

/* True when node values may be stored for the variable at position i. */
static bool accepts_values(const KFL_Results &r, int i)
{
    return r.computed && i >= 0 && r.cvalues[i] == 1;
}

/* True when values holds a row for every variable and a column for every node; when it
 * does not, it is empty and every node value of the record is 0 (a file that carries
 * no values is read without allocating a table of zeros). */
static bool holds_values(const KFL_Results &r)
{
    return r.values.rows == r.nvars && r.values.cols == r.nnodes;
}

/* The value of variable position i at node k, 0 where values holds none (a node outside
 * 0 .. nnodes - 1 included). */
static double stored_value(const KFL_Results &r, int i, int k)
{
    return holds_values(r) && k >= 0 && k < r.nnodes ? r.values(i, k) : 0.0;
}

/* Gives values its full nvars x nnodes size, zero-filled, before a value is stored. */
static void hold_values(KFL_Results &r)
{
    if (holds_values(r))
        return;
    r.values.resize(r.nvars, r.nnodes);
    r.values.zero();
}

/* minmax of row i over its nodes, both started from first; 0 and 0 without nodes or
 * without stored values. */
static void update_min_max(KFL_Results &r, int i, double first)
{
    double low = first, high = first;
    if (r.nnodes <= 0 || !holds_values(r))
        low = high = 0.0;
    for (int k = 0; k < r.nnodes && holds_values(r); k++) {
        const double x = r.values(i, k);
        if (x < low)
            low = x;
        if (x > high)
            high = x;
    }
    r.minmax(i, 0) = low;
    r.minmax(i, 1) = high;
}

/* Row i becomes zeros (where values holds any), with minimum and maximum 0. */
static void clear_row(KFL_Results &r, int i)
{
    for (int k = 0; k < r.nnodes && holds_values(r); k++)
        r.values(i, k) = 0.0;
    r.minmax(i, 0) = r.minmax(i, 1) = 0.0;
}

/* The variable list of other taken over as a type's list would be set: every flag 1,
 * matrices sized to the list.  For a type that has no list of its own. */
static void take_variable_list(KFL_Results &r, const KFL_Results &other)
{
    r.nvars = other.nvars;
    r.variables = other.variables;
    r.cvalues.resize(r.nvars);
    for (int i = 0; i < r.cvalues.count; i++)
        r.cvalues[i] = 1;
    r.ncomputed = r.cvalues.count;
    r.values.resize(r.nvars, r.nnodes);
    r.minmax.resize(r.nvars, 2);
}

/* Exchanges every field of the two records. */
static void swap_results(KFL_Results &a, KFL_Results &b)
{
    std::swap(a.computed, b.computed);
    std::swap(a.type, b.type);
    std::swap(a.nvars, b.nvars);
    std::swap(a.ncomputed, b.ncomputed);
    std::swap(a.nnodes, b.nnodes);
    std::swap(a.ntimesteps, b.ntimesteps);
    std::swap(a.timestep, b.timestep);
    std::swap(a.time, b.time);
    std::swap(a.timesteps, b.timesteps);
    std::swap(a.variables, b.variables);
    std::swap(a.cvalues, b.cvalues);
    std::swap(a.values, b.values);
    std::swap(a.minmax, b.minmax);
}

/* dst becomes a field-by-field deep copy of src, node values of every row included. */
static void copy_all(KFL_Results &dst, const KFL_Results &src)
{
    dst.computed = src.computed;
    dst.type = src.type;
    dst.nvars = src.nvars;
    dst.ncomputed = src.ncomputed;
    dst.nnodes = src.nnodes;
    dst.ntimesteps = src.ntimesteps;
    dst.timestep = src.timestep;
    dst.time = src.time;
    dst.timesteps = src.timesteps;
    dst.variables = src.variables;
    dst.cvalues = src.cvalues;
    dst.values = src.values;
    dst.minmax = src.minmax;
}

/* ---- construction ------------------------------------------------------------------ */

KFL_Results::KFL_Results()
    : computed(false), type(0), nvars(0), ncomputed(0), nnodes(0), ntimesteps(0),
      timestep(0), time(0.0)
{
    kfl_results_set_type(*this, 0);
}

KFL_Results::KFL_Results(const KFL_Results &other)
    : computed(false), type(-1), nvars(0), ncomputed(0), nnodes(0), ntimesteps(0),
      timestep(0), time(0.0)
{
    kfl_results_assign(*this, other);
}

KFL_Results &KFL_Results::operator=(const KFL_Results &other)
{
    return kfl_results_assign(*this, other);
}

KFL_Results::~KFL_Results() {}

KFL_Results kfl_results_init()
{
    return KFL_Results();
}

KFL_Results kfl_results_copy(const KFL_Results &other)
{
    return KFL_Results(other);
}

KFL_Results &kfl_results_assign(KFL_Results &r, const KFL_Results &other)
{
    if (&r == &other)
        return r;
    r.computed = other.computed;
    kfl_results_set_type(r, other.type);
    int count;
    if (other.type != -1 && !type_codes(other.type, count))
        take_variable_list(r, other);
    if (other.nnodes != r.nnodes)
        kfl_results_set_nnodes(r, other.nnodes);
    r.ntimesteps = other.ntimesteps;
    r.timestep = other.timestep;
    r.time = other.time;
    r.timesteps = other.timesteps;
    for (int i = 0; i < other.nvars && i < r.nvars; i++) {
        const int code = r.variables[i];
        const int j = variable_index(other, code);
        r.cvalues[i] = (j >= 0 && other.cvalues[j] == 1) ? 1 : 0;
        recount_computed(r);
        if (!accepts_values(r, i))
            continue;
        /* A record that holds no values gives zeros, which need no table of its size. */
        if (other.nvars > 0 && holds_values(other))
            kfl_results_set_values(r, code, kfl_results_get_values(other, code));
        else
            clear_row(r, i);
    }
    return r;
}

void kfl_results_destroy(KFL_Results &r)
{
    r.nvars = r.ncomputed = r.nnodes = r.ntimesteps = 0;
    r.timesteps.clear();
    r.variables.clear();
    r.cvalues.clear();
    r.values.clear();
    r.minmax.clear();
}

/* ---- settings ---------------------------------------------------------------------- */

void kfl_results_set_type(KFL_Results &r, int type)
{
    int count = 0;
    const int *codes = type_codes(type, count);
    if (codes) {
        r.nvars = count;
        r.ncomputed = count;
        r.variables.resize(count);
        r.cvalues.resize(count);
        r.values.resize(count, r.nnodes);
        r.minmax.resize(count, 2);
        for (int i = 0; i < count; i++) {
            r.cvalues[i] = 1;
            r.variables[i] = codes[i];
        }
    } else if (type == -1) {
        r.nvars = 0;
        r.ncomputed = 0;
        r.variables.clear();
        r.cvalues.clear();
        r.values.clear();
        r.minmax.clear();
    }
    r.type = type;
}

int kfl_results_get_type(const KFL_Results &r) { return r.type; }
bool kfl_results_get_computed(const KFL_Results &r) { return r.computed; }
void kfl_results_set_computed(KFL_Results &r, bool value) { r.computed = value; }
int kfl_results_get_nvars(const KFL_Results &r) { return r.nvars; }
int kfl_results_get_ncomputed(const KFL_Results &r) { return r.ncomputed; }
int kfl_results_get_nnodes(const KFL_Results &r) { return r.nnodes; }

void kfl_results_set_nnodes(KFL_Results &r, int n)
{
    if (n == r.nnodes)
        return;
    /* A table that holds no value stays unallocated until a value is stored. */
    const bool held = holds_values(r) && (long long)r.values.rows * r.values.cols > 0;
    r.nnodes = n;
    if (held)
        r.values.resize_keep(r.nvars, n);
    else
        r.values.clear();
}

int kfl_results_get_ntimesteps(const KFL_Results &r) { return r.ntimesteps; }

void kfl_results_set_ntimesteps(KFL_Results &r, int n)
{
    r.ntimesteps = n;
    r.timesteps.resize(n);
}

int kfl_results_get_timestep(const KFL_Results &r) { return r.timestep; }
void kfl_results_set_timestep(KFL_Results &r, int step) { r.timestep = step; }
double kfl_results_get_time(const KFL_Results &r) { return r.time; }
void kfl_results_set_time(KFL_Results &r, double time) { r.time = time; }
KGL_IntegerVector kfl_results_get_timesteps(const KFL_Results &r) { return r.timesteps; }
void kfl_results_set_timesteps(KFL_Results &r, const KGL_IntegerVector &list)
{
    r.timesteps = list;
}
KGL_IntegerVector kfl_results_get_variables(const KFL_Results &r) { return r.variables; }

bool kfl_results_is_computed(const KFL_Results &r, int code)
{
    const int i = variable_index(r, code);
    return i >= 0 && r.cvalues[i] == 1;
}

void kfl_results_set_computed_variable(KFL_Results &r, int code, bool flag)
{
    const int i = variable_index(r, code);
    if (i < 0)
        return;
    r.cvalues[i] = flag ? 1 : 0;
    recount_computed(r);
}

/* ---- node values ------------------------------------------------------------------- */

KGL_Vector kfl_results_get_values(const KFL_Results &r, int code)
{
    /* Sized by what is held, never by the node count alone: a file may name millions of
     * nodes and carry no value. */
    if (r.nvars <= 0 || !holds_values(r))
        return KGL_Vector();
    int i = variable_index(r, code);
    if (i < 0)
        i = 0;
    KGL_Vector out(r.nnodes);
    for (int k = 0; k < r.nnodes; k++)
        out[k] = r.values(i, k);
    return out;
}

void kfl_results_set_values(KFL_Results &r, int code, const KGL_Vector &v)
{
    const int i = variable_index(r, code);
    if (!accepts_values(r, i))
        return;
    hold_values(r);
    for (int k = 0; k < r.nnodes; k++)
        r.values(i, k) = v[k];
    update_min_max(r, i, r.nnodes > 0 ? v[0] : 0.0);
}

double kfl_results_get_value(const KFL_Results &r, int code, int node)
{
    if (code == KFL_VARIABLE_NONE || r.nvars <= 0)
        return 0.0;
    int i = variable_index(r, code);
    if (i < 0)
        i = 0;
    return stored_value(r, i, node);
}

void kfl_results_set_value(KFL_Results &r, int code, int node, double x)
{
    const int i = variable_index(r, code);
    if (!accepts_values(r, i))
        return;
    hold_values(r);
    r.values(i, node) = x;
    update_min_max(r, i, x);
}

KGL_Vector kfl_results_get_min_max(const KFL_Results &r, int code)
{
    KGL_Vector out(2);
    if (r.nvars <= 0)
        return out;
    int i = variable_index(r, code);
    if (i < 0)
        i = 0;
    out[0] = r.minmax(i, 0);
    out[1] = r.minmax(i, 1);
    return out;
}

std::string kfl_results_variable_name(const KFL_Results &r, int code)
{
    return variable_index(r, code) < 0 ? std::string("empty") : kfl_variable_name(code);
}

std::string kfl_results_variable_unit(const KFL_Results &r, int code)
{
    return variable_index(r, code) < 0 ? std::string("empty") : kfl_variable_unit(code);
}

/* ---- writing ----------------------------------------------------------------------- */

/* The rows of the flagged variables, in list order. */
static KGL_Matrix flagged_rows(const KFL_Results &r)
{
    KGL_Matrix rows(r.ncomputed, r.nnodes);
    int row = 0;
    for (int i = 0; i < r.nvars && row < rows.rows; i++) {
        if (r.cvalues[i] != 1)
            continue;
        for (int k = 0; k < r.nnodes; k++)
            rows(row, k) = stored_value(r, i, k);
        row++;
    }
    return rows;
}

/* Every line of the results file into file; the code of the first failing write, or
 * 0. */
static int write_results_lines(const KFL_Results &r, const std::string &file)
{
    KFL_KwLines w = {file, kfl_kw_write_string(file, 'w', "!VERSION:", "1.0.0")};
    kfl_kw_lines_put(w, kfl_kw_write_string, "#", "--== Orvix Software - Results File ==--");
    kfl_kw_lines_put(w, kfl_kw_write_string, "", "");
    kfl_kw_lines_put(w, kfl_kw_write_int, "TYPE:", r.type);
    kfl_kw_lines_put(w, kfl_kw_write_int, "COMPUTED:", r.computed ? 1 : 0);
    kfl_kw_lines_put(w, kfl_kw_write_int_vector, "cvalues:", r.cvalues);
    if (!r.computed)
        return w.code;
    kfl_kw_lines_put(w, kfl_kw_write_int, "TIMESTEP:", r.timestep);
    kfl_kw_lines_put(w, kfl_kw_write_double, "TIME:", r.time);
    kfl_kw_lines_put(w, kfl_kw_write_int, "NTIMESTEPS:", r.ntimesteps);
    kfl_kw_lines_put(w, kfl_kw_write_int, "NODES:", r.nnodes);
    kfl_kw_lines_put(w, kfl_kw_write_int_vector, "timesteps:", r.timesteps);
    /* Every row flagged: the matrix is written as it is, without a copy. */
    if (r.ncomputed == r.nvars && holds_values(r))
        kfl_kw_lines_put(w, kfl_kw_write_double_matrix, "values:", r.values);
    else
        kfl_kw_lines_put(w, kfl_kw_write_double_matrix, "values:", flagged_rows(r));
    return w.code;
}

int kfl_results_write(const KFL_Results &r, const std::string &file)
{
    const int code = kfl_file_write_safely(
        file, [&r](const std::string &temp) { return write_results_lines(r, temp); });
    return code == KFL_ERROR_NONE ? 1 : 0;
}

/* ---- reading ----------------------------------------------------------------------- */

namespace {

/* How a keyword's value came out of the file. */
enum FieldState { FIELD_ABSENT, FIELD_READ, FIELD_BAD };

} // namespace

/* A whole word as a double, in the classic locale. */
static bool parse_double(const std::string &word, double &value)
{
    std::istringstream in(word);
    in.imbue(std::locale::classic());
    double v;
    if (!(in >> v) || in.peek() != std::char_traits<char>::eof())
        return false;
    value = v;
    return true;
}

/* The int32 after keyword into value (untouched unless FIELD_READ). */
static FieldState read_int_field(const std::string &file, const char *keyword, int &value)
{
    std::string word;
    const int code = kfl_kw_read_string(file, keyword, word);
    if (code == KFL_ERROR_FLAG_NOT_FOUND)
        return FIELD_ABSENT;
    return code == KFL_ERROR_NONE && kfl_kw_word_is_integer(word, value) ? FIELD_READ
                                                                         : FIELD_BAD;
}

/* The double after keyword into value (untouched unless FIELD_READ). */
static FieldState read_double_field(const std::string &file, const char *keyword,
                                    double &value)
{
    std::string word;
    const int code = kfl_kw_read_string(file, keyword, word);
    if (code == KFL_ERROR_FLAG_NOT_FOUND)
        return FIELD_ABSENT;
    return code == KFL_ERROR_NONE && parse_double(word, value) ? FIELD_READ : FIELD_BAD;
}

/* count int32 values after keyword, one per line (blank and comment lines stepped over,
 * as every number list steps over them), into list (untouched unless FIELD_READ). */
static FieldState read_int_list(const std::string &file, const char *keyword, int count,
                                KGL_IntegerVector &list)
{
    KGL_StringVector words;
    const int code = kfl_kw_read_value_words_at(0, file, keyword, count, 0, words);
    if (code == KFL_ERROR_FLAG_NOT_FOUND)
        return FIELD_ABSENT;
    if (code != KFL_ERROR_NONE)
        return FIELD_BAD;
    KGL_IntegerVector parsed(count);
    for (int i = 0; i < parsed.count; i++)
        if (!kfl_kw_word_is_integer(words[i], parsed[i]))
            return FIELD_BAD;
    list = parsed;
    return FIELD_READ;
}

/* Keywords of the results file whose following words bound a count of the file. */
static const char *const kCountedKeywords[] = {"TYPE:", "COMPUTED:", "cvalues:",
                                               "TIMESTEP:", "TIME:", "NTIMESTEPS:",
                                               "NODES:", "timesteps:", "values:"};
static const int kCountedTimesteps = 7;
static const int kCountedValues = 8;

/* The number of words after each keyword of kCountedKeywords; false when the file
 * cannot be read. */
static bool count_words(const std::string &file, KGL_IntegerVector &counts)
{
    const int n = (int)(sizeof kCountedKeywords / sizeof kCountedKeywords[0]);
    KGL_StringVector keywords(n);
    for (int k = 0; k < n; k++)
        keywords[k] = kCountedKeywords[k];
    KGL_IntegerVector positions;
    return kfl_kw_find_positions_counted(file, keywords, positions, counts) == KFL_ERROR_NONE;
}

/* The part of the file that follows COMPUTED: 1 into r; false on a bad file. */
static bool read_computed_part(KFL_Results &r, const std::string &file,
                               const KGL_IntegerVector &counts)
{
    if (read_int_field(file, "TIMESTEP:", r.timestep) == FIELD_BAD ||
        read_double_field(file, "TIME:", r.time) == FIELD_BAD ||
        read_int_field(file, "NTIMESTEPS:", r.ntimesteps) == FIELD_BAD ||
        read_int_field(file, "NODES:", r.nnodes) == FIELD_BAD)
        return false;
    if (r.ntimesteps < 0 || r.nnodes < 0)
        return false;
    /* Every variable, flagged or not, may come to hold a row of nnodes values: a node
     * count for which the value matrix cannot hold them is not a mesh's, and would end
     * the program. */
    if ((long long)r.nvars * r.nnodes > (long long)INT_MAX)
        return false;

    /* Counts are held against the words the file has before anything is sized. */
    if (r.ntimesteps > counts[kCountedTimesteps])
        return false;
    const FieldState steps = read_int_list(file, "timesteps:", r.ntimesteps, r.timesteps);
    if (steps == FIELD_BAD || (steps == FIELD_ABSENT && r.ntimesteps > 0))
        return false;

    int flagged = 0;
    for (int i = 0; i < r.nvars; i++)
        if (r.cvalues[i] == 1)
            flagged++;
    KGL_Matrix rows;
    if (flagged > 0 && r.nnodes > 0) {
        if ((long long)flagged * r.nnodes > counts[kCountedValues])
            return false;
        long long missing = -1;
        if (kfl_kw_read_double_matrix_complete(file, "values:", flagged, r.nnodes, rows,
                                               missing) != KFL_ERROR_NONE ||
            missing >= 0)
            return false;
    }

    /* A file that carries no values gives a record of zeros that holds no table. */
    if (rows.rows == 0 && r.nnodes > 0) {
        r.values.clear();
    } else {
        r.values.resize(r.nvars, r.nnodes);
        r.values.zero();
    }
    for (int i = 0, row = 0; i < r.nvars && row < rows.rows; i++) {
        if (r.cvalues[i] != 1)
            continue;
        for (int k = 0; k < r.nnodes; k++)
            r.values(i, k) = rows(row, k);
        row++;
    }
    for (int i = 0; i < r.nvars; i++)
        update_min_max(r, i, r.nnodes > 0 ? stored_value(r, i, 0) : 0.0);
    return true;
}

int kfl_results_read(KFL_Results &results, const std::string &file)
{
    KGL_IntegerVector counts;
    if (!count_words(file, counts))
        return 0;
    KFL_Results r;
    copy_all(r, results);

    int type = r.type;
    if (read_int_field(file, "TYPE:", type) == FIELD_BAD)
        return 0;
    kfl_results_set_type(r, type);

    int computed = 0;
    const FieldState computed_state = read_int_field(file, "COMPUTED:", computed);
    if (computed_state == FIELD_BAD)
        return 0;
    if (computed_state == FIELD_READ)
        r.computed = computed != 0;

    if (read_int_list(file, "cvalues:", r.nvars, r.cvalues) == FIELD_BAD)
        return 0;
    recount_computed(r);
    r.minmax.resize(r.nvars, 2);

    if (r.computed && !read_computed_part(r, file, counts))
        return 0;
    swap_results(results, r);
    return 1;
}

/* ---- per-time-step files ----------------------------------------------------------- */

/* The file of step: directory "/" stem "-" number "." extension. */
static std::string step_file(int step, const std::string &path)
{
    char number[32];
    std::snprintf(number, sizeof number, "%5d", step);
    const std::string name = kfl_path_stem(path) + "-" +
                             kfl_string_replace_char(' ', '0', number) + "." +
                             kfl_path_extension(path);
    const std::string directory = kfl_path_directory(path);
    if (directory.empty())
        return name;
    if (directory[directory.size() - 1] == '/')
        return directory + name;
    return directory + "/" + name;
}

int kfl_results_write_step(const KFL_Results &results, int step, const std::string &path)
{
    return kfl_results_write(results, step_file(step, path));
}

int kfl_results_read_step(KFL_Results &results, int step, const std::string &path)
{
    return kfl_results_read(results, step_file(step, path));
}
