/*
 * kfl_file_robustness_test.cpp -- every data-file reader fed a few hundred damaged copies
 * of its valid fixtures: cut at a byte, a number replaced by -1, 0, a small count, a
 * huge value, a word or NaN, a line deleted, doubled, swapped or inserted with a keyword,
 * "\r\n" line ends, a NUL byte.  The damage is drawn from a fixed-seed generator, so
 * every run reads the same files.  Each read must return (the sanitizers catch
 * out-of-bounds access and UB) with a failure code and the target as it was, or with a
 * record whose sizes agree with each other and stay within what the file can carry;
 * "\r\n" line ends alone must read as the original.  Fixtures: tests/data/<module>/.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "capture.h"
#include "kfl_error.h"
#include "kfl_keyword_read.h"
#include "kfl_link.h"
#include "kfl_material.h"
#include "kfl_mesh.h"
#include "kfl_mesh_kmsh.h"
#include "kfl_problem.h"
#include "kfl_problem_kprb.h"
#include "kfl_results.h"

namespace {

/* ---- damage ---------------------------------------------------------------------------- */

/* Fixed-seed generator.  The Mersenne twister's sequence is fixed by the standard and
 * picks are taken by modulo, so no library-defined distribution enters. */
struct Dice {
    // Holds the only random state: every pick in a test comes from this engine in call order, so
    // adding or reordering a call to below changes every later damage and every trace.
    std::mt19937 engine;
    explicit Dice(unsigned seed) : engine(seed) {}
    // Returns a value in 0..n-1, and 0 when n is 0 so no modulo by zero occurs; for example
    // below(3) yields 0, 1 or 2, which damaged turns into one to three rounds.
    size_t below(size_t n) { return n == 0 ? 0 : (size_t)(engine() % n); }
};

/* What a number of the file may be replaced by. */
static const char *const kReplacements[] = {"-1",  "0",           "1",           "4",
                                            "x17", "2147483647",  "99999999999", "-2147483648",
                                            "nan", "1e999"};
// Entry count worked out from the array size, so adding a replacement needs no other change here.
static const int kReplacementCount = (int)(sizeof kReplacements / sizeof kReplacements[0]);

/* What an inserted keyword line carries behind its keyword. */
static const char *const kInsertedValues[] = {"", " 0", " -1", " 3", " 2147483647", " x"};

// The damage kinds are numbered 0..7 in this order and DAMAGE_KINDS counts them; damaged draws a
// kind with below(DAMAGE_KINDS), so a kind added before DAMAGE_KINDS is drawn without further
// change, and INSERT_NUL is handled by the default branch of damage.
enum Damage {
    TRUNCATE, REPLACE_NUMBER, DELETE_LINE, DUPLICATE_LINE, SWAP_LINES, INSERT_KEYWORD,
    CRLF, INSERT_NUL, DAMAGE_KINDS
};

// The same six characters that isspace treats as white space in the C locale, tested directly so
// the result does not depend on the locale.
static bool is_white(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

/* The words of text that read wholly as numbers, as (start, length). */
static std::vector<std::pair<size_t, size_t>> number_words(const std::string &text)
{
    // Each word counts when strtod consumes all of it, so "nan", "1e999" and the like count as
    // numbers too; for "12 ab 3.5" the result is (0,2) and (6,3).
    std::vector<std::pair<size_t, size_t>> found;
    size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && is_white(text[at]))
            at++;
        const size_t start = at;
        while (at < text.size() && !is_white(text[at]))
            at++;
        // This is reached only when trailing white space has run to the end of the text, so the
        // outer loop then stops.
        if (at == start)
            continue;
        const std::string word = text.substr(start, at - start);
        char *end = nullptr;
        // Only the end pointer matters; the parsed value is not used.
        std::strtod(word.c_str(), &end);
        if (end == word.c_str() + word.size())
            found.push_back({start, at - start});
    }
    return found;
}

/* The lines of text, each with its "\n" (the last one may have none). */
static std::vector<std::string> split_lines(const std::string &text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    // Every line keeps its "\n", so join_lines restores the exact text: "a\nb" gives "a\n" and
    // "b", and empty text gives no lines.
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // Ends the last line at the end of the text when it has no "\n", so nothing after the
        // final newline is lost.
        end = end == std::string::npos ? text.size() : end + 1;
        lines.push_back(text.substr(start, end - start));
        start = end;
    }
    return lines;
}

static std::string join_lines(const std::vector<std::string> &lines)
{
    std::string text;
    for (const std::string &line : lines)
        text += line;
    return text;
}

/* Applies one damage of the given kind; trace gets its description. */
static std::string damage(const std::string &text, int kind,
                          const std::vector<std::string> &keywords, Dice &dice,
                          std::string &trace)
{
    // Split up front for the line-based kinds; TRUNCATE, REPLACE_NUMBER, CRLF and the NUL case
    // work on the whole text and ignore it.
    std::vector<std::string> lines = split_lines(text);
    switch (kind) {
    case TRUNCATE: {
        // The cut point runs from 0 to the full size, so a cut may leave an empty file or the
        // whole file.
        const size_t at = dice.below(text.size() + 1);
        trace += " cut@" + std::to_string(at);
        return text.substr(0, at);
    }
    case REPLACE_NUMBER: {
        const auto numbers = number_words(text);
        // A text with no number words comes back unchanged and leaves no mark in the trace.
        if (numbers.empty())
            return text;
        const auto &w = numbers[dice.below(numbers.size())];
        const char *by = kReplacements[dice.below(kReplacementCount)];
        trace += " number@" + std::to_string(w.first) + "=" + by;
        // Splices the replacement over the word's bytes, so "5" can become "99999999999" and
        // change the length of the text.
        return text.substr(0, w.first) + by + text.substr(w.first + w.second);
    }
    case DELETE_LINE: {
        // An empty text has no lines, and below(0) would give index 0, which does not exist in the
        // vector.
        if (lines.empty())
            return text;
        const size_t i = dice.below(lines.size());
        trace += " delete#" + std::to_string(i);
        lines.erase(lines.begin() + (long)i);
        return join_lines(lines);
    }
    case DUPLICATE_LINE: {
        if (lines.empty())
            return text;
        const size_t i = dice.below(lines.size());
        trace += " double#" + std::to_string(i);
        // Inserts the copy in front of the original, so the line then appears twice in a row.
        lines.insert(lines.begin() + (long)i, lines[i]);
        return join_lines(lines);
    }
    case SWAP_LINES: {
        if (lines.empty())
            return text;
        const size_t i = dice.below(lines.size()), j = dice.below(lines.size());
        trace += " swap#" + std::to_string(i) + "#" + std::to_string(j);
        // i and j may be equal; the text is then unchanged even though the trace names a swap.
        std::swap(lines[i], lines[j]);
        return join_lines(lines);
    }
    case INSERT_KEYWORD: {
        // Any gap from before the first line to after the last can be chosen, so the inserted line
        // may also land at the end.
        const size_t i = dice.below(lines.size() + 1);
        // The 6 is the number of entries in kInsertedValues; the new line is a keyword of the
        // reader under test, followed by an empty, zero, negative, small, huge or non-numeric
        // value.
        const std::string line = keywords[dice.below(keywords.size())] +
                                 kInsertedValues[dice.below(6)] + "\n";
        // The trace shows the inserted line without its "\n" so it stays on one output line.
        trace += " insert#" + std::to_string(i) + "[" + line.substr(0, line.size() - 1) + "]";
        lines.insert(lines.begin() + (long)i, line);
        return join_lines(lines);
    }
    case CRLF: {
        trace += " crlf";
        std::string out;
        // Every "\n" becomes "\r\n"; a "\r" already in the text is left alone, so only line ends
        // change.
        for (char c : text) {
            if (c == '\n')
                out += '\r';
            out += c;
        }
        return out;
    }
    default: {
        // The NUL may go at any offset, including the very end of the text.
        const size_t at = dice.below(text.size() + 1);
        trace += " nul@" + std::to_string(at);
        return text.substr(0, at) + std::string(1, '\0') + text.substr(at);
    }
    }
}

/* One damaged file: one to three damages; only_crlf tells that the single damage was
 * the change of line ends, after which the file must read as the original. */
static std::string damaged(const std::string &text, const std::vector<std::string> &keywords,
                           Dice &dice, std::string &trace, bool &only_crlf)
{
    // Each damage works on the result of the one before, so a number may first be replaced and
    // then its line deleted.
    const int rounds = 1 + (int)dice.below(3);
    std::string out = text;
    // The trace is cleared because it is passed by reference and reused from one round to the
    // next.
    trace.clear();
    only_crlf = false;
    for (int r = 0; r < rounds; r++) {
        const int kind = (int)dice.below(DAMAGE_KINDS);
        out = damage(out, kind, keywords, dice, trace);
        // Set on each round but true only when the whole file got a single round and it was CRLF;
        // with two or three rounds it ends false whatever the kinds were.
        only_crlf = rounds == 1 && kind == CRLF;
    }
    return out;
}

static std::string data_path(const char *module, const char *name)
{
    // KLS_TEST_DATA_DIR is taken from the build as a string literal; the fixtures sit in one
    // folder per module below it.
    return std::string(KLS_TEST_DATA_DIR) + "/" + module + "/" + name;
}

/* Most cells a record may hold per byte of the file it was read from: every value of a
 * file takes at least two bytes, and no reader makes more than a few cells per value. */
static long long cell_bound(const std::string &text)
{
    // For a 100-byte file the bound is 1824 cells; the 1024 leaves room for small fixed tables
    // that a reader builds even from an empty file.
    return 8LL * (long long)text.size() + 1024;
}

/* Cells of a matrix, counted in 64 bits. */
template <typename T>
static long long cells(const KGL_BasicMatrix<T> &m)
{
    // Widens to 64 bits before multiplying, so two large int sizes give a true product rather than
    // an overflowing int.
    return (long long)m.rows * m.cols;
}

/* rows x columns as a table of that many rows of width columns holds it: no storage
 * (0 x 0) when either is 0. */
template <typename T>
static bool has_shape(const KGL_BasicMatrix<T> &m, long long rows, long long columns)
{
    // For a shape of 0 x 5 or 5 x 0 any matrix with one zero side passes, for example 0 x 7; with
    // both sides positive, rows and columns must match exactly.
    if (rows <= 0 || columns <= 0)
        return m.rows == 0 || m.cols == 0;
    return m.rows == rows && m.cols == columns;
}

/* ---- mesh ------------------------------------------------------------------------------- */

static const std::vector<std::string> kMeshKeywords = {
    "TITLE:", "COMMENT:", "FACESNCOMPUTED:", "BODIESNCOMPUTED:", "NODES:", "BODIES_A:",
    "BODIES:", "FACES_A:", "FACES:", "LINES_A:", "LINES:", "POINTS_A:", "POINTS:", "nodes:",
    "faces_neighbors:", "bodies_neighbors:", "bodies_names:", "faces_names:", "lines_names:",
    "points_names:", "faces_thickness:", "lines_carea:", "points_volume:", "bodies_all:",
    "faces_all:", "lines_all:", "points_all:", "bodies:", "faces:", "lines:", "points:"};

/* The record as its writer writes it: equal texts for equal file-carried contents. */
static std::string mesh_text(const KFL_Mesh &mesh, const std::string &dir)
{
    // The writer gets a copy, so the mesh passed in stays as it is.
    KFL_Mesh copy = mesh;
    // Every call overwrites the same image file, and it is read back at once, so no two images
    // need to exist together.
    const std::string path = dir + "/image.kmsh";
    EXPECT_EQ(KFL_ERROR_NONE, kfl_mesh_write(copy, path));
    return read_file_bytes(path);
}

/* Every id of an element or neighbour table within 0..limit-1 (or -1 where allowed). */
static void check_ids(const char *name, const KGL_IntegerMatrix &t, int width, int limit,
                      bool none_allowed)
{
    // Failure messages name the table being checked.
    SCOPED_TRACE(name);
    // The width is checked only when there are rows, since an empty table may have any column
    // count.
    if (t.rows > 0) {
        EXPECT_EQ(width, t.cols);
    }
    for (int i = 0; i < t.rows; i++)
        for (int j = 0; j < t.cols; j++) {
            const int id = t(i, j);
            // A -1 passes only where none_allowed is set, which is the case for neighbour tables;
            // any other id must name a row of the table it indexes, for example 0..n-1 for node
            // ids.
            if (!(none_allowed && id == -1) && (id < 0 || id >= limit)) {
                // Reports only the first bad id and stops, so one broken table does not flood the
                // log.
                ADD_FAILURE() << "row " << i << " holds id " << id << " of " << limit;
                return;
            }
        }
}

/* A group matrix: one row per name (and per value), member counts within the width,
 * members rows of their element table. */
static void check_groups(const char *name, const KGL_IntegerMatrix &g,
                         const KGL_StringVector &names, const KGL_Vector *values,
                         int elements)
{
    SCOPED_TRACE(name);
    // Each group row must have a matching name, and for face, line and point groups also a
    // matching value.
    EXPECT_EQ(g.rows, names.count);
    if (values) {
        EXPECT_EQ(g.rows, values->count);
    }
    if (g.rows > 0) {
        // Column 1 holds the member count and the members start at column 2, so a table with rows
        // needs at least two columns; column 0 is not checked here.
        EXPECT_GE(g.cols, 2);
    }
    for (int r = 0; r < g.rows && g.cols >= 2; r++) {
        const int members = g(r, 1);
        // With 5 columns a group can hold at most 3 members; a count outside 0..3 would make the
        // loop below read past the row.
        if (members < 0 || members > g.cols - 2) {
            ADD_FAILURE() << "group " << r << " has " << members << " members";
            return;
        }
        for (int i = 0; i < members; i++)
            if (g(r, i + 2) < 0 || g(r, i + 2) >= elements) {
                ADD_FAILURE() << "group " << r << " holds element " << g(r, i + 2);
                return;
            }
    }
}

static void check_mesh(const KFL_Mesh &m, const std::string &text)
{
    // Node coordinates must have three columns when any node is present.
    if (m.nodes.rows > 0) {
        EXPECT_EQ(3, m.nodes.cols);
    }
    // Element tables may only use ids that name existing node rows.
    const int n = m.nodes.rows;
    check_ids("bodies_all", m.bodies_all, 4, n, false);
    check_ids("faces_all", m.faces_all, 3, n, false);
    check_ids("lines_all", m.lines_all, 2, n, false);
    check_ids("points_all", m.points_all, 1, n, false);
    // Each element row has a neighbour row, and each neighbour id names another element of the
    // same table.
    EXPECT_EQ(m.faces_all.rows, m.faces_neighbors.rows);
    EXPECT_EQ(m.bodies_all.rows, m.bodies_neighbors.rows);
    check_ids("faces_neighbors", m.faces_neighbors, 3, m.faces_all.rows, true);
    check_ids("bodies_neighbors", m.bodies_neighbors, 4, m.bodies_all.rows, true);
    check_groups("body groups", m.body_groups, m.bodies_names, nullptr, m.bodies_all.rows);
    check_groups("face groups", m.face_groups, m.faces_names, &m.faces_thickness,
                 m.faces_all.rows);
    check_groups("line groups", m.line_groups, m.lines_names, &m.lines_carea,
                 m.lines_all.rows);
    check_groups("point groups", m.point_groups, m.points_names, &m.points_volume,
                 m.points_all.rows);
    // Adds up every cell and name the reader built, so a damaged count in the file cannot yield a
    // record far larger than the file itself.
    const long long total =
        cells(m.nodes) + cells(m.bodies_all) + cells(m.faces_all) + cells(m.lines_all) +
        cells(m.points_all) + cells(m.faces_neighbors) + cells(m.bodies_neighbors) +
        cells(m.body_groups) + cells(m.face_groups) + cells(m.line_groups) +
        cells(m.point_groups) + m.bodies_names.count + m.faces_names.count +
        m.lines_names.count + m.points_names.count;
    EXPECT_LE(total, cell_bound(text));
}

TEST(KflFileRobustness, MeshReaderSurvivesDamagedFiles)
{
    // All rounds share one temporary folder: the damaged file and the writer's image are each
    // overwritten on every round.
    const std::string dir = make_temp_dir();
    const std::string path = dir + "/damaged.kmsh";
    const char *fixtures[] = {"hand_written.kmsh", "written.kmsh"};
    for (int f = 0; f < 2; f++) {
        const std::string original = read_file_bytes(data_path("kfl_mesh", fixtures[f]));
        KFL_Mesh before;
        // The undamaged fixture must read cleanly, since both the starting record and the expected
        // image come from it.
        ASSERT_EQ(KFL_ERROR_NONE, kfl_mesh_read(before, data_path("kfl_mesh", fixtures[f])));
        // image is the writer's text of the clean record; records are compared through this text
        // rather than field by field.
        const std::string image = mesh_text(before, dir);
        // A different seed for each fixture, so the two fixtures do not take the same series of
        // damages.
        Dice dice(20240601u + (unsigned)f);
        for (int round = 0; round < 150; round++) {
            std::string trace;
            bool only_crlf;
            const std::string text = damaged(original, kMeshKeywords, dice, trace, only_crlf);
            SCOPED_TRACE(std::string(fixtures[f]) + " round " + std::to_string(round) + ":" +
                         trace);
            ASSERT_TRUE(write_file_bytes(path, text));
            // Each read starts from the clean record, so a failed read can be checked for leaving
            // its target as it was.
            KFL_Mesh mesh = before;
            std::string fault;
            const int code = kfl_mesh_read(mesh, path, fault);
            if (code == KFL_ERROR_NONE) {
                // A read that succeeds must leave the fault text empty.
                EXPECT_TRUE(fault.empty());
                check_mesh(mesh, text);
                if (only_crlf) {
                    // A file whose only change is "\r\n" line ends must give back the same record
                    // as the original.
                    EXPECT_EQ(image, mesh_text(mesh, dir));
                }
            } else {
                // The only failure code allowed is a format error, and it must come with a fault
                // message.
                EXPECT_EQ(KFL_ERROR_FILE_FORMAT, code);
                EXPECT_FALSE(fault.empty());
                EXPECT_FALSE(only_crlf);
                // A failed read must leave the record exactly as it was before the call.
                EXPECT_EQ(image, mesh_text(mesh, dir));
            }
            // Stops at the first failing round, so its trace is the first thing in the log and
            // later rounds do not repeat the fault.
            if (::testing::Test::HasFailure())
                return;
        }
    }
}

/* ---- problem ---------------------------------------------------------------------------- */

static const std::vector<std::string> kProblemKeywords = {
    "PROBLEM_NAME:", "PROBLEM_TYPE:", "TIME_SOLVER:", "NTS:", "RESTART_FILE:", "NP:", "NL:",
    "NF:", "NB:", "RADIATION:", "VF_FILE:", "emitters:", "receivers:", "patch_size:",
    "patch_angle:", "gravity:", "KCND_BC_TYPE:FACE_0:", "KCND_BC_values:FACE_0:",
    "KCND_BC_includ:POINT_0:", "KCND_IC_TYPE:BODY_0:", "KCND_IC_values:BODY_0:",
    "KMAT_NAME:FACE_1:", "KMAT_NPROP:FACE_0:", "KMAT_properties:BODY_0:",
    "KMAT_NPROP:LINE_0:", "KCND_BC_TYPE:FACE_2:"};

static void check_condition(const KFL_Condition &c)
{
    // The count must lie between 0 and the largest number of variables a condition may have.
    EXPECT_GE(c.count, 0);
    EXPECT_LE(c.count, KFL_CONDITION_MAX_VARIABLES);
    const int lengths[] = {c.flags.count, c.include.count, c.variables.count,
                           c.names.count, c.units.count, c.values.count};
    // Every per-variable vector must have exactly count entries.
    for (int length : lengths)
        EXPECT_EQ(c.count, length);
}

static void check_material(const KFL_Material &m)
{
    // Names, values and units of a material's properties must line up one to one.
    EXPECT_EQ(m.property_names.count, m.property_values.count);
    EXPECT_EQ(m.property_names.count, m.property_units.count);
}

static void check_problem(const KFL_Problem &p, const std::string &text)
{
    const KFL_ProblemGroups *kinds[4] = {&p.point, &p.line, &p.face, &p.body};
    long long groups = 0;
    for (const KFL_ProblemGroups *g : kinds) {
        // An ASSERT here returns only from check_problem; the test loop notices the failure
        // through HasFailure.
        ASSERT_GE(g->count, 0);
        if (g->count > 0) {
            // The bc, ic and material arrays are indexed up to count below, so all three must
            // exist when there are groups.
            ASSERT_TRUE(g->bc && g->ic && g->material);
        }
        for (int i = 0; i < g->count; i++) {
            check_condition(g->bc[i].condition);
            check_condition(g->ic[i].condition);
            check_material(g->material[i]);
        }
        groups += g->count;
    }
    // The radiation vectors carry one entry per face group.
    EXPECT_EQ(p.face.count, p.emitters.count);
    EXPECT_EQ(p.face.count, p.receivers.count);
    EXPECT_EQ(p.face.count, p.patch_size.count);
    EXPECT_EQ(p.face.count, p.patch_angle.count);
    EXPECT_EQ(3, p.gravity.count);
    // Each group is weighed as eight cells, so its conditions and material are counted against the
    // file's size.
    EXPECT_LE(groups * 8, cell_bound(text));
}

TEST(KflFileRobustness, ProblemReaderSurvivesDamagedFiles)
{
    const std::string dir = make_temp_dir();
    const std::string path = dir + "/damaged.kprb";
    const std::string original = read_file_bytes(data_path("kfl_problem_kprb", "heat.kprb"));
    Dice dice(20240611u);
    for (int round = 0; round < 200; round++) {
        std::string trace;
        bool only_crlf;
        const std::string text = damaged(original, kProblemKeywords, dice, trace, only_crlf);
        SCOPED_TRACE("heat.kprb round " + std::to_string(round) + ":" + trace);
        ASSERT_TRUE(write_file_bytes(path, text));
        // A fresh problem each round; only the file name is set before the read.
        KFL_Problem problem;
        problem.file_name = path;
        const int code = kfl_problem_read(problem);
        // A format error is allowed here, and the record is checked after a failure as well as
        // after a success.
        EXPECT_TRUE(code == KFL_ERROR_NONE || code == KFL_ERROR_FILE_FORMAT) << code;
        // Line ends alone must never make the read fail.
        if (only_crlf) {
            EXPECT_EQ(KFL_ERROR_NONE, code);
        }
        check_problem(problem, text);
        if (::testing::Test::HasFailure())
            return;
    }
}

/* ---- results ---------------------------------------------------------------------------- */

static const std::vector<std::string> kResultsKeywords = {
    "TYPE:", "COMPUTED:", "cvalues:", "TIMESTEP:", "TIME:", "NTIMESTEPS:", "NODES:",
    "timesteps:", "values:"};

static std::string results_text(const KFL_Results &r, const std::string &dir)
{
    const std::string path = dir + "/image.kres";
    // kfl_results_write reports success as 1 and kfl_results_read likewise, so the code checks
    // below compare against 1 and 0.
    EXPECT_EQ(1, kfl_results_write(r, path));
    // The node count is appended so that two records with the same written text but different
    // nnodes still compare unequal.
    return read_file_bytes(path) + " nnodes " + std::to_string(r.nnodes);
}

static void check_results(const KFL_Results &r, const std::string &text)
{
    ASSERT_GE(r.nvars, 0);
    // variables and cvalues must each have one entry per variable.
    ASSERT_EQ(r.nvars, r.variables.count);
    ASSERT_EQ(r.nvars, r.cvalues.count);
    int flagged = 0;
    for (int i = 0; i < r.nvars; i++)
        flagged += r.cvalues[i] == 1 ? 1 : 0;
    EXPECT_EQ(flagged, r.ncomputed);
    // minmax has one min/max row per variable, or no storage when there are no variables.
    EXPECT_TRUE(has_shape(r.minmax, r.nvars, 2));
    ASSERT_GE(r.nnodes, 0);
    /* A file that carries no values leaves the table empty: every value is then 0. */
    EXPECT_TRUE(has_shape(r.values, r.nvars, r.nnodes) || cells(r.values) == 0)
        << r.values.rows << " x " << r.values.cols << " for " << r.nvars << " x " << r.nnodes;
    if (r.computed) {
        EXPECT_GE(r.ntimesteps, 0);
        // The time step list is checked only for a record marked as computed.
        EXPECT_EQ(r.ntimesteps, r.timesteps.count);
    }
    for (int i = 0; i < r.minmax.rows && r.minmax.cols == 2; i++)
        EXPECT_LE(r.minmax(i, 0), r.minmax(i, 1));
    /* Rows of unflagged variables are zeros the file does not carry: only the rows it
     * carries are bound by its size; the others must fit the record's matrix. */
    EXPECT_LE((long long)flagged * r.nnodes + r.timesteps.count + r.nvars, cell_bound(text));
    // The full value table must also fit in an int number of cells, even for rows the file does
    // not carry.
    EXPECT_LE((long long)r.nvars * r.nnodes, (long long)INT_MAX);
}

TEST(KflFileRobustness, ResultsReaderSurvivesDamagedFiles)
{
    const std::string dir = make_temp_dir();
    const std::string path = dir + "/damaged.kres";
    const char *fixtures[] = {"two_rows.kres", "new_record.kres"};
    for (int f = 0; f < 2; f++) {
        const std::string original = read_file_bytes(data_path("kfl_results", fixtures[f]));
        KFL_Results before;
        // The clean fixture must read with a result of 1; its writer text is the image that later
        // reads are compared against.
        ASSERT_EQ(1, kfl_results_read(before, data_path("kfl_results", fixtures[f])));
        const std::string image = results_text(before, dir);
        Dice dice(20240621u + (unsigned)f);
        for (int round = 0; round < 150; round++) {
            std::string trace;
            bool only_crlf;
            const std::string text = damaged(original, kResultsKeywords, dice, trace, only_crlf);
            SCOPED_TRACE(std::string(fixtures[f]) + " round " + std::to_string(round) + ":" +
                         trace);
            ASSERT_TRUE(write_file_bytes(path, text));
            // Each round reads into a copy of the clean record, so a failed read can be compared
            // with it.
            KFL_Results r = before;
            const int ok = kfl_results_read(r, path);
            EXPECT_TRUE(ok == 0 || ok == 1) << ok;
            // Both a failed read and a read of a file that only had its line ends changed must
            // leave the record equal to the clean one.
            if (ok == 0 || only_crlf) {
                EXPECT_EQ(image, results_text(r, dir));
            }
            if (only_crlf) {
                EXPECT_EQ(1, ok);
            }
            // The record is checked for consistency whatever the result, so a failed read must not
            // leave it half changed.
            check_results(r, text);
            if (::testing::Test::HasFailure())
                return;
        }
    }
}

/* ---- link ------------------------------------------------------------------------------- */

static const std::vector<std::string> kLinkKeywords = {"NNODES:", "NVARS:", "variables:",
                                                       "values:", "!VERSION:"};

static std::string link_text(const KFL_Link &link, const std::string &dir)
{
    const std::string path = dir + "/image.lnk";
    // kfl_link_write reports success as true.
    EXPECT_TRUE(kfl_link_write(link, path));
    return read_file_bytes(path);
}

static void check_link(const KFL_Link &link, const std::string &text)
{
    ASSERT_GE(link.nvars, 0);
    ASSERT_GE(link.nnodes, 0);
    EXPECT_EQ(link.nvars, link.variables.count);
    // The value table must be nvars x nnodes, or no storage when either count is 0.
    EXPECT_TRUE(has_shape(link.values, link.nvars, link.nnodes));
    // Values and variable names together must stay within the bound for the file size.
    EXPECT_LE(cells(link.values) + link.variables.count, cell_bound(text));
}

/* One line on standard error, with or without the "Link: " prefix. */
static bool is_link_fault_line(const std::string &err)
{
    // Exactly one line: the only "\n" must be the last character.
    const size_t end = err.find('\n');
    // The empty check comes first: for an empty string find gives npos, which equals size() - 1
    // there, so without it an empty output would pass.
    if (err.empty() || end != err.size() - 1)
        return false;
    // 18 and 12 are the lengths of the two prefixes, so only the start of the output is compared.
    return err.compare(0, 18, "Link: KFL: ERROR: ") == 0 || err.compare(0, 12, "KFL: ERROR: ") == 0;
}

TEST(KflFileRobustness, LinkReaderSurvivesDamagedFiles)
{
    const std::string dir = make_temp_dir();
    const std::string path = dir + "/damaged.lnk";
    const char *fixtures[] = {"displacements.lnk", "with_temperature.lnk"};
    for (int f = 0; f < 2; f++) {
        const std::string original = read_file_bytes(data_path("kfl_link", fixtures[f]));
        // The clean read feeds both the alternating starting record and the expected text for the
        // CRLF case.
        KFL_Link read_before;
        ASSERT_TRUE(kfl_link_read(read_before, data_path("kfl_link", fixtures[f])));
        Dice dice(20240631u + (unsigned)f);
        for (int round = 0; round < 150; round++) {
            std::string trace;
            bool only_crlf;
            const std::string text = damaged(original, kLinkKeywords, dice, trace, only_crlf);
            SCOPED_TRACE(std::string(fixtures[f]) + " round " + std::to_string(round) + ":" +
                         trace);
            ASSERT_TRUE(write_file_bytes(path, text));
            /* Every other round reads into a record that holds the fixture, so a node
             * count that differs from the record's is met too. */
            const KFL_Link before = round % 2 ? read_before : KFL_Link();
            // Reading into a copy keeps before as it was for the comparison after a failed read.
            KFL_Link link = before;
            // Standard output and error are captured only around the read itself, so the test's
            // own output does not mix in.
            OutputCapture capture;
            const bool ok = kfl_link_read(link, path);
            capture.stop();
            // The returned result and the record's valid flag must agree.
            EXPECT_EQ(ok, link.valid);
            if (ok) {
                // A successful read must print nothing to standard error.
                EXPECT_EQ("", capture.err());
                check_link(link, text);
                if (only_crlf) {
                    // Compared with read_before rather than before, since on even rounds before is
                    // an empty record while the read yields the fixture's contents.
                    EXPECT_EQ(link_text(read_before, dir), link_text(link, dir));
                }
            } else {
                // A failed read must print exactly one error line.
                EXPECT_TRUE(is_link_fault_line(capture.err())) << capture.err();
                EXPECT_FALSE(only_crlf);
                // A failed read must leave the record as it was, whether it started empty or held
                // the fixture.
                EXPECT_EQ(link_text(before, dir), link_text(link, dir));
            }
            if (::testing::Test::HasFailure())
                return;
        }
    }
}

/* ---- material file ---------------------------------------------------------------------- */

static const std::vector<std::string> kMaterialKeywords = {
    "NAME:", "TYPE:", "COMMENT:", "VENDOR:", "NPROP:", "properties:", "Density"};

static std::string material_text(const KFL_Material &m, const std::string &dir)
{
    const std::string path = dir + "/image.kmat";
    EXPECT_EQ(KFL_ERROR_NONE, kfl_material_write_file(m, path));
    // The file name is appended so that the record's name takes part in the comparison along with
    // its written contents.
    return read_file_bytes(path) + " file " + m.file_name;
}

TEST(KflFileRobustness, MaterialFileReaderSurvivesDamagedFiles)
{
    const std::string dir = make_temp_dir();
    const std::string path = dir + "/damaged.kmat";
    const char *fixtures[] = {"heat_transfer.kmat", "unsorted.kmat"};
    for (int f = 0; f < 2; f++) {
        const std::string original = read_file_bytes(data_path("kfl_material", fixtures[f]));
        KFL_Material before;
        ASSERT_EQ(KFL_ERROR_NONE,
                  kfl_material_read_file(before, data_path("kfl_material", fixtures[f])));
        const std::string image = material_text(before, dir);
        Dice dice(20240641u + (unsigned)f);
        for (int round = 0; round < 150; round++) {
            std::string trace;
            bool only_crlf;
            const std::string text =
                damaged(original, kMaterialKeywords, dice, trace, only_crlf);
            SCOPED_TRACE(std::string(fixtures[f]) + " round " + std::to_string(round) + ":" +
                         trace);
            ASSERT_TRUE(write_file_bytes(path, text));
            KFL_Material m = before;
            // Besides success, a missing keyword and a format error are the accepted results.
            const int code = kfl_material_read_file(m, path);
            EXPECT_TRUE(code == KFL_ERROR_NONE || code == KFL_ERROR_FLAG_NOT_FOUND ||
                        code == KFL_ERROR_FILE_FORMAT)
                << code;
            // Property names, values and units must line up after every result, failures included.
            check_material(m);
            // Each property is weighed as three cells, one each for its name, value and unit.
            EXPECT_LE(3LL * m.property_names.count, cell_bound(text));
            // Only a format error must leave the record untouched; after FLAG_NOT_FOUND the record
            // is checked for consistency only.
            if (code == KFL_ERROR_FILE_FORMAT) {
                EXPECT_EQ(image, material_text(m, dir));
            }
            if (only_crlf) {
                EXPECT_EQ(KFL_ERROR_NONE, code);
                // The name is set back to the clean record's so the comparison covers only what
                // the file carries, not the name the record holds.
                m.file_name = before.file_name;
                EXPECT_EQ(image, material_text(m, dir));
            }
            if (::testing::Test::HasFailure())
                return;
        }
    }
}

/* ---- keyword readers -------------------------------------------------------------------- */

static const std::vector<std::string> kEntryKeywords = {
    "FIRST_WORD", "NAME", "COUNT", "TEMP", "BIG", "LATE", "LIST3", "LIST_COMMENT", "ONE_ROW",
    "MATRIX", "MATRIX_GAPS", "SKIP_MATRIX", "TABLE", "SHORT_LINES", "BAD_INT", "TOO_BIG",
    "DUP", "DUP_LIST", "EMPTY_COUNT", "TRUNCATED"};

/* A matrix read: on 0 the target has the size asked for; on 4 it is untouched. */
template <typename M, typename Read>
static void check_matrix_read(const char *what, int rows, int columns, Read read)
{
    SCOPED_TRACE(what);
    // A 1 x 1 target holding 7 serves as a marker: after a failed read it must still be 1 x 1 with
    // 7 in it.
    M m(1, 1);
    m(0, 0) = 7;
    // On success the target must have exactly the shape asked for, or no storage when that shape
    // has a zero side.
    const int code = read(rows, columns, m);
    if (code == KFL_ERROR_NONE)
        EXPECT_TRUE(has_shape(m, rows, columns));
    else {
        // FLAG_NOT_FOUND is the only failure code allowed for these reads.
        EXPECT_EQ(KFL_ERROR_FLAG_NOT_FOUND, code);
        EXPECT_TRUE(m.rows == 1 && m.cols == 1 && m(0, 0) == 7);
    }
}

/* A list read: on 0 the target has count entries; on 4 it is untouched. */
template <typename V, typename Read>
static void check_list_read(const char *what, int count, Read read)
{
    SCOPED_TRACE(what);
    // A vector of two entries serves as the marker; after a failed read it must still hold two.
    V v(2);
    const int code = read(count, v);
    if (code == KFL_ERROR_NONE)
        EXPECT_EQ(count, v.count);
    else {
        EXPECT_EQ(KFL_ERROR_FLAG_NOT_FOUND, code);
        EXPECT_EQ(2, v.count);
    }
}

static void check_keyword_reads(const std::string &path, const std::string &text)
{
    // Keywords are passed in a KGL_StringVector in the order of kEntryKeywords, so results line up
    // by index k.
    KGL_StringVector keywords((int)kEntryKeywords.size());
    for (int k = 0; k < keywords.count; k++)
        keywords[k] = kEntryKeywords[k];
    KGL_IntegerVector positions, words;
    // Finding positions must not fail even on a damaged file, and it must return one position and
    // one word count per keyword.
    ASSERT_EQ(KFL_ERROR_NONE, kfl_kw_find_positions_counted(path, keywords, positions, words));
    ASSERT_EQ(keywords.count, positions.count);
    ASSERT_EQ(keywords.count, words.count);
    for (int k = 0; k < keywords.count; k++) {
        EXPECT_GE(positions[k], 0);
        // A recorded position and a word count must both stay within the file's size.
        EXPECT_LE((size_t)positions[k], text.size());
        EXPECT_GE(words[k], 0);
        EXPECT_LE((size_t)words[k], text.size());
        EXPECT_LE(kfl_kw_count(path, keywords[k]), (int)text.size());
        // Finding a keyword and counting it must agree on whether it is present.
        EXPECT_EQ(kfl_kw_count(path, keywords[k]) > 0, kfl_file_has_keyword(path, keywords[k]));
        /* Every reader at the recorded position of every keyword. */
        const int at = positions[k];
        const std::string &key = keywords[k];
        std::string s;
        int i = 0;
        double d = 0.0;
        // The file exists, so none of these reads may report a read failure; any other code is
        // allowed.
        EXPECT_NE(KFL_ERROR_FILE_READ, kfl_kw_read_string_at(at, path, key, s));
        EXPECT_NE(KFL_ERROR_FILE_READ, kfl_kw_read_int_at(at, path, key, i));
        EXPECT_NE(KFL_ERROR_FILE_READ, kfl_kw_read_double_at(at, path, key, d));
        check_matrix_read<KGL_IntegerMatrix>("int matrix", 2, 3, [&](int r, int c,
                                                                   KGL_IntegerMatrix &m) {
            // The flag argument alternates between 0 and 1 with k, so both values are tried across
            // the keywords.
            return kfl_kw_read_int_matrix_at(at, path, key, r, c, k % 2, m);
        });
        check_matrix_read<KGL_Matrix>("double matrix", 3, 2, [&](int r, int c, KGL_Matrix &m) {
            // The flag argument cycles through 0, 1 and 2 with k.
            return kfl_kw_read_double_matrix_at(at, path, key, r, c, k % 3, m);
        });
        check_list_read<KGL_StringVector>("strings", 4, [&](int n, KGL_StringVector &v) {
            return kfl_kw_read_string_list_at(at, path, key, n, k % 3, v);
        });
        check_list_read<KGL_IntegerVector>("ints", 3, [&](int n, KGL_IntegerVector &v) {
            return kfl_kw_read_int_vector_at(at, path, key, n, 0, v);
        });
        check_list_read<KGL_Vector>("doubles", 5, [&](int n, KGL_Vector &v) {
            return kfl_kw_read_double_vector_at(at, path, key, n, 1, v);
        });
        KGL_Matrix complete(1, 1);
        // missing starts at -2 so it can be seen whether the reader set it; a negative value after
        // a successful read means the 2 x 2 matrix is complete.
        long long missing = -2;
        const int code = kfl_kw_read_double_matrix_complete(path, key, 2, 2, complete, missing);
        if (code == KFL_ERROR_NONE && missing < 0)
            EXPECT_TRUE(has_shape(complete, 2, 2));
        else {
            // Otherwise the keyword was not found, or the read reported how many of the four cells
            // were missing, 0 to 3, and in either case the target stays 1 x 1.
            EXPECT_TRUE(code == KFL_ERROR_FLAG_NOT_FOUND || (missing >= 0 && missing < 4));
            EXPECT_TRUE(complete.rows == 1 && complete.cols == 1);
        }
    }
    std::string all;
    // Reading the whole file must succeed and give no more bytes than were written.
    ASSERT_EQ(KFL_ERROR_NONE, kfl_file_read_all(path, all));
    EXPECT_LE(all.size(), text.size());
}

TEST(KflFileRobustness, KeywordReadersSurviveDamagedFiles)
{
    const std::string dir = make_temp_dir();
    const std::string path = dir + "/damaged.kwd";
    const std::string original = read_file_bytes(data_path("kfl_keyword_read", "entries.kwd"));
    // One fixed seed, so each run feeds the readers the same 120 damaged files.
    Dice dice(20240651u);
    for (int round = 0; round < 120; round++) {
        std::string trace;
        bool only_crlf;
        const std::string text = damaged(original, kEntryKeywords, dice, trace, only_crlf);
        SCOPED_TRACE("entries.kwd round " + std::to_string(round) + ":" + trace);
        ASSERT_TRUE(write_file_bytes(path, text));
        // Every keyword reader is tried against each damaged file, without comparing against the
        // clean file.
        check_keyword_reads(path, text);
        if (::testing::Test::HasFailure())
            return;
    }
}

} // namespace
