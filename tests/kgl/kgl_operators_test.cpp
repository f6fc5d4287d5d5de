/*
 * kgl_operators_test.cpp -- matrix and vector arithmetic: shapes and storage modes of the
 * results, the zero-factor rule of the products, the sparse matrix-vector walk against a
 * plain by-value product, sums with sparse operands (no column dropped), integer division
 * by 0, and the cross product for every small length.
 */
#include "kgl_operators.h"

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "capture.h"
#include "kgl_builders.h"

/* Same value, NaN matching NaN. */
static void expect_same(double expect, double got)
{
    // NaN never compares equal to itself, so an expected NaN is checked with isnan instead of
    // EXPECT_EQ.
    if (std::isnan(expect))
        EXPECT_TRUE(std::isnan(got)) << got;
    else
        EXPECT_EQ(expect, got);
}

TEST(KglOperators, ProductShapesAndDenseResults)
{
    const KGL_Matrix a = dense(2, 3, {1, 2, 3, 4, 5, 6});
    const KGL_Matrix b = dense(3, 4, {1, 0, 2, 1, 0, 1, 1, 2, 3, 1, 0, 1});
    // A 2x3 times a 3x4 matrix gives a 2x4 result. Entry (0,0) is row (1,2,3) times column
    // (1,0,3): 1 + 0 + 9 = 10.
    KGL_Matrix r = kgl_matrix_mul(a, b);
    EXPECT_EQ(2, r.rows);
    EXPECT_EQ(4, r.cols);
    EXPECT_FALSE(r.sparse);
    EXPECT_EQ((std::vector<double>{10, 5, 4, 8, 22, 11, 13, 20}), values_of(r));

    // The default-constructed matrix is 0x0, and a product with it is 0x0 too.
    KGL_Matrix none = kgl_matrix_construct();
    KGL_Matrix e = kgl_matrix_mul(none, b);
    EXPECT_EQ(0, e.rows);
    EXPECT_EQ(0, e.cols);

    /* A sparse left operand is read by value, untouched, and the product is dense. */
    KGL_Matrix s = sparse(2, 3, 2);
    s(0, 2) = 3;
    s(1, 0) = 4;
    KGL_Matrix rs = kgl_matrix_mul(s, b);
    EXPECT_FALSE(rs.sparse);
    // Row 0 of s only has 3 in column 2, so it gives 3 times row 2 of b, (3,1,0,1), which is
    // (9,3,0,3).
    EXPECT_EQ((std::vector<double>{9, 3, 0, 3, 4, 0, 8, 4}), values_of(rs));
    // row_columns shows that s still stores only column 2 in row 0, so the product read s without
    // adding slots to it.
    EXPECT_EQ((std::vector<int>{2}), row_columns(s, 0));

    /* v * M for a 2-entry v and a 2 x 3 M gives 3 entries. */
    KGL_Vector vm = kgl_vector_mul_matrix(vec({1, 2}), a);
    // With a = [[1,2,3],[4,5,6]], 1 * row 0 + 2 * row 1 = (1+8, 2+10, 3+12).
    EXPECT_EQ((std::vector<double>{9, 12, 15}), values_of(vm));

    KGL_Matrix outer = kgl_vector_outer(vec({1, 2}), vec({3, 4}));
    EXPECT_FALSE(outer.sparse);
    // Entry (i,j) of the outer product is x[i] * y[j]: 1*3, 1*4, 2*3, 2*4.
    EXPECT_EQ((std::vector<double>{3, 4, 6, 8}), values_of(outer));
}

/* Every product skips a term with a factor exactly 0: 0 * inf contributes nothing, a NaN
 * factor still propagates. */
namespace {
struct ZeroFactorCase {
    const char *name;
    // The operands are built inside the lambda, so each case is evaluated fresh when the loop
    // calls it.
    std::function<double()> compute;
    double expect;
};
} /* namespace */

static const ZeroFactorCase kZeroFactorCases[] = {
    {"matrix product, zero row times inf column",
     [] { return kgl_matrix_mul(dense(1, 2, {0, 1}), dense(2, 1, {kInf, 2}))(0, 0); }, 2},
    {"matrix product, -0 times inf",
     [] { return kgl_matrix_mul(dense(1, 1, {-0.0}), dense(1, 1, {kInf}))(0, 0); }, 0},
    {"matrix product, NaN factor",
     [] { return kgl_matrix_mul(dense(1, 2, {kNaN, 1}), dense(2, 1, {1, 2}))(0, 0); }, kNaN},
    {"matrix product, unstored sparse entry times inf",
     [] {
         KGL_Matrix s = sparse(1, 3, 1);
         s(0, 2) = 5;
         // Columns 0 and 1 are not stored, so their inf factors are never met, and the result is 5
         // * 2 = 10.
         return kgl_matrix_mul(s, dense(3, 1, {kInf, kInf, 2}))(0, 0);
     },
     10},
    {"matrix-vector, dense",
     [] { return kgl_matrix_mul_vector(dense(1, 2, {0, 1}), vec({kInf, 2}))[0]; }, 2},
    {"matrix-vector, zero in x",
     [] { return kgl_matrix_mul_vector(dense(1, 2, {kInf, 1}), vec({0, 2}))[0]; }, 2},
    {"matrix-vector, NaN in x",
     [] { return kgl_matrix_mul_vector(dense(1, 2, {1, 1}), vec({kNaN, 2}))[0]; }, kNaN},
    {"matrix-vector, stored sparse zero times inf",
     [] {
         KGL_Matrix s = sparse(1, 3, 2);
         // += 0 makes column 1 a stored slot; setting it to 0 then leaves a stored zero that the
         // walk meets against inf and must skip.
         s(0, 1) += 0;
         s(0, 1) = 0;
         return kgl_matrix_mul_vector(s, vec({1, kInf, 1}))[0];
     },
     0},
    {"vector-matrix",
     [] { return kgl_vector_mul_matrix(vec({0, 3}), dense(2, 1, {kInf, 2}))[0]; }, 6},
    {"outer product",
     [] { return kgl_vector_outer(vec({0, 1}), vec({kInf, 1}))(0, 0); }, 0},
    {"outer product, NaN",
     [] { return kgl_vector_outer(vec({kNaN, 1}), vec({2, 1}))(0, 0); }, kNaN},
    {"outer product, underflow keeps its sign (1 = negative zero)",
     [] { return std::signbit(kgl_vector_outer(vec({1e-200}), vec({-1e-200}))(0, 0)) ? 1.0 : 0.0; },
     1},
    {"dot product", [] { return kgl_vector_dot(vec({0, 2}), vec({kInf, 3})); }, 6},
    {"dot product, NaN", [] { return kgl_vector_dot(vec({kNaN, 2}), vec({1, 3})); }, kNaN},
    {"dot product, empty", [] { return kgl_vector_dot(vec({}), vec({1})); }, 0},
    {"cross product", [] { return kgl_vector_cross(vec({0, 0, 1}), vec({kInf, 0, 0}))[2]; }, 0},
};

TEST(KglOperators, ZeroFactorIsSkippedInEveryProduct)
{
    for (const ZeroFactorCase &c : kZeroFactorCases) {
        SCOPED_TRACE(c.name);
        expect_same(c.expect, c.compute());
    }
}

/* Plain by-value product, the definition the slot walk must match. */
static std::vector<double> reference_product(const KGL_Matrix &a, const KGL_Vector &x)
{
    // Each entry is read by value through kgl_matrix_value, whatever the storage mode, and zero
    // factors are skipped the same way the library does it.
    std::vector<double> r(a.rows, 0.0);
    for (int i = 0; i < a.rows; i++)
        for (int j = 0; j < a.cols; j++) {
            const double v = kgl_matrix_value(a, i, j);
            if (v != 0 && x[j] != 0)
                r[i] += v * x[j];
        }
    return r;
}

TEST(KglOperators, SparseMatrixVectorWalksStoredSlots)
{
    /* Row 0 stores columns 5 and 3 (slot order), row 1 only column 0, row 2 nothing. */
    KGL_Matrix s = sparse(3, 6, 2);
    s(0, 5) = 2;
    s(0, 3) = 7;
    s(1, 0) = -1;
    const KGL_Vector x = vec({1, 10, 100, 1000, 10000, 100000});
    EXPECT_EQ((std::vector<double>{7000 + 200000, -1, 0}),
              values_of(kgl_matrix_mul_vector(s, x)));

    /* A larger pattern with integer values (exact sums in any order) and a banded copy. */
    srand(7);
    KGL_Matrix big = sparse(40, 40, 5);
    for (int i = 0; i < 40; i++)
        for (int k = 0; k < 4; k++)
            big(i, rand() % 40) += (double)(rand() % 9 - 4);
    KGL_Vector y = kgl_vector_construct_size(40);
    for (int j = 0; j < 40; j++)
        y[j] = (double)(rand() % 11 - 5);
    // Integer-valued doubles give exact sums in any order, so EXPECT_EQ can compare the vectors
    // directly.
    EXPECT_EQ(reference_product(big, y), values_of(kgl_matrix_mul_vector(big, y)));
    KGL_Matrix banded = kgl_matrix_copy(big);
    kgl_matrix_compute_band(banded);
    EXPECT_EQ(reference_product(banded, y), values_of(kgl_matrix_mul_vector(banded, y)));
    // A dense matrix built by value from big must give the same product as the sparse walk.
    KGL_Matrix full = kgl_matrix_construct_size(40, 40);
    for (int i = 0; i < 40; i++)
        for (int j = 0; j < 40; j++)
            full(i, j) = kgl_matrix_value(big, i, j);
    EXPECT_EQ(reference_product(big, y), values_of(kgl_matrix_mul_vector(full, y)));
}

TEST(KglOperators, DenseAndBandedSums)
{
    const KGL_Matrix a = dense(2, 2, {1, 2, 3, 4});
    KGL_Matrix r = kgl_matrix_add(a, dense(2, 2, {10, 20, 30, 40}));
    EXPECT_FALSE(r.sparse);
    EXPECT_EQ((std::vector<double>{11, 22, 33, 44}), values_of(r));
    EXPECT_EQ((std::vector<double>{-9, -18, -27, -36}),
              values_of(kgl_matrix_sub(a, dense(2, 2, {10, 20, 30, 40}))));
    /* An empty right operand acts as zero; a larger one gives its leading block. */
    EXPECT_EQ(values_of(a), values_of(kgl_matrix_add(a, kgl_matrix_construct())));
    EXPECT_EQ((std::vector<double>{2, 3, 5, 6}),
              values_of(kgl_matrix_add(a, dense(2, 3, {1, 1, 9, 2, 2, 9}))));

    /* A banded left operand keeps its band; sums outside it are lost. */
    KGL_Matrix b = dense(2, 3, {0, 5, 0, 1, 2, 0});
    // Entries (0,0), (0,2) and (1,2) lie outside the band computed from b, so the +1 added there
    // is dropped and they stay 0.
    kgl_matrix_compute_band(b);
    KGL_Matrix rb = kgl_matrix_add(b, dense(2, 3, {1, 1, 1, 1, 1, 1}));
    EXPECT_TRUE(kgl_matrix_is_banded(rb));
    EXPECT_EQ((std::vector<double>{0, 6, 0, 2, 3, 0}), values_of(rb));
}

namespace {
struct SparseSumCase {
    const char *name;
    bool subtract;
    bool dense_right;
    // expect_slots is the slots per row of the result, read from its bandwidth field.
    int expect_slots;
    double expect[2][5];
    // New columns from the right operand follow the left operand's existing slots. Row 0 keeps 1
    // and 3 and then adds 0 and 2, so 2 slots grow to 4.
    int expect_columns0[5]; /* columns of row 0 in slot order, -1 ends */
};
} /* namespace */

/* Left: 2 x 5, 2 slots; row 0 stores 1 -> 4 and 3 -> 0 (a trailing zero slot), row 1
 * stores 0 -> 1.  Right: row 0 holds 0 -> 2 and 2 -> 3, row 1 holds 4 -> 5. */
static const SparseSumCase kSparseSumCases[] = {
    {"sparse + sparse keeps the union", false, false, 4,
     {{2, 4, 3, 0, 0}, {1, 0, 0, 0, 5}}, {1, 3, 0, 2, -1}},
    {"sparse - sparse negates new columns", true, false, 4,
     {{-2, 4, -3, 0, 0}, {1, 0, 0, 0, -5}}, {1, 3, 0, 2, -1}},
    {"sparse + dense takes the nonzero columns", false, true, 4,
     {{2, 4, 3, 0, 0}, {1, 0, 0, 0, 5}}, {1, 3, 0, 2, -1}},
};

TEST(KglOperators, SparseSumsNeverDropAColumn)
{
    KGL_Matrix a = sparse(2, 5, 2);
    a(0, 1) = 4;
    // += 0 stores column 3 with value 0; the sums keep it as a slot, and it shows in the slot
    // order.
    a(0, 3) += 0;
    a(1, 0) = 1;
    KGL_Matrix bs = sparse(2, 5, 2);
    bs(0, 0) = 2;
    bs(0, 2) = 3;
    bs(1, 4) = 5;
    const KGL_Matrix bd = dense(2, 5, {2, 0, 3, 0, 0, 0, 0, 0, 0, 5});
    for (const SparseSumCase &c : kSparseSumCases) {
        SCOPED_TRACE(c.name);
        // A dense right operand adds only its nonzero columns, which gives the same slots as the
        // sparse one.
        const KGL_Matrix &b = c.dense_right ? bd : bs;
        KGL_Matrix r = c.subtract ? kgl_matrix_sub(a, b) : kgl_matrix_add(a, b);
        EXPECT_TRUE(r.sparse);
        EXPECT_EQ(c.expect_slots, r.bandwidth);
        std::vector<double> expect;
        for (int i = 0; i < 2; i++)
            for (int j = 0; j < 5; j++)
                expect.push_back(c.expect[i][j]);
        EXPECT_EQ(expect, values_of(r));
        std::vector<int> cols;
        for (int k = 0; k < 5 && c.expect_columns0[k] != -1; k++)
            cols.push_back(c.expect_columns0[k]);
        EXPECT_EQ(cols, row_columns(r, 0));
        EXPECT_EQ((std::vector<int>{0, 4}), row_columns(r, 1));
    }
    /* The operands are untouched. */
    EXPECT_EQ(2, a.bandwidth);
    EXPECT_EQ((std::vector<int>{1, 3}), row_columns(a, 0));

    /* Enough slots: the slots per row stay; an empty right operand gives a copy. */
    KGL_Matrix wide = sparse(1, 4, 3);
    wide(0, 3) = 1;
    KGL_Matrix one = sparse(1, 4, 3);
    one(0, 0) = 2;
    // The union of {3} and {0} is 2 columns, which fits in 3 slots, so the result keeps bandwidth
    // 3.
    KGL_Matrix r = kgl_matrix_add(wide, one);
    EXPECT_EQ(3, r.bandwidth);
    EXPECT_EQ((std::vector<double>{2, 0, 0, 1}), values_of(r));
    // Subtracting an empty matrix gives a sparse copy with the same slots and columns.
    KGL_Matrix same = kgl_matrix_sub(wide, kgl_matrix_construct());
    EXPECT_TRUE(same.sparse);
    EXPECT_EQ(3, same.bandwidth);
    EXPECT_EQ((std::vector<int>{3}), row_columns(same, 0));
}

TEST(KglOperators, IntegerSparseSumKeepsUnion)
{
    KGL_IntegerMatrix a = kgl_integer_matrix_construct_bandwidth(1, 4, 1);
    kgl_integer_matrix_zero(a);
    a(0, 2) = 7;
    KGL_IntegerMatrix b = kgl_integer_matrix_construct_size(1, 4);
    b(0, 0) = 1;
    b(0, 3) = 2;
    // The one-slot left row holds column 2, and the dense right row has nonzeros at 0 and 3, so
    // the union needs 3 slots.
    KGL_IntegerMatrix r = kgl_integer_matrix_add(a, b);
    EXPECT_TRUE(r.sparse);
    EXPECT_EQ(3, r.bandwidth);
    static const int kExpect[4] = {1, 0, 7, 2};
    for (int j = 0; j < 4; j++)
        EXPECT_EQ(kExpect[j], kgl_integer_matrix_value(r, 0, j)) << j;
}

TEST(KglOperators, ProductsWithNumbers)
{
    const KGL_Matrix a = dense(2, 2, {1, 2, 3, 4});
    EXPECT_EQ((std::vector<double>{9, 8, 7, 6}), values_of(kgl_scalar_sub_matrix(10, a)));
    EXPECT_EQ((std::vector<double>{11, 12, 13, 14}), values_of(kgl_scalar_add_matrix(10, a)));
    EXPECT_EQ((std::vector<double>{-1, 0, 1, 2}), values_of(kgl_matrix_sub_scalar(a, 2)));
    EXPECT_EQ((std::vector<double>{3, 6, 9, 12}), values_of(kgl_scalar_mul_matrix(3, a)));
    EXPECT_EQ((std::vector<double>{0.25, 0.5, 0.75, 1}), values_of(kgl_matrix_div_scalar(a, 4)));
    // Division by 0.0 follows IEEE and gives inf, and the operand a itself is left as it was.
    EXPECT_EQ((std::vector<double>{kInf, kInf, kInf, kInf}), values_of(a / 0.0));
    EXPECT_EQ((std::vector<double>{1, 2, 3, 4}), values_of(a));

    /* A sparse operand gives a sparse result with the same slots per row. */
    KGL_Matrix s = sparse(2, 4, 2);
    s(0, 1) = 2;
    // Scaling a sparse matrix keeps its 2 slots per row; the stored 2 becomes 6.
    KGL_Matrix rs = kgl_matrix_mul_scalar(s, 3);
    EXPECT_TRUE(rs.sparse);
    EXPECT_EQ(2, rs.bandwidth);
    EXPECT_EQ(6, kgl_matrix_value(rs, 0, 1));

    EXPECT_EQ((std::vector<double>{9, 8}), values_of(kgl_scalar_sub_vector(10, vec({1, 2}))));
    EXPECT_EQ((std::vector<double>{3, 4}), values_of(kgl_vector_add_scalar(vec({1, 2}), 2)));
    EXPECT_EQ((std::vector<double>{0.5, 1}), values_of(kgl_vector_div_scalar(vec({1, 2}), 2)));
    EXPECT_EQ((std::vector<double>{4, 6}), values_of(kgl_vector_add(vec({1, 2}), vec({3, 4}))));
    EXPECT_EQ((std::vector<double>{-2, -2}), values_of(vec({1, 2}) - vec({3, 4})));
    EXPECT_EQ((std::vector<int>{7, 6}), values_of(kgl_scalar_sub_integer_vector(8, ivec({1, 2}))));
}

TEST(KglOperators, IntegerDivision)
{
    // Integer division truncates toward zero, so -7 / 2 gives -3, not -4.
    EXPECT_EQ((std::vector<int>{3, -3}), values_of(kgl_integer_vector_div_scalar(ivec({7, -7}), 2)));
    {
        // The capture holds the error text only until the end of this block.
        OutputCapture cap;
        KGL_IntegerVector r = kgl_integer_vector_div_scalar(ivec({7, -7}), 0);
        EXPECT_EQ((std::vector<int>{7, -7}), values_of(r));
        EXPECT_EQ("ERROR: Integer division by 0 => vector unchanged\n", cap.err());
        EXPECT_EQ("", cap.out());
    }
    KGL_IntegerMatrix m = kgl_integer_matrix_construct_size(1, 2);
    m(0, 0) = 7;
    m(0, 1) = -7;
    KGL_IntegerMatrix q = kgl_integer_matrix_div_scalar(m, 2);
    EXPECT_EQ(3, kgl_integer_matrix_value(q, 0, 0));
    EXPECT_EQ(-3, kgl_integer_matrix_value(q, 0, 1));
    // This capture lasts to the end of the test and takes the matrix error message.
    OutputCapture cap;
    KGL_IntegerMatrix z = kgl_integer_matrix_div_scalar(m, 0);
    EXPECT_EQ(7, kgl_integer_matrix_value(z, 0, 0));
    EXPECT_EQ("ERROR: Integer division by 0 => matrix unchanged\n", cap.err());
}

namespace {
struct CrossCase {
    const char *name;
    std::vector<double> a, b, expect;
};
} /* namespace */

// With the wrapping rule, length 2 gives a[i+1]b[i] - a[i+1]b[i] = 0, and length 1 gives a[0]b[0]
// - a[0]b[0] = 0. For length 4, c[0] = a[1]b[2] - a[3]b[2] = 2*7 - 4*7.
static const CrossCase kCrossCases[] = {
    {"x cross y is z", {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
    {"general 3", {1, 2, 3}, {4, 5, 6}, {-3, 6, -3}},
    {"length 2 is zero", {1, 2}, {3, 4}, {0, 0}},
    {"length 1 is zero", {5}, {7}, {0}},
    {"length 0 is empty", {}, {}, {}},
    /* c[i] = a[i+1] b[i+2] - a[i-1] b[i-2], indices mod 4. */
    {"length 4 wraps", {1, 2, 3, 4}, {5, 6, 7, 8}, {2 * 7 - 4 * 7, 3 * 8 - 1 * 8, 4 * 5 - 2 * 5, 1 * 6 - 3 * 6}},
};

TEST(KglOperators, CrossProductWrapsIndices)
{
    for (const CrossCase &c : kCrossCases) {
        SCOPED_TRACE(c.name);
        /* Exact-size vectors, so any read past either end shows under the sanitizer. */
        KGL_Vector a = kgl_vector_construct_size((int)c.a.size());
        KGL_Vector b = kgl_vector_construct_size((int)c.b.size());
        for (size_t i = 0; i < c.a.size(); i++) {
            a[(int)i] = c.a[i];
            b[(int)i] = c.b[i];
        }
        EXPECT_EQ(c.expect, values_of(kgl_vector_cross(a, b)));
    }
}

TEST(KglOperators, InPlaceProductsBecomeDense)
{
    KGL_Matrix s = sparse(2, 2, 1);
    s(0, 1) = 2;
    s(1, 0) = 3;
    // The in-place product returns the left operand itself. A sparse [[0,2],[3,0]] times all ones
    // becomes a dense [[2,2],[3,3]].
    KGL_Matrix &back = kgl_matrix_mul_assign(s, dense(2, 2, {1, 1, 1, 1}));
    EXPECT_EQ(&s, &back);
    EXPECT_FALSE(s.sparse);
    EXPECT_EQ((std::vector<double>{2, 2, 3, 3}), values_of(s));

    KGL_Matrix m = dense(2, 3, {1, 2, 3, 4, 5, 6});
    // The in-place product can change the shape, here 2x3 times 3x1 to 2x1.
    m *= dense(3, 1, {1, 1, 1});
    EXPECT_EQ(2, m.rows);
    EXPECT_EQ(1, m.cols);
    EXPECT_EQ((std::vector<double>{6, 15}), values_of(m));

    KGL_Matrix sq = dense(2, 2, {1, 2, 3, 4});
    // Multiplying sq by itself must give the true square, so no entry of the operands is
    // overwritten before every term has used it.
    kgl_matrix_mul_assign(sq, sq);
    EXPECT_EQ((std::vector<double>{7, 10, 15, 22}), values_of(sq));

    KGL_IntegerMatrix ia = kgl_integer_matrix_construct_size(1, 2);
    ia(0, 0) = 2;
    ia(0, 1) = 3;
    KGL_IntegerMatrix ib = kgl_integer_matrix_construct_size(2, 1);
    ib(0, 0) = 4;
    ib(1, 0) = 5;
    kgl_integer_matrix_mul_assign(ia, ib);
    EXPECT_EQ(1, ia.rows);
    EXPECT_EQ(1, ia.cols);
    // 2*4 + 3*5 = 23.
    EXPECT_EQ(23, kgl_integer_matrix_value(ia, 0, 0));
}

TEST(KglOperators, IntegerProducts)
{
    KGL_IntegerMatrix a = kgl_integer_matrix_construct_size(2, 2);
    a(0, 0) = 1;
    a(0, 1) = 2;
    a(1, 0) = 3;
    a(1, 1) = 4;
    // a*(1,2) gives (1+4, 3+8); (1,2)*a gives (1+6, 2+8). Below, the outer (1,1) entry is 2*4,
    // (a*a)(1,1) is 3*2 + 4*4 = 22, and 10 - 4 = 6.
    EXPECT_EQ((std::vector<int>{5, 11}), values_of(kgl_integer_matrix_mul_vector(a, ivec({1, 2}))));
    EXPECT_EQ((std::vector<int>{7, 10}), values_of(kgl_integer_vector_mul_matrix(ivec({1, 2}), a)));
    KGL_IntegerMatrix o = kgl_integer_vector_outer(ivec({1, 2}), ivec({3, 4}));
    EXPECT_EQ(8, kgl_integer_matrix_value(o, 1, 1));
    KGL_IntegerMatrix p = kgl_integer_matrix_mul(a, a);
    EXPECT_EQ(22, kgl_integer_matrix_value(p, 1, 1));
    KGL_IntegerMatrix d = kgl_scalar_sub_integer_matrix(10, a);
    EXPECT_EQ(6, kgl_integer_matrix_value(d, 1, 1));
}
