/*
 * calmor_initialize_test.cpp -- initialisation of a run: every failure with its message
 * and exit code 1, the log file beside the results file, the write list, initial
 * values and the link file check.  Cases are written through the project's writers
 * into temporary directories.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "calmor_case_builders.h"
#include "calmor_entry.h"
#include "capture.h"
#include "kfl_link.h"
#include "kfl_log.h"
#include "kfl_solver.h"
#include "kfl_test_files.h"

namespace {

std::string replace_all(std::string text, const std::string &from, const std::string &to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

/* A steady slab of 2 x 1 x 1 cells held at 300 K on the left and 400 K on the right. */
struct SlabCase {
    CaseMesh shape = case_slab(2, 1, 1, 2.0, 1.0, 1.0);
    KFL_Mesh mesh;
    KFL_Problem problem;
    KFL_Results results;

    SlabCase() { rebuild(); }
    void rebuild()
    {
        mesh = case_build_mesh(shape);
        problem = case_problem(mesh);
        case_set_solid(problem, 'b', 0, 1.0);
        case_set_temperature(problem, 'f', 0, 300.0);
        case_set_temperature(problem, 'f', 1, 400.0);
    }
};

int run_main(const std::vector<std::string> &args, std::string &out, std::string &err)
{
    std::vector<const char *> argv{"calmor"};
    for (const std::string &a : args)
        argv.push_back(a.c_str());
    OutputCapture capture;
    const int code = calmor_main((int)argv.size(), argv.data());
    capture.stop();
    kfl_log_set_output(kfl_log_global(), KFL_OUTPUT_SCREEN);
    out = capture.out();
    err = capture.err();
    return code;
}

TEST(CalmorInitialize, FailuresEndTheRunWithTheirMessage)
{
    struct Case {
        const char *name;
        std::function<void(SlabCase &)> edit;      /* before the files are written */
        std::function<void(const std::string &)> after; /* on the written files */
        const char *base;                           /* --kprj base under the directory */
        std::string message;                        /* "@" is the directory */
    };
    const Case cases[] = {
        {"problem file missing", nullptr, nullptr, "none",
         "Calmor: can not read the problem file \"@/none.kprb\"\n"},
        {"mesh file missing", nullptr,
         [](const std::string &d) { std::remove((d + "/c.kmsh").c_str()); }, "c",
         "Calmor: can not read the mesh file \"@/c.kmsh\"\n"},
        {"mesh file malformed", nullptr,
         [](const std::string &d) { write_file_bytes(d + "/c.kmsh", "NODES: -2 3\n"); },
         "c", "Calmor: the mesh file \"@/c.kmsh\" is not valid: "},
        {"problem file malformed", nullptr,
         [](const std::string &d) {
             const std::string t = read_file_bytes(d + "/c.kprb");
             write_file_bytes(d + "/c.kprb", replace_all(t, "NB: 1", "NB: -1"));
         },
         "c", "Calmor: the problem file \"@/c.kprb\" is not valid: "},
        {"group counts differ", [](SlabCase &s) { kfl_problem_set_nf(s.problem, 3); }, nullptr,
         "c",
         "Calmor: data in files do not match !!!\n"
         "Calmor: the problem file \"@/c.kprb\" has 3 face groups, the mesh file "
         "\"@/c.kmsh\" has 2\n"},
        {"negative thickness",
         [](SlabCase &s) { s.shape.face_groups[0].section = -1.0; s.rebuild(); }, nullptr, "c",
         "Calmor: the mesh file \"@/c.kmsh\" is not valid: group \"left\" has the "
         "thickness -1\n"},
        {"negative cross-section",
         [](SlabCase &s) {
             s.shape.lines = {0, 1};
             s.shape.line_groups.push_back({"bar", {0}, -2.0});
             s.rebuild();
         },
         nullptr, "c",
         "Calmor: the mesh file \"@/c.kmsh\" is not valid: group \"bar\" has the "
         "cross-section area -2\n"},
        {"zero-length line",
         [](SlabCase &s) {
             s.shape.lines = {0, 1, 3, 3};
             s.shape.line_groups.push_back({"bar", {0, 1}, 1.0});
             s.rebuild();
         },
         nullptr, "c",
         "Calmor: the mesh file \"@/c.kmsh\" is not valid: line element 1 (nodes 3 3) has "
         "zero length\n"},
        {"flat tetrahedron",
         [](SlabCase &s) {
             /* A fourth node in the plane of the first three. */
             s.shape.xyz.insert(s.shape.xyz.end(), {0.5, 0.5, 0.0});
             const int extra = (int)s.shape.xyz.size() / 3 - 1;
             s.shape.bodies.insert(s.shape.bodies.end(), {0, 1, 3, extra});
             s.shape.body_groups[0].members.push_back((int)s.shape.bodies.size() / 4 - 1);
             s.rebuild();
         },
         nullptr, "c",
         "Calmor: the mesh file \"@/c.kmsh\" is not valid: body element 12 (nodes 0 1 3 12) "
         "has zero volume\n"},
        {"steady problem without fixed temperature or convection",
         [](SlabCase &s) {
             case_set_bc(s.problem, 'f', 0, 0, {});
             case_set_bc(s.problem, 'f', 1, 3, {{6, 5.0}});
         },
         nullptr, "c",
         "Calmor: steady problem without a unique solution: the part of the mesh made of the "
         "groups \"left\", \"right\", \"body\" has no prescribed temperature and no "
         "convection (radiation adds no stiffness)\n"},
        {"restart file missing",
         [](SlabCase &s) {
             kfl_problem_set_restart(s.problem, true);
             kfl_problem_set_restart_file(s.problem, "nothere.kres");
         },
         nullptr, "c",
         "Calmor: Failed to open the restart file !!!\n"
         "Calmor: the restart file \"nothere.kres\" does not read\n"},
        {"restart file one temperature short",
         [](SlabCase &s) {
             kfl_problem_set_restart(s.problem, true);
             kfl_problem_set_restart_file(s.problem, "short.kres");
         },
         [](const std::string &d) {
             KFL_Results r;
             kfl_results_set_computed(r, true);
             kfl_results_set_nnodes(r, 11);
             kfl_results_write(r, d + "/short.kres");
         },
         "c",
         "Calmor: Restart file is not correct !!!\n"
         "Calmor: the restart file \"short.kres\" holds 11 temperatures for 12 nodes\n"},
        {"radiation", [](SlabCase &s) { kfl_problem_set_radiation(s.problem, true); }, nullptr,
         "c",
         "Calmor: the problem file \"@/c.kprb\" asks for radiation, which this build does not "
         "solve\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = make_temp_dir();
        SlabCase s;
        if (c.edit)
            c.edit(s);
        ASSERT_TRUE(case_write(dir, "c", s.mesh, s.problem, s.results));
        if (c.after)
            c.after(dir);
        /* The restart files are named relative to the working directory. */
        char cwd[4096];
        ASSERT_NE(nullptr, getcwd(cwd, sizeof cwd));
        ASSERT_EQ(0, chdir(dir.c_str()));
        std::string out, err;
        const int code = run_main({"--kprj", dir + "/" + c.base}, out, err);
        ASSERT_EQ(0, chdir(cwd));
        EXPECT_EQ(1, code);
        const std::string message = replace_all(c.message, "@", dir);
        const size_t at = out.rfind(message.substr(0, message.find('\n')));
        ASSERT_NE(std::string::npos, at) << out;
        if (message.back() == '\n') {
            EXPECT_EQ(message, out.substr(at));
        }
        EXPECT_EQ(std::string::npos, out.find("has exited")) << "no exit banner on failure";
    }
}

TEST(CalmorInitialize, LogFileBesideTheResultsFile)
{
    for (int log_write : {1, 0}) {
        SCOPED_TRACE(log_write);
        const std::string dir = make_temp_dir();
        ASSERT_EQ(0, mkdir((dir + "/out").c_str(), 0755));
        SlabCase s;
        kfl_problem_set_log_write(s.problem, log_write == 1);
        ASSERT_TRUE(case_write(dir, "c", s.mesh, s.problem, s.results));
        ASSERT_EQ(1, kfl_results_write(s.results, dir + "/out/case.kres"));
        std::string out, err;
        /* The mesh that does not read ends the run after the log was set up. */
        ASSERT_TRUE(write_file_bytes(dir + "/m.kmsh", "NODES: -1 3\n"));
        EXPECT_EQ(1, run_main({"--kprb", dir + "/c.kprb", "--kmsh", dir + "/m.kmsh", "--kres",
                               dir + "/out/case.kres"},
                              out, err));
        const std::string log = read_file_bytes(dir + "/out/case.klog");
        if (log_write == 1) {
            EXPECT_EQ(0u, log.find("Initializing ...\n  -> Loading mesh\nCalmor: the mesh file"));
            EXPECT_EQ(std::string::npos, log.find("has started")) << "banners stay off the log";
        } else {
            EXPECT_EQ("", log);
            EXPECT_EQ(std::vector<std::string>{"case.kres"}, sorted_entries(dir + "/out"));
        }
    }
}

} // namespace
