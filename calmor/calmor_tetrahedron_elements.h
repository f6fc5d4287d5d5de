/*
 * calmor_tetrahedron_elements.h -- the linear four-node tetrahedron: local conduction,
 * heat-capacity and heat-source arrays and the element heat flux.  Volumes enter as
 * |detJ|, so the node order (orientation) of a tetrahedron changes nothing.  The kernels
 * work on one element and allocate nothing; the group walks over the solver object
 * close the file.  Units: W/(m K), kg/m3, J/(kg K), W/m3, K, m.
 */
#ifndef CALMOR_TETRAHEDRON_ELEMENTS_H
#define CALMOR_TETRAHEDRON_ELEMENTS_H

#include "calmor_element_assembly.h"

/* What a body group contributes, read once before its tetrahedra. */
struct CalmorBodyGroup {
    double conductivity;  /* k, W/(m K) */
    double density;       /* rho, kg/m3 */
    double heat_capacity; /* c, J/(kg K) */
    double source;        /* q, heat input per unit volume, W/m3 */
};

/* Fills e.k (conduction), e.f (source) and, when transient, e.c (capacity) of the
 * tetrahedron with node coordinates x (rows in the stored node order); ref comes from
 * calmor_element_reference("tetrahedra"). */
void calmor_tetrahedron_arrays(const CalmorElementReference &ref, const double x[4][3],
                               const CalmorBodyGroup &group, bool transient,
                               CalmorElementArrays &e);

/* k times the temperature gradient of the tetrahedron with nodal temperatures t
 * (W/m2, global x, y, z). */
/* The volume (m3) of a tetrahedron as calmor_tetrahedron_arrays takes it: |detJ| / 6. */
double calmor_tetrahedron_volume(const CalmorElementReference &ref, const double x[4][3]);

void calmor_tetrahedron_flux(const CalmorElementReference &ref, const double x[4][3],
                             const double t[4], double conductivity, double flux[3]);

/* Group walks over the solver object: assembly adds into matrix and rhs; recovery adds
 * into the nodal flux accumulators and counts contributions in counter (node_count entries); both return 1. */
int kfl_tetrahedra_assemble(KFL_Solver &solver);
int kfl_tetrahedra_recover_flux(KFL_Solver &solver, KGL_IntegerVector &counter);

#endif
