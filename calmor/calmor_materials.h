/*
 * calmor_materials.h -- per-group material property look-ups: the group material's
 * property value, 0 when absent.  group is the 0-based group row of its kind.  Callers
 * call them once per group.  Also the check that every group that stores heat in a
 * transient run has a heat capacity per volume; the conductivity and emissivity checks
 * live in calmor_mesh_validation.h.
 */
#ifndef CALMOR_MATERIALS_H
#define CALMOR_MATERIALS_H

#include "calmor_group_kind.h"
#include "kfl_material.h"

struct KFL_Problem;
struct KFL_Solver;

/* The material of group g of a kind. */
KFL_Material calmor_group_material(const KFL_Problem &problem, GroupKind kind, int g);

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

/* True for a steady run, and for a transient run in which every group that stores heat
 * (a group with members that is a body group, or a face, line or point group whose
 * thickness, cross-section area or volume is above 0) has a material whose Density x
 * Heat Capacity is above 0 and finite; a property the material leaves out reads 0.
 * Otherwise logs one error line for the first such group, e.g.
 *   the problem file "bar.kprb" is not valid: the material "steel" of body group "bar"
 *   has the Density x Heat Capacity 7800 x 0 = 0; allowed in a transient run: above 0
 *   and finite
 * and returns false.  Needs the group counts of mesh and problem to agree. */
bool calmor_check_heat_storage(const KFL_Solver &solver);

/* One warning line for each group whose material lists a property name that no look-up
 * reads (a misspelt one reads as 0), naming the material, the group, the names as the
 * file writes them (blanks as "_") and the four names calmor reads, e.g.
 *   the material "steel" of face group "fin" lists "Thermal_Conductivty", which calmor
 *   does not read; it reads Thermal_Conductivity, Density, Heat_Capacity and Emissivity
 * Needs the group counts of mesh and problem to agree. */
void calmor_warn_unread_properties(const KFL_Solver &solver);

#endif
