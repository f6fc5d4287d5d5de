/*
 * calmor_conduction_check_test.cpp -- the error check after an iterative conduction
 * solve, run through the calmor program and compared with the LU (MATRIX_SOLVER 2) on
 * the same files: a solve that ends far from the answer exits 1 naming its solver and
 * leaves every file as it was (a radiation run keeps its view factors as documented);
 * one that exits 0 gives the LU's field within 1e-3 of its span (at least 1e-3 of its
 * largest magnitude).  Cases run at the program's defaults (no CVAL, NOUTER or NINNER
 * in the problem file) unless a row sets them.  No row starts at the exact answer.  The
 * allowed error is also taken in process, from the starts a table gives.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "calmor_case_builders.h"
#include "calmor_conduction_check.h"
#include "calmor_element_fixture.h"
#include "calmor_initialize.h"
#include "calmor_materials.h"
#include "calmor_radiation_builders.h"
#include "calmor_regions.h"
#include "calmor_solver_files.h"
#include "capture.h"
#include "kfl_log.h"
#include "kfl_results.h"
#include "kfl_solver.h"
#include "kfl_test_files.h"
#include "kgl_error_estimate.h"

namespace {

bool contains(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

/* Removes the lines of the given keywords from the problem file, so the reader's
 * defaults hold. */
void drop_keywords(const std::string &path, const std::vector<std::string> &keywords)
{
    std::string text = read_file_bytes(path);
    for (const std::string &k : keywords) {
        const size_t at = text.find("\n" + k);
        ASSERT_NE(std::string::npos, at) << k;
        text.erase(at + 1, text.find('\n', at + 1) - at);
    }
    ASSERT_TRUE(write_file_bytes(path, text));
}

/* solver read and initialised in process from the files of a slab of nx x 1 x 1 unit
 * cells held at 400 K at x = 0 and 300 K at x = nx, written to a new directory. */
void initialise_held_slab(KFL_Solver &solver, int nx)
{
    CaseHeldSlab slab = case_held_slab(nx, 1, 1, 400.0, 300.0);
    const std::string dir = make_temp_dir();
    ASSERT_TRUE(case_write(dir, "c", slab.mesh, slab.problem));
    case_point_solver(solver, dir, "c");
    kfl_log_set_output(kfl_log_global(), KFL_OUTPUT_SCREEN);
    OutputCapture quiet;
    ASSERT_TRUE(kfl_solver_initialize(solver));
}

/* A case as the tests write it: the mesh, the problem, and the solver settings. */
struct Case {
    CaseMesh shape;
    KFL_Problem problem;
};

/* The bar of the rows: [0,lx] x [0,0.25] x [0,0.25] m of nx x 2 x 2 cells, "left" held at
 * t_left, "right" convecting h to t_right, conductivity k.  Temperatures are shifted by
 * offset (every one of them, ATEMP too), k and h scaled by scale. */
Case bar(int nx, double lx, double k, double h, double t_left, double t_right,
         double scale = 1.0, double offset = 0.0)
{
    Case c;
    c.shape = case_slab(nx, 2, 2, lx, 0.25, 0.25);
    c.problem = case_problem(case_build_mesh(c.shape));
    case_set_solid(c.problem, 'b', 0, k * scale);
    case_set_temperature(c.problem, 'f', 0, t_left + offset);
    case_set_convection(c.problem, 'f', 1, h * scale, t_right + offset);
    c.problem.atemp += offset;
    return c;
}

/* The steel bar of 40 x 2 x 2 cells with both ends held at t, starting from ATEMP start:
 * its answer is the uniform field t. */
Case held_bar(double t, double start)
{
    Case c = bar(40, 1.0, 80.2, 50.0, t, t);
    case_set_temperature(c.problem, 'f', 1, t);
    c.problem.atemp = start;
    return c;
}

/* The bar [0,lx] of nx x 2 x 2 cells in body groups of equal length, one per
 * conductivity of k, "left" held at 400 K and "right" convecting h to 300 K. */
Case layered_bar(int nx, double lx, const std::vector<double> &k, double h)
{
    Case c = bar(nx, lx, 1.0, h, 400.0, 300.0);
    std::vector<CaseGroup> layers(k.size());
    for (size_t l = 0; l < k.size(); l++)
        layers[l].name = "layer" + std::to_string(l);
    for (int e : c.shape.body_groups[0].members) {
        double x = 0.0;
        for (int q = 0; q < 4; q++)
            x += c.shape.xyz[(size_t)(3 * c.shape.bodies[(size_t)(4 * e + q)])];
        const size_t l = std::min(k.size() - 1, (size_t)(x / 4 / lx * (double)k.size()));
        layers[l].members.push_back(e);
    }
    c.shape.body_groups = layers;
    c.problem = case_problem(case_build_mesh(c.shape));
    for (size_t l = 0; l < k.size(); l++)
        case_set_solid(c.problem, 'b', (int)l, k[l]);
    case_set_temperature(c.problem, 'f', 0, 400.0);
    case_set_convection(c.problem, 'f', 1, h, 300.0);
    return c;
}

/* A steel bar 1 x 0.2 x 0.2 m of 40 x 2 x 2 cells (first body group) whose left quarter is
 * a second body group of conductivity 0 held at 400 K whole; "right" convects h 50 to
 * 300 K. */
Case bar_with_held_block()
{
    Case c = bar(40, 1.0, 80.2, 50.0, 400.0, 300.0);
    CaseGroup steel{"steel", {}, 0.0}, block{"held_block", {}, 0.0};
    for (int e : c.shape.body_groups[0].members) {
        double x = 0.0;
        for (int q = 0; q < 4; q++)
            x += c.shape.xyz[(size_t)(3 * c.shape.bodies[(size_t)(4 * e + q)])];
        (x / 4 < 0.25 ? block : steel).members.push_back(e);
    }
    c.shape.body_groups = {steel, block};
    c.problem = case_problem(case_build_mesh(c.shape));
    case_set_solid(c.problem, 'b', 0, 80.2);
    case_set_solid(c.problem, 'b', 1, 0.0);
    case_set_temperature(c.problem, 'b', 1, 400.0);
    case_set_convection(c.problem, 'f', 1, 50.0, 300.0);
    return c;
}

/* A bar of conductivity k, length x 0.2 length x 0.2 length m of 40 x 2 x 2 cells, held at
 * t_held on "left" and tied to an ambient far from it by a weak convection h on
 * "right"; it starts from ATEMP t_held.  Its field spans a small part of the distance
 * to the ambient. */
Case weakly_tied_part(double t_held, double k, double h, double t_ambient, double length)
{
    Case c;
    c.shape = case_slab(40, 2, 2, length, 0.2 * length, 0.2 * length);
    c.problem = case_problem(case_build_mesh(c.shape));
    case_set_solid(c.problem, 'b', 0, k);
    case_set_temperature(c.problem, 'f', 0, t_held);
    case_set_convection(c.problem, 'f', 1, h, t_ambient);
    c.problem.atemp = t_held;
    return c;
}

/* The bar with its left half (x below lx / 2) a second body group of conductivity k_left. */
Case split_bar(int nx, double lx, double k_left, double k_right, double h)
{
    Case c = bar(nx, lx, k_right, h, 400.0, 300.0);
    CaseGroup left{"left_half", {}, 0.0}, right{"right_half", {}, 0.0};
    for (int e : c.shape.body_groups[0].members) {
        double x = 0.0;
        for (int q = 0; q < 4; q++)
            x += c.shape.xyz[(size_t)(3 * c.shape.bodies[(size_t)(4 * e + q)])];
        (x / 4 < lx / 2 ? left : right).members.push_back(e);
    }
    c.shape.body_groups = {left, right};
    c.problem = case_problem(case_build_mesh(c.shape));
    case_set_solid(c.problem, 'b', 0, k_left);
    case_set_solid(c.problem, 'b', 1, k_right);
    case_set_temperature(c.problem, 'f', 0, 400.0);
    case_set_convection(c.problem, 'f', 1, h, 300.0);
    return c;
}

/* A steel slab 1 x 0.2 x 0.2 m of 10 x 2 x 2 cells held at 400 K at x = 0, a copper shell
 * of 0.1 um on its side y = 0.2 convecting h 20 to 300 K, and a copper bar of 1 um^2 in
 * 10 segments from the centre of the side x = 1 to x = 2, its end held at 300 K. */
Case slab_shell_and_wire()
{
    const int nx = 10, ny = 2, nz = 2;
    Case c;
    c.shape = case_slab(nx, ny, nz, 1.0, 0.2, 0.2);
    CaseMesh &m = c.shape;
    auto id = [&](int i, int j, int k) { return i + (nx + 1) * (j + (ny + 1) * k); };
    CaseGroup shell{"shell", {}, 1e-7};
    for (int k = 0; k < nz; k++)
        for (int i = 0; i < nx; i++) {
            const int a = id(i, ny, k), b = id(i + 1, ny, k), d = id(i + 1, ny, k + 1),
                      e = id(i, ny, k + 1);
            for (const std::vector<int> &t : {std::vector<int>{a, b, d}, {a, d, e}}) {
                shell.members.push_back((int)m.faces.size() / 3);
                m.faces.insert(m.faces.end(), t.begin(), t.end());
            }
        }
    m.face_groups.push_back(shell);
    CaseGroup wire{"wire", {}, 1e-12};
    int from = id(nx, ny / 2, nz / 2);
    for (int s = 1; s <= 10; s++) {
        const int to = (int)m.xyz.size() / 3;
        m.xyz.insert(m.xyz.end(), {1.0 + 0.1 * s, 0.1, 0.1});
        wire.members.push_back((int)m.lines.size() / 2);
        m.lines.insert(m.lines.end(), {from, to});
        from = to;
    }
    m.line_groups.push_back(wire);
    m.points.push_back(from);
    m.point_groups.push_back({"end", {0}, 1e-9});
    c.problem = case_problem(case_build_mesh(m));
    case_set_solid(c.problem, 'b', 0, 80.2);
    case_set_temperature(c.problem, 'f', 0, 400.0);
    case_set_solid(c.problem, 'f', 2, 400.0);
    case_set_convection(c.problem, 'f', 2, 20.0, 300.0);
    case_set_solid(c.problem, 'l', 0, 400.0);
    case_set_temperature(c.problem, 'p', 0, 300.0);
    return c;
}

/* A closed box of side 10 um, 3 x 3 cells a side, every side one patch of emissivity
 * 0.8: the side z = 0 held at 1000 K, the other five shells of 1e-8 m and
 * k 0.02 convecting h 1e4 to 300 K. */
Case tiny_closed_box()
{
    const double s = 1e-5;
    Case c;
    const double o[3] = {0, 0, 0}, x1[3] = {s, 0, 0}, y1[3] = {0, s, 0}, z1[3] = {0, 0, s};
    const double ex[3] = {s, 0, 0}, ey[3] = {0, s, 0}, ez[3] = {0, 0, s};
    radiation_add_panel(c.shape, "z0", o, ex, ey, 3, 3, false, 1e-8);
    radiation_add_panel(c.shape, "z1", z1, ex, ey, 3, 3, true, 1e-8);
    radiation_add_panel(c.shape, "x0", o, ey, ez, 3, 3, false, 1e-8);
    radiation_add_panel(c.shape, "x1", x1, ey, ez, 3, 3, true, 1e-8);
    radiation_add_panel(c.shape, "y0", o, ex, ez, 3, 3, true, 1e-8);
    radiation_add_panel(c.shape, "y1", y1, ex, ez, 3, 3, false, 1e-8);
    c.problem = case_problem(case_build_mesh(c.shape));
    radiation_set_up(c.problem, 6, 1.0, 48);
    case_set_temperature(c.problem, 'f', 0, 1000.0);
    for (int g = 0; g < 6; g++) {
        radiation_set_shell(c.problem, g, g == 0 ? "hot" : "skin", 0.02, 0.8);
        if (g > 0)
            case_set_convection(c.problem, 'f', g, 1e4, 300.0);
    }
    kfl_problem_set_ninner(c.problem, 50);
    kfl_problem_set_nouter(c.problem, 400);
    kfl_problem_set_cval(c.problem, 1e-6);
    return c;
}

/* One run of a case's files: its exit code, output and temperatures. */
struct Outcome {
    int exit_code = -1;
    std::string out;
    std::vector<double> t;
    bool files_unchanged = false;
};

/* Writes the case with MATRIX_SOLVER solver (the keywords in drop left out) and runs it. */
Outcome run_case(const Case &c, int matrix_solver, const std::vector<std::string> &drop)
{
    Outcome o;
    const std::string dir = make_temp_dir();
    KFL_Mesh mesh = case_build_mesh(c.shape);
    KFL_Problem p = c.problem;
    kfl_problem_set_matrix_solver(p, matrix_solver);
    EXPECT_TRUE(case_write(dir, "c", mesh, p));
    if (!drop.empty())
        drop_keywords(dir + "/c.kprb", drop);
    const std::map<std::string, std::string> before = directory_files(dir);
    const ProgramRun run = case_run(CALMOR_PROGRAM, {"--link", "c.klnk", "--kprj", "c"}, dir);
    o.exit_code = run.exit_code;
    o.out = run.out + run.err;
    o.files_unchanged = before == directory_files(dir);
    KFL_Results r;
    if (o.exit_code == 0 && kfl_results_read(r, dir + "/c.kres") == 1) {
        const KGL_Vector t = kfl_results_get_values(r, 1);
        o.t.assign(t.elements, t.elements + t.count);
    }
    return o;
}

double span(const std::vector<double> &t)
{
    double low = t.empty() ? 0.0 : t[0], high = low;
    for (double v : t) {
        low = std::fmin(low, v);
        high = std::fmax(high, v);
    }
    return high - low;
}

/* Exit 1 naming the solver with every file as it was, or the LU's field within 1e-3 of
 * its span.  Returns the exit code. */
int expect_refused_or_right(const Case &c, int matrix_solver,
                            const std::vector<std::string> &drop)
{
    const Outcome lu = run_case(c, 2, {});
    EXPECT_EQ(0, lu.exit_code) << lu.out;
    const Outcome it = run_case(c, matrix_solver, drop);
    const std::string solver = matrix_solver == 0 ? "GMRES" : "conjugate gradient";
    if (it.exit_code != 0) {
        EXPECT_EQ(1, it.exit_code) << it.out;
        EXPECT_TRUE(contains(it.out, "Calmor: the " + solver + " solve of the conduction "
                                     "system "))
            << it.out;
        EXPECT_TRUE(it.files_unchanged);
        return it.exit_code;
    }
    EXPECT_EQ(lu.t.size(), it.t.size());
    double worst = 0.0;
    for (size_t i = 0; i < lu.t.size() && i < it.t.size(); i++)
        worst = std::fmax(worst, std::fabs(lu.t[i] - it.t[i]));
    /* A uniform field has no span: it counts as 1e-3 of the largest magnitude among the
     * field and the initial temperatures the solve starts from (ATEMP). */
    double largest = std::fabs(c.problem.atemp);
    for (double t : lu.t)
        largest = std::fmax(largest, std::fabs(t));
    EXPECT_LE(worst, 1e-3 * std::fmax(span(lu.t), 1e-3 * largest)) << it.out;
    return 0;
}

const std::vector<std::string> kDefaults = {"NINNER:", "NOUTER:", "CVAL:"};
const std::vector<std::string> kNoCval = {"NINNER:", "NOUTER:"};
const std::vector<std::string> kCval = {"CVAL:"};

/* GMRES's own defaults, NINNER 10 and NOUTER 10, as a front end writes them when GMRES is
 * chosen (the reader's defaults are those of the problem type's conjugate gradient). */
Case gmres(Case c)
{
    kfl_problem_set_ninner(c.problem, 10);
    kfl_problem_set_nouter(c.problem, 10);
    return c;
}

/* A row of the tables: the case, MATRIX_SOLVER and the keywords left out of the file. */
struct Row {
    const char *name;
    std::function<Case()> make;
    int matrix_solver;
    std::vector<std::string> drop;
};

TEST(CalmorConductionCheck, FarOffSolvesExitOneAndRightOnesMatchTheLu)
{
    const Row rows[] = {
        {"steel bar 300 x 2 x 2, conjugate gradient",
         [] { return bar(300, 1.0, 80.2, 50.0, 400.0, 300.0); }, 1, kDefaults},
        {"bar of k 0.02 and 400, conjugate gradient",
         [] { return split_bar(40, 1.0, 0.02, 400.0, 1e4); }, 1, kDefaults},
        {"bar of k 0.02 and 400, conjugate gradient at CVAL 1e-7",
         [] {
             Case c = split_bar(40, 1.0, 0.02, 400.0, 1e4);
             kfl_problem_set_cval(c.problem, 1e-7);
             return c;
         },
         1, kNoCval},
        {"bar 40 x 2 x 2 with h 1e4, GMRES",
         [] { return gmres(bar(40, 1.0, 80.2, 1e4, 400.0, 300.0)); }, 0, kCval},
        {"slab, shell and wire, GMRES", [] { return gmres(slab_shell_and_wire()); }, 0, kCval},
        {"slab, shell and wire, conjugate gradient", slab_shell_and_wire, 1, kDefaults},
        {"steel bar scaled by 1e-200, conjugate gradient",
         [] { return bar(300, 1.0, 80.2, 50.0, 400.0, 300.0, 1e-200); }, 1, kDefaults},
        {"steel bar scaled by 1e+200, conjugate gradient",
         [] { return bar(300, 1.0, 80.2, 50.0, 400.0, 300.0, 1e200); }, 1, kDefaults},
        {"GMRES bar scaled by 1e-200",
         [] { return gmres(bar(40, 1.0, 80.2, 1e4, 400.0, 300.0, 1e-200)); }, 0, kCval},
        {"GMRES bar scaled by 1e+200",
         [] { return gmres(bar(40, 1.0, 80.2, 1e4, 400.0, 300.0, 1e200)); }, 0, kCval},
        {"steel bar 300 x 2 x 2, the transient step, conjugate gradient",
         [] {
             Case c = bar(300, 1.0, 80.2, 50.0, 400.0, 300.0);
             case_set_solid(c.problem, 'b', 0, 80.2, 7800.0, 500.0);
             case_set_initial(c.problem, 'b', 0, 300.0);
             kfl_problem_set_transient(c.problem, true);
             kfl_problem_set_time_step(c.problem, 1e4);
             return c;
         },
         1, kDefaults},
        {"uniform 300 K, GMRES",
         [] { return gmres(bar(40, 1.0, 80.2, 1e4, 300.0, 300.0)); }, 0, kCval},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        expect_refused_or_right(r.make(), r.matrix_solver, r.drop);
    }
}

TEST(CalmorConductionCheck, RightAnswersPass)
{
    /* kTight keeps the problem file's CVAL 1e-12 and NOUTER 5000. */
    const std::vector<std::string> kTight = {"NINNER:"};
    const Row rows[] = {
        {"equilibrium rod at 300 K from ATEMP 290, conjugate gradient",
         [] { return held_bar(300.0, 290.0); }, 1, kTight},
        {"equilibrium rod at 20 degrees C from ATEMP 10, conjugate gradient",
         [] { return held_bar(20.0, 10.0); }, 1, kTight},
        {"equilibrium rod at 0 degrees C from ATEMP 273.15, conjugate gradient",
         [] { return held_bar(0.0, 273.15); }, 1, kDefaults},
        {"uniform 0 degrees C convecting, conjugate gradient",
         [] { return bar(40, 1.0, 80.2, 50.0, 0.0, 0.0); }, 1, kDefaults},
        {"held block of conductivity 0, conjugate gradient", bar_with_held_block, 1, kTight},
        {"copper-insulation sandwich at CVAL 1e-10, conjugate gradient",
         [] {
             Case c = layered_bar(60, 0.3, {400.0, 0.04, 400.0}, 10.0);
             kfl_problem_set_cval(c.problem, 1e-10);
             return c;
         },
         1, kTight},
        {"closed box of 10 um with radiation, GMRES", tiny_closed_box, 0, {}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(0, expect_refused_or_right(r.make(), r.matrix_solver, r.drop));
    }
}

/* The allowed error of a steady slab held at 400 and 300 K, from the starts the rows give
 * and with the solver's own temperature vector overwritten (as the solve's copy of its
 * solution does): only the start passed in counts, the held nodes' values in the span
 * and the free nodes' in the floor of the span. */
TEST(CalmorConductionCheck, AllowedErrorReadsTheStartItIsGiven)
{
    KFL_Solver solver;
    ASSERT_NO_FATAL_FAILURE(initialise_held_slab(solver, 2));
    const KGL_Vector initial = solver.temperature;
    for (int node = 0; node < solver.node_count; node++)
        solver.temperature[node] = std::nan("");
    struct AllowedCase {
        const char *name;
        double corrected;   /* every equation's corrected temperature (K) */
        double held;        /* the held nodes' start, 0 for initialisation's (K) */
        double free_start;  /* the free nodes' start, 0 for initialisation's (K) */
        double width;       /* the span it counts as (K) */
    };
    static const AllowedCase kCases[] = {
        {"field between the held temperatures", 350.0, 0.0, 0.0, 100.0},
        {"field above the held temperatures", 450.0, 0.0, 0.0, 150.0},
        {"uniform field, floor from the held nodes", 350.0, 350.0, 0.0, 0.35},
        {"uniform field, floor from a start far off", 350.0, 350.0, 1e6, 1000.0},
        {"start far off below the span", 350.0, 0.0, 1e4, 100.0},
    };
    for (const AllowedCase &c : kCases) {
        SCOPED_TRACE(c.name);
        KGL_Vector start = initial;
        for (int node = 0; node < solver.node_count; node++) {
            const bool held = solver.node_equation[node] == -1;
            if (held && c.held != 0.0)
                start[node] = c.held;
            if (!held && c.free_start != 0.0)
                start[node] = c.free_start;
        }
        KGL_Vector corrected(solver.solution.count);
        for (int eq = 0; eq < corrected.count; eq++)
            corrected[eq] = c.corrected;
        EXPECT_DOUBLE_EQ(CALMOR_ERROR_SHARE * c.width,
                         calmor_allowed_error(solver, corrected, start));
    }
}

/* The check's own rule on values at the edge of the range of doubles: a solution whose
 * error is as large as itself, so that the corrected field leaves the range.  The
 * estimate is finite but its allowance, a share of an infinite span, is not: the check
 * refuses rather than let an infinite allowance pass any estimate. */
TEST(CalmorConductionCheck, AnAllowanceOutOfRangeIsRefused)
{
    KFL_Solver solver;
    ASSERT_NO_FATAL_FAILURE(initialise_held_slab(solver, 4));
    /* A = tridiag(-0.25, 1, -0.25), x = 1e308 everywhere, b = 2 A x: the answer is 2 x,
     * the error x, and x + (x* - x) overflows. */
    const int n = solver.rhs.count;
    ASSERT_GE(n, 3);
    KGL_Matrix A(n, n);
    for (int i = 0; i < n; i++) {
        A(i, i) = 1.0;
        if (i > 0)
            A(i, i - 1) = -0.25;
        if (i + 1 < n)
            A(i, i + 1) = -0.25;
    }
    solver.matrix = A;
    for (int i = 0; i < n; i++) {
        solver.solution[i] = 1e308;
        const double row = (i > 0 ? 0.75 : 1.0) - (i + 1 < n ? 0.25 : 0.0);
        solver.rhs[i] = 2.0 * row * 1e308;
    }
    CalmorIterativeEnd end;
    end.cval = 1e-12;
    end.reached = 1e-13;
    OutputCapture capture;
    const bool passed = calmor_check_conduction_error(solver, solver.temperature, end);
    capture.stop();
    EXPECT_FALSE(passed);
    EXPECT_EQ("Calmor: the conjugate gradient solve of the conduction system ended with an "
              "estimated error of 1.00e+308 K whose allowance is not finite; no results are "
              "written: use MATRIX_SOLVER 2\n",
              capture.out());
}

/* Parts whose field spans a small share of the distance to a weakly tied ambient: the
 * conjugate gradient stops early at the defaults, and the ambient no longer widens
 * what the field may carry. */
TEST(CalmorConductionCheck, WeaklyTiedPartsAreRefusedAtTheDefaults)
{
    const Row rows[] = {
        {"4 K cryostat part convecting h 1e-4 to 300 K",
         [] { return weakly_tied_part(4.0, 0.1, 1e-4, 300.0, 0.1); }, 1, kDefaults},
        {"3000 K part convecting h 0.1 to 300 K",
         [] { return weakly_tied_part(3000.0, 80.2, 0.1, 300.0, 1.0); }, 1, kDefaults},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(1, expect_refused_or_right(r.make(), r.matrix_solver, r.drop));
    }
}

TEST(CalmorConductionCheck, KelvinAndCelsiusGetOneVerdict)
{
    /* At the defaults the steel bar of 300 cells ends some 100 K off in either unit:
     * both runs are refused, and a field that were written would fail the comparison
     * with the LU. */
    const Case kelvin = bar(300, 1.0, 80.2, 50.0, 400.0, 300.0);
    const Case celsius = bar(300, 1.0, 80.2, 50.0, 400.0, 300.0, 1.0, -300.0);
    for (const Case &c : {kelvin, celsius})
        EXPECT_EQ(1, expect_refused_or_right(c, 1, kDefaults));
    /* A tighter CVAL and enough iterations solve it in either unit, as the refusal
     * advises. */
    for (Case c : {kelvin, celsius}) {
        kfl_problem_set_nouter(c.problem, 5000);
        kfl_problem_set_cval(c.problem, 1e-12);
        EXPECT_EQ(0, expect_refused_or_right(c, 1, {"NINNER:"}));
    }
}

/* A radiation run refused by the check has already stored its view factors: it keeps
 * the .kvfm and the problem file's VISIBILITY 0 (so the next run loads them), and
 * writes no results or link file. */
TEST(CalmorConductionCheck, RefusedRadiationRunKeepsItsViewFactors)
{
    Case c = tiny_closed_box();
    kfl_problem_set_ninner(c.problem, 2);
    kfl_problem_set_nouter(c.problem, 1);
    const std::string dir = make_temp_dir();
    KFL_Mesh mesh = case_build_mesh(c.shape);
    kfl_problem_set_matrix_solver(c.problem, 0);
    ASSERT_TRUE(case_write(dir, "c", mesh, c.problem));
    std::map<std::string, std::string> before = directory_files(dir);
    const ProgramRun run = case_run(CALMOR_PROGRAM, {"--link", "c.klnk", "--kprj", "c"}, dir);
    EXPECT_EQ(1, run.exit_code) << run.out;
    EXPECT_TRUE(contains(run.out + run.err, "Calmor: the GMRES solve of the conduction system "
                                            "ended with an estimated error of at least about "))
        << run.out;
    std::map<std::string, std::string> after = directory_files(dir);
    ASSERT_EQ(1u, after.count("c.kvfm"));
    EXPECT_FALSE(after["c.kvfm"].empty());
    after.erase("c.kvfm");
    std::string &problem = before["c.kprb"];
    const size_t at = problem.find("VISIBILITY: 1");
    ASSERT_NE(std::string::npos, at);
    problem.replace(at, 13, "VISIBILITY: 0");
    EXPECT_TRUE(before == after);
}

/* A SIGTERM or SIGINT that comes while the check runs ends the run by that signal, as in
 * every other phase, with every file of the case as it was.  The helper program sends it
 * from inside the check's sparse coarse factorisation. */
TEST(CalmorConductionCheck, SignalDuringTheCheckEndsTheRun)
{
    for (const int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        /* 27,009 nodes: a coarse system of more than 256 pieces, which the library
         * factorises. */
        Case c = bar(3000, 10.0, 80.2, 50.0, 400.0, 300.0);
        kfl_problem_set_matrix_solver(c.problem, 1);
        const std::string dir = make_temp_dir();
        KFL_Mesh mesh = case_build_mesh(c.shape);
        ASSERT_TRUE(case_write(dir, "c", mesh, c.problem));
        const std::map<std::string, std::string> before = directory_files(dir);
        ProgramCall call;
        call.program = CALMOR_CHECK_SIGNAL_PROGRAM;
        call.args = {std::to_string(sig), "--link", "c.klnk", "--kprj", "c"};
        call.dir = dir;
        call.env = {"CALMOR_THREADS=4"};
        call.timeout_seconds = 120;
        const ProgramResult run = program_run(call);
        ASSERT_NE(std::string::npos, run.err.find("signal sent\n")) << run.err;
        EXPECT_FALSE(run.timed_out);
        EXPECT_EQ(sig, run.signal) << "exit status " << run.status << "\n" << run.err;
        EXPECT_TRUE(directory_files(dir) == before);
    }
}

/* ---- the labels of the estimate: one per connected region ---------------------------- */

/* The slab of 5 x 1 x 1 unit cells whose cell `layer` along x is body group 1 of k_layer
 * and whose other cells are group 0 of k_blocks, assembled in process without
 * conditions: the labels of the nodes at x = 0 .. 5, empty when there are none. */
std::vector<int> layer_labels(double k_blocks, double k_layer, int layer = 2)
{
    CaseMesh shape = case_slab(5, 1, 1, 5.0, 1.0, 1.0);
    case_slab_cell_groups(shape, 5, 1, 1, {"blocks", "layer"},
                          [layer](int i, int, int) { return i == layer ? 1 : 0; });
    KFL_Problem problem = case_problem(case_build_mesh(shape));
    case_set_solid(problem, 'b', 0, k_blocks);
    case_set_solid(problem, 'b', 1, k_layer);
    KFL_Solver solver;
    element_prepare(solver, shape, problem);
    element_assemble_all(solver);
    const std::vector<int> labels = calmor_equation_regions(solver, nullptr);
    std::vector<int> by_x;
    if (labels.empty())
        return by_x;
    for (int x = 0; x <= 5; x++) {
        /* Every node of a plane x = const takes one label. */
        int plane = -2;
        for (int node = 0; node < solver.node_count; node++) {
            if (std::lround(solver.mesh.nodes(node, 0)) != x)
                continue;
            const int l = labels[(size_t)solver.node_equation[node]];
            EXPECT_TRUE(plane == -2 || plane == l) << "x = " << x;
            plane = l;
        }
        by_x.push_back(plane);
    }
    return by_x;
}

/* The two blocks of one group get labels of their own (the group's label alone would let
 * a coarse piece straddle the layer); a face node of the layer joins the side that
 * couples it most strongly.  A layer that conducts nothing leaves one conducting group
 * whose two regions no entry of the matrix links: no piece can straddle it, and no
 * labels are made. */
TEST(CalmorConductionCheck, LabelsFollowTheConnectedRegions)
{
    struct LabelCase {
        const char *name;
        double k_blocks, k_layer;
        int layer_faces;  /* 0: each face joins its block; 1: both join the layer */
    };
    static const LabelCase kCases[] = {
        {"insulating layer between two blocks of one group", 400.0, 4e-4, 0},
        {"conducting layer between two blocks of one group", 1e-3, 50.0, 1},
    };
    EXPECT_TRUE(layer_labels(80.2, 0.0).empty()) << "layer of conductivity 0";
    for (const LabelCase &c : kCases) {
        SCOPED_TRACE(c.name);
        const std::vector<int> l = layer_labels(c.k_blocks, c.k_layer);
        ASSERT_EQ(6u, l.size());
        const int left = l[0], right = l[5];
        EXPECT_GE(left, 0);
        EXPECT_GE(right, 0);
        EXPECT_NE(left, right);
        EXPECT_EQ(left, l[1]);
        EXPECT_EQ(right, l[4]);
        if (c.layer_faces == 0) {
            EXPECT_EQ(left, l[2]);
            EXPECT_EQ(right, l[3]);
        } else {
            EXPECT_EQ(l[2], l[3]);
            EXPECT_NE(left, l[2]);
            EXPECT_NE(right, l[2]);
        }
    }
    /* One region (the layer group has no cell): a single label would say nothing. */
    EXPECT_TRUE(layer_labels(80.2, 80.2, 5).empty());
}

/* The labels as the rule reads, by the plainest means: per conducting group a forest of
 * nodes joined element by element, its trees numbered in the order of their first
 * element; each equation's regions listed in the order found; a node of several regions
 * takes the first of those whose neighbours (read from the row as stored) take most of
 * its coupling.  most returns the largest number of regions that hold one node, ties the
 * number of choices decided by a tie. */
std::vector<int> literal_labels(const KFL_Solver &solver, int &most, int &ties)
{
    const KFL_Mesh &mesh = solver.mesh;
    const int n = solver.rhs.count;
    std::vector<std::vector<int>> held((size_t)n);
    int count = 0;
    struct Kind {
        const KGL_IntegerMatrix *groups, *elements;
        int corners;
    };
    const Kind kinds[] = {{&mesh.body_groups, &mesh.bodies_all, 4},
                          {&mesh.face_groups, &mesh.faces_all, 3},
                          {&mesh.line_groups, &mesh.lines_all, 2}};
    for (int kind = 0; kind < 3; kind++) {
        const Kind &k = kinds[kind];
        for (int g = 0; g < k.groups->rows; g++) {
            bool conducts = false;
            if (kind == 0)
                conducts = kfl_solver_body_conductivity(solver, g) > 0.0;
            else if (kind == 1)
                conducts = mesh.faces_thickness[g] > 0.0 &&
                           kfl_solver_face_conductivity(solver, g) > 0.0;
            else
                conducts = mesh.lines_carea[g] > 0.0 &&
                           kfl_solver_line_conductivity(solver, g) > 0.0;
            if (!conducts)
                continue;
            std::vector<int> elements;
            for (int m = 0; m < (*k.groups)(g, 1); m++)
                elements.push_back((*k.groups)(g, m + 2));
            std::map<int, int> parent;
            auto find = [&parent](int v) {
                while (parent[v] != v)
                    v = parent[v];
                return v;
            };
            for (int e : elements)
                for (int c = 0; c < k.corners; c++)
                    parent.insert({(*k.elements)(e, c), (*k.elements)(e, c)});
            for (int e : elements)
                for (int c = 1; c < k.corners; c++)
                    parent[find((*k.elements)(e, c))] = find((*k.elements)(e, 0));
            std::map<int, int> region;
            for (int e : elements)
                if (region.insert({find((*k.elements)(e, 0)), count}).second)
                    count++;
            for (const auto &node : parent) {
                const int eq = solver.node_equation[node.first];
                if (eq >= 0)
                    held[(size_t)eq].push_back(region[find(node.first)]);
            }
        }
    }
    most = 0;
    ties = 0;
    if (count < 2)
        return std::vector<int>();
    std::vector<int> labels((size_t)n, -1);
    for (int eq = 0; eq < n; eq++) {
        const std::vector<int> &mine = held[(size_t)eq];
        most = std::max(most, (int)mine.size());
        if (mine.size() < 2) {
            labels[(size_t)eq] = mine.empty() ? -1 : mine[0];
            continue;
        }
        std::vector<double> weight(mine.size(), 0.0);
        kgl_matrix_walk_stored(solver.matrix, eq, [&](int j, double v) {
            if (j == eq)
                return;
            for (size_t c = 0; c < mine.size(); c++)
                for (int r : held[(size_t)j])
                    if (r == mine[c])
                        weight[c] += std::fabs(v);
        });
        size_t best = 0;
        for (size_t c = 1; c < mine.size(); c++)
            if (weight[c] > weight[best])
                best = c;
        for (size_t c = 0; c < mine.size(); c++)
            if (c != best && weight[c] == weight[best])
                ties++;
        labels[(size_t)eq] = mine[best];
    }
    return labels;
}

/* The small checkerboard: 12 x 4 x 4 cells of blocks of 2 cells, k 1 and k_hard. */
CaseHeldSlab small_checkerboard(double k_hard)
{
    return case_checkerboard_blocks(12, 4, 2, 1.2, 0.4, k_hard);
}

/* A slab of 6 x 3 x 2 cells whose groups follow (i + j + k) % 3 (k 1, 10 and 100), so
 * three meet at some nodes, with the cells at i = 5 a group of conductivity 0; the x = 0
 * side a conducting skin (1 mm, k 5) and two wires (1 cm2, k 400) through the nodes
 * y = z = 1, over x 0 to 2 and 4 to 6, so one line group is two regions and the node
 * (0, 1, 1) is held by five. */
CaseHeldSlab three_groups_skin_and_wires()
{
    CaseHeldSlab c;
    c.shape = case_slab(6, 3, 2, 6.0, 3.0, 2.0);
    case_slab_cell_groups(c.shape, 6, 3, 2, {"a", "b", "c", "dead"},
                          [](int i, int j, int k) { return i == 5 ? 3 : (i + j + k) % 3; });
    c.shape.face_groups[0].section = 1e-3;
    CaseGroup wires{"wires", {}, 1e-4};
    for (int i = 0; i < 6; i++)
        if (i != 2 && i != 3) {
            wires.members.push_back((int)c.shape.lines.size() / 2);
            /* Node (i, 1, 1) of the 7 x 4 x 3 nodes. */
            c.shape.lines.insert(c.shape.lines.end(), {i + 35, i + 36});
        }
    c.shape.line_groups.push_back(wires);
    c.mesh = case_build_mesh(c.shape);
    c.problem = case_problem(c.mesh);
    case_set_solid(c.problem, 'b', 0, 1.0);
    case_set_solid(c.problem, 'b', 1, 10.0);
    case_set_solid(c.problem, 'b', 2, 100.0);
    case_set_solid(c.problem, 'b', 3, 0.0);
    case_set_solid(c.problem, 'f', 0, 5.0);
    case_set_solid(c.problem, 'l', 0, 400.0);
    return c;
}

/* The labels equal those of the literal reading of the rule, on meshes of one region
 * per group (the checkerboards), of several per group (the gasket bar, the wires), with
 * members in a scattered order (trees that meet late), with nodes of three and more
 * regions, conducting faces and lines, and a group of conductivity 0. */
TEST(CalmorConductionCheck, LabelsEqualALiteralReadingOfTheRule)
{
    struct LiteralCase {
        const char *name;
        std::function<CaseHeldSlab()> make;
        bool scatter;  /* members of each body group in a scattered order */
        int most;      /* the largest number of regions holding one node */
        bool ties;     /* some choice is decided by a tie */
    };
    static const LiteralCase kCases[] = {
        {"checkerboard of k 1 and 1000", [] { return small_checkerboard(1000.0); }, false, 2,
         true},
        {"checkerboard of k 1 and 1", [] { return small_checkerboard(1.0); }, false, 2, true},
        {"checkerboard, members scattered", [] { return small_checkerboard(1000.0); }, true, 2,
         true},
        {"gasket bar", case_gasket_bar, false, 2, false},
        {"three groups, a skin and two wires", three_groups_skin_and_wires, false, 5, true},
        {"three groups, a skin and two wires, members scattered", three_groups_skin_and_wires,
         true, 5, true},
    };
    for (const LiteralCase &c : kCases) {
        SCOPED_TRACE(c.name);
        CaseHeldSlab made = c.make();
        if (c.scatter)
            for (CaseGroup &g : made.shape.body_groups) {
                /* Every seventh member, round and round: a cell's tetrahedra far apart. */
                std::vector<int> scattered;
                const size_t size = g.members.size();
                for (size_t start = 0; start < std::min<size_t>(7, size); start++)
                    for (size_t m = start; m < size; m += 7)
                        scattered.push_back(g.members[size - 1 - m]);
                g.members = scattered;
            }
        KFL_Solver solver;
        element_prepare(solver, made.shape, made.problem);
        element_assemble_all(solver);
        int most = 0, ties = 0;
        const std::vector<int> literal = literal_labels(solver, most, ties);
        EXPECT_EQ(c.most, most);
        EXPECT_EQ(c.ties, ties > 0) << ties;
        EXPECT_TRUE(literal == calmor_equation_regions(solver, nullptr));
        /* The choices read from a compressed-row view of the matrix, of all its stored
         * entries and of its non-zero ones (the solve's), give the same labels. */
        KGL_CompressedRows all, nonzero;
        kgl_compressed_rows_build(solver.matrix, all);
        kgl_compressed_rows_build_nonzero(solver.matrix, nonzero);
        EXPECT_TRUE(literal == calmor_equation_regions(solver, &all)) << "all entries";
        EXPECT_TRUE(literal == calmor_equation_regions(solver, &nonzero)) << "non-zero";
        /* A view the estimate has had holds its scaled entries, which would weigh the
         * neighbours otherwise: it reads as none, and the slots give the labels. */
        KGL_Vector x(solver.rhs.count), d;
        kgl_error_estimate_over(solver.matrix, all, solver.rhs, x, nullptr, d);
        EXPECT_TRUE(literal == calmor_equation_regions(solver, &all)) << "after the estimate";
    }
}

/* The gasket bar (ten copper blocks of k 400 in one group between one-cell gaskets of
 * k 4e-4) stopped by NOUTER 544, where the conjugate gradient has levelled all but the
 * last blocks: its field is 0.61 K off, beyond the 0.1 K allowed, and the check must
 * refuse it.  Two rules keep the coarse pieces off the gaskets, so that each block's
 * level is a coarse vector: the strong-link rule (a gasket's links are some 1e-6 of its
 * nodes' diagonals) and the region labels (a gasket's nodes all lie on its faces and join
 * the block on their side).  Either alone keeps this run refused: it is refused with the
 * labels dropped, and with every link taken as strong; only with both gone do pieces
 * straddle the gaskets and the run exit 0.  So the test guards the two together.  The
 * junction wire below is refused only with the labels, but there the sections are parted
 * by other groups, so a label per group would do as well.  A part where regions, not
 * groups, decide the verdict was sought and not found: blocks of one group parted by
 * one-cell layers of another whose links stay strong (contrast 5 and 10 with blocks of
 * 10 cells, 8 with blocks of 3; every layer node lies on a face, so a label per group
 * would join the blocks) and a wire of 60 sections parted by single segments of 1/40 of
 * their area, each stopped at every NOUTER around its crossing, gave the same verdict
 * and the same error against the LU with the labels and without them.  A layer whose
 * links stay strong conducts too well to hide a block's level.  That the labels follow
 * the regions is held in process by the label tests above. */
TEST(CalmorConductionCheck, GasketBarStoppedEarlyIsRefused)
{
    const CaseHeldSlab gasket = case_gasket_bar();
    Case c{gasket.shape, gasket.problem};
    kfl_problem_set_nouter(c.problem, 544);
    EXPECT_EQ(1, expect_refused_or_right(c, 1, {"NINNER:"}));
}

/* A copper wire (k 400) along x of four sections of 1 cm2, each five segments of 12 mm
 * (line group "sections"), joined by junctions of three segments: a lead of 0.05 mm2 over
 * 6 mm ("leads"), a fine wire of 0.001 mm2 over 4.5 mm ("fine") and a lead again.  The
 * node x = 0 is held at 400 K; the far end convects h 50 to 300 K through 1 mm2 (a point
 * of 1e-9 m3).  29 equations. */
Case junction_wire()
{
    Case c;
    CaseMesh &m = c.shape;
    CaseGroup sections{"sections", {}, 1e-4}, leads{"leads", {}, 5e-8}, fine{"fine", {}, 1e-9};
    double x = 0.0;
    m.xyz = {0.0, 0.0, 0.0};
    auto segment = [&](CaseGroup &g, double length) {
        const int from = (int)m.xyz.size() / 3 - 1;
        x += length;
        m.xyz.insert(m.xyz.end(), {x, 0.0, 0.0});
        g.members.push_back((int)m.lines.size() / 2);
        m.lines.insert(m.lines.end(), {from, from + 1});
    };
    for (int s = 0; s < 4; s++) {
        if (s > 0) {
            segment(leads, 6e-3);
            segment(fine, 4.5e-3);
            segment(leads, 6e-3);
        }
        for (int q = 0; q < 5; q++)
            segment(sections, 12e-3);
    }
    m.line_groups = {sections, leads, fine};
    m.points = {0, (int)m.xyz.size() / 3 - 1};
    m.point_groups = {{"start", {0}, 1e-9}, {"end", {1}, 1e-9}};
    c.problem = case_problem(case_build_mesh(m));
    for (int g = 0; g < 3; g++)
        case_set_solid(c.problem, 'l', g, 400.0);
    case_set_temperature(c.problem, 'p', 0, 400.0);
    case_set_convection(c.problem, 'p', 1, 50.0, 300.0);
    return c;
}

/* The junction wire stopped by NOUTER 29 to 32, where the conjugate gradient has levelled
 * all but the last section: its field is 0.58 to 0.25 K off, beyond the 0.064 K allowed.
 * The links through a junction are all strong, its nodes being light: a lead's entry is
 * 1e-3 of a section end's diagonal but 0.031 of the geometric mean of the two, and the
 * fine wire's 0.026 of the leads'.  With one label for all, coarse pieces follow them and
 * one piece holds the last two sections: the step across their fine wire is in no coarse
 * vector, and its residual is too small for the steps to find it before they stop (the
 * estimate read 7 to 16% of the error and every run exited 0).  With a label per region
 * each section's pieces are its own. */
TEST(CalmorConductionCheck, JunctionWireStoppedEarlyIsRefused)
{
    for (int nouter = 29; nouter <= 32; nouter++) {
        SCOPED_TRACE("NOUTER " + std::to_string(nouter));
        Case c = junction_wire();
        kfl_problem_set_nouter(c.problem, nouter);
        EXPECT_EQ(1, expect_refused_or_right(c, 1, {"NINNER:"}));
    }
}

/* The refusal when the estimate's budget comes first with the estimate below the
 * allowance.  No mesh of the tables reaches it, so the check runs in process on the
 * system of a held slab replaced by one whose error no coarse vector holds: a chain over
 * the 1,996 equations with positive links (a_ii 2, a_i,i+1 +1), its solution 350 K off by
 * 0.05 K alternating in sign from equation to equation under a parabola.  The steps end
 * at the budget short of that error and of the 0.1 K allowed (1e-3 of the held 300 to
 * 400 K). */
TEST(CalmorConductionCheck, EstimateThatDoesNotSettleIsRefused)
{
    KFL_Solver solver;
    ASSERT_NO_FATAL_FAILURE(initialise_held_slab(solver, 500));
    const int n = solver.rhs.count;
    ASSERT_EQ(1996, n);
    ASSERT_GE(solver.matrix.bandwidth, 3);
    kgl_matrix_zero(solver.matrix);
    for (int i = 0; i < n; i++) {
        solver.matrix(i, i) = (i == 0 || i == n - 1) ? 3.0 : 2.0;
        if (i + 1 < n) {
            solver.matrix(i, i + 1) = 1.0;
            solver.matrix(i + 1, i) = 1.0;
        }
    }
    /* b = A 350: every row sums to 4, the ends' 3 + 1 too. */
    for (int i = 0; i < n; i++) {
        const double t = (double)i / (n - 1);
        solver.rhs[i] = 4.0 * 350.0;
        solver.solution[i] = 350.0 - (i % 2 ? -0.2 : 0.2) * t * (1.0 - t);
    }
    CalmorIterativeEnd end;
    end.matrix_solver = 1;
    end.cval = 1e-12;
    end.reached = 5e-13;
    end.nouter = 5000;
    OutputCapture capture;
    const bool passed = calmor_check_conduction_error(solver, solver.temperature, end);
    capture.stop();
    kfl_log_set_output(kfl_log_global(), KFL_OUTPUT_SCREEN);
    EXPECT_FALSE(passed);
    const std::string out = capture.out();
    const std::string says = "Calmor: the conjugate gradient solve of the conduction system "
                             "ended with an error that its estimate did not settle in 300 "
                             "steps (";
    const size_t at = out.find(says);
    ASSERT_NE(std::string::npos, at) << out;
    /* The figure so far depends on the last step's rounding: a number below the error. */
    double so_far = 0.0;
    char rest[200] = "";
    ASSERT_EQ(2, sscanf(out.c_str() + at + says.size(), "%lf K so far, %199[^\n]", &so_far,
                        rest))
        << out;
    EXPECT_GT(so_far, 0.0);
    EXPECT_LT(so_far, 0.05);
    EXPECT_EQ(std::string("1.00e-01 K allowed); no results are written: use MATRIX_SOLVER 2, "
                          "or lower CVAL to 1e-13"),
              rest)
        << out;
    /* One line, the last. */
    EXPECT_EQ(out.size() - 1, out.find('\n', at)) << out;
}

} // namespace
