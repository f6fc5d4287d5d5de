/*
 * kfl_problem_type.h -- the four problem types (0 "Heat Transfer", 1 "Stress Strain",
 * 2 "Flow through porous media", 3 "Incompressible Flow") and the defaults that setting
 * a type installs in a problem (kfl_problem.h): allowed condition types, default
 * material, material lists, time and solver set-up and the name.  Also the solver
 * defaults by matrix-solver code (0 GMRES, 1 conjugate gradient, 2 LU) and its names.
 */
#ifndef KFL_PROBLEM_TYPE_H
#define KFL_PROBLEM_TYPE_H

#include <string>

struct KFL_Problem;

/* Empties the default material (its vendor stays).  For a type 0 to 3 then installs
 * the type's defaults: nonlinear flag, allowed boundary- and initial-condition types,
 * the default material "User defined" with the type's properties, the material lists,
 * every group's material := the default material, the time and solver set-up, and
 * type and name.  Group counts, conditions, radiation settings, per-face-group lists,
 * ATEMP, gravity and the file name are not touched.  Any other type changes nothing
 * more. */
void kfl_problem_set_type(KFL_Problem &problem, int type);

/* NINNER for a matrix-solver code: 10 for 0, otherwise 0. */
int kfl_default_ninner(int code);

/* NOUTER for a matrix-solver code: 10 for 0, 100 for 1, otherwise 0. */
int kfl_default_nouter(int code);

/* CVAL for a matrix-solver code: 1e-6 for 0 and 1, otherwise 0. */
double kfl_default_cval(int code);

/* OFREQ_SOLVER for a matrix-solver code: 0 for 2, otherwise 10. */
int kfl_default_ofreq_solver(int code);

/* The display name of a matrix-solver code: "Generalized Minimal Residual" (0),
 * "Conjugate Gradient" (1), "LU" (2), "Unknown" for any other code. */
std::string kfl_matrix_solver_name(int code);

#endif
