/*
 * calmor_solution_check.cpp -- finiteness, breakdown, singularity and backward-error checks
 * after the linear solves.
 */
#include "calmor_solution_check.h"

#include <cmath>
#include <cstdio>

#include "calmor_messages.h"
#include "kgl_iterative.h"
#include "kgl_pivot_rule.h"

std::string calmor_solver_name(int matrix_solver, bool patch_system)
{
    if (matrix_solver == 2)
        return "LU";
    if (matrix_solver == 0 || patch_system)
        return "GMRES";
    return "conjugate gradient";
}

bool calmor_iterative_broke_down(const KGL_IterativeSolver &iterative)
{
    const KGL_SolverProgress &p = iterative.progress;
    return !p.converged && p.iteration < p.maximum;
}

bool calmor_report_breakdown(const std::string &solver, const std::string &system,
                             int completed)
{
    calmor_error("the " + solver + " solve of the " + system + " broke down in iteration " +
                 std::to_string(completed + 1) + "; no results are written\n");
    return false;
}

/* CVAL bounds the conjugate gradient's running estimate of the backward error, which the
 * true residual may exceed somewhat: the bound leaves a factor 10.  It is never below
 * 1e-6, so that a CVAL set far tighter (GMRES takes it as an absolute residual, and may
 * stop on a stalled trend first) does not refuse an answer good to six digits. */
static double backward_error_bound(double cval)
{
    return 10.0 * cval > 1e-6 ? 10.0 * cval : 1e-6;
}

/* Logs the refusal of a solve that ended at the backward error beta; returns false. */
static bool refuse_backward_error(const std::string &solver, const std::string &system,
                                  double beta, double bound)
{
    const char *advice = solver == "GMRES"
                             ? "raise NINNER or NOUTER, lower CVAL or use MATRIX_SOLVER 2"
                             : "raise NOUTER, lower CVAL or use MATRIX_SOLVER 2";
    /* NaN prints without the sign that the C library may give it. */
    char figures[96];
    snprintf(figures, sizeof figures, "%.2e, above the %.2e allowed",
             std::isnan(beta) ? std::fabs(beta) : beta, bound);
    calmor_error("the " + solver + " solve of the " + system + " ended at the backward error " +
                 figures + "; no results are written: " + advice + "\n");
    return false;
}

bool calmor_check_gmres_backward_error(const std::string &system,
                                       const KGL_IterativeSolver &gmres,
                                       const KGL_Vector &start, double cval)
{
    const double bound = backward_error_bound(cval);
    const double beta = kgl_gmres_backward_error(gmres, start.elements);
    if (beta <= bound)
        return true;
    return refuse_backward_error("GMRES", system, beta, bound);
}

int calmor_item_of_equation(const KGL_IntegerVector &equation_of, int row)
{
    for (int i = 0; i < equation_of.count; i++)
        if (equation_of[i] == row)
            return i;
    return row;
}

bool calmor_report_singular(const std::string &solver, const std::string &system,
                            const char *item, const KGL_IntegerVector &equation_of, int row)
{
    const int index = calmor_item_of_equation(equation_of, row);
    calmor_error("the %s solve of the %s finds it singular at %s %d (a pivot of at most %g "
                 "times the largest entry of its row); no results are written\n",
                 solver.c_str(), system.c_str(), item, index, KGL_PIVOT_RATIO);
    return false;
}

bool calmor_check_finite(const std::string &solver, const std::string &system,
                         const char *quantity, const char *item, const KGL_Vector &values)
{
    for (int i = 0; i < values.count; i++) {
        if (std::isfinite(values[i]))
            continue;
        /* NaN prints without the sign that the C library may give it. */
        char value[32] = "nan";
        if (!std::isnan(values[i]))
            snprintf(value, sizeof value, "%g", values[i]);
        calmor_error("the " + solver + " solve of the " + system + " gives the " + quantity +
                     " " + value + " at " + item + " " + std::to_string(i) +
                     "; no results are written\n");
        return false;
    }
    return true;
}
