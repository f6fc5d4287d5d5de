/*
 * kfl_keyword_read_test.cpp -- the keyword readers on a fixture with every blank- and
 * comment-line rule, first and last occurrences, failed extractions and truncation; the
 * same table with "\r\n" line ends and under a locale whose decimal separator is a comma;
 * the positions finder against a literal stream implementation; count, presence test and
 * whole-file read; write-then-read of every writer.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <locale>
#include <regex>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include <fcntl.h>
#include <ftw.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "capture.h"
#include "kfl_keyword_check.h"
#include "kfl_error.h"
#include "kfl_keyword_read.h"
#include "kfl_keyword_write.h"
#include "kfl_test_files.h"
#include "kgl_fill.h"

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

// The process environment, passed to posix_spawnp so localedef runs with the test's own PATH and
// variables.
extern char **environ;

/* Types and helpers of this file stay local to it. */
namespace {

// KLS_TEST_DATA_DIR is a compile-time definition pointing at the test data, so the fixture is
// found whatever the working directory is.
static std::string fixture_path()
{
    return std::string(KLS_TEST_DATA_DIR) + "/kfl_keyword_read/entries.kwd";
}

/* ---- canonical text of targets (classic locale, whatever the process locale is) ----- */

static std::string text_of(double x)
{
    // The classic locale and 7 significant digits make the text of a value the same under every
    // process locale. For example, 273.15 gives "273.15" and 1e300 gives "1e+300".
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.precision(7);
    out << x;
    return out.str();
}

static std::string text_of(int x) { return std::to_string(x); }
static std::string text_of(const std::string &s) { return s; }

// Joins the count elements of a list with "|"; an empty list gives "".
template <typename V>
static std::string list_text(const V &v)
{
    std::string s;
    for (int i = 0; i < v.count; i++)
        s += (i ? "|" : "") + text_of(v[i]);
    return s;
}

// Rows are joined with ";" and the columns of a row with single blanks, so a 2 x 2 matrix reads "1
// 2;3 4".
template <typename T>
static std::string matrix_text(const KGL_BasicMatrix<T> &m)
{
    std::string s;
    for (int i = 0; i < m.rows; i++) {
        if (i)
            s += ";";
        for (int j = 0; j < m.cols; j++)
            s += (j ? " " : "") + text_of(m(i, j));
    }
    return s;
}

/* ---- the read table -------------------------------------------------------------------- */

/* WORDS: the value words of a list (kfl_kw_read_value_words_at). */
enum Kind { STRING, INT, DOUBLE, STRINGS, INTS, DOUBLES, IMATRIX, DMATRIX, WORDS };
/* PLAIN: the plain twin; LAST: offset of the keyword's last occurrence by the positions
 * finder; BEHIND: offset of the keyword LATE, which stands behind some keywords. */
enum Where { PLAIN, LAST, BEHIND };

// One read: kind selects the reader, where selects the offset it starts from, and expect_code and
// expect give the code and the text of the target after the read.
struct ReadCase {
    const char *name;
    Kind kind;
    const char *keyword;
    Where where;
    int rows;     /* rows, or count of a list */
    int cols;
    int skip;
    bool presized; /* target already of the requested size, filled with -7 */
    int expect_code;
    const char *expect;
};

// Missing files and absent keywords return NOT_FOUND and leave the target alone. A word that is no
// number, or an int out of range, returns 0 and also leaves the value. Reading behind LATE finds
// no earlier keyword: a scalar keeps -7 and a list is resized to zeros. A failed element leaves -7
// in a presized list and 0 in a resized one. String lists take a comment line right after the
// keyword as a value.
static const ReadCase kReadCases[] = {
    {"first word of the file", INT, "FIRST_WORD", PLAIN, 0, 0, 0, false, 0, "11"},
    {"first word by its position 0", INT, "FIRST_WORD", LAST, 0, 0, 0, false, 0, "11"},
    {"string", STRING, "NAME", PLAIN, 0, 0, 0, false, 0, "plate_1"},
    {"int", INT, "COUNT", PLAIN, 0, 0, 0, false, 0, "42"},
    {"double", DOUBLE, "TEMP", PLAIN, 0, 0, 0, false, 0, "273.15"},
    {"three exponent digits", DOUBLE, "BIG", PLAIN, 0, 0, 0, false, 0, "1e+300"},
    {"one exponent digit", DOUBLE, "SHORT_EXP", PLAIN, 0, 0, 0, false, 0, "0.0025"},
    {"absent keyword", INT, "NOPE", PLAIN, 0, 0, 0, false, KFL_ERROR_FLAG_NOT_FOUND, "-7"},
    {"absent keyword by position", INT, "NOPE", LAST, 0, 0, 0, false, KFL_ERROR_FLAG_NOT_FOUND, "-7"},
    {"case-sensitive", INT, "count", PLAIN, 0, 0, 0, false, KFL_ERROR_FLAG_NOT_FOUND, "-7"},
    {"keyword inside a comment line", STRING, "KEYWORD_IN_COMMENT", PLAIN, 0, 0, 0, false,
     KFL_ERROR_FLAG_NOT_FOUND, "-7"},
    {"value behind comments and blanks", INT, "LATE", PLAIN, 0, 0, 0, false, 0, "17"},
    {"value beginning with #", STRING, "HASHVALUE", PLAIN, 0, 0, 0, false, 0, "real_value"},
    {"blanks around the value", INT, "SPACED", PLAIN, 0, 0, 0, false, 0, "-3"},
    {"whole words only", INT, "PREFIX", PLAIN, 0, 0, 0, false, 0, "6"},
    {"int out of range", INT, "TOO_BIG", PLAIN, 0, 0, 0, false, 0, "-7"},
    {"word that is no number", DOUBLE, "NAME", PLAIN, 0, 0, 0, false, 0, "-7"},
    {"first occurrence", INT, "DUP", PLAIN, 0, 0, 0, false, 0, "1"},
    {"last occurrence", INT, "DUP", LAST, 0, 0, 0, false, 0, "2"},
    {"scalar absent behind offset", INT, "COUNT", BEHIND, 0, 0, 0, false, 0, "-7"},
    {"string list", STRINGS, "LIST3", PLAIN, 3, 0, 0, false, 0, "a|b|c"},
    {"one comment between elements", INTS, "LIST_COMMENT", PLAIN, 3, 0, 0, false, 0, "1|2|3"},
    {"comment after keyword line, presized", INTS, "LIST_COMMENT_AFTER_KEY", PLAIN, 2, 0, 0, true, 0, "1|2"},
    {"comment after keyword line, resized", INTS, "LIST_COMMENT_AFTER_KEY", PLAIN, 2, 0, 0, false, 0, "1|2"},
    {"comment after keyword line, doubles", DOUBLES, "LIST_COMMENT_AFTER_KEY", PLAIN, 2, 0, 0, false, 0, "1|2"},
    {"comment after keyword line, strings", STRINGS, "LIST_COMMENT_AFTER_KEY", PLAIN, 2, 0, 0, false, 0, "#|1"},
    {"two comments between elements", INTS, "LIST_TWO_COMMENTS", PLAIN, 3, 0, 0, true, 0, "1|2|3"},
    {"two comments between strings", STRINGS, "LIST_TWO_COMMENTS", PLAIN, 3, 0, 0, true, 0, "1|#|2"},
    {"element beginning with #", STRINGS, "LIST_HASH_ELEMENT", PLAIN, 3, 0, 0, false, 0, "x|z|w"},
    {"one element on the keyword line", INTS, "ONE_LIST", PLAIN, 1, 0, 0, false, 0, "7"},
    {"one double on the keyword line", DOUBLES, "ONE_LIST", PLAIN, 1, 0, 0, false, 0, "7"},
    {"table names, skip 0", STRINGS, "TABLE", PLAIN, 2, 0, 0, false, 0, "Conductivity|Density"},
    {"table values, skip 1", DOUBLES, "TABLE", PLAIN, 2, 0, 1, false, 0, "45.5|7850"},
    {"table units, skip 2", STRINGS, "TABLE", PLAIN, 2, 0, 2, false, 0, "W/(m*K)|kg/m3"},
    {"short line continues on the next", INTS, "SHORT_LINES", PLAIN, 2, 0, 1, false, 0, "1|2"},
    {"failed extraction, presized", INTS, "BAD_INT", PLAIN, 4, 0, 0, true, 0, "1|2|-7|-7"},
    {"failed extraction, resized", INTS, "BAD_INT", PLAIN, 4, 0, 0, false, 0, "1|2|0|0"},
    {"first list occurrence", INTS, "DUP_LIST", PLAIN, 2, 0, 0, false, 0, "10|20"},
    {"last list occurrence", INTS, "DUP_LIST", LAST, 2, 0, 0, false, 0, "30|40"},
    {"count 0", INTS, "EMPTY_COUNT", PLAIN, 0, 0, 0, false, 0, ""},
    {"absent list untouched", INTS, "NOPE", PLAIN, 3, 0, 0, false, KFL_ERROR_FLAG_NOT_FOUND, "-7"},
    {"list absent behind offset", DOUBLES, "COUNT", BEHIND, 2, 0, 0, false, 0, "0|0"},
    {"one row on the keyword line", IMATRIX, "ONE_ROW", PLAIN, 1, 2, 0, false, 0, "5 3"},
    {"matrix rows with trailing blank", DMATRIX, "MATRIX", PLAIN, 2, 3, 0, false, 0, "1 2 3;4 5 6"},
    {"matrix rows behind comments", IMATRIX, "MATRIX_GAPS", PLAIN, 2, 2, 0, false, 0, "1 2;3 4"},
    {"matrix with skip 1", DMATRIX, "SKIP_MATRIX", PLAIN, 2, 2, 1, false, 0, "1.5 2.5;3.5 4.5"},
    {"truncated matrix, resized", IMATRIX, "TRUNCATED", PLAIN, 3, 3, 0, false, 0, "1 2 3;4 5 0;0 0 0"},
    {"truncated matrix, presized", IMATRIX, "TRUNCATED", PLAIN, 3, 3, 0, true, 0, "1 2 3;4 5 -7;-7 -7 -7"},
    {"absent matrix untouched", DMATRIX, "NOPE", PLAIN, 2, 2, 0, false, KFL_ERROR_FLAG_NOT_FOUND, "-7"},
};

// Sizes the list to n and marks each element with -7, so any element the reader does not write
// shows up as -7.
template <typename V>
static void fill_list(V &v, int n)
{
    v.resize(n);
    for (int i = 0; i < n; i++)
        v[i] = -7;
}

// String lists are resized through kgl_stringvector_resize and marked with the text "-7".
static void fill_list(KGL_StringVector &v, int n)
{
    kgl_stringvector_resize(v, n);
    for (int i = 0; i < n; i++)
        v[i] = "-7";
}

template <typename T>
static void fill_matrix(KGL_BasicMatrix<T> &m, int rows, int cols)
{
    m.resize(rows, cols);
    for (int i = 0; i < rows; i++)
        for (int j = 0; j < cols; j++)
            m(i, j) = -7;
}

/* The readers of one case: the plain twin when plain, else the offset reader at offset.
 * Each returns the code and the target's text in text; the target starts as value, as
 * one "-7" entry, or presized and filled with -7 as the case says. */
template <typename T>
static int read_scalar(const ReadCase &c, const std::string &file, int offset, bool plain,
                       int (*twin)(const std::string &, const std::string &, T &),
                       int (*at)(int, const std::string &, const std::string &, T &), T value,
                       std::string &text)
{
    // plain picks the twin without an offset, and otherwise the _at reader starts at offset. value
    // arrives as the case's starting value and is passed by reference.
    const int code = plain ? twin(file, c.keyword, value) : at(offset, file, c.keyword, value);
    text = text_of(value);
    return code;
}

template <typename V>
static int read_list(const ReadCase &c, const std::string &file, int offset, bool plain,
                     int (*twin)(const std::string &, const std::string &, int, int, V &),
                     int (*at)(int, const std::string &, const std::string &, int, int, V &),
                     std::string &text)
{
    V v;
    // Without presizing the list holds one -7 element. A reader that resizes shows it in the
    // count, and one that returns early leaves "-7".
    fill_list(v, c.presized ? c.rows : 1);
    const int code = plain ? twin(file, c.keyword, c.rows, c.skip, v)
                           : at(offset, file, c.keyword, c.rows, c.skip, v);
    text = list_text(v);
    return code;
}

template <typename M>
static int read_matrix(const ReadCase &c, const std::string &file, int offset, bool plain,
                       int (*twin)(const std::string &, const std::string &, int, int, int, M &),
                       int (*at)(int, const std::string &, const std::string &, int, int, int,
                                 M &),
                       std::string &text)
{
    M a;
    // Without presizing the target is a 1 x 1 matrix holding -7, so an absent matrix reads back as
    // "-7".
    fill_matrix(a, c.presized ? c.rows : 1, c.presized ? c.cols : 1);
    const int code = plain ? twin(file, c.keyword, c.rows, c.cols, c.skip, a)
                           : at(offset, file, c.keyword, c.rows, c.cols, c.skip, a);
    text = matrix_text(a);
    return code;
}

/* The value words from the start of the file, as a plain twin would read them. */
static int value_words(const std::string &file, const std::string &keyword, int count, int skip,
                       KGL_StringVector &words)
{
    // WORDS cases have no plain twin of their own, so reading from offset 0 stands in for one,
    // with the same signature as the other twins.
    return kfl_kw_read_value_words_at(0, file, keyword, count, skip, words);
}

static int read_case(const ReadCase &c, const std::string &file, int offset, bool plain,
                     std::string &text)
{
    // Each kind pairs a plain twin with its _at reader. The scalars start from the same marker the
    // list and matrix helpers use.
    switch (c.kind) {
    case STRING:
        return read_scalar(c, file, offset, plain, kfl_kw_read_string, kfl_kw_read_string_at,
                           std::string("-7"), text);
    case INT:
        return read_scalar(c, file, offset, plain, kfl_kw_read_int, kfl_kw_read_int_at, -7, text);
    case DOUBLE:
        return read_scalar(c, file, offset, plain, kfl_kw_read_double, kfl_kw_read_double_at,
                           -7.0, text);
    case STRINGS:
        return read_list(c, file, offset, plain, kfl_kw_read_string_list,
                         kfl_kw_read_string_list_at, text);
    case WORDS:
        return read_list(c, file, offset, plain, value_words, kfl_kw_read_value_words_at, text);
    case INTS:
        return read_list(c, file, offset, plain, kfl_kw_read_int_vector,
                         kfl_kw_read_int_vector_at, text);
    case DOUBLES:
        return read_list(c, file, offset, plain, kfl_kw_read_double_vector,
                         kfl_kw_read_double_vector_at, text);
    case IMATRIX:
        return read_matrix(c, file, offset, plain, kfl_kw_read_int_matrix,
                           kfl_kw_read_int_matrix_at, text);
    case DMATRIX:
        return read_matrix(c, file, offset, plain, kfl_kw_read_double_matrix,
                           kfl_kw_read_double_matrix_at, text);
    }
    return -1;
}

/* Runs one case at the given offset and returns the code, the target's text in text. */
static int run_case(const ReadCase &c, const std::string &file, int offset, std::string &text)
{
    // Always the _at reader, even at offset 0, so it is tested on every case and not only where
    // the offset is non-zero.
    return read_case(c, file, offset, false, text);
}

/* The plain twins must agree with the offset readers at offset 0. */
static int run_plain(const ReadCase &c, const std::string &file, std::string &text)
{
    return read_case(c, file, 0, true, text);
}

/* A keyword listed more than once has its position at its first entry. */
static int first_entry(const KGL_StringVector &keywords, const std::string &word)
{
    // The caller passes only words in keywords. Because the finder fills only a keyword's first
    // entry, the position must be read there.
    int k = 0;
    while (keywords[k] != word)
        k++;
    return k;
}

static void run_read_table(const std::string &file)
{
    const int count = (int)(sizeof kReadCases / sizeof kReadCases[0]);
    // LATE is appended after the cases' keywords, so BEHIND cases have its offset even when no
    // case lists it.
    KGL_StringVector keywords(count + 1);
    for (int i = 0; i < count; i++)
        keywords[i] = kReadCases[i].keyword;
    keywords[count] = "LATE";
    KGL_IntegerVector positions;
    // A single pass gives the offset of each keyword's last occurrence, and all the LAST and
    // BEHIND offsets are taken from it.
    ASSERT_EQ(0, kfl_kw_find_positions(file, keywords, positions));
    ASSERT_EQ(count + 1, positions.count);
    for (int i = 0; i < count; i++) {
        const ReadCase &c = kReadCases[i];
        SCOPED_TRACE(c.name);
        int offset = 0;
        // A LAST read starts at the keyword's own position and finds its last occurrence: the DUP
        // case reads 2, not the 1 a plain read gives.
        if (c.where == LAST)
            offset = positions[first_entry(keywords, c.keyword)];
        else if (c.where == BEHIND)
            offset = positions[first_entry(keywords, "LATE")];
        std::string text;
        EXPECT_EQ(c.expect_code, run_case(c, file, offset, text));
        EXPECT_EQ(c.expect, text);
        // The plain twins read from the file start, so they are compared only with PLAIN cases,
        // where offset 0 is the same start.
        if (c.where == PLAIN) {
            EXPECT_EQ(c.expect_code, run_plain(c, file, text));
            EXPECT_EQ(c.expect, text);
        }
    }
}

TEST(KflKeywordRead, ReadTable)
{
    run_read_table(fixture_path());
}

// A copy of the fixture with "\r\n" line ends, written beside it, so the same table must give the
// same results on it.
static std::string crlf_copy(const std::string &dir)
{
    const std::string file = dir + "/entries_crlf.kwd";
    write_file_bytes(file, crlf(read_file_bytes(fixture_path())));
    return file;
}

TEST(KflKeywordRead, ReadTableWithCrLfLineEnds)
{
    run_read_table(crlf_copy(make_temp_dir()));
}

/* ---- a locale whose decimal separator is a comma ------------------------------------ */

/* glibc keeps a small allocation for a LOCPATH locale that it never frees; the leak
 * checker is told to ignore what the locale switch allocates. */
static bool use_locale(const char *name)
{
#ifdef __SANITIZE_ADDRESS__
    __lsan_disable();
#endif
    // setlocale fails when the locale is not installed. A locale that exists but does not use a
    // comma is also refused, and "C" is restored so the next name starts clean.
    bool ok = setlocale(LC_ALL, name) != nullptr;
    if (ok && strcmp(localeconv()->decimal_point, ",") != 0) {
        setlocale(LC_ALL, "C");
        ok = false;
    }
    /* Also the global C++ locale, which a stream takes unless told otherwise. */
    if (ok)
        std::locale::global(std::locale(name));
#ifdef __SANITIZE_ADDRESS__
    __lsan_enable();
#endif

    return ok;
}

// The nftw callback deletes each path. With FTW_DEPTH a directory's contents come before the
// directory, so remove succeeds on it.
static int remove_entry(const char *path, const struct stat *, int, struct FTW *)
{
    return remove(path);
}

/* Generates de_DE.UTF-8 into dir with localedef (no root needed) and points LOCPATH at
 * it; false when that is not possible. */
static bool generate_locale(const std::string &dir)
{
    const std::string target = dir + "/de_DE.UTF-8";
    const char *argv[] = {"localedef", "-i", "de_DE", "-f", "UTF-8", target.c_str(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Stdout and stderr of localedef go to /dev/null so its output does not clutter the test log.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    const int spawned = posix_spawnp(&pid, "localedef", &actions, nullptr,
                                     const_cast<char *const *>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp fails when localedef cannot be started, for example when it is not on PATH.
    if (spawned != 0)
        return false;
    int status = 0;
    // The exit status is not checked; whether the locale was made is judged by its LC_NUMERIC file
    // below.
    waitpid(pid, &status, 0);
    struct stat st;
    if (stat((target + "/LC_NUMERIC").c_str(), &st) != 0)
        return false;
    // LOCPATH makes setlocale look in dir, so this must happen before use_locale is called with
    // the generated name.
    setenv("LOCPATH", dir.c_str(), 1);
    return true;
}

// Switches the process to a locale with a decimal comma for the test's scope. It tries installed
// names first and generates one only if none works; the destructor restores the classic and "C"
// locales and removes a generated directory.
class CommaLocale {
public:
    CommaLocale() : active(false)
    {
        static const char *const kNames[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"};
        for (const char *name : kNames)
            if ((active = use_locale(name)))
                return;
        // generated is set only when no installed locale worked, so the destructor removes a
        // directory only when one was made.
        generated = make_temp_dir();
        active = generate_locale(generated) && use_locale("de_DE.UTF-8");
    }
    ~CommaLocale()
    {
        // Both locales go back first, then LOCPATH is unset and the generated files are deleted,
        // so no later test sees the comma or the path.
        std::locale::global(std::locale::classic());
        setlocale(LC_ALL, "C");
        if (!generated.empty()) {
            unsetenv("LOCPATH");
            nftw(generated.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
        }
    }
    bool active;
    std::string generated;
};

// Writes one entry of each shape into f. The first write uses 'w' to start the file and the rest
// 'a' to append. The test expects the sum of the five codes to be 0.
static int write_mixed_entries(const std::string &f)
{
    KGL_Vector v(2);
    v[0] = 273.15;
    v[1] = -0.5;
    KGL_Matrix m(1, 2);
    m(0, 0) = 1234.5;
    m(0, 1) = 1e-300;
    KGL_IntegerVector iv(1);
    iv[0] = 1234567;
    return kfl_kw_write_double(f, 'w', "D", 273.15) + kfl_kw_write_int(f, 'a', "I", 1234567) +
           kfl_kw_write_double_vector(f, 'a', "V", v) + kfl_kw_write_double_matrix(f, 'a', "M", m) +
           kfl_kw_write_int_vector_indexed(f, 'a', "IV", iv);
}

TEST(KflKeywordRead, CommaLocaleChangesNothing)
{
    const std::string dir = make_temp_dir();
    const std::string classic_file = dir + "/classic.kwd";
    ASSERT_EQ(0, write_mixed_entries(classic_file));
    // Doubles are written in six-digit exponent form, a vector with one value per line under its
    // keyword, a matrix row on the keyword line with a blank behind each value, and an indexed
    // vector as "IV 1: value".
    const std::string expected =
        "D 2.731500e+02\nI 1234567\nV\n2.731500e+02\n-5.000000e-01\n"
        "M 1.234500e+03 1.000000e-300 \nIV 1: 1234567\n";
    EXPECT_EQ(expected, read_file_bytes(classic_file));

    CommaLocale locale;
    // Without a comma locale the rest cannot show anything, so the test is skipped, not failed.
    if (!locale.active)
        GTEST_SKIP() << "no locale with a decimal comma is available or can be generated";
    char probe[32];
    // This check proves the switch took effect: under the comma locale printf must write 2.5 as
    // "2,5".
    snprintf(probe, sizeof probe, "%.1f", 2.5);
    ASSERT_STREQ("2,5", probe);

    const std::string comma_file = dir + "/comma.kwd";
    ASSERT_EQ(0, write_mixed_entries(comma_file));
    // The writer's bytes under the comma locale must equal the classic ones, so a file written
    // anywhere reads anywhere.
    EXPECT_EQ(expected, read_file_bytes(comma_file));
    // The whole read table runs again under the comma locale and must give the same results.
    run_read_table(fixture_path());
    double d = 0;
    // "2.731500e+02" must read back exactly as 273.15, with no comma parsing in play.
    EXPECT_EQ(0, kfl_kw_read_double(comma_file, "D", d));
    EXPECT_EQ(273.15, d);
}

/* ---- positions finder ------------------------------------------------------------------ */

/* The finder as literally described: the file cut into lines at "\n" and each line into
 * words at the classic white space; a line whose first word begins with "#" is a comment
 * line, whose words count but match no keyword; only a line's first word may match; a
 * keyword's position is the end of the word in front of it. */
static void literal_positions(const std::string &file, const KGL_StringVector &keywords,
                              std::vector<int> &positions, std::vector<int> &counts)
{
    positions.assign(keywords.count, 0);
    counts.assign(keywords.count, 0);
    const std::string text = read_file_bytes(file);
    std::unordered_map<std::string, int> first_entry;
    // Walking backwards leaves each word mapped to its lowest index, so a keyword listed twice
    // takes only its first entry, as the finder does.
    for (int k = keywords.count - 1; k >= 0; k--)
        first_entry[keywords[k]] = k;
    // The classic white-space characters, the ones isspace accepts in the "C" locale, including
    // "\v", "\f" and "\r".
    const char *const white = " \t\n\v\f\r";
    // current is the index of the last keyword matched and words the count of words since it. -1
    // means no keyword has been seen yet.
    int current = -1;
    int words = 0;
    size_t word_end = 0;
    for (size_t line = 0; line < text.size();) {
        size_t line_end = text.find('\n', line);
        if (line_end == std::string::npos)
            line_end = text.size();
        const std::string content = text.substr(line, line_end - line);
        bool comment = false;
        for (size_t at = content.find_first_not_of(white); at != std::string::npos;
             at = content.find_first_not_of(white, at)) {
            const size_t end = std::min(content.find_first_of(white, at), content.size());
            const std::string word = content.substr(at, end - at);
            // True for the line's first word, which alone decides whether the line is a comment
            // and alone may match a keyword.
            const bool first = at == content.find_first_not_of(white);
            if (first)
                comment = word[0] == '#';
            // Words of comment lines and words that are not first on their line count as values
            // and are never looked up.
            const auto found = comment || !first ? first_entry.end() : first_entry.find(word);
            if (found == first_entry.end()) {
                words++;
            } else {
                // A new keyword closes the count of the previous one, so a keyword's count runs
                // only up to the next listed keyword.
                if (current >= 0)
                    counts[current] = words;
                // The position is the offset just past the word before the keyword. In "A 0\nM"
                // the word "0" ends at byte 3, so M gets position 3; a keyword first in the file
                // gets 0.
                positions[found->second] = (int)word_end;
                current = found->second;
                words = 0;
            }
            // word_end is kept as a file offset, so it carries across line ends to the next
            // keyword.
            word_end = line + end;
            at = end;
        }
        // Skips past the "\n"; after a last line without one this goes beyond the text and ends
        // the loop.
        line = line_end + 1;
    }
    // The last keyword matched counts its words up to the end of the file.
    if (current >= 0)
        counts[current] = words;
}

/* Every word of the file as a keyword, plus an absent one and a duplicate entry. */
static KGL_StringVector all_words(const std::string &file)
{
    // The words are read with the stream's default white-space split. Every word of the file is
    // then asked as a keyword, including values and comment words.
    std::ifstream in(file);
    std::vector<std::string> words;
    std::string w;
    while (in >> w)
        words.push_back(w);
    words.push_back("ABSENT_KEYWORD");
    // "DUP" appended once more gives a keyword listed twice when the file already has it, and an
    // absent one otherwise.
    words.push_back("DUP");
    KGL_StringVector list((int)words.size());
    for (size_t i = 0; i < words.size(); i++)
        list[(int)i] = words[i];
    return list;
}

TEST(KflKeywordRead, PositionsMatchLiteralStreamScan)
{
    const std::string dir = make_temp_dir();
    const std::string ff = dir + "/ff.kwd";
    /* Words with a 0xFF byte, tabs, form feeds and a last word without a line end. */
    ASSERT_TRUE(write_file_bytes(ff, "A\xff" "B\tC\f\vD\r\n\n  E A\xff" "B E"));
    /* Comment lines: indented, of one word, behind a "\r\n", a "#" inside a line, a "\v"
     * or "\f" (no line end) in front of a "#" and a last line without a line end. */
    const std::string comments = dir + "/comments.kwd";
    ASSERT_TRUE(write_file_bytes(comments, "#\n#K K\n  # K J\nK # J\n\t#K K\r\nJ K\v# K\n"
                                           "J\f#K\n# J K"));
    /* Over 200 kB of words of varying length and spacing, so that words and their white
     * space straddle the block boundaries of the scan. */
    const std::string big = dir + "/big.kwd";
    std::string text;
    const char *const spaces[] = {" ", "\n", "  ", "\r\n", "\t", " \n# "};
    // Every seventh word is a "K" word; the others are runs of one letter, 1 to 13 long. The
    // separators cycle through blanks, line ends, "\r\n", tabs and a "\n# " that starts comment
    // lines, until the text passes 200000 bytes.
    for (int i = 0; text.size() < 200000; i++)
        text += (i % 7 == 0 ? "K" + std::to_string(i % 3000) : std::string(1 + i % 13, 'a' + i % 26)) +
                spaces[i % 6];
    ASSERT_TRUE(write_file_bytes(big, text));
    const std::string files[] = {fixture_path(), crlf_copy(dir), ff, comments, big};
    for (const std::string &file : files) {
        SCOPED_TRACE(file);
        const KGL_StringVector keywords = all_words(file);
        std::vector<int> expect_positions, expect_counts;
        literal_positions(file, keywords, expect_positions, expect_counts);
        KGL_IntegerVector positions, counts;
        // The counted finder must match the literal scan in both positions and word counts for
        // every keyword.
        ASSERT_EQ(0, kfl_kw_find_positions_counted(file, keywords, positions, counts));
        ASSERT_EQ(keywords.count, positions.count);
        ASSERT_EQ(keywords.count, counts.count);
        for (int k = 0; k < keywords.count; k++) {
            SCOPED_TRACE(keywords[k]);
            EXPECT_EQ(expect_positions[k], positions[k]);
            EXPECT_EQ(expect_counts[k], counts[k]);
        }
        KGL_IntegerVector plain;
        // The finder without counts must give the same positions as the counted one.
        ASSERT_EQ(0, kfl_kw_find_positions(file, keywords, plain));
        for (int k = 0; k < keywords.count; k++)
            EXPECT_EQ(positions[k], plain[k]);
    }
}

TEST(KflKeywordRead, PositionsEdgeCases)
{
    KGL_StringVector keywords(3);
    keywords[0] = "DUP";
    keywords[1] = "NOPE";
    keywords[2] = "DUP";
    KGL_IntegerVector positions(5), counts;
    // positions starts with 5 elements holding 9, so the finder must resize it to 3 and overwrite
    // every element.
    kgl_integer_vector_fill(9, positions);
    ASSERT_EQ(0, kfl_kw_find_positions_counted(fixture_path(), keywords, positions, counts));
    ASSERT_EQ(3, positions.count);
    // DUP's first entry gets a position past the start of the file.
    EXPECT_LT(0, positions[0]);
    EXPECT_EQ(0, positions[1]); /* absent */
    EXPECT_EQ(0, positions[2]); /* listed twice: only the first entry */
    /* "DUP 2" then everything up to the end is behind the last DUP: no other keyword. */
    EXPECT_LT(10, counts[0]);
    EXPECT_EQ(0, counts[1]);

    /* Same size: the old values must not survive. */
    KGL_IntegerVector same(3);
    kgl_integer_vector_fill(9, same);
    ASSERT_EQ(0, kfl_kw_find_positions(fixture_path(), keywords, same));
    EXPECT_EQ(0, same[1]);

    KGL_IntegerVector none(2);
    // An empty keyword list gives an empty result with code 0; the two old elements do not
    // survive.
    EXPECT_EQ(0, kfl_kw_find_positions(fixture_path(), KGL_StringVector(), none));
    EXPECT_EQ(0, none.count);

    KGL_IntegerVector untouched(2);
    untouched[0] = 5;
    // An unreadable file returns FILE_READ and leaves the target's size and contents as they were.
    EXPECT_EQ(KFL_ERROR_FILE_READ,
              kfl_kw_find_positions(fixture_path() + ".missing", keywords, untouched));
    EXPECT_EQ(2, untouched.count);
    EXPECT_EQ(5, untouched[0]);
}

/* The counts tell how many values an entry can supply at most, before anything is sized. */
TEST(KflKeywordRead, WordCountsBoundTheEntries)
{
    KGL_StringVector keywords(3);
    keywords[0] = "MATRIX";
    keywords[1] = "MATRIX_GAPS";
    keywords[2] = "TRUNCATED";
    KGL_IntegerVector positions, counts;
    ASSERT_EQ(0, kfl_kw_find_positions_counted(fixture_path(), keywords, positions, counts));
    // MATRIX is followed by exactly its 6 values before the next listed keyword. TRUNCATED has
    // only 5 words where a 3 x 3 read asks for 9.
    EXPECT_EQ(6, counts[0]);
    /* Words of the comments and of everything up to the next keyword of the list count. */
    EXPECT_LT(4, counts[1]);
    EXPECT_EQ(5, counts[2]);
}

/* ---- count, presence, whole-file read, unreadable files, offsets -------------------- */

TEST(KflKeywordRead, CountAndPresence)
{
    const std::string f = fixture_path();
    // DUP occurs twice as a line's first word.
    EXPECT_EQ(2, kfl_kw_count(f, "DUP"));
    /* Words of comment lines are never counted, whatever they are, nor words behind the
     * first word of a line. */
    EXPECT_EQ(0, kfl_kw_count(f, "KEYWORD_IN_COMMENT"));
    EXPECT_EQ(0, kfl_kw_count(f, "#"));
    EXPECT_EQ(0, kfl_kw_count(f, "#notacomment"));
    EXPECT_EQ(0, kfl_kw_count(f, "NOPE"));
    // A missing file counts 0 and is no error here.
    EXPECT_EQ(0, kfl_kw_count(f + ".missing", "DUP"));
    EXPECT_FALSE(kfl_file_has_keyword(f, "KEYWORD_IN_COMMENT"));
    EXPECT_FALSE(kfl_file_has_keyword(f, "#y"));
    EXPECT_FALSE(kfl_file_has_keyword(f, "#notacomment"));
    EXPECT_FALSE(kfl_file_has_keyword(f, "5"));
    // Matching is whole-word, so a prefix of a keyword is not found.
    EXPECT_FALSE(kfl_file_has_keyword(f, "PREFI"));
    // An empty keyword is never present.
    EXPECT_FALSE(kfl_file_has_keyword(f, ""));
    EXPECT_FALSE(kfl_file_has_keyword(f + ".missing", "DUP"));
}

TEST(KflKeywordRead, ReadAll)
{
    const std::string dir = make_temp_dir();
    struct Case {
        const char *name;
        std::string content;
        std::string expect_appended;
    };
    const Case cases[] = {
        {"empty file", "", ""},
        {"two characters", "ab", "ab"},
        {"crlf becomes lf, lone cr stays", "a\r\nb\rc\r\n\r", "a\nb\rc\n\r"},
        {"bytes 0xFF and 0", std::string("x\xff\0y", 4), std::string("x\xff\0y", 4)},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own file, r0, r1 and so on.
        const std::string file = dir + "/r" + std::to_string(n++);
        ASSERT_TRUE(write_file_bytes(file, c.content));
        // kfl_file_read_all appends to the string, so "held" must stay in front of the file's
        // bytes.
        std::string text = "held";
        EXPECT_EQ(0, kfl_file_read_all(file, text));
        EXPECT_EQ("held" + c.expect_appended, text);
    }
    std::string text = "held";
    EXPECT_EQ(KFL_ERROR_FILE_READ, kfl_file_read_all(dir + "/missing", text));
    // Both a missing file and a directory fail with FILE_READ and leave the string as it was.
    EXPECT_EQ(KFL_ERROR_FILE_READ, kfl_file_read_all(dir, text));
    EXPECT_EQ("held", text);
}

TEST(KflKeywordRead, UnreadableFileLeavesTargets)
{
    const std::string dir = make_temp_dir();
    const std::string names[] = {dir + "/missing.kwd", dir};
    // The same checks run on a missing file and on a directory, which exists but cannot be read as
    // a file.
    for (const std::string &f : names) {
        SCOPED_TRACE(f);
        int i = -7;
        double d = -7;
        std::string s = "-7";
        KGL_IntegerVector iv(1);
        KGL_Vector dv(1);
        KGL_StringVector sv(1);
        KGL_IntegerMatrix im(1, 1);
        KGL_Matrix dm(1, 1);
        EXPECT_EQ(KFL_ERROR_FILE_READ, kfl_kw_read_int(f, "K", i));
        EXPECT_EQ(KFL_ERROR_FILE_READ, kfl_kw_read_double_at(5, f, "K", d));
        EXPECT_EQ(KFL_ERROR_FILE_READ, kfl_kw_read_string(f, "K", s));
        EXPECT_EQ(KFL_ERROR_FILE_READ, kfl_kw_read_int_vector(f, "K", 3, 0, iv));
        EXPECT_EQ(KFL_ERROR_FILE_READ, kfl_kw_read_double_vector(f, "K", 3, 0, dv));
        EXPECT_EQ(KFL_ERROR_FILE_READ, kfl_kw_read_string_list(f, "K", 3, 0, sv));
        EXPECT_EQ(KFL_ERROR_FILE_READ, kfl_kw_read_int_matrix(f, "K", 3, 3, 0, im));
        EXPECT_EQ(KFL_ERROR_FILE_READ, kfl_kw_read_double_matrix(f, "K", 3, 3, 0, dm));
        EXPECT_EQ(-7, i);
        EXPECT_EQ(-7.0, d);
        EXPECT_EQ("-7", s);
        // All targets keep their size of 1, so none was resized before the read failed.
        EXPECT_EQ(1, iv.count);
        EXPECT_EQ(1, dv.count);
        EXPECT_EQ(1, sv.count);
        EXPECT_EQ(1, im.rows);
        EXPECT_EQ(1, dm.rows);
    }
}

TEST(KflKeywordRead, InvalidOffsetsFindNothing)
{
    // A negative offset and one far beyond the file.
    const int offsets[] = {-5, 1 << 30};
    for (int offset : offsets) {
        SCOPED_TRACE(offset);
        int x = -7;
        // An offset outside the file finds nothing but returns 0 and not NOT_FOUND; the scalar
        // keeps -7.
        EXPECT_EQ(0, kfl_kw_read_int_at(offset, fixture_path(), "COUNT", x));
        EXPECT_EQ(-7, x);
        KGL_IntegerVector v(1);
        v[0] = -7;
        // The list is still resized to the requested 2 and zeroed, even though nothing was found.
        EXPECT_EQ(0, kfl_kw_read_int_vector_at(offset, fixture_path(), "LIST3", 2, 0, v));
        EXPECT_EQ(2, v.count);
        EXPECT_EQ(0, v[0]);
    }
}

/* A sparse target takes its columns in reading order by the slot rules; a value for a
 * full row is read and dropped. */
TEST(KflKeywordRead, SparseTargetKeepsSlotRules)
{
    const std::string file = make_temp_dir() + "/sparse.kwd";
    // Both rows are written with a blank behind each value, as the matrix writer writes them.
    ASSERT_TRUE(write_file_bytes(file, "A 1 2 3 4 \nB 0 5 0 0 \n"));
    // A 1 x 4 target made sparse by the constructor's third argument. The expectations below show
    // only the first two values of A kept and the rest left as 0.
    KGL_Matrix a(1, 4, 2);
    ASSERT_EQ(0, kfl_kw_read_double_matrix(file, "A", 1, 4, 0, a));
    EXPECT_EQ("1 2 0 0", matrix_text(a));
    KGL_Matrix b(1, 4, 2);
    ASSERT_EQ(0, kfl_kw_read_double_matrix(file, "B", 1, 4, 0, b));
    EXPECT_EQ("0 5 0 0", matrix_text(b));
    const KGL_IntegerVector cols = kgl_matrix_row_columns(b, 0);
    ASSERT_EQ(2, cols.count);
    EXPECT_EQ(1, cols[0]); /* the 0 in slot 0 was relabelled for column 1 */
    EXPECT_EQ(2, cols[1]);
}

/* Every value of the complete matrix is required; the first one missing is named and the
 * target stays as it was. */
TEST(KflKeywordRead, CompleteMatrixNamesTheFirstMissingValue)
{
    struct Case {
        const char *name;
        const char *text;  /* null: the file does not exist */
        int code;
        long long missing;
        const char *expect;
    };
    // missing is the row-major index of the first value that cannot be read, or -1 when all are
    // read. For "1 2 \n3 x" that is row 1, column 1, which is index 3. The code stays 0 when a
    // value is missing, and the target keeps its -7.
    const Case cases[] = {
        {"every value", "M 1 2 \n3 4 \n", 0, -1, "1 2;3 4"},
        {"crlf line ends", "M\r\n1 2\r\n3 4\r\n", 0, -1, "1 2;3 4"},
        {"a word that is no number", "M 1 2 \n3 x \n", 0, 3, "-7"},
        {"truncated", "M 1 2 \n3", 0, 3, "-7"},
        {"absent keyword", "N 1 2 \n3 4 \n", KFL_ERROR_FLAG_NOT_FOUND, -1, "-7"},
        {"no file", nullptr, KFL_ERROR_FILE_READ, -1, "-7"},
    };
    const std::string file = make_temp_dir() + "/complete.kwd";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.text)
            ASSERT_TRUE(write_file_bytes(file, c.text));
        else
            std::remove(file.c_str());
        KGL_Matrix m;
        fill_matrix(m, 1, 1);
        // 99 must be replaced even on failure: by -1 when nothing was read at all.
        long long missing = 99;
        EXPECT_EQ(c.code, kfl_kw_read_double_matrix_complete(file, "M", 2, 2, m, missing));
        EXPECT_EQ(c.missing, missing);
        EXPECT_EQ(c.expect, matrix_text(m));
    }
}

/* The taken readers store what the plain reader stores, and say how many values came:
 * those are the first ones in row order. */
TEST(KflKeywordRead, TakenMatrixCountsTheValuesRead)
{
    struct Case {
        const char *name;
        const char *text;
        int offset_of; /* 1: read from the keyword's position, 0: from the start */
        int code;
        long long taken;
    };
    // Values are taken row by row; a word that is no number ends the read, and the rest of a row's
    // line is dropped. In "M 1 2\n3 4 5\n6" the first row takes 1, 2 and the 3 from the next line,
    // drops "4 5", and the second row gets only 6 before the end, so 4 are taken.
    const Case cases[] = {
        {"every value", "M 1 2 3\n4 5 6\n", 0, 0, 6},
        {"blank and comment lines between rows", "M 1 2 3\n\n# note\n4 5 6\n", 0, 0, 6},
        {"crlf line ends", "M\r\n1 2 3\r\n4 5 6\r\n", 0, 0, 6},
        {"rest of a line dropped", "M 1 2 3 9 9\n4 5 6 x\n", 0, 0, 6},
        {"a word ends the read", "M 1 2 3\n4 x 6\n", 0, 0, 4},
        {"a row reaching into the next line", "M 1 2\n3 4 5\n6\n", 0, 0, 4},
        {"file ends in a row", "M 1 2 3\n4", 0, 0, 4},
        {"keyword absent", "N 1 2 3\n4 5 6\n", 0, KFL_ERROR_FLAG_NOT_FOUND, 0},
        {"read from the position", "A 0\nM -1 +2 3\n4 5 -6\n", 1, 0, 6},
    };
    const std::string file = make_temp_dir() + "/taken.kwd";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(write_file_bytes(file, c.text));
        int offset = 0;
        // Cases marked offset_of read from M's own position, which lies past "A 0".
        if (c.offset_of) {
            KGL_IntegerVector positions;
            KGL_StringVector keys(1);
            keys[0] = "M";
            ASSERT_EQ(0, kfl_kw_find_positions(file, keys, positions));
            offset = positions[0];
        }
        // The plain targets are presized to 2 x 3; the loop at the end expects zeros where nothing
        // was read.
        KGL_IntegerMatrix plain(2, 3), taken_ints;
        KGL_Matrix plain_doubles(2, 3), taken_doubles;
        long long taken = -1, taken_d = -1;
        EXPECT_EQ(c.code, kfl_kw_read_int_matrix_taken_at(offset, file, "M", 2, 3, taken_ints,
                                                          taken));
        EXPECT_EQ(c.code, kfl_kw_read_double_matrix_taken_at(offset, file, "M", 2, 3,
                                                             taken_doubles, taken_d));
        kfl_kw_read_int_matrix_at(offset, file, "M", 2, 3, 0, plain);
        kfl_kw_read_double_matrix_at(offset, file, "M", 2, 3, 0, plain_doubles);
        EXPECT_EQ(c.taken, taken);
        EXPECT_EQ(c.taken, taken_d);
        // The taken targets are sized to the full 2 x 3 even when fewer values came.
        ASSERT_EQ(2, taken_ints.rows);
        ASSERT_EQ(3, taken_ints.cols);
        for (long long k = 0; k < taken; k++) {
            EXPECT_EQ(plain.values[(int)k], taken_ints.values[(int)k]) << k;
            EXPECT_EQ(plain_doubles.values[(int)k], taken_doubles.values[(int)k]) << k;
        }
        /* Nothing read behind the count: the plain reader left its zeros there. */
        for (long long k = taken; k < 6; k++)
            EXPECT_EQ(0, plain.values[(int)k]) << k;
    }
    /* A sparse target becomes dense. */
    KGL_IntegerMatrix s;
    // A sparse target, to check that the taken reader turns it dense before storing.
    s.set_sparse(1);
    ASSERT_TRUE(write_file_bytes(file, "M 1 2 3\n4 5 6\n"));
    long long taken = 0;
    EXPECT_EQ(0, kfl_kw_read_int_matrix_taken_at(0, file, "M", 2, 3, s, taken));
    EXPECT_FALSE(s.sparse);
    EXPECT_EQ(6, taken);
    EXPECT_EQ(6, s(1, 2));
}

/* ---- comment lines ----------------------------------------------------------------------- */

namespace {

/* A file with the keyword K: in and out of comment lines.  first and last are the values
 * behind its first and last occurrence outside comment lines, count the number of those
 * occurrences (none: first and last are -7). */
struct CommentKeywordCase {
    const char *name;
    const char *text;
    int count;
    int first;
    int last;
};

// Each case hides K: in a comment line somewhere: glued, indented, behind a tab or vertical tab,
// after "\r\n" or at the end of the file. "B: 0 K: 7" shows a keyword that is not a line's first
// word is not taken. A leading byte-order mark must not hide the first K:.
const CommentKeywordCase kCommentKeywordCases[] = {
    {"old value in a comment line in front", "# old: K: 250\nK: 7\n", 1, 7, 7},
    {"indented comment line", "  \t# K: 250\n\tK: 7\n", 1, 7, 7},
    {"comment word glued to the mark", "#note K: 250\nK: 7", 1, 7, 7},
    {"comment line of one word", "#\nK: 7\n", 1, 7, 7},
    {"crlf line ends", "# K: 250\r\nK: 7\r\n# K: 9\r\n", 1, 7, 7},
    {"comment line behind the real one", "K: 7\n# K: 250\n", 1, 7, 7},
    {"a # word inside a line starts a comment", "A: 1 # K: 5\nK: 7\n", 1, 7, 7},
    {"keyword behind the first word of a line", "# a\n# b K: 3\nB: 0 K: 7\n", 0, -7, -7},
    {"a \\v or \\f is no line end", "B: 0\v# K: 4\nB: 1\f#K:\nK: 7\n", 1, 7, 7},
    {"comment line behind a tab", "\t# K: 5\nK: 7\n\t# K: 9\n", 1, 7, 7},
    {"comment line behind a vertical tab", "\v# K: 5\nK: 7\n", 1, 7, 7},
    {"byte-order mark at the start", "\xEF\xBB\xBFK: 7\n", 1, 7, 7},
    {"only in comment lines", "# K: 250\n  # K: 3\n", 0, -7, -7},
    {"comment line last, without a line end", "K: 7\nK: 8\n# K: 9", 2, 7, 8},
};

} // namespace

/* Every search takes a keyword only as the first word of a line that is no comment line
 * (one whose first word begins with "#", whatever blanks stand before it): the readers,
 * the positions finder (whose offsets then read the last such occurrence), the count, the
 * presence test and the locator. */
TEST(KflKeywordRead, CommentLineKeywordIsNeverRead)
{
    const std::string file = make_temp_dir() + "/comments.kwd";
    for (const CommentKeywordCase &c : kCommentKeywordCases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(write_file_bytes(file, c.text));
        // Without an occurrence every reader returns NOT_FOUND and leaves its target; with one
        // they return 0.
        const int code = c.count > 0 ? 0 : KFL_ERROR_FLAG_NOT_FOUND;
        // The string readers give the value's text, or keep "-7" when nothing is found.
        const std::string first = c.count > 0 ? std::to_string(c.first) : "-7";
        EXPECT_EQ(c.count, kfl_kw_count(file, "K:"));
        EXPECT_EQ(c.count > 0, kfl_file_has_keyword(file, "K:"));

        int i = -7;
        double d = -7;
        std::string word = "-7";
        EXPECT_EQ(code, kfl_kw_read_int(file, "K:", i));
        EXPECT_EQ(code, kfl_kw_read_double(file, "K:", d));
        EXPECT_EQ(code, kfl_kw_read_string(file, "K:", word));
        EXPECT_EQ(c.first, i);
        EXPECT_EQ(c.first, d);
        EXPECT_EQ(first, word);
        KGL_IntegerVector iv(1);
        KGL_Vector dv(1);
        KGL_StringVector sv(1);
        iv[0] = -7;
        dv[0] = -7;
        sv[0] = "-7";
        EXPECT_EQ(code, kfl_kw_read_int_vector(file, "K:", 1, 0, iv));
        EXPECT_EQ(code, kfl_kw_read_double_vector(file, "K:", 1, 0, dv));
        EXPECT_EQ(code, kfl_kw_read_string_list(file, "K:", 1, 0, sv));
        EXPECT_EQ(c.first, iv[0]);
        EXPECT_EQ(c.first, dv[0]);
        EXPECT_EQ(first, sv[0]);
        KGL_IntegerMatrix im(1, 1);
        KGL_Matrix dm(1, 1);
        im(0, 0) = -7;
        dm(0, 0) = -7;
        EXPECT_EQ(code, kfl_kw_read_int_matrix(file, "K:", 1, 1, 0, im));
        EXPECT_EQ(code, kfl_kw_read_double_matrix(file, "K:", 1, 1, 0, dm));
        EXPECT_EQ(c.first, im(0, 0));
        EXPECT_EQ(c.first, dm(0, 0));
        long long taken = -1;
        KFL_KwBadWord bad;
        EXPECT_EQ(code, kfl_kw_read_int_matrix_taken_at(0, file, "K:", 1, 1, im, taken));
        // The taken and strict readers say how many values came: 1 for a 1 x 1 read that finds K:,
        // 0 otherwise.
        EXPECT_EQ(c.count > 0 ? 1 : 0, taken);
        EXPECT_EQ(code, kfl_kw_read_int_matrix_strict_at(0, file, "K:", 1, 1, im, taken, bad));
        EXPECT_EQ(c.count > 0 ? 1 : 0, taken);
        if (c.count > 0) {
            EXPECT_EQ(c.first, im(0, 0));
            long long missing = 0;
            EXPECT_EQ(0, kfl_kw_read_double_matrix_complete(file, "K:", 1, 1, dm, missing));
            // The complete reader reports -1 when every requested value was read.
            EXPECT_EQ(-1, missing);
            EXPECT_EQ(c.first, dm(0, 0));
        }

        /* The positions finder: the last occurrence outside comment lines. */
        KGL_StringVector keys(2);
        keys[0] = "K:";
        // "B:" is listed too, so the finder closes K:'s entry at a B: line and still must not take
        // the K: behind a B: on the same line.
        keys[1] = "B:";
        KGL_IntegerVector positions, counted, words;
        ASSERT_EQ(0, kfl_kw_find_positions(file, keys, positions));
        ASSERT_EQ(0, kfl_kw_find_positions_counted(file, keys, counted, words));
        EXPECT_EQ(positions[0], counted[0]);
        int at_last = -7;
        EXPECT_EQ(code, kfl_kw_read_int_at(positions[0], file, "K:", at_last));
        // Reading at the finder's offset gives the last occurrence: 8 where K: stands twice, and
        // otherwise the one value.
        EXPECT_EQ(c.last, at_last);
        KGL_IntegerVector list_at_last(1);
        list_at_last[0] = -7;
        kfl_kw_read_int_vector_at(positions[0], file, "K:", 1, 0, list_at_last);
        EXPECT_EQ(c.last, list_at_last[0]);

        /* The locator finds the value the int reader reads. */
        std::istringstream in(c.text);
        KFL_KwValuePlace place;
        EXPECT_EQ(c.count > 0, kfl_kw_locate_int_at(0, in, "K:", place));
        if (c.count > 0) {
            ASSERT_LE(0, place.value_begin);
            EXPECT_EQ(first, std::string(c.text).substr((size_t)place.value_begin,
                                                         (size_t)(place.value_end -
                                                                  place.value_begin)));
        }
    }
}

namespace {

struct ListLineCase {
    const char *name;
    const char *text; /* the list's keyword is L: */
    Kind kind;
    int count;
    int skip;
    const char *expect; /* the list presized to count and filled with -7 first */
};

// Number lists and value words skip any number of blank and comment lines between elements. String
// lists skip at most one, so a second comment line is read as a "#" value. Another keyword or the
// end of the file stops the list and leaves the presized -7 values; value words leave an empty
// word instead.
const ListLineCase kListLineCases[] = {
    {"ints behind a comment right after the keyword", "L:\n# note\n1\n2\n", INTS, 2, 0, "1|2"},
    {"doubles behind a comment right after the keyword", "L:\n# note\n1.5\n2\n", DOUBLES, 2, 0,
     "1.5|2"},
    {"ints with two comment lines between values", "L:\n1\n# a\n# b\n2\n", INTS, 2, 0, "1|2"},
    {"doubles with two comment lines between values", "L:\n1\n# a\n# b\n2\n", DOUBLES, 2, 0,
     "1|2"},
    {"a blank and a comment line", "L:\n1\n\n# a\n2\n", INTS, 2, 0, "1|2"},
    {"ints behind tab-indented comment lines", "L:\n\t# note\n1\n\v\f# b\n2\n", INTS, 2, 0,
     "1|2"},
    {"doubles behind a tab-indented comment line", "L:\n1\n \t # b\n2.5\n", DOUBLES, 2, 0,
     "1|2.5"},
    {"a comment word behind a value", "L: 1 # L: 9\n2 # 3\n", INTS, 2, 0, "1|2"},
    {"blank lines of blanks, crlf", "L:\r\n  \r\n1\r\n \r\n# a\r\n\r\n2\r\n", DOUBLES, 2, 0,
     "1|2"},
    {"first value on the keyword line", "L: 1\n# a\n\n2 rest dropped\n3\n", INTS, 3, 0, "1|2|3"},
    {"skip words behind comment lines", "L:\n# a\nx 1 u\n# b\n\ny 2 v\n", DOUBLES, 2, 1,
     "1|2"},
    {"the next keyword keeps the old values", "L:\n1\n# a\nM: 5\n", INTS, 3, 0, "1|-7|-7"},
    {"the end of the file keeps the old values", "L:\n1\n# a\n\n", DOUBLES, 3, 0, "1|-7|-7"},
    {"a longer list gives its first values", "L:\n1\n# a\n2\n3\n", INTS, 2, 0, "1|2"},
    {"strings: a comment right after the keyword is a value", "L:\n# note\n1\n", STRINGS, 2, 0,
     "#|1"},
    {"strings: at most one comment line per element", "L:\n1\n# a\n# b\n2\n", STRINGS, 2, 0,
     "1|#"},
    {"strings: a name beginning with # right after the keyword", "L:\n#first\nsecond\n", STRINGS,
     2, 0, "#first|second"},
    {"strings: a name beginning with # behind a comment line", "L:\nfirst\n# c\n#second\n",
     STRINGS, 2, 0, "first|#second"},
    {"value words behind a comment right after the keyword", "L:\n# note\n1\nx\n", WORDS, 2, 0,
     "1|x"},
    {"value words behind two comment lines", "L:\n1\n# a\n# b\nfoo\n", WORDS, 2, 0, "1|foo"},
    {"value words of a table's name column",
     "L:\n# name value unit\nDensity 7850 kg\n# c\n\nConductivity 45 W\n", WORDS, 2, 0,
     "Density|Conductivity"},
    {"value words of a table's unit column",
     "L:\n# name value unit\nDensity 7850 kg\n# c\n\nConductivity 45 W\n", WORDS, 2, 2, "kg|W"},
    {"value words that meet the end of the file", "L: 1\n# a\n", WORDS, 2, 0, "1|"},
};

} // namespace

/* Number lists, and the value words read as they read their values, step over any number
 * of blank and comment lines before each element; string lists over at most one, so a
 * name beginning with "#" reads back. */
TEST(KflKeywordRead, ListLineRules)
{
    const std::string file = make_temp_dir() + "/lists.kwd";
    for (const ListLineCase &c : kListLineCases) {
        SCOPED_TRACE(c.name);
        // The leading comment line holds "L:" and three 9s, so a reader that took comment lines
        // would show a 9.
        ASSERT_TRUE(write_file_bytes(file, std::string("# L: 9 9 9\n") + c.text));
        KGL_StringVector keys(1);
        keys[0] = "L:";
        KGL_IntegerVector positions;
        ASSERT_EQ(0, kfl_kw_find_positions(file, keys, positions));
        // Presized with -7, so elements the reader does not reach show as -7.
        const ReadCase read = {c.name, c.kind, "L:", PLAIN, c.count, 0, c.skip, true, 0, ""};
        std::string text;
        EXPECT_EQ(0, run_plain(read, file, text));
        EXPECT_EQ(c.expect, text);
        // The _at reader, started from L:'s position, must agree with the plain twin.
        EXPECT_EQ(0, run_case(read, file, positions[0], text));
        EXPECT_EQ(c.expect, text);
    }
}

/* ---- write then read ------------------------------------------------------------------- */

TEST(KflKeywordRead, WriteThenReadEveryType)
{
    const std::string f = make_temp_dir() + "/round.kwd";
    KGL_StringVector names(3);
    names[0] = "alpha";
    names[1] = "beta";
    names[2] = "gamma";
    KGL_IntegerVector ids(3);
    ids[0] = -1;
    ids[1] = 0;
    ids[2] = 2147483647;
    KGL_Vector values(2);
    values[0] = 273.15;
    values[1] = -1e-300;
    KGL_IntegerMatrix im(2, 3);
    KGL_Matrix dm(1, 2);
    for (int i = 0; i < 2; i++)
        for (int j = 0; j < 3; j++)
            im(i, j) = 10 * i + j - 3;
    dm(0, 0) = 1.5;
    dm(0, 1) = 1e300;
    // Each writer is used once. The "#" keyword writes a comment line and the empty keyword an
    // empty line, so the reads below also show that these do not disturb the entries around them.
    int code = kfl_kw_write_string(f, 'w', "!VERSION:", "1.0.0") +
               kfl_kw_write_string(f, 'a', "#", "a comment") +
               kfl_kw_write_string(f, 'a', "", "") +
               kfl_kw_write_string(f, 'a', "S", "word") + kfl_kw_write_int(f, 'a', "I", -42) +
               kfl_kw_write_double(f, 'a', "D", 0.1) +
               kfl_kw_write_string_list(f, 'a', "SL", names) +
               kfl_kw_write_string_list_block(f, 'a', "SB", names) +
               kfl_kw_write_string_list_indexed(f, 'a', "SI", names) +
               kfl_kw_write_int_vector(f, 'a', "IV", ids) +
               kfl_kw_write_int_vector_indexed(f, 'a', "IVI", ids) +
               kfl_kw_write_double_vector(f, 'a', "DV", values) +
               kfl_kw_write_double_vector_indexed(f, 'a', "DVI", values) +
               kfl_kw_write_int_matrix(f, 'a', "IM", im) +
               kfl_kw_write_int_matrix_indexed(f, 'a', "IMI", im) +
               kfl_kw_write_double_matrix(f, 'a', "DM", dm) +
               kfl_kw_write_double_matrix_indexed(f, 'a', "DMI", dm);
    ASSERT_EQ(0, code);

    std::string s, version;
    int i = 0;
    double d = 0;
    EXPECT_EQ(0, kfl_kw_read_string(f, "!VERSION:", version));
    EXPECT_EQ("1.0.0", version);
    EXPECT_EQ(0, kfl_kw_read_string(f, "S", s));
    EXPECT_EQ("word", s);
    EXPECT_EQ(0, kfl_kw_read_int(f, "I", i));
    EXPECT_EQ(-42, i);
    EXPECT_EQ(0, kfl_kw_read_double(f, "D", d));
    // 0.1, written with six digits as 1.000000e-01, reads back as the same double.
    EXPECT_EQ(0.1, d);

    /* Read back through the plain twins of the read table. */
    static const ReadCase kBackCases[] = {
        {"SL", STRINGS, "SL", PLAIN, 3, 0, 0, false, 0, "alpha|beta|gamma"},
        {"SB", STRINGS, "SB", PLAIN, 3, 0, 0, false, 0, "alpha|beta|gamma"},
        {"SI", STRINGS, "SI", PLAIN, 3, 0, 1, false, 0, "alpha|beta|gamma"},
        {"IV", INTS, "IV", PLAIN, 3, 0, 0, false, 0, "-1|0|2147483647"},
        {"IVI", INTS, "IVI", PLAIN, 3, 0, 1, false, 0, "-1|0|2147483647"},
        {"DV", DOUBLES, "DV", PLAIN, 2, 0, 0, false, 0, "273.15|-1e-300"},
        {"DVI", DOUBLES, "DVI", PLAIN, 2, 0, 1, false, 0, "273.15|-1e-300"},
        {"IM", IMATRIX, "IM", PLAIN, 2, 3, 0, false, 0, "-3 -2 -1;7 8 9"},
        {"IMI", IMATRIX, "IMI", PLAIN, 2, 3, 1, false, 0, "-3 -2 -1;7 8 9"},
        {"DM", DMATRIX, "DM", PLAIN, 1, 2, 0, false, 0, "1.5 1e+300"},
        {"DMI", DMATRIX, "DMI", PLAIN, 1, 2, 1, false, 0, "1.5 1e+300"},
    };
    for (const ReadCase &c : kBackCases) {
        SCOPED_TRACE(c.name);
        std::string text;
        EXPECT_EQ(0, run_plain(c, f, text));
        EXPECT_EQ(c.expect, text);
    }
}

} // namespace

namespace {
struct ParseIntCase {
    const char *name;
    const char *word;
    bool ok;
    int value;
};
// Only a whole word inside the int range parses: no blanks, no fraction, no trailing text. The int
// minimum is written as -2147483647 - 1 because 2147483648 alone is no int literal.
const ParseIntCase kParseIntCases[] = {
    {"plain", "42", true, 42},
    {"negative", "-7", true, -7},
    {"plus sign", "+3", true, 3},
    {"int max", "2147483647", true, 2147483647},
    {"int min", "-2147483648", true, -2147483647 - 1},
    {"beyond int", "2147483648", false, 0},
    {"below int", "-2147483649", false, 0},
    {"far below int", "-99999999999999999999", false, 0},
    {"trailing text", "3x", false, 0},
    {"leading blank", " 3", false, 0},
    {"empty", "", false, 0},
    {"fraction", "1.5", false, 0},
};
} // namespace

TEST(KflKeywordRead, ParseIntTakesWholeWordsOnly)
{
    for (const ParseIntCase &c : kParseIntCases) {
        SCOPED_TRACE(c.name);
        int value = 99;
        EXPECT_EQ(kfl_kw_parse_int(c.word, value), c.ok);
        // On failure the value keeps its 99.
        EXPECT_EQ(value, c.ok ? c.value : 99);
    }
}

/* ---- numbers as the stream takes them -------------------------------------------------- */

/* Tokens with signs, exponents, hex-like and junk forms, inf and nan, trailing garbage,
 * overflow and underflow. */
static const char *const kNumberTokens[] = {
    "0", "-0", "+0", "12", "+12", "-12", "007", "-007", "1.5", ".5", "5.", "-.5", "+.5", ".",
    "-", "+", "+-1", "-+1", "--1", "1e5", "1E5", "1e+5", "1e-5", "1e", "1e+", "1e-", "1.5e3.2",
    "1e5e3", "5.e3", ".e3", "e3", "1..2", "1.2.3", "0x1A", "0X10", "0x1p3", "0x", "inf", "-inf",
    "INF", "nan", "NaN", "-nan", "infinity", "1.5abc", "12abc", "abc", "1,5", "1_000", "1e308",
    "1.7976931348623157e308", "1.7976931348623159e308", "1.8e308", "1e309", "-1e309",
    "1e-320", "4.9e-324", "2.4e-324", "2.5e-324", "1e-400", "-1e-400", "2147483647",
    "2147483648", "-2147483648", "-2147483649", "4294967296", "99999999999999999999",
    "0.1000000000000000055511151231257827021181583404541015625",
    "123456789012345678901234567890", "00.00e00", "1e0000000000000000000005",
    "1e-99999999999999999999", "1e99999999999999999999", "6.02214076e23", "-2.731500e+02",
    "3.14159265358979323846264338327950288", "9007199254740993", "1/2", "1d5", "½",
};

/* What a classic-locale stream makes of text: the first two values of type T, each with
 * a flag telling whether it was extracted. */
template <typename T>
static void stream_pair(const std::string &text, T values[2], bool read[2])
{
    // A classic-locale stream serves as the reference for what the readers should take.
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    for (int k = 0; k < 2; k++) {
        // A failed extraction leaves the stream failed, so the second value is read only when the
        // first one was.
        T v = T();
        read[k] = static_cast<bool>(in >> v);
        if (read[k])
            values[k] = v;
    }
}

TEST(KflKeywordRead, NumbersAsTheStreamReadsThemAndIntsNamedExactly)
{
    const std::string file = make_temp_dir() + "/numbers.kwd";
    for (const char *token : kNumberTokens) {
        for (const char *end : {"\n", "\r\n"}) {
            SCOPED_TRACE(testing::Message() << "token \"" << token << "\"");
            const std::string row = std::string(token) + " 5" + end;
            // The file is "V", then the token and " 5" on the next line, then a "W 1" line, all
            // with the chosen line end.
            ASSERT_TRUE(write_file_bytes(file, std::string("V") + end + row + "W 1" + end));

            double dv[2] = {0.0, 0.0};
            bool dread[2];
            stream_pair(row, dv, dread);
            KGL_Matrix dm(1, 2);
            // -123.25 is exact in binary, so an untouched cell compares exactly with it.
            const double marker = -123.25;
            dm(0, 0) = dm(0, 1) = marker;
            ASSERT_EQ(0, kfl_kw_read_double_matrix(file, "V", 1, 2, 0, dm));
            for (int k = 0; k < 2; k++) {
                // The reader stops at the first value it cannot take, so the second cell changes
                // only when the first one did.
                const bool expect_read = dread[0] && (k == 0 || dread[1]);
                const double expect = expect_read ? dv[k] : marker;
                // memcmp compares the bits, so -0 is told from 0, and a NaN compares by its
                // pattern rather than never being equal.
                EXPECT_EQ(0, std::memcmp(&expect, &dm(0, k), sizeof(double)))
                    << "column " << k << ": " << dm(0, k) << " against " << expect;
            }

            /* An int field takes a word that names an int exactly as that int ("5.",
             * "1e5"); every other word as the stream does. */
            int iv[2] = {0, 0};
            bool iread[2];
            stream_pair(row, iv, iread);
            int named = 0;
            // Where the token names an int exactly, the expected int row is that int followed by
            // the 5, overriding what the stream would stop at.
            if (kfl_kw_word_is_integer(token, named)) {
                iv[0] = named;
                iv[1] = 5;
                iread[0] = iread[1] = true;
            }
            KGL_IntegerMatrix im(1, 2);
            im(0, 0) = im(0, 1) = -77;
            ASSERT_EQ(0, kfl_kw_read_int_matrix(file, "V", 1, 2, 0, im));
            for (int k = 0; k < 2; k++) {
                const bool expect_read = iread[0] && (k == 0 || iread[1]);
                EXPECT_EQ(expect_read ? iv[k] : -77, im(0, k)) << "column " << k;
            }

            /* The scalar readers take the first value the same way. */
            double ds = marker;
            ASSERT_EQ(0, kfl_kw_read_double(file, "V", ds));
            EXPECT_EQ(dread[0] ? dv[0] : marker, ds);
            int is = -77;
            ASSERT_EQ(0, kfl_kw_read_int(file, "V", is));
            EXPECT_EQ(iread[0] ? iv[0] : -77, is);
        }
    }
}

/* ---- strict tables ----------------------------------------------------------------------- */

namespace {

struct StrictCase {
    const char *name;
    const char *text; /* the file; the table's keyword is M */
    bool ints;        /* an int field, else a double one */
    int rows;
    int cols;
    const char *values; /* the values taken, in row order */
    KFL_KwStop stop;
    const char *word; /* the word that stopped the read; where it is, it stands once */
};

// An int field refuses a number word that is no int with NOT_INTEGER, and any other word with
// NOT_NUMBER, even a "#" inside a row. A number after the row's values on the same line, even
// behind a unit, stops with SECOND_NUMBER. A table cut short stops with MISSING, naming the next
// keyword or nothing at the end of the file.
const StrictCase kStrictCases[] = {
    {"ints with the trailing blank of the writer", "M\n1 2 3 \n4 5 6 \n", true, 2, 3,
     "1 2 3 4 5 6", KFL_KW_STOP_NONE, ""},
    {"crlf line ends", "M\r\n-1 +2 3 \r\n4 5 6\r\n", true, 2, 3, "-1 2 3 4 5 6",
     KFL_KW_STOP_NONE, ""},
    {"first row on the keyword line, no last line end", "M 1 2 3\n4 5 6", true, 2, 3,
     "1 2 3 4 5 6", KFL_KW_STOP_NONE, ""},
    {"blank and comment lines between rows", "M\n\n# 7 8 9\n1 2 3\n   \n# x 1\n4 5 6\n", true,
     2, 3, "1 2 3 4 5 6", KFL_KW_STOP_NONE, ""},
    {"unit word after each row", "M\r\n1 2 3 mm\r\n4 5 6 mm \r\n", true, 2, 3, "1 2 3 4 5 6",
     KFL_KW_STOP_NONE, ""},
    {"comment after a row", "M\n1 2 3 # was 9\n4 5 6\t#9\n", true, 2, 3, "1 2 3 4 5 6",
     KFL_KW_STOP_NONE, ""},
    {"ints written as other whole numbers", "M\n7.0 7e0 +7\n-0 70E-1 7.\n", true, 2, 3,
     "7 7 7 0 7 7", KFL_KW_STOP_NONE, ""},
    {"ends of the int range", "M\n-2147483648 2147483647 0\n", true, 1, 3,
     "-2147483648 2147483647 0", KFL_KW_STOP_NONE, ""},
    {"fraction in an int field", "M\n1 2.5 3\n4 5 6\n", true, 2, 3, "1",
     KFL_KW_STOP_NOT_INTEGER, "2.5"},
    {"fraction without leading digit", "M\n1 .5 3\n", true, 1, 3, "1", KFL_KW_STOP_NOT_INTEGER,
     ".5"},
    {"beyond the int range", "M\n1 2 2147483648\n", true, 1, 3, "1 2", KFL_KW_STOP_NOT_INTEGER,
     "2147483648"},
    {"far beyond the int range", "M\n-99999999999999999999 1 2\n", true, 1, 3, "",
     KFL_KW_STOP_NOT_INTEGER, "-99999999999999999999"},
    {"beyond the int range by an exponent", "M\n3e9 1 2\n", true, 1, 3, "",
     KFL_KW_STOP_NOT_INTEGER, "3e9"},
    {"overflowing number in an int field", "M\n1e400 1 2\n", true, 1, 3, "",
     KFL_KW_STOP_NOT_INTEGER, "1e400"},
    {"tiny number in an int field", "M\n7 1e-400 2\n", true, 1, 3, "7",
     KFL_KW_STOP_NOT_INTEGER, "1e-400"},
    {"letters behind digits", "M\n1 2x 3\n", true, 1, 3, "1", KFL_KW_STOP_NOT_NUMBER, "2x"},
    {"hex in an int field", "M\n0x1F4 1 2\n", true, 1, 3, "", KFL_KW_STOP_NOT_NUMBER, "0x1F4"},
    {"decimal comma in an int field", "M\n0,1 2 3\n", true, 1, 3, "", KFL_KW_STOP_NOT_NUMBER,
     "0,1"},
    {"exponent without digits in an int field", "M\n1 2 1e\n", true, 1, 3, "1 2",
     KFL_KW_STOP_NOT_NUMBER, "1e"},
    {"int with two points", "M\n1.0.0 2 3\n", true, 1, 3, "", KFL_KW_STOP_NOT_NUMBER, "1.0.0"},
    {"point alone", "M\n1 . 2\n", true, 1, 3, "1", KFL_KW_STOP_NOT_NUMBER, "."},
    {"sign alone", "M\n1 + 2\n", true, 1, 3, "1", KFL_KW_STOP_NOT_NUMBER, "+"},
    {"comment mark inside a row", "M\n1 2\n# 3\n4 5 6\n", true, 2, 3, "1 2",
     KFL_KW_STOP_NOT_NUMBER, "#"},
    {"second number on the row's line", "M\n1 2 3 4\n5 6 7\n", true, 2, 3, "1 2 3",
     KFL_KW_STOP_SECOND_NUMBER, "4"},
    {"second number behind a unit", "M\n1 2 3\n4 5 6 mm 9.5\n", true, 2, 3, "1 2 3 4 5 6",
     KFL_KW_STOP_SECOND_NUMBER, "9.5"},
    {"row cut short by the next keyword", "M\n1 2 3\n4 5\nN: 7\n", true, 2, 3, "1 2 3 4 5",
     KFL_KW_STOP_MISSING, "N:"},
    {"keyword right behind the table's", "M\nN: 1 2 3\n", true, 1, 3, "", KFL_KW_STOP_MISSING,
     "N:"},
    {"row cut short by the end of the file", "M\n1 2 3\n4", true, 2, 3, "1 2 3 4",
     KFL_KW_STOP_MISSING, ""},
    {"rows missing behind a comment", "M\n1 2 3\n# the end\n", true, 2, 3, "1 2 3",
     KFL_KW_STOP_MISSING, ""},
    {"doubles in every form", "M\n1.5 -2e3 .5\n5. +1E+2 -0\n", false, 2, 3,
     "1.5 -2000 0.5 5 100 -0", KFL_KW_STOP_NONE, ""},
    {"doubles with crlf and units", "M\r\n1.5 -2e3 .5 m\r\n\r\n5. +1E+2 -0 \r\n", false, 2, 3,
     "1.5 -2000 0.5 5 100 -0", KFL_KW_STOP_NONE, ""},
    {"underflow reads as its nearest value", "M\n1e-400 1 2\n", false, 1, 3, "0 1 2",
     KFL_KW_STOP_NONE, ""},
    {"nan", "M\nnan 1 2\n", false, 1, 3, "", KFL_KW_STOP_NOT_NUMBER, "nan"},
    {"inf", "M\n1 -inf 2\n", false, 1, 3, "1", KFL_KW_STOP_NOT_NUMBER, "-inf"},
    {"overflow", "M\n1 2 1e400\n", false, 1, 3, "1 2", KFL_KW_STOP_NOT_NUMBER, "1e400"},
    {"decimal comma", "M\n0,1 2 3\n", false, 1, 3, "", KFL_KW_STOP_NOT_NUMBER, "0,1"},
    {"exponent letter d", "M\n5d2 1 2\n", false, 1, 3, "", KFL_KW_STOP_NOT_NUMBER, "5d2"},
    {"hex", "M\n1 0x1F4 2\n", false, 1, 3, "1", KFL_KW_STOP_NOT_NUMBER, "0x1F4"},
    {"digit group mark", "M\n1_000 1 2\n", false, 1, 3, "", KFL_KW_STOP_NOT_NUMBER, "1_000"},
    {"two points", "M\n1.2.3 1 2\n", false, 1, 3, "", KFL_KW_STOP_NOT_NUMBER, "1.2.3"},
    {"two signs", "M\n+-4 1 2\n", false, 1, 3, "", KFL_KW_STOP_NOT_NUMBER, "+-4"},
    {"second double", "M\n1 2 3 4e1\n", false, 1, 3, "1 2 3", KFL_KW_STOP_SECOND_NUMBER,
     "4e1"},
    {"second overflowing number", "M\n1 2 3 cm 1e999\n", false, 1, 3, "1 2 3",
     KFL_KW_STOP_SECOND_NUMBER, "1e999"},
    {"double row cut short", "M\n1 2 3\n4.5\n\nN:\n", false, 2, 3, "1 2 3 4.5",
     KFL_KW_STOP_MISSING, "N:"},
};

/* The first taken values of a dense matrix, in row order. */
template <typename T>
std::string taken_text(const KGL_BasicMatrix<T> &m, long long taken)
{
    std::string s;
    for (long long k = 0; k < taken; k++)
        s += (k ? " " : "") + text_of(m.values[(int)k]);
    return s;
}

/* Reads c's table strictly from offset; the values taken as text. */
int read_strict(const StrictCase &c, const std::string &file, int offset, long long &taken,
                KFL_KwBadWord &bad, std::string &values)
{
    // The targets start empty; the strict reader sizes them itself.
    int code;
    if (c.ints) {
        KGL_IntegerMatrix m;
        code = kfl_kw_read_int_matrix_strict_at(offset, file, "M", c.rows, c.cols, m, taken, bad);
        values = taken_text(m, taken);
    } else {
        KGL_Matrix m;
        code = kfl_kw_read_double_matrix_strict_at(offset, file, "M", c.rows, c.cols, m, taken,
                                                   bad);
        values = taken_text(m, taken);
    }
    return code;
}

} // namespace

TEST(KflKeywordRead, StrictMatrixStopsAtTheFirstBadWord)
{
    const std::string file = make_temp_dir() + "/strict.kwd";
    for (const StrictCase &c : kStrictCases) {
        SCOPED_TRACE(c.name);
        const std::string text = c.text;
        ASSERT_TRUE(write_file_bytes(file, text));
        long long expect_offset = -1;
        // Only a stop at a word carries an offset, taken from the file start. NONE and MISSING
        // must give -1.
        if (c.stop != KFL_KW_STOP_NONE && c.stop != KFL_KW_STOP_MISSING) {
            expect_offset = (long long)text.find(c.word);
            // The word must stand once in the text, so that find gives the offset the reader
            // reports.
            ASSERT_EQ(text.rfind(c.word), (size_t)expect_offset) << "the word stands twice";
        }
        long long taken = -1;
        KFL_KwBadWord bad;
        // "old" must be overwritten, with the stopping word or with "" when there is none.
        bad.word = "old";
        std::string values;
        EXPECT_EQ(0, read_strict(c, file, 0, taken, bad, values));
        EXPECT_EQ(c.values, values);
        EXPECT_EQ(c.stop, bad.stop);
        EXPECT_EQ(c.word, bad.word);
        EXPECT_EQ(expect_offset, bad.offset);
    }
}

/* Codes as the taken readers'; a word's offset counts from the start of the file also
 * when the read starts at a position. */
TEST(KflKeywordRead, StrictMatrixCodesAndOffsets)
{
    const std::string dir = make_temp_dir();
    const std::string file = dir + "/strict.kwd";
    // In "A 0\nM 1 x 3" the "x" stands at byte 8, and M's position is 3, the end of "0".
    ASSERT_TRUE(write_file_bytes(file, "A 0\nM 1 x 3\n4 5 6\n"));
    KGL_StringVector keys(1);
    keys[0] = "M";
    KGL_IntegerVector positions;
    ASSERT_EQ(0, kfl_kw_find_positions(file, keys, positions));
    ASSERT_LT(0, positions[0]);
    for (int offset : {0, positions[0]}) {
        SCOPED_TRACE(offset);
        KGL_IntegerMatrix m;
        long long taken = -1;
        KFL_KwBadWord bad;
        EXPECT_EQ(0, kfl_kw_read_int_matrix_strict_at(offset, file, "M", 2, 3, m, taken, bad));
        EXPECT_EQ(1, taken);
        EXPECT_EQ(1, m(0, 0));
        EXPECT_EQ(KFL_KW_STOP_NOT_NUMBER, bad.stop);
        EXPECT_EQ("x", bad.word);
        // The offset counts from the file start whether the read began at 0 or at M's position.
        EXPECT_EQ(8, bad.offset);
    }
    struct Case {
        const char *name;
        std::string file;
        int offset;
        int code;
        KFL_KwStop stop;
    };
    const Case cases[] = {
        {"absent keyword", file, 0, KFL_ERROR_FLAG_NOT_FOUND, KFL_KW_STOP_NONE},
        {"absent behind the offset", file, positions[0] + 2, 0, KFL_KW_STOP_MISSING},
        {"no file", dir + "/missing.kwd", 0, KFL_ERROR_FILE_READ, KFL_KW_STOP_NONE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KGL_Matrix m;
        long long taken = -1;
        KFL_KwBadWord bad;
        // Only the absent-keyword case asks for "N", which is not in the file. The offset case
        // asks for M from 2 bytes past its position, where M is no longer found.
        const char *keyword = c.offset == 0 && c.code != KFL_ERROR_FILE_READ ? "N" : "M";
        EXPECT_EQ(c.code, kfl_kw_read_double_matrix_strict_at(c.offset, c.file, keyword, 2, 3, m,
                                                              taken, bad));
        // On every failure the target still has the full 2 x 3 size, nothing is taken and bad
        // holds no word.
        EXPECT_EQ(0, taken);
        EXPECT_EQ(c.stop, bad.stop);
        EXPECT_EQ(-1, bad.offset);
        EXPECT_EQ("", bad.word);
        EXPECT_EQ(2, m.rows);
        EXPECT_EQ(3, m.cols);
    }
    /* No cell asked: nothing stops the read. */
    KGL_IntegerMatrix none;
    long long taken = -1;
    KFL_KwBadWord bad;
    // Zero rows ask for no cell, so the read ends before any word can stop it.
    EXPECT_EQ(0, kfl_kw_read_int_matrix_strict_at(0, file, "M", 0, 3, none, taken, bad));
    EXPECT_EQ(0, taken);
    EXPECT_EQ(KFL_KW_STOP_NONE, bad.stop);
}

/* The number word as the readers define it, literally. */
static const std::regex kNumberWord("[+-]?([0-9]+[.]?[0-9]*|[.][0-9]+)([eE][+-]?[0-9]+)?");

/* A token followed by a second number: a double field takes the token exactly when the
 * stream takes it whole as a finite number, with the stream's value; an int field when
 * it also names an int exactly, else a number word is no integer and anything else no
 * number.  A token taken, the read stops at the second number. */
TEST(KflKeywordRead, StrictMatrixTakesWhatTheStreamTakesWhole)
{
    const std::string file = make_temp_dir() + "/tokens.kwd";
    for (const char *token : kNumberTokens) {
        for (const char *end : {"\n", "\r\n"}) {
            SCOPED_TRACE(testing::Message() << "token \"" << token << "\"");
            ASSERT_TRUE(write_file_bytes(file, std::string("V") + end + token + " 5" + end));
            std::istringstream in(token);
            in.imbue(std::locale::classic());
            double whole = 0.0;
            // The token is a number when the stream takes all of it, leaving nothing to peek, and
            // the value is finite.
            const bool number = (in >> whole) && in.peek() == std::char_traits<char>::eof() &&
                                std::isfinite(whole);

            KGL_Matrix dm;
            long long taken = -1;
            KFL_KwBadWord bad;
            ASSERT_EQ(0, kfl_kw_read_double_matrix_strict_at(0, file, "V", 1, 1, dm, taken, bad));
            if (number) {
                EXPECT_EQ(1, taken);
                EXPECT_EQ(0, std::memcmp(&whole, &dm(0, 0), sizeof(double)));
                EXPECT_EQ(KFL_KW_STOP_SECOND_NUMBER, bad.stop);
                EXPECT_EQ("5", bad.word);
            } else {
                EXPECT_EQ(0, taken);
                EXPECT_EQ(KFL_KW_STOP_NOT_NUMBER, bad.stop);
                EXPECT_EQ(token, bad.word);
                // The token stands on the second line, behind "V" and the line end, so its offset
                // is 2 with "\n" and 3 with "\r\n".
                EXPECT_EQ(1 + (long long)strlen(end), bad.offset);
            }

            /* An int field takes a number word that names an int exactly; a rounded 0
             * is no integer when a digit of the mantissa is not 0. */
            const bool word = std::regex_match(token, kNumberWord);
            // Every token the stream takes whole as a finite number must also match the
            // number-word pattern.
            EXPECT_TRUE(word || !number);
            // The mantissa is the part of the token before any "e" or "E".
            const std::string mantissa = std::string(token).substr(0, strcspn(token, "eE"));
            // A whole value inside the int range is an int, but a 0 counts only when no mantissa
            // digit is non-zero. "1e-400" rounds to 0 yet is no int, while "00.00e00" is.
            const bool integer = number && whole == std::floor(whole) && whole >= INT_MIN &&
                                 whole <= INT_MAX &&
                                 (whole != 0 || mantissa.find_first_of("123456789") ==
                                                    std::string::npos);
            KGL_IntegerMatrix im;
            ASSERT_EQ(0, kfl_kw_read_int_matrix_strict_at(0, file, "V", 1, 1, im, taken, bad));
            if (integer) {
                EXPECT_EQ(1, taken);
                EXPECT_EQ((int)whole, im(0, 0));
                EXPECT_EQ(KFL_KW_STOP_SECOND_NUMBER, bad.stop);
            } else {
                EXPECT_EQ(0, taken);
                // A number word that is no int stops with NOT_INTEGER; anything else stops with
                // NOT_NUMBER.
                EXPECT_EQ(word ? KFL_KW_STOP_NOT_INTEGER : KFL_KW_STOP_NOT_NUMBER, bad.stop)
                    << (int)bad.stop;
                EXPECT_EQ(token, bad.word);
            }
        }
    }
}

/* Where the file is valid, the strict reader takes what the taken reader takes: the
 * table's valid cases and the writers' tables, as written, with "\r\n" line ends and with
 * comment lines between their rows. */
TEST(KflKeywordRead, StrictMatrixEqualsTakenOnValidFiles)
{
    const std::string dir = make_temp_dir();
    std::vector<std::string> texts;
    std::vector<bool> int_texts;
    // Only valid cases shaped 2 x 3 are used, so each one fits the fixed 2 x 3 reads below.
    for (const StrictCase &c : kStrictCases)
        if (c.stop == KFL_KW_STOP_NONE && c.rows == 2 && c.cols == 3) {
            texts.push_back(c.text);
            int_texts.push_back(c.ints);
        }
    KGL_IntegerMatrix im(2, 3);
    KGL_Matrix dm(2, 3);
    // The int extremes and doubles such as -0.0, -1e-300, 1e300 and the smallest subnormal test
    // the writers' round trip.
    const int ints[6] = {-2147483647 - 1, 2147483647, 0, -1, 7, 123456};
    const double doubles[6] = {273.15, -1e-300, 1e300, 0.1, -0.0, 4.9e-324};
    for (int k = 0; k < 6; k++) {
        im.values[k] = ints[k];
        dm.values[k] = doubles[k];
    }
    const std::string written_ints = dir + "/ints.kwd", written_doubles = dir + "/doubles.kwd";
    ASSERT_EQ(0, kfl_kw_write_int_matrix(written_ints, 'w', "M", im));
    ASSERT_EQ(0, kfl_kw_write_double_matrix(written_doubles, 'w', "M", dm));
    for (const std::string &f : {written_ints, written_doubles}) {
        const std::string bytes = read_file_bytes(f);
        // row_end is the end of the written file's second line. The third variant inserts a blank
        // line and a comment line there.
        const size_t row_end = bytes.find('\n', bytes.find('\n') + 1);
        for (const std::string &t :
             {bytes, crlf(bytes), bytes.substr(0, row_end + 1) + "\n# between\n" +
                                      bytes.substr(row_end + 1)}) {
            texts.push_back(t);
            int_texts.push_back(f == written_ints);
        }
    }
    const std::string file = dir + "/valid.kwd";
    for (size_t t = 0; t < texts.size(); t++) {
        SCOPED_TRACE(texts[t]);
        ASSERT_TRUE(write_file_bytes(file, texts[t]));
        KGL_IntegerMatrix it, is;
        KGL_Matrix dt, ds;
        long long taken_plain = -1, taken_strict = -1;
        KFL_KwBadWord bad;
        if (int_texts[t]) {
            ASSERT_EQ(0, kfl_kw_read_int_matrix_taken_at(0, file, "M", 2, 3, it, taken_plain));
            if (taken_plain < 6)
                continue; /* a whole number the taken reader does not take as an int */
            ASSERT_EQ(0, kfl_kw_read_int_matrix_strict_at(0, file, "M", 2, 3, is, taken_strict,
                                                          bad));
            // The int table also passes the taken reader in full, so the strict reader must give
            // the same six values.
            EXPECT_EQ(taken_text(it, 6), taken_text(is, taken_strict));
        } else {
            ASSERT_EQ(0, kfl_kw_read_double_matrix_taken_at(0, file, "M", 2, 3, dt, taken_plain));
            ASSERT_EQ(0, kfl_kw_read_double_matrix_strict_at(0, file, "M", 2, 3, ds,
                                                             taken_strict, bad));
            EXPECT_EQ(6, taken_plain);
            ASSERT_EQ(6, taken_strict);
            // The bits of all six doubles must agree, including the sign of -0.0.
            EXPECT_EQ(0, std::memcmp(dt.values.elements, ds.values.elements, 6 * sizeof(double)));
        }
        EXPECT_EQ(KFL_KW_STOP_NONE, bad.stop);
    }
}

/* An int field reads a word that names an int exactly as that int, wherever the int
 * readers read one; any other word behind digits still gives the digits. */
struct IntWordCase {
    const char *name;
    const char *word;
    int expect; /* -7: the value is kept */
};

// A word naming an int exactly reads as that int. Otherwise the digits in front are taken, so
// "2.5" and "2e" give 2. ".5" has no digits in front and keeps -7.
static const IntWordCase kIntWordCases[] = {
    {"plain", "500", 500},       {"point zero", "2.0", 2},    {"upper exponent", "5E2", 500},
    {"leading point", ".5e1", 5}, {"plus sign", "+2.", 2},     {"negative", "-3.0e0", -3},
    {"fraction keeps digits", "2.5", 2}, {"joined unit keeps digits", "2e", 2},
    {"no digits", ".5", -7},
};

TEST(KflKeywordRead, IntFieldTakesAWordNamingAnInt)
{
    const std::string dir = make_temp_dir();
    const std::string file = dir + "/ints.txt";
    for (const IntWordCase &c : kIntWordCases) {
        SCOPED_TRACE(c.name);
        // The same word is read as the scalar "N:" and as both elements of the list "L:", so both
        // int readers follow the same rule.
        ASSERT_TRUE(write_file_bytes(file, std::string("N: ") + c.word + "\nL:\n" + c.word +
                                               "\n" + c.word + "\n"));
        int value = -7;
        EXPECT_EQ(0, kfl_kw_read_int(file, "N:", value));
        EXPECT_EQ(c.expect, value);
        KGL_IntegerVector list(2);
        list[0] = list[1] = -7;
        EXPECT_EQ(0, kfl_kw_read_int_vector(file, "L:", 2, 0, list));
        EXPECT_EQ(c.expect, list[0]);
    }
}
