/*
 * calmor_line_elements.cpp -- line kernels and the walks over the line groups that
 * assemble them and recover their heat flux and convective heat flow.  The element
 * length is taken in the element frame, so a bar's arrays do not depend on its
 * direction beyond rounding.
 */
#include "calmor_line_elements.h"

#include "calmor_conditions.h"
#include "calmor_element_algebra.h"
#include "calmor_materials.h"
#include "kfl_solver.h"

#include <cmath>

// Builds the bar's 2x2 conduction-plus-convection matrix, its load vector and, in transient runs,
// its capacity matrix, all in the element frame; det is the sum of ref.dn times the local node
// coordinates and scales the convection, heat flux and capacity terms.
void calmor_line_arrays(const CalmorElementReference &ref, const CalmorAxisFrames &axes,
                        const double x[2][3], const CalmorLineGroup &group, bool transient,
                        CalmorElementArrays &e)
{
    double xl[2];
    calmor_segment_local(axes, x, xl, nullptr);
    // The absolute value gives the same length whichever node comes first.
    const double length = std::fabs(xl[1] - xl[0]);
    double det = 0.0;
    calmor_add_product(det, ref.dn[0][0], xl[0]);
    calmor_add_product(det, ref.dn[0][1], xl[1]);
    const double convection = (det * group.convection) * group.perimeter;
    // An area of 0 drops conduction and capacity, and through perimeter = sqrt(0) = 0 it drops
    // convection too.
    const bool conducts = group.area > 0.0;
    // Entry (i,j) of the conduction part is g[i]*g[j]*factor, so each row sums to zero: 1/L² -
    // 1/L² = 0, and a uniform temperature drives no conduction.
    const double g[2] = {-1.0 / length, 1.0 / length};
    const double factor = (((length * group.area) * ref.wsum) * group.conductivity) * 0.5;
    for (int i = 0; i < 2; i++)
        for (int j = 0; j < 2; j++) {
            double conduction = 0.0;
            if (conducts) {
                calmor_add_product(conduction, g[i], g[j]);
                conduction = conduction * factor;
            }
            e.k[i][j] = conduction + ref.mref[i][j] * convection;
        }
    // The ambient convection load h*Tinf*P*L is split evenly between the two nodes; for h=10,
    // Tinf=300, P=0.1 and L=2, each node gets 300 of 600.
    const double surface =
        (((group.convection * group.ambient) * group.perimeter) * length) * 0.5;
    for (int i = 0; i < 2; i++)
        e.f[i] = surface + ref.nref[i] * (group.heat_flux * det);
    // e.c is written only here; in a steady run it keeps whatever it held before.
    if (transient) {
        const double capacity = ((group.density * group.heat_capacity) * det) * group.area;
        for (int i = 0; i < 2; i++)
            for (int j = 0; j < 2; j++)
                e.c[i][j] = conducts ? ref.mref[i][j] * capacity : 0.0;
    }
}

double calmor_line_length(const CalmorAxisFrames &axes, const double x[2][3])
{
    double xl[2];
    calmor_segment_local(axes, x, xl, nullptr);
    return std::fabs(xl[1] - xl[0]);
}

// The slope uses the signed local length, so it is dT per unit of the local coordinate; for t =
// 300 and 310 over xl from 0 to 2 it is 5, and with k=50 and A=0.01 the axial value is 2.5.
void calmor_line_flux(const CalmorAxisFrames &axes, const double x[2][3], const double t[2],
                      const CalmorLineGroup &group, double flux[3], double &convective)
{
    double xl[2], axis[3];
    calmor_segment_local(axes, x, xl, axis);
    const double length = xl[1] - xl[0];
    double slope = 0.0;
    calmor_add_product(slope, -1.0 / length, t[0]);
    calmor_add_product(slope, 1.0 / length, t[1]);
    const double axial = (slope * group.conductivity) * group.area;
    for (int c = 0; c < 3; c++)
        flux[c] = axial * axis[c];
    convective = ((((t[0] + t[1]) * 0.5 - group.ambient) * group.convection) * length)
                 * group.perimeter;
}

// The group values are read once per group rather than per element. Recovery passes assembly
// false, leaving density, heat capacity and heat flux at 0 because calmor_line_flux does not read
// them.
static CalmorLineGroup line_group(const KFL_Solver &solver, int g, bool assembly)
{
    CalmorLineGroup group{};
    group.area = solver.mesh.lines_carea.elements[g];
    group.perimeter = std::sqrt(group.area);
    group.conductivity = kfl_solver_line_conductivity(solver, g);
    group.convection = kfl_solver_line_convection_coefficient(solver, g);
    group.ambient = kfl_solver_line_ambient_temperature(solver, g);
    group.density = assembly ? kfl_solver_line_density(solver, g) : 0.0;
    group.heat_capacity = assembly ? kfl_solver_line_heat_capacity(solver, g) : 0.0;
    group.heat_flux = assembly ? kfl_solver_line_heat_flux(solver, g) : 0.0;
    return group;
}

// ref and axes are built once for every line. The first lambda reloads the group before its
// elements; the second gathers a bar's nodes, coordinates and arrays and scatters them through
// node_equation into matrix and rhs.
int kfl_line_assemble(KFL_Solver &solver)
{
    CalmorElementReference ref;
    calmor_element_reference("segment", ref);
    CalmorAxisFrames axes;
    calmor_axis_frames(axes);
    const double dt = kfl_problem_get_time_step(solver.problem);
    const bool transient = kfl_solver_is_transient(solver);
    const KFL_Mesh &mesh = solver.mesh;
    CalmorLineGroup group{};
    CalmorElementArrays e;
    calmor_walk_groups(
        mesh.line_groups, solver.line_group_count,
        [&](int g) { group = line_group(solver, g, true); },
        [&](int element) {
            int nodes[4];
            // Only the first two entries are used; t stays 0 in a steady run because temperatures
            // are read only when transient.
            double x[4][3], t[4] = {0.0, 0.0, 0.0, 0.0};
            calmor_element_nodes(mesh.lines_all, element, 2, nodes);
            calmor_element_coordinates(solver, 2, nodes, solver.link_read, x);
            calmor_line_arrays(ref, axes, x, group, transient, e);
            if (transient)
                calmor_element_temperatures(solver, 2, nodes, t);
            calmor_element_combine(2, transient, dt, t, e);
            calmor_element_scatter(2, nodes, solver.node_equation, solver.temperature, e,
                                   solver.matrix, solver.rhs);
        });
    return 1;
}

// Coordinates are read with link false here, unlike in assembly. Convective heat flows are
// gathered in sums across all groups and turned into nodal values only after the walk ends.
int kfl_line_recover_flux(KFL_Solver &solver, KGL_IntegerVector &counter)
{
    CalmorAxisFrames axes;
    calmor_axis_frames(axes);
    const KFL_Mesh &mesh = solver.mesh;
    CalmorConvectiveSums sums(solver.node_count);
    CalmorLineGroup group{};
    calmor_walk_groups(
        mesh.line_groups, solver.line_group_count,
        [&](int g) { group = line_group(solver, g, false); },
        [&](int element) {
            int nodes[4];
            double x[4][3], t[4], flux[3], convective = 0.0;
            calmor_element_nodes(mesh.lines_all, element, 2, nodes);
            calmor_element_coordinates(solver, 2, nodes, false, x);
            calmor_element_temperatures(solver, 2, nodes, t);
            calmor_line_flux(axes, x, t, group, flux, convective);
            calmor_element_flux_add(solver, 2, nodes, flux, counter);
            calmor_element_convective_add(sums, 2, nodes, convective);
        });
    calmor_convective_flux_finish(solver, sums);
    return 1;
}
