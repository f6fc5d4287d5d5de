/*
 * ostrel_viewfactor_matrix_test.cpp -- the viewer's view-factor matrix: byte-identical
 * round trips with the solver's matrix in both directions, malformed files rejected with
 * the loaded matrix intact, and the queries as a table.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "capture.h"
#include "kfl_error.h"
#include "kfl_kvfm.h"
#include "kfl_viewfactor_matrix.h"
#include "kgl_list.h"
#include "ostrel_test_support.h"
#include "ostrel_viewfactor_matrix.h"

namespace {

/* Three patches: row 0 -> (1: 0.25, 2: 0.5), row 1 empty, row 2 -> (0: 0.125); four
 * faces in patches 0, 1, 2, 2. */
std::string three_patch_file()
{
    // Each row is its entry count, then all its columns, then all its factors, so row 0 lists
    // columns 1 and 2 before 0.25 and 0.5; the face list closes the file as a count followed by
    // one patch index per face.
    KvfmBytes b;
    b.i32(3);
    b.i32(2).i32(1).i32(2).f64(0.25).f64(0.5);
    b.i32(0);
    b.i32(1).i32(0).f64(0.125);
    b.i32(4).i32(0).i32(1).i32(2).i32(2);
    return b.data;
}

/* The viewer's matrix, built once per test: its grid is large. */
std::unique_ptr<ostrel::KFL_ViewFactorMatrix> new_matrix()
{
    // Using new places the matrix on the heap rather than on the test's stack.
    return std::unique_ptr<ostrel::KFL_ViewFactorMatrix>(new ostrel::KFL_ViewFactorMatrix);
}

} /* namespace */

// The same bytes pass from solver to viewer and back to the solver, and every written file must
// equal the original byte for byte. Both sides must then answer get alike for all nine cells,
// including those of the empty row 1 and the unlisted columns.
TEST(OstrelViewFactorMatrix, RoundTripsWithTheSolversMatrix)
{
    const std::string dir = make_temp_dir();
    const std::string original = dir + "/original.kvfm";
    ASSERT_TRUE(write_file_bytes(original, three_patch_file()));

    /* Solver writes, viewer reads and writes. */
    KFL_ViewFactorMatrix solver;
    ASSERT_EQ(kfl_view_factor_matrix_read(solver, original), 0);
    ASSERT_EQ(kfl_view_factor_matrix_write(solver, dir + "/solver.kvfm"), 0);
    auto viewer = new_matrix();
    ASSERT_EQ(ostrel::kfl_view_factor_matrix_read(*viewer, dir + "/solver.kvfm"), 0);
    ASSERT_EQ(ostrel::kfl_view_factor_matrix_write(*viewer, dir + "/viewer.kvfm"), 0);
    // The solver's own output already matches the input, so any later difference comes from the
    // viewer.
    EXPECT_EQ(read_file_bytes(dir + "/solver.kvfm"), three_patch_file());
    EXPECT_EQ(read_file_bytes(dir + "/viewer.kvfm"), three_patch_file());

    /* Viewer writes, solver reads and writes. */
    KFL_ViewFactorMatrix solver2;
    ASSERT_EQ(kfl_view_factor_matrix_read(solver2, dir + "/viewer.kvfm"), 0);
    ASSERT_EQ(kfl_view_factor_matrix_write(solver2, dir + "/again.kvfm"), 0);
    EXPECT_EQ(read_file_bytes(dir + "/again.kvfm"), three_patch_file());
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++)
            EXPECT_EQ(ostrel::kfl_view_factor_matrix_get(*viewer, r, c),
                      kfl_view_factor_matrix_get(solver2, r, c));

    /* A matrix without patches. */
    const std::string empty = KvfmBytes().i32(0).i32(0).data;
    // The smallest valid file is a patch count of 0 followed by a face count of 0, with no rows
    // between them.
    ASSERT_TRUE(write_file_bytes(dir + "/empty.kvfm", empty));
    ASSERT_EQ(ostrel::kfl_view_factor_matrix_read(*viewer, dir + "/empty.kvfm"), 0);
    // Zero patches still count as a computed matrix, and its maximum over no entries is 0.0.
    EXPECT_TRUE(viewer->computed);
    EXPECT_EQ(viewer->rows.count, 0);
    EXPECT_EQ(ostrel::kfl_view_factor_matrix_max(*viewer), 0.0);
    ASSERT_EQ(ostrel::kfl_view_factor_matrix_write(*viewer, dir + "/empty2.kvfm"), 0);
    EXPECT_EQ(read_file_bytes(dir + "/empty2.kvfm"), empty);
}

namespace {

// The name labels the failure in SCOPED_TRACE; code is the value the read must return for these
// bytes.
struct BadFileCase {
    const char *name;
    std::string bytes;
    int code;
};

} // namespace

TEST(OstrelViewFactorMatrix, MalformedFilesKeepTheLoadedMatrix)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Each case breaks one rule and leaves the others intact. For example, "column beyond the
    // patches" names column 1 in a one-patch matrix, and "faces but no patches" puts one face in
    // patch 0 when the patch count is 0.
    const BadFileCase cases[] = {
        {"empty file", "", KFL_ERROR_FILE_FORMAT},
        {"truncated row", KvfmBytes().i32(2).i32(1).i32(0).data, KFL_ERROR_FILE_FORMAT},
        {"negative patch count", KvfmBytes().i32(-1).i32(0).data, KFL_ERROR_FILE_FORMAT},
        {"huge patch count", KvfmBytes().i32(2000000000).data, KFL_ERROR_FILE_FORMAT},
        {"column beyond the patches", KvfmBytes().i32(1).i32(1).i32(1).f64(0.5).i32(0).data,
         KFL_ERROR_FILE_FORMAT},
        {"factor not a number", KvfmBytes().i32(1).i32(1).i32(0).f64(nan).i32(0).data,
         KFL_ERROR_FILE_FORMAT},
        {"face in a patch beyond the matrix",
         KvfmBytes().i32(1).i32(0).i32(2).i32(0).i32(1).data, KFL_ERROR_FILE_FORMAT},
        {"face in a negative patch", KvfmBytes().i32(1).i32(0).i32(1).i32(-1).data,
         KFL_ERROR_FILE_FORMAT},
        {"faces but no patches", KvfmBytes().i32(0).i32(1).i32(0).data, KFL_ERROR_FILE_FORMAT},
        {"bytes after the face list", three_patch_file() + "x", KFL_ERROR_FILE_FORMAT},
    };
    const std::string dir = make_temp_dir();
    ASSERT_TRUE(write_file_bytes(dir + "/good.kvfm", three_patch_file()));
    auto m = new_matrix();
    // A good matrix is loaded first, so every failed read below can be checked against it.
    ASSERT_EQ(ostrel::kfl_view_factor_matrix_read(*m, dir + "/good.kvfm"), 0);
    for (const BadFileCase &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir + "/bad.kvfm";
        ASSERT_TRUE(write_file_bytes(path, c.bytes));
        std::string fault;
        // The overload with a fault string returns the error code and fills the string with a
        // message that must name the file.
        EXPECT_EQ(ostrel::kfl_view_factor_matrix_read(*m, path, fault), c.code);
        EXPECT_NE(fault.find(path), std::string::npos) << fault;
        // After each rejected file, the three-patch matrix is expected whole: its counts, the last
        // face's patch 2, the factor 0.5 at (0, 2) and row 2's sum of 0.125.
        EXPECT_EQ(m->patch_count, 3);
        EXPECT_EQ(m->facet_count, 4);
        EXPECT_EQ(m->facet_patch.count, 4);
        EXPECT_EQ(m->facet_patch[3], 2);
        EXPECT_EQ(ostrel::kfl_view_factor_matrix_get(*m, 0, 2), 0.5);
        EXPECT_EQ(ostrel::kfl_view_factor_matrix_row_sum(*m, 2), 0.125);
    }
    std::string fault;
    // A missing file and a directory both fail as FILE_READ, not FILE_FORMAT, and also leave the
    // matrix alone.
    EXPECT_EQ(ostrel::kfl_view_factor_matrix_read(*m, dir + "/missing.kvfm", fault),
              KFL_ERROR_FILE_READ);
    EXPECT_EQ(ostrel::kfl_view_factor_matrix_read(*m, dir, fault), KFL_ERROR_FILE_READ);
    EXPECT_EQ(m->patch_count, 3);

    /* A second good file replaces everything. */
    const std::string other = KvfmBytes().i32(1).i32(1).i32(0).f64(0.75).i32(2).i32(0).i32(0).data;
    ASSERT_TRUE(write_file_bytes(dir + "/other.kvfm", other));
    // The file holds one patch whose row has a single entry, column 0 at 0.75, and two faces in
    // patch 0. Each count and the maximum must come from this file alone.
    ASSERT_EQ(ostrel::kfl_view_factor_matrix_read(*m, dir + "/other.kvfm"), 0);
    EXPECT_EQ(m->patch_count, 1);
    EXPECT_EQ(m->facet_count, 2);
    EXPECT_EQ(ostrel::kfl_view_factor_matrix_max(*m), 0.75);
}

namespace {

// Get, row_sum and row_max are the values expected for row and column once the rows below are
// filled in.
struct QueryCase {
    const char *name;
    int row;
    int column;
    double get;
    double row_sum;
    double row_max;
};

} // namespace

/* Rows set by hand: 0 -> (2: 0.25, 1: 0.5, 2: 0.125) (unordered, a column twice),
 * 1 empty, 2 -> (0: -0.5, 1: -0.25) (all negative). */
static const QueryCase kQueryCases[] = {
    {"first of a column listed twice", 0, 2, 0.25, 0.875, 0.5},
    {"column in the middle", 0, 1, 0.5, 0.875, 0.5},
    {"column not listed", 0, 0, 0.0, 0.875, 0.5},
    {"empty row", 1, 0, 0.0, 0.0, 0.0},
    {"negative factors: max is 0", 2, 0, -0.5, -0.75, 0.0},
};

TEST(OstrelViewFactorMatrix, Queries)
{
    auto m = new_matrix();
    /* As constructed: nothing computed, the grid at 300, the patch set empty. */
    EXPECT_FALSE(m->computed);
    EXPECT_EQ(m->patch_count, 0);
    EXPECT_EQ(m->facet_count, 0);
    EXPECT_EQ(m->rows.count, 0);
    EXPECT_EQ(m->grid.resolution, 300);
    EXPECT_EQ(m->patches.count, 0);
    EXPECT_EQ(m->patches.areas.count, 0);
    EXPECT_EQ(kgl_list_type(m->patches.centroids), KGL_TYPE_VERTEX);
    EXPECT_EQ(kgl_list_type(m->patches.normals), KGL_TYPE_VERTEX);
    EXPECT_EQ(kgl_list_type(m->patches.facet_groups), KGL_TYPE_FACET_GROUP);
    EXPECT_EQ(kgl_list_count(m->patches.facet_groups), 0);
    // With no rows at all, every case, whatever its row, must give 0.0 from each query.
    for (const QueryCase &c : kQueryCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ostrel::kfl_view_factor_matrix_get(*m, c.row, c.column), 0.0);
        EXPECT_EQ(ostrel::kfl_view_factor_matrix_row_sum(*m, c.row), 0.0);
        EXPECT_EQ(ostrel::kfl_view_factor_matrix_row_max(*m, c.row), 0.0);
    }
    EXPECT_EQ(ostrel::kfl_view_factor_matrix_max(*m), 0.0);

    // The rows are reset to three and the patch count is set by hand. Each append gives a row
    // index, an entry count, then parallel column and factor arrays.
    kfl_kvfm_rows_reset(m->rows, 3);
    m->patch_count = 3;
    const int cols0[] = {2, 1, 2};
    const double vals0[] = {0.25, 0.5, 0.125};
    kfl_kvfm_rows_append(m->rows, 0, 3, cols0, vals0);
    const int cols2[] = {0, 1};
    const double vals2[] = {-0.5, -0.25};
    kfl_kvfm_rows_append(m->rows, 2, 2, cols2, vals2);
    // Row 0 already holds 0.5, yet max stays 0.0 while computed is false.
    EXPECT_EQ(ostrel::kfl_view_factor_matrix_max(*m), 0.0); /* not computed yet */
    m->computed = true;
    // The table expects get to return the first entry of a repeated column (0.25 for column 2)
    // while row_sum adds every entry: 0.25 + 0.5 + 0.125 = 0.875. For row 2, whose factors are all
    // negative, row_max gives 0.0.
    for (const QueryCase &c : kQueryCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ostrel::kfl_view_factor_matrix_get(*m, c.row, c.column), c.get);
        EXPECT_EQ(ostrel::kfl_view_factor_matrix_row_sum(*m, c.row), c.row_sum);
        EXPECT_EQ(ostrel::kfl_view_factor_matrix_row_max(*m, c.row), c.row_max);
    }
    // The largest factor over all rows is row 0's 0.5.
    EXPECT_EQ(ostrel::kfl_view_factor_matrix_max(*m), 0.5);
}
