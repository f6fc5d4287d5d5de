/*
 * calmor_regions.h -- the connected regions of the conduction system, one label per
 * equation, so that no coarse piece of the error check's estimate (calmor_conduction_check.h)
 * holds nodes of two blocks that only a layer joins.  The regions are read from the
 * mesh's conducting groups and elements; a node on the face between two takes one of
 * them by the entries of its row, which must be the system's own, not scaled.
 */
#ifndef CALMOR_REGIONS_H
#define CALMOR_REGIONS_H

#include <vector>

#include "kgl_compressed_rows.h"

struct KFL_Solver;

/* One label per equation: the connected region whose elements hold its node.  The
 * elements of one conducting group (body, face and line groups in that order; groups of
 * conductivity or section 0 conduct nothing) that share a node form one region, so two
 * blocks of one group apart, or parted by a layer of another, are two regions.  Regions
 * are numbered from 0 in group order, within a group in the order of their first
 * element.  A node that several regions hold takes the one whose rows couple it most
 * strongly (the largest sum of |a_ij| over neighbours that region holds; the first found
 * on a tie), so that a thin insulating layer never joins the blocks on its sides.  -1 for
 * a node no conducting region holds.  Empty when fewer than two regions exist (one label
 * would say nothing) and, without a walk, when fewer than two groups conduct: the regions
 * of a lone group are linked only by elements that conduct nothing, across which a piece
 * grows only where the link is strong.  The walk is serial and iterative, so the labels
 * do not depend on the worker count.
 * rows: null, or a compressed-row view of solver.matrix as it is now (of all its stored
 * entries or of its non-zero ones, such as the solve's kept view), from which the choices
 * read a node's row instead of the matrix's slots, with the same labels.  Its values must
 * be the matrix's own entries, unscaled: the error estimate replaces them by the scaled
 * (S_i a_ij) S_j, which weigh a node's neighbours otherwise, and leaves the view holding
 * no rows (kgl_error_estimate.h), so the regions are taken before the view is handed to
 * it.  A view of another row count than the system's, such as one the estimate has had,
 * is not read: the slots are. */
std::vector<int> calmor_equation_regions(const KFL_Solver &solver, const KGL_CompressedRows *rows);

#endif
