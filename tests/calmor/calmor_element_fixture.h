/*
 * calmor_element_fixture.h -- a solver object prepared for the element operations as
 * the initialisation leaves it (mesh and problem loaded, nodes numbered, system and
 * nodal vectors allocated), the four assemblies run with their output captured, and a
 * direct solve of the assembled system into the nodal temperatures.  Header-only; only
 * for tests.
 */
#ifndef KLS_TEST_CALMOR_ELEMENT_FIXTURE_H
#define KLS_TEST_CALMOR_ELEMENT_FIXTURE_H

#include <string>

#include "calmor_case_builders.h"
#include "calmor_line_elements.h"
#include "calmor_numbering.h"
#include "calmor_point_elements.h"
#include "calmor_tetrahedron_elements.h"
#include "calmor_triangle_elements.h"
#include "capture.h"
#include "kfl_solver.h"
#include "kgl_lu.h"

/* Loads shape and problem, numbers the nodes and allocates the system; fixed nodes get
 * `fixed_temperature`, free ones `initial`. */
inline void element_prepare(KFL_Solver &solver, const CaseMesh &shape, const KFL_Problem &problem,
                            double fixed_temperature = 0.0, double initial = 0.0)
{
    solver.mesh = case_build_mesh(shape);
    solver.problem = problem;
    kfl_solver_compute_problem_size(solver);
    kfl_solver_compute_bc_nodes(solver);
    kfl_solver_compute_matrix_width(solver);
    const int n = solver.node_count - solver.fixed_node_count;
    solver.matrix.set_sparse(solver.conduction_width);
    solver.matrix.resize(n, n);
    solver.matrix.zero();
    solver.rhs.resize(n);
    solver.rhs.zero();
    KGL_Vector *nodal[5] = {&solver.temperature, &solver.flux_x, &solver.flux_y, &solver.flux_z,
                            &solver.convective_flux};
    for (KGL_Vector *v : nodal) {
        v->resize(solver.node_count);
        v->zero();
    }
    for (int i = 0; i < solver.node_count; i++)
        solver.temperature[i] = solver.node_equation[i] == -1 ? fixed_temperature : initial;
}

/* Runs the point, line, triangle and tetrahedron assemblies; returns their output. */
inline std::string element_assemble_all(KFL_Solver &solver)
{
    OutputCapture capture;
    kfl_point_assemble(solver);
    kfl_line_assemble(solver);
    kfl_triangle_assemble(solver);
    kfl_tetrahedra_assemble(solver);
    capture.stop();
    return capture.out();
}

/* Assembles, solves by LU and writes the free nodes' temperatures. */
inline void element_solve(KFL_Solver &solver)
{
    element_assemble_all(solver);
    KGL_Vector x;
    kgl_lu_solve(solver.matrix, solver.rhs, x);
    for (int i = 0; i < solver.node_count; i++)
        if (solver.node_equation[i] != -1)
            solver.temperature[i] = x[solver.node_equation[i]];
}

#endif
