/*
 * calmor_solution_check.h -- the check after every linear solve of a run (conduction
 * and patch system) and after the heat-flux recovery: a value that is not finite, an
 * iterative solve that broke down, a GMRES pass of the patch system that ended far from
 * the answer, or a direct solve that found its system singular, ends the run before any
 * results or link file is written.  The error check of an iterative conduction solve is
 * calmor_conduction_check.h.  A solve that merely missed its tolerance passes; its
 * warning is the solve's own.
 * Messages go through the log at level 1 as "Calmor: ...".
 */
#ifndef CALMOR_SOLUTION_CHECK_H
#define CALMOR_SOLUTION_CHECK_H

#include <string>

#include "kgl_matrix.h"
#include "kgl_vector.h"

struct KGL_IterativeSolver;

/* The display name of MATRIX_SOLVER's method: "LU" for 2, "GMRES" for 0, "conjugate
 * gradient" otherwise; patch_system: the patch system, which never uses conjugate
 * gradient ("GMRES" for every value but 2). */
std::string calmor_solver_name(int matrix_solver, bool patch_system);

/* True when the iterative solve stopped before its iteration limit without meeting its
 * test: a breakdown (a conjugate-gradient divisor 0 or not finite). */
bool calmor_iterative_broke_down(const KGL_IterativeSolver &iterative);

/* Logs "Calmor: the <solver> solve of the <system> broke down in iteration <k>; no
 * results are written", k being one more than the completed iterations, and returns
 * false. */
bool calmor_report_breakdown(const std::string &solver, const std::string &system,
                             int completed);

/* The check after a GMRES solve of the correction d of A x = b + A x0 from the start x0
 * (start, by equation), A, b and d being the matrix, right side and answer of gmres's
 * latest solve (kgl_iterative_solver_solve): true when the backward error of x0 + d as
 * a solution of that system (kgl_gmres_backward_error: one sweep over the rows GMRES
 * kept, sums scaled against overflow and underflow) is at most max(10 cval, 1e-6).
 * Otherwise, and when it is not a number, logs "Calmor: the GMRES solve of the <system>
 * ended at the backward error <beta>, above the <bound> allowed; no results are
 * written: raise NINNER or NOUTER, lower CVAL or use MATRIX_SOLVER 2" and returns
 * false. */
bool calmor_check_gmres_backward_error(const std::string &system,
                                       const KGL_IterativeSolver &gmres,
                                       const KGL_Vector &start, double cval);

/* The item (node or patch) whose equation in equation_of (-1 for none) is row; row
 * itself when none is. */
int calmor_item_of_equation(const KGL_IntegerVector &equation_of, int row);

/* Logs "Calmor: the <solver> solve of the <system> finds it singular at <item> <index>
 * (a pivot of at most 1e-12 times the largest entry of its row); no results are
 * written", index being the item whose equation (in equation_of, -1 for none) is row
 * (row itself when none is), and returns false. */
bool calmor_report_singular(const std::string &solver, const std::string &system,
                            const char *item, const KGL_IntegerVector &equation_of, int row);

/* True when every entry of values is finite.  Otherwise logs "Calmor: the <solver> solve
 * of the <system> gives the <quantity> <value> at <item> <index>; no results are
 * written" for the first entry that is not, and returns false. */
bool calmor_check_finite(const std::string &solver, const std::string &system,
                         const char *quantity, const char *item, const KGL_Vector &values);

#endif
