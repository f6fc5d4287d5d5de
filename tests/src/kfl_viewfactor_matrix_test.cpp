/*
 * kfl_viewfactor_matrix_test.cpp -- the view-factor matrix's queries, the exact .kvfm
 * layout, byte-exact round trips, a table of malformed files rejected without touching
 * the matrix, and writes that fail without leaving a file behind.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "capture.h"
#include "kfl_error.h"
#include "kfl_kvfm.h"
#include "kfl_test_files.h"
#include "kfl_viewfactor.h"
#include "kfl_viewfactor_matrix.h"
#include "kgl_thread_pool.h"
#include "kvfm_bytes.h"

namespace {

/* Three patches: row 0 -> (1: 0.25, 2: 0.5), row 1 empty, row 2 -> (0: 0.125); four faces. */
KvfmBytes three_patch_file()
{
    // Layout: an i32 patch count; then, per row, an i32 entry count, that many i32 columns and
    // then that many f64 factors; then an i32 face count and one i32 patch per face. Sizes: 4 for
    // the count, 28 for row 0, 4 for row 1 and 16 for row 2 (52 so far), then 4 + 16 for the
    // faces, 72 bytes in all.
    KvfmBytes b;
    b.i32(3);
    b.i32(2).i32(1).i32(2).f64(0.25).f64(0.5);
    b.i32(0);
    b.i32(1).i32(0).f64(0.125);
    b.i32(4).i32(0).i32(1).i32(2).i32(2);
    return b;
}

// The round-trip check below counts one entry in out's directory, so each call yields its own
// directory.
std::string temp_file(const std::string &name) { return make_temp_dir() + "/" + name; }

} /* namespace */

TEST(KflViewFactorMatrix, QueriesBeforeAndAfterRead)
{
    // A matrix never read answers 0 to every query instead of failing.
    KFL_ViewFactorMatrix m;
    EXPECT_EQ(kfl_view_factor_matrix_get(m, 0, 1), 0.0);
    EXPECT_EQ(kfl_view_factor_matrix_row_sum(m, 0), 0.0);
    EXPECT_EQ(kfl_view_factor_matrix_row_max(m, 0), 0.0);
    EXPECT_EQ(kfl_view_factor_matrix_max(m), 0.0);

    const std::string path = temp_file("m.kvfm");
    ASSERT_TRUE(write_file_bytes(path, three_patch_file().data));
    // A read returns 0 on success and marks the matrix computed.
    ASSERT_EQ(kfl_view_factor_matrix_read(m, path), 0);
    EXPECT_TRUE(m.computed);
    EXPECT_EQ(m.patch_count, 3);
    EXPECT_EQ(m.facet_count, 4);
    // Face 3 is the last of the four face patches 0, 1, 2, 2.
    EXPECT_EQ(m.facet_patch[3], 2);
    EXPECT_EQ(kfl_view_factor_matrix_get(m, 0, 2), 0.5);
    EXPECT_EQ(kfl_view_factor_matrix_get(m, 0, 0), 0.0); /* column not stored */
    EXPECT_EQ(kfl_view_factor_matrix_get(m, 1, 0), 0.0); /* empty row */
    // 0.25 + 0.5 = 0.75 is exact in binary, so EXPECT_EQ can compare doubles here.
    EXPECT_EQ(kfl_view_factor_matrix_row_sum(m, 0), 0.75);
    EXPECT_EQ(kfl_view_factor_matrix_row_sum(m, 1), 0.0);
    EXPECT_EQ(kfl_view_factor_matrix_row_max(m, 0), 0.5);
    EXPECT_EQ(kfl_view_factor_matrix_row_max(m, 1), 0.0);
    EXPECT_EQ(kfl_view_factor_matrix_max(m), 0.5);
}

TEST(KflViewFactorMatrix, RoundTripIsByteExact)
{
    struct Case {
        const char *name;
        KvfmBytes file;
    };
    KvfmBytes no_patches;
    // With patch count 0 the faces' patches 5 and 7 are read and written back unchanged.
    no_patches.i32(0).i32(2).i32(5).i32(7); /* faces without rows */
    KvfmBytes no_eyes;
    // Three empty rows take 4 + 3 * 4 = 16 bytes before the face count.
    no_eyes.i32(3).i32(0).i32(0).i32(0).i32(3).i32(0).i32(1).i32(2);
    KvfmBytes empty;
    // Eight bytes: zero patches and zero faces.
    empty.i32(0).i32(0);
    /* Rounding allowances: a factor up to 1 + 1e-6, a row sum up to 1 + 1e-3; 0 stays. */
    KvfmBytes at_the_limits;
    // Row 0 stores a factor of 0 and 1.0000005, inside the 1e-6 allowance. Row 1 sums 0.6 + 0.4009
    // = 1.0009, inside 1e-3. The malformed table refuses 1.000002 and 1.0015.
    at_the_limits.i32(2).i32(2).i32(0).i32(1).f64(0.0).f64(1.0000005);
    at_the_limits.i32(2).i32(0).i32(1).f64(0.6).f64(0.4009).i32(2).i32(0).i32(1);
    /* More rows than one gathered write takes, empty ones among them. */
    KvfmBytes many_rows;
    // Row r holds r % 5 entries, so every fifth row is empty. Columns k * 300 + r % 300 ascend,
    // since r % 300 < 300, and stay under 1500 (at most 1499). A row sums to at most 0.5 + 6/64
    // plus a little, about 0.594.
    const int many = 1500;
    many_rows.i32(many);
    for (int r = 0; r < many; r++) {
        const int n = r % 5;
        many_rows.i32(n);
        for (int k = 0; k < n; k++)
            many_rows.i32(k * 300 + r % 300);
        for (int k = 0; k < n; k++)
            many_rows.f64(0.125 + k / 64.0 + r / 1e7);
    }
    many_rows.i32(many);
    // Faces take patches in reverse, face 0 on patch 1499.
    for (int f = 0; f < many; f++)
        many_rows.i32(many - 1 - f);
    const Case cases[] = {
        {"three patches", three_patch_file()},
        {"1,500 rows", many_rows},
        {"no patches, faces kept", no_patches},
        {"patches without eyes: 4 + 4P bytes of counts", no_eyes},
        {"nothing at all", empty},
        {"factors and row sums at their limits", at_the_limits},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string in = temp_file("in.kvfm"), out = temp_file("out.kvfm");
        ASSERT_TRUE(write_file_bytes(in, c.file.data));
        KFL_ViewFactorMatrix m;
        // The file is read, then written again, and must come back byte for byte.
        ASSERT_EQ(kfl_view_factor_matrix_read(m, in), 0);
        EXPECT_TRUE(m.computed);
        ASSERT_EQ(kfl_view_factor_matrix_write(m, out), 0);
        EXPECT_EQ(read_file_bytes(out), c.file.data);
        // out up to its last '/' is out's directory; a single entry there means no temporary file
        // was left.
        EXPECT_EQ(entries_in(out.substr(0, out.rfind('/'))), 1); /* no temporary left */
    }
}

TEST(KflViewFactorMatrix, WritesTheLayoutOfHeldRows)
{
    KFL_ViewFactorMatrix m;
    // Face patches 1, 0, 1 give two patches and three faces, and no rows are computed.
    kfl_view_factor_matrix_set_facets(m, numbers<int>({1, 0, 1}), nullptr);
    EXPECT_EQ(m.patch_count, 2);
    EXPECT_EQ(m.facet_count, 3);
    const std::string path = temp_file("held.kvfm");
    /* rows not computed yet: every row written empty */
    ASSERT_EQ(kfl_view_factor_matrix_write(m, path), 0);
    // Expected bytes: patch count 2, two empty rows, face count 3, then faces 1, 0, 1.
    EXPECT_EQ(read_file_bytes(path),
              KvfmBytes().i32(2).i32(0).i32(0).i32(3).i32(1).i32(0).i32(1).data);
    // The rows are reset to two and only row 1 is appended, so row 0 is still written with count
    // 0.
    kfl_kvfm_rows_reset(m.rows, 2);
    const int columns[] = {0, 1};
    const double values[] = {0.75, 0.0625};
    kfl_kvfm_rows_append(m.rows, 1, 2, columns, values);
    ASSERT_EQ(kfl_view_factor_matrix_write(m, path), 0);
    EXPECT_EQ(read_file_bytes(path), KvfmBytes()
                                         .i32(2)
                                         .i32(0)
                                         .i32(2).i32(0).i32(1).f64(0.75).f64(0.0625)
                                         .i32(3).i32(1).i32(0).i32(1)
                                         .data);
}

/* The block of rows: rows appended in ascending order, the ones skipped empty, the last
 * one appended again replaced, rows outside the block empty. */
TEST(KflViewFactorMatrix, RowsAppendIntoOneBlock)
{
    // Five rows with room for 2 entries; the 5 entries stored below outgrow that room.
    KFL_KvfmRows rows;
    kfl_kvfm_rows_reset(rows, 5, 2);
    const int c1[] = {0, 3}, c3[] = {4}, c3b[] = {1, 2, 4};
    const double v1[] = {0.25, 0.5}, v3[] = {0.125}, v3b[] = {0.0625, 0.125, 0.25};
    kfl_kvfm_rows_append(rows, 1, 2, c1, v1);
    kfl_kvfm_rows_append(rows, 3, 1, c3, v3);
    // Appending the last appended row again replaces it, so entries go from 2 to 3 to 5, not 6.
    kfl_kvfm_rows_append(rows, 3, 3, c3b, v3b); /* replaces row 3 */
    EXPECT_EQ(rows.entries, 5);
    struct Case {
        const char *name;
        int row;
        std::vector<int> columns;
        std::vector<double> values;
    };
    const Case cases[] = {
        {"row before the first appended", 0, {}, {}},
        {"first appended", 1, {0, 3}, {0.25, 0.5}},
        {"skipped", 2, {}, {}},
        {"replaced", 3, {1, 2, 4}, {0.0625, 0.125, 0.25}},
        {"after the last appended", 4, {}, {}},
        {"outside the block", 5, {}, {}},
        {"negative", -1, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Rows skipped, outside 0..4 or negative come back with count 0.
        const KFL_KvfmRow row = kfl_kvfm_row(rows, c.row);
        ASSERT_EQ(row.count, (int)c.columns.size());
        for (int k = 0; k < row.count; k++) {
            EXPECT_EQ(row.columns[k], c.columns[(size_t)k]);
            EXPECT_EQ(row.values[k], c.values[(size_t)k]);
        }
    }
    // 0.0625 + 0.125 + 0.25 = 0.4375, the replacement's factors only.
    EXPECT_EQ(kfl_kvfm_row_sum(kfl_kvfm_row(rows, 3)), 0.4375);
    // The largest stored factor is 0.5, row 1 column 3; the replaced row's 0.125 plays no part.
    EXPECT_EQ(kfl_kvfm_rows_max(rows), 0.5);
    // The moved-to rows keep the count and the row contents.
    KFL_KvfmRows moved = std::move(rows);
    EXPECT_EQ(moved.count, 5);
    EXPECT_EQ(kfl_kvfm_row(moved, 1).count, 2);
}

/* What is kept from the factors is keyed on the generation: every function that changes
 * the rows, patch_count or facet_patch gives a value that no matrix had before, so a
 * matrix refilled where another one's rows were is never taken for it. */
TEST(KflViewFactorMatrix, EveryChangeGivesANewGeneration)
{
    struct Step {
        const char *name;
        bool (*change)(KFL_ViewFactorMatrix &m, const std::string &path);
    };
    static const Step steps[] = {
        {"facets set", [](KFL_ViewFactorMatrix &m, const std::string &) {
             KGL_IntegerVector facet_patch(3);
             facet_patch[2] = 1;
             kfl_view_factor_matrix_set_facets(m, facet_patch, nullptr);
             return m.patch_count == 2;
         }},
        {"rows computed (a resolution refused after the rows were reset)",
         [](KFL_ViewFactorMatrix &m, const std::string &) {
             OutputCapture capture;
             // Resolution 7 is refused but the rows were reset first; the capture keeps the
             // refusal text off the test output.
             const bool ok = kfl_view_factor_matrix_compute_rows_within(m, 7, LLONG_MAX);
             capture.stop();
             // rows.count of 2 comes from the patch count set in the first step, so the steps must
             // run in this order on one matrix.
             return !ok && m.rows.count == 2;
         }},
        {"file read", [](KFL_ViewFactorMatrix &m, const std::string &path) {
             return write_file_bytes(path, three_patch_file().data) &&
                    kfl_view_factor_matrix_read(m, path) == 0;
         }},
        {"destroyed", [](KFL_ViewFactorMatrix &m, const std::string &) {
             kfl_view_factor_matrix_destroy(m);
             return true;
         }},
        {"emptied", [](KFL_ViewFactorMatrix &m, const std::string &) {
             kfl_view_factor_matrix_init(m);
             return true;
         }},
    };
    const std::string path = temp_file("m.kvfm");
    // insert's second member is false for a generation already seen, which catches any repeat
    // across both matrices and all steps.
    std::set<unsigned long long> seen;
    KFL_ViewFactorMatrix m, other;
    EXPECT_TRUE(seen.insert(m.generation).second);
    EXPECT_TRUE(seen.insert(other.generation).second);
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        ASSERT_TRUE(step.change(m, path));
        // On failure the repeated generation is printed.
        EXPECT_TRUE(seen.insert(m.generation).second) << m.generation;
    }
}

TEST(KflViewFactorMatrix, MalformedFilesLeaveTheMatrixAsItWas)
{
    struct Case {
        const char *name;
        std::string bytes;
        const char *fault; /* expected text after "<path>: " */
    };
    // The 72-byte three-patch file; the cuts below fall inside or between its parts.
    const std::string good = three_patch_file().data;
    KvfmBytes huge_rows;
    // The file is only four bytes, so a row count of two billion cannot fit, each row needing at
    // least four bytes.
    huge_rows.i32(2000000000);
    KvfmBytes negative_patches;
    negative_patches.i32(-1).i32(0);
    KvfmBytes huge_entries;
    // One billion entries need 12 bytes each, far past the 16 bytes after the count.
    huge_entries.i32(1).i32(1000000000).i32(0).f64(0.5).i32(0);
    KvfmBytes negative_entries;
    negative_entries.i32(1).i32(-3).i32(0);
    KvfmBytes column_out;
    // With patch count 2 the valid columns are 0 and 1.
    column_out.i32(2).i32(1).i32(2).f64(0.5).i32(0).i32(0);
    KvfmBytes column_negative;
    column_negative.i32(2).i32(1).i32(-1).f64(0.5).i32(0).i32(0);
    KvfmBytes descending;
    // Columns must rise strictly: both 1, 0 and 1, 1 are refused, and the fault names the
    // offending column's value.
    descending.i32(2).i32(2).i32(1).i32(0).f64(0.5).f64(0.5).i32(0).i32(0);
    KvfmBytes repeated;
    repeated.i32(2).i32(2).i32(1).i32(1).f64(0.5).f64(0.5).i32(0).i32(0);
    KvfmBytes nan_factor;
    nan_factor.i32(1).i32(1).i32(0).f64(std::nan("")).i32(0);
    KvfmBytes inf_factor;
    inf_factor.i32(1).i32(1).i32(0).f64(1.0 / 0.0).i32(0);
    KvfmBytes negative_faces;
    // A face count below zero; its check is independent of the row checks.
    negative_faces.i32(1).i32(0).i32(-2);
    KvfmBytes huge_faces;
    // 100 faces need 400 bytes, but only 4 follow the count.
    huge_faces.i32(1).i32(0).i32(100).i32(0);
    KvfmBytes face_patch_out;
    // One patch, so face 1's patch 1 is out of range.
    face_patch_out.i32(1).i32(0).i32(2).i32(0).i32(1);
    KvfmBytes face_patch_negative;
    // Even with no patches, a negative face patch is refused, while the positive ones of the round
    // trip were kept.
    face_patch_negative.i32(0).i32(1).i32(-1);
    KvfmBytes negative_factor;
    negative_factor.i32(1).i32(1).i32(0).f64(-0.9).i32(0);
    KvfmBytes factor_above_one;
    factor_above_one.i32(2).i32(2).i32(0).i32(1).f64(0.25).f64(1.000002).i32(0).i32(0);
    KvfmBytes huge_factor;
    huge_factor.i32(1).i32(1).i32(0).f64(1e300).i32(0);
    KvfmBytes row_sum_above_one;
    // Row 0 is empty and row 1 sums 0.6 + 0.4015 = 1.0015, past 1 + 1e-3; the fault prints that
    // sum.
    row_sum_above_one.i32(2).i32(0).i32(2).i32(0).i32(1).f64(0.6).f64(0.4015).i32(0).i32(0);
    const Case cases[] = {
        {"empty file", "", "file ends before the patch count"},
        {"three bytes", std::string("\x01\x00\x00", 3), "file ends before the patch count"},
        {"patch count beyond the file", huge_rows.data,
         "not a view-factor file (or a damaged one): patch count 2000000000 exceeds what the "
         "file holds"},
        {"negative patch count", negative_patches.data,
         "not a view-factor file (or a damaged one): patch count -1 is negative"},
        {"file ends inside a row", good.substr(0, 20),
         "not a view-factor file (or a damaged one): row 0: entry count 2 exceeds what the "
         "file holds"},
        {"file ends before a row", good.substr(0, 32), "row 1: file ends before its entry count"},
        {"entry count beyond the file", huge_entries.data,
         "not a view-factor file (or a damaged one): row 0: entry count 1000000000 exceeds "
         "what the file holds"},
        {"negative entry count", negative_entries.data,
         "not a view-factor file (or a damaged one): row 0: entry count -3 is negative"},
        {"column beyond the patches", column_out.data, "row 0: column 2 is outside the patch count"},
        {"negative column", column_negative.data, "row 0: column -1 is outside the patch count"},
        {"descending columns", descending.data, "row 0: column 0 is not ascending"},
        {"repeated column", repeated.data, "row 0: column 1 is not ascending"},
        {"NaN factor", nan_factor.data, "row 0: factor 0 is not a finite number"},
        {"infinite factor", inf_factor.data, "row 0: factor 0 is not a finite number"},
        {"no face count", good.substr(0, good.size() - 20), "file ends before the face count"},
        {"negative face count", negative_faces.data,
         "not a view-factor file (or a damaged one): face count -2 is negative"},
        {"face count beyond the file", huge_faces.data,
         "not a view-factor file (or a damaged one): face count 100 exceeds what the file "
         "holds"},
        {"face patch beyond the patches", face_patch_out.data,
         "face 1: patch 1 is outside the patch count"},
        {"negative face patch without rows", face_patch_negative.data,
         "face 0: patch -1 is outside the patch count"},
        {"trailing bytes", good + "x", "1 bytes follow the face list"},
        {"negative factor", negative_factor.data, "row 0: factor 0 is -0.9, outside 0 .. 1"},
        {"factor above 1 + 1e-6", factor_above_one.data,
         "row 0: factor 1 is 1.000002, outside 0 .. 1"},
        {"factor of 1e300", huge_factor.data, "row 0: factor 0 is 1e+300, outside 0 .. 1"},
        {"row sum above 1 + 1e-3", row_sum_above_one.data,
         "row 1: its factors sum to 1.0015, above 1"},
    };
    const std::string before = temp_file("before.kvfm");
    // The matrix each case starts from: one patch, factor 0.5 from patch 0 to itself, one face on
    // patch 0.
    ASSERT_TRUE(
        write_file_bytes(before, KvfmBytes().i32(1).i32(1).i32(0).f64(0.5).i32(1).i32(0).data));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KFL_ViewFactorMatrix m;
        // A fresh matrix is filled first, so a refused read can be seen to leave its contents.
        ASSERT_EQ(kfl_view_factor_matrix_read(m, before), 0);
        const std::string path = temp_file("bad.kvfm");
        ASSERT_TRUE(write_file_bytes(path, c.bytes));
        std::string fault;
        // Every case returns KFL_ERROR_FILE_FORMAT, with a fault that begins with the path and ":
        // ".
        EXPECT_EQ(kfl_view_factor_matrix_read(m, path, fault), KFL_ERROR_FILE_FORMAT);
        EXPECT_EQ(fault, path + ": " + c.fault);
        EXPECT_TRUE(m.computed);
        EXPECT_EQ(m.patch_count, 1);
        EXPECT_EQ(m.facet_count, 1);
        EXPECT_EQ(kfl_view_factor_matrix_get(m, 0, 0), 0.5);
    }
}

/* Every patch holds at least one face: a patch count above the mesh's faces is refused
 * from the first four bytes, before any row is read (the rows here are damaged too). */
TEST(KflViewFactorMatrix, PatchCountAboveTheFaceBoundIsRefusedFirst)
{
    // A face bound lets the reader refuse a patch count from its first four bytes alone.
    struct Case {
        const char *name;
        std::string bytes;
        int face_bound; /* negative: none */
        int code;
        const char *fault; /* after "<path>: ", empty on success */
    };
    KvfmBytes five_bad_rows;
    // Row 0's count of -1 would be refused later; the bound of 4 must refuse the count of 5 first.
    five_bad_rows.i32(5).i32(-1).i32(0).i32(0).i32(0).i32(0).i32(0);
    KvfmBytes many_empty_rows;
    // A well-formed file of 1000 empty rows and 4 faces, refused only when the bound is 4.
    many_empty_rows.i32(1000);
    for (int r = 0; r < 1000; r++)
        many_empty_rows.i32(0);
    many_empty_rows.i32(4).i32(0).i32(1).i32(2).i32(3);
    const std::string good = three_patch_file().data;
    const Case cases[] = {
        {"count above the bound, damaged rows after it", five_bad_rows.data, 4,
         KFL_ERROR_FILE_FORMAT,
         "not a view-factor file (or a damaged one): patch count 5 is above the 4 faces of "
         "the mesh"},
        {"valid layout of many empty rows", many_empty_rows.data, 4, KFL_ERROR_FILE_FORMAT,
         "not a view-factor file (or a damaged one): patch count 1000 is above the 4 faces "
         "of the mesh"},
        {"no bound: the rows are read", many_empty_rows.data, -1, KFL_ERROR_NONE, ""},
        {"count equal to the bound", good, 3, KFL_ERROR_NONE, ""},
        {"count below the bound", good, 4, KFL_ERROR_NONE, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = temp_file("bound.kvfm");
        ASSERT_TRUE(write_file_bytes(path, c.bytes));
        KFL_ViewFactorMatrix m;
        std::string fault;
        // A bound of -1 turns the check off; a count equal to the bound passes.
        EXPECT_EQ(kfl_view_factor_matrix_read(m, path, fault, c.face_bound), c.code);
        EXPECT_EQ(fault, c.code == KFL_ERROR_NONE ? std::string() : path + ": " + c.fault);
        // Only a successful read marks the fresh matrix computed.
        EXPECT_EQ(m.computed, c.code == KFL_ERROR_NONE);
    }
}

/* The header test tells a .kvfm, whole or damaged after its patch count, from a file of
 * another kind by the reader's own check: a file it calls foreign is refused by the
 * reader at its patch count, any other file is not. */
TEST(KflViewFactorMatrix, HeaderTellsAViewFactorFileFromAnotherKind)
{
    // Each case says whether a file is written and what kfl_kvfm_header is expected to return.
    struct Case {
        const char *name;
        bool file; /* written with bytes before the test */
        std::string bytes;
        int header;
    };
    const std::string good = three_patch_file().data;
    const Case cases[] = {
        {"no file", false, "", KFL_KVFM_HEADER_NONE},
        {"empty file", true, "", KFL_KVFM_HEADER_EMPTY},
        {"three bytes", true, "abc", KFL_KVFM_HEADER_EMPTY},
        {"patch count 0 alone", true, KvfmBytes().i32(0).data, KFL_KVFM_HEADER_READS},
        {"patch count of the rows the file can hold", true,
         KvfmBytes().i32(2).i32(0).i32(0).data, KFL_KVFM_HEADER_READS},
        {"patch count one above", true, KvfmBytes().i32(3).i32(0).i32(0).data,
         KFL_KVFM_HEADER_FOREIGN},
        {"negative patch count", true, KvfmBytes().i32(-1).i32(0).data,
         KFL_KVFM_HEADER_FOREIGN},
        {"text", true, "precious\n", KFL_KVFM_HEADER_FOREIGN},
        {"a whole .kvfm", true, good, KFL_KVFM_HEADER_READS},
        {"a .kvfm cut inside its first row", true, good.substr(0, 20), KFL_KVFM_HEADER_READS},
        {"a .kvfm with a negative face count", true, KvfmBytes().i32(1).i32(0).i32(-2).data,
         KFL_KVFM_HEADER_READS},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = make_temp_dir() + "/vf.kvfm";
        if (!c.file) {
            EXPECT_EQ(c.header, kfl_kvfm_header(path));
            continue;
        }
        ASSERT_TRUE(write_file_bytes(path, c.bytes));
        EXPECT_EQ(c.header, kfl_kvfm_header(path));
        // The header test only reads: the bytes are unchanged afterwards.
        EXPECT_EQ(c.bytes, read_file_bytes(path));
        int patch_count = 0, facet_count = 0;
        KFL_KvfmRows rows;
        KGL_IntegerVector facet_patch;
        std::string fault;
        const int code =
            kfl_kvfm_read(path, patch_count, rows, facet_count, facet_patch, fault, -1);
        // Of all these files, only the whole three-patch file reads without fault.
        EXPECT_EQ(c.bytes == good, code == KFL_ERROR_NONE);
        const std::string at_count = ": not a view-factor file (or a damaged one): patch count ";
        // rfind(prefix, 0) == 0 tests for a prefix: foreign files, and only they, are refused at
        // their patch count.
        EXPECT_EQ(c.header == KFL_KVFM_HEADER_FOREIGN, fault.rfind(path + at_count, 0) == 0)
            << fault;
    }
    // A directory gives the same answer as a missing file.
    EXPECT_EQ(KFL_KVFM_HEADER_NONE, kfl_kvfm_header(make_temp_dir())); /* a directory */
}

TEST(KflViewFactorMatrix, UnreadableAndUnwritablePaths)
{
    const std::string dir = make_temp_dir();
    KFL_ViewFactorMatrix m;
    std::string fault;
    // A missing file gives KFL_ERROR_FILE_READ and leaves the matrix not computed.
    EXPECT_EQ(kfl_view_factor_matrix_read(m, dir + "/missing.kvfm", fault), KFL_ERROR_FILE_READ);
    EXPECT_FALSE(m.computed);
    EXPECT_EQ(kfl_view_factor_matrix_read(m, dir, fault), KFL_ERROR_FILE_READ); /* a directory */
    // Writing into a missing directory, or onto a directory, gives KFL_ERROR_FILE_WRITE.
    EXPECT_EQ(kfl_view_factor_matrix_write(m, dir + "/no/such/dir.kvfm"), KFL_ERROR_FILE_WRITE);
    EXPECT_EQ(kfl_view_factor_matrix_write(m, dir), KFL_ERROR_FILE_WRITE);
    // The failed writes left nothing in the directory.
    EXPECT_EQ(entries_in(dir), 0);
}

TEST(KflViewFactorMatrix, FailedWriteKeepsTheOldFile)
{
    const std::string dir = make_temp_dir();
    const std::string path = dir + "/keep.kvfm";
    const std::string old = three_patch_file().data;
    ASSERT_TRUE(write_file_bytes(path, old));
    KFL_ViewFactorMatrix m;
    // 100000 faces take more than 400000 bytes, so the write cannot finish under a 4096-byte
    // limit.
    kfl_view_factor_matrix_set_facets(m, KGL_IntegerVector(100000), nullptr);
    {
        // The limit object lives only inside these braces.
        FileSizeLimit limit(4096);
        EXPECT_EQ(kfl_view_factor_matrix_write(m, path), KFL_ERROR_FILE_WRITE);
    }
    // The old file keeps its bytes, and the directory holds no temporary beside it.
    EXPECT_EQ(read_file_bytes(path), old);
    EXPECT_EQ(entries_in(dir), 1);
}

namespace {

/* Rows of patch_count patches, every third one empty, the last stored row before the
 * end (the rows after it stay empty), appended in ascending order with room reserved
 * for all of them (the block stays in place); each row is published as it is stored
 * when step is set. */
void stream_rows(KFL_KvfmRows &rows, int patch_count, KFL_KvfmStream *step)
{
    // At most four entries per row, so reserving patch_count * 4 keeps the block from moving while
    // the stream reads it.
    kfl_kvfm_rows_reset(rows, patch_count, (long long)patch_count * 4);
    for (int r = 0; r + 2 < patch_count; r++) {
        // Rows with r % 3 == 1 stay empty, the others hold 1 + r % 4 entries; r = 0, 1, 2, 3 give
        // 1, 0, 3, 4.
        const int n = r % 3 == 1 ? 0 : 1 + r % 4;
        int columns[4];
        double values[4];
        for (int k = 0; k < n; k++) {
            columns[k] = (r + 7 * k) % patch_count;
            values[k] = 0.125 + r / 1e5 + k / 64.0;
        }
        // The wrap of % patch_count can break the order, and appends need ascending columns.
        std::sort(columns, columns + n);
        // Empty rows are never appended and stay empty.
        if (n > 0)
            kfl_kvfm_rows_append(rows, r, n, columns, values);
        // Each row is published right after it is stored, empty ones included.
        if (step)
            kfl_kvfm_stream_rows(*step, rows);
    }
}

} /* namespace */

/* A stream writes the bytes of the write after the rows, whether each row is published
 * as it is stored or all of them at the end. */
TEST(KflViewFactorMatrix, StreamWritesTheBytesOfTheWholeWrite)
{
    // Each case gives a patch count and whether rows are published one by one or all at the end.
    struct Case {
        const char *name;
        int patch_count;
        bool each_row;
    };
    static const Case cases[] = {
        {"rows published one by one", 1500, true},
        {"rows published at the end", 1500, false},
        {"one patch, its row empty", 1, true},
        {"no patches", 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = make_temp_dir();
        // 2P + 1 faces on patches f % P; with no patches the one face gets patch 0.
        KGL_IntegerVector facets(2 * c.patch_count + 1);
        for (int f = 0; f < facets.count; f++)
            facets[f] = c.patch_count > 0 ? f % c.patch_count : f;
        KFL_KvfmStream stream(dir + "/s.kvfm");
        KFL_KvfmRows rows;
        kfl_kvfm_rows_reset(rows, c.patch_count, (long long)c.patch_count * 4);
        ASSERT_TRUE(kfl_kvfm_stream_start(stream, c.patch_count, rows, facets.count, facets));
        // A stream already started refuses a second start.
        EXPECT_FALSE(kfl_kvfm_stream_start(stream, c.patch_count, rows, facets.count, facets));
        stream_rows(rows, c.patch_count, c.each_row ? &stream : nullptr);
        // Marks every row as published; ending with keep before this point fails, as the next test
        // shows.
        kfl_kvfm_stream_rows_done(stream, rows);
        kfl_kvfm_rows_shrink(rows); /* the stream no longer reads the block */
        // Ending with keep returns 0 and leaves the stream not started.
        ASSERT_EQ(kfl_kvfm_stream_end(stream, true), 0);
        EXPECT_FALSE(kfl_kvfm_stream_started(stream));
        /* one safe write at a time: the whole write after the stream's end */
        ASSERT_EQ(kfl_kvfm_write(dir + "/w.kvfm", c.patch_count, rows, facets.count, facets), 0);
        // The stream's file must equal, byte for byte, a plain write of the same rows and faces.
        EXPECT_TRUE(read_file_bytes(dir + "/s.kvfm") == read_file_bytes(dir + "/w.kvfm"));
        EXPECT_EQ(entries_in(dir), 2); /* no temporary left */
    }
}

/* A stream that is not kept, cannot write or never saw every row leaves the file it
 * would replace as it was and no temporary file. */
TEST(KflViewFactorMatrix, StreamNotKeptLeavesThePathAsItWas)
{
    // KEEP ends the stream keeping the file, DROP ends it without keeping, DESTROY never calls
    // end, and KEEP_BEFORE_THE_LAST_ROWS keeps without marking the rows done.
    enum Ending { KEEP, DROP, DESTROY, KEEP_BEFORE_THE_LAST_ROWS };
    struct Case {
        const char *name;
        const char *file; /* beside the old file */
        // 3000 faces alone take 12000 bytes, past a 4096-byte limit.
        long long size_limit; /* 0: none */
        Ending ending;
    };
    static const Case cases[] = {
        {"ended without keeping", "old.kvfm", 0, DROP},
        {"destroyed without an end", "old.kvfm", 0, DESTROY},
        {"kept before every row came", "old.kvfm", 0, KEEP_BEFORE_THE_LAST_ROWS},
        {"a write fails", "old.kvfm", 4096, KEEP},
        {"no such directory", "no/such/dir.kvfm", 0, KEEP},
    };
    const std::string old = three_patch_file().data;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = make_temp_dir();
        ASSERT_TRUE(write_file_bytes(dir + "/old.kvfm", old));
        const int P = 3000;
        KGL_IntegerVector facets(P);
        for (int f = 0; f < P; f++)
            facets[f] = f;
        {
            // The limit is declared before the stream, so it is destroyed after it; in the DESTROY
            // case the stream's destructor still runs under the limit.
            std::unique_ptr<FileSizeLimit> limit;
            if (c.size_limit > 0)
                limit.reset(new FileSizeLimit((rlim_t)c.size_limit));
            KFL_KvfmStream stream(dir + "/" + c.file);
            KFL_KvfmRows rows;
            kfl_kvfm_rows_reset(rows, P, (long long)P * 4);
            ASSERT_TRUE(kfl_kvfm_stream_start(stream, P, rows, P, facets));
            stream_rows(rows, P, &stream);
            // Leaving out rows_done is what makes a kept end fail here.
            if (c.ending != KEEP_BEFORE_THE_LAST_ROWS)
                kfl_kvfm_stream_rows_done(stream, rows);
            if (c.ending != DESTROY) {
                const bool keep = c.ending != DROP;
                // Every ending tried here, kept or not, is expected to return
                // KFL_ERROR_FILE_WRITE.
                EXPECT_EQ(kfl_kvfm_stream_end(stream, keep), KFL_ERROR_FILE_WRITE);
            }
        }
        // Whatever the ending, the old file keeps its bytes and stays alone in its directory.
        EXPECT_EQ(read_file_bytes(dir + "/old.kvfm"), old);
        EXPECT_EQ(entries_in(dir), 1);
    }
    // A stream never started cannot be kept either.
    KFL_KvfmStream never("unused.kvfm");
    EXPECT_EQ(kfl_kvfm_stream_end(never, true), KFL_ERROR_FILE_WRITE);
}

/* A file large enough that its rows are read on the pool's workers: every worker count
 * reads the rows written, bit for bit, and every damaged copy gives the fault a reading
 * in row order meets first, leaving the matrix as it was. */
TEST(KflViewFactorMatrix, LargeFileReadsTheSameOnEveryWorkerCount)
{
    // 1200 * 1200 = 1,440,000 entries at 12 bytes each come to about 17.3 MB.
    const int patches = 1200; /* 1.44 million entries, 17 MB of rows */
    // 4 bytes of count, then 4 per column and 8 per factor: 14404 bytes per row.
    const size_t row_bytes = 4 + 12 * (size_t)patches;
    KFL_KvfmRows rows;
    // Room for every entry is reserved, and each row is full.
    kfl_kvfm_rows_reset(rows, patches, (long long)patches * patches);
    std::vector<int> columns((size_t)patches);
    std::vector<double> values((size_t)patches);
    for (int r = 0; r < patches; r++) {
        for (int c = 0; c < patches; c++) {
            columns[(size_t)c] = c;
            // Each factor is at most 1.12 / 2400, so a row sums to at most 0.56, inside the
            // limits.
            values[(size_t)c] = (1.0 + ((r * 7 + c) % 13) * 0.01) / (2.0 * patches);
        }
        kfl_kvfm_rows_append(rows, r, patches, columns.data(), values.data());
    }
    KGL_IntegerVector faces(patches);
    for (int f = 0; f < patches; f++)
        faces[f] = f;
    const std::string good = temp_file("large.kvfm");
    ASSERT_EQ(kfl_kvfm_write(good, patches, rows, patches, faces), 0);
    const std::string bytes = read_file_bytes(good);
    /* Offsets in the file: row r starts at 4 + r row_bytes. */
    auto row_at = [](int r) { return 4 + (size_t)r * row_bytes; };
    struct Case {
        const char *name;
        std::string bytes;
        const char *fault; /* null: the file reads */
    };
    std::string last_factor = bytes, column = bytes, cut_and_column = bytes, count = bytes;
    std::string two_blocks = bytes;
    // row_at(patches) is where the face count starts, so the 8 bytes before it are row 1199's
    // factor 1199.
    last_factor.replace(row_at(patches) - 8, 8, KvfmBytes().f64(1.5).data);
    // Row 700's column slot 3 becomes 2, so its columns read 0, 1, 2, 2.
    column.replace(row_at(700) + 4 + 4 * 3, 4, KvfmBytes().i32(2).data);
    // Row 900's slot 10 gets 1200, one past the last patch; the file is also cut at row 1000, but
    // row 900 comes first.
    cut_and_column.replace(row_at(900) + 4 + 4 * 10, 4, KvfmBytes().i32(patches).data);
    // Row 1000 would need 14400 bytes after its count, and only 96 remain.
    cut_and_column.resize(row_at(1000) + 100);
    // The entry count of row 1100 becomes -7.
    count.replace(row_at(1100), 4, KvfmBytes().i32(-7).data);
    /* Rows 130 and 1150 lie in blocks far apart, whichever worker checks them first. */
    two_blocks.replace(row_at(130) + 4 + 4 * patches + 8 * 5, 8, KvfmBytes().f64(1.5).data);
    // Row 1150's column slot 20 becomes -1; the expected fault is still row 130's, the first in
    // row order.
    two_blocks.replace(row_at(1150) + 4 + 4 * 20, 4, KvfmBytes().i32(-1).data);
    const Case cases[] = {
        {"whole file", bytes, nullptr},
        {"last factor above 1", last_factor, "row 1199: factor 1199 is 1.5, outside 0 .. 1"},
        {"column not ascending", column, "row 700: column 2 is not ascending"},
        {"damaged rows in two blocks", two_blocks, "row 130: factor 5 is 1.5, outside 0 .. 1"},
        {"a bad column before the cut", cut_and_column,
         "row 900: column 1200 is outside the patch count"},
        {"cut inside a row", bytes.substr(0, row_at(1000) + 100),
         "not a view-factor file (or a damaged one): row 1000: entry count 1200 exceeds "
         "what the file holds"},
        {"cut after a row", bytes.substr(0, row_at(1000)),
         "row 1000: file ends before its entry count"},
        {"negative entry count", count,
         "not a view-factor file (or a damaged one): row 1100: entry count -7 is negative"},
    };
    // The pool's thread count is saved here and restored after all cases.
    const int saved_threads = kgl_thread_pool_threads();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = temp_file("large_case.kvfm");
        ASSERT_TRUE(write_file_bytes(path, c.bytes));
        for (int threads : {1, 3, 8}) {
            SCOPED_TRACE(threads);
            kgl_thread_pool_set_threads(threads);
            KFL_ViewFactorMatrix m;
            // The matrix is first filled from the good file, so a refused read must leave exactly
            // those rows.
            ASSERT_EQ(kfl_view_factor_matrix_read(m, good), 0);
            std::string fault;
            const int code = kfl_view_factor_matrix_read(m, path, fault);
            if (c.fault) {
                EXPECT_EQ(code, KFL_ERROR_FILE_FORMAT);
                EXPECT_EQ(fault, path + ": " + c.fault);
            } else {
                EXPECT_EQ(code, 0);
            }
            /* Read or left as it was, the matrix holds the rows written. */
            ASSERT_EQ(m.patch_count, patches);
            ASSERT_EQ(m.rows.entries, rows.entries);
            // memcmp compares bit patterns, so the factors must match bit for bit, not just
            // compare equal.
            EXPECT_EQ(std::memcmp(m.rows.columns, rows.columns, sizeof(int) * rows.entries), 0);
            EXPECT_EQ(std::memcmp(m.rows.values, rows.values, sizeof(double) * rows.entries), 0);
        }
    }
    kgl_thread_pool_set_threads(saved_threads);
}
