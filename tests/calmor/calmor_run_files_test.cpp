/*
 * calmor_run_files_test.cpp -- a run whose output paths name one of its inputs ends
 * with exit code 1, one line naming both roles, and every file as it was; files that a
 * run reads and rewrites by design (results continued in place, the link file) run.
 */
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "calmor_case_builders.h"
#include "capture.h"
#include "kfl_test_files.h"

namespace {

struct ClashCase {
    const char *name;
    const char *mesh;    /* the mesh's file name, the problem is c.kprb */
    std::vector<std::string> extra; /* arguments behind --kprb c.kprb --kmsh <mesh> */
    bool log_write;
    const char *restart_file; /* "" for no restart */
    const char *vf_file;      /* "" for no radiation */
    const char *says;         /* the error line; "" for a run that goes through */
};

const ClashCase kClashCases[] = {
    {"link over the mesh", "c.kmsh", {"--kres", "c.kres", "--link", "c.kmsh"}, false, "", "",
     "Calmor: the link file \"c.kmsh\" is the run's mesh file \"c.kmsh\"; give each its own "
     "file\n"},
    {"link over the problem", "c.kmsh", {"--kres", "c.kres", "--link", "c.kprb"}, false, "", "",
     "Calmor: the link file \"c.kprb\" is the run's problem file \"c.kprb\"; give each its "
     "own file\n"},
    {"link over the results", "c.kmsh", {"--kres", "c.kres", "--link", "./c.kres"}, false, "", "",
     "Calmor: the link file \"./c.kres\" is the run's results file \"c.kres\"; give each its "
     "own file\n"},
    {"results over the mesh", "c.kmsh", {"--kres", "sub/../c.kmsh"}, false, "", "",
     "Calmor: the results file \"sub/../c.kmsh\" is the run's mesh file \"c.kmsh\"; give "
     "each its own file\n"},
    {"results over the problem", "c.kmsh", {"--kres", "c.kprb"}, false, "", "",
     "Calmor: the results file \"c.kprb\" is the run's problem file \"c.kprb\"; give each "
     "its own file\n"},
    {"log over the mesh", "r.klog", {"--kres", "r.kres"}, true, "", "",
     "Calmor: the log file \"r.klog\" is the run's mesh file \"r.klog\"; give each its own "
     "file\n"},
    {"log over the results", "c.kmsh", {"--kres", "c.klog"}, true, "", "",
     "Calmor: the log file \"c.klog\" is the run's results file \"c.klog\"; give each its "
     "own file\n"},
    {"link over the restart file", "c.kmsh", {"--kres", "c.kres", "--link", "old.kres"}, false,
     "old.kres", "",
     "Calmor: the link file \"old.kres\" is the run's restart file \"old.kres\"; give each "
     "its own file\n"},
    {"link through a symbolic link to the mesh", "c.kmsh",
     {"--kres", "c.kres", "--link", "to_mesh"}, false, "", "",
     "Calmor: the link file \"to_mesh\" is the run's mesh file \"c.kmsh\"; give each its own "
     "file\n"},
    {"results continue the restart file in place", "c.kmsh", {"--kres", "c.kres"}, false,
     "c.kres", "", ""},
    {"link read and written", "c.kmsh", {"--kres", "c.kres", "--link", "c.klnk"}, false, "", "",
     ""},
    {"link through a dangling link to the log", "c.kmsh",
     {"--kres", "r.kres", "--link", "to_log"}, true, "", "",
     "Calmor: the log file \"r.klog\" is the run's link file \"to_log\"; give each its own "
     "file\n"},
    {"view factors through a dangling link to the log", "c.kmsh", {"--kres", "r.kres"}, true, "",
     "to_log.kvfm",
     "Calmor: the view-factor file \"to_log.kvfm\" is the run's log file \"r.klog\"; give each "
     "its own file\n"},
};

} // namespace

TEST(CalmorRunFiles, OutputNamingAnInputIsRefused)
{
    for (const ClashCase &c : kClashCases) {
        SCOPED_TRACE(c.name);
        const std::string dir = make_temp_dir();
        ASSERT_EQ(0, mkdir((dir + "/sub").c_str(), 0755));
        CaseHeldSlab slab = case_held_slab(2, 1, 1, 300.0, 400.0);
        ASSERT_TRUE(case_write(dir, "c", slab.mesh, slab.problem));
        /* A results file of this mesh to restart from, under both names. */
        ASSERT_EQ(0, case_run(CALMOR_PROGRAM, {"--kprj", "c"}, dir).exit_code);
        /* --kres takes an existing file only. */
        for (const char *name : {"old.kres", "r.kres", "c.klog"})
            ASSERT_TRUE(write_file_bytes(dir + "/" + name, read_file_bytes(dir + "/c.kres")));
        kfl_problem_set_log_write(slab.problem, c.log_write);
        kfl_problem_set_restart(slab.problem, c.restart_file[0] != '\0');
        kfl_problem_set_restart_file(slab.problem, c.restart_file);
        if (c.vf_file[0] != '\0') {
            kfl_problem_set_radiation(slab.problem, true);
            kfl_problem_set_vf_file(slab.problem, c.vf_file);
        }
        ASSERT_EQ(0, kfl_problem_write(slab.problem));
        if (std::string(c.mesh) != "c.kmsh") {
            ASSERT_EQ(0, rename((dir + "/c.kmsh").c_str(), (dir + "/" + c.mesh).c_str()));
        }
        ASSERT_EQ(0, symlink("c.kmsh", (dir + "/to_mesh").c_str()));
        /* Links to the log file that no run has written yet. */
        ASSERT_EQ(0, symlink("r.klog", (dir + "/to_log").c_str()));
        ASSERT_EQ(0, symlink("r.klog", (dir + "/to_log.kvfm").c_str()));
        const auto before = directory_files(dir);

        std::vector<std::string> args = {"--kprb", "c.kprb", "--kmsh", c.mesh};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const ProgramRun run = case_run(CALMOR_PROGRAM, args, dir);
        if (c.says[0] == '\0') {
            EXPECT_EQ(0, run.exit_code) << run.out << run.err;
            EXPECT_EQ(std::string::npos, run.out.find("is the run's")) << run.out;
            continue;
        }
        EXPECT_EQ(1, run.exit_code);
        /* The banner, then the one error line. */
        const std::string all = run.out + run.err;
        const std::string says = c.says;
        EXPECT_EQ(says, all.substr(all.size() - std::min(all.size(), says.size()))) << all;
        EXPECT_EQ(all.find("Calmor: "), all.size() - says.size()) << all;
        EXPECT_EQ(before, directory_files(dir));
    }
}
