/*
 * calmor_mesh_validation.h -- the checks that run after the mesh and problem files are
 * read and before anything is allocated: a mesh whose elements or sections would put
 * non-finite numbers into the element arrays, an emissivity outside 0 to 1, a
 * conductivity that is negative (or 0 where it makes a steady system singular), and a
 * steady problem whose system would be singular.  Each failure is logged at level 1 as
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
 * 0 to 1; and every group with elements has a finite Thermal Conductivity of 0 or above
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

#endif
