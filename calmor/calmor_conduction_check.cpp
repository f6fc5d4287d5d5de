/*
 * calmor_conduction_check.cpp -- the error check of an iterative conduction solve: the
 * span of the temperatures, the estimate against it over the connected regions
 * (calmor_regions.h), and the refusal with its advice.
 */
#include "calmor_conduction_check.h"

#include <cmath>
#include <cstdio>
#include <malloc.h>

#include "calmor_messages.h"
#include "calmor_regions.h"
#include "calmor_solution_check.h"
#include "kfl_solver.h"
#include "kgl_error_estimate.h"
#include "kgl_memory_fit.h"
#include "kgl_sparse_direct.h"

namespace {

/* Systems of more unknowns than this hand the solve's freed memory back before the
 * estimate (calmor_check_conduction_error says where that lowers the peak). */
const int TRIM_UNKNOWNS = 125000;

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

/* The largest power of ten at most v (v > 0 and finite). */
double power_of_ten_below(double v)
{
    const double power = std::pow(10.0, std::floor(std::log10(v)));
    /* log10 of an exact power of ten may round below it. */
    return power * 10.0 <= v ? power * 10.0 : power;
}

/* The advice of a refusal: MATRIX_SOLVER 2 first where its factors are likely to fit
 * (GMRES also to the conjugate gradient), then what to change in the iterative solve: a
 * lower CVAL when one is advised (calmor_advised_cval) and, when the iteration count
 * stopped the solve, a higher NOUTER (and NINNER).  With nothing else left it names
 * MATRIX_SOLVER 2 all the same: the direct solve is then the only way to a right answer. */
std::string advice(const KFL_Solver &solver, const CalmorIterativeEnd &end, double allowed,
                   double estimated)
{
    const bool gmres = end.matrix_solver == 0;
    std::string direct;
    if (kgl_sparse_direct_likely_fits(solver.matrix, kgl_memory_limit()))
        direct = gmres ? "use MATRIX_SOLVER 2 or 1" : "use MATRIX_SOLVER 2";
    else if (gmres)
        direct = "use MATRIX_SOLVER 1";
    std::string tune;
    char figures[128];
    const double cval = calmor_advised_cval(end, allowed, estimated);
    if (cval > 0.0) {
        snprintf(figures, sizeof figures, "lower CVAL to %.0e", cval);
        tune = figures;
    }
    if (end.stopped) {
        if (gmres)
            snprintf(figures, sizeof figures, "raise NINNER and NOUTER above %d and %d",
                     end.ninner, end.nouter);
        else
            snprintf(figures, sizeof figures, "raise NOUTER above %d", end.nouter);
        tune += (tune.empty() ? "" : " and ") + std::string(figures);
    }
    if (direct.empty())
        return tune.empty() ? "use MATRIX_SOLVER 2" : tune;
    return tune.empty() ? direct : direct + ", or " + tune;
}

bool report_not_positive(const KFL_Solver &solver, const std::string &name, int row)
{
    std::string where;
    if (row >= 0)
        where = " at node " + std::to_string(calmor_item_of_equation(solver.node_equation, row)) +
                " (its diagonal entry is not positive)";
    calmor_error("the " + name + " solve of the conduction system finds it not positive " +
                 "definite" + where + "; no results are written: use MATRIX_SOLVER 2\n");
    return false;
}

} // namespace

double calmor_allowed_error(const KFL_Solver &solver, const KGL_Vector &corrected,
                            const KGL_Vector &start)
{
    Span span;
    for (int i = 0; i < corrected.count; i++)
        span.take(corrected[i]);
    const bool transient = kfl_solver_is_transient(solver);
    const bool membership_unknown = solver.node_in_element.count != solver.node_count;
    double largest_start = 0.0;
    for (int node = 0; node < solver.node_count; node++) {
        const double t = start[node];
        if (solver.node_equation[node] == -1) {
            if (membership_unknown || solver.node_in_element[node])
                span.take(t);
        } else if (transient) {
            span.take(t);
        } else {
            largest_start = std::fmax(largest_start, std::fabs(t));
        }
    }
    const double largest = std::fmax(span.largest, largest_start);
    const double width = std::fmax(span.high - span.low, CALMOR_SPAN_FLOOR * largest);
    return CALMOR_ERROR_SHARE * width;
}

double calmor_advised_cval(const CalmorIterativeEnd &end, double allowed, double estimated)
{
    /* Never the CVAL the run used or above: the same CVAL meets the same stop.  At least
     * ten times below it, so that the advice is a real step; none where that is below
     * CALMOR_LOWEST_CVAL, or where the estimate gives no figure to scale by. */
    const double highest = end.cval * 0.1 * (1.0 + 1e-9); /* powers of ten are inexact */
    if (!(highest >= CALMOR_LOWEST_CVAL) || !std::isfinite(highest) ||
        !std::isfinite(estimated) || !std::isfinite(allowed))
        return 0.0;
    const double base = std::fmin(end.cval, end.reached);
    double wanted = base * (allowed / estimated) * 0.1;
    if (!(wanted <= highest))
        wanted = highest; /* a zero estimate or a base of NaN */
    if (!(wanted >= CALMOR_LOWEST_CVAL))
        return CALMOR_LOWEST_CVAL;
    const double advised = power_of_ten_below(wanted);
    return advised > highest ? power_of_ten_below(highest) : advised;
}

bool calmor_check_conduction_error(const KFL_Solver &solver, const KGL_Vector &start,
                                   const CalmorIterativeEnd &end)
{
    const std::string name = calmor_solver_name(end.matrix_solver, false);
    KGL_Vector d;
    KGL_ErrorEstimate estimate;
    /* The solve's freed vectors stay in the C library's heap, still resident: on a large
     * system, handed back first, they may make room for the estimate's instead of adding
     * to the peak (2.3 MB lower on a cube of 76^3 cells, 5.8 MB on a plate of 962,400
     * unknowns, the same on 99^3).  On a small one the peak stays, and the pages handed
     * back are taken again (a shell of 25,921 unknowns: twice the page faults, and the
     * check took 0.041 s of processor time instead of 0.024 s, medians of 12). */
    if (solver.rhs.count > TRIM_UNKNOWNS)
        malloc_trim(0);
    {
        /* Taken from the rows while they hold A's entries: the estimate scales them. */
        const std::vector<int> regions = calmor_equation_regions(solver, end.rows);
        KGL_CompressedRows own;
        estimate = kgl_error_estimate_over(solver.matrix, end.rows ? *end.rows : own,
                                           solver.rhs, solver.solution,
                                           regions.empty() ? nullptr : regions.data(), d);
    }
    /* The estimate's arrays are not handed back after it: the phases after stay below the
     * peak either way (a trim there lowered it on none of the cases above). */
    if (estimate.status == KGL_ERROR_ESTIMATE_BAD_DIAGONAL)
        return report_not_positive(solver, name, estimate.row);
    if (estimate.status == KGL_ERROR_ESTIMATE_NOT_POSITIVE)
        return report_not_positive(solver, name, -1);
    if (estimate.largest == 0.0)
        return true;
    for (int i = 0; i < d.count; i++)
        d[i] += solver.solution[i];
    const double allowed = calmor_allowed_error(solver, d, start);
    const bool unsettled = estimate.status == KGL_ERROR_ESTIMATE_UNSETTLED;
    const bool finite = std::isfinite(estimate.largest) && std::isfinite(allowed);
    if (finite && estimate.largest <= allowed && !unsettled)
        return true;
    char figures[160];
    if (!std::isfinite(estimate.largest))
        snprintf(figures, sizeof figures, "ended with an estimated error that is not finite");
    else if (!finite)
        /* x + d left the range of doubles: an infinite allowance would pass any estimate. */
        snprintf(figures, sizeof figures,
                 "ended with an estimated error of %.2e K whose allowance is not finite",
                 estimate.largest);
    else if (estimate.largest <= allowed)
        snprintf(figures, sizeof figures,
                 "ended with an error that its estimate did not settle in %d steps (%.2e K "
                 "so far, %.2e K allowed)",
                 estimate.steps, estimate.largest, allowed);
    else
        snprintf(figures, sizeof figures,
                 "ended with an estimated error of at least about %.2e K, above the %.2e K "
                 "allowed",
                 estimate.largest, allowed);
    calmor_error("the " + name + " solve of the conduction system " + figures +
                 "; no results are written: " + advice(solver, end, allowed, estimate.largest) +
                 "\n");
    return false;
}
