/*
 * kgl_matrix_test.cpp -- storage modes, element access and whole-matrix operations of
 * KGL_Matrix: the sparse slot rules, the bandwidth warning, the resize rules, bands, and
 * the transfers into sparse targets that must keep every stored entry.  Values a resize
 * leaves unspecified are not checked.
 */
#include "kgl_matrix.h"

#include "capture.h"
#include "death_test_deadline.h"
#include "kgl_builders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

/* Local names: other test files of this executable use the same case-table names. */
namespace {

// Exact text the bandwidth constructor writes to standard error when the bandwidth exceeds the
// column count. The construction test compares the captured stream with it byte for byte, so the
// tab and the final newline are part of the expectation.
static const char kBandwidthWarning[] =
    "WARNING: Bandwidth > # of columns\t=> Changing: Bandwidth = # of columns\n";

/* Every free slot of a sparse matrix holds 0 (the sums rely on it). */
static void expect_free_slots_zero(const KGL_Matrix &a)
{
    // ASSERT in a void helper returns only from this helper; the caller's test goes on and reports
    // the failure.
    ASSERT_TRUE(a.sparse);
    // A sparse matrix keeps rows * bandwidth slots in two parallel arrays: slot_columns gives each
    // slot's column, or -1 when the slot is free, and values gives its number. For example, 3 x 10
    // with bandwidth 4 gives 12 entries in each array.
    ASSERT_EQ(a.slot_columns.count, a.rows * a.bandwidth);
    ASSERT_EQ(a.values.count, a.rows * a.bandwidth);
    // Only free slots are checked; an occupied slot may legitimately hold 0, since a stored column
    // keeps its slot after a zero is written into it.
    for (int s = 0; s < a.slot_columns.count; s++)
        if (a.slot_columns.elements[s] == -1) {
            EXPECT_EQ(a.values.elements[s], 0.0) << "slot " << s;
        }
}

/* ---- element reference on sparse rows ------------------------------------------------ */

enum Op { SET, ADD, READ };
// One step applied through the reference kgl_matrix_ref returns. SET writes v, ADD adds v, and
// READ writes nothing and expects 0; v is ignored for READ.
struct Access {
    Op op;
    int col;
    double v;
};
// One scenario for row 2. expect_cols is compared as an ordered vector, so it follows slot order,
// not column order: a relabelled slot shows its new column at its old position.
struct SlotCase {
    const char *name;
    int bandwidth;
    std::vector<Access> calls; /* all on row 2 of a zeroed 3 x 10 matrix */
    std::vector<int> expect_cols;
    std::vector<double> expect_row; /* element values of row 2, columns 0..9 */
};

// Traces: in the first case, 5, 1 and 7 take slots 0 to 2, and 7 adds 0, so slot 2 holds 0. Column
// 9 then relabels slot 2 instead of taking free slot 3, giving {5, 1, 9}. With bandwidth 3 there
// is no free slot, so column 9 is lost and 7 stays. In these cases the relabelled zero slot is
// always the one taken just before the new column. A READ alone takes a slot, which is why {3} is
// stored with value 0.
static const SlotCase kSlotCases[] = {
    {"new columns take the first free slot; a zero slot is relabelled", 4,
     {{SET, 5, 3}, {SET, 1, 4}, {ADD, 7, 0}, {SET, 9, 1}},
     {5, 1, 9},
     {0, 4, 0, 0, 0, 3, 0, 0, 0, 1}},
    {"no free slot: the write is lost although the last slot holds 0", 3,
     {{SET, 5, 3}, {SET, 1, 4}, {ADD, 7, 0}, {SET, 9, 1}},
     {5, 1, 7},
     {0, 4, 0, 0, 0, 3, 0, 0, 0, 0}},
    {"slot 0 holding 0 is relabelled", 2,
     {{ADD, 4, 0}, {ADD, 6, 2}},
     {6},
     {0, 0, 0, 0, 0, 0, 2, 0, 0, 0}},
    {"a read through the reference takes a slot", 3,
     {{READ, 3, 0}},
     {3},
     {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"a stored column is found again, not duplicated", 3,
     {{SET, 2, 1}, {ADD, 2, 5}, {ADD, 8, 1}, {ADD, 2, 1}},
     {2, 8},
     {0, 0, 7, 0, 0, 0, 0, 0, 1, 0}},
    {"-0 counts as 0 for the relabelling", 3,
     {{SET, 4, -0.0}, {SET, 6, 2}},
     {6},
     {0, 0, 0, 0, 0, 0, 2, 0, 0, 0}},
    {"a relabelled slot keeps its place", 4,
     {{SET, 3, 1}, {ADD, 0, 0}, {SET, 8, 5}, {SET, 6, 2}},
     {3, 8, 6},
     {0, 0, 0, 1, 0, 0, 2, 0, 5, 0}},
};

// Each case starts from a fresh zeroed 3 x 10 matrix. Rows 0 and 1 must stay empty, which shows
// that the slot search stays inside row 2's block of bandwidth slots.
TEST(KglMatrix, SparseSlotRules)
{
    for (const SlotCase &c : kSlotCases) {
        SCOPED_TRACE(c.name);
        KGL_Matrix a = sparse(3, 10, c.bandwidth);
        for (const Access &x : c.calls) {
            // The reference is taken anew for every access, so an ADD on a column already stored
            // must find that slot again rather than take another.
            double &e = kgl_matrix_ref(a, 2, x.col);
            if (x.op == SET)
                e = x.v;
            else if (x.op == ADD)
                e += x.v;
            else
                EXPECT_EQ(e, 0.0);
        }
        // row_columns lists the occupied slots of the row in slot order; a slot holding 0 is
        // listed too, as in the READ case.
        EXPECT_EQ(row_columns(a, 2), c.expect_cols);
        for (int j = 0; j < 10; j++)
            EXPECT_EQ(kgl_matrix_value(a, 2, j), c.expect_row[(size_t)j]) << "column " << j;
        EXPECT_TRUE(row_columns(a, 0).empty());
        EXPECT_TRUE(row_columns(a, 1).empty());
        expect_free_slots_zero(a);
    }
}

// NaN compares unequal to 0, so a slot holding NaN is not treated as a zero slot. Column 6 takes
// the next free slot instead of relabelling column 4's slot.
TEST(KglMatrix, NaNSlotIsNotRelabelled)
{
    KGL_Matrix a = sparse(1, 10, 3);
    kgl_matrix_ref(a, 0, 4) = kNaN;
    kgl_matrix_ref(a, 0, 6) = 2;
    EXPECT_EQ(row_columns(a, 0), (std::vector<int>{4, 6}));
    EXPECT_TRUE(std::isnan(kgl_matrix_value(a, 0, 4)));
}

// The fill is written into row 0 until every slot is taken. The accesses of the test then ask for
// columns 7 to 9, which the row cannot store.
struct FullRowCase {
    const char *name;
    int bandwidth;
    std::vector<Access> fill; /* row 0 of a zeroed 2 x 10 matrix */
    std::vector<int> expect_cols;
};

// With bandwidth 0 the row has no slots at all, so every column access is a full-row access. The
// "last slot holds 0" case shows that a zero in the last slot does not free it for a new column.
static const FullRowCase kFullRowCases[] = {
    {"two nonzero slots", 2, {{SET, 1, 5}, {SET, 3, 6}}, {1, 3}},
    {"last slot holds 0", 2, {{SET, 1, 5}, {ADD, 3, 0}}, {1, 3}},
    {"no slots at all", 0, {}, {}},
};

/* A full row hands out scratch reset to 0: a read of an unstored column gives 0 even
 * after a lost write; the write changes no element. */
TEST(KglMatrix, FullSparseRowReadsZeroAndLosesWrite)
{
    for (const FullRowCase &c : kFullRowCases) {
        SCOPED_TRACE(c.name);
        KGL_Matrix a = sparse(2, 10, c.bandwidth);
        for (const Access &x : c.fill)
            kgl_matrix_ref(a, 0, x.col) = x.v;
        // A deep copy taken before the lost writes, so the final loop can prove that no element
        // changed.
        KGL_Matrix before = kgl_matrix_copy(a);

        // A full row hands out the matrix's single scratch value, not an element. Writing 9 into
        // it must not reach column 7.
        double &lost = kgl_matrix_ref(a, 0, 7);
        EXPECT_EQ(&lost, &a.scratch);
        EXPECT_EQ(lost, 0.0);
        lost = 9;
        EXPECT_EQ(kgl_matrix_value(a, 0, 7), 0.0);
        // The next handout of scratch reads 0 again although 9 was written into it, so the
        // reference resets scratch before returning it. The += 4 on column 8 likewise leaves
        // column 9 reading 0.
        EXPECT_EQ(kgl_matrix_ref(a, 0, 8), 0.0);
        kgl_matrix_ref(a, 0, 8) += 4;
        EXPECT_EQ(kgl_matrix_ref(a, 0, 9), 0.0);

        EXPECT_EQ(row_columns(a, 0), c.expect_cols);
        for (int j = 0; j < 10; j++)
            EXPECT_EQ(kgl_matrix_value(a, 0, j), kgl_matrix_value(before, 0, j));
    }
}

// Reads through the const operator() and through kgl_matrix_value return 0 for an unstored column
// and must not take a slot. Row 1 keeps only column 4, and row 0 stays empty.
TEST(KglMatrix, ElementValueNeverTakesSlots)
{
    KGL_Matrix a = sparse(2, 6, 3);
    kgl_matrix_ref(a, 1, 4) = 2;
    const KGL_Matrix &ca = a;
    EXPECT_EQ(ca(1, 0), 0.0);
    EXPECT_EQ(kgl_matrix_value(a, 1, 5), 0.0);
    EXPECT_EQ(kgl_matrix_value(a, 1, 4), 2.0);
    EXPECT_EQ(kgl_matrix_value(a, 0, 4), 0.0);
    EXPECT_EQ(row_columns(a, 1), std::vector<int>{4});
    EXPECT_TRUE(row_columns(a, 0).empty());

    // The default-constructed 0 x 0 matrix answers 0 for any index, even (3, 7), which lies
    // outside its size.
    KGL_Matrix empty = kgl_matrix_construct();
    EXPECT_EQ(kgl_matrix_value(empty, 0, 0), 0.0);
    EXPECT_EQ(kgl_matrix_value(empty, 3, 7), 0.0);
}

/* The element value scans every slot of the row, free ones included, so an entry behind
 * a free slot is still found; the scan never takes a slot. */
TEST(KglMatrix, ElementValueScansEverySlot)
{
    // Writing slot 1 directly plants column 4 behind the free slot 0, a layout the reference never
    // builds on its own because new columns take the first free slot.
    KGL_Matrix a = sparse(1, 6, 3);
    a.slot_columns.elements[1] = 4;
    a.values.elements[1] = 5;
    EXPECT_EQ(kgl_matrix_value(a, 0, 4), 5.0);
    EXPECT_EQ(kgl_matrix_value(a, 0, 2), 0.0);
    // The reads left slots 0 and 2 free: value lookup does not claim a slot.
    EXPECT_EQ(a.slot_columns.elements[0], -1);
    EXPECT_EQ(a.slot_columns.elements[2], -1);
}

// For a dense matrix, row_columns lists every column of the row. Computing a band (row 0's nonzero
// range is column 1 only) does not narrow that list.
TEST(KglMatrix, DenseRowColumnsAreAllColumns)
{
    KGL_Matrix a = kgl_matrix_construct_size(2, 3);
    EXPECT_EQ(row_columns(a, 0), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(row_columns(a, 1), (std::vector<int>{0, 1, 2}));
    kgl_matrix_ref(a, 0, 1) = 1;
    kgl_matrix_compute_band(a);
    EXPECT_EQ(row_columns(a, 0), (std::vector<int>{0, 1, 2}));
}

/* ---- construction -------------------------------------------------------------------- */

struct ConstructCase {
    // bandwidth below -100 (-999 in the table) selects kgl_matrix_construct_size; any other value
    // goes to the bandwidth constructor. expect_bandwidth is checked only when a sparse matrix is
    // expected.
    const char *name;
    int rows, cols, bandwidth; /* bandwidth < -100: the size constructor */
    bool warns;
    int expect_rows, expect_cols;
    bool expect_sparse;
    int expect_bandwidth;
};

// A row or column count of zero or less gives the 0 x 0 matrix, dropping the other count too (0 x
// 5 has 0 columns). The bandwidth selects the mode: 1 up to cols - 1 is sparse; equal to cols,
// zero or negative is dense; above cols is dense and warns.
static const ConstructCase kConstructCases[] = {
    {"size 0 x 5 is empty", 0, 5, -999, false, 0, 0, false, 0},
    {"size -1 x 3 is empty", -1, 3, -999, false, 0, 0, false, 0},
    {"size 4 x 0 is empty", 4, 0, -999, false, 0, 0, false, 0},
    {"size 2 x 3 is dense", 2, 3, -999, false, 2, 3, false, 0},
    {"bandwidth above cols warns and is dense", 4, 4, 6, true, 4, 4, false, 0},
    {"bandwidth below cols is sparse", 4, 10, 3, false, 4, 10, true, 3},
    {"bandwidth equal to cols is dense", 4, 4, 4, false, 4, 4, false, 0},
    {"bandwidth 0 is dense", 4, 4, 0, false, 4, 4, false, 0},
    {"negative bandwidth is dense", 4, 4, -2, false, 4, 4, false, 0},
    {"bandwidth 1 is sparse", 3, 5, 1, false, 3, 5, true, 1},
};

TEST(KglMatrix, ConstructorsChooseModeAndWarn)
{
    for (const ConstructCase &c : kConstructCases) {
        SCOPED_TRACE(c.name);
        // The capture collects both streams during construction only. stop() ends it before the
        // checks, so gtest's own output is not mixed in.
        OutputCapture cap;
        KGL_Matrix a = c.bandwidth < -100
                           ? kgl_matrix_construct_size(c.rows, c.cols)
                           : kgl_matrix_construct_bandwidth(c.rows, c.cols, c.bandwidth);
        cap.stop();
        EXPECT_EQ(cap.err(), c.warns ? kBandwidthWarning : "");
        EXPECT_EQ(cap.out(), "");
        EXPECT_EQ(a.rows, c.expect_rows);
        EXPECT_EQ(a.cols, c.expect_cols);
        EXPECT_EQ(a.sparse, c.expect_sparse);
        // No constructor leaves a band; the band exists only after kgl_matrix_compute_band.
        EXPECT_FALSE(kgl_matrix_is_banded(a));
        if (c.expect_sparse) {
            EXPECT_EQ(a.bandwidth, c.expect_bandwidth);
            expect_free_slots_zero(a);
            for (int i = 0; i < a.rows; i++)
                EXPECT_TRUE(row_columns(a, i).empty());
        } else {
            // Dense storage is rows * cols values in one array, 0 for the empty results.
            EXPECT_EQ(a.values.count, a.rows * a.cols);
        }
    }
}

TEST(KglMatrix, EmptyConstructorIsDense)
{
    // The default matrix is dense and 0 x 0, with no values.
    KGL_Matrix a = kgl_matrix_construct();
    EXPECT_EQ(a.rows, 0);
    EXPECT_EQ(a.cols, 0);
    EXPECT_FALSE(a.sparse);
    EXPECT_FALSE(kgl_matrix_is_banded(a));
    EXPECT_EQ(a.values.count, 0);
}

/* ---- resize, zero, clear, destroy, set_sparse ---------------------------------------- */

struct ResizeCase {
    // bandwidth 0 selects a dense matrix. The test computes a band before every resize, so
    // is_banded after the resize is expected to equal unchanged: any resize that is not a no-op
    // drops the band.
    const char *name;
    int bandwidth; /* 0: dense */
    int rows, cols, new_rows, new_cols;
    int expect_rows, expect_cols;
    bool unchanged; /* values, slots and band stay */
    bool same_storage; /* the value array is reused */
};

// "a zero count" turns 3 x 3 into 2 x 0 and gives 0 x 0 while reusing the value array. Dense 2 x 6
// to 3 x 4 reuses it because 12 = 12 elements. Sparse 3 x 3 to 3 x 5 keeps 3 * 2 = 6 slots, so it
// reuses the array but frees every slot. Storage is not checked where the count grows (6 to 9
// dense, 6 to 8 slots sparse).
static const ResizeCase kResizeCases[] = {
    {"dense same size changes nothing", 0, 3, 3, 3, 3, 3, 3, true, true},
    {"sparse same size changes nothing", 2, 3, 3, 3, 3, 3, 3, true, true},
    {"a zero count gives the empty matrix", 0, 3, 3, 2, 0, 0, 0, false, true},
    {"dense 2 x 6 to 3 x 4 keeps its 12 values", 0, 2, 6, 3, 4, 3, 4, false, true},
    {"dense 2 x 3 to 3 x 3", 0, 2, 3, 3, 3, 3, 3, false, false},
    {"sparse new row count frees every slot", 2, 3, 3, 4, 3, 4, 3, false, false},
    {"sparse new column count frees every slot", 2, 3, 3, 3, 5, 3, 5, false, true},
};

TEST(KglMatrix, ResizeRules)
{
    for (const ResizeCase &c : kResizeCases) {
        SCOPED_TRACE(c.name);
        KGL_Matrix a = c.bandwidth > 0 ? sparse(c.rows, c.cols, c.bandwidth)
                                       : kgl_matrix_construct_size(c.rows, c.cols);
        // Entries at (0, 1) and (1, 0) make a kept or a lost value visible. In the sparse cases
        // each takes slot 0 of its row.
        kgl_matrix_ref(a, 0, 1) = 5;
        kgl_matrix_ref(a, 1, 0) = 6;
        kgl_matrix_compute_band(a);
        KGL_Matrix before = kgl_matrix_copy(a);
        // Recorded only to compare the pointer after the resize in the same_storage cases.
        double *storage = a.values.elements;

        kgl_matrix_resize(a, c.new_rows, c.new_cols);

        EXPECT_EQ(a.rows, c.expect_rows);
        EXPECT_EQ(a.cols, c.expect_cols);
        if (c.same_storage) {
            EXPECT_EQ(a.values.elements, storage);
        }
        EXPECT_EQ(kgl_matrix_is_banded(a), c.unchanged);
        if (c.unchanged) {
            for (int i = 0; i < a.rows; i++)
                for (int j = 0; j < a.cols; j++)
                    EXPECT_EQ(kgl_matrix_value(a, i, j), kgl_matrix_value(before, i, j));
            if (c.bandwidth > 0) {
                EXPECT_EQ(row_columns(a, 0), std::vector<int>{1});
            }
        }
        if (c.bandwidth > 0 && !c.unchanged) {
            EXPECT_TRUE(a.sparse);
            expect_free_slots_zero(a);
            for (int i = 0; i < a.rows; i++)
                EXPECT_TRUE(row_columns(a, i).empty());
        }
        if (c.expect_rows == 0) {
            // Once emptied, the matrix reads (0, 0) as 0, like the default-constructed one.
            EXPECT_EQ(kgl_matrix_value(a, 0, 0), 0.0);
        }
    }
}

/* The overwrite resize: a dense new size without clearing (the values are not checked),
 * otherwise resize's rules. */
TEST(KglMatrix, ResizeForOverwrite)
{
    // The same size keeps storage, band and values. 3 x 2 keeps the 6-element array but drops the
    // band; its values are unspecified and not checked.
    KGL_Matrix a = dense(2, 3, {1, 2, 3, 4, 5, 6});
    kgl_matrix_compute_band(a);
    double *storage = a.values.elements;
    a.resize_for_overwrite(2, 3);
    EXPECT_EQ(a.values.elements, storage);
    EXPECT_TRUE(kgl_matrix_is_banded(a));
    expect_values(a, 2, 3, {1, 2, 3, 4, 5, 6});

    a.resize_for_overwrite(3, 2);
    EXPECT_EQ(a.values.elements, storage);
    EXPECT_FALSE(kgl_matrix_is_banded(a));
    EXPECT_EQ(a.rows, 3);
    EXPECT_EQ(a.cols, 2);

    // 40 * 7 = 280 values. Element (39, 6) reads index 39 * 7 + 6 = 279, confirming row-major
    // storage with no padding.
    a.resize_for_overwrite(40, 7);
    ASSERT_EQ(a.values.count, 280);
    for (int i = 0; i < 280; i++)
        a.values.elements[i] = i;
    EXPECT_EQ(kgl_matrix_value(a, 39, 6), 279.0);

    a.resize_for_overwrite(0, 5);
    EXPECT_EQ(a.rows, 0);
    EXPECT_EQ(a.cols, 0);
    EXPECT_EQ(kgl_matrix_value(a, 0, 0), 0.0);

    // A sparse matrix keeps its mode through the overwrite resize. The new row count (3 to 4)
    // frees every slot, so the entry at (1, 4) is gone.
    KGL_Matrix s = sparse(3, 5, 2);
    kgl_matrix_ref(s, 1, 4) = 2;
    s.resize_for_overwrite(4, 5);
    EXPECT_TRUE(s.sparse);
    expect_free_slots_zero(s);
    EXPECT_TRUE(row_columns(s, 1).empty());
}

TEST(KglMatrix, ZeroFreesSlotsAndDropsBand)
{
    // For a sparse matrix, zeroing frees every slot instead of only writing 0 into the values, and
    // it drops the band. For a dense matrix it writes 0 into every element and drops the band as
    // well.
    KGL_Matrix s = sparse(2, 5, 2);
    kgl_matrix_ref(s, 0, 3) = 1;
    kgl_matrix_ref(s, 1, 4) = 2;
    kgl_matrix_compute_band(s);
    ASSERT_TRUE(kgl_matrix_is_banded(s));
    kgl_matrix_zero(s);
    EXPECT_FALSE(kgl_matrix_is_banded(s));
    EXPECT_TRUE(row_columns(s, 0).empty());
    EXPECT_TRUE(row_columns(s, 1).empty());
    expect_free_slots_zero(s);

    KGL_Matrix d = dense(2, 2, {1, 2, 3, 4});
    kgl_matrix_compute_band(d);
    kgl_matrix_zero(d);
    EXPECT_FALSE(kgl_matrix_is_banded(d));
    expect_values(d, 2, 2, {0, 0, 0, 0});
}

TEST(KglMatrix, ClearAndDestroyReleaseStorage)
{
    // Clearing releases every array, makes the matrix dense and 0 x 0, and drops the band. The
    // bandwidth field still reads 2 afterwards.
    KGL_Matrix a = sparse(3, 6, 2);
    kgl_matrix_ref(a, 0, 1) = 1;
    kgl_matrix_compute_band(a);
    kgl_matrix_clear(a);
    EXPECT_EQ(a.rows, 0);
    EXPECT_EQ(a.cols, 0);
    EXPECT_FALSE(a.sparse);
    EXPECT_FALSE(kgl_matrix_is_banded(a));
    EXPECT_EQ(a.bandwidth, 2);
    EXPECT_EQ(a.values.elements, nullptr);
    EXPECT_EQ(a.slot_columns.elements, nullptr);
    EXPECT_EQ(a.band_first.elements, nullptr);

    /* destroy keeps the mode: a later resize builds slots again. */
    KGL_Matrix b = sparse(3, 6, 2);
    // After destroy, the sparse flag stays set. The later resize to 2 x 6 rebuilds 2 * 2 free
    // slots from the kept bandwidth.
    kgl_matrix_ref(b, 0, 1) = 1;
    kgl_matrix_compute_band(b);
    kgl_matrix_destroy(b);
    EXPECT_EQ(b.rows, 0);
    EXPECT_EQ(b.cols, 0);
    EXPECT_FALSE(kgl_matrix_is_banded(b));
    EXPECT_EQ(b.values.elements, nullptr);
    EXPECT_EQ(b.slot_columns.elements, nullptr);
    EXPECT_EQ(b.band_last.elements, nullptr);
    kgl_matrix_resize(b, 2, 6);
    EXPECT_TRUE(b.sparse);
    expect_free_slots_zero(b);
}

TEST(KglMatrix, SetSparseOnSizedMatrixRebuildsSlots)
{
    // Switching a sized dense matrix to sparse rebuilds the storage as rows * bandwidth free
    // slots. The dense values 1..8 are not carried over, which the free-slot check confirms.
    KGL_Matrix a = dense(2, 4, {1, 2, 3, 4, 5, 6, 7, 8});
    kgl_matrix_set_sparse(a, 2);
    EXPECT_TRUE(a.sparse);
    expect_free_slots_zero(a);
    kgl_matrix_ref(a, 1, 3) = 4;
    EXPECT_EQ(row_columns(a, 1), std::vector<int>{3});

    /* The same bandwidth again keeps the entries. */
    kgl_matrix_set_sparse(a, 2);
    EXPECT_EQ(kgl_matrix_value(a, 1, 3), 4.0);
    /* Another bandwidth rebuilds. */
    kgl_matrix_set_sparse(a, 3);
    expect_free_slots_zero(a);
    EXPECT_TRUE(row_columns(a, 1).empty());
}

/* ---- band ---------------------------------------------------------------------------- */

struct BandCase {
    // first and last are the column indices of the row's first and last nonzero element.
    const char *name;
    std::vector<double> row;
    int first, last;
};

// A NaN element counts as nonzero because NaN == 0 is false. A -0.0 element counts as zero because
// -0.0 == 0 is true, so the last case's band is column 2 alone.
static const BandCase kBandCases[] = {
    {"inner band", {0, 0, 5, 0, 7, 0}, 2, 4},
    {"full row", {1, 0, 0, 0, 0, 2}, 0, 5},
    {"single entry", {0, 0, 0, 3, 0, 0}, 3, 3},
    {"NaN counts as nonzero", {0, kNaN, 0, 0, 0, 0}, 1, 1},
    {"-0 counts as zero", {-0.0, 0, 4, 0, 0, -0.0}, 2, 2},
};

TEST(KglMatrix, ComputeBandFindsFirstAndLastNonzero)
{
    for (const BandCase &c : kBandCases) {
        SCOPED_TRACE(c.name);
        KGL_Matrix a = dense(1, 6, c.row);
        kgl_matrix_compute_band(a);
        // The -7 sentinels show whether kgl_matrix_row_band wrote its outputs; the no-band check
        // further down relies on them staying -7.
        int first = -7, last = -7;
        EXPECT_TRUE(kgl_matrix_row_band(a, 0, first, last));
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(last, c.last);

        /* The same band from a sparse matrix holding the row. */
        KGL_Matrix s = sparse(1, 6, 3);
        // !(x == 0) copies NaN into the sparse row and leaves ±0 unstored, so both matrices must
        // agree on the same band.
        for (int j = 0; j < 6; j++)
            if (!(c.row[(size_t)j] == 0))
                kgl_matrix_ref(s, 0, j) = c.row[(size_t)j];
        kgl_matrix_compute_band(s);
        first = last = -7;
        EXPECT_TRUE(kgl_matrix_row_band(s, 0, first, last));
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(last, c.last);
    }
}

TEST(KglMatrix, OutsideTheBandReadsZeroAndLosesWrites)
{
    // The band is columns 2 to 4. Setting scratch to 42 beforehand shows that the reference resets
    // scratch to 0 before handing out a column outside the band.
    KGL_Matrix a = dense(1, 6, {0, 0, 5, 0, 7, 0});
    kgl_matrix_compute_band(a);
    a.scratch = 42;
    double &outside = kgl_matrix_ref(a, 0, 0);
    EXPECT_EQ(&outside, &a.scratch);
    EXPECT_EQ(outside, 0.0);
    outside = 9;
    EXPECT_EQ(kgl_matrix_value(a, 0, 0), 0.0);
    EXPECT_EQ(kgl_matrix_value(a, 0, 5), 0.0);
    // Column 3 lies inside the band though it holds 0, so the reference is the real element at
    // row-major index 3, not scratch.
    EXPECT_EQ(&kgl_matrix_ref(a, 0, 3), &a.values.elements[3]);
    EXPECT_EQ(kgl_matrix_ref(a, 0, 3), 0.0);

    // Dropping the band empties the band arrays and makes row_band return false without touching
    // its outputs. After that, a write to column 0 reaches storage again.
    kgl_matrix_drop_band(a);
    int first = -7, last = -7;
    EXPECT_FALSE(kgl_matrix_row_band(a, 0, first, last));
    EXPECT_EQ(first, -7);
    EXPECT_EQ(last, -7);
    EXPECT_EQ(a.band_first.count, 0);
    kgl_matrix_ref(a, 0, 0) = 9;
    EXPECT_EQ(kgl_matrix_value(a, 0, 0), 9.0);
}

/* Computing the band takes no slot of a sparse row, so a later write inside the band
 * still finds the row's free slot. */
TEST(KglMatrix, ComputeBandLeavesSparseSlotsFree)
{
    // The row has 3 slots; columns 1 and 4 take two of them and the band spans 1 to 4. Column 2,
    // inside the band, must then take the third slot.
    KGL_Matrix a = sparse(1, 6, 3);
    kgl_matrix_ref(a, 0, 1) = 2;
    kgl_matrix_ref(a, 0, 4) = 3;
    kgl_matrix_compute_band(a);
    EXPECT_EQ(row_columns(a, 0), (std::vector<int>{1, 4}));
    kgl_matrix_ref(a, 0, 2) = 7;
    EXPECT_EQ(kgl_matrix_value(a, 0, 2), 7.0);
    EXPECT_EQ(row_columns(a, 0), (std::vector<int>{1, 4, 2}));
}

TEST(KglMatrix, ComputeBandOnEmptyMatrixStaysUnbanded)
{
    // An empty matrix has no rows to band, so it stays unbanded.
    KGL_Matrix a = kgl_matrix_construct();
    kgl_matrix_compute_band(a);
    EXPECT_FALSE(kgl_matrix_is_banded(a));
}

/* ---- copy and assignment ------------------------------------------------------------- */

TEST(KglMatrix, CopyIsDeepAndKeepsMode)
{
    // The copy owns a separate value array: writing 9 into it leaves the source's 1 at (0, 0).
    KGL_Matrix a = dense(2, 3, {1, 2, 3, 4, 5, 6});
    KGL_Matrix b = kgl_matrix_copy(a);
    expect_values(b, 2, 3, {1, 2, 3, 4, 5, 6});
    EXPECT_NE(b.values.elements, a.values.elements);
    kgl_matrix_ref(b, 0, 0) = 9;
    EXPECT_EQ(kgl_matrix_value(a, 0, 0), 1.0);
    EXPECT_FALSE(b.sparse);

    // The sparse copy keeps bandwidth, size and slot order, and it owns a separate slot array.
    KGL_Matrix s = kgl_matrix_construct_bandwidth(4, 10, 3);
    kgl_matrix_ref(s, 1, 6) = 2;
    KGL_Matrix t = kgl_matrix_copy(s);
    EXPECT_TRUE(t.sparse);
    EXPECT_EQ(t.bandwidth, 3);
    EXPECT_EQ(t.rows, 4);
    EXPECT_EQ(t.cols, 10);
    EXPECT_EQ(kgl_matrix_value(t, 1, 6), 2.0);
    EXPECT_EQ(row_columns(t, 1), std::vector<int>{6});
    EXPECT_NE(t.slot_columns.elements, s.slot_columns.elements);
}

TEST(KglMatrix, CopyOfBandedMatrixRecomputesBand)
{
    /* Banded with a band wider than the values: the copy's band is narrower. */
    KGL_Matrix a = dense(1, 5, {0, 1, 2, 3, 0});
    kgl_matrix_compute_band(a);
    kgl_matrix_ref(a, 0, 1) = 0;
    // The copy's band comes from its values (2 to 3), not from the source's stale band arrays.
    KGL_Matrix b = kgl_matrix_copy(a);
    int first = -1, last = -1;
    EXPECT_TRUE(kgl_matrix_row_band(b, 0, first, last));
    EXPECT_EQ(first, 2);
    EXPECT_EQ(last, 3);

    KGL_Matrix c = dense(3, 3, {1, 1, 1, 1, 1, 1, 1, 1, 1});
    kgl_matrix_compute_band(c);
    // Assigning into a banded 3 x 3 target replaces its band with the band recomputed from the
    // banded source.
    kgl_matrix_assign(c, b);
    EXPECT_TRUE(kgl_matrix_row_band(c, 0, first, last));
    EXPECT_EQ(first, 2);
    EXPECT_EQ(last, 3);

    /* A source that is not banded gives a result that is not banded. */
    kgl_matrix_assign(c, dense(1, 5, {1, 2, 3, 4, 5}));
    EXPECT_FALSE(kgl_matrix_is_banded(c));
}

TEST(KglMatrix, AssignmentReusesStorageOfSameSize)
{
    // Assignment returns the target. At the same size it overwrites the existing array in place.
    KGL_Matrix src = dense(2, 3, {1, 2, 3, 4, 5, 6});
    KGL_Matrix same = dense(2, 3, {9, 9, 9, 9, 9, 9});
    double *storage = same.values.elements;
    EXPECT_EQ(&kgl_matrix_assign(same, src), &same);
    EXPECT_EQ(same.values.elements, storage);
    expect_values(same, 2, 3, {1, 2, 3, 4, 5, 6});

    // A 4 x 4 target takes the source's 2 x 3 shape; only the values are checked, not the storage.
    KGL_Matrix bigger = kgl_matrix_construct_size(4, 4);
    kgl_matrix_assign(bigger, src);
    expect_values(bigger, 2, 3, {1, 2, 3, 4, 5, 6});

    kgl_matrix_assign(bigger, kgl_matrix_construct());
    EXPECT_EQ(bigger.rows, 0);
    EXPECT_EQ(bigger.cols, 0);

    // Self-assignment through an alias must leave the values intact.
    KGL_Matrix &alias = same;
    kgl_matrix_assign(same, alias);
    expect_values(same, 2, 3, {1, 2, 3, 4, 5, 6});
}

/* A sparse source whose rows fill their slots and hold stored zeros in front of nonzero
 * entries: an element-by-element transfer would relabel or fill slots with zeros and
 * lose entries.  Row 0: columns 2 (0), 5 (2), 7 (3); row 1: column 9 (4); row 2: none. */
static KGL_Matrix crowded_source()
{
    // Trace: column 2 takes slot 0 with 1, and column 5 takes slot 1. Writing 0 into column 2
    // finds slot 0 again, so slot 0 keeps column 2 holding 0. Column 7 then takes slot 2, which
    // fills the row.
    KGL_Matrix s = sparse(3, 10, 3);
    kgl_matrix_ref(s, 0, 2) = 1;
    kgl_matrix_ref(s, 0, 5) = 2;
    kgl_matrix_ref(s, 0, 2) = 0;
    kgl_matrix_ref(s, 0, 7) = 3;
    kgl_matrix_ref(s, 1, 9) = 4;
    return s;
}

// A transfer must reproduce mode, bandwidth, size and the exact slot order of the source,
// including row 0's stored zero at column 2.
static void expect_crowded(const KGL_Matrix &a)
{
    EXPECT_TRUE(a.sparse);
    EXPECT_EQ(a.bandwidth, 3);
    EXPECT_EQ(a.rows, 3);
    EXPECT_EQ(a.cols, 10);
    EXPECT_EQ(row_columns(a, 0), (std::vector<int>{2, 5, 7}));
    EXPECT_EQ(row_columns(a, 1), std::vector<int>{9});
    EXPECT_TRUE(row_columns(a, 2).empty());
    EXPECT_EQ(kgl_matrix_value(a, 0, 5), 2.0);
    EXPECT_EQ(kgl_matrix_value(a, 0, 7), 3.0);
    EXPECT_EQ(kgl_matrix_value(a, 1, 9), 4.0);
    expect_free_slots_zero(a);
}

// T_EMPTY leaves the target default-constructed; every other kind starts with an entry the source
// lacks.
enum Target { T_EMPTY, T_SPARSE_SAME, T_DENSE_SAME, T_SPARSE_OTHER_BW, T_SPARSE_OTHER_SIZE };
struct AssignCase {
    const char *name;
    Target target;
};

static const AssignCase kAssignCases[] = {
    {"into the empty matrix", T_EMPTY},
    {"into a sparse matrix of the same size with other entries", T_SPARSE_SAME},
    {"into a dense matrix of the same size (storage rebuilt)", T_DENSE_SAME},
    {"into a sparse matrix of the same size with another bandwidth", T_SPARSE_OTHER_BW},
    {"into a sparse matrix of another size", T_SPARSE_OTHER_SIZE},
};

TEST(KglMatrix, TransfersIntoSparseTargetsKeepEveryStoredEntry)
{
    // The source is const, so copy and assignment must read it without taking slots.
    const KGL_Matrix src = crowded_source();
    {
        SCOPED_TRACE("copy");
        KGL_Matrix c = kgl_matrix_copy(src);
        expect_crowded(c);
    }
    for (const AssignCase &c : kAssignCases) {
        SCOPED_TRACE(c.name);
        KGL_Matrix t;
        switch (c.target) {
        case T_EMPTY:
            break;
        case T_SPARSE_SAME:
            // (0, 1) and (2, 0) are not in the source, so a leftover would show as an extra column
            // in row 0 or a non-empty row 2.
            t = sparse(3, 10, 3);
            kgl_matrix_ref(t, 2, 0) = 8;
            kgl_matrix_ref(t, 0, 1) = 8;
            break;
        case T_DENSE_SAME:
            t = kgl_matrix_construct_size(3, 10);
            kgl_matrix_ref(t, 2, 4) = 8;
            break;
        case T_SPARSE_OTHER_BW:
            t = sparse(3, 10, 5);
            kgl_matrix_ref(t, 2, 4) = 8;
            break;
        case T_SPARSE_OTHER_SIZE:
            // A smaller shape with bandwidth 1: the assignment must adopt the source's size and
            // bandwidth, not fit the entries into the old slots.
            t = sparse(2, 4, 1);
            kgl_matrix_ref(t, 1, 1) = 8;
            break;
        }
        kgl_matrix_assign(t, src);
        expect_crowded(t);
    }
    {
        SCOPED_TRACE("resize keeping values");
        KGL_Matrix r = kgl_matrix_copy(src);
        // Growing to 4 rows keeps the existing rows' slots in order and adds an empty row 3.
        kgl_matrix_resize_keep(r, 4, 10);
        EXPECT_EQ(row_columns(r, 0), (std::vector<int>{2, 5, 7}));
        EXPECT_EQ(kgl_matrix_value(r, 0, 7), 3.0);
        EXPECT_EQ(kgl_matrix_value(r, 1, 9), 4.0);
        EXPECT_TRUE(row_columns(r, 3).empty());
        expect_free_slots_zero(r);
        // Shrinking to 2 x 6 drops columns 6 and above: row 0 loses column 7 but keeps 2 and 5,
        // and row 1 loses its only column, 9.
        kgl_matrix_resize_keep(r, 2, 6);
        EXPECT_EQ(row_columns(r, 0), (std::vector<int>{2, 5}));
        EXPECT_TRUE(row_columns(r, 1).empty());
        EXPECT_EQ(kgl_matrix_value(r, 0, 5), 2.0);
        expect_free_slots_zero(r);
    }
}

/* The transpose of (7 0 0; 0 1 0; 8 0 0) stores (0,0) and (0,2) in a row of two slots;
 * written element by element, the 0 at (0,1) would take the second slot and 8 would be
 * lost. */
struct TransposeCase {
    const char *name;
    // kind selects the transfer under test; all three must give the same sparse result.
    int kind; /* 0 transpose_self, 1 assign_transpose from sparse, 2 from dense */
};

static const TransposeCase kTransposeCases[] = {
    {"transpose in place", 0},
    {"transpose of a sparse source into a sparse target", 1},
    {"transpose of a dense source into a sparse target", 2},
};

TEST(KglMatrix, TransposesIntoSparseTargetsKeepEveryEntry)
{
    for (const TransposeCase &c : kTransposeCases) {
        SCOPED_TRACE(c.name);
        // s holds (0, 0) = 7, (2, 0) = 8 and (1, 1) = 1. Its transpose needs both slots of row 0,
        // for columns 0 and 2. The target's (1, 2) = 5 is absent from the result, so it must not
        // survive.
        KGL_Matrix s = sparse(3, 3, 2);
        kgl_matrix_ref(s, 0, 0) = 7;
        kgl_matrix_ref(s, 2, 0) = 8;
        kgl_matrix_ref(s, 1, 1) = 1;
        KGL_Matrix t = sparse(3, 3, 2);
        kgl_matrix_ref(t, 1, 2) = 5;
        if (c.kind == 0) {
            kgl_matrix_transpose_self(s);
            // Copy-assigns the transposed matrix so all three kinds can be checked through t.
            t = s;
        } else if (c.kind == 1) {
            kgl_matrix_assign_transpose(t, s);
        } else {
            kgl_matrix_assign_transpose(t, dense(3, 3, {7, 0, 0, 0, 1, 0, 8, 0, 0}));
        }
        EXPECT_TRUE(t.sparse);
        EXPECT_EQ(t.bandwidth, 2);
        // The expected values are the transpose, in row-major order.
        expect_values(t, 3, 3, {7, 0, 8, 0, 1, 0, 0, 0, 0});
        EXPECT_EQ(row_columns(t, 0), (std::vector<int>{0, 2}));
        EXPECT_EQ(row_columns(t, 1), std::vector<int>{1});
        EXPECT_TRUE(row_columns(t, 2).empty());
        expect_free_slots_zero(t);
    }
}

TEST(KglMatrix, SetSubmatrixIntoSparseTarget)
{
    /* Zeros of a dense source take no slot; a column the target stores is overwritten,
     * 0 included. */
    KGL_Matrix t = sparse(2, 5, 2);
    // The call writes rows 0 to 1 and columns 1 to 4 of t; the source's shape, 2 x 4, matches
    // those inclusive ranges.
    kgl_matrix_ref(t, 1, 3) = 5;
    kgl_matrix_set_submatrix(t, 0, 1, 1, 4, dense(2, 4, {7, 0, 8, 0, 0, 0, 0, 0}));
    // Source row 0 (7, 0, 8, 0) lands in columns 1 to 4. Only 7 and 8 take slots, while the zeros
    // at columns 2 and 4 take none.
    EXPECT_EQ(row_columns(t, 0), (std::vector<int>{1, 3}));
    EXPECT_EQ(kgl_matrix_value(t, 0, 1), 7.0);
    EXPECT_EQ(kgl_matrix_value(t, 0, 3), 8.0);
    EXPECT_EQ(row_columns(t, 1), std::vector<int>{3});
    // Source row 1 is all zeros, but column 3 was already stored, so it is overwritten with 0 and
    // keeps its slot.
    EXPECT_EQ(kgl_matrix_value(t, 1, 3), 0.0);
    expect_free_slots_zero(t);

    /* A stored entry of a sparse source keeps its slot, even when it holds 0. */
    KGL_Matrix b = sparse(1, 3, 2);
    // b's slots: column 2 in slot 0, now holding 0, and column 0 in slot 1, holding 4.
    kgl_matrix_ref(b, 0, 2) = 1;
    kgl_matrix_ref(b, 0, 0) = 4;
    kgl_matrix_ref(b, 0, 2) = 0;
    KGL_Matrix u = sparse(2, 5, 3);
    // b's columns 0 to 2 map to u's columns 2 to 4 in row 1. Source slot order then gives {4, 2}:
    // the stored zero moves to column 4, and 4 goes to column 2.
    kgl_matrix_set_submatrix(u, 1, 1, 2, 4, b);
    EXPECT_EQ(row_columns(u, 1), (std::vector<int>{4, 2}));
    EXPECT_EQ(kgl_matrix_value(u, 1, 2), 4.0);
    EXPECT_TRUE(row_columns(u, 0).empty());
}

/* A block as stiffness matrices have it: positive diagonal, negative couplings, one
 * -0.0; not symmetric, so a transposition that is not made shows. */
KGL_Matrix negative_block()
{
    // The -0.0 at (1, 2) is stored in the dense block but compares equal to 0.
    return dense(3, 3, {2.0, -1.0, -0.25,  //
                        -0.5, 3.0, -0.0,   //
                        -0.125, -2.0, 4.0});
}

KGL_Matrix negative_block_sparse()
{
    // The != 0.0 test skips the -0.0, so row 1 has two stored entries and rows 0 and 2 fill all
    // three slots.
    KGL_Matrix s = sparse(3, 3, 3);
    const KGL_Matrix d = negative_block();
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            if (d(i, j) != 0.0)
                s(i, j) = d(i, j);
    return s;
}

struct NegativeTransferCase {
    const char *name;
    // Each case is a captureless lambda, which converts to this function pointer.
    KGL_Matrix (*run)();
    int rows, cols;
    std::vector<double> expect;
};
// In the first case, rows 1 to 3 and columns 2 to 4 receive the block, and the earlier (0, 0) = 9
// must remain. The transposed cases expect the block's transpose, with the -0.0 read as 0.
static const NegativeTransferCase kNegativeTransfers[] = {
    {"set_submatrix at an offset",
     [] {
         KGL_Matrix t = sparse(4, 5, 3);
         t(0, 0) = 9.0;
         kgl_matrix_set_submatrix(t, 1, 3, 2, 4, negative_block());
         return t;
     },
     4, 5, {9, 0, 0, 0, 0, 0, 0, 2, -1, -0.25, 0, 0, -0.5, 3, 0, 0, 0, -0.125, -2, 4}},
    {"set_submatrix from a sparse source",
     [] {
         KGL_Matrix t = sparse(3, 4, 3);
         kgl_matrix_set_submatrix(t, 0, 2, 1, 3, negative_block_sparse());
         return t;
     },
     3, 4, {0, 2, -1, -0.25, 0, -0.5, 3, 0, 0, -0.125, -2, 4}},
    {"transposing assignment of a dense source",
     [] {
         KGL_Matrix t = sparse(3, 3, 3);
         kgl_matrix_assign_transpose(t, negative_block());
         return t;
     },
     3, 3, {2, -0.5, -0.125, -1, 3, -2, -0.25, 0, 4}},
    {"transposing assignment of a sparse source",
     [] {
         KGL_Matrix t = sparse(3, 3, 3);
         kgl_matrix_assign_transpose(t, negative_block_sparse());
         return t;
     },
     3, 3, {2, -0.5, -0.125, -1, 3, -2, -0.25, 0, 4}},
    {"transpose in place",
     [] {
         KGL_Matrix t = negative_block_sparse();
         kgl_matrix_transpose_self(t);
         return t;
     },
     3, 3, {2, -0.5, -0.125, -1, 3, -2, -0.25, 0, 4}},
    {"assignment and copy of a sparse source",
     [] {
         KGL_Matrix t = sparse(3, 3, 3);
         t = negative_block_sparse();
         // Checks copy-assignment from a temporary and then copy construction from t.
         return KGL_Matrix(t);
     },
     3, 3, {2, -1, -0.25, -0.5, 3, 0, -0.125, -2, 4}},
    {"resize keeping values",
     [] {
         KGL_Matrix t = negative_block_sparse();
         kgl_matrix_resize_keep(t, 2, 4);
         return t;
     },
     2, 4, {2, -1, -0.25, 0, -0.5, 3, 0, 0}},
};

TEST(KglMatrix, NegativeEntriesReachSparseTargets)
{
    for (const NegativeTransferCase &c : kNegativeTransfers) {
        SCOPED_TRACE(c.name);
        const KGL_Matrix t = c.run();
        EXPECT_TRUE(t.sparse);
        expect_values(t, c.rows, c.cols, c.expect);
        expect_free_slots_zero(t);
    }
}

/* ---- whole-matrix operations on dense matrices --------------------------------------- */

struct ResizeKeepCase {
    const char *name;
    int rows, cols;
    std::vector<double> expect;
};

// Each case starts from 2 x 2 (1 2; 3 4). The top-left block that fits is kept, and new elements
// are 0.
static const ResizeKeepCase kResizeKeepCases[] = {
    {"grow to 3 x 3", 3, 3, {1, 2, 0, 3, 4, 0, 0, 0, 0}},
    {"to 1 x 3", 1, 3, {1, 2, 0}},
    {"same size changes nothing", 2, 2, {1, 2, 3, 4}},
    {"shrink to 2 x 1", 2, 1, {1, 3}},
    {"to 0 x 4 empties", 0, 4, {}},
};

TEST(KglMatrix, ResizeKeepKeepsTopLeftBlock)
{
    for (const ResizeKeepCase &c : kResizeKeepCases) {
        SCOPED_TRACE(c.name);
        KGL_Matrix a = dense(2, 2, {1, 2, 3, 4});
        kgl_matrix_resize_keep(a, c.rows, c.cols);
        // An empty expectation means the matrix must be 0 x 0, as with the 0 x 4 request.
        const int r = c.expect.empty() ? 0 : c.rows;
        expect_values(a, r, r ? c.cols : 0, c.expect);
        EXPECT_FALSE(a.sparse);
    }
    // The same size keeps storage and band. Adding a column drops the band and pads the new column
    // with 0.
    KGL_Matrix b = dense(2, 2, {1, 2, 3, 4});
    kgl_matrix_compute_band(b);
    double *storage = b.values.elements;
    kgl_matrix_resize_keep(b, 2, 2);
    EXPECT_TRUE(kgl_matrix_is_banded(b));
    EXPECT_EQ(b.values.elements, storage);
    kgl_matrix_resize_keep(b, 2, 3);
    EXPECT_FALSE(kgl_matrix_is_banded(b));
    expect_values(b, 2, 3, {1, 2, 0, 3, 4, 0});
}

TEST(KglMatrix, IdentityAtCurrentSize)
{
    // The identity keeps the current shape: ones where row equals column, zeros elsewhere,
    // including the extra rows or columns of a non-square matrix.
    KGL_Matrix a = dense(2, 3, {5, 5, 5, 5, 5, 5});
    kgl_matrix_identity(a);
    expect_values(a, 2, 3, {1, 0, 0, 0, 1, 0});
    KGL_Matrix b = kgl_matrix_construct_size(3, 2);
    kgl_matrix_identity(b);
    expect_values(b, 3, 2, {1, 0, 0, 1, 0, 0});
}

enum ScalarOp { S_ADD, S_SUB, S_MUL, S_DIV };
struct ScalarCase {
    const char *name;
    ScalarOp op;
    double x;
    std::vector<double> in, expect;
};

// 7 / 10 and 3 / 10, correctly rounded, equal the literals 0.7 and 0.3. 7 * 0.1 and 3 * 0.1 give
// 0.7000000000000001 and 0.30000000000000004 instead, so only a true division passes. Under IEEE
// 754, 1 / 0 is +inf and -2 / 0 is -inf.
static const ScalarCase kScalarCases[] = {
    {"add", S_ADD, 1.5, {1, -2}, {2.5, -0.5}},
    {"subtract", S_SUB, 1.5, {1, -2}, {-0.5, -3.5}},
    {"multiply", S_MUL, -2, {1, -2}, {-2, 4}},
    {"divide by 4", S_DIV, 4, {1, 2}, {0.25, 0.5}},
    {"a true division, not a product with 1/x", S_DIV, 10, {7, 3}, {0.7, 0.3}},
    {"divide by 0 gives infinities", S_DIV, 0, {1, -2}, {kInf, -kInf}},
};

TEST(KglMatrix, UpdatesWithANumber)
{
    for (const ScalarCase &c : kScalarCases) {
        SCOPED_TRACE(c.name);
        KGL_Matrix a = dense(1, 2, c.in);
        KGL_Matrix *r = nullptr;
        switch (c.op) {
        case S_ADD: r = &kgl_matrix_add_scalar_assign(a, c.x); break;
        case S_SUB: r = &kgl_matrix_sub_scalar_assign(a, c.x); break;
        case S_MUL: r = &kgl_matrix_mul_scalar_assign(a, c.x); break;
        case S_DIV: r = &kgl_matrix_div_scalar_assign(a, c.x); break;
        }
        // Every compound update returns its target.
        EXPECT_EQ(r, &a);
        expect_values(a, 1, 2, c.expect);
    }
    // 0 / 0 is NaN under IEEE 754.
    KGL_Matrix z = dense(1, 1, {0});
    kgl_matrix_div_scalar_assign(z, 0);
    EXPECT_TRUE(std::isnan(kgl_matrix_value(z, 0, 0)));
}

TEST(KglMatrix, BandedUpdatesLeaveOutsideUnstored)
{
    // The band is columns 1 to 2. Adding 1 touches only those elements: indices 0 and 3 stay 0 in
    // storage, not 1, and the band survives.
    KGL_Matrix a = dense(1, 4, {0, 2, 3, 0});
    kgl_matrix_compute_band(a);
    kgl_matrix_add_scalar_assign(a, 1);
    EXPECT_TRUE(kgl_matrix_is_banded(a));
    expect_values(a, 1, 4, {0, 3, 4, 0});
    EXPECT_EQ(a.values.elements[0], 0.0);
    EXPECT_EQ(a.values.elements[3], 0.0);
}

TEST(KglMatrix, ElementwiseSumsAndDifferences)
{
    KGL_Matrix a = dense(2, 2, {1, 2, 3, 4});
    EXPECT_EQ(&kgl_matrix_add_assign(a, dense(2, 2, {10, 20, 30, 40})), &a);
    expect_values(a, 2, 2, {11, 22, 33, 44});
    EXPECT_EQ(&kgl_matrix_sub_assign(a, dense(2, 2, {1, 1, 1, 1})), &a);
    expect_values(a, 2, 2, {10, 21, 32, 43});
    /* A larger right operand contributes its leading block. */
    kgl_matrix_add_assign(a, dense(3, 3, {1, 1, 9, 1, 1, 9, 9, 9, 9}));
    expect_values(a, 2, 2, {11, 22, 33, 44});
    /* The empty matrix reads 0 everywhere. */
    kgl_matrix_sub_assign(a, kgl_matrix_construct());
    expect_values(a, 2, 2, {11, 22, 33, 44});
    /* A sparse right operand is read by value. */
    KGL_Matrix s = sparse(2, 2, 1);
    kgl_matrix_ref(s, 1, 0) = 3;
    kgl_matrix_sub_assign(a, s);
    expect_values(a, 2, 2, {11, 22, 30, 44});
}

TEST(KglMatrix, TransposeInPlaceKeepsStorage)
{
    // The 2 x 3 matrix becomes 3 x 2 within the same array; the square case transposes in place as
    // well.
    KGL_Matrix a = dense(2, 3, {1, 2, 3, 4, 5, 6});
    double *storage = a.values.elements;
    kgl_matrix_transpose_self(a);
    expect_values(a, 3, 2, {1, 4, 2, 5, 3, 6});
    EXPECT_EQ(a.values.elements, storage);

    KGL_Matrix q = dense(2, 2, {1, 2, 3, 4});
    storage = q.values.elements;
    kgl_matrix_transpose_self(q);
    expect_values(q, 2, 2, {1, 3, 2, 4});
    EXPECT_EQ(q.values.elements, storage);
}

TEST(KglMatrix, TransposeOfARowOrColumnKeepsStorage)
{
    // A row and a column have the same memory order, so transposing one changes only the shape.
    KGL_Matrix r = dense(1, 3, {1, 2, 3});
    double *storage = r.values.elements;
    kgl_matrix_transpose_self(r);
    expect_values(r, 3, 1, {1, 2, 3});
    EXPECT_EQ(r.values.elements, storage);
    kgl_matrix_transpose_self(r);
    expect_values(r, 1, 3, {1, 2, 3});

    // The band (rows 1 to 2) is dropped by the transpose. That is why the later write to (0, 3),
    // outside the old band, reaches storage.
    KGL_Matrix c = dense(4, 1, {0, 5, 6, 0});
    kgl_matrix_compute_band(c);
    kgl_matrix_transpose_self(c);
    EXPECT_FALSE(kgl_matrix_is_banded(c));
    expect_values(c, 1, 4, {0, 5, 6, 0});
    kgl_matrix_ref(c, 0, 3) = 8;
    expect_values(c, 1, 4, {0, 5, 6, 8});
}

TEST(KglMatrix, AssignTransposeKeepsTargetMode)
{
    // The 3 x 2 target matches the transposed shape of the 2 x 3 source, so its array is reused.
    // The 1 x 2 source then reshapes the target to 2 x 1.
    KGL_Matrix t = kgl_matrix_construct_size(3, 2);
    double *storage = t.values.elements;
    kgl_matrix_assign_transpose(t, dense(2, 3, {1, 2, 3, 4, 5, 6}));
    expect_values(t, 3, 2, {1, 4, 2, 5, 3, 6});
    EXPECT_EQ(t.values.elements, storage);
    kgl_matrix_assign_transpose(t, dense(1, 2, {7, 8}));
    expect_values(t, 2, 1, {7, 8});
}

TEST(KglMatrix, NewTransposeAndSubmatrixAreDense)
{
    // The transpose of a sparse 2 x 3 matrix is read by value into a new dense 3 x 2 matrix. The
    // empty matrix transposes to 0 rows.
    KGL_Matrix s = sparse(2, 3, 1);
    kgl_matrix_ref(s, 0, 2) = 5;
    kgl_matrix_ref(s, 1, 0) = 6;
    KGL_Matrix t = kgl_matrix_transpose(s);
    EXPECT_FALSE(t.sparse);
    expect_values(t, 3, 2, {0, 6, 0, 0, 5, 0});
    EXPECT_EQ(kgl_matrix_transpose(kgl_matrix_construct()).rows, 0);

    KGL_Matrix a = dense(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    // The arguments are an inclusive row range, then an inclusive column range: rows 1 to 2 and
    // columns 0 to 1 give (4 5; 7 8). A reversed range in either direction gives 0 x 0.
    KGL_Matrix b = kgl_matrix_submatrix(a, 1, 2, 0, 1);
    EXPECT_FALSE(b.sparse);
    expect_values(b, 2, 2, {4, 5, 7, 8});
    expect_values(kgl_matrix_submatrix(a, 2, 1, 0, 1), 0, 0, {});
    expect_values(kgl_matrix_submatrix(a, 0, 1, 2, 1), 0, 0, {});
    // Rows 0 to 1 and columns 1 to 2 of s read (0, 5; 0, 0) by value into a dense result.
    KGL_Matrix c = kgl_matrix_submatrix(s, 0, 1, 1, 2);
    EXPECT_FALSE(c.sparse);
    expect_values(c, 2, 2, {0, 5, 0, 0});
}

TEST(KglMatrix, SetSubmatrixWritesBlockOnly)
{
    // Rows 1 to 2 and columns 1 to 2 receive the block, and everything else stays. A reversed row
    // or column range (2 to 1, 2 to 1) writes nothing.
    KGL_Matrix a = dense(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    kgl_matrix_set_submatrix(a, 1, 2, 1, 2, dense(2, 2, {-1, -2, -3, -4}));
    expect_values(a, 3, 3, {1, 2, 3, 4, -1, -2, 7, -3, -4});
    kgl_matrix_set_submatrix(a, 2, 1, 0, 0, dense(1, 1, {0}));
    kgl_matrix_set_submatrix(a, 0, 0, 2, 1, dense(1, 1, {0}));
    expect_values(a, 3, 3, {1, 2, 3, 4, -1, -2, 7, -3, -4});
}

} // namespace

// 50000 * 50000 = 2,500,000,000 exceeds the largest 32-bit int, 2,147,483,647. The exit must be
// code 1, and standard error must match the message with that exact count. The write to (49999,
// 49999), row-major index 2,499,999,999, runs only if construction does not end the program.
TEST(KglMatrixDeathTest, StorageBeyondTheElementCountEndsWithAMessage)
{
    /* In a child of its own: a forked one would inherit what earlier tests left in this
     * process (the pool's workers, which do not exist in it; the BLAS's mapped buffer). */
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    /* 50000 x 50000 elements do not fit an int count: the program ends with a message
     * instead of wrapping the count and writing past the storage. */
    EXPECT_EXIT(
        {
            death_test_deadline();
            KGL_Matrix a = kgl_matrix_construct_size(50000, 50000);
            a(49999, 49999) = 1.0;
        },
        ::testing::ExitedWithCode(1), "ERROR: out of memory: cannot allocate 2500000000 elements");
}
