/*
 * kgl_ordering.h -- a bandwidth-reducing order of the vertices of a graph (reverse
 * Cuthill-McKee), for numbering the equations of a sparse system so that each row's
 * columns lie close to it: the products of the iterative solvers then read x from
 * nearby memory, and a profile LU holds a narrow profile.  The graph is given in
 * compressed form (the neighbours of vertex v are adjacent[start[v] .. start[v+1]-1],
 * 0-based); edges should be listed from both ends, self-loops and repeats are allowed.
 * The order is deterministic: ties go to the lower degree, then the lower index.
 */
#ifndef KGL_ORDERING_H
#define KGL_ORDERING_H

/* Writes into order[0 .. n-1] the vertices in reverse Cuthill-McKee order: each
 * connected component in turn (in the order of its lowest vertex), breadth first from a
 * vertex of least degree found far from the component's lowest vertex, neighbours taken
 * by ascending degree, the whole sequence reversed.  order is a permutation of 0..n-1:
 * new position k holds old vertex order[k].  Nothing happens for n <= 0.  The walk is
 * iterative and allocates O(n). */
void kgl_order_reverse_cuthill_mckee(int n, const long long *start, const int *adjacent,
                                     int *order);

/* The bandwidth max |position(u) - position(v)| over the edges of the graph under the
 * order (a permutation as above); 0 for a graph without edges. */
int kgl_order_bandwidth(int n, const long long *start, const int *adjacent, const int *order);

#endif
