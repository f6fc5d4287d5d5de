/*
 * calmor_problem_visibility_test.cpp -- the VISIBILITY edit keeps the user's problem
 * file as written and agrees with the problem reader; the view-factor path resolution
 * and the same-file test.
 */
#include <string>

#include <gtest/gtest.h>

#include "calmor_problem_visibility.h"
#include "capture.h"
#include "kfl_problem.h"
#include "kfl_problem_kprb.h"
#include "kfl_test_files.h"

struct VisibilityCase {
    const char *name;
    const char *text;
    const char *expect;
};

static const VisibilityCase kVisibilityCases[] = {
    {"value on the keyword line", "RADIATION: 1\nVISIBILITY: 1\nHC_RESOLUTION: 200\n",
     "RADIATION: 1\nVISIBILITY: 0\nHC_RESOLUTION: 200\n"},
    {"value behind a comment line and blanks",
     "# set up\nVISIBILITY:   # recompute?\n\n   1   # yes\nCVAL: 1.00000000001e-7\n",
     "# set up\nVISIBILITY:   # recompute?\n\n   0   # yes\nCVAL: 1.00000000001e-7\n"},
    {"signed value with trailing letters keeps the letters", "VISIBILITY: +1xyz\n",
     "VISIBILITY: 0xyz\n"},
    {"word that is no number is replaced whole", "VISIBILITY: yes please\n",
     "VISIBILITY: 0 please\n"},
    {"keyword at the end of the file", "RADIATION: 1\nVISIBILITY:", "RADIATION: 1\nVISIBILITY: 0"},
    {"absent keyword goes behind the RADIATION line", "A: 1\nRADIATION: 1 # on\nB: 2\n",
     "A: 1\nRADIATION: 1 # on\nVISIBILITY: 0\nB: 2\n"},
    {"absent keyword, \\r\\n line ends", "RADIATION: 1\r\nB: 2\r\n",
     "RADIATION: 1\r\nVISIBILITY: 0\r\nB: 2\r\n"},
    {"absent keyword and no RADIATION line, no final line end", "B: 2",
     "B: 2\nVISIBILITY: 0\n"},
    {"only the first keyword changes", "VISIBILITY: 1\nVISIBILITY: 1\n",
     "VISIBILITY: 0\nVISIBILITY: 1\n"},
    {"a longer keyword is another word", "XVISIBILITY: 1\nVISIBILITY: 10\n",
     "XVISIBILITY: 1\nVISIBILITY: 0\n"},
};

TEST(CalmorProblemVisibility, EditChangesOnlyTheValueTheReaderReads)
{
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
    ASSERT_TRUE(write_file_bytes(path, before));

    ASSERT_EQ(0, calmor_problem_file_set_visibility(path, 0));
    const std::string after = read_file_bytes(path);
    EXPECT_EQ(calmor_problem_text_set_visibility(before, 0), after);
    EXPECT_EQ(before.size(), after.size());
    EXPECT_EQ(1, entries_in(dir));

    KFL_Problem back = kfl_problem_init();
    kfl_problem_set_file_name(back, path);
    ASSERT_EQ(0, kfl_problem_read(back));
    EXPECT_FALSE(kfl_problem_get_visibility(back));
    EXPECT_TRUE(kfl_problem_get_radiation(back));
    EXPECT_EQ(1.23456789012e-7, kfl_problem_get_cval(back));
    EXPECT_EQ("sub/vf.kvfm", kfl_problem_get_vf_file(back));

    EXPECT_EQ(2, calmor_problem_file_set_visibility(dir + "/missing.kprb", 0));
    EXPECT_EQ(1, entries_in(dir));
}

struct PathCase {
    const char *name;
    const char *problem_file;
    const char *vf_file;
    const char *expect;
};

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
        EXPECT_EQ(c.vf_file, kfl_problem_get_vf_file(problem));
    }
}

TEST(CalmorProblemVisibility, SameFileSeesThroughSpellings)
{
    const std::string dir = make_temp_dir();
    ASSERT_TRUE(write_file_bytes(dir + "/a.kprb", "x"));
    EXPECT_TRUE(calmor_same_file(dir + "/a.kprb", dir + "/./sub/../a.kprb"));
    EXPECT_TRUE(calmor_same_file(dir + "/new.kvfm", dir + "//new.kvfm"));
    EXPECT_FALSE(calmor_same_file(dir + "/a.kprb", dir + "/a.kvfm"));
    EXPECT_FALSE(calmor_same_file("", ""));
}
