/*
 * calmor_element_assembly.h -- what the four element kinds share: the reference
 * integrals of a Gauss rule of degree 2, the Crank-Nicolson time combination (weight
 * 0.5), the correction for nodes of prescribed temperature, the scatter into the sparse
 * conduction system in its fixed order, and the per-group console line with its
 * progress bar.  Element arrays are fixed 4 x 4 arrays of which the first n rows and
 * columns are used (n = 1 to 4); nothing here allocates per element.
 * The element kinds themselves live in calmor_point_elements.cpp and its neighbours.
 */
#ifndef CALMOR_ELEMENT_ASSEMBLY_H
#define CALMOR_ELEMENT_ASSEMBLY_H

#include "kfl_progress.h"
#include "kgl_matrix.h"
#include "kgl_integer_matrix.h"
#include "kgl_vector.h"

struct KFL_Solver;

/* Reference integrals of one element kind's degree-2 rule. */
struct CalmorElementReference {
    int nodes;          /* 2 segment, 3 triangle, 4 tetrahedron */
    double mref[4][4];  /* sum of w N N-transposed */
    double nref[4];     /* sum of w N */
    double wsum;        /* sum of w */
    double dn[3][4];    /* shape-function derivatives at point 1 (the same everywhere) */
};

/* Local arrays of one element: k conduction plus convection, c heat capacity, f loads;
 * a and b the matrix and right-hand side after the time combination. */
struct CalmorElementArrays {
    double k[4][4];
    double c[4][4];
    double f[4];
    double a[4][4];
    double b[4];
};

/* Fills ref from kgl_gauss_point of kind ("segment", "triangle" or "tetrahedra") at
 * degree 2 with its point count: Mref, nref and wsum summed point by point, dN of
 * point 1. */
void calmor_element_reference(const char *kind, CalmorElementReference &ref);

/* a and b from k, c and f: steady a = k, b = f; transient (dt in s) a = c + dt/2 k,
 * b = dt f + (c - dt/2 k) t, t the element's nodal temperatures (K).  c is read only
 * when transient. */
void calmor_element_combine(int n, bool transient, double dt, const double t[4],
                            CalmorElementArrays &e);

/* Corrects e.b for the element's fixed nodes (equation -1: b[l] -= T(node j) a[l][j]),
 * then adds the free rows into rhs and matrix: first each diagonal entry with its
 * right-hand side in node order, then the pairs (0,1), (0,2), (0,3), (1,2), (1,3), (2,3)
 * as far as the element has nodes, (i, j) before (j, i), each through the sparse
 * element reference.  nodes holds the n node ids; temperature the nodal temperatures. */
void calmor_element_scatter(int n, const int nodes[4], const KGL_IntegerVector &node_equation,
                            const KGL_Vector &temperature, CalmorElementArrays &e,
                            KGL_Matrix &matrix, KGL_Vector &rhs);

/* Prints "     group %3d of %d: " (group + 1, count) on standard output and starts the
 * indicator for members items in tick mode, step 10, tick '#'. */
void calmor_group_begin(KFL_Progress &progress, int group, int count, int members);

/* Member count of row group of a mesh group table (column 1). */
inline int calmor_group_members(const KGL_IntegerMatrix &groups, int group)
{
    return groups.values.elements[(long long)group * groups.cols + 1];
}

/* Element id of member k (0-based) of row group of a mesh group table. */
inline int calmor_group_member(const KGL_IntegerMatrix &groups, int group, int k)
{
    return groups.values.elements[(long long)group * groups.cols + 2 + k];
}

/* The n node ids of element row `element` of a mesh element table. */
inline void calmor_element_nodes(const KGL_IntegerMatrix &elements, int element, int n,
                                 int nodes[4])
{
    const int *row = elements.values.elements + (long long)element * elements.cols;
    for (int i = 0; i < n; i++)
        nodes[i] = row[i];
}

/* Coordinates (m) of the n nodes from the mesh's node table; when displaced is set, each
 * node's linked displacement (link_displacement_x, _y, _z) is added. */
void calmor_element_coordinates(const KFL_Solver &solver, int n, const int nodes[4],
                                bool displaced, double x[4][3]);

/* The nodal temperatures (K) of the n nodes. */
void calmor_element_temperatures(const KFL_Solver &solver, int n, const int nodes[4],
                                 double t[4]);

#endif
