/*
 * calmor_report.h -- the boxed "Problem information" report of a run, logged after a
 * successful initialisation.  It only reads the solver object.
 */
#ifndef CALMOR_REPORT_H
#define CALMOR_REPORT_H

struct KFL_Solver;

/* Logs the boxed "Problem information" report at level 3. */
void kfl_solver_print_problem_info(const KFL_Solver &solver);

#endif
