/*
 * kfl_keyword_write_test.cpp -- byte-exact layouts of every keyword writer (empty, one
 * element, several; matrix rows with their trailing blank; indexed forms; sparse and
 * banded storage), the modes 'w', 'a' and bad modes, unwritable targets and the file
 * removal.  Expected files are in tests/data/kfl_keyword_write/.
 */
#include <gtest/gtest.h>

#include <iomanip>
#include <limits>
#include <locale>
#include <sstream>
#include <string>

#include <csignal>

#include <sys/resource.h>
#include <sys/stat.h>

#include "capture.h"
#include "kfl_error.h"
#include "kfl_keyword_write.h"
#include "kfl_test_files.h"

/* Types and helpers of this file stay local to it. */
namespace {

static std::string data_path(const std::string &name)
{
    return std::string(KLS_TEST_DATA_DIR) + "/kfl_keyword_write/" + name;
}

template <typename T>
static KGL_BasicMatrix<T> dense(int rows, int cols, std::initializer_list<T> items)
{
    KGL_BasicMatrix<T> m(rows, cols);
    int k = 0;
    for (T x : items) {
        m(k / cols, k % cols) = x;
        k++;
    }
    return m;
}

/* Each writer returns 0; the sum stays 0 only when all did. */
static int write_scalars(const std::string &f)
{
    // Only the first call uses 'w', which drops the stale text the test put into the file; every
    // later call appends. The cases cover an empty keyword with an empty value, an empty value
    // alone, and the int extremes. The minimum is written as -2147483647 - 1 because the literal
    // 2147483648 does not fit in an int.
    return kfl_kw_write_string(f, 'w', "!VERSION:", "1.0.0") +
           kfl_kw_write_string(f, 'a', "#", "MESH DESCRIPTION") +
           kfl_kw_write_string(f, 'a', "", "") +
           kfl_kw_write_string(f, 'a', "NAME", "") +
           kfl_kw_write_string(f, 'a', "NAME", "plate 1") +
           kfl_kw_write_int(f, 'a', "COUNT", 42) +
           kfl_kw_write_int(f, 'a', "NEG", -17) +
           kfl_kw_write_int(f, 'a', "THOUSAND", 1000) +
           kfl_kw_write_int(f, 'a', "LARGEST", 2147483647) +
           kfl_kw_write_int(f, 'a', "SMALLEST", -2147483647 - 1) +
           kfl_kw_write_double(f, 'a', "TEMP", 273.15) +
           kfl_kw_write_double(f, 'a', "ZERO", 0.0) +
           kfl_kw_write_double(f, 'a', "NEGD", -1.5) +
           kfl_kw_write_double(f, 'a', "HUGE", 1e300) +
           kfl_kw_write_double(f, 'a', "TINY", 1.25e-5) +
           kfl_kw_write_double(f, 'a', "ROUND", 123456789.0);
}

static int write_string_lists(const std::string &f)
{
    // Each kind of list is tried empty, with one element, and with several; the three-element list
    // also holds an element with an inner blank and an empty element.
    return kfl_kw_write_string_list(f, 'w', "EMPTY", KGL_StringVector()) +
           kfl_kw_write_string_list(f, 'a', "ONE", strings({"alpha"})) +
           kfl_kw_write_string_list(f, 'a', "THREE", strings({"a", "b b", ""}));
}

static int write_string_blocks(const std::string &f)
{
    // Same empty, one and two element inputs as the plain list, so the expected files differ only
    // in the block layout.
    return kfl_kw_write_string_list_block(f, 'w', "EMPTY", KGL_StringVector()) +
           kfl_kw_write_string_list_block(f, 'a', "ONE", strings({"alpha"})) +
           kfl_kw_write_string_list_block(f, 'a', "TWO", strings({"a", "b"}));
}

static int write_string_indexed(const std::string &f)
{
    // Same empty, one and two element inputs, in the indexed form.
    return kfl_kw_write_string_list_indexed(f, 'w', "EMPTY", KGL_StringVector()) +
           kfl_kw_write_string_list_indexed(f, 'a', "ONE", strings({"alpha"})) +
           kfl_kw_write_string_list_indexed(f, 'a', "TWO", strings({"a", "b"}));
}

static int write_int_vectors(const std::string &f)
{
    // Covers an empty vector, one and two elements, and a negative value next to zero.
    return kfl_kw_write_int_vector(f, 'w', "EMPTY", KGL_IntegerVector()) +
           kfl_kw_write_int_vector(f, 'a', "ONE", numbers<int>({7})) +
           kfl_kw_write_int_vector(f, 'a', "TWO", numbers<int>({7, 8})) +
           kfl_kw_write_int_vector(f, 'a', "NEG", numbers<int>({-1, 0, 12}));
}

static int write_int_vectors_indexed(const std::string &f)
{
    return kfl_kw_write_int_vector_indexed(f, 'w', "EMPTY", KGL_IntegerVector()) +
           kfl_kw_write_int_vector_indexed(f, 'a', "ONE", numbers<int>({7})) +
           kfl_kw_write_int_vector_indexed(f, 'a', "TWO", numbers<int>({7, 8}));
}

static int write_double_vectors(const std::string &f)
{
    return kfl_kw_write_double_vector(f, 'w', "EMPTY", KGL_Vector()) +
           kfl_kw_write_double_vector(f, 'a', "ONE", numbers<double>({273.15})) +
           kfl_kw_write_double_vector(f, 'a', "THREE", numbers<double>({0.0, -1.5, 1e300}));
}

static int write_double_vectors_indexed(const std::string &f)
{
    return kfl_kw_write_double_vector_indexed(f, 'w', "EMPTY", KGL_Vector()) +
           kfl_kw_write_double_vector_indexed(f, 'a', "ONE", numbers<double>({0.5})) +
           kfl_kw_write_double_vector_indexed(f, 'a', "TWO", numbers<double>({1.0, 2.0}));
}

static int write_int_matrices(const std::string &f)
{
    // Row 0 sets one entry and row 1 sets two, so the rows hold different numbers of set entries.
    // Every other position is left as the constructor made it.
    KGL_IntegerMatrix sparse(2, 4, 2);
    sparse(0, 3) = 9;
    sparse(1, 0) = 8;
    sparse(1, 2) = 7;
    // The values are non-zero only on the diagonal and the first superdiagonal. The band is
    // computed before writing, so the writer sees the banded form rather than plain dense storage.
    KGL_IntegerMatrix banded = dense<int>(3, 3, {1, 2, 0, 0, 3, 4, 0, 0, 5});
    kgl_integer_matrix_compute_band(banded);
    return kfl_kw_write_int_matrix(f, 'w', "EMPTY", KGL_IntegerMatrix()) +
           kfl_kw_write_int_matrix(f, 'a', "ONE_ROW", dense<int>(1, 2, {5, 3})) +
           kfl_kw_write_int_matrix(f, 'a', "TWO_BY_THREE", dense<int>(2, 3, {1, 2, 3, -4, 5, 6})) +
           kfl_kw_write_int_matrix(f, 'a', "SPARSE", sparse) +
           kfl_kw_write_int_matrix(f, 'a', "BANDED", banded);
}

static int write_int_matrices_indexed(const std::string &f)
{
    return kfl_kw_write_int_matrix_indexed(f, 'w', "EMPTY", KGL_IntegerMatrix()) +
           kfl_kw_write_int_matrix_indexed(f, 'a', "ONE_ROW", dense<int>(1, 2, {5, 3})) +
           kfl_kw_write_int_matrix_indexed(f, 'a', "TWO", dense<int>(2, 2, {1, 2, 3, 4}));
}

static int write_double_matrices(const std::string &f)
{
    // Row 0 sets only column 2 and row 1 sets only column 0, so the set entries sit at opposite
    // ends of the rows.
    KGL_Matrix sparse(2, 3, 1);
    sparse(0, 2) = 2.5;
    sparse(1, 0) = -1.0;
    return kfl_kw_write_double_matrix(f, 'w', "EMPTY", KGL_Matrix()) +
           kfl_kw_write_double_matrix(f, 'a', "ONE", dense<double>(1, 1, {1.5})) +
           kfl_kw_write_double_matrix(f, 'a', "TWO_BY_THREE",
                                      dense<double>(2, 3, {1, 2, 3, 4, 5, 6})) +
           kfl_kw_write_double_matrix(f, 'a', "SPARSE", sparse);
}

static int write_double_matrices_indexed(const std::string &f)
{
    return kfl_kw_write_double_matrix_indexed(f, 'w', "EMPTY", KGL_Matrix()) +
           kfl_kw_write_double_matrix_indexed(f, 'a', "ONE_ROW", dense<double>(1, 2, {1, -2})) +
           kfl_kw_write_double_matrix_indexed(f, 'a', "TWO", dense<double>(2, 1, {0.25, 1e-300}));
}

// One byte-exact case: a trace name, the file name used both for the temporary output and under
// data_path, and the function that writes the whole sequence into the given file.
struct LayoutCase {
    const char *name;
    const char *expected_file;
    int (*write)(const std::string &file);
};

// Each writer function appears once; its expected file holds the output of its complete call
// sequence.
static const LayoutCase kLayoutCases[] = {
    {"scalars, comment and blank lines", "scalars.kwd", write_scalars},
    {"string list", "string_list.kwd", write_string_lists},
    {"string list block", "string_list_block.kwd", write_string_blocks},
    {"string list indexed", "string_list_indexed.kwd", write_string_indexed},
    {"int vector", "int_vector.kwd", write_int_vectors},
    {"int vector indexed", "int_vector_indexed.kwd", write_int_vectors_indexed},
    {"double vector", "double_vector.kwd", write_double_vectors},
    {"double vector indexed", "double_vector_indexed.kwd", write_double_vectors_indexed},
    {"int matrix", "int_matrix.kwd", write_int_matrices},
    {"int matrix indexed", "int_matrix_indexed.kwd", write_int_matrices_indexed},
    {"double matrix", "double_matrix.kwd", write_double_matrices},
    {"double matrix indexed", "double_matrix_indexed.kwd", write_double_matrices_indexed},
};

/* Each sequence begins with mode 'w' on a file that already holds text, which must go. */
TEST(KflKeywordWrite, LayoutsMatchExpectedFiles)
{
    const std::string dir = make_temp_dir();
    for (const LayoutCase &c : kLayoutCases) {
        SCOPED_TRACE(c.name);
        const std::string file = dir + "/" + c.expected_file;
        // The stale content makes the comparison prove that the leading 'w' truncates, not that it
        // wrote into an empty file.
        ASSERT_TRUE(write_file_bytes(file, "OLD CONTENT\nMORE\n"));
        EXPECT_EQ(0, c.write(file));
        const std::string expected = read_file_bytes(data_path(c.expected_file));
        // read_file_bytes returns an empty string for a file that is not there, as FileRemove
        // shows. Without this check, a missing data file and an empty output would compare equal.
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(expected, read_file_bytes(file));
    }
}

TEST(KflKeywordWrite, AppendKeepsOldContentInFront)
{
    const std::string file = make_temp_dir() + "/a.kwd";
    ASSERT_TRUE(write_file_bytes(file, "OLD 1\n"));
    EXPECT_EQ(0, kfl_kw_write_int(file, 'a', "NEW", 2));
    // The expected text shows the scalar layout: keyword, one blank, value, newline, placed after
    // the old bytes.
    EXPECT_EQ("OLD 1\nNEW 2\n", read_file_bytes(file));
    /* 'a' on a missing file creates it. */
    const std::string fresh = file + ".fresh";
    EXPECT_EQ(0, kfl_kw_write_int(fresh, 'a', "NEW", 3));
    EXPECT_EQ("NEW 3\n", read_file_bytes(fresh));
}

/* Writing reads the sparse matrix through the value access only: no slot is claimed. */
TEST(KflKeywordWrite, WritingLeavesSparseMatrixUnchanged)
{
    const std::string file = make_temp_dir() + "/s.kwd";
    KGL_Matrix sparse(2, 4, 2);
    sparse(0, 3) = 1.0;
    // The set column positions of row 0 are taken before and after the write. They must match in
    // count and order.
    const KGL_IntegerVector before = kgl_matrix_row_columns(sparse, 0);
    EXPECT_EQ(0, kfl_kw_write_double_matrix(file, 'w', "S", sparse));
    const KGL_IntegerVector after = kgl_matrix_row_columns(sparse, 0);
    ASSERT_EQ(before.count, after.count);
    for (int i = 0; i < before.count; i++)
        EXPECT_EQ(before[i], after[i]);
    // The second entry of slot_columns must still read -1, which shows the write claimed no
    // storage slot for row 0.
    EXPECT_EQ(-1, sparse.slot_columns[1]);
}

// One mode or writability case. It sets the mode passed to kfl_kw_write_string and whether the
// file and its directory exist beforehand. It also gives the expected code, and whether the file,
// with which bytes, exists afterwards.
struct ModeCase {
    const char *name;
    char mode;
    bool file_exists;
    bool directory_exists;
    int expect_code;
    bool expect_file_after;
    const char *expect_content; /* when the file is there afterwards */
};

// Modes are case sensitive, so 'A' and 'W' are rejected. A rejected mode leaves an existing file
// untouched and creates no new one. The last row expects the write error rather than the mode
// error when the mode is bad and the directory is missing too.
static const ModeCase kModeCases[] = {
    {"upper-case A on missing file", 'A', false, true, KFL_ERROR_WRITE_MODE, false, ""},
    {"upper-case W on missing file", 'W', false, true, KFL_ERROR_WRITE_MODE, false, ""},
    {"x on existing file", 'x', true, true, KFL_ERROR_WRITE_MODE, true, "OLD\n"},
    {"NUL mode on existing file", '\0', true, true, KFL_ERROR_WRITE_MODE, true, "OLD\n"},
    {"w in missing directory", 'w', false, false, KFL_ERROR_FILE_WRITE, false, ""},
    {"bad mode in missing directory", 'x', false, false, KFL_ERROR_FILE_WRITE, false, ""},
};

TEST(KflKeywordWrite, ModeAndWritabilityCodes)
{
    const std::string dir = make_temp_dir();
    int n = 0;
    for (const ModeCase &c : kModeCases) {
        SCOPED_TRACE(c.name);
        // The subdirectory "missing" is never created, so any file under it cannot be opened.
        const std::string parent = c.directory_exists ? dir : dir + "/missing";
        // The counter gives each case its own file, so no case sees a file left by another.
        const std::string file = parent + "/m" + std::to_string(n++) + ".kwd";
        if (c.file_exists) {
            ASSERT_TRUE(write_file_bytes(file, "OLD\n"));
        }
        EXPECT_EQ(c.expect_code, kfl_kw_write_string(file, c.mode, "K", "v"));
        struct stat st;
        // stat is used instead of read_file_bytes because the latter returns an empty string both
        // for a missing file and for an empty one.
        const bool exists = stat(file.c_str(), &st) == 0;
        EXPECT_EQ(c.expect_file_after, exists);
        if (exists) {
            EXPECT_EQ(c.expect_content, read_file_bytes(file));
        }
    }
}

TEST(KflKeywordWrite, DirectoryIsNoTarget)
{
    const std::string dir = make_temp_dir();
    // A directory path fails with both 'w' and 'a', even when there is nothing to write.
    EXPECT_EQ(KFL_ERROR_FILE_WRITE, kfl_kw_write_int(dir, 'w', "K", 1));
    EXPECT_EQ(KFL_ERROR_FILE_WRITE, kfl_kw_write_int_vector(dir, 'a', "K", KGL_IntegerVector()));
}

/* A write cut short (here by a file-size limit, as by a full disk) is no success. */
TEST(KflKeywordWrite, FailedWriteIsNoSuccess)
{
    const std::string file = make_temp_dir() + "/big.kwd";
    // Written as in the last test, one value per line, 5000 entries far exceed the 4096-byte limit
    // set below.
    KGL_Vector v(5000);
    struct rlimit old_limit;
    ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &old_limit));
    // By default, exceeding RLIMIT_FSIZE delivers SIGXFSZ, which ends the process. With the signal
    // ignored, the write call fails instead, and the writer has to report that.
    void (*old_handler)(int) = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old_limit;
    small.rlim_cur = 4096;
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &small));
    const int code = kfl_kw_write_double_vector(file, 'w', "BIG", v);
    // The old limit and handler come back before the code is checked, so a failing expectation
    // leaves later tests unaffected.
    setrlimit(RLIMIT_FSIZE, &old_limit);
    signal(SIGXFSZ, old_handler);
    EXPECT_EQ(KFL_ERROR_FILE_WRITE, code);
}

/* After the first failed entry nothing more reaches the file, and the code stays. */
TEST(KflKeywordWrite, LinesStopAtTheFirstFailure)
{
    const std::string dir = make_temp_dir();
    const std::string file = dir + "/lines.kwd";
    // The expected text shows the layouts: an int entry on one line, and a vector as its keyword
    // line followed by one value per line.
    const std::string text = "!VERSION: 1.0.0\nN: 3\nV:\n1.000000e+00\n2.500000e+00\n";
    // The line writer holds the target file and the running code, seeded with the result of the
    // first write.
    KFL_KwLines w = {file, kfl_kw_write_string(file, 'w', "!VERSION:", "1.0.0")};
    kfl_kw_lines_put(w, kfl_kw_write_int, "N:", 3);
    kfl_kw_lines_put(w, kfl_kw_write_double_vector, "V:", doubles({1.0, 2.5}));
    EXPECT_EQ(KFL_ERROR_NONE, w.code);
    EXPECT_EQ(text, read_file_bytes(file));
    // Pointing the writer at a directory makes the next entry fail with the write error.
    w.file = dir; /* a directory: the entry fails */
    kfl_kw_lines_put(w, kfl_kw_write_int, "N:", 4);
    EXPECT_EQ(KFL_ERROR_FILE_WRITE, w.code);
    // The file is valid again, yet the next entry must be skipped because the stored code is
    // already an error, so the text stays as before.
    w.file = file;
    kfl_kw_lines_put(w, kfl_kw_write_string, "S:", "late");
    EXPECT_EQ(KFL_ERROR_FILE_WRITE, w.code);
    EXPECT_EQ(text, read_file_bytes(file));
}

TEST(KflKeywordWrite, FileRemove)
{
    const std::string dir = make_temp_dir();
    const std::string file = dir + "/r.kwd";
    ASSERT_TRUE(write_file_bytes(file, "x"));
    EXPECT_EQ(KFL_ERROR_NONE, kfl_file_remove(file));
    // The file is gone, so read_file_bytes yields an empty string.
    EXPECT_EQ("", read_file_bytes(file));
    // Removing a file that is no longer there is reported as a write error.
    EXPECT_EQ(KFL_ERROR_FILE_WRITE, kfl_file_remove(file));
    /* A directory is not removed. */
    EXPECT_EQ(KFL_ERROR_FILE_WRITE, kfl_file_remove(dir));
    struct stat st;
    // The directory must still exist after the failed removal.
    EXPECT_EQ(0, stat(dir.c_str(), &st));
}

} // namespace

/* Numbers come out as a stream in the classic locale with std::scientific and
 * precision 6 writes them (the format of every data file), byte for byte, also across
 * the pieces in which a long entry is handed to the file. */
TEST(KflKeywordWrite, NumbersAsTheStreamWritesThem)
{
    // The values include signed zeros, the largest and smallest normal numbers, subnormals,
    // infinities and signed NaNs. Others such as 1.0000005 sit at a half-way point of the sixth
    // digit, where rounding shows.
    static const double kDoubles[] = {
        0.0, -0.0, 1.0, -1.0, 273.15, 0.1, 1.0 / 3.0, 2.0 / 3.0, 9.9999995, 9.99999949999,
        0.00000125, 1.0000005, 1.0000015, 2.5e-7, 123456789.0, 1e300, 1e-300,
        1.7976931348623157e308, 2.2250738585072014e-308, 4.9406564584124654e-324, 1e-310,
        5e-324, 6.02214076e23, -2.731500e+02, 1e100, 1e-100, 0.5, 0.05, 0.000005,
        std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN(),
    };
    static const int kInts[] = {0, 1, -1, 42, -42, 2147483647, -2147483647 - 1, 1000000};
    // The element counts come from the array sizes, so adding a value to either array widens the
    // matrices with no other change.
    const int doubles = (int)(sizeof kDoubles / sizeof kDoubles[0]);
    const int ints = (int)(sizeof kInts / sizeof kInts[0]);
    /* Enough rows that the matrix text passes many buffer pieces. */
    const int rows = 3000;
    KGL_Matrix m(rows, doubles);
    KGL_IntegerMatrix im(rows, ints);
    KGL_Vector v(doubles);
    std::ostringstream expect_m, expect_im, expect_v, expect_s;
    // The classic locale fixes '.' as the decimal point whatever the global locale is. The stream
    // settings give the reference format that every writer must match.
    for (std::ostringstream *o : {&expect_m, &expect_im, &expect_v, &expect_s}) {
        o->imbue(std::locale::classic());
        *o << std::scientific << std::setprecision(6);
    }
    expect_m << "M\n";
    expect_im << "I\n";
    for (int i = 0; i < rows; i++) {
        for (int j = 0; j < doubles; j++) {
            // Even rows are negated and each row is scaled by 1 + i*1e-7, so rows differ from one
            // another. For example, row 0 gives -x and row 3 gives x*1.0000003.
            m(i, j) = kDoubles[j] * (i % 2 ? 1.0 : -1.0) * (1.0 + i * 1e-7);
            // Every matrix value is followed by one blank, so each row ends with a blank before
            // its newline.
            expect_m << m(i, j) << ' ';
        }
        expect_m << '\n';
        for (int j = 0; j < ints; j++) {
            // Columns 5 and 6 hold the int maximum and minimum and are not shifted, because
            // subtracting i from the minimum would overflow. For example, row 2 of column 3 holds
            // 42 - 2 = 40.
            im(i, j) = (j == 5 || j == 6) ? kInts[j] : kInts[j] - i;
            expect_im << im(i, j) << ' ';
        }
        expect_im << '\n';
    }
    expect_v << "V\n";
    for (int j = 0; j < doubles; j++) {
        v[j] = kDoubles[j];
        // Vector values are written one per line, with no trailing blank, unlike the matrix rows.
        expect_v << v[j] << '\n';
    }
    // A scalar is written on the keyword's line after one blank; kDoubles[5] is 0.1, whose binary
    // value is not exact.
    expect_s << "S " << kDoubles[5] << '\n';

    const std::string dir = make_temp_dir();
    // Each writer gets its own file with 'w', so each output can be compared on its own against
    // its stream text.
    ASSERT_EQ(0, kfl_kw_write_double_matrix(dir + "/m", 'w', "M", m));
    ASSERT_EQ(0, kfl_kw_write_int_matrix(dir + "/i", 'w', "I", im));
    ASSERT_EQ(0, kfl_kw_write_double_vector(dir + "/v", 'w', "V", v));
    ASSERT_EQ(0, kfl_kw_write_double(dir + "/s", 'w', "S", kDoubles[5]));
    EXPECT_EQ(expect_m.str(), read_file_bytes(dir + "/m"));
    EXPECT_EQ(expect_im.str(), read_file_bytes(dir + "/i"));
    EXPECT_EQ(expect_v.str(), read_file_bytes(dir + "/v"));
    EXPECT_EQ(expect_s.str(), read_file_bytes(dir + "/s"));
}
