/*
 * kgl_pivot_rule.h -- the rule by which the direct solves without a pivot clamp (the
 * profile LU of kgl_skyline.h and the dense LU of kgl_dense_lu.h) call a system
 * singular: a pivot small against its row of A.  Each solve applies it to its own
 * pivots; this header only holds the ratio.
 */
#ifndef KGL_PIVOT_RULE_H
#define KGL_PIVOT_RULE_H

/* A pivot U(m, m) whose magnitude is at most this times the largest magnitude in row m
 * of A (an all-zero row included) makes the matrix singular; a row holding an infinite
 * entry has no scale to compare with, and what it gives is left to the caller's check
 * of the solution.  Why 1e-12: a pivot that is 0 in exact arithmetic comes out of the
 * elimination as rounding, a few units of the double precision (2.2e-16) of its row's
 * size per term of its sum, which stays below 1e-12 of the row for sums of some
 * thousand terms; a pivot that small has no correct digit, nor would the solution.  A
 * relative test, not an absolute one: a system that is only scaled small (a
 * conductivity of 1e-9 W/(m K) gives rows and pivots of 1e-9) is not singular, and the
 * absolute clamp of kgl_lu.h would turn it into a wrong answer. */
const double KGL_PIVOT_RATIO = 1e-12;

#endif
