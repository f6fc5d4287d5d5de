/*
 * calmor_point_elements.cpp -- point kernel and the walks over the point groups that
 * assemble the points and recover their convective heat flow.  A point on a node of
 * prescribed temperature adds nothing to the system.
 */
#include "calmor_point_elements.h"

#include "calmor_conditions.h"
#include "calmor_materials.h"
#include "kfl_solver.h"

#include <cmath>

// The side of a cube of the given volume, squared, so the result is V^(2/3): a volume of 8 m3
// gives side 2 m and surface 4 m2; a negative volume gives NaN from std::pow.
double calmor_point_surface(double volume)
{
    const double side = std::pow(volume, 1.0 / 3.0);
    return side * side;
}

// Writes only the top-left entries, so the rest of e keeps what it held. With h 10, S 4, Tinf 300
// and q 50, k is 40 and f is 12050; e.c is left alone in a steady run.
void calmor_point_arrays(const CalmorPointGroup &group, bool transient, CalmorElementArrays &e)
{
    const double exchange = group.convection * group.surface;
    e.k[0][0] = exchange;
    e.f[0] = exchange * group.ambient + group.heat_flux;
    if (transient)
        e.c[0][0] = (group.volume * group.density) * group.heat_capacity;
}

// Recovery passes assembly false and gets density, heat capacity and heat flux as 0, since it
// needs only the surface, convection coefficient and ambient temperature.
static CalmorPointGroup point_group(const KFL_Solver &solver, int g, bool assembly)
{
    CalmorPointGroup group{};
    group.volume = solver.mesh.points_volume.elements[g];
    group.surface = calmor_point_surface(group.volume);
    group.convection = kfl_solver_point_convection_coefficient(solver, g);
    group.ambient = kfl_solver_point_ambient_temperature(solver, g);
    group.density = assembly ? kfl_solver_point_density(solver, g) : 0.0;
    group.heat_capacity = assembly ? kfl_solver_point_heat_capacity(solver, g) : 0.0;
    group.heat_flux = assembly ? kfl_solver_point_heat_flux(solver, g) : 0.0;
    return group;
}

// The group callback refills group before the element callback runs for that group's points, so
// each point reads its own group's values.
int kfl_point_assemble(KFL_Solver &solver)
{
    const double dt = kfl_problem_get_time_step(solver.problem);
    const bool transient = kfl_solver_is_transient(solver);
    const KFL_Mesh &mesh = solver.mesh;
    CalmorPointGroup group{};
    CalmorElementArrays e;
    calmor_walk_groups(
        mesh.point_groups, solver.point_group_count,
        [&](int g) { group = point_group(solver, g, true); },
        [&](int element) {
            int nodes[4];
            calmor_element_nodes(mesh.points_all, element, 1, nodes);
            const int equation = solver.node_equation.elements[nodes[0]];
            // A node of prescribed temperature has no equation, so its point is skipped whole
            // rather than moved to the right-hand side.
            if (equation == -1)
                return;
            // Only the first of the four slots is a node temperature; the other three stay 0
            // because a point has a single node.
            const double t[4] = {solver.temperature.elements[nodes[0]], 0.0, 0.0, 0.0};
            calmor_point_arrays(group, transient, e);
            calmor_element_combine(1, transient, dt, t, e);
            // The combined 1 x 1 arrays add to the node's diagonal and its right-hand side, which
            // is all a point that conducts nothing can touch.
            solver.rhs.elements[equation] += e.b[0];
            solver.matrix(equation, equation) += e.a[0][0];
        });
    return 1;
}

int kfl_point_recover_convective_flux(KFL_Solver &solver)
{
    const KFL_Mesh &mesh = solver.mesh;
    CalmorConvectiveSums sums(solver.node_count);
    CalmorPointGroup group{};
    calmor_walk_groups(
        mesh.point_groups, solver.point_group_count,
        [&](int g) { group = point_group(solver, g, false); },
        [&](int element) {
            int nodes[4];
            calmor_element_nodes(mesh.points_all, element, 1, nodes);
            const int n = nodes[0];
            // Heat leaving the node by convection: h S (T - Tinf), positive when the node is
            // hotter than the ambient. With S 4, h 10, T 310 and Tinf 300 the point adds 400 W.
            const double difference = solver.temperature.elements[n] - group.ambient;
            calmor_convective_add(sums, n, (group.surface * group.convection) * difference);
        });
    // Runs once, after every group has added its points to the sums.
    calmor_convective_flux_finish(solver, sums);
    return 1;
}
