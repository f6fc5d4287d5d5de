/*
 * kfl_results_check_test.cpp -- the strict check of a results file's numbers: a table of
 * files as a user may write or damage them, each with the exact fault or none, in the
 * role of the run's results file and of its restart file; and the files the project's
 * own writer makes, which pass in both roles.
 */
#include <gtest/gtest.h>

#include <string>

#include "capture.h"
#include "kfl_results.h"
#include "kfl_results_check.h"
#include "kfl_test_files.h"

namespace {

/* A computed heat-transfer file of three nodes with the temperature row only. */
const char kComputed[] =
    "!VERSION: 1.0.0\n"
    "# --== results ==--\n"
    "TYPE: 0\n"
    "COMPUTED: 1\n"
    "cvalues:\n"
    "1\n0\n0\n0\n0\n0\n"
    "TIMESTEP: 2\n"
    "TIME: 2.0e+01\n"
    "NTIMESTEPS: 2\n"
    "NODES: 3\n"
    "timesteps: 1\n"
    "2\n"
    "values:\n"
    "3.1e+02 -0.000000e+00 305\n";

/* kComputed with its first occurrence of from replaced by to. */
std::string computed_with(const std::string &from, const std::string &to)
{
    std::string text = kComputed;
    const size_t at = text.find(from);
    // When from is not found the text stays kComputed, which passes, so a mistyped from turns a
    // failing case into a passing one.
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// One file's text, the role it is checked in and the exact fault expected.
struct CheckCase {
    const char *name;
    std::string text;
    const char *role;
    const char *fault; /* empty: the file passes */
};

TEST(KflResultsCheck, NumbersOfEachKeyword)
{
    // Fault line numbers count kComputed's lines: TYPE 3, cvalues: 5, its six flags 6 to 11,
    // TIMESTEP 12, TIME 13, NTIMESTEPS 14, NODES 15, timesteps: 16 with its one step on 17,
    // values: 18 and the row 19; an inserted line shifts those after it. Only the first flag is 1
    // and NODES is 3, so values: takes 3 words, and the added 300 is a fourth.
    const CheckCase cases[] = {
        {"computed, as results", kComputed, "results", ""},
        {"computed, as restart", kComputed, "restart", ""},
        {"with \\r\\n line ends", crlf(kComputed), "restart", ""},
        {"empty", "", "restart", ""},
        {"no keyword at all", "hello world\n", "results",
         "the results file \"r.kres\", line 1: \"hello\" is no keyword, no comment and stands "
         "in front of the first keyword; begin a comment line with \"#\""},
        {"the record before a run", "TYPE: 0\nCOMPUTED: 0\ncvalues:\n1\n1\n", "results", ""},
        {"fewer flags than six", "cvalues:\n1\n0\n1\n", "results", ""},
        {"a unit word behind a scalar", computed_with("TIME: 2.0e+01", "TIME: 20 s"), "restart",
         ""},
        {"a type of 2.0 is an integer", computed_with("TYPE: 0", "TYPE: 2.0"), "results", ""},
        {"a comment line among the rows", computed_with("\nvalues:\n", "\nvalues:\n# row 1\n"),
         "restart", ""},
        {"a bad row word in a results file is not looked at",
         computed_with("305", "305K"), "results", ""},
        {"TYPE: not an integer", computed_with("TYPE: 0", "TYPE: O"), "results",
         "the results file \"r.kres\", line 3: TYPE: \"O\" is not an integer"},
        {"COMPUTED: without a value", computed_with("COMPUTED: 1", "COMPUTED:"), "results",
         "the results file \"r.kres\", line 4: COMPUTED: has no value"},
        {"a flag of 0.5", computed_with("1\n0\n0\n", "1\n0.5\n0\n"), "results",
         "the results file \"r.kres\", line 7: cvalues: \"0.5\" is not an integer"},
        {"two flags on one line", computed_with("cvalues:\n1\n", "cvalues:\n1 1\n"), "results",
         "the results file \"r.kres\", line 6: cvalues: \"1\" is followed by a second number "
         "\"1\" on its line; write one value a line"},
        {"TIMESTEP: a number with a comma", computed_with("TIMESTEP: 2", "TIMESTEP: 2,0"),
         "restart", "the restart file \"r.kres\", line 12: TIMESTEP: \"2,0\" is not an integer"},
        {"TIME: a unit glued on", computed_with("TIME: 2.0e+01", "TIME: 20s"), "restart",
         "the restart file \"r.kres\", line 13: TIME: \"20s\" is not a number"},
        {"TIME: not finite", computed_with("TIME: 2.0e+01", "TIME: inf"), "results",
         "the results file \"r.kres\", line 13: TIME: \"inf\" is not a number"},
        {"NTIMESTEPS: beyond int", computed_with("NTIMESTEPS: 2", "NTIMESTEPS: 3e9"), "results",
         "the results file \"r.kres\", line 14: NTIMESTEPS: \"3e9\" is not an integer"},
        {"NODES: negative is still an integer", computed_with("NODES: 3", "NODES: -3"),
         "results", ""},
        {"a step number that does not read", computed_with("\n2\nvalues:", "\n2x\nvalues:"),
         "results", "the results file \"r.kres\", line 17: timesteps: \"2x\" is not an integer"},
        {"a line beyond NTIMESTEPS steps",
         computed_with("\n2\nvalues:", "\n2\nx\nvalues:"), "results",
         "the results file \"r.kres\", line 18: \"x\" is no keyword, no comment and no value of "
         "timesteps: (line 16), which takes 2 values; begin a comment line with \"#\""},
        {"no NTIMESTEPS: no step is taken", "COMPUTED: 1\ntimesteps: x\n", "results",
         "the results file \"r.kres\", line 2: \"x\" is no keyword, no comment and no value of "
         "timesteps: (line 2), which takes 0 values; begin a comment line with \"#\""},
        {"a flag beyond the type's variables",
         computed_with("1\n0\n0\n0\n0\n0\n", "1\n0\n0\n0\n0\n0\n0\n"), "results",
         "the results file \"r.kres\", line 12: \"0\" is no keyword, no comment and no value of "
         "cvalues: (line 5), which takes 6 values; begin a comment line with \"#\""},
        {"a value beyond the flagged rows", computed_with("305\n", "305\n300\n"), "restart",
         "the restart file \"r.kres\", line 20: \"300\" is no keyword, no comment and no value "
         "of values: (line 18), which takes 3 values; begin a comment line with \"#\""},
        {"a keyword apart from its colon", computed_with("cvalues:", "cvalues :"), "results",
         "the results file \"r.kres\", line 5: \"cvalues\" is no keyword; write \"cvalues:\", "
         "the colon right behind the keyword and a blank behind the colon"},
        {"a keyword joined to its value", computed_with("TYPE: 0", "TYPE:0"), "results",
         "the results file \"r.kres\", line 3: \"TYPE:0\" is no keyword; write \"TYPE: 0\", "
         "the colon right behind the keyword and a blank behind the colon"},
        {"a type of 0.0 is 0", computed_with("TYPE: 0", "TYPE: 0.0"), "results", ""},
        {"a comment line behind cvalues:", computed_with("cvalues:\n", "cvalues:\n# flags\n"),
         "results", ""},
        {"a tab-indented comment among the flags", computed_with("1\n0\n", "1\n\t# c\n0\n"),
         "restart", ""},
        {"a byte-order mark at the start", "\xEF\xBB\xBF" + std::string(kComputed), "restart", ""},
        {"a byte-order mark before a keyword", computed_with("TIME:", "\xEF\xBB\xBFTIME:"),
         "restart", "the restart file \"r.kres\", line 13: a byte-order mark (U+FEFF, the bytes "
         "EF BB BF) stands in the line; remove it (a file may begin with one, nowhere else)"},
        {"a no-break space in a temperature", computed_with("305", "305\xC2\xA0"), "restart",
         "the restart file \"r.kres\", line 19: values: \"305\xC2\xA0\" is not a number; it holds "
         "U+00A0 (a no-break space): write a plain blank between words and none inside a "
         "number"},
        {"a row word that is no number", computed_with("305", "305K"), "restart",
         "the restart file \"r.kres\", line 19: values: \"305K\" is not a number"},
        {"a row word on the keyword's line", computed_with("\nvalues:\n", "\nvalues: nan\n"),
         "restart", "the restart file \"r.kres\", line 18: values: \"nan\" is not a number"},
        {"a row word after a comment line", computed_with("values:\n3.1e+02", "values:\n#\n3,1"),
         "restart", "the restart file \"r.kres\", line 20: values: \"3,1\" is not a number"},
    };
    for (const CheckCase &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = make_temp_dir();
        // Each case gets a fresh directory, so a file written by one case is never read by
        // another.
        ASSERT_TRUE(write_file_bytes(dir + "/r.kres", c.text));
        /* Named as the user gave it: relative to the working directory. */
        char cwd[4096];
        ASSERT_NE(nullptr, getcwd(cwd, sizeof cwd));
        ASSERT_EQ(0, chdir(dir.c_str()));
        // The fault starts as "untouched" to show that a passing check leaves it alone and a
        // failing one replaces it entirely.
        std::string fault = "untouched";
        // In the results role the row words are not read as numbers, so "305K" passes there but
        // fails in the restart role.
        const bool passed = kfl_results_check_file(c.role, "r.kres", fault);
        ASSERT_EQ(0, chdir(cwd));
        // An empty expected fault means the file must pass.
        EXPECT_EQ(c.fault[0] == '\0', passed);
        EXPECT_EQ(passed ? std::string("untouched") : std::string(c.fault), fault);
    }
}

/* A file that is not there passes: its reader says that it cannot be read. */
TEST(KflResultsCheck, FileThatIsNotThereIsLeftToTheReader)
{
    std::string fault;
    EXPECT_TRUE(kfl_results_check_file("restart", make_temp_dir() + "/none.kres", fault));
    EXPECT_EQ("", fault);
}

/* Whatever the project's writer makes passes in both roles: a record before a run and
 * the results of one, every row flagged, of 1,000 nodes. */
TEST(KflResultsCheck, WrittenFilesPass)
{
    const std::string dir = make_temp_dir();
    KFL_Results before;
    // A default KFL_Results, never computed, is written as the record before a run; the writer is
    // expected to return 1.
    ASSERT_EQ(1, kfl_results_write(before, dir + "/before.kres"));
    KFL_Results after;
    kfl_results_set_computed(after, true);
    kfl_results_set_nnodes(after, 1000);
    KGL_Vector values(1000);
    // Values climb by 0.125 from 300, so node 8 holds 301.0, giving the check many different
    // decimals to read back.
    for (int i = 0; i < values.count; i++)
        values[i] = 300.0 + 0.125 * i - (i % 7 == 0 ? 1e-300 : 0.0);
    for (int code : {1, 3, 4, 5, 7, 8})
        kfl_results_set_values(after, code, values);
    ASSERT_EQ(1, kfl_results_write(after, dir + "/after.kres"));
    // Two roles times two files make four checks, each printing the fault text if it fails.
    for (const char *role : {"results", "restart"})
        for (const char *name : {"/before.kres", "/after.kres"}) {
            SCOPED_TRACE(std::string(role) + name);
            std::string fault;
            EXPECT_TRUE(kfl_results_check_file(role, dir + name, fault)) << fault;
        }
}

} // namespace
