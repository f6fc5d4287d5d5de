/*
 * ostrel_command_line_test.cpp -- the viewer run as a child process without a display:
 * its command lines with their exact output and exit codes (a start-up that goes on ends
 * where it needs the display), and what its start-up creates below the home directory.  Every run has a temporary HOME and working
 * directory.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/stat.h>

#include "capture.h"
#include "kfl_banner.h"
#include "kfl_test_files.h"
#include "kvfm_count_faults.h"
#include "ostrel_command_line.h"
#include "ostrel_test_support.h"

namespace {

const std::vector<double> kSquare = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
const std::vector<int> kSquareFaces = {0, 1, 2, 0, 2, 3};

/* A two-patch matrix of the square's two faces. */
std::string square_kvfm()
{
    return KvfmBytes().i32(2).i32(0).i32(0).i32(2).i32(0).i32(1).data;
}

std::string start_banner()
{
    OutputCapture capture;
    kfl_print_start_banner(76, "Ostrel", "1.1.0", "View-Factor viewer");
    return capture.out();
}

/* What a start-up that goes on prints before it needs the display. */
std::string normal_run()
{
    return start_banner();
}

/* Without a display a start-up that goes on ends there. */
const char *const kNoDisplay = "Ostrel: cannot open the display.\n";
const int kNoDisplayStatus = 1;

/* A working directory with a good mesh and matrix, their pair with a blank in the base
 * name, a mesh with a member beyond its faces, a text that is not a mesh, the solver's
 * log, a malformed matrix and a directory. */
std::string prepared_dir()
{
    const std::string dir = make_temp_dir();
    write_mesh_file(dir + "/sq.kmsh", kSquare, kSquareFaces, {{0, 1}});
    write_file_bytes(dir + "/sq.kvfm", square_kvfm());
    write_mesh_file(dir + "/a b.kmsh", kSquare, kSquareFaces, {{0, 1}});
    write_file_bytes(dir + "/a b.kvfm", square_kvfm());
    write_file_bytes(dir + "/only.kvfm", square_kvfm());
    write_mesh_file(dir + "/bad.kmsh", kSquare, kSquareFaces, {{0, 7}});
    write_file_bytes(dir + "/bad.kvfm", KvfmBytes().i32(1).i32(3).data);
    write_file_bytes(dir + "/text.kmsh", "this is not a mesh\n");
    write_file_bytes(dir + "/plate.klog", read_file_bytes(KLS_TEST_DATA_DIR "/kfl_mesh/plate.klog"));
    mkdir((dir + "/folder").c_str(), 0755);
    return dir;
}

std::string unknown(const std::string &arg)
{
    return "Unknown option: \"" + arg + "\"\n\n";
}

std::string cannot_read(const std::string &name)
{
    return "ERROR: OSTREL: can not read the file \"" + name + "\"\n";
}

} /* namespace */

namespace {

struct CommandCase {
    const char *name;
    std::vector<std::string> args;
    std::string out;
    std::string err;    /* exact, or the first line when err_prefix */
    bool err_prefix;
    int status;
};

} // namespace

TEST(OstrelCommandLine, CommandLines)
{
    const std::string help = read_file_bytes(KLS_TEST_DATA_DIR "/ostrel/help.txt");
    ASSERT_FALSE(help.empty());
    const std::string missing = "ERROR: OSTREL: missing filename!!!\n";
    const CommandCase cases[] = {
        {"no arguments", {}, normal_run(),
         kNoDisplay, false, kNoDisplayStatus},
        {"--version", {"--version"}, "1.1.0\n", "", false, 1},
        {"-v", {"-v"}, "1.1.0\n", "", false, 1},
        {"--help", {"--help"}, help, "", false, 1},
        {"-h", {"-h"}, help, "", false, 1},
        {"-?", {"-?"}, help, "", false, 1},
        {"version after a mesh ends before loading", {"--kmsh", "sq.kmsh", "--version"},
         "1.1.0\n", "", false, 1},
        {"unknown options go on", {"--bogus", "a%b", "-x"},
         unknown("--bogus") + unknown("a b") + unknown("-x") + normal_run(), kNoDisplay, false,
         kNoDisplayStatus},
        {"--home without a value is unknown", {"--home"}, unknown("--home") + normal_run(),
         kNoDisplay, false, kNoDisplayStatus},
        {"--dat-dir without a value is unknown", {"--dat-dir"},
         unknown("--dat-dir") + normal_run(), kNoDisplay, false, kNoDisplayStatus},
        {"mesh and matrix", {"--kvfm", "sq.kvfm", "--kmsh", "sq.kmsh"}, normal_run(),
         kNoDisplay, false, kNoDisplayStatus},
        {"matrix alone", {"--kvfm", "only.kvfm"}, normal_run(),
         kNoDisplay, false, kNoDisplayStatus},
        {"% stands for a blank", {"--kmsh", "a%b.kmsh"}, normal_run(),
         kNoDisplay, false, kNoDisplayStatus},
        {"project with a blank", {"--kprj", "a%b"}, normal_run(),
         kNoDisplay, false, kNoDisplayStatus},
        {"project without its mesh", {"--kprj", "only"}, "", cannot_read("only.kmsh"), false, 1},
        {"project without either names the matrix", {"--kprj", "none"}, "",
         cannot_read("none.kvfm"), false, 1},
        {"missing mesh name", {"--kmsh"}, "", missing, false, 1},
        {"missing matrix name after a mesh", {"--kmsh", "sq.kmsh", "--kvfm"}, "", missing, false, 1},
        {"missing project name", {"--kprj"}, "", missing, false, 1},
        {"mesh that does not exist", {"--kmsh", "none.kmsh"}, "", cannot_read("none.kmsh"),
         false, 1},
        {"directory is not a file", {"--kmsh", "folder"}, "", cannot_read("folder"), false, 1},
        {"unreadable file stops before later options", {"--kvfm", "none.kvfm", "--bogus"}, "",
         cannot_read("none.kvfm"), false, 1},
        {"mesh with a member beyond its faces", {"--kmsh", "bad.kmsh"}, "",
         cannot_read("bad.kmsh"), true, 1},
        {"a file that is not a mesh", {"--kvfm", "sq.kvfm", "--kmsh", "text.kmsh"}, "",
         cannot_read("text.kmsh"), true, 1},
        {"the solver's log as the mesh", {"--kmsh", "plate.klog"}, "", cannot_read("plate.klog"),
         true, 1},
        {"malformed matrix", {"--kvfm", "bad.kvfm", "--kmsh", "sq.kmsh"}, "",
         cannot_read("bad.kvfm"), true, 1},
        {"a mesh as the matrix", {"--kvfm", "sq.kmsh", "--kmsh", "sq.kmsh"}, "",
         cannot_read("sq.kmsh") + "ERROR: OSTREL: sq.kmsh: not a view-factor file (or a "
                                  "damaged one): patch count 1380275745 exceeds what the file "
                                  "holds\n",
         false, 1},
        {"the solver's log as the matrix", {"--kvfm", "plate.klog"}, "",
         cannot_read("plate.klog") + "ERROR: OSTREL: plate.klog: not a view-factor file (or a "
                                     "damaged one): patch count 1953066569 exceeds what the "
                                     "file holds\n",
         false, 1},
    };
    for (const CommandCase &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = prepared_dir();
        const ChildRun run = run_child(OSTREL_BINARY, c.args, dir, dir);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, c.out);
        if (c.err_prefix) {
            /* The "can not read" line, then one line with the reason. */
            ASSERT_EQ(run.err.substr(0, c.err.size()), c.err);
            const std::string reason = run.err.substr(c.err.size());
            EXPECT_EQ(reason.substr(0, 15), "ERROR: OSTREL: ");
            EXPECT_GT(reason.size(), 16u);
            EXPECT_EQ(reason.find('\n'), reason.size() - 1);
        } else {
            EXPECT_EQ(run.err, c.err);
        }
        if (c.err != kNoDisplay) {
            EXPECT_EQ(sorted_entries(dir + "/.orvix").size(), 0u) << "no start-up after an end";
        }
    }
}

/* Every count fault of a view-factor file (kvfm_count_faults.h, one table with calmor's
 * test) ends the viewer with the fault in one form; a patch count above a mesh's faces
 * is no fault of a matrix loaded alone, and the start-up goes on. */
TEST(OstrelCommandLine, CountFaultsOfTheViewFactorFileHaveOneForm)
{
    for (const KvfmCountFault &c : kvfm_count_faults()) {
        SCOPED_TRACE(c.name);
        const std::string dir = make_temp_dir();
        ASSERT_TRUE(write_file_bytes(dir + "/count.kvfm", c.bytes));
        const ChildRun run = run_child(OSTREL_BINARY, {"--kvfm", "count.kvfm"}, dir, dir);
        if (c.mesh_bound) {
            EXPECT_EQ(run.status, kNoDisplayStatus);
            EXPECT_EQ(run.out, normal_run());
            EXPECT_EQ(run.err, kNoDisplay);
            continue;
        }
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, cannot_read("count.kvfm") + "ERROR: OSTREL: count.kvfm: " + c.fault +
                               "\n");
    }
}

TEST(OstrelCommandLine, StartUpPreparesTheHomeDirectories)
{
    /* The environment's home. */
    const std::string home = make_temp_dir();
    ChildRun run = run_child(OSTREL_BINARY, {}, home, home);
    EXPECT_EQ(run.status, kNoDisplayStatus);
    EXPECT_EQ(sorted_entries(home), (std::vector<std::string>{".orvix", "data"}));
    EXPECT_EQ(sorted_entries(home + "/.orvix"), (std::vector<std::string>{"ostrel.kprp"}));
    EXPECT_NE(read_file_bytes(home + "/.orvix/ostrel.kprp").find("DDIR: " + home + "/data\n"),
              std::string::npos);

    /* A home and a data directory with a blank given on the command line. */
    const std::string env_home = make_temp_dir();
    const std::string given = make_temp_dir();
    run = run_child(OSTREL_BINARY, {"--home", given, "--dat-dir", given + "/my%data"}, given,
                    env_home);
    EXPECT_EQ(run.status, kNoDisplayStatus) << run.err;
    EXPECT_EQ(sorted_entries(env_home).size(), 0u);
    EXPECT_EQ(sorted_entries(given), (std::vector<std::string>{".orvix", "my data"}));
    EXPECT_NE(read_file_bytes(given + "/.orvix/ostrel.kprp").find("DDIR: " + given + "/my%data\n"),
              std::string::npos);

    /* The existing property file is read, not replaced. */
    write_file_bytes(home + "/.orvix/ostrel.kprp", "LIGHT: 0\n");
    run = run_child(OSTREL_BINARY, {}, home, home);
    EXPECT_EQ(run.status, kNoDisplayStatus);
    EXPECT_EQ(read_file_bytes(home + "/.orvix/ostrel.kprp"), "LIGHT: 0\n");
}

TEST(OstrelCommandLine, UnusableHomeEndsWithMinusOne)
{
    const std::string dir = make_temp_dir();
    ASSERT_TRUE(write_file_bytes(dir + "/plain", "a file, not a directory"));
    const ChildRun run = run_child(OSTREL_BINARY, {}, dir, dir + "/plain");
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.out, start_banner());
    /* Without a display the error goes to standard error. */
    EXPECT_EQ(run.err, std::string(kNoDisplay) +
                           "Can not run Ostrel !!!\nORVIX_HOME_DIR error\nCan not access "
                           "directory:\n" + dir + "/plain/.orvix\n");
}

TEST(OstrelCommandLine, HelpInProcess)
{
    OutputCapture capture;
    ostrel_print_help();
    capture.stop();
    EXPECT_EQ(capture.out(), read_file_bytes(KLS_TEST_DATA_DIR "/ostrel/help.txt"));
}
