/*
 * calmor_patch_balance.cpp -- the Newton system of the patch balance and the error of
 * a pass.
 */
#include "calmor_patch_balance.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "kfl_viewfactor_matrix.h"
#include "kgl_thread_pool.h"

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

/* Fills terms with one record per patch. */
static void patch_terms(const KGL_IntegerVector &patch_equation, const KGL_Vector &e,
                        const KGL_Vector &q, const KGL_Vector &h, const KGL_Vector &a,
                        const KGL_Vector &t, std::vector<CalmorPatchTerms> &terms)
{
    terms.resize((size_t)patch_equation.count);
    for (int k = 0; k < patch_equation.count; k++) {
        CalmorPatchTerms &p = terms[(size_t)k];
        p.c = patch_equation[k];
        /* A fixed patch is a black body: its reflection is not modelled. */
        p.e = p.c == -1 ? 1.0 : e[k];
        p.q = q[k];
        p.h = h[k];
        p.a = a[k];
        p.t = t[k];
        p.t3 = p.t * p.t * p.t;
        p.t4 = p.t3 * p.t;
        p.finite = std::isfinite(p.q) && std::isfinite(p.h) && std::isfinite(p.a) &&
                   std::isfinite(p.t);
    }
}

namespace {

/* One row's sums while its entries are added in ascending column order. */
struct RowSums {
    double b, s; /* right-hand side, factor sum */
    int used;    /* slots of the matrix row taken */
    bool zeros_vanish;
};

} // namespace

/* Adds the entry of column k, factor F and d (1 on the diagonal, else 0) to row r. */
static inline void add_entry(RowSums &row, int r, int k, double F, double d,
                             const std::vector<CalmorPatchTerms> &terms, KGL_Matrix &matrix)
{
    row.s += F;
    const CalmorPatchTerms &p = terms[(size_t)k];
    const double ek = p.e;
    /* For a black patch and a finite factor the quotients are exact: d / 1 is d and
     * F * 0 / 1 is a zero, which leaves d; this spares two divisions per entry. */
    const double g = ek == 1.0 && std::isfinite(F) ? d
                     : ek != 0.0                   ? d / ek - F * (1.0 - ek) / ek
                                                   : 0.0;
    double &b = row.b;
    if (g == 0.0 && p.finite && row.zeros_vanish) {
        b -= CALMOR_SIGMA * (d - F) * p.t4;
    } else {
        b += g * p.q;
        b += g * p.h * p.a;
        b -= CALMOR_SIGMA * (d - F) * p.t4;
        b -= g * p.h * p.t;
    }
    if (p.c != -1)
        add_in_order(matrix, r, p.c, row.used, 4.0 * CALMOR_SIGMA * (d - F) * p.t3, g * p.h);
}

static bool same_bits(double x, double y)
{
    uint64_t u, v;
    std::memcpy(&u, &x, sizeof u);
    std::memcpy(&v, &y, sizeof v);
    return u == v;
}

/* Row r of the system, of free patch j with the stored factors of row: the stored
 * columns in ascending order with the diagonal at its place.  Touches only rhs[r], row
 * r of the matrix and prefix (null: none), so rows may be assembled in any order or at
 * once.  A prefix whose b0 is the row's starting right-hand side holds the sums after
 * the row's leading fixed columns; any other is filled here. */
static void assemble_row(const KFL_KvfmRow &row, int j, int r,
                         const std::vector<CalmorPatchTerms> &terms, double Ta,
                         KGL_Matrix &matrix, KGL_Vector &rhs, CalmorFixedPrefixes::Sums *prefix)
{
    const int *columns = row.columns;
    const double *values = row.values;
    RowSums sums;
    sums.b = rhs[r];
    sums.s = 0.0;
    sums.used = 0;
    /* From +0, sums and differences never give -0, and adding +-0 to anything but -0
     * leaves it as it is: the terms g = 0 makes zero may then be left out. */
    sums.zeros_vanish = !(sums.b == 0.0 && std::signbit(sums.b));
    int n = 0;
    if (prefix && prefix->columns >= 0 && same_bits(prefix->b0, sums.b)) {
        sums.b = prefix->b;
        sums.s = prefix->s;
        n = prefix->columns;
    } else {
        /* A fixed column takes no slot: the state after the prefix is b and s alone. */
        const double b0 = sums.b;
        for (; n < row.count && columns[n] < j && terms[(size_t)columns[n]].c == -1; n++)
            add_entry(sums, r, columns[n], values[n], 0.0, terms, matrix);
        if (prefix)
            *prefix = CalmorFixedPrefixes::Sums{b0, sums.b, sums.s, n};
    }
    for (; n < row.count && columns[n] < j; n++)
        add_entry(sums, r, columns[n], values[n], 0.0, terms, matrix);
    const double diagonal = n < row.count && columns[n] == j ? values[n++] : 0.0;
    add_entry(sums, r, j, diagonal, 1.0, terms, matrix);
    for (; n < row.count; n++)
        add_entry(sums, r, columns[n], values[n], 0.0, terms, matrix);
    const double Ta2 = Ta * Ta;
    rhs[r] = sums.b + (1.0 - sums.s) * CALMOR_SIGMA * (Ta2 * Ta2);
}

/* The fixed patches' terms as the prefixes keep them. */
static std::vector<CalmorFixedPrefixes::FixedTerms>
fixed_terms(const std::vector<CalmorPatchTerms> &terms)
{
    std::vector<CalmorFixedPrefixes::FixedTerms> fixed;
    for (const CalmorPatchTerms &p : terms)
        if (p.c == -1)
            fixed.push_back(CalmorFixedPrefixes::FixedTerms{p.e, p.q, p.h, p.a, p.t});
    return fixed;
}

/* True when fixed holds the terms of the fixed patches of terms, in order, bit for bit;
 * compared in place, as every pass asks. */
static bool same_fixed_terms(const std::vector<CalmorFixedPrefixes::FixedTerms> &fixed,
                             const std::vector<CalmorPatchTerms> &terms)
{
    size_t k = 0;
    for (const CalmorPatchTerms &p : terms) {
        if (p.c != -1)
            continue;
        if (k == fixed.size())
            return false;
        const CalmorFixedPrefixes::FixedTerms &x = fixed[k++];
        if (!same_bits(x.e, p.e) || !same_bits(x.q, p.q) || !same_bits(x.h, p.h) ||
            !same_bits(x.a, p.a) || !same_bits(x.t, p.t))
            return false;
    }
    return k == fixed.size();
}

/* Keeps prefixes that were filled from these factors (the matrix's generation), patch
 * numbers and fixed terms; otherwise empties them for this assembly to fill (a row's
 * columns of -1: not yet). */
static void check_prefixes(CalmorFixedPrefixes &prefixes, const KFL_ViewFactorMatrix &factors,
                           const KGL_IntegerVector &patch_equation,
                           const std::vector<CalmorPatchTerms> &terms, int free_rows)
{
    const bool rows = factors.computed;
    const int patch_count = rows ? factors.patch_count : 0;
    if (prefixes.filled && prefixes.generation == factors.generation &&
        prefixes.patch_count == patch_count && (int)prefixes.rows.size() == free_rows &&
        (int)prefixes.patch_equation.size() == patch_equation.count &&
        std::equal(prefixes.patch_equation.begin(), prefixes.patch_equation.end(),
                   patch_equation.elements) &&
        same_fixed_terms(prefixes.fixed, terms))
        return;
    prefixes.filled = true;
    prefixes.generation = factors.generation;
    prefixes.patch_count = patch_count;
    prefixes.patch_equation.assign(patch_equation.elements,
                                   patch_equation.elements + patch_equation.count);
    prefixes.fixed = fixed_terms(terms);
    prefixes.rows.assign((size_t)free_rows, CalmorFixedPrefixes::Sums{0.0, 0.0, 0.0, -1});
}

/* Free patches per block of rows handed to a worker, on average. */
static const int ROWS_PER_BLOCK = 64;

/* The first row of each block and, last, count: blocks of about equal work (a row's
 * stored entries and its diagonal), so that the pool's contiguous shares of blocks take
 * about equal time where some rows see many more patches than others. */
static std::vector<int> block_starts(const std::vector<long long> &work_before, int count)
{
    const int blocks = (count + ROWS_PER_BLOCK - 1) / ROWS_PER_BLOCK;
    const long long total = work_before[(size_t)count];
    std::vector<int> starts((size_t)blocks + 1, count);
    int i = 0;
    for (int b = 0; b < blocks; b++) {
        const long long from = total / blocks * b + total % blocks * b / blocks;
        while (i < count && work_before[(size_t)i] < from)
            i++;
        starts[(size_t)b] = i;
    }
    starts[0] = 0;
    return starts;
}

void calmor_radiation_assemble_system(const KFL_ViewFactorMatrix &factors,
                                      const KGL_IntegerVector &patch_equation,
                                      const KGL_Vector &e, const KGL_Vector &q,
                                      const KGL_Vector &h, const KGL_Vector &a,
                                      const KGL_Vector &t, double Ta, KGL_Matrix &matrix,
                                      KGL_Vector &rhs, CalmorFixedPrefixes *prefixes)
{
    const int patches = patch_equation.count;
    const bool rows = factors.computed;
    std::vector<CalmorPatchTerms> own_terms;
    std::vector<CalmorPatchTerms> &terms = prefixes ? prefixes->terms : own_terms;
    patch_terms(patch_equation, e, q, h, a, t, terms);
    std::vector<int> free_patches;
    std::vector<long long> work_before(1, 0);
    for (int j = 0; j < patches; j++)
        if (patch_equation[j] != -1) {
            free_patches.push_back(j);
            const bool stored = rows && j < factors.patch_count;
            const int entries = stored ? kfl_kvfm_row(factors.rows, j).count : 0;
            work_before.push_back(work_before.back() + entries + 1);
        }
    const int count = (int)free_patches.size();
    const std::vector<int> starts = block_starts(work_before, count);
    if (prefixes)
        check_prefixes(*prefixes, factors, patch_equation, terms, count);
    auto rows_of_block = [&](int block, int) {
        for (int i = starts[(size_t)block]; i < starts[(size_t)block + 1]; i++) {
            const int j = free_patches[(size_t)i];
            const bool stored = rows && j < factors.patch_count;
            const KFL_KvfmRow row =
                stored ? kfl_kvfm_row(factors.rows, j) : KFL_KvfmRow{0, nullptr, nullptr};
            assemble_row(row, j, patch_equation[j], terms, Ta, matrix, rhs,
                         prefixes ? &prefixes->rows[(size_t)i] : nullptr);
        }
    };
    const int blocks = (int)starts.size() - 1;
    /* A banded matrix sends writes outside a row's band to its one scratch entry. */
    if (matrix.banded) {
        for (int block = 0; block < blocks; block++)
            rows_of_block(block, 0);
        return;
    }
    kgl_thread_pool_run(blocks, rows_of_block);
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

