/*
 * calmor_solution_check_test.cpp -- the checks after a linear solve: the first value
 * that is not finite is named with the solver, the system and its place; a finite
 * vector passes silently; an iterative solve that stopped early without converging is
 * a breakdown, one that used all its iterations is not; a backward error beyond its
 * bound ends the solve with one line naming the solver and what to change.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "calmor_solution_check.h"
#include "capture.h"
#include "kgl_iterative.h"

namespace {

TEST(CalmorSolutionCheck, FirstValueThatIsNotFiniteIsNamed)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char *name;
        std::vector<double> values;
        const char *says; /* empty: passes */
    };
    const Case cases[] = {
        {"finite values pass", {300.0, -10.0, 0.0}, ""},
        {"empty vector passes", {}, ""},
        {"NaN without its sign", {300.0, -nan, inf},
         "Calmor: the LU solve of the conduction system gives the temperature nan at node 1; "
         "no results are written\n"},
        {"infinity", {300.0, 1.0, -inf},
         "Calmor: the LU solve of the conduction system gives the temperature -inf at node 2; "
         "no results are written\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KGL_Vector v((int)c.values.size());
        for (int i = 0; i < v.count; i++)
            v[i] = c.values[(size_t)i];
        OutputCapture capture;
        const bool ok = calmor_check_finite("LU", "conduction system", "temperature", "node", v);
        capture.stop();
        EXPECT_EQ(std::string(c.says).empty(), ok);
        EXPECT_EQ(c.says, capture.out());
    }
}

TEST(CalmorSolutionCheck, SolverNamesAndBreakdown)
{
    EXPECT_EQ("LU", calmor_solver_name(2, false));
    EXPECT_EQ("GMRES", calmor_solver_name(0, false));
    EXPECT_EQ("conjugate gradient", calmor_solver_name(1, false));
    EXPECT_EQ("conjugate gradient", calmor_solver_name(7, false));
    EXPECT_EQ("GMRES", calmor_solver_name(1, true));
    struct Case {
        const char *name;
        int iteration, maximum;
        bool converged, broke_down;
    };
    const Case cases[] = {
        {"converged early", 3, 10, true, false},
        {"stopped early without converging", 3, 10, false, true},
        {"broke down in its first iteration", 0, 10, false, true},
        {"used every iteration", 10, 10, false, false},
        {"no iteration allowed", 0, 0, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KGL_IterativeSolver s;
        s.progress.iteration = c.iteration;
        s.progress.maximum = c.maximum;
        s.progress.converged = c.converged;
        EXPECT_EQ(c.broke_down, calmor_iterative_broke_down(s));
    }
    OutputCapture capture;
    EXPECT_FALSE(calmor_report_breakdown("conjugate gradient", "conduction system", 4));
    capture.stop();
    EXPECT_EQ("Calmor: the conjugate gradient solve of the conduction system broke down in "
              "iteration 5; no results are written\n",
              capture.out());
}

TEST(CalmorSolutionCheck, BackwardErrorBeyondItsBoundEndsTheSolve)
{
    /* A = [[2, 0], [0, 2]], b = (2, 2): x = (1, 1) is exact; x = (1, 1 - d) has the
     * backward error 2 d / (2 sqrt(2) |x| + 2 sqrt(2)).  The bound is max(10 CVAL, 1e-6). */
    const double nan = std::numeric_limits<double>::quiet_NaN();
    KGL_Matrix a(2, 2);
    a(0, 0) = 2.0;
    a(1, 1) = 2.0;
    KGL_Vector b(2);
    b[0] = b[1] = 2.0;
    struct Case {
        const char *name;
        const char *solver;
        double x1, cval;
        const char *says; /* empty: passes */
    };
    const Case cases[] = {
        {"exact", "GMRES", 1.0, 1e-6, ""},
        {"within 10 CVAL", "GMRES", 1.0 - 4e-5, 1e-5, ""},
        {"beyond 10 CVAL", "GMRES", 1.0 - 4e-4, 1e-5,
         "Calmor: the GMRES solve of the conduction system ended at the backward error "
         "1.17e-04, above the 1.00e-04 allowed; no results are written: raise NINNER or "
         "NOUTER, lower CVAL or use MATRIX_SOLVER 2\n"},
        {"a tight CVAL allows 1e-6", "conjugate gradient", 1.0 - 2e-6, 1e-12, ""},
        {"beyond 1e-6", "conjugate gradient", 1.0 - 4e-6, 1e-12,
         "Calmor: the conjugate gradient solve of the conduction system ended at the backward "
         "error 1.17e-06, above the 1.00e-06 allowed; no results are written: raise NOUTER, "
         "lower CVAL or use MATRIX_SOLVER 2\n"},
        {"not a number is left to the finiteness check", "GMRES", nan, 1e-6, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KGL_Vector x(2);
        x[0] = 1.0;
        x[1] = c.x1;
        OutputCapture capture;
        const bool ok =
            calmor_check_backward_error(c.solver, "conduction system", a, b, x, c.cval);
        capture.stop();
        EXPECT_EQ(std::string(c.says).empty(), ok);
        EXPECT_EQ(c.says, capture.out());
    }
}

} // namespace
