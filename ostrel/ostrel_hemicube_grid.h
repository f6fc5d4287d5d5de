/*
 * ostrel_hemicube_grid.h -- KGL_HemicubeGrid, the viewer's hemicube held as per-face
 * matrices: a unit half cube over the eye with the receiving normal along local +z, a top
 * face of n x n cells (z = 1) and four side faces of n x h cells, h = n / 2 (y = -1,
 * y = +1, x = -1, x = +1, in this face order).  Per cell it keeps the sample point (the
 * low corner of the cell in each varying coordinate), a depth (-1 for none), a delta form
 * factor (all of them summing to 1) and a label (-1 for none, else a patch index).
 * Indices are 0-based and unchecked: top cell (i, j), side cell (i, k) with height
 * k / h.  Placing the grid at a patch and rendering into it belong to the viewer's
 * view-factor computation.
 * The viewer only builds its matrix's grid; the rest has no caller in either program.
 */
#ifndef OSTREL_HEMICUBE_GRID_H
#define OSTREL_HEMICUBE_GRID_H

/* KGL_HEMICUBE_FACES, the number of faces (face 0 is the top), is the solver's
 * hemicube's: one definition serves both. */
#include "kgl_hemicube.h"
#include "kgl_matrix.h"
#include "kgl_vector.h"

/* The resolution a grid is built at. */
const int KGL_HEMICUBE_GRID_RESOLUTION = 300;

/* The grid.  All matrices are dense.  Not copied or assigned. */
struct KGL_HemicubeGrid {
    KGL_Matrix x[KGL_HEMICUBE_FACES];      /* sample x per cell */
    KGL_Matrix y[KGL_HEMICUBE_FACES];      /* sample y per cell */
    KGL_Matrix z[KGL_HEMICUBE_FACES];      /* sample z per cell */
    KGL_Matrix depth[KGL_HEMICUBE_FACES];  /* distance of the labelled patch, -1 none */
    KGL_Matrix factor[KGL_HEMICUBE_FACES]; /* delta form factors */
    KGL_IntegerMatrix label[KGL_HEMICUBE_FACES]; /* patch seen through the cell, -1 none */
    int resolution;                        /* n */
    KGL_Matrix frame;                      /* 3 x 3, rows: normal and two tangents */
    KGL_Vector eye;                        /* 3: the eye in global coordinates */

    /* kgl_hemicube_grid_init: the grid at KGL_HEMICUBE_GRID_RESOLUTION. */
    KGL_HemicubeGrid();
    KGL_HemicubeGrid(const KGL_HemicubeGrid &) = delete;
    KGL_HemicubeGrid &operator=(const KGL_HemicubeGrid &) = delete;
};

/* Sizes the grid for resolution n (top n x n, sides n x n / 2; storage of an unchanged
 * size is reused), sets every label to -1 and every depth to -1, the frame to the
 * identity and the eye to 0, and computes the sample points and delta form factors.
 * Returns true; false for n below 2, which has no side cells, leaving the grid as it
 * was. */
bool kgl_hemicube_grid_set_resolution(KGL_HemicubeGrid &grid, int n);

/* Computes the sample points and the delta form factors of all five faces for the
 * current resolution (at least 2) and normalises the factors to sum to 1.  Top cell
 * (i, j): x = (i - h) / h, y = (j - h) / h, z = 1, factor 1 / (pi d^2) / (n n) with
 * d = x^2 + y^2 + 1.  Side cell (i, k): horizontal u = (i - h) / h, fixed coordinate
 * -1 or +1, z = k / h, factor z / (pi d^2) / (n n) with d = z^2 + u^2 + 1 (a side cell
 * has the area of a top cell, so both get the same weight and the top receives the
 * share of the view that a unit square at height 1 subtends, about 0.554); the sum runs
 * per i over the top row, then per k over the four sides in face order. */
void kgl_hemicube_grid_delta_factors(KGL_HemicubeGrid &grid);

/* Every label of the five faces becomes -1. */
void kgl_hemicube_grid_clear_labels(KGL_HemicubeGrid &grid);

/* Every depth of the five faces becomes -1. */
void kgl_hemicube_grid_clear_depths(KGL_HemicubeGrid &grid);

#endif
