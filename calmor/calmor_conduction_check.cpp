/*
 * calmor_conduction_check.cpp -- the error check of an iterative conduction solve: the
 * materials of the equations, the span of the temperatures, the estimate against it,
 * and the refusal with its advice.
 */
#include "calmor_conduction_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <malloc.h>
#include <utility>

#include "calmor_element_assembly.h"
#include "calmor_messages.h"
#include "calmor_materials.h"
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

/* The labels of one kind's conducting groups, from first on; a second label of a node
 * goes to shared as (equation, label). */
void take_groups(const KFL_Solver &solver, const KGL_IntegerMatrix &groups,
                 const KGL_IntegerMatrix &elements, int corners, int first,
                 bool (*conducts)(const KFL_Solver &, int), std::vector<int> &label,
                 std::vector<std::pair<int, int>> &shared)
{
    const int *equation = solver.node_equation.elements;
    for (int g = 0; g < groups.rows; g++) {
        if (!conducts(solver, g))
            continue;
        const int id = first + g;
        const int members = calmor_group_members(groups, g);
        for (int k = 0; k < members; k++) {
            int nodes[4];
            calmor_element_nodes(elements, calmor_group_member(groups, g, k), corners, nodes);
            for (int c = 0; c < corners; c++) {
                const int eq = equation[nodes[c]];
                if (eq < 0)
                    continue;
                int &l = label[(size_t)eq];
                if (l == -1)
                    l = id;
                else if (l != id)
                    shared.push_back({eq, id});
            }
        }
    }
}

bool body_conducts(const KFL_Solver &solver, int g)
{
    return kfl_solver_body_conductivity(solver, g) > 0.0;
}

bool face_conducts(const KFL_Solver &solver, int g)
{
    const KGL_Vector &t = solver.mesh.faces_thickness;
    return g < t.count && t[g] > 0.0 && kfl_solver_face_conductivity(solver, g) > 0.0;
}

bool line_conducts(const KFL_Solver &solver, int g)
{
    const KGL_Vector &a = solver.mesh.lines_carea;
    return g < a.count && a[g] > 0.0 && kfl_solver_line_conductivity(solver, g) > 0.0;
}

/* Whether the node of equation eq is held by the group of label id. */
bool holds(const std::vector<int> &label, const std::vector<std::pair<int, int>> &shared,
           int eq, int id)
{
    return label[(size_t)eq] == id ||
           std::binary_search(shared.begin(), shared.end(), std::make_pair(eq, id));
}

/* The advice of a refusal for an estimate the solve may meet with a tighter CVAL. */
std::string advice(const KFL_Solver &solver, const CalmorIterativeEnd &end, double allowed,
                   double estimated)
{
    const bool gmres = end.matrix_solver == 0;
    std::string text;
    if (kgl_sparse_direct_likely_fits(solver.matrix, kgl_memory_limit()))
        text = gmres ? "use MATRIX_SOLVER 2 or 1, or " : "use MATRIX_SOLVER 2, or ";
    else if (gmres)
        text = "use MATRIX_SOLVER 1, or ";
    char figures[128];
    snprintf(figures, sizeof figures, "lower CVAL to %.0e",
             calmor_advised_cval(end, allowed, estimated));
    text += figures;
    if (end.stopped) {
        if (gmres)
            snprintf(figures, sizeof figures, " and raise NINNER and NOUTER above %d and %d",
                     end.ninner, end.nouter);
        else
            snprintf(figures, sizeof figures, " and raise NOUTER above %d", end.nouter);
        text += figures;
    }
    return text;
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

std::vector<int> calmor_equation_materials(const KFL_Solver &solver)
{
    const KFL_Mesh &mesh = solver.mesh;
    const int n = solver.rhs.count;
    const int bodies = mesh.body_groups.rows, faces = mesh.face_groups.rows;
    int conducting = 0;
    for (int g = 0; g < bodies; g++)
        conducting += body_conducts(solver, g);
    for (int g = 0; g < faces; g++)
        conducting += face_conducts(solver, g);
    for (int g = 0; g < mesh.line_groups.rows; g++)
        conducting += line_conducts(solver, g);
    if (conducting < 2)
        return std::vector<int>();
    std::vector<int> label((size_t)n, -1);
    std::vector<std::pair<int, int>> shared;
    take_groups(solver, mesh.body_groups, mesh.bodies_all, 4, 0, body_conducts, label, shared);
    take_groups(solver, mesh.face_groups, mesh.faces_all, 3, bodies, face_conducts, label,
                shared);
    take_groups(solver, mesh.line_groups, mesh.lines_all, 2, bodies + faces, line_conducts,
                label, shared);
    if (shared.empty())
        return label;
    std::sort(shared.begin(), shared.end());
    shared.erase(std::unique(shared.begin(), shared.end()), shared.end());
    /* Each shared node's candidates: its first label and those in shared; the one whose
     * neighbours take most of its coupling wins, the first on a tie.  The choices are made
     * from the first labels, so no choice depends on another. */
    const KGL_Matrix &A = solver.matrix;
    std::vector<std::pair<int, int>> chosen;
    for (size_t s = 0; s < shared.size();) {
        const int eq = shared[s].first;
        std::vector<int> candidates{label[(size_t)eq]};
        for (; s < shared.size() && shared[s].first == eq; s++)
            candidates.push_back(shared[s].second);
        int best = candidates[0];
        double best_weight = -1.0;
        for (int id : candidates) {
            double weight = 0.0;
            kgl_matrix_walk_stored(A, eq, [&](int j, double v) {
                if (j != eq && holds(label, shared, j, id))
                    weight += std::fabs(v);
            });
            if (weight > best_weight) {
                best = id;
                best_weight = weight;
            }
        }
        chosen.push_back({eq, best});
    }
    for (const auto &c : chosen)
        label[(size_t)c.first] = c.second;
    return label;
}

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
    const double base = std::fmin(end.cval, end.reached);
    const double wanted = base * (allowed / estimated) * 0.1;
    if (!(wanted > 1e-15))
        return 1e-15;
    const double power = std::pow(10.0, std::floor(std::log10(wanted)));
    /* log10 of an exact power of ten may round below it. */
    return power * 10.0 <= wanted ? power * 10.0 : power;
}

bool calmor_check_conduction_error(const KFL_Solver &solver, const KGL_Vector &start,
                                   const CalmorIterativeEnd &end)
{
    const std::string name = calmor_solver_name(end.matrix_solver, false);
    KGL_Vector d;
    KGL_ErrorEstimate estimate;
    /* The solve's freed vectors stay in the C library's heap, still resident: handed
     * back first, they make room for the estimate's instead of adding to the peak. */
    malloc_trim(0);
    {
        const std::vector<int> labels = calmor_equation_materials(solver);
        KGL_CompressedRows own;
        estimate = kgl_error_estimate_over(solver.matrix, end.rows ? *end.rows : own,
                                           solver.rhs, solver.solution,
                                           labels.empty() ? nullptr : labels.data(), d);
    }
    /* The estimate's arrays of some megabytes came from the C library's heap, where the
     * solve's freed vectors had raised the size above which it maps memory of its own:
     * freed, they would stay in the process and add to the peak of the phases after. */
    malloc_trim(0);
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
    if (estimate.largest <= allowed && !unsettled)
        return true;
    char figures[160];
    if (std::isnan(estimate.largest))
        snprintf(figures, sizeof figures, "ended with an estimated error that is not a number");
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
