/*
 * calmor_mesh_validation.h -- the checks that run after the mesh and problem files are
 * read and before anything is allocated: a mesh whose elements or sections would put
 * non-finite numbers into the element arrays, an emissivity outside 0 to 1, a
 * conductivity that is negative (or 0 where it makes a steady system singular), a
 * patch_size or patch_angle below 0, a steady problem whose system would be singular,
 * and nodes that only conditions tie.  Each failure is logged at level 1 as
 * "Calmor: ..." naming the file (or the groups) and the fault; the checks change
 * nothing in the solver object.
 */
#ifndef CALMOR_MESH_VALIDATION_H
#define CALMOR_MESH_VALIDATION_H

struct KFL_Solver;

/* True when, in this order, no group lists an element twice (the readers take such a
 * group, which a group merge leaves, but the element would take the group's condition
 * twice); every group's section value (point volume, cross-section area, thickness) is
 * not negative; every line, triangle and tetrahedron has a non-zero
 * length, area or volume relative to its edges; every line, triangle and tetrahedron of
 * a group has a positive, finite measure as its assembly computes it (the element frame
 * clears coordinates below 1e-10); every face group's material has an emissivity from
 * 0 to 1; every face group's patch_size and patch_angle is 0 or above; and every group
 * with elements has a finite Thermal Conductivity of 0 or above
 * (above 0 on a body group of a steady run with a node that no Temperature boundary
 * condition holds).  False at the first fault, with its message.  Needs the group counts
 * of mesh and problem to agree. */
bool calmor_validate_mesh(const KFL_Solver &solver);

/* True for a transient problem, a mesh without nodes, or a steady problem in which
 * every connected part of the group elements holds a node of prescribed temperature
 * (node_equation -1, so kfl_solver_compute_bc_nodes has run) or a group with a
 * convection of non-zero conductance.  Otherwise logs one line per part without one,
 * naming its groups, and returns false: radiation adds no stiffness, so such a system
 * is singular. */
bool calmor_check_steady_anchoring(const KFL_Solver &solver);

/* True when every node of a group element that no Temperature holds (node_equation not
 * -1, so kfl_solver_compute_bc_nodes has run) is reached by a conducting element: a
 * tetrahedron, a shell with thickness and Thermal Conductivity above 0, a line with
 * cross-section and Thermal Conductivity above 0, or a point of volume above 0 (a lumped
 * body of its own).  In a transient run every element that stores heat reaches its nodes
 * too (shells and lines with a section).  The nodes of face groups that radiate
 * (RADIATION on, emitter or receiver 1) take part in the patch balance and count as
 * reached.  Otherwise the nodes left are tied by conditions alone, whose consistent
 * convection matrix is no M-matrix: they would come out below every ambient
 * temperature.  Then logs one line per group that holds such nodes, e.g.
 *   the problem has no physical solution: 40 nodes of face group "fin" are tied by
 *   conditions alone, held by no Temperature and reached by no conducting element
 *   (likely cause: thickness 0)
 * ("Thermal_Conductivity 0 or not given", "cross-section 0", "volume 0" the other
 * causes; "element that conducts or stores heat" in a transient run), and returns
 * false. */
bool calmor_check_tied_nodes(const KFL_Solver &solver);

#endif
