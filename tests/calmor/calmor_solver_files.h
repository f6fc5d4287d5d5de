/*
 * calmor_solver_files.h -- an in-process solver pointed at a case that case_write wrote,
 * for the calmor tests that initialise or solve without running the program.  Header-only;
 * it sets file names and reads nothing.
 */
#ifndef KLS_TEST_CALMOR_SOLVER_FILES_H
#define KLS_TEST_CALMOR_SOLVER_FILES_H

#include <string>

#include "kfl_problem.h"
#include "kfl_solver.h"

/* Sets the solver's problem, mesh and results file names to dir/<stem>.kprb, .kmsh and
 * .kres. */
inline void case_point_solver(KFL_Solver &solver, const std::string &dir, const std::string &stem)
{
    const std::string base = dir + "/" + stem;
    kfl_problem_set_file_name(solver.problem, base + ".kprb");
    solver.mesh.file_name = base + ".kmsh";
    solver.results_file = base + ".kres";
}

#endif
