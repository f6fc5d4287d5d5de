/*
 * calmor_conduction_check.h -- the check after an iterative solve of the conduction
 * system (conjugate gradient or GMRES, steady or the transient step): the error of the
 * temperatures in kelvin, estimated by kgl_error_estimate_over over aggregates of one
 * connected region each (calmor_regions.h), against a share of the span of the
 * temperatures the problem sets and the solve gives.  It only measures: the temperatures
 * stay the solver's own, and a run that passes prints and writes what it would without
 * the check.  Messages go through the log at level 1 as "Calmor: ...".
 */
#ifndef CALMOR_CONDUCTION_CHECK_H
#define CALMOR_CONDUCTION_CHECK_H

#include <string>
#include <vector>

#include "kgl_compressed_rows.h"
#include "kgl_vector.h"

struct KFL_Solver;

/* The estimated error may reach this share of the span ... */
const double CALMOR_ERROR_SHARE = 1e-3;
/* ... and the span counts as at least this share of the largest temperature magnitude:
 * a uniform field has no span, yet its system, assembled with rules whose weights carry
 * seven digits, departs from that field by some 2e-7 of it. */
const double CALMOR_SPAN_FLOOR = 1e-3;

/* How an iterative conduction solve ended, for the check's advice. */
struct CalmorIterativeEnd {
    int matrix_solver = 1;    /* MATRIX_SOLVER: 0 GMRES, else conjugate gradient */
    double cval = 0.0;        /* its tolerance */
    double reached = 0.0;     /* the error measure it ended with */
    bool stopped = false;     /* its iteration count ended it before the tolerance */
    int nouter = 0;           /* NOUTER */
    int ninner = 0;           /* NINNER as used (GMRES) */
    /* The solve's compressed rows of the system (kgl_iterative_solver_take_rows), handed
     * to the check: it reads the regions from them and then the estimate scales their
     * values in place instead of copying the matrix, leaving the view holding no rows;
     * null: the check makes its own. */
    KGL_CompressedRows *rows = nullptr;
};

/* The error the solution of the conduction system may carry (K): CALMOR_ERROR_SHARE of
 * the span, the span being the range of the corrected temperatures (corrected, one per
 * equation), the prescribed temperatures (nodes out of the system that an element
 * holds) and, in a transient run, the temperatures of the free nodes the step starts
 * from.  A span below CALMOR_SPAN_FLOOR of the largest magnitude among them and the
 * temperatures a steady solve starts from (ATEMP or the initial ones) counts as that,
 * so a field of 0 degrees C reached from ATEMP's 273.15 is held to what a field of
 * 273.15 would be.  0 when every one of them is 0.  start holds the nodal temperatures
 * the solve started from (one per node of solver, as initialisation leaves the
 * temperature vector); of solver only the node numbering and element membership are
 * read, so the result does not depend on what the temperature vector holds when it is
 * called. */
double calmor_allowed_error(const KFL_Solver &solver, const KGL_Vector &corrected,
                            const KGL_Vector &start);

/* The lowest CVAL a refusal advises: below it a double's rounding in the residual
 * decides, not the solve. */
const double CALMOR_LOWEST_CVAL = 1e-15;

/* The CVAL the refusal advises: the smaller of the solve's CVAL and the error it
 * reached, times allowed / estimated and a margin of 0.1, down to a power of ten and to
 * at least ten times below the solve's CVAL (a zero estimate gives that), not below
 * CALMOR_LOWEST_CVAL.  0 (none advised) where no power of ten from CALMOR_LOWEST_CVAL
 * on is ten times below the solve's CVAL, or where the estimate or allowed is not
 * finite. */
double calmor_advised_cval(const CalmorIterativeEnd &end, double allowed, double estimated);

/* The check after an iterative solve of solver's conduction system whose solution
 * (solver.solution) is finite: true when the estimated error is at most
 * calmor_allowed_error of the corrected field, both finite, start being the nodal
 * temperatures the solve started from (an exactly zero residual always passes).
 * Otherwise false after one line:
 * - "Calmor: the <solver> solve of the conduction system ended with an estimated error
 *   of at least about <e> K, above the <allowed> K allowed; no results are written:
 *   <advice>", the advice being "use MATRIX_SOLVER 2" (and "or 1" for GMRES) unless its
 *   factors are likely not to fit in memory (kgl_sparse_direct_likely_fits), then, after
 *   ", or ", "lower CVAL to <c>" where one is advised (calmor_advised_cval) and, when
 *   the iteration count stopped the solve, "raise NOUTER above <n>" (GMRES: "NINNER and
 *   NOUTER above <i> and <n>"), joined by " and "; "use MATRIX_SOLVER 2" when none of
 *   these is left;
 * - "... ended with an error that its estimate did not settle in <s> steps (<e> K so
 *   far, <allowed> K allowed); ..." with the same advice, when the estimate's budget
 *   came first below the allowance;
 * - "... ended with an estimated error that is not finite; ..." or "... ended with an
 *   estimated error of <e> K whose allowance is not finite; ..." (the corrected field
 *   left the range of doubles), with the advice without a CVAL;
 * - "Calmor: the <solver> solve of the conduction system finds it not positive definite
 *   [at node <n> (its diagonal entry is not positive)]; no results are written: use
 *   MATRIX_SOLVER 2", when a diagonal entry is not positive and finite (naming its
 *   node) or the estimate meets a direction or coarse system that is not positive. */
bool calmor_check_conduction_error(const KFL_Solver &solver, const KGL_Vector &start,
                                   const CalmorIterativeEnd &end);

#endif
