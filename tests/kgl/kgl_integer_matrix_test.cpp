/*
 * kgl_integer_matrix_test.cpp -- KGL_IntegerMatrix through its kgl_integer_matrix_*
 * names: slot rules with the integer 0, the bandwidth warning, integer arithmetic with
 * truncating division and the guarded division by 0, element-table transposes, and the
 * sparse transfers.
 */
#include "kgl_integer_matrix.h"

#include "capture.h"
#include "kgl_builders.h"

#include <gtest/gtest.h>

#include <vector>

/* Local names: other test files of this executable use the same case-table names. */
namespace {

TEST(KglIntegerMatrix, SparseSlotRulesWithIntegerZero)
{
    // Rows have two slots here: row 0 fills columns 1 and 4, and a third column finds no slot.
    KGL_IntegerMatrix a = isparse(2, 8, 2);
    // Adding 0 still claims a slot, which is labelled 3 and holds 0.
    kgl_integer_matrix_ref(a, 0, 3) += 0;
    EXPECT_EQ(row_columns(a, 0), std::vector<int>{3});
    kgl_integer_matrix_ref(a, 0, 1) += 5; /* relabels slot 0 (it holds 0) */
    EXPECT_EQ(row_columns(a, 0), std::vector<int>{1});
    // The second slot takes column 4.
    kgl_integer_matrix_ref(a, 0, 4) += 2;
    EXPECT_EQ(row_columns(a, 0), (std::vector<int>{1, 4}));

    // With both slots used, a new column gets a reference to the shared scratch int instead of a
    // slot.
    int &full = kgl_integer_matrix_ref(a, 0, 6);
    EXPECT_EQ(&full, &a.scratch);
    EXPECT_EQ(full, 0);
    full = 11;
    // This reads 0 although scratch was set to 11. Each miss hands scratch back at 0, and writes
    // to it never reach the row.
    EXPECT_EQ(kgl_integer_matrix_ref(a, 0, 7), 0);
    EXPECT_EQ(row_columns(a, 0), (std::vector<int>{1, 4}));
    expect_values(a, 2, 8, {0, 5, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
}

struct ConstructCase {
    const char *name;
    int rows, cols, bandwidth;
    bool warns, sparse;
};

// In these cases only 0 < bandwidth < cols gives a sparse matrix. A bandwidth above cols is warned
// about and clamped to cols, which makes the matrix dense.
static const ConstructCase kConstructCases[] = {
    {"bandwidth above cols warns and is dense", 5, 3, 4, true, false},
    {"bandwidth below cols is sparse", 5, 8, 3, false, true},
    {"bandwidth equal to cols is dense", 5, 8, 8, false, false},
    {"bandwidth 0 is dense", 5, 8, 0, false, false},
};

TEST(KglIntegerMatrix, BandwidthConstructor)
{
    for (const ConstructCase &c : kConstructCases) {
        SCOPED_TRACE(c.name);
        OutputCapture cap;
        KGL_IntegerMatrix a = kgl_integer_matrix_construct_bandwidth(c.rows, c.cols, c.bandwidth);
        cap.stop();
        EXPECT_EQ(cap.err(), c.warns ? "WARNING: Bandwidth > # of columns\t"
                                       "=> Changing: Bandwidth = # of columns\n"
                                     : "");
        EXPECT_EQ(a.rows, c.rows);
        EXPECT_EQ(a.cols, c.cols);
        EXPECT_EQ(a.sparse, c.sparse);
        if (c.sparse) {
            EXPECT_EQ(a.bandwidth, c.bandwidth);
            // Slot labels are stored for every row up front, rows x bandwidth of them, and every
            // row starts with none in use.
            EXPECT_EQ(a.slot_columns.count, c.rows * c.bandwidth);
            for (int i = 0; i < a.rows; i++)
                EXPECT_TRUE(row_columns(a, i).empty());
        } else {
            EXPECT_EQ(a.values.count, c.rows * c.cols);
        }
    }
}

enum Op { ADD, SUB, MUL, DIV };
struct ArithCase {
    const char *name;
    Op op;
    int x;
    std::vector<int> in, expect;
    const char *err;
};

// Integer division truncates toward zero: 7 / 2 = 3, -7 / 2 = -3, 7 / -2 = -3, -7 / -2 = 3.
static const ArithCase kArithCases[] = {
    {"division truncates toward zero", DIV, 2, {7, -7}, {3, -3}, ""},
    {"division by a negative number", DIV, -2, {7, -7}, {-3, 3}, ""},
    {"division by 0 leaves the elements", DIV, 0, {7, -7}, {7, -7},
     "ERROR: Integer division by 0 => matrix unchanged\n"},
    {"add", ADD, 3, {7, -7}, {10, -4}, ""},
    {"subtract", SUB, 3, {7, -7}, {4, -10}, ""},
    {"multiply", MUL, -2, {7, -7}, {-14, 14}, ""},
};

TEST(KglIntegerMatrix, UpdatesWithANumber)
{
    for (const ArithCase &c : kArithCases) {
        SCOPED_TRACE(c.name);
        KGL_IntegerMatrix a = idense(1, 2, c.in);
        KGL_IntegerMatrix *r = nullptr;
        OutputCapture cap;
        switch (c.op) {
        case ADD: r = &kgl_integer_matrix_add_scalar_assign(a, c.x); break;
        case SUB: r = &kgl_integer_matrix_sub_scalar_assign(a, c.x); break;
        case MUL: r = &kgl_integer_matrix_mul_scalar_assign(a, c.x); break;
        case DIV: r = &kgl_integer_matrix_div_scalar_assign(a, c.x); break;
        }
        cap.stop();
        EXPECT_EQ(cap.err(), c.err);
        // Each update returns the matrix it changed.
        EXPECT_EQ(r, &a);
        expect_values(a, 1, 2, c.expect);
    }
}

TEST(KglIntegerMatrix, DivisionByZeroLeavesSparseRowsAlone)
{
    KGL_IntegerMatrix a = isparse(1, 6, 3);
    // Column 4's slot holds 9; division by 0 must keep both the label and the value.
    kgl_integer_matrix_ref(a, 0, 4) = 9;
    OutputCapture cap;
    kgl_integer_matrix_div_scalar_assign(a, 0);
    cap.stop();
    EXPECT_EQ(cap.err(), "ERROR: Integer division by 0 => matrix unchanged\n");
    EXPECT_EQ(row_columns(a, 0), std::vector<int>{4});
    EXPECT_EQ(kgl_integer_matrix_value(a, 0, 4), 9);
}

TEST(KglIntegerMatrix, SumsAndDifferences)
{
    KGL_IntegerMatrix a = idense(2, 2, {1, 2, 3, 4});
    kgl_integer_matrix_add_assign(a, idense(2, 2, {10, 20, 30, 40}));
    expect_values(a, 2, 2, {11, 22, 33, 44});
    kgl_integer_matrix_sub_assign(a, idense(2, 2, {1, 2, 3, 4}));
    expect_values(a, 2, 2, {10, 20, 30, 40});
}

/* The mesh turns element tables around: transpose, then transpose in place, restores. */
TEST(KglIntegerMatrix, ElementTableTransposes)
{
    const KGL_IntegerMatrix table = idense(2, 4, {1, 2, 3, 4, 5, 6, 7, 8});
    KGL_IntegerMatrix t = kgl_integer_matrix_transpose(table);
    EXPECT_FALSE(t.sparse);
    expect_values(t, 4, 2, {1, 5, 2, 6, 3, 7, 4, 8});
    // transpose_self turns the 4 x 2 result back into 2 x 4 within the same buffer.
    int *storage = t.values.elements;
    kgl_integer_matrix_transpose_self(t);
    expect_values(t, 2, 4, {1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_EQ(t.values.elements, storage);

    KGL_IntegerMatrix u = kgl_integer_matrix_construct();
    // assign_transpose sizes an empty matrix to the transpose of its source.
    kgl_integer_matrix_assign_transpose(u, table);
    expect_values(u, 4, 2, {1, 5, 2, 6, 3, 7, 4, 8});
}

struct BandCase {
    const char *name;
    std::vector<int> row;
    int first, last;
};

// The band runs from the first to the last column holding a nonzero entry, whatever its sign.
static const BandCase kBandCases[] = {
    {"inner band", {0, 0, 5, 0, -7, 0}, 2, 4},
    {"negative entries count", {-1, 0, 0, 0, 0, 0}, 0, 0},
    {"full row", {1, 1, 1, 1, 1, 1}, 0, 5},
};

TEST(KglIntegerMatrix, ComputeBand)
{
    for (const BandCase &c : kBandCases) {
        SCOPED_TRACE(c.name);
        KGL_IntegerMatrix a = idense(1, 6, c.row);
        kgl_integer_matrix_compute_band(a);
        int first = -9, last = -9;
        // row_band reports the band once compute_band has run, and drop_band makes is_banded false
        // again.
        EXPECT_TRUE(kgl_integer_matrix_row_band(a, 0, first, last));
        EXPECT_TRUE(kgl_integer_matrix_is_banded(a));
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(last, c.last);
        kgl_integer_matrix_drop_band(a);
        EXPECT_FALSE(kgl_integer_matrix_is_banded(a));
    }
}

TEST(KglIntegerMatrix, SizingAndWholeMatrixOperations)
{
    // A zero or negative dimension gives an empty matrix.
    EXPECT_EQ(kgl_integer_matrix_construct_size(0, 5).rows, 0);
    EXPECT_EQ(kgl_integer_matrix_construct_size(-1, 3).cols, 0);

    KGL_IntegerMatrix a = idense(2, 2, {1, 2, 3, 4});
    // Growing the matrix keeps each old value at its (i, j) and zeroes the new entries.
    kgl_integer_matrix_resize_keep(a, 3, 3);
    expect_values(a, 3, 3, {1, 2, 0, 3, 4, 0, 0, 0, 0});

    KGL_IntegerMatrix b = kgl_integer_matrix_copy(a);
    // copy is deep, so writing b leaves a unchanged.
    kgl_integer_matrix_ref(b, 0, 0) = 9;
    EXPECT_EQ(kgl_integer_matrix_value(a, 0, 0), 1);

    KGL_IntegerMatrix c = kgl_integer_matrix_construct_size(2, 3);
    // On a non-square matrix the ones go down the leading diagonal.
    kgl_integer_matrix_identity(c);
    expect_values(c, 2, 3, {1, 0, 0, 0, 1, 0});
    // assign takes b's shape as well as its values.
    kgl_integer_matrix_assign(c, b);
    expect_values(c, 3, 3, {9, 2, 0, 3, 4, 0, 0, 0, 0});

    // This takes rows 0 to 1 and columns 1 to 2, inclusive.
    expect_values(kgl_integer_matrix_submatrix(c, 0, 1, 1, 2), 2, 2, {2, 0, 4, 0});
    kgl_integer_matrix_set_submatrix(c, 1, 2, 1, 2, idense(2, 2, {-1, -2, -3, -4}));
    expect_values(c, 3, 3, {9, 2, 0, 3, -1, -2, 0, -3, -4});

    // A zero in either dimension empties both.
    kgl_integer_matrix_resize(c, 2, 0);
    EXPECT_EQ(c.rows, 0);
    EXPECT_EQ(c.cols, 0);
    kgl_integer_matrix_clear(b);
    EXPECT_EQ(b.values.elements, nullptr);
    kgl_integer_matrix_destroy(a);
    EXPECT_EQ(a.rows, 0);
    EXPECT_EQ(a.values.elements, nullptr);
}

/* A copy of a crowded sparse row (stored 0 in front of nonzero entries) keeps every
 * stored entry in slot order. */
TEST(KglIntegerMatrix, SparseCopyKeepsStoredEntries)
{
    // With bandwidth 3, column 1 keeps its slot after being set back to 0. Column 5 therefore
    // takes the third slot, and the row lists 1, 3, 5.
    KGL_IntegerMatrix s = isparse(2, 6, 3);
    kgl_integer_matrix_ref(s, 0, 1) = 1;
    kgl_integer_matrix_ref(s, 0, 3) = 2;
    kgl_integer_matrix_ref(s, 0, 1) = 0;
    kgl_integer_matrix_ref(s, 0, 5) = 3;
    KGL_IntegerMatrix c = kgl_integer_matrix_copy(s);
    KGL_IntegerMatrix d = kgl_integer_matrix_construct_size(2, 6);
    kgl_integer_matrix_assign(d, s);
    for (const KGL_IntegerMatrix *m : {&c, &d}) {
        EXPECT_TRUE(m->sparse);
        EXPECT_EQ(m->bandwidth, 3);
        EXPECT_EQ(row_columns(*m, 0), (std::vector<int>{1, 3, 5}));
        expect_values(*m, 2, 6, {0, 0, 0, 2, 0, 3, 0, 0, 0, 0, 0, 0});
        // Row 1's three slots sit at offsets 3 to 5 of values and must be copied as zeros.
        for (int k = 0; k < 3; k++)
            EXPECT_EQ(m->values.elements[3 + k], 0);
    }
}

} // namespace
