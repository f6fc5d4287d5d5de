/*
 * calmor_element_assembly.cpp -- reference integrals, time combination, fixed-node
 * correction, scatter and group line shared by the element kinds.  The scatter order
 * decides which slot each column takes in a sparse row, so it stays exactly as written.
 */
#include "calmor_element_assembly.h"

#include "calmor_element_algebra.h"
#include "kfl_solver.h"
#include "kgl_gauss.h"
#include "kgl_operators.h"

#include <cstdio>
#include <cstring>

/* The time weight of the Crank-Nicolson step. */
static const double THETA = 0.5;

// Gauss points of the order-2 rule for each kind: 2 for a segment, 3 for a triangle, and 4 for any
// other kind name.
static int rule_points(const char *kind)
{
    if (strcmp(kind, "segment") == 0)
        return 2;
    if (strcmp(kind, "triangle") == 0)
        return 3;
    return 4;
}

void calmor_element_reference(const char *kind, CalmorElementReference &ref)
{
    const int points = rule_points(kind);
    double w = 0.0;
    KGL_Vector N;
    KGL_Matrix dN;
    // Point 1 is fetched first only to learn the node count n that sizes the sums.
    kgl_gauss_point(kind, 2, 1, w, N, dN);
    const int n = N.count;
    /* Computed once per element loop with the library's own operations. */
    KGL_Matrix mref(n, n);
    KGL_Vector nref(n);
    kgl_vector_zero(nref);
    double wsum = 0.0;
    // mref sums w·N·Nᵀ, nref sums w·N and wsum sums the weights over every rule point.
    for (int g = 1; g <= points; g++) {
        kgl_gauss_point(kind, 2, g, w, N, dN);
        kgl_matrix_add_assign(mref, kgl_matrix_mul_scalar(kgl_vector_outer(N, N), w));
        nref = kgl_vector_add(nref, kgl_vector_mul_scalar(N, w));
        wsum += w;
    }
    // Point 1 is fetched again so that the dN stored below holds the derivatives at the first
    // point, not the last.
    kgl_gauss_point(kind, 2, 1, w, N, dN);

    // Zeroing first leaves every slot beyond n nodes at 0 in the fixed 4-node arrays.
    memset(&ref, 0, sizeof ref);
    ref.nodes = n;
    ref.wsum = wsum;
    for (int i = 0; i < n; i++) {
        ref.nref[i] = nref[i];
        for (int j = 0; j < n; j++)
            ref.mref[i][j] = mref(i, j);
        for (int r = 0; r < dN.rows; r++)
            ref.dn[r][i] = dN(r, i);
    }
}

void calmor_element_combine(int n, bool transient, double dt, const double t[4],
                            CalmorElementArrays &e)
{
    // A steady step takes the conductance matrix and load unchanged: a = k, b = f.
    if (!transient) {
        for (int i = 0; i < n; i++) {
            e.b[i] = e.f[i];
            for (int j = 0; j < n; j++)
                e.a[i][j] = e.k[i][j];
        }
        return;
    }
    // Crank-Nicolson: a = c + θ·dt·k and b = f·dt + (c − (1−θ)·dt·k)·t. With dt = 2, both weights
    // are 1, so a = c + k and b = 2f + (c − k)·t.
    const double implicit = THETA * dt;
    const double explicit_part = (1.0 - THETA) * dt;
    for (int i = 0; i < n; i++) {
        double sum = 0.0;
        for (int j = 0; j < n; j++) {
            e.a[i][j] = e.c[i][j] + e.k[i][j] * implicit;
            // A node temperature of exactly 0 adds no term, through the zero-skipping product
            // rule.
            calmor_add_product(sum, e.c[i][j] - e.k[i][j] * explicit_part, t[j]);
        }
        e.b[i] = e.f[i] * dt + sum;
    }
}

void calmor_element_scatter(int n, const int nodes[4], const KGL_IntegerVector &node_equation,
                            const KGL_Vector &temperature, CalmorElementArrays &e,
                            KGL_Matrix &matrix, KGL_Vector &rhs)
{
    int eq[4];
    for (int i = 0; i < n; i++)
        eq[i] = node_equation.elements[nodes[i]];
    // Each node without an equation moves its known temperature times its column of a to the right
    // side of every row. This includes rows that are themselves fixed and are dropped below.
    for (int l = 0; l < n; l++)
        for (int j = 0; j < n; j++)
            if (eq[j] < 0)
                e.b[l] = e.b[l] - temperature.elements[nodes[j]] * e.a[l][j];
    // Diagonal entries go in before any off-diagonal pair, and this order decides the slots a
    // sparse row assigns.
    for (int i = 0; i < n; i++) {
        if (eq[i] == -1)
            continue;
        rhs.elements[eq[i]] += e.b[i];
        matrix(eq[i], eq[i]) += e.a[i][i];
    }
    // Each unordered pair is visited once and adds both a[i][j] and a[j][i].
    for (int i = 0; i < n; i++)
        for (int j = i + 1; j < n; j++) {
            if (eq[i] == -1 || eq[j] == -1)
                continue;
            matrix(eq[i], eq[j]) += e.a[i][j];
            matrix(eq[j], eq[i]) += e.a[j][i];
        }
}

CalmorConvectiveSums::CalmorConvectiveSums(int node_count) : sum(node_count), count(node_count)
{
    kgl_vector_zero(sum);
    kgl_integer_vector_zero(count);
}

void calmor_element_flux_add(KFL_Solver &solver, int n, const int nodes[4],
                             const double flux[3], KGL_IntegerVector &counter)
{
    /* Any non-zero (or NaN) component counts: heat along (1, -1, 0) is real. */
    const bool counts = flux[0] != 0.0 || flux[1] != 0.0 || flux[2] != 0.0;
    for (int a = 0; a < n; a++) {
        const int node = nodes[a];
        solver.flux_x.elements[node] += flux[0];
        solver.flux_y.elements[node] += flux[1];
        solver.flux_z.elements[node] += flux[2];
        if (counts)
            counter.elements[node] += 1;
    }
}

void calmor_convective_flux_finish(KFL_Solver &solver, const CalmorConvectiveSums &sums)
{
    // Nodes that no element counted keep their convective flux. The others have the mean of their
    // summed contributions subtracted.
    for (int n = 0; n < solver.node_count; n++)
        if (sums.count.elements[n] != 0)
            solver.convective_flux.elements[n] =
                solver.convective_flux.elements[n] - sums.sum.elements[n] / sums.count.elements[n];
}

void calmor_group_begin(KFL_Progress &progress, int group, int count, int members)
{
    // The group number is printed 1-based. The progress bar runs over the group's members in steps
    // of 10 and is drawn with '#'.
    printf("     group %3d of %d: ", group + 1, count);
    kfl_progress_start(progress, members, 10, false, '#');
}

void calmor_element_coordinates(const KFL_Solver &solver, int n, const int nodes[4],
                                bool displaced, double x[4][3])
{
    const double *table = solver.mesh.nodes.values.elements;
    for (int a = 0; a < n; a++) {
        // The row offset is computed in long long so that a node index times the column count
        // cannot overflow int on a large mesh.
        const double *p = table + (long long)nodes[a] * solver.mesh.nodes.cols;
        for (int c = 0; c < 3; c++)
            x[a][c] = p[c];
        // Displaced coordinates add the per-node link displacement to x, y and z.
        if (displaced) {
            x[a][0] = x[a][0] + solver.link_displacement_x.elements[nodes[a]];
            x[a][1] = x[a][1] + solver.link_displacement_y.elements[nodes[a]];
            x[a][2] = x[a][2] + solver.link_displacement_z.elements[nodes[a]];
        }
    }
}

void calmor_element_temperatures(const KFL_Solver &solver, int n, const int nodes[4],
                                 double t[4])
{
    for (int a = 0; a < n; a++)
        t[a] = solver.temperature.elements[nodes[a]];
}
