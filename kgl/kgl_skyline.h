/*
 * kgl_skyline.h -- LU factorisation of a square matrix within its profile (skyline), for
 * large sparse systems.  The factors are the Doolittle factors of kgl_lu_decompose (unit
 * lower L, upper U, no pivoting), computed with the same operations on every entry they
 * hold, so a solve gives the same numbers as kgl_lu_solve wherever every pivot is at
 * least 1e-10 in magnitude; entries outside the profile are exactly 0 in both and are
 * neither stored nor visited.  Unlike kgl_lu_decompose it clamps no pivot: a pivot that
 * is small against its row of A (KGL_PIVOT_RATIO) stops the factorisation and is
 * reported as singular.  Row i of L is held from its first non-zero column of A,
 * column j of U from its first non-zero row of A.  Sizes are counted in 64 bits; a
 * profile that does not fit in memory is refused, with one line on standard error,
 * before anything of its size is allocated.
 */
#ifndef KGL_SKYLINE_H
#define KGL_SKYLINE_H

#include "kgl_matrix.h"
#include "kgl_pivot_rule.h"
#include "kgl_vector.h"

/* Results of kgl_skyline_decompose_within. */
enum KGL_SkylineResult {
    KGL_SKYLINE_REFUSED = 0,  /* the profile does not fit in memory */
    KGL_SKYLINE_FACTORED = 1, /* the factors are in F */
    KGL_SKYLINE_SINGULAR = 2  /* a pivot failed KGL_PIVOT_RATIO */
};

struct KGL_SkylineLU {
    int n;
    int *lower_first;       /* per row i: first column held of L's row i (<= i) */
    long long *lower_start; /* n + 1 offsets: L(i, lower_first[i] .. i-1) */
    double *lower;
    int *upper_first;       /* per column j: first row held of U's column j (<= j) */
    long long *upper_start; /* n + 1 offsets: U(upper_first[j] .. j, j), diagonal last */
    double *upper;

    /* The empty factorisation (n = 0). */
    KGL_SkylineLU();
    ~KGL_SkylineLU();
    KGL_SkylineLU(const KGL_SkylineLU &) = delete;
    KGL_SkylineLU &operator=(const KGL_SkylineLU &) = delete;
};

/* Releases the factors; F becomes the empty factorisation. */
void kgl_skyline_clear(KGL_SkylineLU &F);

/* Factorises the square matrix A (any storage, read by value: unstored entries and the
 * outside of a band are 0; a NaN counts as non-zero and is no row's largest magnitude).
 * KGL_SKYLINE_FACTORED on success, F replaced.  KGL_SKYLINE_REFUSED, F untouched, when
 * the factors need more than max_bytes: then one line "ERROR: LU profile of <entries>
 * entries needs <bytes> bytes, more than the <max_bytes> bytes of memory" is written to
 * standard error and the profile is not allocated.  KGL_SKYLINE_SINGULAR, F untouched
 * and singular_row set to the 0-based row, at the first pivot that fails
 * KGL_PIVOT_RATIO; nothing is written.  A NaN pivot fails nothing: it reaches the
 * solution. */
KGL_SkylineResult kgl_skyline_decompose_within(const KGL_Matrix &A, long long max_bytes,
                                               KGL_SkylineLU &F, int &singular_row);

/* The bytes kgl_skyline_decompose_within would need for the factors of the square A
 * (the figure it compares with its limit; LLONG_MAX past 64 bits).  Nothing is
 * factorised or written. */
long long kgl_skyline_bytes(const KGL_Matrix &A);

/* kgl_skyline_decompose_within with kgl_memory_limit() (kgl_memory_fit.h) as limit: true
 * when it factored A, false when it refused the profile (its line) or found A singular. */
bool kgl_skyline_decompose(const KGL_Matrix &A, KGL_SkylineLU &F);

/* Solves L U x = b with the factors (forward and back substitution as kgl_lu_solve does
 * them); x is resized to n.  b holds at least n elements. */
void kgl_skyline_solve(const KGL_SkylineLU &F, const KGL_Vector &b, KGL_Vector &x);

/* Factorises A and solves A x = b: true with x resized to n and holding the solution,
 * the same numbers as kgl_lu_solve gives where it clamps no pivot; false, x untouched,
 * when the profile does not fit in memory (the message of kgl_skyline_decompose) or A is
 * singular. */
bool kgl_skyline_solve_system(const KGL_Matrix &A, const KGL_Vector &b, KGL_Vector &x);

#endif
