/*
 * calmor_radiation.cpp -- the radiation iteration, the patch system's assembly and
 * solve, and the radiative loads and flux; owner of the process-wide patch work vectors.
 */
#include "calmor_radiation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "calmor_conditions.h"
#include "calmor_element_frame.h"
#include "calmor_materials.h"
#include "calmor_messages.h"
#include "calmor_patch_balance.h"
#include "calmor_solution_check.h"
#include "kfl_log.h"
#include "kfl_problem_type.h"
#include "kfl_solver.h"
#include "kfl_variable_type.h"
#include "kfl_viewfactor_matrix.h"
#include "kgl_iterative.h"
#include "kgl_operators.h"
#include "kgl_preconditioner.h"
#include "kgl_sparse_direct.h"

/* The patch work vectors, built before main runs in this order and destroyed after it
 * returns in the reverse order. */
static KGL_Vector g_patch_convection_coefficients;
static KGL_Vector g_patch_ambient_temperatures;
static KGL_Vector g_patch_areas;

KGL_Vector &calmor_patch_areas()
{
    return g_patch_areas;
}

KGL_Vector &calmor_patch_convection_coefficients()
{
    return g_patch_convection_coefficients;
}

KGL_Vector &calmor_patch_ambient_temperatures()
{
    return g_patch_ambient_temperatures;
}

static const char *const kTableRule =
    " +-------------+----------------------------------+-------------------------+\n";

/* The coordinates of face f's three nodes (a row per node), moved by the linked
 * displacements when they are taken; a fixed array, since every pass takes them for
 * every face. */
static void face_coordinates(const KFL_Solver &solver, int f, double x[3][3])
{
    for (int r = 0; r < 3; r++) {
        const int node = solver.mesh.faces_all(f, r);
        for (int c = 0; c < 3; c++)
            x[r][c] = solver.mesh.nodes(node, c);
        if (solver.link_read) {
            x[r][0] += solver.link_displacement_x[node];
            x[r][1] += solver.link_displacement_y[node];
            x[r][2] += solver.link_displacement_z[node];
        }
    }
}

/* Per patch, the emissivity of the last face group that lists one of its faces. */
static KGL_Vector patch_emissivities(const KFL_Solver &solver)
{
    KGL_Vector e(solver.patch_count);
    const KGL_IntegerMatrix &groups = solver.mesh.face_groups;
    for (int i = 0; i < solver.face_group_count; i++) {
        const double value = kfl_solver_face_emissivity(solver, i);
        const int members = groups(i, 1);
        for (int k = 0; k < members; k++)
            e[solver.face_patch[groups(i, 2 + k)]] = value;
    }
    return e;
}

int kfl_radiation_assemble_patches(KFL_Solver &solver, CalmorFixedPrefixes *prefixes)
{
    const int patches = solver.patch_count;
    KGL_Vector &area = calmor_patch_areas();
    KGL_Vector &h = calmor_patch_convection_coefficients();
    KGL_Vector &a = calmor_patch_ambient_temperatures();
    area.resize(patches);
    area.zero();
    h.resize(patches);
    h.zero();
    a.resize(patches);
    a.zero();
    solver.patch_heat_flux.resize(patches);
    solver.patch_heat_flux.zero();
    KGL_Vector e(patches);
    const KGL_IntegerMatrix &groups = solver.mesh.face_groups;
    for (int i = 0; i < solver.face_group_count; i++) {
        const double ei = kfl_solver_face_emissivity(solver, i);
        const double qi = kfl_solver_face_heat_flux(solver, i);
        const double hi = kfl_solver_face_convection_coefficient(solver, i);
        const double ai = kfl_solver_face_ambient_temperature(solver, i);
        const int members = groups(i, 1);
        for (int k = 0; k < members; k++) {
            const int f = groups(i, 2 + k);
            const int p = solver.face_patch[f];
            double x[3][3];
            face_coordinates(solver, f, x);
            area[p] += calmor_heron_area(x);
            h[p] = hi;
            a[p] = ai;
            e[p] = ei;
            solver.patch_heat_flux[p] = qi;
        }
    }
    calmor_radiation_assemble_system(solver.view_factors, solver.patch_equation, e,
                                     solver.patch_heat_flux, h, a, solver.patch_temperature,
                                     solver.problem.atemp,
                                     solver.radiation_matrix, solver.radiation_rhs, prefixes);
    return 1;
}

int kfl_radiation_recover_flux(KFL_Solver &solver)
{
    const KGL_Vector e = patch_emissivities(solver);
    const KGL_Vector &area = calmor_patch_areas();
    const KGL_Vector &h = calmor_patch_convection_coefficients();
    const KGL_Vector &a = calmor_patch_ambient_temperatures();
    /* The net radiative gain of a patch by its own balance: what convection takes away
     * less what the prescribed flux brings.  A shell that convects then ends at its
     * patch temperature; a patch that does not radiate gains nothing. */
    for (int p = 0; p < solver.patch_count; p++) {
        const double T = solver.patch_temperature[p];
        solver.patch_radiative_load[p] =
            e[p] != 0.0 ? (T - a[p]) * h[p] - solver.patch_heat_flux[p] : 0.0;
    }
    if (!kfl_results_is_computed(solver.results, KFL_VARIABLE_RADIATIVE_HEAT_FLUX))
        return 1;
    std::vector<int> counter((size_t)std::max(solver.node_count, 0), 0);
    for (int p = 0; p < solver.patch_count; p++) {
        const KGL_IntegerVector &nodes = solver.patch_nodes[(size_t)p];
        for (int k = 0; k < nodes.count; k++) {
            counter[(size_t)nodes[k]]++;
            solver.radiative_flux[nodes[k]] += area[p] * solver.patch_radiative_load[p];
        }
    }
    for (int m = 0; m < solver.node_count; m++)
        if (counter[(size_t)m] > 0)
            solver.radiative_flux[m] /= counter[(size_t)m];
    return 1;
}

/* ---- iteration ------------------------------------------------------------------------- */

/* The backward-error check of a pass's GMRES solve (calmor_check_gmres_backward_error),
 * taken on the free patches' temperatures the pass gives: the system A d = b of the
 * increments d is A T' = b + A T of the new temperatures T' = T + d.  Taken on the
 * increments, a pass near the end of a converging iteration, whose right side is already
 * tiny, would seem to fail: GMRES meets its absolute tolerance with a residual that is
 * small against the temperatures but not against that right side.  A new temperature
 * that is not finite passes here: the finiteness check after the pass names its patch. */
static bool patch_temperatures_are_sound(const KFL_Solver &solver,
                                         const KGL_IterativeSolver &iterative)
{
    const KGL_Vector &d = solver.radiation_solution;
    KGL_Vector before(d.count);
    for (int p = 0; p < solver.patch_count; p++) {
        const int r = solver.patch_equation[p];
        if (r != -1)
            before[r] = solver.patch_temperature[p];
    }
    for (int r = 0; r < d.count; r++)
        if (!std::isfinite(before[r] + d[r]))
            return true;
    return calmor_check_gmres_backward_error("radiation system", iterative, before,
                                             kfl_problem_get_cval(solver.problem));
}

/* Solves the patch system: a sparse LU for MATRIX_SOLVER 2, GMRES
 * with a point-Jacobi preconditioner otherwise (the system is not symmetric, so never
 * conjugate gradient), without progress lines.  iterative is the passes' one GMRES
 * object, which keeps its storage from pass to pass.  False, with a message, when the LU
 * factors do not fit in memory, the LU finds the system singular, or GMRES broke down or
 * ended far from the answer (calmor_check_gmres_backward_error). */
static bool solve_patch_system(KFL_Solver &solver, KGL_IterativeSolver &iterative)
{
    if (solver.radiation_rhs.count == 0)
        return true;
    const KFL_Problem &p = solver.problem;
    if (kfl_problem_get_matrix_solver(p) == 2) {
        int row = -1;
        const KGL_SparseDirectMethod method = kgl_sparse_direct_solve_system(
            solver.radiation_matrix, solver.radiation_rhs, solver.radiation_solution, row);
        if (method == KGL_SPARSE_DIRECT_SINGULAR)
            return calmor_report_singular("LU", "radiation system", "patch",
                                          solver.patch_equation, row);
        if (method != KGL_SPARSE_DIRECT_REFUSED)
            return true;
        calmor_error("the LU factors of the radiation system of " +
                     std::to_string(solver.radiation_rhs.count) +
                     " patches do not fit in memory; GMRES (MATRIX_SOLVER 0) needs no "
                     "factors\n");
        return false;
    }
    int inner = kfl_problem_get_ninner(p);
    if (inner < 1)
        inner = kfl_default_ninner(0);
    KGL_Preconditioner preconditioner;
    kgl_precond_set_type(preconditioner, KGL_PRECOND_POINT_JACOBI);
    kgl_precond_setup(preconditioner, solver.radiation_matrix);
    kgl_iterative_solver_set_method(iterative, KGL_SOLVER_GMRES);
    kgl_iterative_solver_set_limits(iterative, kfl_problem_get_nouter(p), inner,
                                    kfl_problem_get_cval(p));
    kgl_iterative_solver_set_callback(iterative, kfl_solver_quiet_progress);
    kgl_iterative_solver_solve(iterative, preconditioner, solver.radiation_matrix,
                               solver.radiation_rhs, solver.radiation_solution);
    if (calmor_iterative_broke_down(iterative))
        return calmor_report_breakdown("GMRES", "radiation system", iterative.progress.iteration);
    return patch_temperatures_are_sound(solver, iterative);
}

static void log_header()
{
    KFL_Log &log = kfl_log_global();
    kfl_log_message(log, 3,
                    " +--------------------------------------------------------------------------+\n");
    kfl_log_message(log, 3,
                    " |                 RADIATIVE HEAT-TRANSFER EQUATION SYSTEM                  |\n");
    kfl_log_message(log, 3, kTableRule);
    kfl_log_message(log, 3,
                    " |  iteration  |            TEMPERATURE           |       CONVERGENCE       |\n");
    kfl_log_message(log, 3,
                    " | curr   max  |   Average    Minimum    Maximum  |    error       trend    |\n");
    kfl_log_message(log, 3, kTableRule);
}

static void log_row(const KFL_Solver &solver, int pass, int passes, double error, double trend)
{
    const KGL_Vector &T = solver.patch_temperature;
    double sum = 0.0, low = 0.0, high = 0.0;
    for (int p = 0; p < T.count; p++) {
        sum += T[p];
        low = p == 0 ? T[p] : std::min(low, T[p]);
        high = p == 0 ? T[p] : std::max(high, T[p]);
    }
    const double average = T.count > 0 ? sum / T.count : 0.0;
    char row[160];
    std::snprintf(row, sizeof row, " |%4d of %-4d | % 5.3e % 5.3e % 5.3e | % 6.4e % 6.4e |\n", pass,
                  passes, average, low, high, error, trend);
    kfl_log_text(kfl_log_global(), row);
}

bool kfl_solver_solve_radiation(KFL_Solver &solver)
{
    kgl_timer_start(solver.timer);
    const int passes = std::max(kfl_problem_get_nliner(solver.problem), 1);
    const double cval = kfl_problem_get_cval(solver.problem);
    log_header();
    double previous = 0.0, error = 0.0;
    bool stopped = false;
    /* The fixed patches and the factors stay as they are from pass to pass. */
    CalmorFixedPrefixes prefixes;
    KGL_IterativeSolver iterative;
    for (int pass = 1; pass <= passes && !stopped; pass++) {
        kgl_matrix_zero(solver.radiation_matrix);
        solver.radiation_rhs.zero();
        solver.radiation_solution.zero();
        kfl_radiation_assemble_patches(solver, &prefixes);
        if (!solve_patch_system(solver, iterative)) {
            kgl_timer_stop(solver.timer, solver.radiation_time);
            return false;
        }
        for (int p = 0; p < solver.patch_count; p++) {
            const int r = solver.patch_equation[p];
            if (r != -1)
                solver.patch_temperature[p] += solver.radiation_solution[r];
        }
        if (!calmor_check_finite(calmor_solver_name(kfl_problem_get_matrix_solver(solver.problem),
                                                    true),
                                 "radiation system", "temperature", "patch",
                                 solver.patch_temperature)) {
            kgl_timer_stop(solver.timer, solver.radiation_time);
            return false;
        }
        error = calmor_radiation_pass_error(solver.radiation_solution, solver.patch_temperature);
        const double trend = error - previous;
        log_row(solver, pass, passes, error, trend);
        stopped = cval > error || (-1e-10 < trend && trend < 1e-10);
        previous = error;
    }
    kfl_log_text(kfl_log_global(), kTableRule);
    if (!stopped) {
        calmor_warning("the radiation iteration did not converge in %d passes (error %.4e, "
                       "CVAL %.4e); the run goes on with the last patch temperatures\n",
                       passes, error, cval);
    }
    kfl_radiation_recover_flux(solver);
    kgl_timer_stop(solver.timer, solver.radiation_time);
    solver.radiation_solved = true;
    return true;
}
