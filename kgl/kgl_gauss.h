/*
 * kgl_gauss.h -- Gauss integration rules on the reference segment, triangle, square and
 * tetrahedron: weights, shape-function values and local derivatives at each point.
 * Point indices are 1-based.  The weights integrate over the reference domain itself
 * (segment length 2, triangle area 1/2, square area 4, tetrahedron volume 1/6); callers
 * multiply by the Jacobian determinant.  Element assembly lives with the solver.
 */
#ifndef KGL_GAUSS_H
#define KGL_GAUSS_H

#include "kgl_matrix.h"
#include "kgl_vector.h"

/* Point index (1-based) of the rule (kind, degree): sets weight, N (one shape-function
 * value per node, 0-based by node) and dN (row r: derivatives by local coordinate r;
 * column: node).  kind is "segment" (degrees 1-3), "triangle" (1-3), "square" (1-2) or
 * "tetrahedra" (1-3), compared exactly; any other text does nothing at all.
 * For a known kind N and dN are resized to the kind's node count and dimension x node
 * count first.  A degree the kind has no rule for writes "\nERROR: Integration with
 * <degree>-th degree of precision over <kind> element is not supported !!!" and an index
 * outside the rule writes the rule's "has only <n> node(s)" line, both to standard error;
 * the weight then keeps its value and N and dN their new sizes. */
void kgl_gauss_point(const char *kind, int degree, int index, double &weight, KGL_Vector &N,
                     KGL_Matrix &dN);

/* 1 for "segment", 2 for "triangle" and "square", 3 for "tetrahedra", 0 otherwise. */
int kgl_gauss_dimension(const char *kind);

#endif
