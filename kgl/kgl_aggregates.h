/*
 * kgl_aggregates.h -- aggregates of the unknowns of a sparse symmetric system: connected
 * pieces of its graph (rows i and j joined by a non-zero a_ij), each of a few dozen to a
 * few hundred rows, that never join two rows of different labels.  With a label per
 * material, each piece lies in one material, so the coarse space they span carries
 * the level of every block and the smooth error of every long part.  Grown breadth first
 * from the lowest free row, to a row count or a radius; pieces that ran out of free rows
 * of their label far below the count join a neighbour of their label.
 * Only the graph is read; the numbers of A do not matter but for 0.  The walk is
 * iterative, so no mesh size reaches the stack.
 */
#ifndef KGL_AGGREGATES_H
#define KGL_AGGREGATES_H

#include <vector>

#include "kgl_matrix.h"

/* Rows an aggregate grows to before the next one starts ... */
const int KGL_AGGREGATE_ROWS = 125;
/* ... unless it reaches this many links from its seed first: the diameter of a piece,
 * not its row count, sets how many steps the rows inside it take, so a chain's pieces
 * stay about as long as a solid's are wide (a solid's pieces reach their count first:
 * on a cube of 76^3 cells the radius cuts a tenth of them). */
const int KGL_AGGREGATE_RADIUS = 8;

struct KGL_Aggregates {
    int count = 0;             /* aggregates */
    std::vector<int> of;       /* per row: its aggregate, 0 .. count-1 */
    std::vector<int> start;    /* count + 1 offsets into members */
    std::vector<int> members;  /* rows of aggregate a: members[start[a] .. start[a+1]-1],
                                * ascending */
};

/* Aggregates of the rows of the square A (sparse: its stored non-zero slots; dense: its
 * non-zero entries), grown breadth first to target rows or radius links from the seed,
 * whichever comes first.  labels, when not null, holds one label per row: rows of
 * different labels never share an aggregate.  A piece that ran out of free rows of its
 * label before both, below a quarter of target, joins the neighbouring aggregate of its
 * label that did not (the first such neighbour in row order), when one exists.
 * Numbered in the order of their lowest row. */
void kgl_aggregates_build(const KGL_Matrix &A, const int *labels, int target, int radius,
                          KGL_Aggregates &out);

#endif
