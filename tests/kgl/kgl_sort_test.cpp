/*
 * kgl_sort_test.cpp -- vector sorts and comparators, the matrix sort (counts, error
 * texts, negative indices, sparse and banded storage) and the string order with the
 * string vector sort and its permutation.
 */
#include "kgl_sort.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "capture.h"
#include "kgl_builders.h"

/* NaN-aware element comparison of two double lists. */
static void expect_doubles(const std::vector<double> &expect, const std::vector<double> &got)
{
    // Stops on a size mismatch before the loop, so got is never indexed past its end; ASSERT
    // returns only from this helper, not from the calling test.
    ASSERT_EQ(expect.size(), got.size());
    for (size_t i = 0; i < expect.size(); i++) {
        // NaN never equals itself, so an expected NaN is matched by isnan instead of EXPECT_EQ.
        if (std::isnan(expect[i]))
            EXPECT_TRUE(std::isnan(got[i])) << i;
        else
            EXPECT_EQ(expect[i], got[i]) << i;
    }
}

namespace {
// One input with the expected result of kgl_vector_bubble_sort and of kgl_vector_sort; quick is
// left empty where the input holds a NaN, because such cases never reach the second sort.
struct VectorSortCase {
    const char *name;
    std::vector<double> in, bubble, quick;
};
} /* namespace */

static const VectorSortCase kVectorSortCases[] = {
    {"three", {3, 1, 2}, {1, 2, 3}, {1, 2, 3}},
    {"duplicates and negatives", {2, -1, 2, 0}, {-1, 0, 2, 2}, {-1, 0, 2, 2}},
    {"empty", {}, {}, {}},
    {"single", {4}, {4}, {4}},
    /* A NaN never compares greater, so the bubble sort leaves this order alone. */
    {"NaN blocks bubble", {2, kNaN, 1}, {2, kNaN, 1}, {}},
};

TEST(KglSort, VectorSorts)
{
    for (const VectorSortCase &c : kVectorSortCases) {
        SCOPED_TRACE(c.name);
        KGL_Vector b = vec(c.in);
        // Each sort works in place and returns 0; b and q are separate copies of the same input.
        EXPECT_EQ(0, kgl_vector_bubble_sort(b));
        expect_doubles(c.bubble, values_of(b));
        KGL_IntegerVector ib = kgl_integer_vector_construct_size((int)c.in.size());
        KGL_IntegerVector iq = kgl_integer_vector_construct_size((int)c.in.size());
        bool has_nan = false;
        // The integer vectors get the same values; once a NaN is seen, has_nan stays set and every
        // later slot is 0, so a NaN is never cast to int.
        for (size_t i = 0; i < c.in.size(); i++) {
            has_nan = has_nan || std::isnan(c.in[i]);
            ib[(int)i] = iq[(int)i] = has_nan ? 0 : (int)c.in[i];
        }
        // NaN cases check only the double bubble sort; the other three sorts would have no defined
        // expectation.
        if (has_nan)
            continue;
        KGL_Vector q = vec(c.in);
        EXPECT_EQ(0, kgl_vector_sort(q));
        expect_doubles(c.quick, values_of(q));
        EXPECT_EQ(0, kgl_integer_vector_bubble_sort(ib));
        EXPECT_EQ(0, kgl_integer_vector_sort(iq));
        // The integer sorts are held to the quick column converted to int; for the NaN-free cases
        // it equals the bubble column.
        std::vector<int> expect(c.quick.begin(), c.quick.end());
        EXPECT_EQ(expect, values_of(ib));
        EXPECT_EQ(expect, values_of(iq));
    }
}

TEST(KglSort, Comparators)
{
    // Each row is {a, b, expected result}. A NaN on either side gives -1, so compare(NaN, 1) and
    // compare(1, NaN) are both -1.
    const double pairs[][3] = {{1, 2, -1}, {2, 1, 1}, {2, 2, 0}, {kNaN, 1, -1}, {1, kNaN, -1}};
    for (const auto &p : pairs) {
        SCOPED_TRACE(p[0]);
        EXPECT_EQ((int)p[2], kgl_compare_double(&p[0], &p[1]));
    }
    const int ints[][3] = {{1, 2, -1}, {2, 1, 1}, {-5, -5, 0}};
    for (const auto &p : ints)
        EXPECT_EQ(p[2], kgl_compare_int(&p[0], &p[1]));
}

namespace {
// Sort by row or column index under option 'r' or 'c'; count is the value the sort returns; err is
// the exact stderr text. Empty in and out ask the test to generate the input and to expect it
// unchanged.
struct MatrixSortCase {
    const char *name;
    int index;
    char option;
    int rows, cols;
    std::vector<double> in, out;
    int count;
    const char *err;
};
} /* namespace */

// Sorting by a row reorders the columns: row 0 (1 1 0) becomes (0 1 1), and row 1 follows as (9 7
// 8). Out-of-range and negative indices print the same message, with max as the last valid index:
// 3 rows give max 2 and 4 columns give max 3.
static const MatrixSortCase kMatrixSortCases[] = {
    {"by row 0", 0, 'r', 2, 3, {3, 1, 2, 30, 10, 20}, {1, 2, 3, 10, 20, 30}, 4, ""},
    {"by column 1", 1, 'c', 2, 2, {1, 9, 2, 5}, {2, 5, 1, 9}, 2, ""},
    {"sorted already", 0, 'c', 3, 1, {1, 2, 3}, {1, 2, 3}, 2, ""},
    {"ties keep their order", 0, 'r', 2, 3, {1, 1, 0, 7, 8, 9}, {0, 1, 1, 9, 7, 8}, 6, ""},
    {"one column", 0, 'r', 2, 1, {5, 4}, {5, 4}, 0, ""},
    {"row too large", 3, 'r', 3, 4, {}, {}, 0,
     "Row number is bigger then size of a Matrix\n\tmax: 2\n"},
    {"column too large", 4, 'c', 3, 4, {}, {}, 0,
     "Column number is bigger then size of a Matrix\n\tmax: 3\n"},
    {"negative row", -1, 'r', 3, 4, {}, {}, 0,
     "Row number is bigger then size of a Matrix\n\tmax: 2\n"},
    {"negative column", -2, 'c', 3, 4, {}, {}, 0,
     "Column number is bigger then size of a Matrix\n\tmax: 3\n"},
    {"wrong option", 2, 'x', 3, 4, {}, {}, 0,
     "Wrong option !!!\n\tSort by 2 row:\t'r'\n\tSort by 2 column:\t'c'\n"},
};

TEST(KglSort, MatrixSort)
{
    for (const MatrixSortCase &c : kMatrixSortCases) {
        SCOPED_TRACE(c.name);
        std::vector<double> in = c.in;
        // Generated input is (k*7)%5 for k = 0, 1, 2, ..., which repeats 0 2 4 1 3.
        if (in.empty())
            for (int k = 0; k < c.rows * c.cols; k++)
                in.push_back((double)((k * 7) % 5));
        const std::vector<double> out = c.out.empty() ? in : c.out;
        KGL_Matrix m = dense(c.rows, c.cols, in);
        KGL_IntegerMatrix im = kgl_integer_matrix_construct_size(c.rows, c.cols);
        // The integer matrix is filled row-major with the same values: entry k goes to row k/cols
        // and column k%cols.
        for (size_t k = 0; k < in.size(); k++)
            im((int)k / c.cols, (int)k % c.cols) = (int)in[k];
        {
            // This capture ends with its block, before the contents are checked, so the integer
            // sort below gets a fresh capture.
            OutputCapture cap;
            EXPECT_EQ(c.count, kgl_matrix_sort(c.index, c.option, m));
            EXPECT_EQ(c.err, cap.err());
            EXPECT_EQ("", cap.out());
        }
        EXPECT_EQ(out, values_of(m));
        OutputCapture cap;
        EXPECT_EQ(c.count, kgl_integer_matrix_sort(c.index, c.option, im));
        EXPECT_EQ(c.err, cap.err());
        for (size_t k = 0; k < out.size(); k++)
            EXPECT_EQ((int)out[k], kgl_integer_matrix_value(im, (int)k / c.cols, (int)k % c.cols));
    }
}

// With a bandwidth of 2, each row holds exactly two stored entries, so any lost entry would show
// in the values.
TEST(KglSort, MatrixSortKeepsSparseAndBandedEntries)
{
    /* Full sparse rows: every column exchange must move the entries, not drop them. */
    KGL_Matrix s = kgl_matrix_construct();
    kgl_matrix_set_sparse(s, 2);
    kgl_matrix_resize(s, 2, 4);
    kgl_matrix_zero(s);
    s(0, 3) = 1;
    s(0, 0) = 4;
    s(1, 2) = 6;
    s(1, 1) = 5;
    /* Row 0 is (4 0 0 1): sorted it becomes (0 0 1 4). */
    EXPECT_EQ(6, kgl_matrix_sort(0, 'r', s));
    EXPECT_TRUE(s.sparse);
    EXPECT_EQ(2, s.bandwidth);
    EXPECT_EQ((std::vector<double>{0, 0, 1, 4, 5, 6, 0, 0}), values_of(s));
    /* Rows exchanged by column 3. */
    EXPECT_EQ(2, kgl_matrix_sort(3, 'c', s));
    EXPECT_EQ((std::vector<double>{5, 6, 0, 0, 0, 0, 1, 4}), values_of(s));

    /* A banded matrix: an entry moved outside the old band is kept, the band follows. */
    KGL_Matrix b = dense(2, 3, {0, 0, 1, 0, 2, 0});
    kgl_matrix_compute_band(b);
    // Row 1 (0 2 0) sorts to (0 0 2) by taking the columns in the order 0, 2, 1. Row 0's 1
    // therefore moves from column 2 to column 1, and its band narrows to that single column.
    EXPECT_EQ(4, kgl_matrix_sort(1, 'r', b));
    EXPECT_EQ((std::vector<double>{0, 1, 0, 0, 0, 2}), values_of(b));
    EXPECT_TRUE(kgl_matrix_is_banded(b));
    int first = -1, last = -1;
    EXPECT_TRUE(kgl_matrix_row_band(b, 0, first, last));
    EXPECT_EQ(1, first);
    EXPECT_EQ(1, last);
}

namespace {
struct StringOrderCase {
    const char *name;
    std::string a, b;
    int expect;
};
} /* namespace */

// kgl_string_less_equal returns 1 for a <= b, with equality included. A prefix orders first, and
// bytes compare as signed char, so bytes from 0x80 up order before ASCII. "\xff" is -1 and "\x80"
// is -128, which makes "\xff" <= "\x80" false.
static const StringOrderCase kStringOrderCases[] = {
    {"abc abd", "abc", "abd", 1},
    {"abd abc", "abd", "abc", 0},
    {"prefix first", "ab", "abc", 1},
    {"longer last", "abc", "ab", 0},
    {"equal", "abc", "abc", 1},
    {"empty first", "", "a", 1},
    {"both empty", "", "", 1},
    {"upper before lower", "Z", "a", 1},
    {"high byte before A", "\x80x", "A", 1},
    {"A after high byte", "A", "\xff", 0},
    {"high bytes by signed value", "\xff", "\x80", 0},
};

TEST(KglSort, StringOrderIsSignedBytes)
{
    for (const StringOrderCase &c : kStringOrderCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expect, kgl_string_less_equal(c.a, c.b));
    }
}

namespace {
// index holds, for each sorted position, the name's original position: for ("k", "c", "e") that is
// c from 1, e from 2 and k from 0, giving {1, 2, 0}.
struct NameSortCase {
    const char *name;
    std::vector<std::string> in, out;
    std::vector<int> index;
};
} /* namespace */

// The equal-names case shows that ties keep their input order: "b" at 0 stays ahead of "b" at 2.
static const NameSortCase kNameSortCases[] = {
    {"three names", {"k", "c", "e"}, {"c", "e", "k"}, {1, 2, 0}},
    {"equal names keep order", {"b", "a", "b"}, {"a", "b", "b"}, {1, 0, 2}},
    {"empty", {}, {}, {}},
    {"case and prefix", {"ab", "a", "B", ""}, {"", "B", "a", "ab"}, {3, 2, 1, 0}},
};

TEST(KglSort, StringVectorSortWithIndex)
{
    for (const NameSortCase &c : kNameSortCases) {
        SCOPED_TRACE(c.name);
        KGL_StringVector names = kgl_stringvector_construct_size((int)c.in.size());
        for (size_t i = 0; i < c.in.size(); i++)
            kgl_stringvector_at(names, (int)i) = c.in[i];
        // A separate copy checks the plain sort on the same input, independent of the indexed one.
        KGL_StringVector plain = kgl_stringvector_copy(names);
        /* Old contents and count of the index do not matter. */
        KGL_IntegerVector index = kgl_integer_vector_construct_size(7);
        EXPECT_EQ(0, kgl_stringvector_sort_index(names, index));
        EXPECT_EQ(0, kgl_stringvector_sort(plain));
        for (size_t i = 0; i < c.out.size(); i++) {
            EXPECT_EQ(c.out[i], kgl_stringvector_get(names, (int)i));
            EXPECT_EQ(c.out[i], kgl_stringvector_get(plain, (int)i));
        }
        // Comparing whole vectors also checks that the index was resized from 7 entries to the
        // name count, including 0 for the empty case.
        EXPECT_EQ(c.index, values_of(index));
    }
}
