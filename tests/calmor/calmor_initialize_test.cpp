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
#include "calmor_initialize.h"
#include "calmor_solver_files.h"
#include "capture.h"
#include "kfl_link.h"
#include "kfl_log.h"
#include "kfl_solver.h"
#include "kfl_test_files.h"

namespace {

// After each replacement, the search resumes past the inserted text, so a replacement that itself
// contains "from" (a directory path holding "@", say) is not scanned again.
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
    // Rebuilds both the mesh and the problem from the shape, so any problem setting made before a
    // rebuild is lost; rows set the problem only after their last rebuild.
    void rebuild()
    {
        mesh = case_build_mesh(shape);
        problem = case_problem(mesh);
        case_set_solid(problem, 'b', 0, 1.0);
        case_set_temperature(problem, 'f', 0, 300.0);
        case_set_temperature(problem, 'f', 1, 400.0);
    }
};

// Like the entry test's run_main, but the log is sent back to the screen after the run, since a
// run can point the global log at its own log file and later tests would otherwise write there.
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
    // "edit" changes the case before it is written, and "after" changes the written files. A
    // message that ends in a newline must be the whole tail of standard output; one that does not
    // is matched only as a prefix, for texts whose end depends on the reader. Failures are
    // reported on standard output here.
    struct Case {
        const char *name;
        std::function<void(SlabCase &)> edit;      /* before the files are written */
        std::function<void(const std::string &)> after; /* on the written files */
        const char *base;                           /* --kprj base under the directory */
        std::string message;                        /* "@" is the directory */
    };
    // Each row breaks one thing. A base with no files. The mesh file removed. A node count of -2.
    // NB made -1. Three face groups in the problem against two in the mesh. Negative sizes. A
    // second line with both ends at node 3. A triangle on the collinear nodes 0, 1 and 2, added as
    // face 4. A tetrahedron on node 12, added as body 12, placed in the plane of nodes 0, 1 and 3.
    // Both face groups stripped of fixed temperature. Restart files that are missing or hold 11
    // values for 12 nodes. A view-factor file that names the mesh.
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
         "c", "Calmor: the problem file \"@/c.kprb\", line "},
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
        {"negative point volume",
         [](SlabCase &s) {
             s.shape.points = {5};
             s.shape.point_groups.push_back({"lump", {0}, -8.0});
             s.rebuild();
         },
         nullptr, "c",
         "Calmor: the mesh file \"@/c.kmsh\" is not valid: group \"lump\" has the point "
         "volume -8\n"},
        {"zero-area triangle",
         [](SlabCase &s) {
             /* Nodes 0, 1 and 2 lie on one line along x. */
             s.shape.faces.insert(s.shape.faces.end(), {0, 1, 2});
             s.shape.face_groups[0].members.push_back((int)s.shape.faces.size() / 3 - 1);
             s.rebuild();
         },
         nullptr, "c",
         "Calmor: the mesh file \"@/c.kmsh\" is not valid: face element 4 (nodes 0 1 2) has "
         "zero area\n"},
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
        {"view-factor file naming the mesh",
         [](SlabCase &s) {
             kfl_problem_set_radiation(s.problem, true);
             kfl_problem_set_vf_file(s.problem, "c.kmsh");
         },
         nullptr, "c",
         "Calmor: the view-factor file \"@/c.kmsh\" is the run's mesh file \"@/c.kmsh\"; give "
         "each its own file\n"},
    };
    // Each row gets a fresh directory and a fresh slab, so no edit leaks from one row into the
    // next.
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
        // Moving into the case directory makes the restart names resolve against it. The previous
        // directory is restored before any expectation can stop the test.
        ASSERT_EQ(0, chdir(dir.c_str()));
        std::string out, err;
        const int code = run_main({"--kprj", dir + "/" + c.base}, out, err);
        ASSERT_EQ(0, chdir(cwd));
        EXPECT_EQ(1, code);
        const std::string message = replace_all(c.message, "@", dir);
        // Looks for the last occurrence of the message's first line in standard output; when the
        // message ends in a newline, everything from there to the end must equal it.
        const size_t at = out.rfind(message.substr(0, message.find('\n')));
        ASSERT_NE(std::string::npos, at) << out;
        if (message.back() == '\n') {
            EXPECT_EQ(message, out.substr(at));
        }
        // A run that fails during initialisation prints no exit banner.
        EXPECT_EQ(std::string::npos, out.find("has exited")) << "no exit banner on failure";
    }
}

TEST(CalmorInitialize, LogFileBesideTheResultsFile)
{
    // Runs once with the problem's log writing on (1) and once with it off (0).
    for (int log_write : {1, 0}) {
        SCOPED_TRACE(log_write);
        const std::string dir = make_temp_dir();
        ASSERT_EQ(0, mkdir((dir + "/out").c_str(), 0755));
        SlabCase s;
        kfl_problem_set_log_write(s.problem, log_write == 1);
        ASSERT_TRUE(case_write(dir, "c", s.mesh, s.problem, s.results));
        // The results file sits in a subfolder under another name, so a log placed beside it
        // (out/case.klog) cannot be mistaken for one named after the problem file, c.
        ASSERT_EQ(1, kfl_results_write(s.results, dir + "/out/case.kres"));
        std::string out, err;
        /* The mesh that does not read ends the run after the log was set up. */
        ASSERT_TRUE(write_file_bytes(dir + "/m.kmsh", "NODES: -1 3\n"));
        EXPECT_EQ(1, run_main({"--kprb", dir + "/c.kprb", "--kmsh", dir + "/m.kmsh", "--kres",
                               dir + "/out/case.kres"},
                              out, err));
        const std::string log = read_file_bytes(dir + "/out/case.klog");
        // With logging on, the log starts with the initialisation steps and ends in the mesh
        // error, and holds no banner.
        if (log_write == 1) {
            EXPECT_EQ(0u, log.find("Initializing ...\n  -> Loading mesh\nCalmor: the mesh file"));
            EXPECT_EQ(std::string::npos, log.find("has started")) << "banners stay off the log";
        } else {
            // With logging off, no log is made: reading it gives nothing, and the folder still
            // holds only the results file.
            EXPECT_EQ("", log);
            EXPECT_EQ(std::vector<std::string>{"case.kres"}, sorted_entries(dir + "/out"));
        }
    }
}

} // namespace

namespace {

/* Writes the case and initialises a solver from it with the output captured. */
bool initialise(const std::string &dir, SlabCase &s, KFL_Solver &solver, std::string &out,
                std::string *err = nullptr)
{
    if (!case_write(dir, "c", s.mesh, s.problem, s.results))
        return false;
    case_point_solver(solver, dir, "c");
    OutputCapture capture;
    const bool ok = kfl_solver_initialize(solver);
    capture.stop();
    kfl_log_set_output(kfl_log_global(), KFL_OUTPUT_SCREEN);
    out = capture.out();
    if (err != nullptr)
        *err = capture.err();
    return ok;
}

TEST(CalmorInitialize, WriteList)
{
    struct Case {
        const char *name;
        bool transient;
        int nts, wfreq;
        std::vector<int> old_list;  /* restart: the results file's list */
        int old_step;               /* restart: its TIMESTEP; -1 without restart */
        std::vector<int> want;
        bool warns;
    };
    // Transient lists hold every WFREQ-th step plus the last one (NTS 10, WFREQ 3 gives 3, 6, 9,
    // 10), and WFREQ 0 behaves as 1. A steady run has the single entry 0. On restart, the old
    // entries up to TIMESTEP are kept, and in each row the list runs on to the last kept entry
    // plus NTS. Old {2, 4}, step 7, NTS 4 gives 6 and 8 after 4, not steps past 7.
    const Case cases[] = {
        {"steady", false, 10, 3, {}, -1, {0}, false},
        {"every third and the last", true, 10, 3, {}, -1, {3, 6, 9, 10}, true},
        {"last is a multiple", true, 9, 3, {}, -1, {3, 6, 9}, true},
        {"one step", true, 1, 1, {}, -1, {1}, false},
        {"WFREQ 0 is taken as 1", true, 3, 0, {}, -1, {1, 2, 3}, true},
        {"restart continues the list", true, 10, 5, {5, 10}, 10, {5, 10, 15, 20}, true},
        {"restart from an inner step", true, 4, 2, {2, 4, 6}, 4, {2, 4, 6, 8}, true},
        {"restart step not in the list", true, 4, 2, {2, 4}, 7, {2, 4, 6, 8}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = make_temp_dir();
        SlabCase s;
        kfl_problem_set_transient(s.problem, c.transient);
        kfl_problem_set_nts(s.problem, c.nts);
        kfl_problem_set_wfreq(s.problem, c.wfreq);
        // The restart record is the case's own results file, written by case_write, with one
        // temperature per mesh node so the restart check passes; it is named by its full path.
        if (c.old_step >= 0) {
            KFL_Results old;
            kfl_results_set_computed(old, true);
            kfl_results_set_nnodes(old, s.mesh.nodes.rows);
            kfl_results_set_timestep(old, c.old_step);
            KGL_IntegerVector list((int)c.old_list.size());
            for (int i = 0; i < list.count; i++)
                list[i] = c.old_list[(size_t)i];
            kfl_results_set_ntimesteps(old, list.count);
            kfl_results_set_timesteps(old, list);
            s.results = old;
            kfl_problem_set_restart(s.problem, true);
            kfl_problem_set_restart_file(s.problem, dir + "/c.kres");
        }
        KFL_Solver solver;
        std::string out;
        ASSERT_TRUE(initialise(dir, s, solver, out)) << out;
        const KGL_IntegerVector got = kfl_results_get_timesteps(solver.results);
        EXPECT_EQ((int)c.want.size(), kfl_results_get_ntimesteps(solver.results));
        ASSERT_EQ((int)c.want.size(), got.count);
        for (int i = 0; i < got.count; i++)
            EXPECT_EQ(c.want[(size_t)i], got[i]);
        EXPECT_EQ(c.warns, out.find("Calmor: warning: ") != std::string::npos) << out;
        // A steady run also resets the results' step and time to zero.
        if (!c.transient) {
            EXPECT_EQ(0, kfl_results_get_timestep(solver.results));
            EXPECT_EQ(0.0, kfl_results_get_time(solver.results));
        }
    }
}

TEST(CalmorInitialize, InitialTemperatures)
{
    /* A bar of two lines and a point on its middle node, beside the slab: the point group
     * is visited before the line group, so the line's initial value wins there. */
    const std::string dir = make_temp_dir();
    SlabCase s;
    const int first = (int)s.shape.xyz.size() / 3;
    s.shape.xyz.insert(s.shape.xyz.end(), {0, 0, -1, 0, 0, -2, 0, 0, -3});
    s.shape.lines = {0, first, first, first + 1};
    s.shape.line_groups = {{"bar", {0, 1}, 1.0}};
    s.shape.points = {first, first + 2};
    s.shape.point_groups = {{"lumps", {0, 1}, 1.0}};
    s.rebuild();
    /* Node 0 is in "left" (300) and in a second Temperature group of 350 via the bar. */
    case_set_temperature(s.problem, 'f', 1, 400.0);
    case_set_initial(s.problem, 'p', 0, 250.0);
    case_set_initial(s.problem, 'l', 0, 260.0);
    case_set_initial(s.problem, 'b', 0, 280.0);
    case_set_solid(s.problem, 'l', 0, 1.0);
    case_set_solid(s.problem, 'p', 0, 1.0);
    case_set_convection(s.problem, 'p', 0, 1.0, 300.0);
    KFL_Solver solver;
    std::string out;
    ASSERT_TRUE(initialise(dir, s, solver, out)) << out;
    struct Expect { int node; double t; bool fixed; };
    const Expect expects[] = {
        {0, 300.0, true},          /* left face */
        {1, 280.0, false},         /* body only */
        {2, 400.0, true},          /* right face */
        {first, 260.0, false},     /* point then line: the line's value */
        {first + 1, 260.0, false}, /* line only */
        {first + 2, 250.0, false}, /* point only */
    };
    for (const Expect &e : expects) {
        SCOPED_TRACE(e.node);
        EXPECT_EQ(e.t, solver.temperature[e.node]);
        // A fixed node has no equation (-1). A free node's entry in the solution vector starts at
        // its initial temperature.
        EXPECT_EQ(e.fixed, solver.node_equation[e.node] == -1);
        if (!e.fixed) {
            EXPECT_EQ(e.t, solver.solution[solver.node_equation[e.node]]);
        }
    }
    /* The larger prescribed value wins at a node of two Temperature groups. */
    case_set_temperature(s.problem, 'f', 0, 350.0);
    case_set_temperature(s.problem, 'b', 0, 320.0);
    KFL_Solver again;
    ASSERT_TRUE(initialise(make_temp_dir(), s, again, out)) << out;
    EXPECT_EQ(350.0, again.temperature[0]);
    EXPECT_EQ(320.0, again.temperature[1]);
    EXPECT_EQ(400.0, again.temperature[2]);
}

TEST(CalmorInitialize, LinkFileOfAnotherMeshIsSwitchedOff)
{
    struct Case { const char *name; int nodes; bool taken; };
    // The slab has 12 nodes, so only the link file written for 12 nodes matches the mesh.
    const Case cases[] = {{"same node count", 12, true}, {"other node count", 13, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = make_temp_dir();
        KFL_Link link;
        kfl_link_set_nnodes(link, c.nodes);
        kfl_link_set_values(link, 9, KGL_Vector(c.nodes));
        ASSERT_TRUE(kfl_link_write(link, dir + "/l.klnk"));
        SlabCase s;
        KFL_Solver solver;
        // Both link flags are set by hand, as "--link" would set them, before initialisation
        // checks the file.
        solver.link_read = solver.link_write = true;
        solver.link_file = dir + "/l.klnk";
        std::string out, err;
        ASSERT_TRUE(initialise(dir, s, solver, out, &err));
        // A link file made for another node count turns reading off and writes a message on
        // standard error, but leaves writing on. A matching file keeps reading on and writes
        // nothing to standard error.
        EXPECT_EQ(c.taken, solver.link_read);
        EXPECT_TRUE(solver.link_write);
        EXPECT_EQ(c.taken, err.empty()) << err;
    }
}

} // namespace
