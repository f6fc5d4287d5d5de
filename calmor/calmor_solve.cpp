/*
 * calmor_solve.cpp -- the solve of one time step: linked values, assembly of the four
 * element kinds, the linear solve chosen by MATRIX_SOLVER (sparse direct, conjugate gradient,
 * GMRES), nodal temperatures, heat-flux recovery, results record, link file and the
 * summary; plus the progress callback of the conduction solve, whose output frequency
 * and call counter are this file's process-wide state.
 */
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "calmor_conduction_check.h"
#include "calmor_line_elements.h"
#include "calmor_messages.h"
#include "calmor_point_elements.h"
#include "calmor_radiation.h"
#include "calmor_solution_check.h"
#include "calmor_solve.h"
#include "calmor_tetrahedron_elements.h"
#include "calmor_triangle_elements.h"
#include "kfl_file_replace.h"
#include "kfl_log.h"
#include "kfl_problem.h"
#include "kfl_problem_type.h"
#include "kfl_solver.h"
#include "kfl_variable_type.h"
#include "kgl_iterative.h"
#include "kgl_preconditioner.h"
#include "kgl_sparse_direct.h"

namespace {

const int MATRIX_SOLVER_GMRES = 0;
const int MATRIX_SOLVER_LU = 2;

/* Progress callback state: a copy of OFREQ_SOLVER and the calls since the last line. */
int g_output_frequency = 0;
int g_call_counter = 1;

const char RULE[] = " +--------------------------------------------------------------------------+\n";
const char DASHES[] =
    " ----------------------------------------------------------------------------\n";

void log3(const char *text)
{
    kfl_log_message(kfl_log_global(), 3, text);
}

void log3f(const char *format, ...) __attribute__((format(printf, 1, 2)));
void log3f(const char *format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    kfl_log_message(kfl_log_global(), 3, text);
}

void take_linked_values(KFL_Solver &solver)
{
    if (!solver.link_read)
        return;
    /* Deliberate: each look-up overwrites link_read, so the Z displacement's alone
     * decides whether the assemblies move the nodes.  A link file without displacements
     * (such as the temperature-only file calmor writes) turns the moving off; an X or Y
     * displacement without Z is ignored. */
    solver.link_read =
        kfl_link_get_values(solver.link, KFL_VARIABLE_DISPLACEMENT_X, solver.link_displacement_x);
    solver.link_read =
        kfl_link_get_values(solver.link, KFL_VARIABLE_DISPLACEMENT_Y, solver.link_displacement_y);
    solver.link_read =
        kfl_link_get_values(solver.link, KFL_VARIABLE_DISPLACEMENT_Z, solver.link_displacement_z);
}

void assemble(KFL_Solver &solver)
{
    /* Clearing a freshly allocated system would only touch all of it once more. */
    if (!solver.matrix_clear) {
        solver.matrix.zero();
        solver.rhs.zero();
    }
    solver.matrix_clear = false;
    solver.flux_x.zero();
    solver.flux_y.zero();
    solver.flux_z.zero();
    kgl_timer_start(solver.timer);
    log3(" Computing local arrays for point elements\n");
    kfl_point_assemble(solver);
    log3(" Computing local arrays for line elements\n");
    kfl_line_assemble(solver);
    log3(" Computing local arrays for triangle elements\n");
    kfl_triangle_assemble(solver);
    log3(" Computing local arrays for tetrahedra elements\n");
    kfl_tetrahedra_assemble(solver);
    kgl_timer_stop(solver.timer, solver.assembly_time);
}

/* The iterative solve of the conduction system; warns when it ends without meeting
 * its tolerance.  False, with a message, when it broke down or ended farther from the
 * answer than its error check allows (calmor_check_conduction_error).  A solution that
 * is not finite is left to the check of the temperatures, which names the node. */
bool solve_iteratively(KFL_Solver &solver, int matrix_solver)
{
    const KFL_Problem &problem = solver.problem;
    int inner = kfl_problem_get_ninner(problem);
    if (matrix_solver == MATRIX_SOLVER_GMRES && inner < 1) {
        const int fallback = kfl_default_ninner(0);
        calmor_warning("NINNER %d is below 1; GMRES restarts every %d iterations\n", inner,
                       fallback);
        inner = fallback;
    }
    KGL_Preconditioner preconditioner;
    kgl_precond_set_type(preconditioner, KGL_PRECOND_POINT_JACOBI);
    kgl_precond_setup(preconditioner, solver.matrix);
    KGL_IterativeSolver iterative;
    /* The error check walks the rows the solve made (one copy of the matrix, not two). */
    iterative.keep_rows = true;
    kgl_iterative_solver_set_callback(iterative, kfl_solver_iteration_progress);
    kgl_iterative_solver_set_method(
        iterative, matrix_solver == MATRIX_SOLVER_GMRES ? KGL_SOLVER_GMRES : KGL_SOLVER_CG);
    kgl_iterative_solver_set_limits(iterative, kfl_problem_get_nouter(problem), inner,
                                    kfl_problem_get_cval(problem));
    kgl_iterative_solver_solve(iterative, preconditioner, solver.matrix, solver.rhs,
                               solver.solution);
    const KGL_SolverProgress &p = iterative.progress;
    const bool broke_down = calmor_iterative_broke_down(iterative);
    const bool met = iterative.tolerance > (double)p.error;
    const int completed = p.iteration, maximum = p.maximum;
    const double tolerance = iterative.tolerance, error = (double)p.error;
    KGL_CompressedRows rows;
    const bool kept = kgl_iterative_solver_take_rows(iterative, rows);
    kgl_precond_destroy(preconditioner);
    kgl_iterative_solver_destroy(iterative);
    const std::string name = calmor_solver_name(matrix_solver, false);
    if (broke_down)
        return calmor_report_breakdown(name, "conduction system", completed);
    for (int i = 0; i < solver.solution.count; i++)
        if (!std::isfinite(solver.solution[i]))
            return true;
    CalmorIterativeEnd end;
    end.matrix_solver = matrix_solver;
    end.cval = tolerance;
    end.reached = error;
    end.stopped = !met && completed >= maximum;
    end.nouter = kfl_problem_get_nouter(problem);
    end.ninner = inner;
    end.rows = kept ? &rows : nullptr;
    /* The nodal temperatures still hold the start: the solution is copied into them
     * after this solve. */
    if (!calmor_check_conduction_error(solver, solver.temperature, end))
        return false;
    if (!met)
        calmor_warning("the linear solve ended after %d of %d iterations without meeting "
                       "its tolerance %g (error %g)\n",
                       completed, maximum, tolerance, error);
    return true;
}

/* False when the LU factors do not fit in memory (nothing is solved), or, with a
 * message, when the LU found the system singular, the iterative solve broke down or ended
 * far from the answer, or a temperature is not finite. */
bool solve_system(KFL_Solver &solver)
{
    kgl_timer_start(solver.timer);
    log3("\n");
    log3(" Solving the system of linear equations:\n");
    log3("\n");
    const int matrix_solver = kfl_problem_get_matrix_solver(solver.problem);
    if (solver.rhs.count > 0) {
        if (matrix_solver == MATRIX_SOLVER_LU) {
            /* A fill-reducing sparse Cholesky (the profile LU for small systems). */
            int row = -1;
            const KGL_SparseDirectMethod method =
                kgl_sparse_direct_solve_system(solver.matrix, solver.rhs, solver.solution, row);
            if (method == KGL_SPARSE_DIRECT_REFUSED) {
                calmor_error("the LU factors of the " + std::to_string(solver.rhs.count) +
                             " unknowns do not fit in memory; the conjugate gradient "
                             "(MATRIX_SOLVER 1) needs no factors\n");
                return false;
            }
            if (method == KGL_SPARSE_DIRECT_SINGULAR)
                return calmor_report_singular("LU", "conduction system", "node",
                                              solver.node_equation, row);
        } else if (!solve_iteratively(solver, matrix_solver)) {
            return false;
        }
    }
    for (int node = 0; node < solver.node_count; node++) {
        const int eq = solver.node_equation[node];
        if (eq != -1)
            solver.temperature[node] = solver.solution[eq];
    }
    kgl_timer_stop(solver.timer, solver.computation_time);
    return calmor_check_finite(calmor_solver_name(matrix_solver, false), "conduction system",
                               "temperature", "node", solver.temperature);
}

bool wants_fluxes(const KFL_Results &results)
{
    return kfl_results_is_computed(results, KFL_VARIABLE_HEAT_FLUX_X) ||
           kfl_results_is_computed(results, KFL_VARIABLE_HEAT_FLUX_Y) ||
           kfl_results_is_computed(results, KFL_VARIABLE_HEAT_FLUX_Z) ||
           kfl_results_is_computed(results, KFL_VARIABLE_CONVECTIVE_HEAT_FLUX);
}

void recover_fluxes(KFL_Solver &solver)
{
    kgl_timer_start(solver.timer);
    log3("\n");
    log3(RULE);
    log3(" |                            HEAT-FLUX RECOVERY                            |\n");
    log3(RULE);
    if (wants_fluxes(solver.results)) {
        KGL_IntegerVector counter(solver.node_count);
        log3(" Recovering fluxes for line elements\n");
        kfl_line_recover_flux(solver, counter);
        log3(" Recovering fluxes for triangle elements\n");
        kfl_triangle_recover_flux(solver, counter);
        log3(" Recovering fluxes for tetrahedra elements\n");
        kfl_tetrahedra_recover_flux(solver, counter);
        for (int node = 0; node < solver.node_count; node++) {
            const int c = counter[node];
            if (c != 0) {
                solver.flux_x[node] = -solver.flux_x[node] / c;
                solver.flux_y[node] = -solver.flux_y[node] / c;
                solver.flux_z[node] = -solver.flux_z[node] / c;
            } else {
                solver.flux_x[node] = solver.flux_y[node] = solver.flux_z[node] = 0.0;
            }
        }
    }
    kgl_timer_stop(solver.timer, solver.recovery_time);
}

/* Every recovered nodal flux is finite, else a message and false. */
bool fluxes_are_finite(const KFL_Solver &solver)
{
    const std::string name =
        calmor_solver_name(kfl_problem_get_matrix_solver(solver.problem), false);
    const KGL_Vector *vectors[5] = {&solver.flux_x, &solver.flux_y, &solver.flux_z,
                                    &solver.convective_flux, &solver.radiative_flux};
    for (const KGL_Vector *v : vectors)
        if (!calmor_check_finite(name, "conduction system", "heat flux", "node", *v))
            return false;
    return true;
}

void store_results(KFL_Solver &solver, int step, double time)
{
    KFL_Results &results = solver.results;
    if (step != 0) {
        kfl_results_set_timestep(results, step);
        kfl_results_set_time(results, time);
    }
    kfl_results_set_nnodes(results, solver.node_count);
    kfl_results_set_computed(results, true);
    kfl_results_set_values(results, KFL_VARIABLE_TEMPERATURE, solver.temperature);
    const int codes[5] = {KFL_VARIABLE_HEAT_FLUX_X, KFL_VARIABLE_HEAT_FLUX_Y,
                          KFL_VARIABLE_HEAT_FLUX_Z, KFL_VARIABLE_CONVECTIVE_HEAT_FLUX,
                          KFL_VARIABLE_RADIATIVE_HEAT_FLUX};
    const KGL_Vector *vectors[5] = {&solver.flux_x, &solver.flux_y, &solver.flux_z,
                                    &solver.convective_flux, &solver.radiative_flux};
    for (int i = 0; i < 5; i++)
        if (kfl_results_is_computed(results, codes[i]))
            kfl_results_set_values(results, codes[i], *vectors[i]);
}

/* True unless the link file was due and could not be written. */
bool write_link(KFL_Solver &solver)
{
    if (!solver.link_write || !kfl_results_is_computed(solver.results, KFL_VARIABLE_TEMPERATURE))
        return true;
    kfl_link_set_values(solver.link, KFL_VARIABLE_TEMPERATURE, solver.temperature);
    if (kfl_link_write(solver.link, solver.link_file))
        return true;
    const int reason = kfl_file_write_errno();
    calmor_error("can not write the link file \"" + solver.link_file + "\"\n");
    if (reason != 0)
        calmor_error("the system's reason: %s\n", std::strerror(reason));
    return false;
}

void print_summary(const KFL_Solver &solver)
{
    /* Nodes that no element holds are not part of the solution. */
    const bool membership_unknown = solver.node_in_element.count != solver.node_count;
    double sum = 0.0, low = 0.0, high = 0.0;
    int counted = 0;
    for (int i = 0; i < solver.node_count; i++) {
        if (!membership_unknown && !solver.node_in_element[i])
            continue;
        const double t = solver.temperature[i];
        sum += t;
        if (counted == 0 || t < low)
            low = t;
        if (counted == 0 || t > high)
            high = t;
        counted++;
    }
    const double mean = counted > 0 ? sum / counted : 0.0;
    log3("\n");
    log3(DASHES);
    log3(" Summary\n");
    log3(DASHES);
    log3f(" Average temperature = % 45.3e      [K]\n", mean);
    log3f(" Minimum temperature = % 45.3e      [K]\n", low);
    log3f(" Maximum temperature = % 45.3e      [K]\n", high);
    log3(DASHES);
    log3f(" System size:     %50d unknowns\n", solver.node_count - solver.fixed_node_count);
    log3f(" Load time:       %50d  seconds\n", solver.load_time);
    log3f(" Assembly time:   %50d  seconds\n", solver.assembly_time);
    if (solver.radiation)
        log3f(" Computation time (radiation):%38d  seconds\n", solver.radiation_time);
    log3f(" Computation time:%50d  seconds\n", solver.computation_time);
    log3f(" Recovery time:   %50d  seconds\n", solver.recovery_time);
    log3(DASHES);
}

} // namespace

bool kfl_solver_solve(KFL_Solver &solver, int step)
{
    bool link_written = true;
    return kfl_solver_solve(solver, step, link_written);
}

bool kfl_solver_solve(KFL_Solver &solver, int step, bool &link_written)
{
    const KFL_Problem &problem = solver.problem;
    const double time = kfl_problem_get_time_step(problem) * (step - solver.first_step) +
                        kfl_problem_get_start_time(problem);
    g_output_frequency = kfl_problem_get_ofreq_solver(problem);
    g_call_counter = 1;
    if (step != 0)
        log3f("current time: %6.4e [seconds]\n\n", time);
    take_linked_values(solver);
    if (solver.radiation && !solver.radiation_solved && !kfl_solver_solve_radiation(solver))
        return false;
    log3("\n");
    log3(RULE);
    log3(" |           CONVECTION CONDUCTION HEAT-TRANSFER EQUATION SYSTEM            |\n");
    log3(RULE);
    assemble(solver);
    if (!solve_system(solver))
        return false;
    recover_fluxes(solver);
    if (!fluxes_are_finite(solver))
        return false;
    store_results(solver, step, time);
    link_written = write_link(solver);
    print_summary(solver);
    return true;
}

int kfl_solver_iteration_progress(KGL_SolverProgress *progress)
{
    if (progress->iteration == 1)
        log3f("%s\n", progress->name.c_str());
    if (g_call_counter != g_output_frequency) {
        g_call_counter++;
        if (progress->iteration != 1 && progress->iteration != progress->maximum &&
            !progress->converged)
            return 0;
    }
    g_call_counter = 1;
    KFL_Log &log = kfl_log_global();
    char text[96];
    snprintf(text, sizeof text, "    iteration: [%4d of %-4d]", progress->iteration,
             progress->maximum);
    kfl_log_text(log, text);
    snprintf(text, sizeof text, "  |  error = % 4.3e", (double)progress->error);
    kfl_log_text(log, text);
    snprintf(text, sizeof text, "  |  trend = % 4.3e\n", (double)progress->trend);
    kfl_log_text(log, text);
    fflush(stdout);
    return 0;
}
