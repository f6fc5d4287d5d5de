/*
 * kgl_aggregates.h -- aggregates of the unknowns of a sparse symmetric system: connected
 * pieces of its graph (rows i and j joined by a strong link a_ij), each of a few dozen to
 * a few hundred rows, that never join two rows of different labels.  With a label per
 * connected region, each piece lies in one region, so the coarse space they span carries
 * the level of every block and the smooth error of every long part.  Grown breadth first
 * from the lowest free row, to a row count or a radius; pieces that ran out of free rows
 * of their label far below the count join a neighbour of their label.
 * Only the graph and the size of each entry against its diagonal are read.  The walk is
 * iterative, so no mesh size reaches the stack.  Also the coarse matrix P' M P of the
 * pieces, P piecewise over them with given weights.
 */
#ifndef KGL_AGGREGATES_H
#define KGL_AGGREGATES_H

#include <vector>

#include "kgl_compressed_rows.h"

/* Rows an aggregate grows to before the next one starts ... */
const int KGL_AGGREGATE_ROWS = 125;
/* ... unless it reaches this many links from its seed first: the diameter of a piece,
 * not its row count, sets how many steps the rows inside it take, so a chain's pieces
 * stay about as long as a solid's are wide (a solid's pieces reach their count first:
 * on a cube of 76^3 cells the radius cuts a tenth of them). */
const int KGL_AGGREGATE_RADIUS = 8;
/* Pieces follow a link only where |a_ij| >= KGL_AGGREGATE_STRENGTH sqrt(a_ii a_jj).  On a
 * mesh of flat or needle cells the links across the short side of a cell are the aspect
 * squared times stronger than those along its long sides: a piece grown over both holds
 * error that varies along the weak links, which the steps inside it remove as slowly as
 * a plain solve does (on a plate of cell aspect 100 the estimate had not settled after
 * 300 steps).  Grown over the strong links only, a piece is a column across the plate or
 * a slice across the needle, and the coarse system carries the variation along the weak
 * links (that plate then settles in 1 to 2 steps).  In an isotropic solid every link is
 * some 1/6 of its diagonal, so 0.02 keeps its pieces as they were (it cuts links of cells
 * of aspect about 5 and more); it stays low so that the capacity of a short transient
 * step, which raises the diagonals alike, seldom leaves a mesh half strong and half
 * weak.  A link between materials of a contrast of some 1e4 or more is weak too. */
const double KGL_AGGREGATE_STRENGTH = 0.02;

struct KGL_Aggregates {
    int count = 0;             /* aggregates */
    std::vector<int> of;       /* per row: its aggregate, 0 .. count-1 */
    std::vector<int> start;    /* count + 1 offsets into members */
    std::vector<int> members;  /* rows of aggregate a: members[start[a] .. start[a+1]-1],
                                * ascending */
};

/* Aggregates of the rows of a matrix A with a positive diagonal, read from view, the
 * compressed rows (kgl_compressed_rows.h, A's stored or non-zero entries) whose values
 * were replaced by the scaled entries s_ij = (S_i a_ij) S_j, S_i = 1 / sqrt(a_ii), as the
 * error estimate holds them.  Grown breadth first to target rows or radius links from
 * the seed, whichever comes first, along the links s_ij (i != j, s_ij != 0) that are
 * strong: |s_ij| >= strength (the scaled diagonal is 1, and the diagonal entries are not
 * read; strength 0: every link).  A row without a strong link joins the rows without
 * one, along any link.  labels, when not null, holds one label per row: rows of
 * different labels never share an aggregate.  A piece that ran out of such rows of its
 * label before both limits, below a quarter of target, joins the neighbouring aggregate
 * of its label that did not, over such a link (the first such neighbour in row order),
 * when one exists.  Numbered in the order of their lowest row.
 * Ranges: target at least 1, radius at least 0, strength from 0 to 1.  True with out
 * filled; false, out empty (count 0, no rows), for a value outside them. */
bool kgl_aggregates_build_scaled(const KGL_CompressedRows &view, const int *labels, int target,
                                 int radius, double strength, KGL_Aggregates &out);

/* The lower triangle of the coarse matrix P' M P of the matrix M whose compressed rows
 * view holds (n rows, n = ag.of's length), P piecewise over the aggregates ag with the
 * value weight[i] in row i, by columns: column I (start[I] .. start[I+1]-1 of index and
 * value) holds the pieces K >= I linked to it, each entry the sum of the terms
 * m_ik weight_i weight_k, m_ik = view's entry of row i in column k, of piece I's rows i
 * in ascending order and each row's entries in the view's order, with K = the piece of
 * k; the entries of a column in the order their first term comes.  An entry of value 0
 * adds no term and no link, so a view of A's stored entries and one of its non-zero
 * entries give the same matrix, bit for bit.  Its cost grows with the entries of the
 * view, however many pieces one piece links to. */
void kgl_aggregates_coarse_lower(const KGL_CompressedRows &view, const KGL_Aggregates &ag,
                                 const double *weight, std::vector<long long> &start,
                                 std::vector<long long> &index, std::vector<double> &value);

#endif
