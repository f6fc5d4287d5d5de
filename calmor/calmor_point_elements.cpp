/*
 * calmor_point_elements.cpp -- point kernel and the walks over the point groups that
 * assemble the points and recover their convective heat flow.  A point on a node of
 * prescribed temperature adds nothing to the system.
 */
#include "calmor_point_elements.h"

#include "kfl_solver.h"

#include <cmath>

double calmor_point_surface(double volume)
{
    const double side = std::pow(volume, 1.0 / 3.0);
    return side * side;
}

void calmor_point_arrays(const CalmorPointGroup &group, bool transient, CalmorElementArrays &e)
{
    const double exchange = group.convection * group.surface;
    e.k[0][0] = exchange;
    e.f[0] = exchange * group.ambient + group.heat_flux;
    if (transient)
        e.c[0][0] = (group.volume * group.density) * group.heat_capacity;
}

static CalmorPointGroup point_group(const KFL_Solver &solver, int g, bool assembly)
{
    CalmorPointGroup group;
    group.volume = solver.mesh.points_volume.elements[g];
    group.surface = calmor_point_surface(group.volume);
    group.convection = kfl_solver_point_convection_coefficient(solver, g);
    group.ambient = kfl_solver_point_ambient_temperature(solver, g);
    group.density = assembly ? kfl_solver_point_density(solver, g) : 0.0;
    group.heat_capacity = assembly ? kfl_solver_point_heat_capacity(solver, g) : 0.0;
    group.heat_flux = assembly ? kfl_solver_point_heat_flux(solver, g) : 0.0;
    return group;
}

int kfl_point_assemble(KFL_Solver &solver)
{
    const double dt = kfl_problem_get_time_step(solver.problem);
    const bool transient = kfl_solver_is_transient(solver);
    const KFL_Mesh &mesh = solver.mesh;
    KFL_Progress progress;
    CalmorElementArrays e;
    for (int g = 0; g < solver.point_group_count; g++) {
        const CalmorPointGroup group = point_group(solver, g, true);
        const int members = calmor_group_members(mesh.point_groups, g);
        calmor_group_begin(progress, g, solver.point_group_count, members);
        for (int k = 0; k < members; k++) {
            kfl_progress_update(progress, k);
            int nodes[4];
            calmor_element_nodes(mesh.points_all, calmor_group_member(mesh.point_groups, g, k), 1,
                                 nodes);
            const int equation = solver.node_equation.elements[nodes[0]];
            if (equation == -1)
                continue;
            const double t[4] = {solver.temperature.elements[nodes[0]], 0.0, 0.0, 0.0};
            calmor_point_arrays(group, transient, e);
            calmor_element_combine(1, transient, dt, t, e);
            solver.rhs.elements[equation] += e.b[0];
            solver.matrix(equation, equation) += e.a[0][0];
        }
        kfl_progress_finish(progress);
    }
    return 1;
}

int kfl_point_recover_convective_flux(KFL_Solver &solver)
{
    const KFL_Mesh &mesh = solver.mesh;
    KGL_Vector sum(solver.node_count);
    KGL_IntegerVector count(solver.node_count);
    kgl_vector_zero(sum);
    kgl_integer_vector_zero(count);
    KFL_Progress progress;
    for (int g = 0; g < solver.point_group_count; g++) {
        const CalmorPointGroup group = point_group(solver, g, false);
        const int members = calmor_group_members(mesh.point_groups, g);
        calmor_group_begin(progress, g, solver.point_group_count, members);
        for (int k = 0; k < members; k++) {
            kfl_progress_update(progress, k);
            int nodes[4];
            calmor_element_nodes(mesh.points_all, calmor_group_member(mesh.point_groups, g, k), 1,
                                 nodes);
            const int n = nodes[0];
            const double difference = solver.temperature.elements[n] - group.ambient;
            const double u = (group.surface * group.convection) * difference;
            sum.elements[n] += u;
            if (u != 0.0)
                count.elements[n] += 1;
        }
        kfl_progress_finish(progress);
    }
    for (int n = 0; n < solver.node_count; n++)
        if (count.elements[n] != 0)
            solver.convective_flux.elements[n] =
                solver.convective_flux.elements[n] - sum.elements[n] / count.elements[n];
    return 1;
}
