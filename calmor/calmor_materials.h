/*
 * calmor_materials.h -- per-group material property look-ups: the group material's
 * property value, 0 when absent.  group is the 0-based group row of its kind.  Callers
 * call them once per group.
 */
#ifndef CALMOR_MATERIALS_H
#define CALMOR_MATERIALS_H

struct KFL_Solver;

double kfl_solver_body_heat_capacity(const KFL_Solver &solver, int group);  /* J/(kg K) */
double kfl_solver_face_heat_capacity(const KFL_Solver &solver, int group);
double kfl_solver_line_heat_capacity(const KFL_Solver &solver, int group);
double kfl_solver_point_heat_capacity(const KFL_Solver &solver, int group);
double kfl_solver_face_emissivity(const KFL_Solver &solver, int group);     /* 1 */
double kfl_solver_body_density(const KFL_Solver &solver, int group);        /* kg/m3 */
double kfl_solver_face_density(const KFL_Solver &solver, int group);
double kfl_solver_line_density(const KFL_Solver &solver, int group);
double kfl_solver_point_density(const KFL_Solver &solver, int group);
double kfl_solver_body_conductivity(const KFL_Solver &solver, int group);   /* W/(m K) */
double kfl_solver_face_conductivity(const KFL_Solver &solver, int group);
double kfl_solver_line_conductivity(const KFL_Solver &solver, int group);
double kfl_solver_point_conductivity(const KFL_Solver &solver, int group);

#endif
