/*
 * calmor_solve_test.cpp -- the solve driver and the results writing in process: the
 * progress lines of the iterative solve, the system in exact rows and assembled alike by
 * every solve, a solve of another step, the recovery header
 * without flux variables, the link file only with temperatures, and the whole and
 * per-step results files.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "calmor_case_builders.h"
#include "calmor_conduction_check.h"
#include "calmor_initialize.h"
#include "calmor_results.h"
#include "calmor_solve.h"
#include "calmor_solver_files.h"
#include "capture.h"
#include "kfl_log.h"
#include "kfl_solver.h"
#include "kfl_test_files.h"
#include "kgl_memory_fit.h"

namespace {

/* A slab of 4 x 2 x 2 cells between 300 and 400 K, written to dir and initialised. */
bool slab_solver(const std::string &dir, KFL_Solver &solver,
                 void (*edit)(KFL_Problem &, KFL_Results &) = nullptr)
{
    CaseMesh shape = case_slab(4, 2, 2, 1.0, 0.5, 0.5);
    KFL_Mesh mesh = case_build_mesh(shape);
    KFL_Problem p = case_problem(mesh);
    KFL_Results results;
    case_set_solid(p, 'b', 0, 1.0);
    case_set_temperature(p, 'f', 0, 300.0);
    case_set_temperature(p, 'f', 1, 400.0);
    if (edit)
        edit(p, results);
    if (!case_write(dir, "c", mesh, p, results))
        return false;
    case_point_solver(solver, dir, "c");
    kfl_log_set_output(kfl_log_global(), KFL_OUTPUT_SCREEN);
    OutputCapture quiet;
    return kfl_solver_initialize(solver);
}

std::string solve_output(KFL_Solver &solver, int step)
{
    OutputCapture capture;
    EXPECT_TRUE(kfl_solver_solve(solver, step));
    capture.stop();
    kfl_log_set_output(kfl_log_global(), KFL_OUTPUT_SCREEN);
    return capture.out();
}

TEST(CalmorSolve, IterationLinesFollowTheOutputFrequency)
{
    struct Case { const char *name; int ofreq; };
    const Case cases[] = {{"every 10th", 10}, {"every 3rd", 3}, {"below 1", 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KFL_Solver solver;
        static int ofreq;
        ofreq = c.ofreq;
        ASSERT_TRUE(slab_solver(make_temp_dir(), solver, [](KFL_Problem &p, KFL_Results &) {
            kfl_problem_set_matrix_solver(p, 1);
            kfl_problem_set_ofreq_solver(p, ofreq);
            kfl_problem_set_cval(p, 1e-15);
        }));
        const std::string out = solve_output(solver, 0);
        std::vector<int> printed;
        for (size_t at = out.find("    iteration: ["); at != std::string::npos;
             at = out.find("    iteration: [", at + 1))
            printed.push_back(atoi(out.c_str() + at + 16));
        ASSERT_GE(printed.size(), 2u) << out;
        EXPECT_NE(std::string::npos, out.find("\nConjugate Gradient\n    iteration: [   1 of 5000]"));
        const int last = printed.back();
        std::vector<int> want{1};
        if (c.ofreq >= 1)
            for (int k = 1 + c.ofreq; k < last; k += c.ofreq)
                want.push_back(k);
        want.push_back(last);
        EXPECT_EQ(want, printed);
    }
}

/* The matrix of the conduction system, slot by slot, and its right-hand side. */
struct SystemCopy {
    int slots;
    std::vector<int> columns;
    std::vector<double> values, rhs;
};

SystemCopy system_copy(const KFL_Solver &solver)
{
    const KGL_Matrix &a = solver.matrix;
    return {a.bandwidth,
            std::vector<int>(a.slot_columns.elements, a.slot_columns.elements + a.slot_columns.count),
            std::vector<double>(a.values.elements, a.values.elements + a.values.count),
            std::vector<double>(solver.rhs.elements, solver.rhs.elements + solver.rhs.count)};
}

TEST(CalmorSolve, EverySolveAssemblesTheSameSystemInExactRows)
{
    KFL_Solver solver;
    ASSERT_TRUE(slab_solver(make_temp_dir(), solver));
    /* The matrix has the slots of its widest row, fewer than the size check counts. */
    EXPECT_EQ(solver.conduction_slots, solver.matrix.bandwidth);
    EXPECT_LT(solver.conduction_slots, solver.conduction_width);
    solve_output(solver, 0);
    const SystemCopy first = system_copy(solver);
    const std::vector<double> t(solver.temperature.elements,
                                solver.temperature.elements + solver.temperature.count);
    /* A later assembly starts from a cleared system, not from the first one's sums. */
    solve_output(solver, 0);
    const SystemCopy second = system_copy(solver);
    EXPECT_EQ(first.slots, second.slots);
    EXPECT_EQ(first.columns, second.columns);
    EXPECT_EQ(first.values, second.values);
    EXPECT_EQ(first.rhs, second.rhs);
    for (int i = 0; i < solver.node_count; i++)
        EXPECT_EQ(t[(size_t)i], solver.temperature[i]) << i;
}

TEST(CalmorSolve, AnotherStepSetsTimeAndStep)
{
    KFL_Solver solver;
    ASSERT_TRUE(slab_solver(make_temp_dir(), solver, [](KFL_Problem &p, KFL_Results &) {
        kfl_problem_set_time_step(p, 10.0);
    }));
    const std::string out = solve_output(solver, 3);
    EXPECT_EQ(0u, out.find("current time: 3.0000e+01 [seconds]\n\n\n +---"));
    EXPECT_EQ(3, kfl_results_get_timestep(solver.results));
    EXPECT_EQ(30.0, kfl_results_get_time(solver.results));
}

TEST(CalmorSolve, NoFluxVariablesNoRecovery)
{
    KFL_Solver solver;
    ASSERT_TRUE(slab_solver(make_temp_dir(), solver, [](KFL_Problem &, KFL_Results &r) {
        for (int code : {3, 4, 5, 7})
            kfl_results_set_computed_variable(r, code, false);
    }));
    const std::string out = solve_output(solver, 0);
    EXPECT_NE(std::string::npos, out.find("HEAT-FLUX RECOVERY"));
    EXPECT_EQ(std::string::npos, out.find("Recovering"));
    for (int i = 0; i < solver.node_count; i++)
        EXPECT_EQ(0.0, solver.flux_x[i]);
}

TEST(CalmorSolve, LinkFileOnlyWithTemperatures)
{
    for (bool temperature : {true, false}) {
        SCOPED_TRACE(temperature);
        const std::string dir = make_temp_dir();
        KFL_Solver solver;
        solver.link_read = solver.link_write = true;
        solver.link_file = dir + "/l.klnk";
        static bool with_temperature;
        with_temperature = temperature;
        {
            OutputCapture quiet;
            ASSERT_TRUE(slab_solver(dir, solver, [](KFL_Problem &, KFL_Results &r) {
                kfl_results_set_computed_variable(r, 1, with_temperature);
            }));
        }
        bool linked = false;
        OutputCapture quiet;
        EXPECT_TRUE(kfl_solver_solve(solver, 0, linked));
        quiet.stop();
        EXPECT_TRUE(linked);
        KFL_Link link;
        EXPECT_EQ(temperature, kfl_link_read(link, dir + "/l.klnk"));
        if (temperature) {
            KGL_Vector t;
            ASSERT_TRUE(kfl_link_get_values(link, 1, t));
            EXPECT_EQ(400.0, t[4]);
        }
    }
}

TEST(CalmorSolve, WholeAndPerStepResultsFiles)
{
    const std::string dir = make_temp_dir();
    KFL_Solver solver;
    ASSERT_TRUE(slab_solver(dir, solver, [](KFL_Problem &p, KFL_Results &) {
        kfl_problem_set_transient(p, true);
        kfl_problem_set_nts(p, 10);
        kfl_problem_set_wfreq(p, 3);
    }));
    solve_output(solver, 0);
    struct Case { const char *name; int step; std::vector<std::string> files; };
    const Case cases[] = {
        {"step 0 writes the whole file", 0, {"c.kmsh", "c.kprb", "c.kres"}},
        {"step 4 is not listed", 4, {"c.kmsh", "c.kprb", "c.kres"}},
        {"step 6 gets its file", 6, {"c-00006.kres", "c.kmsh", "c.kprb", "c.kres"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(kfl_solver_write_results(solver, c.step));
        EXPECT_EQ(c.files, sorted_entries(dir));
    }
    KFL_Results step;
    ASSERT_EQ(1, kfl_results_read_step(step, 6, dir + "/c.kres"));
    EXPECT_EQ(4, kfl_results_get_ntimesteps(step));
    /* The step list of an existing per-step file is brought up to date. */
    kfl_results_set_ntimesteps(step, 1);
    ASSERT_EQ(1, kfl_results_write_step(step, 6, dir + "/c.kres"));
    EXPECT_TRUE(kfl_solver_write_step_results(solver, 6));
    KFL_Results again;
    ASSERT_EQ(1, kfl_results_read_step(again, 6, dir + "/c.kres"));
    EXPECT_EQ(4, kfl_results_get_ntimesteps(again));
    EXPECT_EQ(10, kfl_results_get_timesteps(again)[3]);
    /* Writing fails into a directory that does not exist. */
    solver.results_file = dir + "/none/c.kres";
    {
        OutputCapture quiet;
        EXPECT_FALSE(kfl_solver_write_results(solver, 0));
    }
}

} // namespace

namespace {

TEST(CalmorSolve, UnmetToleranceWarns)
{
    /* A solve that misses CVAL warns and the run goes on while its estimated error stays
     * within 1e-3 of the temperatures' span; beyond that the solve ends with one error
     * line instead.  On this slab (300 to 400 K) two iterations leave the field 60 to
     * 95 K off whatever CVAL says; a CVAL below what doubles reach is missed near the
     * answer. */
    struct Case {
        const char *name;
        int matrix_solver, nouter;
        double cval;
        bool warns, ends;
    };
    const Case cases[] = {
        {"conjugate gradient cut short at a loose CVAL", 1, 2, 1e-3, false, true},
        {"GMRES cut short at a loose CVAL", 0, 2, 1e-3, false, true},
        {"conjugate gradient converged", 1, 5000, 1e-10, false, false},
        {"conjugate gradient cut short far from the answer", 1, 2, 1e-10, false, true},
        {"GMRES cut short far from the answer", 0, 2, 1e-10, false, true},
        {"conjugate gradient short of a CVAL out of reach", 1, 40, 1e-30, true, false},
        {"GMRES short of a CVAL out of reach", 0, 20, 1e-30, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        static int solver_code, nouter;
        static double cval;
        solver_code = c.matrix_solver;
        nouter = c.nouter;
        cval = c.cval;
        KFL_Solver solver;
        ASSERT_TRUE(slab_solver(make_temp_dir(), solver, [](KFL_Problem &p, KFL_Results &) {
            kfl_problem_set_matrix_solver(p, solver_code);
            kfl_problem_set_nouter(p, nouter);
            kfl_problem_set_ninner(p, 2);
            kfl_problem_set_cval(p, cval);
        }));
        OutputCapture capture;
        const bool solved = kfl_solver_solve(solver, 0);
        capture.stop();
        kfl_log_set_output(kfl_log_global(), KFL_OUTPUT_SCREEN);
        const std::string out = capture.out();
        EXPECT_EQ(!c.ends, solved);
        EXPECT_EQ(c.warns, out.find("Calmor: warning: the linear solve ended after") !=
                               std::string::npos) << out;
        EXPECT_EQ(c.ends, out.find("solve of the conduction system ended with an estimated "
                                   "error of ") != std::string::npos) << out;
        EXPECT_EQ(!c.ends, out.find(" Summary\n") != std::string::npos) << out;
    }
}

TEST(CalmorSolve, RefusalAdvisesWhatWorks)
{
    /* Two iterations leave the slab far off.  The LU comes first where its factors are
     * likely to fit in memory; GMRES is also pointed to the conjugate gradient, which a
     * GMRES stalled on its trend cannot reach through NINNER or NOUTER.  Then a CVAL
     * (its figure depends on the estimate) and, as the iteration count stopped the
     * solve, a higher NOUTER (and NINNER). */
    struct Case {
        const char *name;
        int matrix_solver;
        long long memory;
        double cval;
        const char *says;
        const char *ends;
    };
    const Case cases[] = {
        {"conjugate gradient", 1, -1, 1e-10,
         "Calmor: the conjugate gradient solve of the conduction system ended with an "
         "estimated error of at least about ",
         " and raise NOUTER above 2\n"},
        {"conjugate gradient, LU factors fit", 1, -1, 1e-10,
         " K allowed; no results are written: use MATRIX_SOLVER 2, or lower CVAL to 1e-",
         " and raise NOUTER above 2\n"},
        {"conjugate gradient, LU factors beyond memory", 1, 1000, 1e-10,
         " K allowed; no results are written: lower CVAL to 1e-", " and raise NOUTER above 2\n"},
        {"GMRES, LU factors fit", 0, -1, 1e-10,
         " K allowed; no results are written: use MATRIX_SOLVER 2 or 1, or lower CVAL to 1e-",
         " and raise NINNER and NOUTER above 2 and 2\n"},
        {"GMRES, LU factors beyond memory", 0, 1000, 1e-10,
         " K allowed; no results are written: use MATRIX_SOLVER 1, or lower CVAL to 1e-",
         " and raise NINNER and NOUTER above 2 and 2\n"},
        /* No CVAL of 1e-15 or more lies ten times below 1e-15: none is advised. */
        {"conjugate gradient at CVAL 1e-15", 1, -1, 1e-15,
         " K allowed; no results are written: use MATRIX_SOLVER 2, or raise NOUTER above 2\n",
         "\n"},
        {"conjugate gradient at CVAL 1e-15, LU factors beyond memory", 1, 1000, 1e-15,
         " K allowed; no results are written: raise NOUTER above 2\n", "\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        static int solver_code;
        static double solver_cval;
        solver_code = c.matrix_solver;
        solver_cval = c.cval;
        KFL_Solver solver;
        ASSERT_TRUE(slab_solver(make_temp_dir(), solver, [](KFL_Problem &p, KFL_Results &) {
            kfl_problem_set_matrix_solver(p, solver_code);
            kfl_problem_set_nouter(p, 2);
            kfl_problem_set_ninner(p, 2);
            kfl_problem_set_cval(p, solver_cval);
        }));
        kgl_memory_set_limit(c.memory);
        OutputCapture capture;
        const bool solved = kfl_solver_solve(solver, 0);
        capture.stop();
        kgl_memory_set_limit(-1);
        kfl_log_set_output(kfl_log_global(), KFL_OUTPUT_SCREEN);
        EXPECT_FALSE(solved);
        const std::string out = capture.out();
        EXPECT_NE(std::string::npos, out.find(c.says)) << out;
        ASSERT_GT(out.size(), strlen(c.ends));
        EXPECT_EQ(c.ends, out.substr(out.size() - strlen(c.ends))) << out;
        /* One line, the last. */
        const size_t line = out.rfind("Calmor: the ");
        ASSERT_NE(std::string::npos, line) << out;
        EXPECT_EQ(out.size() - 1, out.find('\n', line)) << out;
    }
}

/* The CVAL a refusal advises: the smaller of CVAL and the error the solve reached,
 * scaled by allowed over estimated and 0.1, down to a power of ten, never less than ten
 * times below CVAL and not below 1e-15; none (0) where no such CVAL exists or the
 * estimate gives no figure. */
TEST(CalmorSolve, AdvisedCvalScalesTheErrorReached)
{
    struct Case {
        const char *name;
        double cval, reached, allowed, estimated, advised;
    };
    const Case cases[] = {
        {"met CVAL", 1e-6, 4e-7, 0.1, 100.0, 1e-11},
        {"stopped above CVAL", 1e-10, 3e-6, 0.1, 10.0, 1e-13},
        {"an exact power of ten", 1e-6, 1e-6, 1.0, 10.0, 1e-8},
        {"below the floor", 1e-12, 1e-12, 1e-3, 1e3, 1e-15},
        {"estimate below the allowance", 1e-11, 1e-11, 1.15, 7.06e-3, 1e-12},
        {"estimate far below, CVAL not a power of ten", 5e-11, 5e-11, 1.0, 1e-6, 1e-12},
        {"estimate just below, CVAL a power of ten", 1e-10, 1e-10, 1.0, 0.999, 1e-11},
        {"CVAL ten times the floor", 1e-14, 1e-14, 0.1, 1.0, 1e-15},
        {"CVAL at the floor", 1e-15, 1e-15, 0.1, 1.0, 0.0},
        {"CVAL 0", 0.0, 1e-16, 0.1, 1.0, 0.0},
        {"a NaN estimate", 1e-6, 1e-6, 0.1, std::nan(""), 0.0},
        {"an infinite allowance", 1e-6, 1e-6, HUGE_VAL, 1.0, 0.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CalmorIterativeEnd end;
        end.cval = c.cval;
        end.reached = c.reached;
        const double advised = calmor_advised_cval(end, c.allowed, c.estimated);
        EXPECT_NEAR(c.advised, advised, 1e-6 * c.advised);
        if (advised > 0.0) {
            EXPECT_LE(advised * 10.0, c.cval * (1.0 + 1e-9));
        }
    }
}

} // namespace
