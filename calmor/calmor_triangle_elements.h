/*
 * calmor_triangle_elements.h -- the linear three-node triangle (a thin wall of the
 * group's thickness): local conduction, convection and heat-capacity arrays, the
 * convective, heat-flux and radiative loads, and the element heat flux and convective
 * heat flow.  A face convects on one side: its convection matrix is h times the
 * face area's shape integrals.  The group walks over the solver object close the file.
 * Units: m, W/(m K),
 * W/(m2 K), K, kg/m3, J/(kg K), W/m2.
 */
#ifndef CALMOR_TRIANGLE_ELEMENTS_H
#define CALMOR_TRIANGLE_ELEMENTS_H

#include "calmor_element_assembly.h"

/* What a face group contributes, read once before its faces. */
struct CalmorFaceGroup {
    double thickness;     /* t, m; conduction and capacity only when > 0 */
    double conductivity;  /* k */
    double convection;    /* h; 0 without a convection condition */
    double ambient;       /* Ta, K */
    double density;       /* rho */
    double heat_capacity; /* c */
    double heat_flux;     /* q per unit area */
};

/* Fills e.k (conduction plus convection), e.f (convective load, heat flux and, when
 * radiative_load is not null, that radiative load per unit area) and, when transient,
 * e.c of the face with node coordinates x; ref from calmor_element_reference("triangle"). */
void calmor_triangle_arrays(const CalmorElementReference &ref, const double x[3][3],
                            const CalmorFaceGroup &group, bool transient,
                            const double *radiative_load, CalmorElementArrays &e);

/* The face's conduction heat flux k t grad T in global x, y, z (W/m) and its convective
 * heat flow h area (mean T - Ta) (W) for nodal temperatures t. */
/* The area (m2) of a triangle as calmor_triangle_arrays takes it, in the element frame
 * whose coordinates below 1e-10 are cleared: the Jacobian's share of the conduction
 * term, or the Heron area of the local coordinates when that one is not positive and
 * finite.  0 for a needle whose third node lies within 1e-10 of the first edge's line. */
double calmor_triangle_measure(const CalmorElementReference &ref, const double x[3][3]);

void calmor_triangle_flux(const CalmorElementReference &ref, const double x[3][3],
                          const double t[3], const CalmorFaceGroup &group, double flux[3],
                          double &convective);

/* Group walks over the solver object: assembly adds into matrix and rhs; recovery adds
 * into the nodal flux accumulators and counts contributions in counter (node_count entries); both return 1. */
int kfl_triangle_assemble(KFL_Solver &solver);
int kfl_triangle_recover_flux(KFL_Solver &solver, KGL_IntegerVector &counter);

#endif
