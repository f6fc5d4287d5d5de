/*
 * calmor_results.h -- the results files of a solve: the whole .kres file for step 0,
 * the per-step file of a step in the write list otherwise.  Neither operation changes
 * the results record.
 */
#ifndef CALMOR_RESULTS_H
#define CALMOR_RESULTS_H

struct KFL_Solver;

/* Writes the whole results file for step 0, the per-step file of a listed step
 * otherwise (nothing for an unlisted step).  False when the writer failed. */
bool kfl_solver_write_results(KFL_Solver &solver, int step);

/* Step 0: as kfl_solver_write_results.  A listed step: brings the step list of its
 * existing per-step file up to date.  True when it ends. */
bool kfl_solver_write_step_results(KFL_Solver &solver, int step);

#endif
