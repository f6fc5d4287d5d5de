/*
 * calmor_entry_test.cpp -- the program entry as a whole for its command-line outcomes
 * (standard output, standard error, exit code), the words the command line stores, the
 * box rows of the reports as exact text, and the process's end where the system refuses
 * one allocation of a run (through a helper program that refuses it,
 * calmor_refused_allocation_run).
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calmor_case_builders.h"
#include "calmor_command_line.h"
#include "calmor_entry.h"
#include "calmor_solver_files.h"
#include "capture.h"
#include "kfl_test_files.h"
#include "kfl_log.h"
#include "kfl_solver.h"

namespace {

// Reads an expected banner from the test data folder's kfl_banner directory; the test asserts that
// both banners it uses are non-empty, so a missing data file fails there rather than passing as a
// blank banner.
std::string banner(const char *file)
{
    return read_file_bytes(std::string(KLS_TEST_DATA_DIR) + "/kfl_banner/" + file);
}

// The single usage line, expected on standard output after "-h", after a call with no arguments,
// and from calmor_print_usage.
const std::string kUsage =
    " USAGE: calmor --kprb [kprb file] --kmsh [kmsh file] --kres [kres file]\n";

// What one call of calmor_main produced: its return value as the exit code, and the text captured
// from standard output and standard error.
struct RunResult {
    int code;
    std::string out;
    std::string err;
};

// Runs calmor_main in this process as the program would be run, with "calmor" as argv[0].
RunResult run_main(std::vector<std::string> args)
{
    args.insert(args.begin(), "calmor");
    // The argv pointers point into args, so they are taken only after the insert above, and args
    // is not changed again while calmor_main runs.
    std::vector<const char *> argv;
    for (const std::string &a : args)
        argv.push_back(a.c_str());
    // Sends the global log to the screen before each run, so banners and messages reach the
    // captured streams whatever an earlier test left the log set to.
    kfl_log_set_output(kfl_log_global(), KFL_OUTPUT_SCREEN);
    OutputCapture capture;
    const int code = calmor_main((int)argv.size(), argv.data());
    // Capture is stopped before the text is read, so everything the run wrote is in out() and
    // err().
    capture.stop();
    return {code, capture.out(), capture.err()};
}

TEST(CalmorEntry, CommandLineOutcomes)
{
    const std::string start = banner("calmor_start.txt");
    const std::string stop = banner("calmor_exit_0.txt");
    ASSERT_FALSE(start.empty());
    ASSERT_FALSE(stop.empty());
    struct Case {
        const char *name;
        std::vector<std::string> args;
        int code;
        std::string out;
        std::string err;
    };
    // The rows show how the words are read. Errors go to standard error and the banners to
    // standard output. A failing option ends the parse, so a later "-h" is never reached. The word
    // after "--link" is still examined, so "-v" prints the version. Unknown words are passed over.
    // An argument ending in a backslash is joined to the next with a space ("no\", "where\",
    // "r.kres" gives "no where r.kres"), but a backslash on the last argument is kept. An empty
    // argument is taken as the file name "".
    const Case cases[] = {
        {"no arguments", {}, 1, start + kUsage + stop, "ERROR: Calmor: no arguments\n"},
        {"help", {"-h"}, 0, start + kUsage + stop, ""},
        {"version", {"-v"}, 0, "1.1.0\n", ""},
        {"null", {"--null"}, 0, "", ""},
        {"missing value", {"--kres"}, 1, "",
         "ERROR: Calmor: option --kres\nERROR: Calmor: missing filename!!!\n"},
        {"missing kprj value", {"--kprj"}, 1, "",
         "ERROR: Calmor: option --kprj\nERROR: Calmor: missing filename!!!\n"},
        {"unreadable mesh", {"--kmsh", "nothere.kmsh"}, 1, "",
         "ERROR: Calmor: option --kmsh\n"
         "ERROR: Calmor: can not read the file \"nothere.kmsh\"\n"},
        {"help after a failing option", {"--kprb", "nothere.kprb", "-h"}, 1, "",
         "ERROR: Calmor: option --kprb\n"
         "ERROR: Calmor: can not read the file \"nothere.kprb\"\n"},
        {"link value is examined as a word", {"--link", "-v"}, 0, "1.1.0\n", ""},
        {"unknown words are skipped", {"--verbose", "foo", "-v"}, 0, "1.1.0\n", ""},
        {"backslash joins arguments", {"--kres", "no\\", "where\\", "r.kres"}, 1, "",
         "ERROR: Calmor: option --kres\n"
         "ERROR: Calmor: can not read the file \"no where r.kres\"\n"},
        {"a last backslash stays", {"--kres", "r.kres\\"}, 1, "",
         "ERROR: Calmor: option --kres\n"
         "ERROR: Calmor: can not read the file \"r.kres\\\"\n"},
        {"empty argument is not joined", {"--kmsh", "", "-v"}, 1, "",
         "ERROR: Calmor: option --kmsh\nERROR: Calmor: can not read the file \"\"\n"},
    };
    for (const Case &c : cases) {
        // Names the row in any failure message, since every row runs in one test.
        SCOPED_TRACE(c.name);
        const RunResult r = run_main(c.args);
        EXPECT_EQ(c.code, r.code);
        EXPECT_EQ(c.out, r.out);
        EXPECT_EQ(c.err, r.err);
    }
}

/* Parses the arguments into a fresh solver; returns the parse result. */
bool parse(KFL_Solver &solver, std::vector<std::string> args)
{
    // The argument list is held by value, so argv[0] can be prepended before the pointers are
    // taken, as in run_main above.
    args.insert(args.begin(), "calmor");
    std::vector<const char *> argv;
    for (const std::string &a : args)
        argv.push_back(a.c_str());
    // Only the command line is parsed; nothing is initialised or run, so the test can read the
    // names and flags the parse stored in the solver.
    return calmor_parse_command_line(solver, (int)argv.size(), argv.data());
}

TEST(CalmorEntry, CommandLineStoresNamesAndFlags)
{
    // The files are written with real content so that an option's check that it can read the file
    // succeeds; the unreadable-file rows of the outcomes test show such a check ending the parse.
    const std::string dir = make_temp_dir();
    const std::string p = dir + "/p.kprb", m = dir + "/m.kmsh", r = dir + "/r.kres",
                      spaced = dir + "/a b.kres";
    for (const std::string &f : {p, m, r, spaced})
        ASSERT_TRUE(write_file_bytes(f, "x\n"));
    struct Case {
        const char *name;
        std::vector<std::string> args;
        std::string problem, mesh, results, link;
        bool wait;
    };
    // "--kprj case" gives all three names from one base by adding the extensions, without reading
    // them, and ends the scan, so the "--wait_on_exit" after it stays unseen. For "--kres", the
    // last occurrence is the one kept. A trailing backslash joins dir + "/a" with "b.kres" into
    // the spaced path written above. "--link" sets the link name and turns on both link reading
    // and link writing.
    const Case cases[] = {
        {"three files", {"--kprb", p, "--kmsh", m, "--kres", r}, p, m, r, "", false},
        {"project base stops the scan", {"--kprj", "case", "--wait_on_exit"},
         "case.kprb", "case.kmsh", "case.kres", "", false},
        {"last name wins", {"--kres", spaced, "--kres", r}, "", "", r, "", false},
        {"joined path", {"--kres", dir + "/a\\", "b.kres"}, "", "", spaced, "", false},
        {"link and wait", {"--link", "l.klnk", "--wait_on_exit"}, "", "", "", "l.klnk", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh solver for each row, so no name or flag stored by one row carries over to the
        // next.
        KFL_Solver solver;
        OutputCapture capture;
        EXPECT_TRUE(parse(solver, c.args));
        capture.stop();
        // A successful parse prints nothing on either stream.
        EXPECT_EQ("", capture.out());
        EXPECT_EQ("", capture.err());
        EXPECT_EQ(c.problem, kfl_problem_get_file_name(solver.problem));
        EXPECT_EQ(c.mesh, solver.mesh.file_name);
        EXPECT_EQ(c.results, solver.results_file);
        EXPECT_EQ(c.link, solver.link_file);
        EXPECT_EQ(!c.link.empty(), solver.link_read);
        EXPECT_EQ(!c.link.empty(), solver.link_write);
        EXPECT_EQ(c.wait, solver.wait_on_exit);
        EXPECT_FALSE(solver.stop);
    }
}

TEST(CalmorEntry, BoxRowsAsExactText)
{
    const std::string t75(75, 't');
    struct Case {
        const char *name;
        void (*print)();
        std::string want;
    };
    // The box is 77 characters wide: a space, a bar, 74 inner characters and a closing bar.
    // "Results" at column 2 takes 3 + 7 characters and is followed by 66 spaces. At column 4, text
    // is cut to the 71 characters left before the bar. Centring "Problem information" (19
    // characters) in 74 leaves 55 spaces, split as 28 on the left and 27 on the right. A
    // 75-character text is cut to 74. A 90-character text takes the place of the left bar and is
    // cut to 75.
    const Case cases[] = {
        {"rule", [] { calmor_box_rule(77); },
         " +" + std::string(74, '-') + "+\n"},
        {"row at column 2", [] { calmor_box_row(77, 2, "Results"); },
         " | Results" + std::string(66, ' ') + "|\n"},
        {"empty row", [] { calmor_box_row(77, 2, ""); }, " |" + std::string(74, ' ') + "|\n"},
        {"text cut before the bar", [] { calmor_box_row(77, 4, std::string(100, 'x')); },
         " |   " + std::string(71, 'x') + "|\n"},
        {"centred", [] { calmor_box_centered_row(77, "Problem information"); },
         " |" + std::string(28, ' ') + "Problem information" + std::string(27, ' ') + "|\n"},
        {"centred 75 characters", [] { calmor_box_centered_row(77, std::string(75, 't')); },
         " |" + std::string(74, 't') + "|\n"},
        {"centred longer than the box", [] { calmor_box_centered_row(77, std::string(90, 'u')); },
         " " + std::string(75, 'u') + "|\n"},
    };
    kfl_log_set_output(kfl_log_global(), KFL_OUTPUT_SCREEN);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OutputCapture capture;
        c.print();
        capture.stop();
        EXPECT_EQ(c.want, capture.out());
        // Every kind of row comes out at the box width plus its newline, 78 bytes.
        EXPECT_EQ(77u + 1u, capture.out().size());
    }
}

TEST(CalmorEntry, VersionAndUsageLines)
{
    OutputCapture capture;
    calmor_print_version();
    calmor_print_usage();
    capture.stop();
    // The version and the usage line are each one line, printed in the order called and with no
    // banner.
    EXPECT_EQ("1.1.0\n" + kUsage, capture.out());
}

/* One allocation of a real run refused, as the system refuses one under a memory limit,
 * where it throws std::bad_alloc (a standard container's): the run ends with exit code 1
 * and the out-of-memory line last on standard error, and the case's files are as they
 * were (the results file not replaced, no temporary file left).  The helper runs what
 * calmor's main runs; the row that refuses nothing runs to its results. */
TEST(CalmorEntry, RefusedAllocationEndsWithTheOutOfMemoryLine)
{
    struct Case {
        const char *name;
        const char *text;    /* armed when a temporary file whose path holds it is made */
        const char *allowed; /* allocations let through before the refused one */
        bool refused;
    };
    // The first two rows arm the refusal on the results write of case "c": one at its first
    // allocation, one after 12 allocations have been let through. The last row's text is in no
    // path the run creates, so nothing is refused and the run must complete.
    static const Case kCases[] = {
        {"the results write's first allocation", ".c.kres.", "0", true},
        {"an allocation further into the results write", ".c.kres.", "12", true},
        {"nothing refused", "no such file", "0", false},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string dir = case_held_slab_dir();
        ASSERT_FALSE(dir.empty());
        // A snapshot keyed by file name, compared with one taken after the run, so a replaced
        // results file or a temporary file left behind shows up as a difference.
        const auto before = directory_files(dir);
        ProgramCall call;
        call.program = CALMOR_REFUSED_ALLOCATION_PROGRAM;
        // The helper takes the arming text and the allowed count first, then the calmor arguments;
        // here those are "--kprj c", run in the case directory.
        call.args = {c.text, c.allowed, "--kprj", "c"};
        call.dir = dir;
        call.env = {"CALMOR_THREADS=1"};
        const ProgramResult r = program_run(call);
        const auto after = directory_files(dir);
        if (!c.refused) {
            EXPECT_EQ(0, r.status) << r.err;
            // The completed run replaces c.kres, so its entry must differ between the two
            // snapshots.
            EXPECT_NE(before.at("c.kres"), after.at("c.kres"));
            continue;
        }
        // Signal 0 with status 1 means the process exited by itself with code 1 and was not
        // killed.
        EXPECT_EQ(0, r.signal) << r.err;
        EXPECT_EQ(1, r.status) << r.err;
        const std::string line = "ERROR: out of memory: cannot allocate the memory the run needs\n";
        ASSERT_GE(r.err.size(), line.size()) << r.err;
        // Only the end of standard error is compared, so the out-of-memory line must be the last
        // thing written there, whatever came before it.
        EXPECT_EQ(line, r.err.substr(r.err.size() - line.size())) << r.err;
        EXPECT_TRUE(before == after) << "the run left other files than it found";
        // A run that ends this way prints no exit banner on standard output.
        EXPECT_EQ(std::string::npos, r.out.find("has exited"));
    }
}

} // namespace
