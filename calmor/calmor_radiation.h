/*
 * calmor_radiation.h -- the radiation iteration of a run: Newton passes over the grey-
 * body balance of the surface patches (free patches carry an equation, fixed ones enter
 * as black bodies at their temperature, the surroundings at ATEMP fill the part of the
 * hemisphere that no patch covers), then the radiative load of every patch and the
 * nodal radiative heat flux.  Units: K, W/m2, W/(m2 K), m2.  The patch work vectors
 * (areas, convection coefficients, ambient temperatures) are process-wide and live in
 * calmor_radiation.cpp.  The patch system itself is calmor_patch_balance.h; the
 * set-up that precedes all this is calmor_radiation_setup.h.
 */
#ifndef CALMOR_RADIATION_H
#define CALMOR_RADIATION_H

#include "kgl_vector.h"

struct CalmorFixedPrefixes;
struct KFL_Solver;

/* The radiation block of the solve: at most NLINER passes (at least one) of assembly,
 * linear solve (a sparse LU when MATRIX_SOLVER is 2, GMRES otherwise, with a quiet progress
 * callback) and update of the free patch temperatures, with the iteration table logged
 * at level 3; then the radiative loads and flux.  The error of a pass is the largest
 * correction divided by the largest patch temperature (0 without free patches); the
 * passes stop when CVAL > error or when the error's change lies within 1e-10.  A
 * warning line tells when the passes ran out first.  Sets radiation_time and
 * radiation_solved and returns true; false, with a message and no loads, when the LU
 * factors of the patch system do not fit in memory, its GMRES solve broke down or a
 * patch temperature is not finite. */
bool kfl_solver_solve_radiation(KFL_Solver &solver);

/* Adds one Newton system of the patch balance into radiation_matrix and radiation_rhs,
 * with the sums that the passes of one iteration share kept in prefixes when given
 * (calmor_patch_balance.h); returns 1. */
int kfl_radiation_assemble_patches(KFL_Solver &solver, CalmorFixedPrefixes *prefixes = nullptr);

/* Patch radiative loads and, when requested, the nodal radiative flux; returns 1. */
int kfl_radiation_recover_flux(KFL_Solver &solver);

/* Process-wide patch work vectors shared by the radiation assembly and load step. */
KGL_Vector &calmor_patch_areas();
KGL_Vector &calmor_patch_convection_coefficients();
KGL_Vector &calmor_patch_ambient_temperatures();

#endif
