/*
 * calmor_tetrahedron_elements.cpp -- tetrahedron kernels and the walks over the body
 * groups that assemble them and recover their heat flux.  The kernels repeat the
 * library's matrix operations (J = dN X, its determinant and inverse, B = J^-1 dN,
 * B^T B) on fixed arrays in the same order, so the numbers equal those of the
 * KGL_Matrix form bit for bit.
 */
#include "calmor_tetrahedron_elements.h"

#include "calmor_conditions.h"
#include "calmor_element_algebra.h"
#include "calmor_materials.h"
#include "kfl_solver.h"

#include <cmath>

/* J = dN x. */
static void jacobian(const CalmorElementReference &ref, const double x[4][3], double j[3][3])
{
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++) {
            double sum = 0.0;
            for (int k = 0; k < 4; k++)
                calmor_add_product(sum, ref.dn[r][k], x[k][c]);
            j[r][c] = sum;
        }
}

/* J = dN x, its inverse, and B = J^-1 dN; returns detJ. */
static double gradient_matrix(const CalmorElementReference &ref, const double x[4][3],
                              double b[3][4])
{
    double j[3][3], ji[3][3];
    jacobian(ref, x, j);
    const double det = calmor_inverse3(j, ji);
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 4; c++) {
            double sum = 0.0;
            for (int k = 0; k < 3; k++)
                calmor_add_product(sum, ji[r][k], ref.dn[k][c]);
            b[r][c] = sum;
        }
    return det;
}

void calmor_tetrahedron_arrays(const CalmorElementReference &ref, const double x[4][3],
                               const CalmorBodyGroup &group, bool transient,
                               CalmorElementArrays &e)
{
    double b[3][4];
    const double volume6 = std::fabs(gradient_matrix(ref, x, b));
    const double factor = (volume6 * (1.0 / 6.0)) * group.conductivity;
    for (int i = 0; i < 4; i++)
        for (int j = i; j < 4; j++) {
            double sum = 0.0;
            for (int r = 0; r < 3; r++)
                calmor_add_product(sum, b[r][i], b[r][j]);
            /* B^T B is symmetric entry by entry: x y and y x round alike. */
            e.k[i][j] = e.k[j][i] = sum * factor;
        }
    for (int i = 0; i < 4; i++)
        e.f[i] = (ref.nref[i] * volume6) * group.source;
    if (transient)
        for (int i = 0; i < 4; i++)
            for (int j = 0; j < 4; j++)
                e.c[i][j] = ((ref.mref[i][j] * group.density) * group.heat_capacity) * volume6;
}

double calmor_tetrahedron_volume(const CalmorElementReference &ref, const double x[4][3])
{
    /* detJ as gradient_matrix has it, without the inverse and B the volume needs not. */
    double j[3][3];
    jacobian(ref, x, j);
    return std::fabs(calmor_det3(j)) * (1.0 / 6.0);
}

void calmor_tetrahedron_flux(const CalmorElementReference &ref, const double x[4][3],
                             const double t[4], double conductivity, double flux[3])
{
    double b[3][4];
    gradient_matrix(ref, x, b);
    for (int r = 0; r < 3; r++) {
        double sum = 0.0;
        for (int k = 0; k < 4; k++)
            calmor_add_product(sum, b[r][k], t[k]);
        flux[r] = sum * conductivity;
    }
}

static CalmorBodyGroup body_group(const KFL_Solver &solver, int g)
{
    CalmorBodyGroup group{};
    group.conductivity = kfl_solver_body_conductivity(solver, g);
    group.density = kfl_solver_body_density(solver, g);
    group.heat_capacity = kfl_solver_body_heat_capacity(solver, g);
    group.source = kfl_solver_body_heat_flux(solver, g);
    return group;
}

int kfl_tetrahedra_assemble(KFL_Solver &solver)
{
    CalmorElementReference ref;
    calmor_element_reference("tetrahedra", ref);
    const double dt = kfl_problem_get_time_step(solver.problem);
    const bool transient = kfl_solver_is_transient(solver);
    const KFL_Mesh &mesh = solver.mesh;
    CalmorBodyGroup group{};
    CalmorElementArrays e;
    calmor_walk_groups(
        mesh.body_groups, solver.body_group_count,
        [&](int g) { group = body_group(solver, g); },
        [&](int element) {
            int nodes[4];
            double x[4][3], t[4] = {0.0, 0.0, 0.0, 0.0};
            calmor_element_nodes(mesh.bodies_all, element, 4, nodes);
            calmor_element_coordinates(solver, 4, nodes, solver.link_read, x);
            calmor_tetrahedron_arrays(ref, x, group, transient, e);
            if (transient)
                calmor_element_temperatures(solver, 4, nodes, t);
            calmor_element_combine(4, transient, dt, t, e);
            calmor_element_scatter(4, nodes, solver.node_equation, solver.temperature, e,
                                   solver.matrix, solver.rhs);
        });
    return 1;
}

int kfl_tetrahedra_recover_flux(KFL_Solver &solver, KGL_IntegerVector &counter)
{
    CalmorElementReference ref;
    calmor_element_reference("tetrahedra", ref);
    const KFL_Mesh &mesh = solver.mesh;
    double conductivity = 0.0;
    calmor_walk_groups(
        mesh.body_groups, solver.body_group_count,
        [&](int g) { conductivity = kfl_solver_body_conductivity(solver, g); },
        [&](int element) {
            int nodes[4];
            double x[4][3], t[4], flux[3];
            calmor_element_nodes(mesh.bodies_all, element, 4, nodes);
            calmor_element_coordinates(solver, 4, nodes, false, x);
            calmor_element_temperatures(solver, 4, nodes, t);
            calmor_tetrahedron_flux(ref, x, t, conductivity, flux);
            calmor_element_flux_add(solver, 4, nodes, flux, counter);
        });
    return 1;
}
