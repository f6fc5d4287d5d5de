/*
 * calmor_triangle_elements.cpp -- triangle kernels and the walks over the face groups
 * that assemble them and recover their heat flux and convective heat flow.  The kernels
 * work in the element frame (local x, y) and repeat the library's matrix operations on
 * fixed arrays in the same order, so the numbers equal the KGL_Matrix form bit for bit.
 */
#include "calmor_triangle_elements.h"

#include "calmor_conditions.h"
#include "calmor_element_algebra.h"
#include "calmor_element_frame.h"
#include "calmor_materials.h"
#include "kfl_solver.h"

#include <cmath>

/* J = dN xl and B = J^-1 dN; returns detJ. */
static double gradient_matrix(const CalmorElementReference &ref, const double xl[3][2],
                              double b[2][3])
{
    // The Jacobian sums dn[r][k] xl[k][c] over the three nodes, k from 0 to 2; this fixed
    // summation order is what the bit-for-bit match stated at the top rests on.
    double j[2][2], ji[2][2];
    for (int r = 0; r < 2; r++)
        for (int c = 0; c < 2; c++) {
            double sum = 0.0;
            for (int k = 0; k < 3; k++)
                calmor_add_product(sum, ref.dn[r][k], xl[k][c]);
            j[r][c] = sum;
        }
    // B is formed from the inverse first; the determinant is then taken from J itself, so its sign
    // follows the node order in the element frame.
    calmor_inverse2(j, ji);
    for (int r = 0; r < 2; r++)
        for (int c = 0; c < 3; c++) {
            double sum = 0.0;
            for (int k = 0; k < 2; k++)
                calmor_add_product(sum, ji[r][k], ref.dn[k][c]);
            b[r][c] = sum;
        }
    return calmor_det2(j[0][0], j[0][1], j[1][0], j[1][1]);
}

void calmor_triangle_arrays(const CalmorElementReference &ref, const double x[3][3],
                            const CalmorFaceGroup &group, bool transient,
                            const double *radiative_load, CalmorElementArrays &e)
{
    double xl[3][2], b[2][3];
    calmor_triangle_local(x, xl, nullptr);
    const double det = gradient_matrix(ref, xl, b);
    // The convection matrix is mref scaled by h detJ, so a group with h = 0 adds nothing to e.k
    // here.
    const double convection = det * group.convection;
    // A face of zero or negative thickness keeps only convection: its conduction and capacity
    // terms are 0.
    const bool conducts = group.thickness > 0.0;
    // B is constant over the linear triangle, so the conduction integral reduces to B^T B times
    // this one factor, with detJ times the weight sum standing for the area.
    const double factor = ((group.thickness * det) * ref.wsum) * group.conductivity;
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) {
            double conduction = 0.0;
            if (conducts) {
                for (int r = 0; r < 2; r++)
                    calmor_add_product(conduction, b[r][i], b[r][j]);
                conduction = conduction * factor;
            }
            e.k[i][j] = conduction + ref.mref[i][j] * convection;
        }
    // calmor_heron_area takes three-component rows, so the local coordinates are padded with z =
    // 0.
    const double local[3][3] = {{xl[0][0], xl[0][1], 0.0}, {xl[1][0], xl[1][1], 0.0},
                                {xl[2][0], xl[2][1], 0.0}};
    const double area = calmor_heron_area(local);
    for (int i = 0; i < 3; i++) {
        // The convective load splits the Heron area equally over the three nodes; e.g. area 0.3
        // m2, h 10 W/(m2 K) and Ta 300 K give 0.3 * 3000 / 3 = 300 W per node.
        e.f[i] = (area * (group.convection * group.ambient)) / 3.0;
        e.f[i] = e.f[i] + (ref.nref[i] * det) * group.heat_flux;
        // The radiative load is weighted like the heat flux, by nref detJ, and only when a pointer
        // is given.
        if (radiative_load)
            e.f[i] = e.f[i] + (ref.nref[i] * det) * *radiative_load;
    }
    // When not transient, e.c is left untouched; otherwise capacity is mref rho c detJ t, and 0
    // for a face that does not conduct.
    if (transient)
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++)
                e.c[i][j] = conducts ? (((ref.mref[i][j] * group.density) * group.heat_capacity)
                                        * det) * group.thickness
                                     : 0.0;
}

double calmor_triangle_measure(const CalmorElementReference &ref, const double x[3][3])
{
    double xl[3][2], b[2][3];
    calmor_triangle_local(x, xl, nullptr);
    const double det = gradient_matrix(ref, xl, b);
    const double local[3][3] = {{xl[0][0], xl[0][1], 0.0}, {xl[1][0], xl[1][1], 0.0},
                                {xl[2][0], xl[2][1], 0.0}};
    const double heron = calmor_heron_area(local);
    // A Heron area that is not positive, or is NaN or infinite, is returned as it stands; only a
    // positive finite one lets det times the weight sum through.
    if (!(heron > 0.0) || !std::isfinite(heron))
        return heron;
    return det * ref.wsum;
}

void calmor_triangle_flux(const CalmorElementReference &ref, const double x[3][3],
                          const double t[3], const CalmorFaceGroup &group, double flux[3],
                          double &convective)
{
    double xl[3][2], ri[3][3], b[2][3], e[2];
    calmor_triangle_local(x, xl, ri);
    gradient_matrix(ref, xl, b);
    for (int r = 0; r < 2; r++) {
        double sum = 0.0;
        for (int k = 0; k < 3; k++)
            calmor_add_product(sum, b[r][k], t[k]);
        // e holds k t times the local gradient B T, in W/m.
        e[r] = sum * (group.conductivity * group.thickness);
    }
    // This area is the Heron area of the global coordinates, not of the local ones.
    const double area = calmor_heron_area(x);
    // Example: nodal temperatures 300, 310 and 320 K give a mean of 310 K; with Ta 290 K, area 0.5
    // m2 and h 10 W/(m2 K) the flow is 20 * 5 = 100 W, and it is negative for a face colder than
    // the ambient.
    convective = ((t[1] + t[0] + t[2]) / 3.0 - group.ambient) * (area * group.convection);
    // Only the first two columns of ri enter, since the in-plane gradient has no component along
    // the third local axis.
    for (int c = 0; c < 3; c++)
        flux[c] = e[0] * ri[c][0] + e[1] * ri[c][1];
}

// With assembly false, only thickness, conductivity, convection and ambient are read; density,
// heat capacity and heat flux stay 0, since the flux kernel does not use them.
static CalmorFaceGroup face_group(const KFL_Solver &solver, int g, bool assembly)
{
    CalmorFaceGroup group{};
    group.thickness = solver.mesh.faces_thickness.elements[g];
    group.conductivity = kfl_solver_face_conductivity(solver, g);
    group.convection = kfl_solver_face_convection_coefficient(solver, g);
    group.ambient = kfl_solver_face_ambient_temperature(solver, g);
    group.density = assembly ? kfl_solver_face_density(solver, g) : 0.0;
    group.heat_capacity = assembly ? kfl_solver_face_heat_capacity(solver, g) : 0.0;
    group.heat_flux = assembly ? kfl_solver_face_heat_flux(solver, g) : 0.0;
    return group;
}

int kfl_triangle_assemble(KFL_Solver &solver)
{
    CalmorElementReference ref;
    calmor_element_reference("triangle", ref);
    const double dt = kfl_problem_get_time_step(solver.problem);
    const bool transient = kfl_solver_is_transient(solver);
    const KFL_Mesh &mesh = solver.mesh;
    // The first callback refills group at the start of each group, before the second callback
    // visits that group's faces.
    CalmorFaceGroup group{};
    CalmorElementArrays e;
    calmor_walk_groups(
        mesh.face_groups, solver.face_group_count,
        [&](int g) { group = face_group(solver, g, true); },
        [&](int face) {
            int nodes[4];
            // The arrays are sized 4 but take the three triangle nodes; t stays zero in a steady
            // run, where no temperatures are read.
            double x[4][3], t[4] = {0.0, 0.0, 0.0, 0.0};
            calmor_element_nodes(mesh.faces_all, face, 3, nodes);
            calmor_element_coordinates(solver, 3, nodes, solver.link_read, x);
            /* Every face takes its patch's load while radiation is on, emitter or not. */
            const double *load = solver.radiation
                ? &solver.patch_radiative_load.elements[solver.face_patch.elements[face]]
                : nullptr;
            calmor_triangle_arrays(ref, x, group, transient, load, e);
            // The current nodal temperatures enter the combination, together with dt, only in a
            // transient run.
            if (transient)
                calmor_element_temperatures(solver, 3, nodes, t);
            calmor_element_combine(3, transient, dt, t, e);
            calmor_element_scatter(3, nodes, solver.node_equation, solver.temperature, e,
                                   solver.matrix, solver.rhs);
        });
    return 1;
}

int kfl_triangle_recover_flux(KFL_Solver &solver, KGL_IntegerVector &counter)
{
    CalmorElementReference ref;
    calmor_element_reference("triangle", ref);
    const KFL_Mesh &mesh = solver.mesh;
    // Convective heat flows are summed per node over all groups, and they become nodal fluxes only
    // in the finish call after the whole walk.
    CalmorConvectiveSums sums(solver.node_count);
    CalmorFaceGroup group{};
    calmor_walk_groups(
        mesh.face_groups, solver.face_group_count,
        [&](int g) { group = face_group(solver, g, false); },
        [&](int face) {
            int nodes[4];
            double x[4][3], t[4], flux[3], convective = 0.0;
            calmor_element_nodes(mesh.faces_all, face, 3, nodes);
            calmor_element_coordinates(solver, 3, nodes, false, x);
            calmor_element_temperatures(solver, 3, nodes, t);
            calmor_triangle_flux(ref, x, t, group, flux, convective);
            // Each face adds its flux to all three of its nodes and counts those contributions in
            // counter.
            calmor_element_flux_add(solver, 3, nodes, flux, counter);
            calmor_element_convective_add(sums, 3, nodes, convective);
        });
    calmor_convective_flux_finish(solver, sums);
    return 1;
}
