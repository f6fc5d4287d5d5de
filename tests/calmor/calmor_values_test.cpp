/*
 * calmor_values_test.cpp -- calmor run as a program on impossible or unusual values:
 * refused inputs end with code 1, one line naming the file, the setting or element and
 * the value, and leave every file of the case as it was; prescribed temperatures below
 * 0, nodes that no element holds, and the warnings of radiating groups.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "calmor_case_builders.h"
#include "calmor_radiation_builders.h"
#include "capture.h"
#include "kfl_results.h"
#include "kfl_test_files.h"

namespace {

bool contains(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

/* Replaces the first word after the first occurrence of keyword (searched from the
 * first occurrence of from) in the file. */
void replace_word_after(const std::string &path, const std::string &keyword,
                        const std::string &word, const std::string &from = "")
{
    std::string text = read_file_bytes(path);
    const size_t at = text.find(keyword, text.find(from));
    ASSERT_NE(std::string::npos, at) << keyword;
    size_t begin = text.find_first_not_of(" \r\n", at + keyword.size());
    size_t end = text.find_first_of(" \r\n", begin);
    text.replace(begin, end - begin, word);
    ASSERT_TRUE(write_file_bytes(path, text));
}

/* A slab of 2 x 1 x 1 cells, k = 1, held at 300 K (left) and 400 K (right), changed by
 * edit (the mesh follows the edited shape) and written to dir as c. */
void write_slab(const std::string &dir, const std::function<void(CaseMesh &, KFL_Problem &)> &edit)
{
    CaseHeldSlab slab = case_held_slab(2, 1, 1, 300.0, 400.0);
    edit(slab.shape, slab.problem);
    slab.mesh = case_build_mesh(slab.shape);
    ASSERT_TRUE(case_write(dir, "c", slab.mesh, slab.problem));
}

/* Two parallel single-cell plates: "lower" held at 1000 K (black), "upper" convecting
 * to 300 K with emissivity e and coefficient h. */
void write_plates(const std::string &dir, double e, int resolution = 48, double h = 10.0,
                  int matrix_solver = 0)
{
    KFL_Mesh mesh = case_build_mesh(radiation_parallel_plates(1, 1));
    KFL_Problem p = case_problem(mesh);
    radiation_set_up(p, 2, 10.0, resolution);
    kfl_problem_set_matrix_solver(p, matrix_solver);
    case_set_temperature(p, 'f', 0, 1000.0);
    case_set_convection(p, 'f', 1, h, 300.0);
    radiation_set_shell(p, 0, "hot", 1.0, 1.0);
    radiation_set_shell(p, 1, "paint", 1.0, e);
    ASSERT_TRUE(case_write(dir, "c", mesh, p));
}

/* A plate triangle and, beside it, a needle whose third node lies 5e-11 off its first
 * edge: the relative check lets it pass, its element frame gives it no area. */
void needle_triangle(CaseMesh &c, KFL_Problem &p)
{
    c = CaseMesh();
    c.xyz = {0, 0, 0, 1, 0, 0, 0, 1, 0, 2, 0, 0, 2, 5e-11, 0};
    c.faces = {0, 1, 2, 1, 3, 4};
    c.face_groups = {{"plate", {0}, 0.01}, {"needle", {1}, 0.01}};
    p = case_problem(case_build_mesh(c));
    case_set_solid(p, 'f', 0, 1.0);
    case_set_solid(p, 'f', 1, 1.0);
    case_set_temperature(p, 'f', 0, 300.0);
    case_set_convection(p, 'f', 1, 10.0, 350.0);
}

/* A bar of two segments whose second is 5e-11 long along x: the frame of an axis
 * segment is exact, its local coordinates below 1e-10 are cleared. */
void needle_line(CaseMesh &c, KFL_Problem &p)
{
    c = CaseMesh();
    c.xyz = {1, 0, 0, 5e-11, 0, 0, 0, 0, 0};
    c.lines = {0, 1, 1, 2};
    c.line_groups = {{"bar", {0}, 1e-4}, {"stub", {1}, 1e-4}};
    p = case_problem(case_build_mesh(c));
    case_set_solid(p, 'l', 0, 1.0);
    case_set_solid(p, 'l', 1, 1.0);
    case_set_temperature(p, 'l', 0, 300.0);
    case_set_convection(p, 'l', 1, 10.0, 350.0);
}

/* A slab of 3 x 1 x 1 cells on the unit box held at 300 K on "left" and 400 K on "right":
 * body group "cold" (the cell from x = 0 to 1/3) of Thermal Conductivity 0 and "warm"
 * (the other two cells) of k = 1.  Beside them, without condition, the groups "mid" at
 * x = 1/3: a point group of the listed nodes, a line group of the square's four edges
 * and face group 2, the square's two triangles. */
void cold_and_warm(CaseMesh &c, KFL_Problem &p, const std::vector<int> &mid_points)
{
    c = case_slab(3, 1, 1, 1.0, 1.0, 1.0);
    /* Cell i holds tetrahedra 6 i .. 6 i + 5; the nodes at x = 1/3 are 1, 5, 9 and 13. */
    c.body_groups = {{"cold", {0, 1, 2, 3, 4, 5}, 0.0},
                     {"warm", {6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}, 0.0}};
    c.points = mid_points;
    c.point_groups = {{"mid", {}, 0.0}};
    for (size_t k = 0; k < mid_points.size(); k++)
        c.point_groups[0].members.push_back((int)k);
    c.lines = {1, 5, 5, 13, 13, 9, 9, 1};
    c.line_groups = {{"mid", {0, 1, 2, 3}, 0.0}};
    const int first_face = (int)c.faces.size() / 3;
    c.faces.insert(c.faces.end(), {1, 5, 13, 1, 9, 13});
    c.face_groups.push_back({"mid", {first_face, first_face + 1}, 0.0});
    p = case_problem(case_build_mesh(c));
    case_set_solid(p, 'b', 0, 0.0);
    case_set_solid(p, 'b', 1, 1.0);
    case_set_temperature(p, 'f', 0, 300.0);
    case_set_temperature(p, 'f', 1, 400.0);
}

/* A bar of 20 x 1 x 1 cells on the unit box, k = 80, taking 2500 W in at "left" and
 * giving it off by h = 1 to 300 K at "right" (2,800 to 2,831.25 K), solved by GMRES with
 * NINNER 10 at the default CVAL: the restarts stall far from the answer. */
void flux_through_bar(CaseMesh &c, KFL_Problem &p)
{
    c = case_slab(20, 1, 1, 1.0, 1.0, 1.0);
    p = case_problem(case_build_mesh(c));
    case_set_solid(p, 'b', 0, 80.0);
    case_set_heat_flux(p, 'f', 0, 2500.0);
    case_set_convection(p, 'f', 1, 1.0, 300.0);
    kfl_problem_set_matrix_solver(p, 0);
    kfl_problem_set_ninner(p, 10);
    kfl_problem_set_cval(p, 1e-6);
}

struct RefusedCase {
    const char *name;
    std::function<void(const std::string &dir)> write;
    const char *says;
    bool view_factors_stand = false; /* refused after the view factors were stored */
};

/* Each refused input ends the run with code 1 and one line naming what is wrong; no
 * file of the case changes and none is added (no results, view factors or link).  A
 * patch system refused after its view factors were computed keeps the .kvfm file and
 * the problem file's VISIBILITY 0. */
TEST(CalmorValues, RefusedInputsWriteNothing)
{
    const RefusedCase cases[] = {
        {"needle triangle",
         [](const std::string &dir) { write_slab(dir, needle_triangle); },
         "Calmor: the mesh file \"c.kmsh\" is not valid: face element 1 (nodes 1 3 4) of group "
         "\"needle\" has the area 0 in its element frame (coordinates below 1e-10 are "
         "cleared); allowed: above 0 and finite\n"},
        {"needle segment",
         [](const std::string &dir) { write_slab(dir, needle_line); },
         "Calmor: the mesh file \"c.kmsh\" is not valid: line element 1 (nodes 1 2) of group "
         "\"stub\" has the length 0 in its element frame"},
        {"LU of an overflowing conductivity",
         [](const std::string &dir) {
             write_slab(dir, [](CaseMesh &, KFL_Problem &p) { case_set_solid(p, 'b', 0, 1e308); });
         },
         "Calmor: the LU solve of the conduction system gives the temperature nan at node 1; "
         "no results are written\n"},
        {"conjugate gradient of an overflowing conductivity",
         [](const std::string &dir) {
             write_slab(dir, [](CaseMesh &, KFL_Problem &p) {
                 case_set_solid(p, 'b', 0, 1e308);
                 kfl_problem_set_matrix_solver(p, 1);
             });
         },
         "Calmor: the conjugate gradient solve of the conduction system broke down in "
         "iteration 1; no results are written\n"},
        {"GMRES of an overflowing conductivity",
         [](const std::string &dir) {
             write_slab(dir, [](CaseMesh &, KFL_Problem &p) {
                 case_set_solid(p, 'b', 0, 1e308);
                 kfl_problem_set_matrix_solver(p, 0);
                 kfl_problem_set_ninner(p, 10);
             });
         },
         "Calmor: the GMRES solve of the conduction system gives the temperature nan at node "
         "1; no results are written\n"},
        {"LU of the patch system with an overflowing convection",
         [](const std::string &dir) { write_plates(dir, 0.5, 48, 1e308, 2); },
         "Calmor: the LU solve of the radiation system gives the temperature nan at patch 2; "
         "no results are written\n",
         true},
        {"GMRES of the patch system with an overflowing convection",
         [](const std::string &dir) { write_plates(dir, 0.5, 48, 1e308, 0); },
         "Calmor: the GMRES solve of the radiation system gives the temperature nan at patch "
         "2; no results are written\n",
         true},
        {"GMRES stalling far from the answer",
         [](const std::string &dir) { write_slab(dir, flux_through_bar); },
         "Calmor: the GMRES solve of the conduction system ended with an estimated error of "},
        {"conjugate gradient cut short",
         [](const std::string &dir) {
             write_slab(dir, [](CaseMesh &c, KFL_Problem &p) {
                 flux_through_bar(c, p);
                 kfl_problem_set_matrix_solver(p, 1);
                 kfl_problem_set_nouter(p, 3);
             });
         },
         "Calmor: the conjugate gradient solve of the conduction system ended with an "
         "estimated error of "},
        {"GMRES of the patch system cut short",
         [](const std::string &dir) {
             /* One Arnoldi step leaves the first pass's patch temperatures far off. */
             KFL_Mesh mesh = case_build_mesh(radiation_open_box(2));
             KFL_Problem p = radiation_open_box_problem(mesh, 10.0, 48);
             kfl_problem_set_ninner(p, 1);
             kfl_problem_set_nouter(p, 1);
             ASSERT_TRUE(case_write(dir, "c", mesh, p));
         },
         "Calmor: the GMRES solve of the radiation system ended at the backward error ",
         true},
        {"Thermal Conductivity 0 on the body of a steady run",
         [](const std::string &dir) {
             write_slab(dir, [](CaseMesh &, KFL_Problem &p) { case_set_solid(p, 'b', 0, 0.0); });
         },
         "Calmor: the problem file \"c.kprb\" is not valid: the material \"solid\" of body "
         "group \"body\" has the Thermal Conductivity 0; allowed in a steady run: above 0 and "
         "finite\n"},
        {"Thermal Conductivity 0 on a body held at three of its four inner nodes",
         [](const std::string &dir) {
             write_slab(dir, [](CaseMesh &c, KFL_Problem &p) {
                 cold_and_warm(c, p, {1, 5, 9});
                 case_set_temperature(p, 'p', 0, 320.0);
             });
         },
         "Calmor: the problem file \"c.kprb\" is not valid: the material \"solid\" of body "
         "group \"cold\" has the Thermal Conductivity 0; allowed in a steady run: above 0 and "
         "finite\n"},
        {"negative Thermal Conductivity on the body of a transient run",
         [](const std::string &dir) {
             write_slab(dir, [](CaseMesh &, KFL_Problem &p) {
                 case_set_solid(p, 'b', 0, -2.0);
                 kfl_problem_set_transient(p, true);
                 kfl_problem_set_time_step(p, 1.0);
             });
         },
         "Calmor: the problem file \"c.kprb\" is not valid: the material \"solid\" of body "
         "group \"body\" has the Thermal Conductivity -2; allowed: 0 and above, finite\n"},
        {"negative Thermal Conductivity on a held face group",
         [](const std::string &dir) {
             write_slab(dir, [](CaseMesh &, KFL_Problem &p) { case_set_solid(p, 'f', 1, -1e-3); });
         },
         "Calmor: the problem file \"c.kprb\" is not valid: the material \"solid\" of face "
         "group \"right\" has the Thermal Conductivity -0.001; allowed: 0 and above, finite\n"},
        {"transient slab without conductivity and heat capacity",
         [](const std::string &dir) {
             write_slab(dir, [](CaseMesh &, KFL_Problem &p) {
                 case_set_solid(p, 'b', 0, 0.0, 1.0, 0.0);
                 kfl_problem_set_transient(p, true);
                 kfl_problem_set_time_step(p, 1.0);
             });
         },
         "Calmor: the problem file \"c.kprb\" is not valid: the material \"solid\" of body "
         "group \"body\" has the Density x Heat Capacity 1 x 0 = 0; allowed in a transient "
         "run: above 0 and finite\n"},
        {"negative emissivity",
         [](const std::string &dir) { write_plates(dir, -0.5); },
         "Calmor: the problem file \"c.kprb\" is not valid: the material \"paint\" of face "
         "group \"upper\" has the Emissivity -0.5; allowed: 0 to 1\n"},
        {"emissivity above 1",
         [](const std::string &dir) { write_plates(dir, 1.5); },
         "Calmor: the problem file \"c.kprb\" is not valid: the material \"paint\" of face "
         "group \"upper\" has the Emissivity 1.5; allowed: 0 to 1\n"},
        {"emissivity not a number",
         [](const std::string &dir) {
             write_plates(dir, 0.5);
             replace_word_after(dir + "/c.kprb", "Emissivity", "nan", "KMAT_properties:FACE_1");
         },
         ": KMAT_properties:FACE_1: Emissivity \"nan\" is not a number\n"},
        {"resolution near 2^31",
         [](const std::string &dir) { write_plates(dir, 0.5, 2147483640); },
         "Calmor: the problem file \"c.kprb\" is not valid: HC_RESOLUTION 2147483640 is out "
         "of range; allowed: 8 to "},
        {"resolution beyond int",
         [](const std::string &dir) {
             write_plates(dir, 0.5);
             replace_word_after(dir + "/c.kprb", "HC_RESOLUTION:", "2147483648");
         },
         ": HC_RESOLUTION: \"2147483648\" is not an integer\n"},
        {"patch size not a number",
         [](const std::string &dir) {
             write_plates(dir, 0.5);
             replace_word_after(dir + "/c.kprb", "patch_size:", "nan");
         },
         ": patch_size: \"nan\" is not a number\n"},
        {"patch size infinite",
         [](const std::string &dir) {
             write_plates(dir, 0.5);
             replace_word_after(dir + "/c.kprb", "patch_size:", "inf");
         },
         ": patch_size: \"inf\" is not a number\n"},
        {"patch angle infinite",
         [](const std::string &dir) {
             write_plates(dir, 0.5);
             replace_word_after(dir + "/c.kprb", "patch_angle:", "-inf");
         },
         ": patch_angle: \"-inf\" is not a number\n"},
    };
    for (const RefusedCase &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = make_temp_dir();
        c.write(dir);
        const std::map<std::string, std::string> before = directory_files(dir);
        const ProgramRun run =
            case_run(CALMOR_PROGRAM, {"--link", "c.klnk", "--kprj", "c"}, dir);
        EXPECT_EQ(1, run.exit_code);
        EXPECT_TRUE(contains(run.out, c.says)) << run.out << run.err;
        EXPECT_FALSE(contains(run.out, "has exited")) << run.out;
        std::map<std::string, std::string> after = directory_files(dir);
        if (c.view_factors_stand) {
            ASSERT_EQ(std::vector<std::string>({"c.kmsh", "c.kprb", "c.kres", "c.kvfm"}),
                      sorted_entries(dir));
            EXPECT_TRUE(contains(after["c.kprb"], "VISIBILITY: 0\n"));
            after.erase("c.kvfm");
            after["c.kprb"] = before.at("c.kprb");
        }
        EXPECT_TRUE(before == after) << "the run changed, added or removed a file";
    }
}

/* The slab held at 300 K and 400 K solved exactly through the LU whatever the scale of
 * its conductivity (no pivot of the factorisation is clamped), and a transient run with
 * a conductivity of 0 is solved: each free node keeps its initial 350 K. */
TEST(CalmorValues, SmallOrZeroConductivitySolvesExactly)
{
    struct Case {
        const char *name;
        int nx, ny, nz;
        double k;
        bool transient;
    };
    const Case cases[] = {
        {"k = 1e-9 on 10 x 2 x 2 cells", 10, 2, 2, 1e-9, false},
        {"k = 1e-15 on 4 x 1 x 1 cells", 4, 1, 1, 1e-15, false},
        {"k = 0 on a transient run", 4, 1, 1, 0.0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CaseHeldSlab slab = case_held_slab(c.nx, c.ny, c.nz, 300.0, 400.0);
        case_set_solid(slab.problem, 'b', 0, c.k);
        if (c.transient) {
            case_set_initial(slab.problem, 'b', 0, 350.0);
            kfl_problem_set_transient(slab.problem, true);
            kfl_problem_set_time_step(slab.problem, 1.0);
        }
        const std::string dir = make_temp_dir();
        ASSERT_TRUE(case_write(dir, "c", slab.mesh, slab.problem));
        const ProgramRun run = case_run(CALMOR_PROGRAM, {"--kprj", "c"}, dir);
        ASSERT_EQ(0, run.exit_code) << run.out << run.err;
        KFL_Results r;
        ASSERT_EQ(1, kfl_results_read(r, dir + "/c.kres"));
        const KGL_Vector t = kfl_results_get_values(r, 1);
        ASSERT_EQ(slab.mesh.nodes.rows, t.count);
        for (int i = 0; i < t.count; i++) {
            const double x = slab.mesh.nodes(i, 0);
            double want = 300.0 + 100.0 * x;
            if (c.transient && x != 0.0 && x != 1.0)
                want = 350.0;
            EXPECT_NEAR(want, t[i], 1e-6) << "node " << i;
        }
    }
}

/* A body group of Thermal Conductivity 0 whose every node a Temperature condition holds,
 * of any group kind or of the group itself, takes no part in the steady system: the run
 * keeps the held values exactly and solves the rest (linear from x = 1/3 to the right
 * end). */
TEST(CalmorValues, HeldBodyWithoutConductivitySolves)
{
    struct Case {
        const char *name;
        char kind; /* the group holding the nodes at x = 1/3 */
        int group;
        double held; /* its value, K */
    };
    const Case cases[] = {
        {"held by a point group", 'p', 0, 320.0},
        {"held by a line group", 'l', 0, 320.0},
        {"held by a face group", 'f', 2, 320.0},
        {"held by a condition on itself", 'b', 0, 290.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = make_temp_dir();
        write_slab(dir, [&c](CaseMesh &shape, KFL_Problem &p) {
            cold_and_warm(shape, p, {1, 5, 9, 13});
            case_set_temperature(p, c.kind, c.group, c.held);
        });
        const ProgramRun run = case_run(CALMOR_PROGRAM, {"--kprj", "c"}, dir);
        ASSERT_EQ(0, run.exit_code) << run.out << run.err;
        KFL_Results r;
        ASSERT_EQ(1, kfl_results_read(r, dir + "/c.kres"));
        const KGL_Vector t = kfl_results_get_values(r, 1);
        ASSERT_EQ(16, t.count);
        for (int i = 0; i < t.count; i++) {
            /* Node i lies at x = (i % 4) / 3; the left end keeps its 300 K, the larger. */
            switch (i % 4) {
            case 0: EXPECT_EQ(300.0, t[i]) << "node " << i; break;
            case 1: EXPECT_EQ(c.held, t[i]) << "node " << i; break;
            case 2: EXPECT_NEAR((c.held + 400.0) / 2.0, t[i], 1e-9) << "node " << i; break;
            default: EXPECT_EQ(400.0, t[i]) << "node " << i; break;
            }
        }
    }
}

/* A fixed node takes its condition's value, below 0 as well; where two conditions hold
 * one node the larger prescribed value wins, and a group without one adds nothing. */
TEST(CalmorValues, PrescribedTemperaturesBelowZeroHold)
{
    struct Case {
        const char *name;
        double left, right;
        bool body_condition; /* the body group is held at -50 as well */
    };
    const Case cases[] = {
        {"-10 K at both ends", -10.0, -10.0, false},
        {"degrees Celsius", -20.0, 30.0, false},
        {"a node held by two conditions takes the larger", -10.0, -30.0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = make_temp_dir();
        write_slab(dir, [&c](CaseMesh &, KFL_Problem &p) {
            case_set_temperature(p, 'f', 0, c.left);
            case_set_temperature(p, 'f', 1, c.right);
            if (c.body_condition)
                case_set_temperature(p, 'b', 0, -50.0);
        });
        const ProgramRun run = case_run(CALMOR_PROGRAM, {"--kprj", "c"}, dir);
        ASSERT_EQ(0, run.exit_code) << run.out << run.err;
        KFL_Results r;
        ASSERT_EQ(1, kfl_results_read(r, dir + "/c.kres"));
        KFL_Mesh mesh;
        std::string fault;
        ASSERT_EQ(0, kfl_mesh_read(mesh, dir + "/c.kmsh", fault));
        const KGL_Vector t = kfl_results_get_values(r, 1);
        ASSERT_EQ(mesh.nodes.rows, t.count);
        for (int i = 0; i < t.count; i++) {
            const double x = mesh.nodes(i, 0);
            /* Held by the body's -50 K too, the end faces keep their own larger value. */
            double want = c.left + (c.right - c.left) * x;
            if (c.body_condition)
                want = x == 0.0 ? c.left : x == 1.0 ? c.right : -50.0;
            EXPECT_NEAR(want, t[i], 1e-6) << "node " << i;
        }
    }
}

/* Nodes that no element holds stay out of the system and the summary, are written at
 * ATEMP (or their restart value) with flux 0, and are named in one warning line. */
TEST(CalmorValues, NodesInNoElementKeepTheirTemperature)
{
    struct Case {
        const char *name;
        bool restart;
        double want; /* the loose nodes' temperature */
    };
    const Case cases[] = {
        {"ATEMP", false, 290.0},
        {"restart value", true, 333.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = make_temp_dir();
        int first_loose = 0;
        write_slab(dir, [&](CaseMesh &shape, KFL_Problem &p) {
            first_loose = (int)shape.xyz.size() / 3;
            shape.xyz.insert(shape.xyz.end(), {5.0, 5.0, 5.0, 6.0, 6.0, 6.0});
            p.atemp = 290.0;
            if (c.restart) {
                kfl_problem_set_restart(p, true);
                kfl_problem_set_restart_file(p, "old.kres");
            }
        });
        if (c.restart) {
            KFL_Results old;
            KGL_Vector values(first_loose + 2);
            for (int i = 0; i < values.count; i++)
                values[i] = 333.0;
            kfl_results_set_nnodes(old, values.count);
            kfl_results_set_computed(old, true);
            kfl_results_set_values(old, 1, values);
            ASSERT_EQ(1, kfl_results_write(old, dir + "/old.kres"));
        }
        const ProgramRun run = case_run(CALMOR_PROGRAM, {"--kprj", "c"}, dir);
        ASSERT_EQ(0, run.exit_code) << run.out << run.err;
        EXPECT_TRUE(contains(run.out, "Calmor: warning: 2 nodes of the mesh file \"c.kmsh\" "
                                      "belong to no element of a group (the first is node " +
                                          std::to_string(first_loose) + ")"))
            << run.out;
        EXPECT_TRUE(contains(run.out, " Minimum temperature =                                     "
                                      "3.000e+02      [K]\n"))
            << run.out;
        EXPECT_TRUE(contains(run.out, " Average temperature =                                     "
                                      "3.500e+02      [K]\n"))
            << run.out;
        KFL_Results r;
        ASSERT_EQ(1, kfl_results_read(r, dir + "/c.kres"));
        const KGL_Vector t = kfl_results_get_values(r, 1);
        const KGL_Vector q = kfl_results_get_values(r, 3);
        ASSERT_EQ(first_loose + 2, t.count);
        for (int i = first_loose; i < t.count; i++) {
            EXPECT_EQ(c.want, t[i]) << "node " << i;
            EXPECT_EQ(0.0, q[i]) << "node " << i;
        }
        EXPECT_NEAR(-100.0, q[0], 1e-6);
    }
}

/* Radiation is coupled one way: a patch's load comes from its own surface balance.  The
 * black end of a bar held at 1000 K (L / k = 1) sees only surroundings at ATEMP 300 K:
 * with neither convection nor a heat flux it gets no radiative load, the bar stays at
 * 1000 K and a warning names that group (and not the held end, radiating too); convecting
 * with h = 10 to 300 K it gets none either and sits at 300 + 700 / 11 = 363.64 K, its
 * value without radiation, with no warning.  The held end's faces face into the bar, so
 * there only the free end radiates: the held end would shine on it through the bar. */
TEST(CalmorValues, RadiatingGroupWithoutLoadIsNamed)
{
    struct Case { const char *name; double h; bool both_radiate; bool warns; double end; };
    const Case cases[] = {
        {"neither convection nor a heat flux", 0.0, true, true, 1000.0},
        {"convection to ATEMP", 10.0, false, false, 300.0 + 700.0 / 11.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CaseMesh shape = case_slab(4, 1, 1, 1.0, 0.1, 0.1);
        KFL_Mesh mesh = case_build_mesh(shape);
        KFL_Problem p = case_problem(mesh);
        radiation_set_up(p, 2, 10.0, 48);
        if (!c.both_radiate) {
            KGL_IntegerVector right(2);
            right[1] = 1;
            kfl_problem_set_emitters(p, right);
            kfl_problem_set_receivers(p, right);
        }
        case_set_solid(p, 'b', 0, 1.0);
        case_set_temperature(p, 'f', 0, 1000.0);
        if (c.h > 0.0)
            case_set_convection(p, 'f', 1, c.h, 300.0);
        radiation_set_shell(p, 0, "black", 1.0, 1.0);
        radiation_set_shell(p, 1, "black", 1.0, 1.0);
        const std::string dir = make_temp_dir();
        ASSERT_TRUE(case_write(dir, "c", mesh, p));
        const ProgramRun run = case_run(CALMOR_PROGRAM, {"--kprj", "c"}, dir);
        ASSERT_EQ(0, run.exit_code) << run.out << run.err;
        const std::string says = "Calmor: warning: face group \"right\" has neither convection "
                                 "nor a heat flux, so radiation puts no load on it whatever it "
                                 "sees\n";
        EXPECT_EQ(c.warns, contains(run.out, says)) << run.out;
        EXPECT_FALSE(contains(run.out, "face group \"left\" has neither")) << run.out;
        KFL_Results r;
        ASSERT_EQ(1, kfl_results_read(r, dir + "/c.kres"));
        const KGL_Vector t = kfl_results_get_values(r, 1);
        for (int i = 0; i < t.count; i++)
            EXPECT_NEAR(1000.0 + (c.end - 1000.0) * mesh.nodes(i, 0), t[i], 1e-3)
                << "node " << i;
    }
}

} // namespace
