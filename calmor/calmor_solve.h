/*
 * calmor_solve.h -- the solve of one time step: radiation once per run, assembly, the
 * linear solve of the conduction system, heat-flux recovery, the results record and
 * link file, and the step summary.  Units: K, W/m2, s.  The radiation iteration lives
 * in calmor_radiation.h, the results files in calmor_results.h.
 */
#ifndef CALMOR_SOLVE_H
#define CALMOR_SOLVE_H

struct KFL_Solver;
struct KGL_SolverProgress;

/* Computes time step `step`: radiation once per run, assembly, linear solve, fluxes,
 * results record and link file, summary.  False, with a message and nothing stored or
 * written, when a linear system could not be solved (LU factors beyond memory), an
 * iterative solve broke down or ended farther from the answer than its check allows
 * (calmor_conduction_check.h), or a temperature or heat flux is not finite.  link_written
 * is false (with a message) when the link file was due and could not be written; the
 * results are complete all the same. */
bool kfl_solver_solve(KFL_Solver &solver, int step, bool &link_written);

/* kfl_solver_solve without the link outcome, which is reported all the same. */
bool kfl_solver_solve(KFL_Solver &solver, int step);

/* Progress callback of the conduction solve: prints the method and iteration lines at
 * the problem's OFREQ_SOLVER; returns 0. */
int kfl_solver_iteration_progress(KGL_SolverProgress *progress);

#endif
