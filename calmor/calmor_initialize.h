/*
 * calmor_initialize.h -- the initialisation of a run: every file read, every check made
 * and every array allocated before the first time step.  Its steps live in their own
 * modules (calmor_mesh_validation.h, calmor_numbering.h, calmor_radiation_setup.h); this
 * operation runs them in order and stops at the first failure.
 */
#ifndef CALMOR_INITIALIZE_H
#define CALMOR_INITIALIZE_H

struct KFL_Solver;

/* Reads the problem, mesh and results files, sets up the log file, the write list,
 * counts, numbering, widths, systems, link values and initial temperatures.  Every
 * failure is logged at level 1 as "Calmor: ..." naming the file and the fault; false
 * then ends the run with exit code 1. */
bool kfl_solver_initialize(KFL_Solver &solver);

#endif
