/*
 * calmor_numbering.h -- problem size, the equation numbers of the nodes and the slots
 * per row of the two sparse system matrices.  Node numbers are 0-based; a fixed node
 * carries -1.  The patch numbering lives in calmor_radiation_setup.h.
 */
#ifndef CALMOR_NUMBERING_H
#define CALMOR_NUMBERING_H

#include "kgl_vector.h"

struct KFL_Solver;

/* Sets -1 in map (one entry per mesh node) at every node of a member of a point, line,
 * face or body group whose boundary condition has the Temperature type; the other
 * entries keep their values.  The group counts come from the mesh, so it serves before
 * kfl_solver_compute_problem_size as well; the problem's group counts must agree. */
void calmor_mark_temperature_nodes(const KFL_Solver &solver, KGL_IntegerVector &map);

/* Node, element and group counts from the mesh. */
void kfl_solver_compute_problem_size(KFL_Solver &solver);

/* node_in_element and unused_node_count from the group members; node_equation and
 * fixed_node_count from the Temperature boundary conditions and the unused nodes. */
void kfl_solver_compute_bc_nodes(KFL_Solver &solver);

/* conduction_width (at least the distinct columns of every row over all element kinds,
 * at least 1) and radiation_width (0 without radiation). */
void kfl_solver_compute_matrix_width(KFL_Solver &solver);

/* kfl_solver_compute_matrix_width, then the free nodes' equations renumbered in a
 * bandwidth-reducing order (reverse Cuthill-McKee over the element couplings, one
 * coupling graph for both), so that each row's columns lie close to it: a narrow LU
 * profile and local memory reads in the iterative solves.  Fixed nodes keep -1; the
 * equation numbers stay 0 .. unknowns - 1.  Nothing printed or written depends on the
 * order. */
void calmor_compute_matrix_width_and_order(KFL_Solver &solver);

#endif
