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

/* Per-node sums of one convective recovery walk: the heat flows (W) of the elements on
 * each node and how many of them are non-zero; both zero for node_count nodes. */
struct CalmorConvectiveSums {
    KGL_Vector sum;
    KGL_IntegerVector count;
    explicit CalmorConvectiveSums(int node_count);
};

/* Adds one element's convective heat flow (W) to node's sums. */
inline void calmor_convective_add(CalmorConvectiveSums &sums, int node, double flow)
{
    sums.sum.elements[node] += flow;
    if (flow != 0.0)
        sums.count.elements[node] += 1;
}

/* Adds one element's heat flux (W/m^2) to the flux components of its n nodes and
 * counts the element at them in counter when any component is non-zero. */
void calmor_element_flux_add(KFL_Solver &solver, int n, const int nodes[4],
                             const double flux[3], KGL_IntegerVector &counter);

/* Adds one element's convective heat flow (W) to the sums of its n nodes. */
inline void calmor_element_convective_add(CalmorConvectiveSums &sums, int n,
                                          const int nodes[4], double flow)
{
    for (int a = 0; a < n; a++)
        calmor_convective_add(sums, nodes[a], flow);
}

/* Subtracts from each node's convective flux the mean of its non-zero element heat
 * flows; nodes without any keep their value. */
void calmor_convective_flux_finish(KFL_Solver &solver, const CalmorConvectiveSums &sums);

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

/* The element ids of the members of row group of a mesh group table, in order
 * (calmor_group_members of them): for a loop that keeps one pointer. */
inline const int *calmor_group_member_ids(const KGL_IntegerMatrix &groups, int group)
{
    return groups.values.elements + (long long)group * groups.cols + 2;
}

/* Walks the groups of one element kind in table order: for each group g on_group(g),
 * then its console line and progress bar, and on_member(element) for each member element
 * id in the group's order. */
template <typename OnGroup, typename OnMember>
void calmor_walk_groups(const KGL_IntegerMatrix &groups, int group_count, OnGroup on_group,
                        OnMember on_member)
{
    KFL_Progress progress;
    for (int g = 0; g < group_count; g++) {
        on_group(g);
        const int members = calmor_group_members(groups, g);
        calmor_group_begin(progress, g, group_count, members);
        for (int k = 0; k < members; k++) {
            kfl_progress_update(progress, k);
            on_member(calmor_group_member(groups, g, k));
        }
        kfl_progress_finish(progress);
    }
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
