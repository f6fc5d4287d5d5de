/*
 * calmor_run_test.cpp -- the calmor program run as a whole in temporary directories on
 * cases written through the project's writers, against exact or analytic solutions:
 * linear slabs, convection, a heat source on refinement, one transient step, shell and
 * bar fins, lumped points, orientation, solver agreement, the results file and the
 * summary text.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "calmor_case_builders.h"
#include "calmor_solver_files.h"
#include "capture.h"
#include "kfl_results.h"
#include "kfl_test_files.h"

namespace {

struct Solved {
    ProgramRun run;
    KFL_Results results;
    KFL_Mesh mesh;
    std::string dir;
};

/* Writes the case, runs calmor --kprj c in a fresh directory and reads the results. */
Solved solve(const CaseMesh &shape, KFL_Problem &problem)
{
    Solved s;
    s.dir = make_temp_dir();
    s.mesh = case_build_mesh(shape);
    EXPECT_TRUE(case_write(s.dir, "c", s.mesh, problem));
    s.run = case_run(CALMOR_PROGRAM, {"--kprj", "c"}, s.dir);
    EXPECT_EQ(1, kfl_results_read(s.results, s.dir + "/c.kres"));
    return s;
}

double x_of(const KFL_Mesh &m, int node) { return m.nodes(node, 0); }

TEST(CalmorRun, LinearSlabWithEveryLinearSolver)
{
    /* Length L, k = 5, 300 K at x = 0 and 300 + 50 L at x = L: T = 300 + 50 x and
     * q = -k dT/dx = -250 everywhere.  Nodes every 0.25 give temperatures that the
     * seven digits of the results file hold exactly.  The long slab has enough unknowns
     * (1127) for the sparse Cholesky factorisation, the short one (63) keeps the profile
     * LU. */
    struct Case { const char *name; int matrix_solver; int ninner; double tol; int cells; };
    const Case cases[] = {
        {"LU", 2, 0, 1e-10, 8},
        {"LU of a system the sparse factorisation takes", 2, 0, 1e-10, 24},
        {"conjugate gradient", 1, 0, 1e-8, 8},
        {"conjugate gradient as any other code", 7, 0, 1e-8, 8},
        {"GMRES with NINNER 0", 0, 0, 1e-6, 8},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int across = c.cells / 4;
        CaseMesh shape = case_slab(c.cells, across, across, 0.25 * c.cells, 0.25 * across,
                                   0.25 * across);
        KFL_Mesh mesh = case_build_mesh(shape);
        KFL_Problem p = case_problem(mesh);
        case_set_solid(p, 'b', 0, 5.0);
        case_set_temperature(p, 'f', 0, 300.0);
        case_set_temperature(p, 'f', 1, 300.0 + 50.0 * 0.25 * c.cells);
        kfl_problem_set_matrix_solver(p, c.matrix_solver);
        kfl_problem_set_ninner(p, c.ninner);
        kfl_problem_set_cval(p, 1e-14);
        Solved s = solve(shape, p);
        ASSERT_EQ(0, s.run.exit_code) << s.run.out << s.run.err;
        const KGL_Vector t = kfl_results_get_values(s.results, 1);
        const KGL_Vector qx = kfl_results_get_values(s.results, 3);
        const KGL_Vector qy = kfl_results_get_values(s.results, 4);
        ASSERT_EQ(s.mesh.nodes.rows, t.count);
        for (int i = 0; i < t.count; i++) {
            EXPECT_NEAR(300.0 + 50.0 * x_of(s.mesh, i), t[i], c.tol * 400.0) << i;
            EXPECT_NEAR(-250.0, qx[i], 1e5 * c.tol) << i;
            EXPECT_NEAR(0.0, qy[i], 1e5 * c.tol) << i;
        }
        EXPECT_EQ(c.matrix_solver == 0, s.run.out.find("NINNER 0 is below 1") != std::string::npos);
        EXPECT_EQ(c.matrix_solver != 2, s.run.out.find("    iteration: [") != std::string::npos);
    }
}

TEST(CalmorRun, ConjugateGradientMeetingTheDefaultToleranceIsHeldToTheSpan)
{
    /* The conjugate gradient that meets the default CVAL 1e-6 on these slabs leaves the
     * field about 0.2 K off the exact one, 2e-3 of its 100 K range: the run ends naming
     * the solver and the fixes.  The CVAL it advises gives the field within 1e-3 of the
     * range and no warning. */
    struct Case { const char *name; int cells; const char *unknowns; };
    const Case cases[] = {
        {"475 unknowns", 20, "475 unknowns"},
        {"500 unknowns", 21, "500 unknowns"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CaseHeldSlab slab = case_held_slab(c.cells, 4, 4, 300.0, 400.0);
        kfl_problem_set_matrix_solver(slab.problem, 1);
        kfl_problem_set_nouter(slab.problem, kfl_default_nouter(1));
        kfl_problem_set_cval(slab.problem, kfl_default_cval(1));
        const Solved refused = solve(slab.shape, slab.problem);
        EXPECT_EQ(1, refused.run.exit_code);
        EXPECT_NE(std::string::npos,
                  refused.run.out.find("Calmor: the conjugate gradient solve of the "
                                       "conduction system ended with an estimated error of "))
            << refused.run.out;
        /* It met CVAL: no NOUTER to raise.  The CVAL it advises passes. */
        const std::string advice = "use MATRIX_SOLVER 2, or lower CVAL to ";
        const size_t at = refused.run.out.find(advice);
        ASSERT_NE(std::string::npos, at) << refused.run.out;
        const size_t end = refused.run.out.find('\n', at);
        const std::string cval = refused.run.out.substr(at + advice.size(),
                                                        end - at - advice.size());
        EXPECT_EQ(5u, cval.size()) << cval;
        kfl_problem_set_cval(slab.problem, std::stod(cval));
        Solved s = solve(slab.shape, slab.problem);
        ASSERT_EQ(0, s.run.exit_code) << s.run.out << s.run.err;
        EXPECT_NE(std::string::npos, s.run.out.find(c.unknowns)) << s.run.out;
        EXPECT_EQ(std::string::npos, s.run.out.find("Calmor: warning")) << s.run.out;
        const KGL_Vector t = kfl_results_get_values(s.results, 1);
        for (int i = 0; i < t.count; i++)
            EXPECT_NEAR(300.0 + 100.0 * x_of(s.mesh, i), t[i], 0.1) << i;
    }
}

TEST(CalmorRun, SlabWithConvectionAtOneEnd)
{
    /* q = (T0 - Tinf) / (L / k + 1 / h), T(x) = T0 - q x / k. */
    const double L = 1.0, k = 2.0, h = 8.0, t0 = 500.0, tinf = 300.0;
    const double q = (t0 - tinf) / (L / k + 1.0 / h);
    CaseMesh shape = case_slab(5, 1, 1, L, 0.2, 0.2);
    KFL_Mesh mesh = case_build_mesh(shape);
    KFL_Problem p = case_problem(mesh);
    case_set_solid(p, 'b', 0, k);
    case_set_temperature(p, 'f', 0, t0);
    case_set_convection(p, 'f', 1, h, tinf);
    Solved s = solve(shape, p);
    ASSERT_EQ(0, s.run.exit_code) << s.run.out << s.run.err;
    const KGL_Vector t = kfl_results_get_values(s.results, 1);
    for (int i = 0; i < t.count; i++) {
        const double exact = t0 - q * x_of(s.mesh, i) / k;
        EXPECT_NEAR(exact, t[i], 1e-6 * exact) << i;
    }
}

/* Largest difference between the element-centroid value of the computed field and the
 * exact field, over all tetrahedra. */
double centroid_error(const KFL_Mesh &m, const KGL_Vector &t, double (*exact)(double))
{
    double worst = 0.0;
    for (int e = 0; e < m.bodies_all.rows; e++) {
        double x = 0.0, v = 0.0;
        for (int c = 0; c < 4; c++) {
            x += 0.25 * m.nodes(m.bodies_all(e, c), 0);
            v += 0.25 * t[m.bodies_all(e, c)];
        }
        worst = std::max(worst, std::fabs(v - exact(x)));
    }
    return worst;
}

/* k = 1, q = 8 per unit volume on [0, 1], 0 K at both ends: T = 4 x (1 - x). */
double parabola(double x) { return 4.0 * x * (1.0 - x); }

TEST(CalmorRun, HeatSourceConvergesAtSecondOrder)
{
    double errors[2];
    const int cells[2] = {4, 8};
    for (int r = 0; r < 2; r++) {
        CaseMesh shape = case_slab(cells[r], 1, 1, 1.0, 0.25, 0.25);
        KFL_Mesh mesh = case_build_mesh(shape);
        KFL_Problem p = case_problem(mesh);
        case_set_solid(p, 'b', 0, 1.0);
        case_set_heat_flux(p, 'b', 0, 8.0);
        case_set_temperature(p, 'f', 0, 0.0);
        case_set_temperature(p, 'f', 1, 0.0);
        Solved s = solve(shape, p);
        ASSERT_EQ(0, s.run.exit_code) << s.run.out << s.run.err;
        errors[r] = centroid_error(s.mesh, kfl_results_get_values(s.results, 1), parabola);
    }
    EXPECT_GT(errors[0], 1e-3);
    EXPECT_NEAR(4.0, errors[0] / errors[1], 0.5);
}

TEST(CalmorRun, InsideOutTetrahedraGiveTheSameAnswer)
{
    KGL_Vector answers[2];
    for (int flip = 0; flip < 2; flip++) {
        CaseMesh shape = case_slab(4, 1, 1, 1.0, 0.25, 0.25);
        if (flip)
            for (size_t e = 0; e < shape.bodies.size(); e += 4)
                std::swap(shape.bodies[e + 1], shape.bodies[e + 2]);
        KFL_Mesh mesh = case_build_mesh(shape);
        KFL_Problem p = case_problem(mesh);
        case_set_solid(p, 'b', 0, 1.0);
        case_set_heat_flux(p, 'b', 0, 8.0);
        case_set_temperature(p, 'f', 0, 0.0);
        case_set_convection(p, 'f', 1, 3.0, 20.0);
        Solved s = solve(shape, p);
        ASSERT_EQ(0, s.run.exit_code) << s.run.out << s.run.err;
        answers[flip] = kfl_results_get_values(s.results, 1);
    }
    ASSERT_EQ(answers[0].count, answers[1].count);
    EXPECT_GT(answers[0][2], 1.0) << "the source heats the slab";
    for (int i = 0; i < answers[0].count; i++)
        EXPECT_NEAR(answers[0][i], answers[1][i], 1e-9) << i;
}

TEST(CalmorRun, OneTransientStepOfUniformHeating)
{
    /* No boundary exchange: C (T1 - T0) = dt f gives T1 = T0 + dt q / (rho c). */
    CaseMesh shape = case_slab(3, 2, 1, 1.0, 0.5, 0.25);
    KFL_Mesh mesh = case_build_mesh(shape);
    KFL_Problem p = case_problem(mesh);
    const double rho = 2.0, c = 5.0, q = 30.0, dt = 4.0, t0 = 290.0;
    case_set_solid(p, 'b', 0, 1.5, rho, c);
    case_set_heat_flux(p, 'b', 0, q);
    case_set_initial(p, 'b', 0, t0);
    kfl_problem_set_transient(p, true);
    kfl_problem_set_nts(p, 3);
    kfl_problem_set_wfreq(p, 1);
    kfl_problem_set_time_step(p, dt);
    Solved s = solve(shape, p);
    ASSERT_EQ(0, s.run.exit_code) << s.run.out << s.run.err;
    EXPECT_NE(std::string::npos,
              s.run.out.find("Calmor: warning: NTS is 3; one step of TSSIZE (4 s) is computed\n"));
    const KGL_Vector t = kfl_results_get_values(s.results, 1);
    for (int i = 0; i < t.count; i++)
        EXPECT_NEAR(t0 + dt * q / (rho * c), t[i], 1e-9) << i;
}

/* A strip of nx x 1 cells in the x-y plane, two triangles per cell, all in the face
 * group "fin"; the point group "base" holds the two nodes at x = 0. */
CaseMesh strip(int nx, double length, double width, double thickness)
{
    CaseMesh c;
    for (int i = 0; i <= nx; i++)
        for (int j = 0; j <= 1; j++)
            c.xyz.insert(c.xyz.end(), {length * i / nx, width * j, 0.0});
    CaseGroup fin{"fin", {}, thickness};
    for (int i = 0; i < nx; i++) {
        const int a = 2 * i, b = 2 * i + 2, d = 2 * i + 1, e = 2 * i + 3;
        fin.members.push_back((int)c.faces.size() / 3);
        c.faces.insert(c.faces.end(), {a, b, e});
        fin.members.push_back((int)c.faces.size() / 3);
        c.faces.insert(c.faces.end(), {a, e, d});
    }
    c.face_groups.push_back(fin);
    c.points = {0, 1};
    c.point_groups.push_back({"base", {0, 1}, 0.0});
    return c;
}

TEST(CalmorRun, ShellAndBarFinsFollowTheCoshProfile)
{
    const double L = 1.0, k = 200.0, h = 25.0, tb = 400.0, tinf = 300.0;
    struct Case { const char *name; bool bar; double section; double m2; };
    const Case cases[] = {
        /* A shell convects on one side: m^2 = h / (k t). */
        {"shell of triangles", false, 0.01, h / (k * 0.01)},
        /* A bar's perimeter is sqrt(A): m^2 = h sqrt(A) / (k A). */
        {"bar of lines", true, 1e-4, h * std::sqrt(1e-4) / (k * 1e-4)},
    };
    const int n = 40;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CaseMesh shape;
        if (c.bar) {
            for (int i = 0; i <= n; i++)
                shape.xyz.insert(shape.xyz.end(), {0.0, L * i / n, 0.0});
            CaseGroup bar{"bar", {}, c.section};
            for (int i = 0; i < n; i++) {
                bar.members.push_back(i);
                shape.lines.insert(shape.lines.end(), {i, i + 1});
            }
            shape.line_groups.push_back(bar);
            shape.points = {0};
            shape.point_groups.push_back({"base", {0}, 0.0});
        } else {
            shape = strip(n, L, 0.1, c.section);
        }
        KFL_Mesh mesh = case_build_mesh(shape);
        KFL_Problem p = case_problem(mesh);
        const char kind = c.bar ? 'l' : 'f';
        case_set_solid(p, kind, 0, k);
        case_set_convection(p, kind, 0, h, tinf);
        case_set_temperature(p, 'p', 0, tb);
        Solved s = solve(shape, p);
        ASSERT_EQ(0, s.run.exit_code) << s.run.out << s.run.err;
        const KGL_Vector t = kfl_results_get_values(s.results, 1);
        const double m = std::sqrt(c.m2);
        double worst = 0.0;
        for (int i = 0; i < t.count; i++) {
            const double x = c.bar ? s.mesh.nodes(i, 1) : s.mesh.nodes(i, 0);
            const double exact = tinf + (tb - tinf) * std::cosh(m * (L - x)) / std::cosh(m * L);
            worst = std::max(worst, std::fabs(t[i] - exact));
        }
        /* Linear elements of length 1/40 at m L of about 3.5. */
        EXPECT_LT(worst, 2e-3 * (tb - tinf));
        EXPECT_GT(t[t.count - 1], tinf + 1.0);
    }
}

TEST(CalmorRun, PointElementsAreLumped)
{
    /* Node 0 carries a convecting point (V = 8, S = 4, h = 3, Tinf = 300) and a point
     * of volume 0 with a heat flux of 60 (no capacity, no surface): steady T = Tinf +
     * q / (h S) = 305. */
    const double V = 8.0, S = 4.0, h = 3.0, tinf = 300.0, q = 60.0;
    const double rho = 0.5, c = 2.0, dt = 10.0, t0 = 280.0;
    for (bool transient : {false, true}) {
        SCOPED_TRACE(transient ? "one Crank-Nicolson step" : "steady");
        CaseMesh shape;
        shape.xyz = {0, 0, 0};
        shape.points = {0, 0};
        shape.point_groups = {{"body", {0}, V}, {"heater", {1}, 0.0}};
        KFL_Mesh mesh = case_build_mesh(shape);
        KFL_Problem p = case_problem(mesh);
        case_set_material(p, 'p', 0, "lump", {{"Density", rho}, {"Heat Capacity", c}});
        case_set_convection(p, 'p', 0, h, tinf);
        case_set_heat_flux(p, 'p', 1, q);
        case_set_initial(p, 'p', 0, t0);
        case_set_initial(p, 'p', 1, t0);
        kfl_problem_set_transient(p, transient);
        kfl_problem_set_time_step(p, dt);
        kfl_problem_set_nts(p, 1);
        kfl_problem_set_wfreq(p, 1);
        Solved s = solve(shape, p);
        ASSERT_EQ(0, s.run.exit_code) << s.run.out << s.run.err;
        const double cp = V * rho * c;
        const double want = transient
            ? (dt * (h * S * tinf + q) + (cp - 0.5 * dt * h * S) * t0) / (cp + 0.5 * dt * h * S)
            : tinf + q / (h * S);
        /* Exact up to the seven digits of the results file. */
        EXPECT_NEAR(want, kfl_results_get_values(s.results, 1)[0], 2e-7 * want);
    }
}

TEST(CalmorRun, SingularSteadyProblemIsRefused)
{
    CaseMesh shape = case_slab(2, 1, 1, 1.0, 1.0, 1.0);
    KFL_Mesh mesh = case_build_mesh(shape);
    KFL_Problem p = case_problem(mesh);
    case_set_solid(p, 'b', 0, 1.0);
    case_set_heat_flux(p, 'f', 0, 10.0);
    Solved s = solve(shape, p);
    EXPECT_EQ(1, s.run.exit_code);
    EXPECT_NE(std::string::npos, s.run.out.find("Calmor: steady problem without a unique "
                                                "solution: the part of the mesh made of the "
                                                "groups \"left\", \"right\", \"body\""));
    EXPECT_EQ(std::string::npos, s.run.out.find("Summary"));
}

TEST(CalmorRun, ResultsFileHoldsTheFlaggedVariables)
{
    CaseMesh shape = case_slab(2, 1, 1, 1.0, 1.0, 1.0);
    KFL_Mesh mesh = case_build_mesh(shape);
    KFL_Problem p = case_problem(mesh);
    case_set_solid(p, 'b', 0, 1.0);
    case_set_temperature(p, 'f', 0, 300.0);
    case_set_convection(p, 'f', 1, 10.0, 350.0);
    const std::string dir = make_temp_dir();
    KFL_Results flags;
    for (int code : {4, 5, 8})
        kfl_results_set_computed_variable(flags, code, false);
    ASSERT_TRUE(case_write(dir, "c", mesh, p, flags));
    const ProgramRun run = case_run(CALMOR_PROGRAM, {"--kprj", "c"}, dir);
    ASSERT_EQ(0, run.exit_code) << run.out << run.err;
    const std::string text = read_file_bytes(dir + "/c.kres");
    EXPECT_EQ(0u, text.find("!VERSION: 1.0.0\n# --== Orvix Software - Results File ==--\n \n"
                            "TYPE: 0\nCOMPUTED: 1\ncvalues:\n1\n1\n0\n0\n1\n0\nTIMESTEP: 0\n"
                            "TIME: 0.000000e+00\nNTIMESTEPS: 1\nNODES: 12\ntimesteps: 0\n"
                            "values:\n")) << text;
    KFL_Results r;
    ASSERT_EQ(1, kfl_results_read(r, dir + "/c.kres"));
    EXPECT_EQ(3, kfl_results_get_ncomputed(r));
    /* Heat flows from the 350 K air to the 300 K wall: q = (300 - 350) / (1 + 1 / 10). */
    const KGL_Vector qx = kfl_results_get_values(r, 3);
    for (int i = 0; i < qx.count; i++)
        EXPECT_NEAR(-50.0 / 1.1, qx[i], 1e-5 * 50.0 / 1.1) << i;
    const KGL_Vector conv = kfl_results_get_values(r, 7);
    double total = 0.0;
    for (int i = 0; i < conv.count; i++)
        total += std::fabs(conv[i]);
    EXPECT_GT(total, 0.0) << "the convecting face reports its flux";
}

TEST(CalmorRun, SummaryAsText)
{
    CaseHeldSlab slab = case_held_slab(2, 1, 1, 300.0, 400.0);
    Solved s = solve(slab.shape, slab.problem);
    ASSERT_EQ(0, s.run.exit_code);
    const std::string dashes = " " + std::string(76, '-') + "\n";
    const std::string want =
        "\n" + dashes + " Summary\n" + dashes +
        " Average temperature =                                     3.500e+02      [K]\n"
        " Minimum temperature =                                     3.000e+02      [K]\n"
        " Maximum temperature =                                     4.000e+02      [K]\n" +
        dashes +
        " System size:                                                      # unknowns\n"
        " Load time:                                                        #  seconds\n"
        " Assembly time:                                                    #  seconds\n"
        " Computation time:                                                 #  seconds\n"
        " Recovery time:                                                    #  seconds\n" +
        dashes;
    const size_t at = s.run.out.find("\n" + dashes + " Summary");
    ASSERT_NE(std::string::npos, at);
    const size_t end = s.run.out.find(dashes, s.run.out.find(" Recovery time:")) + dashes.size();
    std::string got = s.run.out.substr(at, end - at);
    /* Mask the whole numbers of the size and the times, not the temperatures. */
    const size_t size_at = got.find(" System size:");
    got = got.substr(0, size_at) + mask_digits(got.substr(size_at));
    EXPECT_EQ(want, got);
    EXPECT_NE(std::string::npos, s.run.out.find(" Calmor has exited normaly\n"));
}

TEST(CalmorRun, MeshFileThatIsNotAMeshEndsTheRunNamingIt)
{
    struct Case { const char *name; std::string text; };
    const Case kCases[] = {
        {"empty file", ""},
        {"plain text", "this is not a mesh\n"},
        {"comment lines only", "# MESH DESCRIPTION\r\n \r\n"},
        {"the solver's own log", read_file_bytes(KLS_TEST_DATA_DIR "/kfl_mesh/plate.klog")},
        {"a text with one keyword", "Sizes of the part\nnodes: 12\n"},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string dir = case_held_slab_dir();
        ASSERT_FALSE(dir.empty());
        ASSERT_TRUE(write_file_bytes(dir + "/c.kmsh", c.text));
        const std::map<std::string, std::string> before = directory_files(dir);
        const ProgramRun run = case_run(CALMOR_PROGRAM, {"--kprj", "c"}, dir);
        EXPECT_EQ(1, run.exit_code);
        const std::string line = "Calmor: the mesh file \"c.kmsh\" is not valid: not a mesh file";
        const size_t at = run.out.find(line);
        ASSERT_NE(std::string::npos, at) << run.out;
        const std::string rest = run.out.substr(at);
        EXPECT_EQ(rest.find('\n') + 1, rest.size()) << "the message is the last line: " << run.out;
        EXPECT_EQ(std::string::npos, run.out.find("has exited"));
        EXPECT_TRUE(before == directory_files(dir)) << "the run wrote or changed a file";
    }
}

TEST(CalmorRun, FailedResultsWriteEndsWithCodeOne)
{
    CaseHeldSlab slab = case_held_slab(2, 1, 1, 300.0, 400.0);
    const std::string dir = make_temp_dir();
    ASSERT_TRUE(case_write(dir, "c", slab.mesh, slab.problem));
    /* The results file's directory is read-only to the writer: a directory in its
     * place cannot be replaced by the renamed temporary file. */
    ASSERT_EQ(0, std::remove((dir + "/c.kres").c_str()));
    ASSERT_EQ(0, mkdir((dir + "/c.kres").c_str(), 0755));
    ASSERT_TRUE(write_file_bytes(dir + "/c.kres/keep", "x"));
    const ProgramRun run = case_run(CALMOR_PROGRAM, {"--kprj", "c"}, dir);
    EXPECT_EQ(1, run.exit_code);
    EXPECT_NE(std::string::npos, run.out.find("Calmor: can not write the results file \"c.kres\"\n"
                                              "Calmor: the system's reason: Is a directory\n"));
    EXPECT_EQ(std::string::npos, run.out.find("has exited"));
}

/* A case whose file names are as long as the file system takes runs to its results:
 * the results file's temporary file has a name that fits too.  The case is written under
 * short names and renamed. */
TEST(CalmorRun, CaseWithTheLongestNamesIsSolved)
{
    struct Case { const char *name; size_t less; /* bytes below the longest name */ };
    static const Case kCases[] = {
        {"the longest names", 0},
        {"names a few bytes shorter", 9},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string dir = case_held_slab_dir();
        ASSERT_FALSE(dir.empty());
        const size_t limit = (size_t)pathconf(dir.c_str(), _PC_NAME_MAX);
        const std::string stem(limit - 5 - c.less, 's');
        for (const char *extension : {".kmsh", ".kprb", ".kres"})
            ASSERT_EQ(0, rename((dir + "/c" + extension).c_str(),
                                (dir + "/" + stem + extension).c_str()));
        const std::string before = read_file_bytes(dir + "/" + stem + ".kres");
        const ProgramRun run = case_run(CALMOR_PROGRAM, {"--kprj", stem}, dir);
        EXPECT_EQ(0, run.exit_code) << run.out;
        EXPECT_NE(before, read_file_bytes(dir + "/" + stem + ".kres"));
        EXPECT_EQ(3u, sorted_entries(dir).size());
    }
}

TEST(CalmorRun, FailedLinkWriteEndsWithCodeOneAfterTheResults)
{
    CaseHeldSlab slab = case_held_slab(2, 1, 1, 300.0, 400.0);
    const std::string dir = make_temp_dir();
    ASSERT_TRUE(case_write(dir, "c", slab.mesh, slab.problem));
    const ProgramRun run =
        case_run(CALMOR_PROGRAM, {"--link", "nodir/l.klnk", "--kprj", "c"}, dir);
    EXPECT_EQ(1, run.exit_code);
    EXPECT_NE(std::string::npos, run.out.find("Calmor: can not write the link file \"nodir/l.klnk\"\n"));
    KFL_Results r;
    EXPECT_EQ(1, kfl_results_read(r, dir + "/c.kres"));
    EXPECT_TRUE(kfl_results_get_computed(r));
}

TEST(CalmorRun, WaitOnExitPromptsOnlyAfterSuccess)
{
    struct Case {
        const char *name;
        bool remove_mesh;
        int code;
        bool prompt;
    };
    const Case cases[] = {
        {"a successful run asks for ENTER after the exit banner", false, 0, true},
        {"a failed initialisation ends at once", true, 1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CaseHeldSlab slab = case_held_slab(2, 1, 1, 300.0, 400.0);
        const std::string dir = make_temp_dir();
        ASSERT_TRUE(case_write(dir, "c", slab.mesh, slab.problem));
        if (c.remove_mesh) {
            ASSERT_EQ(0, std::remove((dir + "/c.kmsh").c_str()));
        }
        /* Standard input is empty: the read for ENTER returns at once. */
        const ProgramRun run = case_run(CALMOR_PROGRAM, {"--wait_on_exit", "--kprj", "c"}, dir);
        EXPECT_EQ(c.code, run.exit_code);
        EXPECT_EQ(c.prompt ? "Press ENTER key to exit ..." : "", run.err);
        EXPECT_EQ(c.prompt, run.out.find(" Calmor has exited normaly\n") != std::string::npos);
    }
}

} // namespace

namespace {

/* Sets CALMOR_THREADS for the programs a test starts and restores it afterwards. */
struct ThreadsVariable {
    std::string saved;
    bool had;
    ThreadsVariable()
    {
        const char *v = getenv("CALMOR_THREADS");
        had = v != nullptr;
        if (had)
            saved = v;
    }
    ~ThreadsVariable()
    {
        if (had)
            setenv("CALMOR_THREADS", saved.c_str(), 1);
        else
            unsetenv("CALMOR_THREADS");
    }
    void set(const char *value) { setenv("CALMOR_THREADS", value, 1); }
};

/* The console text without its whole-second time lines. */
std::string without_times(const std::string &text)
{
    std::string kept, line;
    for (char c : text) {
        line += c;
        if (c != '\n')
            continue;
        if (line.find(" time") == std::string::npos)
            kept += line;
        line.clear();
    }
    return kept + line;
}

} // namespace

/* The conjugate gradient's passes run on the worker pool; a system of several blocks of
 * rows gives the same results file, byte for byte, on 1, 2 and 8 workers. */
TEST(CalmorRun, ResultsFileIsTheSameForEveryThreadCount)
{
    ThreadsVariable variable;
    CaseHeldSlab slab = case_held_slab(16, 16, 16, 0.0, 1.0);
    kfl_problem_set_matrix_solver(slab.problem, 1);
    kfl_problem_set_cval(slab.problem, 1e-9);
    std::string first_results, first_out;
    for (const char *threads : {"1", "2", "8"}) {
        SCOPED_TRACE(testing::Message() << "CALMOR_THREADS " << threads);
        variable.set(threads);
        const std::string dir = make_temp_dir();
        ASSERT_TRUE(case_write(dir, "c", slab.mesh, slab.problem));
        const ProgramRun run = case_run(CALMOR_PROGRAM, {"--kprj", "c"}, dir);
        ASSERT_EQ(0, run.exit_code) << run.out << run.err;
        const std::string results = case_read_text(dir + "/c.kres");
        ASSERT_GT(results.size(), 4000u * 14u);
        if (first_results.empty()) {
            first_results = results;
            first_out = without_times(run.out);
            continue;
        }
        EXPECT_TRUE(results == first_results);
        EXPECT_EQ(first_out, without_times(run.out));
    }
}

TEST(CalmorRun, ThreadCountOutsideItsRangeIsRefused)
{
    ThreadsVariable variable;
    CaseHeldSlab slab = case_held_slab(2, 1, 1, 300.0, 400.0);
    for (const char *value : {"0", "-1", "1025", "many", "2x"}) {
        SCOPED_TRACE(value);
        const std::string dir = make_temp_dir();
        ASSERT_TRUE(case_write(dir, "c", slab.mesh, slab.problem));
        const std::string before = case_read_text(dir + "/c.kres");
        variable.set(value);
        const ProgramRun run = case_run(CALMOR_PROGRAM, {"--kprj", "c"}, dir);
        EXPECT_EQ(1, run.exit_code);
        EXPECT_EQ(std::string("Calmor: the environment variable CALMOR_THREADS is \"") + value +
                      "\"; allowed are the whole numbers 1 to 1024\n",
                  run.out);
        EXPECT_EQ(before, case_read_text(dir + "/c.kres"));
    }
}
