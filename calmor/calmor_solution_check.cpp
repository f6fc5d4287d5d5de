/*
 * calmor_solution_check.cpp -- finiteness and breakdown checks after the linear solves.
 */
#include "calmor_solution_check.h"

#include <cmath>
#include <cstdio>

#include "calmor_messages.h"
#include "kgl_iterative.h"
#include "kgl_skyline.h"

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

bool calmor_report_singular(const std::string &solver, const std::string &system,
                            const char *item, const KGL_IntegerVector &equation_of, int row)
{
    int index = row;
    for (int i = 0; i < equation_of.count; i++)
        if (equation_of[i] == row) {
            index = i;
            break;
        }
    calmor_error("the %s solve of the %s finds it singular at %s %d (a pivot of at most %g "
                 "times the largest entry of its row); no results are written\n",
                 solver.c_str(), system.c_str(), item, index, KGL_SKYLINE_PIVOT_RATIO);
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
