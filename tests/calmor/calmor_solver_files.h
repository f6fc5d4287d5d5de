/*
 * calmor_solver_files.h -- cases on disk for the calmor tests: a small held slab written
 * into a fresh directory, and an in-process solver pointed at a case that case_write
 * wrote, for the tests that initialise or solve without running the program.
 * Header-only; pointing the solver sets file names and reads nothing.
 */
#ifndef KLS_TEST_CALMOR_SOLVER_FILES_H
#define KLS_TEST_CALMOR_SOLVER_FILES_H

#include <string>

#include "calmor_case_builders.h"
#include "capture.h"
#include "kfl_problem.h"
#include "kfl_solver.h"

/* Writes the slab of 2 x 1 x 1 cells held at 300 and 400 K (case_held_slab), its log
 * write off, as case "c" (c.kmsh, c.kprb, c.kres) into a fresh directory: returns the
 * directory, or an empty string when a writer failed. */
inline std::string case_held_slab_dir()
{
    CaseHeldSlab slab = case_held_slab(2, 1, 1, 300.0, 400.0);
    kfl_problem_set_log_write(slab.problem, false);
    const std::string dir = make_temp_dir();
    return case_write(dir, "c", slab.mesh, slab.problem) ? dir : std::string();
}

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
