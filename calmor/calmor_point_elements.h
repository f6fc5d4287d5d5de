/*
 * calmor_point_elements.h -- the point element: one node standing for a small lumped
 * body of volume V that exchanges heat by convection over the surface V^(2/3), takes a
 * heat flux and stores V rho c; it conducts nothing.
 * Units: m3, m2, W/(m2 K), K, kg/m3, J/(kg K), W.
 */
#ifndef CALMOR_POINT_ELEMENTS_H
#define CALMOR_POINT_ELEMENTS_H

#include "calmor_element_assembly.h"

/* What a point group contributes, read once before its points. */
struct CalmorPointGroup {
    double volume;        /* V */
    double surface;       /* S = pow(V, 1/3) squared */
    double convection;    /* h */
    double ambient;       /* Tinf, K */
    double density;       /* rho */
    double heat_capacity; /* c */
    double heat_flux;     /* q per point */
};

/* The exchange surface of a point of volume V: pow(V, 1/3) squared. */
double calmor_point_surface(double volume);

/* Fills e.k (h S), e.f (h S Tinf + q) and, when transient, e.c (V rho c) of one point:
 * 1 x 1 arrays in the top-left entries. */
void calmor_point_arrays(const CalmorPointGroup &group, bool transient, CalmorElementArrays &e);

/* Group walks over the solver object: assembly adds into matrix and rhs; recovery adds
 * into the nodal flux accumulators; both return 1. */
int kfl_point_assemble(KFL_Solver &solver);
int kfl_point_recover_convective_flux(KFL_Solver &solver);

#endif
