/*
 * calmor_radiation.h -- the radiation iteration of a run: Newton passes over the grey-
 * body balance of the surface patches (free patches carry an equation, fixed ones enter
 * as black bodies at their temperature, the surroundings at ATEMP fill the part of the
 * hemisphere that no patch covers), then the radiative load of every patch and the
 * nodal radiative heat flux.  Units: K, W/m2, W/(m2 K), m2.  The patch work vectors
 * (areas, convection coefficients, ambient temperatures) are process-wide and live in
 * calmor_radiation.cpp; kfl_radiation_assemble_patches and kfl_radiation_recover_flux
 * are declared in kfl_solver.h.  The set-up that precedes all this is
 * calmor_radiation_setup.h.
 */
#ifndef CALMOR_RADIATION_H
#define CALMOR_RADIATION_H

#include "kgl_matrix.h"
#include "kgl_vector.h"

struct KFL_Solver;
struct KFL_ViewFactorMatrix;

/* Stefan-Boltzmann constant, W/(m2 K4). */
const double CALMOR_SIGMA = 5.67e-8;

/* Adds one Newton system of the patch balance into a zeroed matrix and right-hand side
 * of order (patches with patch_equation not -1).  Per patch k: emissivity e (1), heat
 * flux q (W/m2), convection coefficient h (W/(m2 K)), ambient temperature a (K),
 * temperature t (K); surroundings Ta (K).  Row j of a free patch is the residual
 *   sum over k of g (q_k + h_k (a_k - t_k)) - sigma (d - F) t_k^4, plus (1 - s) sigma Ta^4,
 * with F the factor (j, k), d = 1 when j = k, s the row sum of F and
 * g = d / e_k - F (1 - e_k) / e_k (0 when e_k is 0); the matrix holds its negative
 * derivative with respect to the free temperatures, added per entry as
 * 4 sigma (d - F) t_k^3 and then g h_k.  Only the stored columns of each row and the
 * diagonal are visited: every other term is an exact zero, so the system is the one of
 * the full double loop.  Entries are written in ascending column order into the sparse
 * slots (a dense matrix is written directly); a full row loses its further entries. */
void calmor_radiation_assemble_system(const KFL_ViewFactorMatrix &factors,
                                      const KGL_IntegerVector &patch_equation,
                                      const KGL_Vector &e, const KGL_Vector &q,
                                      const KGL_Vector &h, const KGL_Vector &a,
                                      const KGL_Vector &t, double Ta, KGL_Matrix &matrix,
                                      KGL_Vector &rhs);

/* The radiation block of the solve: at most NLINER passes (at least one) of assembly,
 * linear solve (LU when MATRIX_SOLVER is 2, GMRES otherwise, with a quiet progress
 * callback) and update of the free patch temperatures, with the iteration table logged
 * at level 3; then the radiative loads and flux.  The error of a pass is the largest
 * correction divided by the largest patch temperature (0 without free patches); the
 * passes stop when CVAL > error or when the error's change lies within 1e-10.  A
 * warning line tells when the passes ran out first.  Sets radiation_time and
 * radiation_solved. */
void kfl_solver_solve_radiation(KFL_Solver &solver);

/* The error of a pass: the largest magnitude of correction over the largest magnitude
 * of temperature; 0 when correction is empty or the temperatures are all 0. */
double calmor_radiation_pass_error(const KGL_Vector &correction, const KGL_Vector &temperature);

#endif
