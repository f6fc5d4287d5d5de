/*
 * calmor_materials.cpp -- per-group material property look-ups: the value of the last
 * property whose name equals the wanted one exactly, 0 when there is none.  Callers
 * call them once per group.
 */
#include <string>

#include "calmor_group_kind.h"
#include "calmor_materials.h"
#include "kfl_material.h"
#include "kfl_problem.h"
#include "kfl_solver.h"

namespace {

double property(const KFL_Solver &solver, GroupKind kind, int group, const char *name)
{
    KFL_Material material;
    switch (kind) {
    case POINT_GROUP:
        material = kfl_problem_get_point_material(solver.problem, group);
        break;
    case LINE_GROUP:
        material = kfl_problem_get_line_material(solver.problem, group);
        break;
    case FACE_GROUP:
        material = kfl_problem_get_face_material(solver.problem, group);
        break;
    case BODY_GROUP:
        material = kfl_problem_get_body_material(solver.problem, group);
        break;
    }
    double result = 0.0;
    const int count = kfl_material_get_count(material);
    for (int i = 0; i < count; i++) {
        /* No early exit: the last property of that name decides. */
        if (kfl_material_get_property_name(material, i) == name)
            result = kfl_material_get_value(material, i);
    }
    kfl_material_destroy(material);
    return result;
}

const char HEAT_CAPACITY[] = "Heat Capacity";
const char DENSITY[] = "Density";
const char CONDUCTIVITY[] = "Thermal Conductivity";
const char EMISSIVITY[] = "Emissivity";

} // namespace

#define CALMOR_MATERIAL_LOOKUP(function, kind, name)                                        \
    double function(const KFL_Solver &solver, int group)                                    \
    {                                                                                       \
        return property(solver, kind, group, name);                                         \
    }

CALMOR_MATERIAL_LOOKUP(kfl_solver_body_heat_capacity, BODY_GROUP, HEAT_CAPACITY)
CALMOR_MATERIAL_LOOKUP(kfl_solver_face_heat_capacity, FACE_GROUP, HEAT_CAPACITY)
CALMOR_MATERIAL_LOOKUP(kfl_solver_line_heat_capacity, LINE_GROUP, HEAT_CAPACITY)
CALMOR_MATERIAL_LOOKUP(kfl_solver_point_heat_capacity, POINT_GROUP, HEAT_CAPACITY)
CALMOR_MATERIAL_LOOKUP(kfl_solver_face_emissivity, FACE_GROUP, EMISSIVITY)
CALMOR_MATERIAL_LOOKUP(kfl_solver_body_density, BODY_GROUP, DENSITY)
CALMOR_MATERIAL_LOOKUP(kfl_solver_face_density, FACE_GROUP, DENSITY)
CALMOR_MATERIAL_LOOKUP(kfl_solver_line_density, LINE_GROUP, DENSITY)
CALMOR_MATERIAL_LOOKUP(kfl_solver_point_density, POINT_GROUP, DENSITY)
CALMOR_MATERIAL_LOOKUP(kfl_solver_body_conductivity, BODY_GROUP, CONDUCTIVITY)
CALMOR_MATERIAL_LOOKUP(kfl_solver_face_conductivity, FACE_GROUP, CONDUCTIVITY)
CALMOR_MATERIAL_LOOKUP(kfl_solver_line_conductivity, LINE_GROUP, CONDUCTIVITY)
CALMOR_MATERIAL_LOOKUP(kfl_solver_point_conductivity, POINT_GROUP, CONDUCTIVITY)
