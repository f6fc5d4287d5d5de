/*
 * calmor_conditions.h -- per-group look-ups of the boundary and initial conditions of
 * the problem.  group is the 0-based group row of its kind; units W, K, W/(m2 K).  Each
 * changes nothing; callers call them once per group, never per element.  Also the check
 * of the convection coefficients.
 */
#ifndef CALMOR_CONDITIONS_H
#define CALMOR_CONDITIONS_H

struct KFL_Solver;

/* Prescribed temperature: variable 1 of a Temperature boundary condition, else 0. */
double kfl_solver_point_temperature(const KFL_Solver &solver, int group);
double kfl_solver_line_temperature(const KFL_Solver &solver, int group);
double kfl_solver_face_temperature(const KFL_Solver &solver, int group);
double kfl_solver_body_temperature(const KFL_Solver &solver, int group);

/* Convection coefficient: variable 2 of a Convection boundary condition, else 0. */
double kfl_solver_point_convection_coefficient(const KFL_Solver &solver, int group);
double kfl_solver_line_convection_coefficient(const KFL_Solver &solver, int group);
double kfl_solver_face_convection_coefficient(const KFL_Solver &solver, int group);
double kfl_solver_body_convection_coefficient(const KFL_Solver &solver, int group);

/* Ambient temperature: variable 1 of a Convection boundary condition, else 0. */
double kfl_solver_point_ambient_temperature(const KFL_Solver &solver, int group);
double kfl_solver_line_ambient_temperature(const KFL_Solver &solver, int group);
double kfl_solver_face_ambient_temperature(const KFL_Solver &solver, int group);
double kfl_solver_body_ambient_temperature(const KFL_Solver &solver, int group);

/* Heat flux of a Heat Flux boundary condition (variable 6), else 0: per point of the
 * group, per unit length of a line group, per unit area of a face group, per unit
 * volume of a body group (not divided; 0 when the absolute volumes of its tetrahedra
 * sum to 0). */
double kfl_solver_point_heat_flux(const KFL_Solver &solver, int group);
double kfl_solver_line_heat_flux(const KFL_Solver &solver, int group);
double kfl_solver_face_heat_flux(const KFL_Solver &solver, int group);
double kfl_solver_body_heat_flux(const KFL_Solver &solver, int group);

/* Initial temperature: variable 1 of a Temperature initial condition, else ATEMP. */
double kfl_solver_point_initial_temperature(const KFL_Solver &solver, int group);
double kfl_solver_line_initial_temperature(const KFL_Solver &solver, int group);
double kfl_solver_face_initial_temperature(const KFL_Solver &solver, int group);
double kfl_solver_body_initial_temperature(const KFL_Solver &solver, int group);

/* True when the Convection boundary condition of every group of every kind (with or
 * without members) has a coefficient h of 0 or above and finite, and no point group with
 * members and a Convection has the volume 0 (a point convects over V^(2/3)).  Otherwise
 * logs one error line for the first group without, e.g.
 *   the problem file "bar.kprb" is not valid: the Convection of face group "cooled end"
 *   has h = -500 W/(m2 K); allowed: 0 and above, finite
 *   point group "sensor" has a Convection and the volume 0 (mesh file "bar.kmsh"): a
 *   point convects over V^(2/3), so it would act on no surface; allowed with a
 *   Convection: a volume above 0
 * and returns false.  Needs the group counts of mesh and problem to agree. */
bool calmor_check_convection(const KFL_Solver &solver);

/* One warning line for each group that holds no elements and has a boundary condition
 * other than none, which then acts on nothing, e.g.
 *   face group "bolt" holds no elements; its Heat Flux acts on nothing
 * Needs the group counts of mesh and problem to agree. */
void calmor_warn_conditions_on_empty_groups(const KFL_Solver &solver);

#endif
