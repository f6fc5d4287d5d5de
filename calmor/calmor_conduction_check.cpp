/*
 * calmor_conduction_check.cpp -- the error check of an iterative conduction solve: the
 * span of the temperatures, the estimate against it, and the refusal with its advice.
 */
#include "calmor_conduction_check.h"

#include <cmath>
#include <cstdio>

#include "calmor_conditions.h"
#include "calmor_messages.h"
#include "calmor_solution_check.h"
#include "kfl_solver.h"
#include "kgl_error_estimate.h"
#include "kgl_memory_fit.h"
#include "kgl_sparse_direct.h"

namespace {

/* Lowest, highest and largest magnitude of the temperatures taken so far. */
struct Span {
    bool any = false;
    double low = 0.0, high = 0.0, largest = 0.0;

    void take(double t)
    {
        low = any ? std::fmin(low, t) : t;
        high = any ? std::fmax(high, t) : t;
        largest = std::fmax(largest, std::fabs(t));
        any = true;
    }
};

/* The ambient temperatures of one kind's groups whose convection coefficient is not 0. */
void take_ambients(const KFL_Solver &solver, int groups,
                   double (*coefficient)(const KFL_Solver &, int),
                   double (*ambient)(const KFL_Solver &, int), Span &span)
{
    for (int g = 0; g < groups; g++)
        if (coefficient(solver, g) != 0.0)
            span.take(ambient(solver, g));
}

std::string advice(const KFL_Solver &solver, bool gmres)
{
    const bool factors_fit = kgl_sparse_direct_fits(solver.matrix, kgl_memory_limit());
    std::string text;
    if (factors_fit)
        text = gmres ? "use MATRIX_SOLVER 2 or 1, or " : "use MATRIX_SOLVER 2, or ";
    else if (gmres)
        text = "use MATRIX_SOLVER 1, or ";
    return text + (gmres ? "lower CVAL and raise NINNER and NOUTER"
                         : "lower CVAL and raise NOUTER");
}

bool report_bad_diagonal(const KFL_Solver &solver, const std::string &name, int row)
{
    const int node = calmor_item_of_equation(solver.node_equation, row);
    calmor_error("the " + name + " solve of the conduction system finds it singular at node " +
                 std::to_string(node) +
                 " (its diagonal entry is not positive); no results are written\n");
    return false;
}

} // namespace

double calmor_allowed_error(const KFL_Solver &solver, const KGL_Vector &corrected)
{
    Span span;
    for (int i = 0; i < corrected.count; i++)
        span.take(corrected[i]);
    const bool transient = kfl_solver_is_transient(solver);
    const bool all_held = solver.node_in_element.count != solver.node_count;
    double start = 0.0;
    for (int node = 0; node < solver.node_count; node++) {
        const double t = solver.temperature[node];
        if (solver.node_equation[node] == -1) {
            if (all_held || solver.node_in_element[node])
                span.take(t);
        } else if (transient) {
            span.take(t);
        } else {
            start = std::fmax(start, std::fabs(t));
        }
    }
    take_ambients(solver, solver.point_group_count, kfl_solver_point_convection_coefficient,
                  kfl_solver_point_ambient_temperature, span);
    take_ambients(solver, solver.line_group_count, kfl_solver_line_convection_coefficient,
                  kfl_solver_line_ambient_temperature, span);
    take_ambients(solver, solver.face_group_count, kfl_solver_face_convection_coefficient,
                  kfl_solver_face_ambient_temperature, span);
    take_ambients(solver, solver.body_group_count, kfl_solver_body_convection_coefficient,
                  kfl_solver_body_ambient_temperature, span);
    if (solver.radiation)
        span.take(solver.problem.atemp);
    const double largest = std::fmax(span.largest, start);
    const double width = std::fmax(span.high - span.low, CALMOR_SPAN_FLOOR * largest);
    return CALMOR_ERROR_SHARE * width;
}

bool calmor_check_conduction_error(const KFL_Solver &solver, int matrix_solver)
{
    const bool gmres = matrix_solver == 0;
    const std::string name = calmor_solver_name(matrix_solver, false);
    KGL_Vector d;
    const KGL_ErrorEstimate estimate =
        kgl_error_estimate(solver.matrix, solver.rhs, solver.solution, d);
    if (estimate.status == KGL_ERROR_ESTIMATE_BAD_DIAGONAL)
        return report_bad_diagonal(solver, name, estimate.row);
    if (estimate.largest == 0.0)
        return true;
    for (int i = 0; i < d.count; i++)
        d[i] += solver.solution[i];
    const double allowed = calmor_allowed_error(solver, d);
    if (estimate.largest <= allowed)
        return true;
    char figures[96];
    /* NaN prints without the sign that the C library may give it. */
    const double e = std::isnan(estimate.largest) ? std::fabs(estimate.largest) : estimate.largest;
    snprintf(figures, sizeof figures, "%.2e K, above the %.2e K allowed", e, allowed);
    calmor_error("the " + name + " solve of the conduction system ended with an estimated " +
                 "error of " + figures + "; no results are written: " +
                 advice(solver, gmres) + "\n");
    return false;
}
