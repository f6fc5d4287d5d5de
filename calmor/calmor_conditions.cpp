/*
 * calmor_conditions.cpp -- per-group look-ups of the boundary and initial conditions:
 * prescribed temperature, convection coefficient, ambient temperature, heat flux spread
 * over the group, and initial temperature.  Each works on a copy of one condition and
 * changes nothing.  Callers call them once per group, never per element.  And the check
 * of the convection coefficients and points, and the warning for conditions on empty
 * groups.
 */
#include <cmath>
#include <string>

#include "calmor_group_kind.h"
#include "calmor_conditions.h"
#include "calmor_messages.h"
#include "kfl_boundary_condition.h"
#include "kfl_initial_condition.h"
#include "kfl_mesh_measure.h"
#include "kfl_problem.h"
#include "kfl_solver.h"
#include "kfl_variable_type.h"

namespace {

// Returns a copy of the group's boundary condition that the caller owns and must release with
// kfl_bc_destroy; for a kind outside the four cases the record is returned as constructed.
KFL_BoundaryCondition group_bc(const KFL_Solver &solver, GroupKind kind, int group)
{
    KFL_BoundaryCondition bc;
    switch (kind) {
    case POINT_GROUP:
        /* The point accessor hands out the stored record; it is only read here. */
        kfl_bc_assign(bc, kfl_problem_point_bc(const_cast<KFL_Problem &>(solver.problem),
                                               group));
        break;
    case LINE_GROUP:
        kfl_bc_assign(bc, kfl_problem_get_line_bc(solver.problem, group));
        break;
    case FACE_GROUP:
        kfl_bc_assign(bc, kfl_problem_get_face_bc(solver.problem, group));
        break;
    case BODY_GROUP:
        kfl_bc_assign(bc, kfl_problem_get_body_bc(solver.problem, group));
        break;
    }
    return bc;
}

/* The value of variable `code` when the group's boundary condition has type `type`. */
double bc_value(const KFL_Solver &solver, GroupKind kind, int group, int type, int code)
{
    // A type mismatch reads as 0.0, not as an error. So a group with a Convection gives 0.0 from
    // the temperature look-up and 0.0 for the heat flux, while the ambient temperature reads the
    // same variable code, KFL_VARIABLE_TEMPERATURE, only under the Convection type.
    KFL_BoundaryCondition bc = group_bc(solver, kind, group);
    double result = 0.0;
    if (kfl_bc_get_type(bc) == type)
        result = kfl_bc_get_value(bc, code);
    // The copy from group_bc is owned here, so it is destroyed on both paths after the value has
    // been read.
    kfl_bc_destroy(bc);
    return result;
}

/* True when the group's boundary condition has type `type`. */
bool has_bc_type(const KFL_Solver &solver, GroupKind kind, int group, int type)
{
    KFL_BoundaryCondition bc = group_bc(solver, kind, group);
    const bool result = kfl_bc_get_type(bc) == type;
    kfl_bc_destroy(bc);
    return result;
}

/* The sum of the absolute volumes of the body group's tetrahedra: a body whose
 * tetrahedra have the other node order keeps its heat source, as the element's |detJ|
 * keeps its conduction and capacity. */
double absolute_body_volume(const KFL_Mesh &mesh, int group)
{
    // A group row holds its member count in column 1 and the member indices from column 2 on. For
    // example, count 3 with members 10, 11, 12 sums |V10| + |V11| + |V12|.
    const KGL_IntegerMatrix &groups = mesh.body_groups;
    const int members = groups(group, 1);
    double sum = 0.0;
    for (int k = 0; k < members; k++)
        sum += std::fabs(kfl_mesh_body_volume(mesh, groups(group, k + 2)));
    return sum;
}

/* The group's measure over which a heat flux is spread (member count for points). */
double spread_measure(const KFL_Solver &solver, GroupKind kind, int group)
{
    // A point group has no geometric measure, so its member count from column 1 stands in. A flux
    // on four points is split as q/4.
    switch (kind) {
    case POINT_GROUP:
        return solver.mesh.point_groups(group, 1);
    case LINE_GROUP:
        return kfl_mesh_line_group_length(solver.mesh, group);
    case FACE_GROUP:
        return kfl_mesh_face_group_area(solver.mesh, group);
    case BODY_GROUP:
        return absolute_body_volume(solver.mesh, group);
    }
    return 0.0;
}

double heat_flux(const KFL_Solver &solver, GroupKind kind, int group)
{
    const double q = bc_value(solver, kind, group, KFL_BC_TYPE_HEAT_FLUX, KFL_VARIABLE_HEAT_FLUX);
    // A zero flux returns before any length, area or volume is summed over the group.
    if (q == 0.0)
        return 0.0;
    const double measure = spread_measure(solver, kind, group);
    // The negated comparison also catches NaN, so an empty or degenerate group yields 0.0 instead
    // of dividing by zero or by NaN. For example, a face group of area 2 with q = 10 gives 5 per
    // unit area.
    if (!(measure > 0.0))
        return 0.0;
    /* A body's flux is a heat input per unit volume already. */
    return kind == BODY_GROUP ? q : q / measure;
}

double initial_temperature(const KFL_Solver &solver, GroupKind kind, int group)
{
    // Starts from the problem's atemp, so a group without a Temperature initial condition starts
    // at that value.
    double result = solver.problem.atemp;
    KFL_InitialCondition ic;
    switch (kind) {
    case POINT_GROUP:
        kfl_ic_assign(ic, kfl_problem_get_point_ic(solver.problem, group));
        break;
    case LINE_GROUP:
        kfl_ic_assign(ic, kfl_problem_get_line_ic(solver.problem, group));
        break;
    case FACE_GROUP:
        kfl_ic_assign(ic, kfl_problem_get_face_ic(solver.problem, group));
        break;
    case BODY_GROUP:
        kfl_ic_assign(ic, kfl_problem_get_body_ic(solver.problem, group));
        break;
    }
    // Any other initial condition type keeps atemp; the copied record is freed either way.
    if (kfl_ic_get_type(ic) == KFL_IC_TYPE_TEMPERATURE)
        result = kfl_ic_get_value(ic, KFL_VARIABLE_TEMPERATURE);
    kfl_ic_destroy(ic);
    return result;
}

} // namespace

// Stamps out five look-ups per group kind, all forwarding to the shared helpers with the kind
// fixed. The four uses below give twenty functions, such as kfl_solver_face_heat_flux.
#define CALMOR_CONDITION_LOOKUPS(prefix, kind)                                             \
    double kfl_solver_##prefix##_temperature(const KFL_Solver &solver, int group)           \
    {                                                                                       \
        return bc_value(solver, kind, group, KFL_BC_TYPE_TEMPERATURE,                       \
                        KFL_VARIABLE_TEMPERATURE);                                          \
    }                                                                                       \
    double kfl_solver_##prefix##_convection_coefficient(const KFL_Solver &solver, int group) \
    {                                                                                       \
        return bc_value(solver, kind, group, KFL_BC_TYPE_CONVECTION,                        \
                        KFL_VARIABLE_CONVECTION_COEFFICIENT);                               \
    }                                                                                       \
    double kfl_solver_##prefix##_ambient_temperature(const KFL_Solver &solver, int group)   \
    {                                                                                       \
        return bc_value(solver, kind, group, KFL_BC_TYPE_CONVECTION,                        \
                        KFL_VARIABLE_TEMPERATURE);                                          \
    }                                                                                       \
    double kfl_solver_##prefix##_heat_flux(const KFL_Solver &solver, int group)             \
    {                                                                                       \
        return heat_flux(solver, kind, group);                                              \
    }                                                                                       \
    double kfl_solver_##prefix##_initial_temperature(const KFL_Solver &solver, int group)   \
    {                                                                                       \
        return initial_temperature(solver, kind, group);                                    \
    }

CALMOR_CONDITION_LOOKUPS(point, POINT_GROUP)
CALMOR_CONDITION_LOOKUPS(line, LINE_GROUP)
CALMOR_CONDITION_LOOKUPS(face, FACE_GROUP)
CALMOR_CONDITION_LOOKUPS(body, BODY_GROUP)

bool calmor_check_convection(const KFL_Solver &solver)
{
    // Stops at the first offending group with one error. Groups without a Convection read h = 0.0
    // from bc_value and pass. A NaN h fails both tests and is reported.
    CalmorGroupTables kinds[CALMOR_GROUP_KINDS];
    calmor_group_tables(solver.mesh, kinds);
    for (int k = POINT_GROUP; k <= BODY_GROUP; k++) {
        for (int g = 0; g < kinds[k].groups->rows; g++) {
            const double h = bc_value(solver, GroupKind(k), g, KFL_BC_TYPE_CONVECTION,
                                      KFL_VARIABLE_CONVECTION_COEFFICIENT);
            // Inf fails isfinite and a negative h fails the first test, so each is reported with
            // its value.
            if (h >= 0.0 && std::isfinite(h))
                continue;
            const std::string name = calmor_group_name(*kinds[k].names, g);
            calmor_error("the problem file \"%s\" is not valid: the Convection of %s group "
                         "\"%s\" has h = %g W/(m2 K); allowed: 0 and above, finite\n",
                         kfl_problem_get_file_name(solver.problem).c_str(),
                         CALMOR_GROUP_KIND_NAMES[k],
                         name.c_str(), h);
            return false;
        }
    }
    /* A point convects over V^(2/3): of volume 0, its convection acts on nothing. */
    const KFL_Mesh &mesh = solver.mesh;
    for (int g = 0; g < mesh.point_groups.rows; g++) {
        // A point group past the end of points_volume is treated as having volume 0. With a
        // Convection, such a group is refused unless it is empty.
        const double v = g < mesh.points_volume.count ? mesh.points_volume[g] : 0.0;
        // Skips empty groups, groups with a positive volume, and groups without a Convection. Only
        // a non-empty, zero-volume, convecting point group reaches the error.
        if (mesh.point_groups(g, 1) <= 0 || v > 0.0 || !has_bc_type(solver, POINT_GROUP, g,
                                                                     KFL_BC_TYPE_CONVECTION))
            continue;
        calmor_error("point group \"%s\" has a Convection and the volume %g (mesh file "
                     "\"%s\"): a point convects over V^(2/3), so it would act on no surface; "
                     "allowed with a Convection: a volume above 0\n",
                     calmor_group_name(mesh.points_names, g).c_str(), v,
                     mesh.file_name.c_str());
        return false;
    }
    return true;
}

void calmor_warn_conditions_on_empty_groups(const KFL_Solver &solver)
{
    CalmorGroupTables kinds[CALMOR_GROUP_KINDS];
    calmor_group_tables(solver.mesh, kinds);
    for (int k = POINT_GROUP; k <= BODY_GROUP; k++) {
        for (int g = 0; g < kinds[k].groups->rows; g++) {
            // Only groups whose member count in column 1 is zero or less are examined.
            if ((*kinds[k].groups)(g, 1) > 0)
                continue;
            KFL_BoundaryCondition bc = group_bc(solver, GroupKind(k), g);
            const int type = kfl_bc_get_type(bc);
            // The condition's name is copied into a std::string before the record is destroyed, so
            // the warning does not read freed storage.
            const std::string condition = kfl_bc_get_name(bc);
            kfl_bc_destroy(bc);
            // Empty groups with no condition stay silent; any other type, even a zero-valued one,
            // is warned about.
            if (type == KFL_BC_TYPE_NONE)
                continue;
            calmor_warning("%s group \"%s\" holds no elements; its %s acts on nothing\n",
                           CALMOR_GROUP_KIND_NAMES[k],
                           calmor_group_name(*kinds[k].names, g).c_str(), condition.c_str());
        }
    }
}
