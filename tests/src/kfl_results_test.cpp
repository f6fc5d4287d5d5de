/*
 * kfl_results_test.cpp -- the results record (types and their variable lists, flags,
 * node values with minimum and maximum, copy and assignment), the results file as exact
 * text and read back with and without computed values, the per-time-step file names,
 * bad files that must fail without touching the record, and failed writes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "capture.h"
#include "kfl_results.h"
#include "kfl_test_files.h"

// Directory of the checked-in expected files; tests compare freshly written files to them byte for
// byte and also read them directly.
static const std::string kDataDir = std::string(KLS_TEST_DATA_DIR) + "/kfl_results";

namespace {

// One row of the step-name table: the path given to write_step and read_step, the step number, and
// the file expected to exist afterwards. Both paths are resolved inside a fresh temporary
// directory.
struct StepNameCase {
    const char *name;
    const char *path;  /* relative to the test directory */
    // The number appears in the file name padded to at least five digits (42 becomes 00042), and
    // is written in full when it has more digits (123456).
    int step;
    const char *file;  /* the step file, relative to the test directory */
};

// A named body of a results file; SCOPED_TRACE uses the name, and the text is placed after
// kHeader.
struct BadFileCase {
    const char *name;
    const char *text;
};

} /* namespace */

// Version line, title comment and a line holding one space. Each hand-written file starts with it,
// so only the body differs between cases and the failure comes from the body.
static const char *kHeader =
    "!VERSION: 1.0.0\n# --== Orvix Software - Results File ==--\n \n";

static bool file_exists(const std::string &path)
{
    // F_OK with access only asks whether the entry exists, so a directory also counts and read
    // permission is not checked.
    return access(path.c_str(), F_OK) == 0;
}

/* The names in a directory other than "." and "..", sorted, one per line. */
static std::string directory_listing(const std::string &dir)
{
    // The listing shows whether a write left extra entries, such as a partial or temporary file,
    // beside its target.
    std::string text;
    for (const std::string &n : sorted_entries(dir))
        text += n + "\n";
    return text;
}

/* A type-1 record with 3 nodes, only codes 9 and 10 flagged, and their values. */
static KFL_Results two_row_record()
{
    KFL_Results r = kfl_results_init();
    // Type 1 sets a list of 13 codes, from 9 to 15, all flagged.
    kfl_results_set_type(r, 1);
    kfl_results_set_nnodes(r, 3);
    // Unflagging these 11 codes leaves 13 - 11 = 2 flagged codes: 9 and 10.
    for (int code : {11, 36, 29, 30, 31, 32, 33, 34, 13, 14, 15})
        kfl_results_set_computed_variable(r, code, false);
    // Computed must be true before values are set; on a record that is not computed, set_values
    // stores nothing and the getter answers 0.
    kfl_results_set_computed(r, true);
    kfl_results_set_values(r, 9, doubles({1.0, -2.0, 3.5}));
    kfl_results_set_values(r, 10, doubles({4.0, 5.0, -0.625}));
    // The step list [2, 4], current step 4 and time 25 are covered by describe, so every round
    // trip checks them too.
    kfl_results_set_ntimesteps(r, 2);
    KGL_IntegerVector steps(2);
    steps[0] = 2;
    steps[1] = 4;
    kfl_results_set_timesteps(r, steps);
    kfl_results_set_timestep(r, 4);
    kfl_results_set_time(r, 25.0);
    return r;
}

/* Every field of a record in one text, for whole-record comparisons. */
static std::string describe(const KFL_Results &r)
{
    char buf[64];
    std::string text = "type " + std::to_string(r.type) + " computed " +
                       std::to_string(r.computed) + " nvars " + std::to_string(r.nvars) +
                       " ncomputed " + std::to_string(r.ncomputed) + " nnodes " +
                       std::to_string(r.nnodes) + " ntimesteps " +
                       std::to_string(r.ntimesteps) + " timestep " +
                       std::to_string(r.timestep);
    // %.9g keeps nine significant digits, so two records compare equal when their values agree to
    // that many digits.
    snprintf(buf, sizeof buf, " time %.9g\nsteps", r.time);
    text += buf;
    for (int i = 0; i < r.timesteps.count; i++)
        text += " " + std::to_string(r.timesteps[i]);
    // Values come through the getter, so flags and the computed state shape the text: an unflagged
    // row prints as zeros.
    for (int i = 0; i < r.nvars; i++) {
        text += "\nvar " + std::to_string(r.variables[i]) + " flag " +
                std::to_string(r.cvalues[i]) + ":";
        for (int k = 0; k < r.nnodes; k++) {
            snprintf(buf, sizeof buf, " %.9g", kfl_results_get_value(r, r.variables[i], k));
            text += buf;
        }
        // Min and max follow each row in brackets, so a stale min or max changes the text even
        // when the values match.
        KGL_Vector mm = kfl_results_get_min_max(r, r.variables[i]);
        snprintf(buf, sizeof buf, " [%.9g %.9g]", mm[0], mm[1]);
        text += buf;
    }
    return text;
}

TEST(KflResults, TypesSetTheirVariableListsAllFlagged)
{
    struct TypeCase { int type; int nvars; int first; int last; };
    // Each row gives the type, list length, first code and last code. The lists are not in
    // ascending order: type 2 runs from 37 to 26.
    static const TypeCase cases[] = {{0, 6, 1, 8}, {1, 13, 9, 15}, {2, 7, 37, 26},
                                     {3, 7, 37, 31}};
    for (const TypeCase &c : cases) {
        SCOPED_TRACE(c.type);
        KFL_Results r = kfl_results_init();
        // The node count is set first, so the value matrix built by set_type already has 4
        // columns.
        kfl_results_set_nnodes(r, 4);
        kfl_results_set_type(r, c.type);
        EXPECT_EQ(c.nvars, kfl_results_get_nvars(r));
        EXPECT_EQ(c.nvars, kfl_results_get_ncomputed(r));
        KGL_IntegerVector vars = kfl_results_get_variables(r);
        ASSERT_EQ(c.nvars, vars.count);
        EXPECT_EQ(c.first, vars[0]);
        EXPECT_EQ(c.last, vars[c.nvars - 1]);
        EXPECT_EQ(c.nvars, r.values.rows);
        EXPECT_EQ(4, r.values.cols);
        EXPECT_EQ(c.nvars, r.minmax.rows);
        EXPECT_TRUE(kfl_results_is_computed(r, c.first));
    }
    KFL_Results r = kfl_results_init();
    // Type -1 gives an empty list with no rows. Code 1 is then named "empty", even though type 0
    // lists it.
    kfl_results_set_type(r, -1);
    EXPECT_EQ(0, kfl_results_get_nvars(r));
    EXPECT_EQ(0, r.values.rows);
    EXPECT_EQ("empty", kfl_results_variable_name(r, 1));
}

TEST(KflResults, UnknownTypeChangesTheTypeAlone)
{
    KFL_Results r = kfl_results_init();
    kfl_results_set_computed_variable(r, 4, false);
    kfl_results_set_type(r, 7);
    EXPECT_EQ(7, kfl_results_get_type(r));
    // init gives type 0 with 6 codes. Unflagging code 4 leaves 5 computed, and type 7 changes
    // neither the list nor the flags.
    EXPECT_EQ(6, kfl_results_get_nvars(r));
    EXPECT_FALSE(kfl_results_is_computed(r, 4));
    EXPECT_EQ(5, kfl_results_get_ncomputed(r));

    /* Written and read back into a fresh record, the list is kept. */
    const std::string dir = make_temp_dir();
    // write answers 1 on success and 0 on failure.
    ASSERT_EQ(1, kfl_results_write(r, dir + "/t7.kres"));
    KFL_Results back = kfl_results_init();
    ASSERT_EQ(1, kfl_results_read(back, dir + "/t7.kres"));
    // describe includes the flags, so the unflagged code 4 must survive the file.
    EXPECT_EQ(describe(r), describe(back));

    /* A copy of a record without a list of its own takes the list along. */
    KFL_Results copy = kfl_results_copy(r);
    EXPECT_EQ(describe(r), describe(copy));
}

TEST(KflResults, ValuesNeedComputedAndAFlag)
{
    KFL_Results r = kfl_results_init();
    kfl_results_set_nnodes(r, 3);
    // The record is not computed yet, so this stores nothing.
    kfl_results_set_values(r, 1, doubles({1.0, 2.0, 3.0}));
    EXPECT_EQ(0.0, kfl_results_get_value(r, 1, 2));

    kfl_results_set_computed(r, true);
    // Code 3 is unflagged, so both the set_values and the set_value that follow are ignored.
    kfl_results_set_computed_variable(r, 3, false);
    kfl_results_set_values(r, 3, doubles({1.0, 2.0, 3.0}));
    kfl_results_set_value(r, 3, 1, 9.0);
    EXPECT_EQ(0.0, kfl_results_get_value(r, 3, 2));
    kfl_results_set_values(r, 2, doubles({1.0, 2.0, 3.0})); /* not in the list */

    // Min and max come from the stored row: 250 and 310.
    kfl_results_set_values(r, 1, doubles({300.0, 250.0, 310.0}));
    EXPECT_EQ(250.0, kfl_results_get_min_max(r, 1)[0]);
    EXPECT_EQ(310.0, kfl_results_get_min_max(r, 1)[1]);
    // Setting one value updates the bounds: 400 > 310 makes 400 the max, and the min stays 250.
    kfl_results_set_value(r, 1, 0, 400.0);
    EXPECT_EQ(250.0, kfl_results_get_min_max(r, 1)[0]);
    EXPECT_EQ(400.0, kfl_results_get_min_max(r, 1)[1]);

    // Code 0 answers 0. Code 99, also not in the list, answers from row 0 (code 1): 250 at node 1
    // and 400 at node 0.
    EXPECT_EQ(0.0, kfl_results_get_value(r, 0, 1));
    EXPECT_EQ(250.0, kfl_results_get_value(r, 99, 1)); /* absent: row 0 */
    EXPECT_EQ(400.0, kfl_results_get_values(r, 99)[0]);
    EXPECT_EQ("Temperature", kfl_results_variable_name(r, 1));
    EXPECT_EQ("K", kfl_results_variable_unit(r, 1));
    // Code 2 is outside the type-0 list {1, 3, 4, 5, 7, 8}, so it has no unit.
    EXPECT_EQ("empty", kfl_results_variable_unit(r, 2));
}

TEST(KflResults, NodeCountChangeKeepsTheOverlap)
{
    KFL_Results r = kfl_results_init();
    kfl_results_set_computed(r, true);
    kfl_results_set_nnodes(r, 2);
    kfl_results_set_values(r, 4, doubles({7.0, 8.0}));
    // Growing from 2 to 3 nodes keeps nodes 0 and 1 and fills node 2 with 0.
    kfl_results_set_nnodes(r, 3);
    EXPECT_EQ(7.0, kfl_results_get_value(r, 4, 0));
    EXPECT_EQ(8.0, kfl_results_get_value(r, 4, 1));
    EXPECT_EQ(0.0, kfl_results_get_value(r, 4, 2));
    kfl_results_set_nnodes(r, 0);
    EXPECT_EQ(0, kfl_results_get_values(r, 4).count);
    // With zero nodes an empty row is accepted, and its max reads 0.
    kfl_results_set_values(r, 4, KGL_Vector());
    EXPECT_EQ(0.0, kfl_results_get_min_max(r, 4)[1]);
}

TEST(KflResults, CopyTakesFlaggedRowsOnly)
{
    KFL_Results r = two_row_record();
    KFL_Results copy = kfl_results_copy(r);
    EXPECT_EQ(describe(r), describe(copy));

    /* Assignment onto a record of another type and size. */
    KFL_Results other = kfl_results_init();
    kfl_results_set_nnodes(other, 5);
    // The target has 5 nodes and type 0. After assignment it must take r's type, list, flags, size
    // and values.
    other = r;
    EXPECT_EQ(describe(r), describe(other));

    /* Not computed: the flags come along, the values do not. */
    KFL_Results src = kfl_results_init();
    kfl_results_set_nnodes(src, 2);
    kfl_results_set_computed(src, true);
    kfl_results_set_values(src, 1, doubles({1.0, 2.0}));
    kfl_results_set_computed_variable(src, 5, false);
    kfl_results_set_computed(src, false);
    KFL_Results dst = kfl_results_copy(src);
    EXPECT_FALSE(kfl_results_is_computed(dst, 5));
    EXPECT_EQ(0.0, kfl_results_get_value(dst, 1, 1));

    // Self-assignment must not clear the record before reading from it; the flag of code 5 has to
    // stay off.
    kfl_results_assign(dst, dst);
    EXPECT_FALSE(kfl_results_is_computed(dst, 5));
}

TEST(KflResults, NewRecordFileIsExact)
{
    const std::string dir = make_temp_dir();
    const std::string path = dir + "/new.kres";
    ASSERT_EQ(1, kfl_results_write(kfl_results_init(), path));
    EXPECT_EQ(read_file_bytes(kDataDir + "/new_record.kres"), read_file_bytes(path));
    EXPECT_EQ("new.kres\n", directory_listing(dir));

    // The read goes into a populated record, so fields the file sets differ from fields the reader
    // leaves as they were.
    KFL_Results back = two_row_record();
    ASSERT_EQ(1, kfl_results_read(back, path));
    EXPECT_EQ(0, back.type);
    EXPECT_FALSE(back.computed);
    EXPECT_EQ(6, back.ncomputed);
    EXPECT_EQ(4, back.timestep); /* the part after COMPUTED: is not read */
}

TEST(KflResults, FlaggedRowsOnlyAreWrittenAndReadBackInPlace)
{
    const std::string dir = make_temp_dir();
    const std::string path = dir + "/two.kres";
    const KFL_Results r = two_row_record();
    // Only the rows of the flagged codes 9 and 10 are written.
    ASSERT_EQ(1, kfl_results_write(r, path));
    EXPECT_EQ(read_file_bytes(kDataDir + "/two_rows.kres"), read_file_bytes(path));

    KFL_Results back = kfl_results_init();
    // Reads the checked-in file rather than the one just written, so reading is checked on its
    // own.
    ASSERT_EQ(1, kfl_results_read(back, kDataDir + "/two_rows.kres"));
    EXPECT_EQ(describe(r), describe(back));
    // Min and max are rebuilt on reading: -2 is the least of {1, -2, 3.5}, and 5 the largest of
    // {4, 5, -0.625}.
    EXPECT_EQ(-2.0, kfl_results_get_min_max(back, 9)[0]);
    EXPECT_EQ(5.0, kfl_results_get_min_max(back, 10)[1]);
    // Unflagged codes such as 36 and 15 read as 0, with min and max 0.
    EXPECT_EQ(0.0, kfl_results_get_value(back, 36, 1));
    EXPECT_EQ(0.0, kfl_results_get_min_max(back, 15)[1]);
}

TEST(KflResults, AllFlaggedRoundTripWithCrlf)
{
    KFL_Results r = kfl_results_init();
    kfl_results_set_nnodes(r, 4);
    kfl_results_set_computed(r, true);
    // These are the six codes of the type-0 list, all flagged after init, so all six rows are
    // written.
    const int codes[] = {1, 3, 4, 5, 7, 8};
    for (int i = 0; i < 6; i++)
        kfl_results_set_values(r, codes[i], doubles({273.15 + i, -1.5e-3 * i, 1e6, 0.0}));
    const std::string dir = make_temp_dir();
    ASSERT_EQ(1, kfl_results_write(r, dir + "/all.kres"));

    // The second file holds the written bytes passed through crlf; both files must read back to
    // the same record.
    ASSERT_TRUE(write_file_bytes(dir + "/crlf.kres", crlf(read_file_bytes(dir + "/all.kres"))));
    for (const char *name : {"/all.kres", "/crlf.kres"}) {
        SCOPED_TRACE(name);
        KFL_Results back = kfl_results_init();
        ASSERT_EQ(1, kfl_results_read(back, dir + name));
        EXPECT_EQ(describe(r), describe(back));
    }
}

// The step number goes with a dash before the last dot of the file name. A dot in a directory name
// does not count, so "runs.v2/box" gives "runs.v2/box-12345."; a name without a dot keeps a
// trailing dot, and only the last dot of "box.r.kres" counts.
static const StepNameCase kStepNameCases[] = {
    {"directory", "runs/box.kres", 42, "runs/box-00042.kres"},
    {"no directory", "box.kres", 7, "box-00007.kres"},
    {"no extension", "runs/box", 3, "runs/box-00003."},
    {"dot in directory name", "runs.v2/box", 12345, "runs.v2/box-12345."},
    {"more digits", "runs.v2/box.r.kres", 123456, "runs.v2/box.r-123456.kres"},
};

TEST(KflResults, StepFilesCarryAFiveDigitNumber)
{
    for (const StepNameCase &c : kStepNameCases) {
        SCOPED_TRACE(c.name);
        const std::string dir = make_temp_dir();
        // Both directories are made in every fresh temp directory, so each case's path has its
        // parent.
        ASSERT_EQ(0, mkdir((dir + "/runs").c_str(), 0755));
        ASSERT_EQ(0, mkdir((dir + "/runs.v2").c_str(), 0755));
        KFL_Results r = two_row_record();
        ASSERT_EQ(1, kfl_results_write_step(r, c.step, dir + "/" + c.path));
        EXPECT_TRUE(file_exists(dir + "/" + c.file));
        // Only the numbered file is written, never the plain path.
        EXPECT_FALSE(file_exists(dir + "/" + c.path));
        KFL_Results back = kfl_results_init();
        // read_step must build the same name from the same path and step.
        ASSERT_EQ(1, kfl_results_read_step(back, c.step, dir + "/" + c.path));
        EXPECT_EQ(describe(r), describe(back));
    }
    /* Without a directory the step file is relative to the working directory. */
    const std::string dir = make_temp_dir();
    char cwd[4096];
    // The working directory is saved and restored before the result is checked, so an assertion
    // cannot leave later tests in the temp directory.
    ASSERT_NE(nullptr, getcwd(cwd, sizeof cwd));
    ASSERT_EQ(0, chdir(dir.c_str()));
    // Step 9 with "plain.kres" gives "plain-00009.kres".
    const int written = kfl_results_write_step(kfl_results_init(), 9, "plain.kres");
    EXPECT_EQ(0, chdir(cwd));
    EXPECT_EQ(1, written);
    EXPECT_TRUE(file_exists(dir + "/plain-00009.kres"));
}

// Each body must make read return 0. Bodies with cvalues "1 0 0 0 0 0" flag one of type 0's six
// codes, so NODES values are needed for that row. The cases cover short or absent values, words
// and out-of-range numbers, node and step counts that are negative, huge or have a tail, bad TYPE,
// COMPUTED and TIME, short flag or step lists, and a keyword at the end of the text.
static const BadFileCase kBadFileCases[] = {
    {"values missing", "TYPE: 1\nCOMPUTED: 1\nNODES: 3\n"},
    {"values short",
     "TYPE: 0\nCOMPUTED: 1\ncvalues:\n1\n0\n0\n0\n0\n0\nNODES: 3\nvalues: 1 2\n"},
    {"truncated row",
     "TYPE: 0\nCOMPUTED: 1\ncvalues:\n1\n1\n0\n0\n0\n0\nNODES: 3\nvalues:\n1 2 3\n4 5\n"},
    {"value not a number",
     "TYPE: 0\nCOMPUTED: 1\ncvalues:\n1\n0\n0\n0\n0\n0\nNODES: 3\nvalues: 1 x 3\n"},
    {"value out of range",
     "TYPE: 0\nCOMPUTED: 1\ncvalues:\n1\n0\n0\n0\n0\n0\nNODES: 2\nvalues: 1 1e999\n"},
    {"negative node count", "TYPE: 0\nCOMPUTED: 1\nNODES: -3\nvalues:\n"},
    {"huge node count",
     "TYPE: 0\nCOMPUTED: 1\ncvalues:\n1\n0\n0\n0\n0\n0\nNODES: 2000000000\nvalues: 1\n"},
    {"node count not a number", "TYPE: 0\nCOMPUTED: 1\nNODES: many\n"},
    {"unflagged rows beyond any matrix",
     "TYPE: 0\nCOMPUTED: 1\ncvalues:\n0\n0\n0\n0\n0\n0\nNODES: 2147483647\nvalues:\n"},
    {"node count beyond int",
     "TYPE: 0\nCOMPUTED: 1\ncvalues:\n1\n0\n0\n0\n0\n0\nNODES: 4294967298\nvalues: 1 2\n"},
    {"node count with a tail",
     "TYPE: 0\nCOMPUTED: 1\ncvalues:\n1\n0\n0\n0\n0\n0\nNODES: 2x\nvalues: 1 2\n"},
    {"time not a number", "TYPE: 0\nCOMPUTED: 1\nTIME: soon\nNODES: 0\n"},
    {"type not a number", "TYPE: heat\nCOMPUTED: 0\n"},
    {"computed not a number", "TYPE: 0\nCOMPUTED: yes\n"},
    {"flag missing", "TYPE: 0\nCOMPUTED: 0\ncvalues:\n1\n1\n1\n"},
    {"flag not a number", "TYPE: 0\nCOMPUTED: 0\ncvalues:\n1\n1\non\n1\n1\n1\n"},
    {"step list short",
     "TYPE: 0\nCOMPUTED: 1\nNTIMESTEPS: 3\nNODES: 0\ntimesteps:\n1\n2\nvalues:\n"},
    {"step list missing", "TYPE: 0\nCOMPUTED: 1\nNTIMESTEPS: 2\nNODES: 0\nvalues:\n"},
    {"negative step count", "TYPE: 0\nCOMPUTED: 1\nNTIMESTEPS: -2\nNODES: 0\n"},
    {"keyword without value", "TYPE: 0\nCOMPUTED: 1\nNODES:"},
};

TEST(KflResults, BadFilesFailAndLeaveTheRecord)
{
    const std::string dir = make_temp_dir();
    // Taken from a separate record, so the describe text checks every field and value of each
    // record read into.
    const std::string before = describe(two_row_record());
    for (const BadFileCase &c : kBadFileCases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(write_file_bytes(dir + "/bad.kres", std::string(kHeader) + c.text));
        // Each case reads into a freshly built, populated record, so any partial update shows up
        // in the comparison.
        KFL_Results r = two_row_record();
        EXPECT_EQ(0, kfl_results_read(r, dir + "/bad.kres"));
        EXPECT_EQ(before, describe(r));
    }
    KFL_Results r = two_row_record();
    // A missing file and a directory path fail the same way.
    EXPECT_EQ(0, kfl_results_read(r, dir + "/missing.kres"));
    EXPECT_EQ(0, kfl_results_read(r, dir));
    EXPECT_EQ(before, describe(r));
}

/* Counts no record could hold, read into a fresh record: a failed read, not the end of
 * the program. */
static const BadFileCase kHugeCountCases[] = {
    {"huge step count", "TYPE: 0\nCOMPUTED: 1\nNTIMESTEPS: 2000000000\nNODES: 0\n"
                        "timesteps:\n1\n2\nvalues:\n"},
    {"huge step count without list", "TYPE: 0\nCOMPUTED: 1\nNTIMESTEPS: 2147483647\n"},
    {"unflagged rows beyond any matrix, no steps",
     "TYPE: 0\nCOMPUTED: 1\ncvalues:\n0\n0\n0\n0\n0\n0\nNTIMESTEPS: 0\n"
     "NODES: 2147483647\nvalues:\n"},
    {"unflagged rows just beyond any matrix",
     "TYPE: 0\nCOMPUTED: 1\ncvalues:\n0\n0\n0\n0\n0\n0\nNTIMESTEPS: 0\n"
     "NODES: 357913942\nvalues:\n"},
};

TEST(KflResults, HugeCountsFailOnAFreshRecord)
{
    const std::string dir = make_temp_dir();
    // Each case reads into a fresh record, and that record must equal a new one afterwards.
    const std::string before = describe(kfl_results_init());
    for (const BadFileCase &c : kHugeCountCases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(write_file_bytes(dir + "/huge.kres", std::string(kHeader) + c.text));
        KFL_Results r = kfl_results_init();
        EXPECT_EQ(0, kfl_results_read(r, dir + "/huge.kres"));
        EXPECT_EQ(before, describe(r));
    }
}

/* A computed file without a flagged row carries no values: it reads without a table of
 * zeros, and the getters answer what the record holds: no values, zero single values. */
TEST(KflResults, FileWithoutValuesReadsWithoutATable)
{
    const std::string dir = make_temp_dir();
    // All six flags are 0 and there are no steps; the node count is appended after "NODES: ".
    const std::string no_rows = "TYPE: 0\nCOMPUTED: 1\ncvalues:\n0\n0\n0\n0\n0\n0\n"
                                "NTIMESTEPS: 0\nNODES: ";
    ASSERT_TRUE(write_file_bytes(dir + "/large.kres",
                                 std::string(kHeader) + no_rows + "357913941\nvalues:\n"));
    KFL_Results large = kfl_results_init();
    ASSERT_EQ(1, kfl_results_read(large, dir + "/large.kres"));
    EXPECT_EQ(357913941, kfl_results_get_nnodes(large));
    EXPECT_EQ(0, large.values.rows * large.values.cols);
    // The last node index is inside the count, yet it answers 0 because no table is held.
    EXPECT_EQ(0.0, kfl_results_get_value(large, 1, 357913940));
    EXPECT_EQ(0.0, kfl_results_get_min_max(large, 8)[1]);
    EXPECT_EQ(0, kfl_results_get_values(large, 1).count);
    EXPECT_EQ(0, kfl_results_get_values(large, 99).count);
    // The copy keeps the node count and also holds no table.
    const KFL_Results large_copy = kfl_results_copy(large);
    EXPECT_EQ(357913941, kfl_results_get_nnodes(large_copy));
    EXPECT_EQ(0, large_copy.values.rows * large_copy.values.cols);

    /* A small one answers and writes as a record built alike, and takes values. */
    ASSERT_TRUE(write_file_bytes(dir + "/small.kres",
                                 std::string(kHeader) + no_rows + "4\nvalues:\n"));
    KFL_Results small = kfl_results_init();
    ASSERT_EQ(1, kfl_results_read(small, dir + "/small.kres"));
    // built is made through the setters with the same count, computed state and six unflagged
    // codes as small.
    KFL_Results built = kfl_results_init();
    kfl_results_set_nnodes(built, 4);
    kfl_results_set_computed(built, true);
    for (int code : {1, 3, 4, 5, 7, 8})
        kfl_results_set_computed_variable(built, code, false);
    EXPECT_EQ(describe(built), describe(small));
    EXPECT_EQ(0, kfl_results_get_values(small, 3).count);
    ASSERT_EQ(1, kfl_results_write(small, dir + "/small_out.kres"));
    ASSERT_EQ(1, kfl_results_write(built, dir + "/built_out.kres"));
    // The two records must also write the same bytes.
    EXPECT_EQ(read_file_bytes(dir + "/built_out.kres"), read_file_bytes(dir + "/small_out.kres"));
    KFL_Results copy = kfl_results_copy(small);
    EXPECT_EQ(describe(built), describe(copy));
    // Re-flagging codes 4 and 5 and setting values must give both records a table. Code 4 becomes
    // 0, 0, 7.5, 0, so its max is 7.5.
    for (KFL_Results *r : {&small, &built}) {
        kfl_results_set_computed_variable(*r, 4, true);
        kfl_results_set_value(*r, 4, 2, 7.5);
        kfl_results_set_computed_variable(*r, 5, true);
        kfl_results_set_values(*r, 5, doubles({-1.0, 0.0, 1.0, 2.0}));
    }
    EXPECT_EQ(describe(built), describe(small));
    EXPECT_EQ(7.5, kfl_results_get_min_max(small, 4)[1]);
}

TEST(KflResults, GettersStayWithinTheHeldValues)
{
    KFL_Results none = kfl_results_init();
    kfl_results_set_type(none, -1);
    kfl_results_set_nnodes(none, 5);
    EXPECT_EQ(0, kfl_results_get_values(none, 1).count);
    // Type -1 has no rows, so 5 nodes still give no values.
    EXPECT_EQ(0.0, kfl_results_get_value(none, 1, 4));

    KFL_Results r = kfl_results_init();
    kfl_results_set_computed(r, true);
    kfl_results_set_nnodes(r, 3);
    kfl_results_set_values(r, 1, doubles({300.0, 310.0, 320.0}));
    EXPECT_EQ(3, kfl_results_get_values(r, 1).count);
    // Code 8 is flagged by type 0 but never set, so it holds 3 zeros.
    EXPECT_EQ(3, kfl_results_get_values(r, 8).count) << "a row of zeros is held";
    // -1, the node count 3, and a far index all lie outside the row and answer 0.
    for (int node : {-1, 3, 1000000}) {
        SCOPED_TRACE(node);
        EXPECT_EQ(0.0, kfl_results_get_value(r, 1, node));
    }
}

TEST(KflResults, TruncatedWrittenFileFails)
{
    const std::string dir = make_temp_dir();
    ASSERT_EQ(1, kfl_results_write(two_row_record(), dir + "/full.kres"));
    const std::string text = read_file_bytes(dir + "/full.kres");
    /* Every cut inside the node values, down to the keyword, loses a value. */
    const size_t values_at = text.find("\nvalues:") + 1;
    ASSERT_LT(1u, values_at);
    // Cuts start at the keyword and step by 7 bytes, stopping 20 bytes before the end. Each
    // truncated file must fail to read.
    for (size_t cut = values_at; cut + 20 < text.size(); cut += 7) {
        SCOPED_TRACE(cut);
        ASSERT_TRUE(write_file_bytes(dir + "/cut.kres", text.substr(0, cut)));
        KFL_Results r = kfl_results_init();
        EXPECT_EQ(0, kfl_results_read(r, dir + "/cut.kres"));
    }
}

TEST(KflResults, MissingKeywordsKeepTheRecord)
{
    const std::string dir = make_temp_dir();
    // Only COMPUTED and values appear, so every other keyword is absent.
    ASSERT_TRUE(write_file_bytes(dir + "/sparse.kres",
                                 std::string(kHeader) + "COMPUTED: 1\nvalues:\n"));
    KFL_Results r = kfl_results_init();
    // The record is populated first: type 2, code 20 unflagged, step 8. The read must keep the
    // type and step.
    kfl_results_set_type(r, 2);
    kfl_results_set_computed_variable(r, 20, false);
    kfl_results_set_timestep(r, 8);
    ASSERT_EQ(1, kfl_results_read(r, dir + "/sparse.kres"));
    EXPECT_EQ(2, r.type);
    EXPECT_TRUE(r.computed);
    EXPECT_TRUE(kfl_results_is_computed(r, 20)); /* the type's flags, set again */
    EXPECT_EQ(8, r.timestep);
    EXPECT_EQ(0, r.nnodes);
}

TEST(KflResults, FailedWriteIsReportedAndKeepsTheOldFile)
{
    const std::string dir = make_temp_dir();
    // A path under missing directories fails, and so does a path that is a directory.
    EXPECT_EQ(0, kfl_results_write(kfl_results_init(), dir + "/no/such/dir/r.kres"));
    EXPECT_EQ(0, kfl_results_write(kfl_results_init(), dir));
    // Neither failed write leaves an entry behind.
    EXPECT_EQ("", directory_listing(dir));

    /* A large record hits the file-size limit half way: the old file stays whole. */
    const std::string path = dir + "/old.kres";
    ASSERT_EQ(1, kfl_results_write(kfl_results_init(), path));
    const std::string old_text = read_file_bytes(path);
    KFL_Results big = kfl_results_init();
    // 20000 nodes of code 1 with values k * 0.5.
    kfl_results_set_nnodes(big, 20000);
    kfl_results_set_computed(big, true);
    KGL_Vector v(20000);
    for (int k = 0; k < v.count; k++)
        v[k] = k * 0.5;
    kfl_results_set_values(big, 1, v);
    int written;
    {
        // The limit lasts only for this block, so the last write below runs without it.
        FileSizeLimit limit(64 * 1024);
        written = kfl_results_write(big, path);
    }
    EXPECT_EQ(0, written);
    EXPECT_EQ(old_text, read_file_bytes(path));
    // Only the old file is there, so the failed write left no partial file beside it.
    EXPECT_EQ("old.kres\n", directory_listing(dir));
    // Without the limit the same record writes.
    EXPECT_EQ(1, kfl_results_write(big, path));
}
