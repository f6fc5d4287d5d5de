/*
 * calmor_problem_visibility_test.cpp -- the VISIBILITY edit keeps the user's problem
 * file as written and agrees with the problem reader; the view-factor path resolution
 * and the same-file test.
 */
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "calmor_problem_visibility.h"
#include "capture.h"
#include "kfl_boundary_condition.h"
#include "kfl_problem.h"
#include "kfl_problem_check.h"
#include "kfl_problem_kprb.h"
#include "kfl_test_files.h"

namespace {

// One row of the text edit: the problem text as the user wrote it, and the exact text expected
// after VISIBILITY is set to 0.
struct VisibilityCase {
    const char *name;
    const char *text;
    const char *expect;
};

} // namespace

// The rows pin the edit's rules. A number word the reader takes as an int is replaced whole
// (".1e1" and "1.0" become "0"), and a sign-led int keeps the letters behind it. A word that is no
// int, or 99999999999 beyond the int range, stays and gets "0 " in front. A missing keyword goes
// last with the file's own line end, and a line end is added first when the file has none.
static const VisibilityCase kVisibilityCases[] = {
    {"value on the keyword line", "RADIATION: 1\nVISIBILITY: 1\nHC_RESOLUTION: 200\n",
     "RADIATION: 1\nVISIBILITY: 0\nHC_RESOLUTION: 200\n"},
    {"value behind a comment line and blanks",
     "# set up\nVISIBILITY:   # recompute?\n\n   1   # yes\nCVAL: 1.00000000001e-7\n",
     "# set up\nVISIBILITY:   # recompute?\n\n   0   # yes\nCVAL: 1.00000000001e-7\n"},
    {"signed value with trailing letters keeps the letters", "VISIBILITY: +1xyz\n",
     "VISIBILITY: 0xyz\n"},
    {"word that is no number keeps its place behind the new value", "VISIBILITY: yes please\n",
     "VISIBILITY: 0 yes please\n"},
    {"keyword at the end of the file", "RADIATION: 1\nVISIBILITY:", "RADIATION: 1\nVISIBILITY: 0"},
    {"empty keyword line does not take the next keyword",
     "VISIBILITY:\nHC_RESOLUTION: 16\n", "VISIBILITY: 0\nHC_RESOLUTION: 16\n"},
    {"value out of the int range reads as none", "VISIBILITY: 99999999999\n",
     "VISIBILITY: 0 99999999999\n"},
    {"absent keyword goes to the end, not between RADIATION and its value",
     "A: 1\nRADIATION:\n1\nB: 2\n", "A: 1\nRADIATION:\n1\nB: 2\nVISIBILITY: 0\n"},
    {"absent keyword, \\r\\n line ends", "RADIATION: 1\r\nB: 2\r\n",
     "RADIATION: 1\r\nB: 2\r\nVISIBILITY: 0\r\n"},
    {"absent keyword, no final line end", "B: 2", "B: 2\nVISIBILITY: 0\n"},
    {"only the first keyword changes", "VISIBILITY: 1\nVISIBILITY: 1\n",
     "VISIBILITY: 0\nVISIBILITY: 1\n"},
    {"a longer keyword is another word", "XVISIBILITY: 1\nVISIBILITY: 10\n",
     "XVISIBILITY: 1\nVISIBILITY: 0\n"},
    {"a number word naming an int is the value whole", "VISIBILITY: .1e1\n", "VISIBILITY: 0\n"},
    {"an int written with a point", "VISIBILITY: 1.0 # yes\n", "VISIBILITY: 0 # yes\n"},
    {"a keyword in a comment behind a value is not edited",
     "RADIATION: 1 # then VISIBILITY: 1\nVISIBILITY: 1\n",
     "RADIATION: 1 # then VISIBILITY: 1\nVISIBILITY: 0\n"},
    {"a keyword behind a line's first word is none", "A: VISIBILITY: 1\n",
     "A: VISIBILITY: 1\nVISIBILITY: 0\n"},
    {"a tab-indented comment line before the value", "VISIBILITY:\n\t# recompute\n1\n",
     "VISIBILITY:\n\t# recompute\n0\n"},
    {"a byte-order mark at the start", "\xEF\xBB\xBFVISIBILITY: 1\n",
     "\xEF\xBB\xBFVISIBILITY: 0\n"},
};

/* Whatever int form the user wrote, the rewritten file passes the check and reads
 * VISIBILITY 0 with every other setting kept, so the next run takes it. */
TEST(CalmorProblemVisibility, RewriteOfEveryIntFormReadsBackAndPassesTheCheck)
{
    // Each value is a form the reader takes as 1, among them a comment behind the number and a
    // number on a later line behind a comment line.
    static const char *const kValues[] = {"1", ".1e1", "1.0", "1e0", "+1", "1 # recompute",
                                          "\n\t# recompute\n1"};
    const std::string dir = make_temp_dir();
    const std::string path = dir + "/case.kprb";
    for (const char *value : kValues) {
        SCOPED_TRACE(value);
        KFL_Problem problem = kfl_problem_init();
        kfl_problem_set_file_name(problem, path);
        kfl_problem_set_nf(problem, 1);
        kfl_problem_set_radiation(problem, true);
        ASSERT_EQ(0, kfl_problem_write(problem));
        std::string text = read_file_bytes(path);
        // The writer's own VISIBILITY line is found, and everything up to its line end is replaced
        // by the form under test.
        const size_t at = text.find("VISIBILITY: ");
        ASSERT_NE(std::string::npos, at);
        text.replace(at, text.find('\n', at) - at, std::string("VISIBILITY: ") + value);
        ASSERT_TRUE(write_file_bytes(path, text));
        std::string fault;
        std::vector<std::string> warnings;
        // Checking and reading before the edit proves each form is valid and reads as true, so a
        // failure after the edit belongs to the rewrite.
        ASSERT_TRUE(kfl_problem_check_file(path, fault, warnings)) << fault;
        KFL_Problem before = kfl_problem_init();
        kfl_problem_set_file_name(before, path);
        ASSERT_EQ(0, kfl_problem_read(before));
        ASSERT_TRUE(kfl_problem_get_visibility(before));

        ASSERT_EQ(0, calmor_problem_file_set_visibility(path, 0, fault)) << fault;
        EXPECT_TRUE(kfl_problem_check_file(path, fault, warnings)) << fault;
        EXPECT_TRUE(warnings.empty());
        KFL_Problem after = kfl_problem_init();
        kfl_problem_set_file_name(after, path);
        ASSERT_EQ(0, kfl_problem_read(after));
        EXPECT_FALSE(kfl_problem_get_visibility(after));
        // Setting the value back on the read-back record undoes the rewrite's one change, so an
        // empty difference means no other setting moved.
        kfl_problem_set_visibility(after, true);
        EXPECT_EQ("", calmor_problem_difference(before, after));
    }
}

TEST(CalmorProblemVisibility, EditChangesOnlyTheValueTheReaderReads)
{
    // The text edit is compared as a plain string with no file involved; the file edit below must
    // give the same bytes.
    for (const VisibilityCase &c : kVisibilityCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expect, calmor_problem_text_set_visibility(c.text, 0));
    }
}

/* The file is rewritten through a temporary, keeps every byte but the value, and the
 * problem reader reads the new value and every other setting unchanged. */
TEST(CalmorProblemVisibility, FileEditReadsBackWithEverySettingKept)
{
    const std::string dir = make_temp_dir();
    const std::string path = dir + "/case.kprb";
    KFL_Problem problem = kfl_problem_init();
    kfl_problem_set_file_name(problem, path);
    kfl_problem_set_nf(problem, 1);
    kfl_problem_set_radiation(problem, true);
    kfl_problem_set_visibility(problem, true);
    kfl_problem_set_vf_file(problem, "sub/vf.kvfm");
    ASSERT_EQ(0, kfl_problem_write(problem));
    /* The first occurrence of a keyword counts: a 12-digit value ahead of the writer's. */
    const std::string before =
        "# user's note\nCVAL: 1.23456789012e-7\n" + read_file_bytes(path);
    // The user's comment and CVAL line sit before everything the writer produced, so the edit must
    // keep bytes it did not write.
    ASSERT_TRUE(write_file_bytes(path, before));

    std::string fault;
    ASSERT_EQ(0, calmor_problem_file_set_visibility(path, 0, fault));
    EXPECT_EQ("", fault);
    const std::string after = read_file_bytes(path);
    // The file edit must equal the text edit on the same bytes; with "1" turned to "0", the size
    // cannot change.
    EXPECT_EQ(calmor_problem_text_set_visibility(before, 0), after);
    EXPECT_EQ(before.size(), after.size());
    // A single directory entry shows no temporary was left beside the file.
    EXPECT_EQ(1, entries_in(dir));

    KFL_Problem back = kfl_problem_init();
    kfl_problem_set_file_name(back, path);
    ASSERT_EQ(0, kfl_problem_read(back));
    EXPECT_FALSE(kfl_problem_get_visibility(back));
    EXPECT_TRUE(kfl_problem_get_radiation(back));
    // Exact equality on the double shows the user's 12 digits, not the writer's later CVAL, reach
    // the reader.
    EXPECT_EQ(1.23456789012e-7, kfl_problem_get_cval(back));
    EXPECT_EQ("sub/vf.kvfm", kfl_problem_get_vf_file(back));

    // A missing file gives code 2 and creates nothing, so the directory still holds one entry.
    EXPECT_EQ(2, calmor_problem_file_set_visibility(dir + "/missing.kprb", 0, fault));
    EXPECT_EQ(1, entries_in(dir));
}

/* A line "VISIBILITY: 1" behind a property table's keyword is the VISIBILITY setting, not
 * a property row: a keyword counts first on its line, and a property row's name never ends
 * in ":".  The rewrite sets that line's value and nothing else. */
TEST(CalmorProblemVisibility, KeywordLineBehindAPropertyTableIsTheSetting)
{
    // KMAT_NPROP says one row follows KMAT_properties, yet the next line is "VISIBILITY: 1"; the
    // edit must change only its digit and leave the table's lines as they are.
    const std::string dir = make_temp_dir();
    const std::string path = dir + "/case.kprb";
    const std::string text = "NB: 1\nKMAT_NAME:BODY_0: m\nKMAT_NPROP:BODY_0: 1\n"
                             "KMAT_properties:BODY_0:\nVISIBILITY: 1\nRADIATION: 1\n";
    ASSERT_TRUE(write_file_bytes(path, text));
    std::string fault;
    EXPECT_EQ(0, calmor_problem_file_set_visibility(path, 0, fault));
    EXPECT_EQ("", fault);
    EXPECT_EQ("NB: 1\nKMAT_NAME:BODY_0: m\nKMAT_NPROP:BODY_0: 1\n"
              "KMAT_properties:BODY_0:\nVISIBILITY: 0\nRADIATION: 1\n",
              read_file_bytes(path));
    // Only the problem file remains after the rewrite.
    EXPECT_EQ(std::vector<std::string>{"case.kprb"}, sorted_entries(dir));
}

/* A problem file reached through a symbolic link: the file at its end takes the new
 * value and the link stays a link. */
TEST(CalmorProblemVisibility, LinkedProblemFileKeepsItsLink)
{
    const std::string dir = make_temp_dir();
    ASSERT_EQ(0, mkdir((dir + "/shared").c_str(), 0755));
    ASSERT_TRUE(write_file_bytes(dir + "/shared/p.kprb", "RADIATION: 1\nVISIBILITY: 1\n"));
    // The link's target is relative, resolved from the link's own directory to dir/shared/p.kprb.
    ASSERT_EQ(0, symlink("shared/p.kprb", (dir + "/case.kprb").c_str()));
    std::string fault;
    ASSERT_EQ(0, calmor_problem_file_set_visibility(dir + "/case.kprb", 0, fault)) << fault;
    struct stat st;
    // lstat does not follow the link, so S_ISLNK fails if the rewrite put a regular file in the
    // link's place.
    ASSERT_EQ(0, lstat((dir + "/case.kprb").c_str(), &st));
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ("RADIATION: 1\nVISIBILITY: 0\n", read_file_bytes(dir + "/shared/p.kprb"));
    // The target's directory holds only p.kprb, so no temporary stayed beside the real file.
    EXPECT_EQ(std::vector<std::string>{"p.kprb"}, sorted_entries(dir + "/shared"));
}

/* Each setting that differs is named; equal records and different file names give "". */
TEST(CalmorProblemVisibility, DifferenceNamesTheSetting)
{
    // Each row names one setting changed by edit and the name calmor_problem_difference must
    // report; the captureless lambdas convert to the plain function pointer.
    struct Case {
        const char *name;
        void (*edit)(KFL_Problem &p);
        const char *expect;
    };
    static const Case cases[] = {
        {"file name only", [](KFL_Problem &p) { kfl_problem_set_file_name(p, "other"); }, ""},
        {"resolution", [](KFL_Problem &p) { kfl_problem_set_hc_resolution(p, 16); },
         "HC_RESOLUTION"},
        {"radiation", [](KFL_Problem &p) { kfl_problem_set_radiation(p, false); }, "RADIATION"},
        {"visibility", [](KFL_Problem &p) { kfl_problem_set_visibility(p, false); }, "VISIBILITY"},
        {"view-factor file", [](KFL_Problem &p) { kfl_problem_set_vf_file(p, "x"); }, "VF_FILE"},
        {"cval", [](KFL_Problem &p) { kfl_problem_set_cval(p, 1e-3); }, "CVAL"},
        {"gravity", [](KFL_Problem &p) { p.gravity[2] = 0.0; }, "gravity"},
        {"patch size", [](KFL_Problem &p) { p.patch_size[1] = 2.0; }, "patch_size"},
        {"group count", [](KFL_Problem &p) { kfl_problem_set_nb(p, 1); }, "the number of BODY groups"},
        {"face material", [](KFL_Problem &p) { p.face.material[1].name = "steel"; },
         "FACE_1: material"},
        {"face condition", [](KFL_Problem &p) { p.face.bc[0].condition.values[0] = 5.0; },
         "FACE_0: boundary condition"},
    };
    // The base has two face groups so that FACE_1 exists, radiation is on, and face 0 carries a
    // condition of type 1 whose first value the last row changes.
    KFL_Problem base = kfl_problem_init();
    kfl_problem_set_nf(base, 2);
    kfl_problem_set_radiation(base, true);
    KFL_BoundaryCondition bc;
    kfl_bc_set_type(bc, 1);
    kfl_problem_set_face_bc(base, 0, bc);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each row edits its own copy of base, so only that row's change separates the two
        // records.
        KFL_Problem other = kfl_problem_copy(base);
        c.edit(other);
        EXPECT_EQ(c.expect, calmor_problem_difference(base, other));
    }
}

namespace {

// One row: the problem's file name, VF_FILE as written, and the path the resolution must return.
struct PathCase {
    const char *name;
    const char *problem_file;
    const char *vf_file;
    const char *expect;
};

} // namespace

// Worked rows: runs/box.kprb with "vf" gives runs/vf.kvfm, the bare name taking the problem's
// directory and the .kvfm ending. "sub/vf.bin" keeps its own ending, a backslash becomes "/", both
// default names give the problem's stem as box.kvfm, and an absolute path is kept.
static const PathCase kPathCases[] = {
    {"default name beside the problem", "runs/box.kprb", "VIEW_FACTORS_DEFAULT_FILE",
     "runs/box.kvfm"},
    {"default name, problem in the working directory", "box.kprb", "VIEW_FACTORS_DEFAULT_FILE",
     "box.kvfm"},
    {"short default name", "runs/box.kprb", "vf_default", "runs/box.kvfm"},
    {"bare name goes beside the problem", "runs/box.kprb", "vf", "runs/vf.kvfm"},
    {"relative directory below the problem's", "runs/box.kprb", "sub/vf.bin", "runs/sub/vf.bin"},
    {"backslash directory", "runs/box.kprb", "sub\\vf", "runs/sub/vf.kvfm"},
    {"absolute path stays", "runs/box.kprb", "/data/vf.kvfm", "/data/vf.kvfm"},
    {"relative directory, problem in the working directory", "box.kprb", "sub/vf.kvfm",
     "sub/vf.kvfm"},
};

TEST(CalmorProblemVisibility, ViewFactorPathIsRelativeToTheProblemFile)
{
    for (const PathCase &c : kPathCases) {
        SCOPED_TRACE(c.name);
        KFL_Problem problem = kfl_problem_init();
        kfl_problem_set_file_name(problem, c.problem_file);
        kfl_problem_set_vf_file(problem, c.vf_file);
        EXPECT_EQ(c.expect, calmor_view_factor_path(problem));
        // Resolving leaves the stored VF_FILE as the user gave it; only the returned path is
        // resolved.
        EXPECT_EQ(c.vf_file, kfl_problem_get_vf_file(problem));
    }
}

