/*
 * calmor_patch_balance.cpp -- the Newton system of the patch balance and the error of
 * a pass.
 */
#include "calmor_patch_balance.h"

#include <algorithm>
#include <cmath>

#include "kfl_viewfactor_matrix.h"

/* Adds a and then b to the entry (row, column) of a matrix whose row is filled in
 * ascending column order from a zeroed state; used slots of the row so far in used.
 * The slot rules are those of the matrix's element reference: a new column takes the
 * next free slot, or relabels the slot before it when that holds 0; a full row loses
 * the entry. */
static void add_in_order(KGL_Matrix &matrix, int row, int column, int &used, double a, double b)
{
    if (!matrix.sparse) {
        double &v = matrix(row, column);
        v += a;
        v += b;
        return;
    }
    const long long base = (long long)row * matrix.bandwidth;
    long long slot;
    if (used > 0 && matrix.values.elements[base + used - 1] == 0.0)
        slot = base + used - 1;
    else if (used < matrix.bandwidth)
        slot = base + used++;
    else
        return;
    matrix.slot_columns.elements[slot] = column;
    double &v = matrix.values.elements[slot];
    v += a;
    v += b;
}

void calmor_radiation_assemble_system(const KFL_ViewFactorMatrix &factors,
                                      const KGL_IntegerVector &patch_equation,
                                      const KGL_Vector &e, const KGL_Vector &q,
                                      const KGL_Vector &h, const KGL_Vector &a,
                                      const KGL_Vector &t, double Ta, KGL_Matrix &matrix,
                                      KGL_Vector &rhs)
{
    const int patches = patch_equation.count;
    const bool rows = factors.computed;
    for (int j = 0; j < patches; j++) {
        const int r = patch_equation[j];
        if (r == -1)
            continue;
        const bool stored = rows && j < factors.patch_count;
        const KFL_KvfmRow row =
            stored ? kfl_kvfm_row(factors.rows, j) : KFL_KvfmRow{0, nullptr, nullptr};
        const int *columns = row.columns;
        const double *values = row.values;
        double s = 0.0;
        int used = 0;
        int n = 0;
        bool diagonal_pending = true;
        for (;;) {
            /* The stored columns in ascending order, with the diagonal at its place. */
            int k;
            double F;
            if (diagonal_pending && (n == row.count || columns[n] >= j)) {
                k = j;
                diagonal_pending = false;
                F = 0.0;
                if (n < row.count && columns[n] == j)
                    F = values[n++];
            } else if (n < row.count) {
                k = columns[n];
                F = values[n++];
            } else {
                break;
            }
            s += F;
            const double d = k == j ? 1.0 : 0.0;
            const int c = patch_equation[k];
            /* A fixed patch is a black body: its reflection is not modelled. */
            const double ek = c == -1 ? 1.0 : e[k];
            const double g = ek != 0.0 ? d / ek - F * (1.0 - ek) / ek : 0.0;
            const double tk = t[k];
            const double t3 = tk * tk * tk;
            const double t4 = t3 * tk;
            double &b = rhs[r];
            b += g * q[k];
            b += g * h[k] * a[k];
            b -= CALMOR_SIGMA * (d - F) * t4;
            b -= g * h[k] * tk;
            if (c != -1)
                add_in_order(matrix, r, c, used, 4.0 * CALMOR_SIGMA * (d - F) * t3, g * h[k]);
        }
        const double Ta2 = Ta * Ta;
        rhs[r] += (1.0 - s) * CALMOR_SIGMA * (Ta2 * Ta2);
    }
}

double calmor_radiation_pass_error(const KGL_Vector &correction, const KGL_Vector &temperature)
{
    double largest_correction = 0.0;
    for (int i = 0; i < correction.count; i++)
        largest_correction = std::max(largest_correction, std::fabs(correction[i]));
    double largest_temperature = 0.0;
    for (int i = 0; i < temperature.count; i++)
        largest_temperature = std::max(largest_temperature, std::fabs(temperature[i]));
    if (correction.count == 0 || largest_temperature == 0.0)
        return 0.0;
    return largest_correction / largest_temperature;
}

