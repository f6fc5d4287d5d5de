/*
 * ostrel_hemicube_grid.cpp -- layout, delta form factors and resets of the viewer's
 * hemicube grid.
 */
#include "ostrel_hemicube_grid.h"

#include "kgl_fill.h"

static const double PI = 3.141592653589793;

KGL_HemicubeGrid::KGL_HemicubeGrid() : resolution(0)
{
    kgl_hemicube_grid_set_resolution(*this, KGL_HEMICUBE_GRID_RESOLUTION);
}

bool kgl_hemicube_grid_set_resolution(KGL_HemicubeGrid &g, int n)
{
    if (n < 2)
        return false;
    g.resolution = n;
    const int h = n / 2;
    for (int f = 0; f < KGL_HEMICUBE_FACES; f++) {
        const int cols = f == 0 ? n : h;
        kgl_integer_matrix_resize(g.label[f], n, cols);
        kgl_matrix_resize(g.depth[f], n, cols);
        kgl_matrix_resize(g.factor[f], n, cols);
        kgl_matrix_resize(g.x[f], n, cols);
        kgl_matrix_resize(g.y[f], n, cols);
        kgl_matrix_resize(g.z[f], n, cols);
        kgl_integer_matrix_fill(-1, g.label[f]);
        kgl_matrix_fill(-1.0, g.depth[f]);
        kgl_matrix_fill(0.0, g.factor[f]);
    }
    kgl_vector_resize(g.eye, 3);
    kgl_vector_zero(g.eye);
    kgl_matrix_resize(g.frame, 3, 3);
    kgl_matrix_fill(0.0, g.frame);
    for (int d = 0; d < 3; d++)
        g.frame(d, d) = 1.0;
    kgl_hemicube_grid_delta_factors(g);
    return true;
}

/* Side face f (1 to 4): the sample point of cell (i, k) from its horizontal coordinate u
 * and height z. */
static void set_side_point(KGL_HemicubeGrid &g, int f, int i, int k, double u, double z)
{
    const double fixed = (f == 1 || f == 3) ? -1.0 : 1.0;
    const bool along_x = f == 1 || f == 2;
    g.x[f](i, k) = along_x ? u : fixed;
    g.y[f](i, k) = along_x ? fixed : u;
    g.z[f](i, k) = z;
}

void kgl_hemicube_grid_delta_factors(KGL_HemicubeGrid &g)
{
    const int n = g.resolution;
    const int h = n / 2;
    /* A side cell (2/n wide, 1/h high) has the area of a top cell (2/n by 2/n) for even
     * n, so both kinds are weighted by the same cell count; the normalisation below
     * then makes the sum 1. */
    const double cells = (double)((long long)n * n);
    double sum = 0.0;
    for (int i = 0; i < n; i++) {
        const double u = (double)(i - h) / h;
        for (int j = 0; j < n; j++) {
            const double y = (double)(j - h) / h;
            const double d = u * u + y * y + 1.0;
            const double factor = (1.0 / (PI * d * d)) / cells;
            g.x[0](i, j) = u;
            g.y[0](i, j) = y;
            g.z[0](i, j) = (double)h / h;
            g.factor[0](i, j) = factor;
            sum += factor;
        }
        for (int k = 0; k < h; k++) {
            const double z = (double)k / h;
            const double d = z * z + u * u + 1.0;
            const double factor = (z / (PI * d * d)) / cells;
            for (int f = 1; f < KGL_HEMICUBE_FACES; f++) {
                set_side_point(g, f, i, k, u, z);
                g.factor[f](i, k) = factor;
                sum += factor;
            }
        }
    }
    for (int f = 0; f < KGL_HEMICUBE_FACES; f++)
        kgl_matrix_div_scalar_assign(g.factor[f], sum);
}

void kgl_hemicube_grid_clear_labels(KGL_HemicubeGrid &g)
{
    for (int f = 0; f < KGL_HEMICUBE_FACES; f++)
        kgl_integer_matrix_fill(-1, g.label[f]);
}

void kgl_hemicube_grid_clear_depths(KGL_HemicubeGrid &g)
{
    for (int f = 0; f < KGL_HEMICUBE_FACES; f++)
        kgl_matrix_fill(-1.0, g.depth[f]);
}
