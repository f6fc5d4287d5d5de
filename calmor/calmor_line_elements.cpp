/*
 * calmor_line_elements.cpp -- line kernels and the walks over the line groups that
 * assemble them and recover their heat flux and convective heat flow.  The element
 * length is taken in the element frame, so a bar's arrays do not depend on its
 * direction beyond rounding.
 */
#include "calmor_line_elements.h"

#include "calmor_element_algebra.h"
#include "kfl_solver.h"

#include <cmath>

void calmor_line_arrays(const CalmorElementReference &ref, const CalmorAxisFrames &axes,
                        const double x[2][3], const CalmorLineGroup &group, bool transient,
                        CalmorElementArrays &e)
{
    double xl[2];
    calmor_segment_local(axes, x, xl, nullptr);
    const double length = std::fabs(xl[1] - xl[0]);
    double det = 0.0;
    calmor_add_product(det, ref.dn[0][0], xl[0]);
    calmor_add_product(det, ref.dn[0][1], xl[1]);
    const double convection = (det * group.convection) * group.perimeter;
    const bool conducts = group.area > 0.0;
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
    const double surface =
        (((group.convection * group.ambient) * group.perimeter) * length) * 0.5;
    for (int i = 0; i < 2; i++)
        e.f[i] = surface + ref.nref[i] * (group.heat_flux * det);
    if (transient) {
        const double capacity = ((group.density * group.heat_capacity) * det) * group.area;
        for (int i = 0; i < 2; i++)
            for (int j = 0; j < 2; j++)
                e.c[i][j] = conducts ? ref.mref[i][j] * capacity : 0.0;
    }
}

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

static CalmorLineGroup line_group(const KFL_Solver &solver, int g, bool assembly)
{
    CalmorLineGroup group;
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

int kfl_line_assemble(KFL_Solver &solver)
{
    CalmorElementReference ref;
    calmor_element_reference("segment", ref);
    CalmorAxisFrames axes;
    calmor_axis_frames(axes);
    const double dt = kfl_problem_get_time_step(solver.problem);
    const bool transient = kfl_solver_is_transient(solver);
    const KFL_Mesh &mesh = solver.mesh;
    KFL_Progress progress;
    CalmorElementArrays e;
    for (int g = 0; g < solver.line_group_count; g++) {
        const CalmorLineGroup group = line_group(solver, g, true);
        const int members = calmor_group_members(mesh.line_groups, g);
        calmor_group_begin(progress, g, solver.line_group_count, members);
        for (int k = 0; k < members; k++) {
            kfl_progress_update(progress, k);
            int nodes[4];
            double x[4][3], t[4] = {0.0, 0.0, 0.0, 0.0};
            calmor_element_nodes(mesh.lines_all, calmor_group_member(mesh.line_groups, g, k), 2,
                                 nodes);
            calmor_element_coordinates(solver, 2, nodes, solver.link_read, x);
            calmor_line_arrays(ref, axes, x, group, transient, e);
            if (transient)
                calmor_element_temperatures(solver, 2, nodes, t);
            calmor_element_combine(2, transient, dt, t, e);
            calmor_element_scatter(2, nodes, solver.node_equation, solver.temperature, e,
                                   solver.matrix, solver.rhs);
        }
        kfl_progress_finish(progress);
    }
    return 1;
}

int kfl_line_recover_flux(KFL_Solver &solver, KGL_IntegerVector &counter)
{
    CalmorAxisFrames axes;
    calmor_axis_frames(axes);
    const KFL_Mesh &mesh = solver.mesh;
    KGL_Vector sum(solver.node_count);
    KGL_IntegerVector count(solver.node_count);
    kgl_vector_zero(sum);
    kgl_integer_vector_zero(count);
    KFL_Progress progress;
    for (int g = 0; g < solver.line_group_count; g++) {
        const CalmorLineGroup group = line_group(solver, g, false);
        const int members = calmor_group_members(mesh.line_groups, g);
        calmor_group_begin(progress, g, solver.line_group_count, members);
        for (int k = 0; k < members; k++) {
            kfl_progress_update(progress, k);
            int nodes[4];
            double x[4][3], t[4], flux[3], convective = 0.0;
            calmor_element_nodes(mesh.lines_all, calmor_group_member(mesh.line_groups, g, k), 2,
                                 nodes);
            calmor_element_coordinates(solver, 2, nodes, false, x);
            calmor_element_temperatures(solver, 2, nodes, t);
            calmor_line_flux(axes, x, t, group, flux, convective);
            const bool counts = flux[0] != 0.0 || flux[1] != 0.0 || flux[2] != 0.0;
            for (int a = 0; a < 2; a++) {
                const int n = nodes[a];
                solver.flux_x.elements[n] += flux[0];
                solver.flux_y.elements[n] += flux[1];
                solver.flux_z.elements[n] += flux[2];
                if (counts)
                    counter.elements[n] += 1;
                sum.elements[n] += convective;
                if (convective != 0.0)
                    count.elements[n] += 1;
            }
        }
        kfl_progress_finish(progress);
    }
    for (int n = 0; n < solver.node_count; n++)
        if (count.elements[n] != 0)
            solver.convective_flux.elements[n] =
                solver.convective_flux.elements[n] - sum.elements[n] / count.elements[n];
    return 1;
}
