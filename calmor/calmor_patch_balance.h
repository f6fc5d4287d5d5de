/*
 * calmor_patch_balance.h -- the grey-body balance of the radiation patches as one
 * Newton system: free patches carry an equation, fixed ones enter as black bodies at
 * their temperature, the surroundings fill the part of the hemisphere that no patch
 * covers; and the error measure of one Newton pass.  Units: K, W/m2, W/(m2 K).  Works
 * on plain vectors and the view-factor matrix, so it knows nothing of a solver run;
 * the iteration that drives it lives in calmor_radiation.h.
 */
#ifndef CALMOR_PATCH_BALANCE_H
#define CALMOR_PATCH_BALANCE_H

#include <vector>

#include "kgl_matrix.h"
#include "kgl_vector.h"

struct KFL_ViewFactorMatrix;

/* Stefan-Boltzmann constant, W/(m2 K4). */
const double CALMOR_SIGMA = 5.67e-8;

/* What the balance takes of patch k, gathered once per system so that the entries of a
 * row read one record: c its equation (-1 fixed), e its emissivity as the balance uses
 * it (1 for a fixed patch), t its temperature with t^3 and t^4 as the entries form them;
 * finite when q, h, a and t are, so that g = 0 makes their terms exact zeros. */
struct CalmorPatchTerms {
    double e, q, h, a, t, t3, t4;
    int c;
    bool finite;
};

/* What the systems of one iteration share: per free row, its sums after its leading
 * stored columns that are fixed patches (before any free patch and the diagonal).  Those
 * sums depend only on the factors and the fixed patches' terms, which the passes of an
 * iteration do not change, so a later system starts its row there with the same bits.
 * Filled by the first assembly that gets it; an assembly that finds other factors (another
 * generation of the matrix), other patch numbers or other terms of a fixed patch fills it
 * anew.  Empty at first. */
struct CalmorFixedPrefixes {
    struct Sums {
        double b0, b, s; /* right-hand side before and after, factor sum after */
        int columns;     /* stored columns the prefix takes */
    };
    struct FixedTerms {
        double e, q, h, a, t;
    };
    bool filled = false;
    unsigned long long generation = 0; /* of the factors the sums came from */
    int patch_count = 0;
    std::vector<int> patch_equation;
    std::vector<FixedTerms> fixed; /* the fixed patches' terms, in patch order */
    std::vector<Sums> rows;       /* per free row, in patch order */
    /* Room for the terms of each system, kept so that every pass writes the same memory
     * instead of a fresh allocation; it carries nothing from one system to the next. */
    std::vector<CalmorPatchTerms> terms;
};

/* Adds one Newton system of the patch balance into a zeroed matrix and right-hand side
 * of order (patches with patch_equation not -1).  Per patch k: emissivity e (1), heat
 * flux q (W/m2), convection coefficient h (W/(m2 K)), ambient temperature a (K),
 * temperature t (K); surroundings Ta (K).  Row j of a free patch is the residual
 *   sum over k of g (q_k + h_k (a_k - t_k)) - sigma (d - F) t_k^4, plus (1 - s) sigma Ta^4,
 * with F the factor (j, k), d = 1 when j = k, s the row sum of F and
 * g = d / e_k - F (1 - e_k) / e_k (0 when e_k is 0; a fixed patch k counts as black,
 * e_k = 1, whatever e says, so only its emission enters); the matrix holds its negative
 * derivative with respect to the free temperatures, added per entry as
 * 4 sigma (d - F) t_k^3 and then g h_k.  Only the stored columns of each row and the
 * diagonal are visited: every other term is an exact zero, so the system is the one of
 * the full double loop.  Entries are written in ascending column order into the sparse
 * slots (a dense matrix is written directly); a full row loses its further entries.
 * Rows are assembled in blocks on the worker pool (kgl_thread_pool.h), each row alone,
 * so the system is the same for every thread count; a banded matrix is assembled on
 * the calling thread.  With prefixes, the rows' leading fixed columns are summed once
 * per iteration (the system is the same bit for bit); factors changed in place must be
 * given a new generation (kfl_view_factor_matrix_changed) before the next assembly. */
void calmor_radiation_assemble_system(const KFL_ViewFactorMatrix &factors,
                                      const KGL_IntegerVector &patch_equation,
                                      const KGL_Vector &e, const KGL_Vector &q,
                                      const KGL_Vector &h, const KGL_Vector &a,
                                      const KGL_Vector &t, double Ta, KGL_Matrix &matrix,
                                      KGL_Vector &rhs, CalmorFixedPrefixes *prefixes = nullptr);

/* The error of a pass: the largest magnitude of correction over the largest magnitude
 * of temperature; 0 when correction is empty or the temperatures are all 0. */
double calmor_radiation_pass_error(const KGL_Vector &correction, const KGL_Vector &temperature);

#endif
