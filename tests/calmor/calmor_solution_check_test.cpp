/*
 * calmor_solution_check_test.cpp -- the checks after a linear solve: the first value
 * that is not finite is named with the solver, the system and its place; a finite
 * vector passes silently; an iterative solve that stopped early without converging is
 * a breakdown, one that used all its iterations is not; the check of a GMRES correction
 * ends the solve beyond its bound, max(10 CVAL, 1e-6), with one line naming what to
 * change, gives one verdict at every scale of its system and refuses a NaN.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "calmor_solution_check.h"
#include "capture.h"
#include "kgl_iterative.h"
#include "kgl_preconditioner.h"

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

/* The GMRES solve of A d = b for the correction d from the start x0 = (1, 1), with
 * A = s [[2, 1], [0, 2]] and b = s (1, 2) (answer d = (0, 1)); d is then set to
 * (0, 1 - delta), whose x0 + d has the backward error
 * sqrt(5) delta / (3 |x0 + d| + 4 sqrt(2)) as a solution of A x = b + A x0.  A NaN goes
 * into A or b when asked. */
bool check_patch_correction(double scale, double delta, int nan_at, double cval)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    KGL_Matrix a(2, 2);
    a(0, 0) = 2.0 * scale;
    a(0, 1) = nan_at == 1 ? nan : 1.0 * scale;
    a(1, 1) = 2.0 * scale;
    KGL_Vector b(2);
    b[0] = 1.0 * scale;
    b[1] = nan_at == 2 ? nan : 2.0 * scale;
    KGL_Vector start(2);
    start[0] = start[1] = 1.0;
    KGL_Preconditioner unused;
    KGL_IterativeSolver gmres;
    kgl_iterative_solver_set_method(gmres, KGL_SOLVER_GMRES);
    kgl_iterative_solver_set_limits(gmres, 5, 2, 1e-12);
    kgl_iterative_solver_set_callback(gmres, nullptr);
    KGL_Vector d;
    kgl_iterative_solver_solve(gmres, unused, a, b, d);
    d[0] = 0.0;
    d[1] = 1.0 - delta;
    return calmor_check_gmres_backward_error("radiation system", gmres, start, cval);
}

TEST(CalmorSolutionCheck, PatchCorrectionRefusedAtEveryScale)
{
    /* The backward error is 0.1808 delta: with CVAL 1e-5 (bound 1e-4) delta 1e-4
     * passes and 1e-3 does not, whatever the scale of the system; a NaN in the system
     * refuses.  A CVAL set far tighter is held to 1e-6, not to 10 CVAL. */
    const char *far = "Calmor: the GMRES solve of the radiation system ended at the backward "
                      "error 1.81e-04, above the 1.00e-04 allowed; no results are written: "
                      "raise NINNER or NOUTER, lower CVAL or use MATRIX_SOLVER 2\n";
    const char *nan = "Calmor: the GMRES solve of the radiation system ended at the backward "
                      "error nan, above the 1.00e-04 allowed; no results are written: "
                      "raise NINNER or NOUTER, lower CVAL or use MATRIX_SOLVER 2\n";
    struct Case {
        const char *name;
        double scale, delta;
        int nan_at; /* 0: none, 1: in A, 2: in b */
        const char *says; /* empty: passes */
        double cval = 1e-5;
    };
    const Case cases[] = {
        {"the answer", 1.0, 0.0, 0, ""},
        {"near the answer", 1.0, 1e-4, 0, ""},
        {"far from the answer", 1.0, 1e-3, 0, far},
        {"near, scaled by 1e-200", 1e-200, 1e-4, 0, ""},
        {"far, scaled by 1e-200", 1e-200, 1e-3, 0, far},
        {"near, scaled by 1e+200", 1e200, 1e-4, 0, ""},
        {"far, scaled by 1e+200", 1e200, 1e-3, 0, far},
        {"a matrix entry not a number", 1.0, 1e-4, 1, nan},
        {"a right side not a number", 1.0, 1e-4, 2, nan},
        {"a tight CVAL allows 1e-6", 1.0, 5e-6, 0, "", 1e-12},
        {"beyond 1e-6", 1.0, 1e-5, 0,
         "Calmor: the GMRES solve of the radiation system ended at the backward error "
         "1.81e-06, above the 1.00e-06 allowed; no results are written: raise NINNER or "
         "NOUTER, lower CVAL or use MATRIX_SOLVER 2\n",
         1e-12},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OutputCapture capture;
        const bool ok = check_patch_correction(c.scale, c.delta, c.nan_at, c.cval);
        capture.stop();
        EXPECT_EQ(std::string(c.says).empty(), ok);
        EXPECT_EQ(c.says, capture.out());
    }
}

} // namespace
