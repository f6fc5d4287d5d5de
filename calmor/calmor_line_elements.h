/*
 * calmor_line_elements.h -- the straight two-node bar: axial conduction, convection
 * over the lateral surface (perimeter taken as the square root of the cross-section
 * area), heat flux per unit length and heat capacity; the element's axial heat flux and
 * convective heat flow, and the group walks over the solver object.  Units: m, m2, W/(m K), W/(m2 K), K, kg/m3, J/(kg K), W/m.
 */
#ifndef CALMOR_LINE_ELEMENTS_H
#define CALMOR_LINE_ELEMENTS_H

#include "calmor_element_assembly.h"
#include "calmor_element_frame.h"

/* What a line group contributes, read once before its lines. */
struct CalmorLineGroup {
    double area;          /* A, cross-section; conduction and capacity only when > 0 */
    double perimeter;     /* P = sqrt(A), lateral surface per unit length */
    double conductivity;  /* k */
    double convection;    /* h */
    double ambient;       /* Tinf, K */
    double density;       /* rho */
    double heat_capacity; /* c */
    double heat_flux;     /* q per unit length */
};

/* Fills e.k, e.f and, when transient, e.c of the bar with node coordinates x; ref from
 * calmor_element_reference("segment"), axes from calmor_axis_frames. */
void calmor_line_arrays(const CalmorElementReference &ref, const CalmorAxisFrames &axes,
                        const double x[2][3], const CalmorLineGroup &group, bool transient,
                        CalmorElementArrays &e);

/* The bar's axial heat flux k A dT/ds along its axis in global x, y, z (W) and its
 * convective heat flow h L P (mean T - Tinf) (W) for nodal temperatures t. */
/* The length (m) of a segment as calmor_line_arrays takes it, in the element frame
 * whose coordinates below 1e-10 are cleared: 0 for nodes that close, not finite for
 * coordinates whose products overflow. */
double calmor_line_length(const CalmorAxisFrames &axes, const double x[2][3]);

void calmor_line_flux(const CalmorAxisFrames &axes, const double x[2][3], const double t[2],
                      const CalmorLineGroup &group, double flux[3], double &convective);

/* Group walks over the solver object: assembly adds into matrix and rhs; recovery adds
 * into the nodal flux accumulators and counts contributions in counter (node_count entries); both return 1. */
int kfl_line_assemble(KFL_Solver &solver);
int kfl_line_recover_flux(KFL_Solver &solver, KGL_IntegerVector &counter);

#endif
