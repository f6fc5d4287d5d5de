/*
 * kgl_laplacian.h -- the conduction system of a unit cube of linear tetrahedra, shared
 * by the kgl tests and benchmarks: cells x cells x cells cubes of six tetrahedra each,
 * conductivity `scale`, temperature 0 on the face x = 0 and 1 on the face x = 1, the
 * other faces insulated.  The exact field is T = x, which linear elements reproduce.
 * Equations are the free nodes in node order (x fastest, then y, then z); the matrix is
 * sparse in the fixed-slot storage, its rows taking columns in assembly order.
 * Header-only; only for tests and benchmarks.
 */
#ifndef KLS_TEST_KGL_LAPLACIAN_H
#define KLS_TEST_KGL_LAPLACIAN_H

#include <cmath>
#include <vector>

#include "kgl_matrix.h"
#include "kgl_vector.h"

struct TetLaplacian {
    KGL_Matrix A;             /* free x free, sparse */
    KGL_Vector b;             /* loads from the fixed faces */
    std::vector<double> x_of; /* x coordinate of each equation's node: the exact answer */
};

/* Gradients of the four barycentric functions of the tetrahedron p (4 x 3) and its
 * volume. */
inline double tet_gradients(const double p[4][3], double g[4][3])
{
    double e[3][3];
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++)
            e[r][c] = p[r + 1][c] - p[0][c];
    const double det = e[0][0] * (e[1][1] * e[2][2] - e[1][2] * e[2][1]) -
                       e[0][1] * (e[1][0] * e[2][2] - e[1][2] * e[2][0]) +
                       e[0][2] * (e[1][0] * e[2][1] - e[1][1] * e[2][0]);
    /* Rows of the inverse transpose: gradients of the functions of vertices 1..3. */
    const int a[3] = {1, 2, 0}, b[3] = {2, 0, 1};
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++)
            g[r + 1][c] = (e[a[r]][a[c]] * e[b[r]][b[c]] - e[a[r]][b[c]] * e[b[r]][a[c]]) / det;
    for (int c = 0; c < 3; c++)
        g[0][c] = -(g[1][c] + g[2][c] + g[3][c]);
    return std::fabs(det) / 6.0;
}

inline TetLaplacian tet_laplacian(int cells, double scale)
{
    const int m = cells + 1;
    const int nodes = m * m * m;
    const double h = 1.0 / cells;
    /* Equation of each node, -1 on the fixed faces. */
    std::vector<int> eq(nodes, -1);
    TetLaplacian s;
    int free_count = 0;
    for (int k = 0; k < m; k++)
        for (int j = 0; j < m; j++)
            for (int i = 0; i < m; i++)
                if (i > 0 && i < cells) {
                    eq[(k * m + j) * m + i] = free_count++;
                    s.x_of.push_back(i * h);
                }
    kgl_matrix_set_sparse(s.A, 27);
    kgl_matrix_resize(s.A, free_count, free_count);
    kgl_matrix_zero(s.A);
    kgl_vector_resize(s.b, free_count);
    kgl_vector_zero(s.b);

    /* Six tetrahedra around the cell diagonal from corner 0 to corner 7 (bit 0 = x). */
    static const int kTets[6][4] = {{0, 1, 3, 7}, {0, 1, 5, 7}, {0, 2, 3, 7},
                                    {0, 2, 6, 7}, {0, 4, 5, 7}, {0, 4, 6, 7}};
    for (int ck = 0; ck < cells; ck++)
        for (int cj = 0; cj < cells; cj++)
            for (int ci = 0; ci < cells; ci++)
                for (const int *t : kTets) {
                    int node[4];
                    double p[4][3], g[4][3];
                    for (int v = 0; v < 4; v++) {
                        const int di = t[v] & 1, dj = (t[v] >> 1) & 1, dk = (t[v] >> 2) & 1;
                        node[v] = ((ck + dk) * m + cj + dj) * m + ci + di;
                        p[v][0] = (ci + di) * h;
                        p[v][1] = (cj + dj) * h;
                        p[v][2] = (ck + dk) * h;
                    }
                    const double vol = tet_gradients(p, g);
                    for (int r = 0; r < 4; r++) {
                        const int er = eq[node[r]];
                        if (er < 0)
                            continue;
                        for (int c = 0; c < 4; c++) {
                            const double kij = scale * vol *
                                (g[r][0] * g[c][0] + g[r][1] * g[c][1] + g[r][2] * g[c][2]);
                            const int ec = eq[node[c]];
                            if (ec >= 0)
                                s.A(er, ec) += kij;
                            else if (p[c][0] > 0.5) /* the face x = 1 holds T = 1 */
                                s.b[er] -= kij;
                        }
                    }
                }
    return s;
}

#endif
