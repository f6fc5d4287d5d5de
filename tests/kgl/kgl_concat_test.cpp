/*
 * kgl_concat_test.cpp -- joins into a third matrix, vector pairs, and in-place appends of
 * matrices and vectors (empty sources and destinations, self-appends, storage modes).
 */
#include "kgl_concat.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kgl_builders.h"

/* rows, cols, then the values row by row. */
template <typename T>
static std::vector<double> shape_and_values(const KGL_BasicMatrix<T> &m)
{
    // The shape goes first, so one expected vector {rows, cols, values...} checks size and
    // contents together. For example, a 2 x 3 matrix holding 1 to 6 gives {2, 3, 1, 2, 3, 4, 5,
    // 6}. Integer matrices fit in it too, since their small whole values convert to double
    // exactly.
    std::vector<double> out{(double)m.rows, (double)m.cols};
    for (T x : values_of(m))
        out.push_back(x);
    return out;
}

namespace {
// One case drives both the double join and the integer join. The integer sources are the same
// values converted to int, so a single expectation serves both.
struct JoinCase {
    const char *name;
    bool vertical;
    int ar, ac;
    std::vector<double> a;
    int br, bc;
    std::vector<double> b;
    std::vector<double> expect; /* rows, cols, values */
};
} /* namespace */

// An empty A gives a 0 x 0 result whatever B is, and an empty B gives a copy of A. For "taller B",
// A is 1 x 1 {1} and B is 2 x 1 {5, 6}: only B's first row is used, giving 1 x 2 {1, 5}.
static const JoinCase kJoinCases[] = {
    {"side by side", false, 2, 2, {1, 2, 3, 4}, 2, 1, {5, 6}, {2, 3, 1, 2, 5, 3, 4, 6}},
    {"one above the other", true, 1, 2, {1, 2}, 2, 2, {3, 4, 5, 6}, {3, 2, 1, 2, 3, 4, 5, 6}},
    {"side by side, empty A", false, 0, 0, {}, 2, 1, {5, 6}, {0, 0}},
    {"above, empty A", true, 0, 0, {}, 2, 2, {3, 4, 5, 6}, {0, 0}},
    {"side by side, empty B", false, 1, 2, {1, 2}, 0, 0, {}, {1, 2, 1, 2}},
    {"above, empty B", true, 1, 2, {1, 2}, 0, 0, {}, {1, 2, 1, 2}},
    {"side by side, taller B", false, 1, 1, {1}, 2, 1, {5, 6}, {1, 2, 1, 5}},
};

TEST(KglConcat, JoinsIntoAThirdMatrix)
{
    for (const JoinCase &c : kJoinCases) {
        SCOPED_TRACE(c.name);
        const KGL_Matrix a = dense(c.ar, c.ac, c.a);
        const KGL_Matrix b = dense(c.br, c.bc, c.b);
        /* An old banded target of another size: its contents must not matter. */
        KGL_Matrix r = dense(4, 4, {0, 9, 0, 0});
        // Banding the old target means the join must reset the band as well as the size. Otherwise
        // entries outside the old band would read back as 0.
        kgl_matrix_compute_band(r);
        if (c.vertical)
            kgl_matrix_join_vertical(a, b, r);
        else
            kgl_matrix_join_horizontal(a, b, r);
        EXPECT_EQ(c.expect, shape_and_values(r));

        // The range constructors convert each double to int. Every case value is a small whole
        // number, so c.expect still applies.
        std::vector<int> ia(c.a.begin(), c.a.end()), ib(c.b.begin(), c.b.end());
        KGL_IntegerMatrix ir;
        if (c.vertical)
            kgl_integer_matrix_join_vertical(idense(c.ar, c.ac, ia), idense(c.br, c.bc, ib), ir);
        else
            kgl_integer_matrix_join_horizontal(idense(c.ar, c.ac, ia), idense(c.br, c.bc, ib), ir);
        EXPECT_EQ(c.expect, shape_and_values(ir));
    }
}

TEST(KglConcat, JoinTargetOfTheRightSizeIsRewritten)
{
    /* A banded target that already has the size: writes outside its old band still land. */
    KGL_Matrix r = dense(2, 3, {0, 9, 0, 0, 9, 0});
    // The band is computed while only column 1 holds non-zeros. The join then writes 1 and 3 into
    // column 0 and 5 and 6 into column 2, all outside that band.
    kgl_matrix_compute_band(r);
    kgl_matrix_join_horizontal(dense(2, 2, {1, 2, 3, 4}), dense(2, 1, {5, 6}), r);
    EXPECT_EQ((std::vector<double>{2, 3, 1, 2, 5, 3, 4, 6}), shape_and_values(r));

    /* A sparse target keeps its mode and holds up to its slot count per row. */
    KGL_Matrix s = kgl_matrix_construct();
    // There are two slots per row. The sources hold at most two non-zeros in any row: row 0 has 2
    // and 5, row 1 has 3. So the join fits without more slots.
    kgl_matrix_set_sparse(s, 2);
    kgl_matrix_resize(s, 2, 3);
    kgl_matrix_zero(s);
    s(0, 0) = 8;
    s(0, 2) = 8;
    kgl_matrix_join_horizontal(dense(2, 2, {0, 2, 3, 0}), dense(2, 1, {5, 0}), s);
    EXPECT_TRUE(s.sparse);
    // The old 8s at (0, 0) and (0, 2) must be gone. Row 0 reads 0, 2, 5, where 5 is column 0 of
    // the second source.
    EXPECT_EQ((std::vector<double>{2, 3, 0, 2, 5, 3, 0, 0}), shape_and_values(s));

    /* The target may be a source. */
    KGL_Matrix self = dense(1, 2, {1, 2});
    // Both sources are read before the target is rewritten: the 1 x 2 {1, 2} becomes 1 x 4 {1, 2,
    // 1, 2}. The vertical join then stacks that row twice.
    kgl_matrix_join_horizontal(self, self, self);
    EXPECT_EQ((std::vector<double>{1, 4, 1, 2, 1, 2}), shape_and_values(self));
    kgl_matrix_join_vertical(self, self, self);
    EXPECT_EQ((std::vector<double>{2, 4, 1, 2, 1, 2, 1, 2, 1, 2}), shape_and_values(self));
}

TEST(KglConcat, VectorPairs)
{
    const KGL_Vector u = vec({1, 2, 3}), v = vec({4, 5, 6});
    KGL_Matrix r;
    // u and v become the two columns of a 3 x 2 matrix, read row by row as 1, 4 / 2, 5 / 3, 6.
    kgl_vector_pair_to_columns(u, v, r);
    EXPECT_EQ((std::vector<double>{3, 2, 1, 4, 2, 5, 3, 6}), shape_and_values(r));
    kgl_vector_pair_to_rows(u, v, r);
    EXPECT_EQ((std::vector<double>{2, 3, 1, 2, 3, 4, 5, 6}), shape_and_values(r));
    // An empty first vector gives 0 x 0, even though v has three entries.
    kgl_vector_pair_to_rows(vec({}), v, r);
    EXPECT_EQ((std::vector<double>{0, 0}), shape_and_values(r));
    kgl_vector_pair_to_columns(vec({}), v, r);
    EXPECT_EQ((std::vector<double>{0, 0}), shape_and_values(r));

    KGL_IntegerMatrix ir;
    // The lengths differ (2 and 3). Only the first vector's length counts, so v's 9 is dropped: 2
    // x 2 {1, 3, 2, 4}.
    kgl_integer_vector_pair_to_columns(ivec({1, 2}), ivec({3, 4, 9}), ir);
    EXPECT_EQ((std::vector<double>{2, 2, 1, 3, 2, 4}), shape_and_values(ir));
    kgl_integer_vector_pair_to_rows(ivec({1, 2}), ivec({3, 4}), ir);
    EXPECT_EQ((std::vector<double>{2, 2, 1, 2, 3, 4}), shape_and_values(ir));
}

namespace {
// rows set appends a below m, otherwise to its right. A side that is too short is padded with
// zeros.
struct AppendCase {
    const char *name;
    bool rows;
    int mr, mc;
    std::vector<double> m;
    int ar, ac;
    std::vector<double> a;
    std::vector<double> expect; /* rows, cols, values */
};
} /* namespace */

// Trace of "columns, shorter source": m is 2 x 1 {1, 2} and a is 1 x 1 {7}. The result is 2 x 2,
// with row 1's new column padded: {1, 7, 2, 0}.
static const AppendCase kAppendCases[] = {
    {"rows, wider source", true, 2, 2, {1, 2, 3, 4}, 1, 3, {7, 8, 9},
     {3, 3, 1, 2, 0, 3, 4, 0, 7, 8, 9}},
    {"rows, narrower source", true, 1, 3, {1, 2, 3}, 1, 2, {7, 8}, {2, 3, 1, 2, 3, 7, 8, 0}},
    {"columns, taller source", false, 2, 2, {1, 2, 3, 4}, 3, 1, {7, 8, 9},
     {3, 3, 1, 2, 7, 3, 4, 8, 0, 0, 9}},
    {"columns, shorter source", false, 2, 1, {1, 2}, 1, 1, {7}, {2, 2, 1, 7, 2, 0}},
    {"rows to empty", true, 0, 0, {}, 1, 2, {7, 8}, {1, 2, 7, 8}},
    {"columns to empty", false, 0, 0, {}, 2, 1, {7, 8}, {2, 1, 7, 8}},
    {"empty rows source", true, 1, 2, {1, 2}, 0, 0, {}, {1, 2, 1, 2}},
    {"empty columns source", false, 1, 2, {1, 2}, 0, 0, {}, {1, 2, 1, 2}},
};

TEST(KglConcat, MatrixAppends)
{
    for (const AppendCase &c : kAppendCases) {
        SCOPED_TRACE(c.name);
        const KGL_Matrix a = dense(c.ar, c.ac, c.a);
        KGL_Matrix m = dense(c.mr, c.mc, c.m);
        if (c.rows)
            kgl_matrix_append_rows(a, m);
        else
            kgl_matrix_append_columns(a, m);
        EXPECT_EQ(c.expect, shape_and_values(m));

        std::vector<int> ia(c.a.begin(), c.a.end()), im_values(c.m.begin(), c.m.end());
        KGL_IntegerMatrix im = idense(c.mr, c.mc, im_values);
        if (c.rows)
            kgl_integer_matrix_append_rows(idense(c.ar, c.ac, ia), im);
        else
            kgl_integer_matrix_append_columns(idense(c.ar, c.ac, ia), im);
        EXPECT_EQ(c.expect, shape_and_values(im));
    }
}

TEST(KglConcat, MatrixAppendStorageAndSelf)
{
    /* An empty destination takes the source's sparse mode. */
    KGL_Matrix s = kgl_matrix_construct_bandwidth(2, 5, 2);
    s(0, 4) = 3;
    KGL_Matrix m;
    // m starts empty, so the append must take the source's sparse mode and slot count. The entry
    // at column 4 must also survive the copy.
    kgl_matrix_append_rows(s, m);
    EXPECT_TRUE(m.sparse);
    EXPECT_EQ(2, m.bandwidth);
    EXPECT_EQ(3, kgl_matrix_value(m, 0, 4));

    /* A matrix appended to itself ends with its rows twice. */
    KGL_Matrix d = dense(1, 2, {1, 2});
    // The source is read before it grows: 1 x 2 becomes 2 x 2 with the row twice. The column
    // append then doubles the width to 2 x 4.
    kgl_matrix_append_rows(d, d);
    EXPECT_EQ((std::vector<double>{2, 2, 1, 2, 1, 2}), shape_and_values(d));
    kgl_matrix_append_columns(d, d);
    EXPECT_EQ((std::vector<double>{2, 4, 1, 2, 1, 2, 1, 2, 1, 2}), shape_and_values(d));
}

TEST(KglConcat, VectorAppends)
{
    KGL_Vector v = vec({1, 2});
    kgl_vector_append(vec({3}), v);
    EXPECT_EQ((std::vector<double>{1, 2, 3}), std::vector<double>(v.elements, v.elements + v.count));
    KGL_Vector self = vec({1, 2});
    // The self-append doubles {1, 2} to {1, 2, 1, 2}. The empty append that follows must leave all
    // four elements in place.
    kgl_vector_append(self, self);
    EXPECT_EQ((std::vector<double>{1, 2, 1, 2}),
              std::vector<double>(self.elements, self.elements + self.count));
    kgl_vector_append(vec({}), self);
    EXPECT_EQ(4, self.count);
    KGL_Vector empty;
    // Appending to a default-constructed vector gives it storage and the one element.
    kgl_vector_append(vec({5}), empty);
    EXPECT_EQ(1, empty.count);
    EXPECT_EQ(5, empty[0]);

    KGL_IntegerVector iv = ivec({1});
    // The integer self-append gives {1, 1}, and appending {3} then gives {1, 1, 3}.
    kgl_integer_vector_append(iv, iv);
    kgl_integer_vector_append(ivec({3}), iv);
    EXPECT_EQ((std::vector<int>{1, 1, 3}), std::vector<int>(iv.elements, iv.elements + iv.count));

    KGL_StringVector names = kgl_stringvector_construct_size(2);
    kgl_stringvector_at(names, 0) = "a";
    kgl_stringvector_at(names, 1) = "b";
    KGL_StringVector more = kgl_stringvector_construct_size(2);
    kgl_stringvector_at(more, 0) = "c";
    kgl_stringvector_at(more, 1) = "d";
    // Only names grows. The source more keeps its two entries unchanged.
    kgl_stringvector_append(more, names);
    ASSERT_EQ(4, kgl_stringvector_size(names));
    EXPECT_EQ("abcd", names[0] + names[1] + names[2] + names[3]);
    EXPECT_EQ(2, kgl_stringvector_size(more));
    EXPECT_EQ("c", more[0]);
    // The self-append copies the four names after themselves, so entries 4 to 7 repeat "abcd".
    kgl_stringvector_append(names, names);
    ASSERT_EQ(8, kgl_stringvector_size(names));
    EXPECT_EQ("abcd", names[4] + names[5] + names[6] + names[7]);
}
