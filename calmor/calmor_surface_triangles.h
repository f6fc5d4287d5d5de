/*
 * calmor_surface_triangles.h -- the solver's surface triangle list: the mesh's face
 * elements as value-type facets of their node coordinates, without normals.
 * No caller in either program: only its test calls it.
 */
#ifndef CALMOR_SURFACE_TRIANGLES_H
#define CALMOR_SURFACE_TRIANGLES_H

struct KFL_Solver;
struct KGL_List;

/* Replaces list by the face elements as facets of kind 3, one per face, in face order. */
void kfl_solver_surface_triangles(const KFL_Solver &solver, KGL_List &list);

#endif
