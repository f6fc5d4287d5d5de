/*
 * calmor_solution_check_test.cpp -- the checks after a linear solve: the first value
 * that is not finite is named with the solver, the system and its place; a finite
 * vector passes silently; an iterative solve that stopped early without converging is
 * a breakdown, one that used all its iterations is not.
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

} // namespace
