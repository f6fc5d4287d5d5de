/*
 * calmor_conduction_check.h -- the check after an iterative solve of the conduction
 * system (conjugate gradient or GMRES, steady or the transient step): the error of the
 * temperatures in kelvin, estimated by kgl_error_estimate, against a share of the span
 * of the temperatures the problem sets and the solve gives.  It only measures: the
 * temperatures stay the solver's own, and a run that passes prints and writes what it
 * would without the check.  Messages go through the log at level 1 as "Calmor: ...".
 */
#ifndef CALMOR_CONDUCTION_CHECK_H
#define CALMOR_CONDUCTION_CHECK_H

#include <string>

#include "kgl_vector.h"

struct KFL_Solver;

/* The estimated error may reach this share of the span ... */
const double CALMOR_ERROR_SHARE = 1e-3;
/* ... and the span counts as at least this share of the largest temperature magnitude:
 * a uniform field has no span, yet its system, assembled in rounded sums, departs from
 * that field by some 1e-7 of it (2.5e-5 K at 300 K in a steel bar). */
const double CALMOR_SPAN_FLOOR = 1e-4;

/* The error the solution of the conduction system may carry (K): CALMOR_ERROR_SHARE of
 * the span, the span being the range of the corrected temperatures (corrected, one per
 * equation), the prescribed temperatures (nodes out of the system that an element
 * holds), the ambient temperatures of the Convection conditions whose coefficient is not
 * 0, in a transient run the initial (or restart) temperatures of the free nodes, and
 * ATEMP when radiation is on.  A span below CALMOR_SPAN_FLOOR of the largest magnitude
 * among them counts as that, the temperatures a steady solve starts from (the initial
 * ones) taking part in that magnitude too: the solve's rounding grows with the values it
 * handles, so a field of 0 degrees C reached from ATEMP's 273.15 is held to what a field
 * of 273.15 would be.  0 when every one of them is 0.  Reads the solver's temperature
 * vector as initialisation left it (the solve has not copied the solution into it
 * yet). */
double calmor_allowed_error(const KFL_Solver &solver, const KGL_Vector &corrected);

/* The check after an iterative solve of solver's conduction system whose solution
 * (solver.solution) is finite: true when the estimated error is at most
 * calmor_allowed_error of the corrected field (an exactly zero residual always passes).
 * Otherwise false after one line, "Calmor: the <solver> solve of the conduction system
 * ended with an estimated error of <e> K, above the <allowed> K allowed; no results are
 * written: <advice>", the advice being MATRIX_SOLVER 2 unless its factors would not fit
 * in memory (kgl_sparse_direct_fits), MATRIX_SOLVER 1 for GMRES, then a lower CVAL and a
 * higher NOUTER (and NINNER for GMRES).  A row whose diagonal is not positive and finite
 * ends it as singular: "Calmor: the <solver> solve of the conduction system finds it
 * singular at node <n> (its diagonal entry is not positive); no results are written".
 * matrix_solver is MATRIX_SOLVER (0 GMRES, else conjugate gradient). */
bool calmor_check_conduction_error(const KFL_Solver &solver, int matrix_solver);

#endif
