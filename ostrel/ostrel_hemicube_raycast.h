/*
 * ostrel_hemicube_raycast.h -- placing the viewer's hemicube grid at a receiving patch,
 * drawing emitting patches into its labels and depths, and adding up the delta form
 * factors per label.  A patch is a facet group of triangles (only the first three
 * points of a facet are used).  Local coordinates of a placed grid: the eye at the
 * origin, x and y along the frame's two tangents, z along the receiving normal.  A
 * nearer patch takes cells from a farther one; at equal distance the patch drawn first
 * keeps its cells.  "Drawing" here casts each cell's sample ray in software: no GL.  The
 * grid's layout and delta form factors live in ostrel_hemicube_grid.h, the row
 * computation over a mesh in ostrel_viewfactor_grid.h.
 * No caller in either program: only ostrel_viewfactor_grid.h, itself uncalled, and tests.
 */
#ifndef OSTREL_HEMICUBE_RAYCAST_H
#define OSTREL_HEMICUBE_RAYCAST_H

#include "kgl_facet.h"
#include "kgl_point.h"
#include "kgl_vector.h"
#include "ostrel_hemicube_grid.h"

/* Face bits of a classification: top, y = -1, y = +1, x = -1, x = +1. */
const int KGL_HEMICUBE_BIT_TOP = 1;
const int KGL_HEMICUBE_BIT_YMINUS = 2;
const int KGL_HEMICUBE_BIT_YPLUS = 4;
const int KGL_HEMICUBE_BIT_XMINUS = 16;
const int KGL_HEMICUBE_BIT_XPLUS = 256;

/* Sets the grid's eye to the mean of the receiving patch's facet centroids and its
 * frame to the frame of the mean of the facets' unit normals (stored normal when the
 * facet has one, else computed): rows normal, tangent, tangent; the identity when the
 * mean normal is shorter than 1e-10.  Labels and depths are not touched. */
void kgl_hemicube_grid_place(KGL_HemicubeGrid &grid, const KGL_FacetGroup &receiver);

/* The grid faces that the rays from the origin through the three local vertices
 * select: a face's bit is set when one vertex ray meets the face's test plane beyond
 * the origin (t > 0) inside its window, bounds included -- top: plane z = 0.5, |x| <= 1
 * and |y| <= 1; y = -1 and y = +1: |x| <= 1 and 0 <= z <= 1; x = -1 and x = +1:
 * |y| <= 1 and 0 <= z <= 1.  A ray parallel to a plane (within 1e-10) misses it.
 * Returns the bit set, 0 for none. */
int kgl_hemicube_grid_classify_triangle(const KGL_Point triangle[3]);

/* Draws the emitting patch with the label into the placed grid.  Nothing is drawn when
 * the angle between (eye - mean facet centroid) and the mean facet normal is pi/2 or
 * more.  Otherwise every facet with a vertex at local z >= 0 is drawn into the cells
 * whose sample rays hit it (t >= 0 on the top, t > 0 on the sides; point-in-triangle
 * within the geometry tolerances), on every face that the facet covers, where the
 * patch distance |eye - mean centroid| is below the cell's depth or the cell is empty;
 * such a cell gets the label and that depth.  Faces are selected by what the facet
 * covers, not by the classification above: a large facet close to the eye covers the
 * top although no vertex ray passes the top's window. */
void kgl_hemicube_grid_render_patch(KGL_HemicubeGrid &grid, int label,
                                    const KGL_FacetGroup &emitter);

/* out[L] := the sum of the delta form factors of the cells labelled L, for every L of
 * out (0 for labels without cells); summed per grid row i over the top's cells, then per
 * height over the four sides in face order.  Labels outside out are ignored. */
void kgl_hemicube_grid_accumulate(const KGL_HemicubeGrid &grid, KGL_Vector &out);

#endif
