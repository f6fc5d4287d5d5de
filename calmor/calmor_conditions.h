/*
 * calmor_conditions.h -- per-group look-ups of the boundary and initial conditions of
 * the problem.  group is the 0-based group row of its kind; units W, K, W/(m2 K).  Each
 * changes nothing; callers call them once per group, never per element.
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

#endif
