/*
 * kgl_error_estimate.cpp -- the error estimate of an approximate solution by two-level
 * preconditioned conjugate gradient steps on the Jacobi-scaled correction equation.
 *
 * Why this estimate: the backward error ||b - A x|| / (||A|| ||x|| + ||b||) that the
 * solvers stop on says little about the error of x: the error can be the condition
 * number times the backward error, which for long or high-contrast bodies is 1e5 and
 * more.  The correction equation A d = b - A x has the error itself as its solution.
 * Plain (Jacobi) steps find the parts of it that they remove fast and miss for long the
 * parts that they remove slowly, which leave a small residual: the level of a
 * conductive block held between layers of low conductivity, the smooth error along a
 * long body, the level of a weakly cooled body.  Each of these is nearly constant over
 * pieces of one connected region, so the coarse space of aggregates holds it, and the coarse
 * solve gives it in one step; the Jacobi part takes what varies inside the pieces.
 * In the scaled unknowns y = S^-1 d a constant d over a piece is y_i = c sqrt(a_ii), so
 * the coarse basis vector of aggregate I is w_i = sqrt(a_ii) / max_I sqrt(a_ii) over
 * its rows: every entry of P' S A S P is a sum of terms ((S_i a_ik) S_k) (w_i w_k) of
 * moderate size whatever the scale of A.  The preconditioner is additive,
 * M^-1 = I + P Ac^-1 P', symmetric positive definite when Ac is, so the steps stay
 * conjugate gradient steps and their iterate approaches d from below in the energy norm.
 *
 * Why it is cheap: the compressed rows of A (a solve's, or made once from A's slots) have
 * their values replaced by the scaled entries (S_i a_ik) S_k, the very terms the residual,
 * the coarse system and the product use (no scaling remains inside a step).  A step makes
 * three sweeps over the rows, as conjugate gradient's do: the new direction formed just
 * ahead of the product that reads it, the update of y and r that also sums r . r and
 * restricts r to the coarse space, and none for the preconditioned residual: z is never
 * stored, since r . z = r . r + g . Ac^-1 g with g = P' r (two sums of terms that are
 * not negative), and the direction pass forms z_i = r_i + w_i c_I itself.  Where the
 * rows run on several workers, the restriction is a pass of its own over the aggregates;
 * each aggregate's sum is the same either way (its rows in ascending order).
 */
#include "kgl_error_estimate.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "kgl_aggregates.h"
#include "kgl_compressed_rows.h"
#include "kgl_sparse_cholesky.h"
#include "kgl_row_blocks.h"
#include "kgl_thread_pool.h"

namespace {

/* Aggregates per block of the restriction. */
const int BLOCK_AGGREGATES = 32;
/* Coarse systems of up to this many unknowns are factorised densely here; larger ones
 * by the sparse library (kgl_sparse_cholesky.h), whose code a small part need not load. */
const int DENSE_COARSE = 256;
/* Beyond this many pieces' worth of rows the pieces grow instead of multiplying: the
 * fill of the coarse factor grows faster than its order (8,383 pieces of 125 rows on a
 * cube of 99^3 cells took some 30 MB, more than the estimate's vectors), and pieces of
 * about a thousandth of the rows each still hold every level the steps miss. */
const int COARSE_PIECES = 1000;

/* The most links a piece reaches from its seed on large systems.  The radius, not the
 * rows, sets the steps where a part is slender or flat, for there the pieces reach it
 * first: grown with the cube root of the rows, the steps grew with the part (a lattice of
 * copper beads joined by necks 12 cells long, 1,008,520 unknowns: 166 steps at radius
 * 16, 81 at 12, 57 at 10; a plate of 962,400 unknowns with an insulating layer: 146 at
 * radius 15, 124 at 12, 109 at 10; the budget is 300).  In a solid a radius below the
 * grown one cuts pieces below their rows, and each link less multiplies them (a cube of
 * 126^3 cells: 1,329 pieces at radius 20, 4,533 at 12, 7,369 at 10); 12 is the least
 * radius at which the check of that cube took no longer than with the grown radius
 * (7.2 s at 12, 7.6 s at 20, 11.7 s at 10, on one thread of a loaded host).  Where it
 * cuts them, the pieces of a solid hold some 445 rows whatever its size, so their count
 * grows in proportion to the unknowns instead of staying near COARSE_PIECES: 4,533 on
 * the 126^3 cube, 9,069 on the 159^3 cube (4,044,800 unknowns), whose check, coarse
 * factor and all, took 9.9 % of the run (8.1-11.0 %, 4.57 s of 47.4 s; measured at
 * commit 9981751, bench/bench_calmor.md).  It decides the pieces from about 537,000
 * unknowns, where the grown radius reaches 13. */
const int WIDEST_RADIUS = 12;

/* The rows and radius the pieces of a system of n rows grow to: KGL_AGGREGATE_ROWS and
 * KGL_AGGREGATE_RADIUS up to COARSE_PIECES pieces' worth of rows; beyond, n /
 * COARSE_PIECES rows and a radius grown with the cube root of the count, as a solid's
 * piece of that many rows is wider (on the 76^3 cube 1,201 pieces instead of 3,845, the
 * peak of the run 12 MB lower, 47 steps instead of 34 and the check faster), up to
 * WIDEST_RADIUS.  Below the count nothing changes, so a part of up to 125,000 unknowns
 * has the pieces of KGL_AGGREGATE_ROWS rows. */
void piece_size(int n, int &rows, int &radius)
{
    rows = KGL_AGGREGATE_ROWS;
    radius = KGL_AGGREGATE_RADIUS;
    if (n / COARSE_PIECES <= rows)
        return;
    rows = n / COARSE_PIECES;
    radius = (int)(KGL_AGGREGATE_RADIUS * std::cbrt((double)rows / KGL_AGGREGATE_ROWS));
    if (radius > WIDEST_RADIUS)
        radius = WIDEST_RADIUS;
}

struct Work {
    int n;
    KGL_RowBlocks blocks; /* of KGL_ROW_BLOCK_ROWS rows */
    /* A's stored or non-zero entries (kgl_compressed_rows.h), values A's until
     * scale_rows_and_residual, then (S_i a_ik) S_k. */
    KGL_CompressedRows &rows;
    KGL_Vector w;      /* sqrt(a_ii) until the coarse space is made, then its weights */
    KGL_Vector y, r, p;
    /* S_i until the steps start (no vector of its own: S is not read by a step, and is
     * taken again from A's diagonal at the end), then the products (S A S) p. */
    KGL_Vector q;
    /* One partial sum, maximum or row per block, sized by kgl_row_blocks_reduce. */
    std::vector<double> sums, highs;
    std::vector<int> marks;
    KGL_Aggregates aggregates;
    KGL_RowBlocks groups;       /* of BLOCK_AGGREGATES aggregates */
    std::vector<double> coarse; /* g = P' r, then its coarse solution c = Ac^-1 g */
    std::vector<double> restricted; /* g, kept for g . c */
    std::vector<double> dense;  /* a small coarse system's Cholesky factor L, by rows */
    KGL_SparseCholesky *factor = nullptr; /* a large one's */
    double rr = 0.0;           /* r . r of the latest r */
    double beta = 0.0;         /* of the direction p = z + beta p still to be formed */
    bool restricted_in_update = false; /* g summed in the update's sweep */
    bool not_a_number = false; /* a curvature or residual of the steps is NaN */

    Work(int count, KGL_CompressedRows &view)
        : n(count), blocks(kgl_row_blocks(count, KGL_ROW_BLOCK_ROWS)), rows(view), w(count),
          y(count), r(count), p(count), q(count), groups(kgl_row_blocks(0, 1))
    {
    }
    ~Work() { kgl_sparse_cholesky_free(factor); }
    Work(const Work &) = delete;
    Work &operator=(const Work &) = delete;
};

/* The larger of two magnitudes; a NaN wins. */
inline double higher(double high, double v)
{
    return (v > high || v != v) ? v : high;
}

/* The first of two rows, -1 standing for none. */
inline int first_row(int row, int next)
{
    return row >= 0 ? row : next;
}

/* a_ii as A's slots hold it (a row holds each column once), 0 where none is stored. */
double diagonal_entry(const KGL_Matrix &A, int i)
{
    double a = 0.0;
    kgl_matrix_walk_stored(A, i, [&a, i](int c, double v) {
        if (c == i)
            a = v;
    });
    return a;
}

/* Whether the rows' sweeps run block after block on the calling thread, where one sweep
 * can do the work of two (as conjugate gradient's do, kgl_iterative.cpp). */
bool in_order(const Work &w)
{
    return w.blocks.count < 2 || kgl_thread_pool_threads() < 2;
}

/* S (in q) and sqrt(a_ii) (in w) from the diagonal of A, read from the rows (a row holds each
 * column once; 0 where the view has no entry of column i).  Returns the first row whose
 * diagonal is not positive and finite, -1 when there is none. */
int take_diagonal(Work &w)
{
    const auto block = [&w](int first, int last) {
        const long long *start = w.rows.start;
        const int *col = w.rows.columns;
        const double *val = w.rows.values;
        int bad = -1;
        for (int i = first; i < last; i++) {
            double a = 0.0;
            for (long long k = start[i]; k < start[i + 1]; k++)
                if (col[k] == i) {
                    a = val[k];
                    break;
                }
            const double root = std::sqrt(a);
            if (!(a > 0.0 && std::isfinite(a) && root > 0.0)) {
                if (bad < 0)
                    bad = i;
                continue;
            }
            w.w[i] = root;
            w.q[i] = 1.0 / root;
        }
        return bad;
    };
    return kgl_row_blocks_reduce(w.blocks, w.marks, -1, block, first_row);
}

/* The rows' values become the entries of S A S, each taken as (S_i a_ik) S_k so that
 * neither product leaves the range of doubles where the scaled entry lies in it; in the
 * same sweep f = S b - (S A S)(S^-1 x) into r.  No term is skipped, so a value that is
 * not finite reaches f.  Returns the largest |f_i| (NaN when one is not a number). */
double scale_rows_and_residual(Work &w, const KGL_Vector &b, const KGL_Vector &x)
{
    const auto block = [&w, &b, &x](int first, int last) {
        const long long *start = w.rows.start;
        const int *col = w.rows.columns;
        double *val = w.rows.values;
        const double *s = w.q.elements, *root = w.w.elements, *xv = x.elements;
        double high = 0.0;
        for (int i = first; i < last; i++) {
            const double si = s[i];
            double sum = 0.0;
            for (long long k = start[i]; k < start[i + 1]; k++) {
                const int c = col[k];
                const double v = (si * val[k]) * s[c];
                val[k] = v;
                sum += v * (xv[c] * root[c]);
            }
            w.r[i] = si * b[i] - sum;
            high = higher(high, std::fabs(w.r[i]));
        }
        return high;
    };
    return kgl_row_blocks_reduce(w.blocks, w.highs, 0.0, block, higher);
}

/* In place: the lower triangle of the n x n matrix a (by rows) becomes its Cholesky
 * factor L.  False at a pivot that is not positive and finite. */
bool dense_cholesky(std::vector<double> &a, int n)
{
    for (int j = 0; j < n; j++) {
        double *row_j = a.data() + (size_t)j * (size_t)n;
        double pivot = row_j[j];
        for (int k = 0; k < j; k++)
            pivot -= row_j[k] * row_j[k];
        if (!(pivot > 0.0 && std::isfinite(pivot)))
            return false;
        row_j[j] = std::sqrt(pivot);
        for (int i = j + 1; i < n; i++) {
            double *row_i = a.data() + (size_t)i * (size_t)n;
            double sum = row_i[j];
            for (int k = 0; k < j; k++)
                sum -= row_i[k] * row_j[k];
            row_i[j] = sum / row_j[j];
        }
    }
    return true;
}

/* The coarse space: the aggregates, their weights in w and the factor of
 * Ac = P' S A S P.  False when Ac is not positive definite. */
bool make_coarse(const int *labels, Work &w)
{
    KGL_Aggregates &ag = w.aggregates;
    /* Over the scaled rows, which hold A's links in its slots' order.  The sizes lie in
     * the ranges kgl_aggregates_build_scaled takes. */
    int rows, radius;
    piece_size(w.n, rows, radius);
    if (!kgl_aggregates_build_scaled(w.rows, labels, rows, radius, KGL_AGGREGATE_STRENGTH, ag))
        return false;
    const int nc = ag.count;
    w.groups = kgl_row_blocks(nc, BLOCK_AGGREGATES);
    /* sqrt(a_ii) is positive and finite in every row here (take_diagonal), so a plain
     * comparison finds the largest (fmax is a library call per row); a largest does not
     * depend on the order it is sought in, so the rows are read in their own order. */
    {
        std::vector<double> top((size_t)nc, 0.0);
        const int *of = ag.of.data();
        double *root = w.w.elements;
        for (int i = 0; i < w.n; i++)
            if (root[i] > top[(size_t)of[i]])
                top[(size_t)of[i]] = root[i];
        for (int i = 0; i < w.n; i++)
            root[i] /= top[(size_t)of[i]];
    }
    /* The lower triangle of Ac by columns. */
    std::vector<long long> start, index;
    std::vector<double> value;
    kgl_aggregates_coarse_lower(w.rows, ag, w.w.elements, start, index, value);
    w.coarse.assign((size_t)nc, 0.0);
    w.restricted.assign((size_t)nc, 0.0);
    if (nc > DENSE_COARSE) {
        w.factor = kgl_sparse_cholesky_factor(nc, start.data(), index.data(), value.data());
        return w.factor != nullptr;
    }
    w.dense.assign((size_t)nc * (size_t)nc, 0.0);
    for (int j = 0; j < nc; j++)
        for (long long k = start[(size_t)j]; k < start[(size_t)j + 1]; k++)
            w.dense[(size_t)index[(size_t)k] * (size_t)nc + (size_t)j] = value[(size_t)k];
    return dense_cholesky(w.dense, nc);
}

/* x = Ac^-1 x in place, by the factor the coarse system has. */
void coarse_solve(Work &w, std::vector<double> &x)
{
    if (w.factor) {
        kgl_sparse_cholesky_solve(w.factor, x.data(), x.data());
        return;
    }
    const int n = (int)x.size();
    const double *L = w.dense.data();
    for (int i = 0; i < n; i++) {
        double sum = x[(size_t)i];
        for (int k = 0; k < i; k++)
            sum -= L[(size_t)i * (size_t)n + (size_t)k] * x[(size_t)k];
        x[(size_t)i] = sum / L[(size_t)i * (size_t)n + (size_t)i];
    }
    for (int i = n - 1; i >= 0; i--) {
        double sum = x[(size_t)i];
        for (int k = i + 1; k < n; k++)
            sum -= L[(size_t)k * (size_t)n + (size_t)i] * x[(size_t)k];
        x[(size_t)i] = sum / L[(size_t)i * (size_t)n + (size_t)i];
    }
}

/* g = P' r into coarse, as a pass of its own over the aggregates. */
void restrict_residual(Work &w)
{
    const KGL_Aggregates &ag = w.aggregates;
    kgl_row_blocks_run(w.groups, [&w, &ag](int first, int last) {
        for (int a = first; a < last; a++) {
            double sum = 0.0;
            for (int m = ag.start[(size_t)a]; m < ag.start[(size_t)a + 1]; m++) {
                const int i = ag.members[(size_t)m];
                sum += w.w[i] * w.r[i];
            }
            w.coarse[(size_t)a] = sum;
        }
    });
}

/* The rows first .. last-1 of g = P' r added into coarse (zeroed before the first
 * block); blocks taken in ascending order give each aggregate the sum of
 * restrict_residual. */
inline void restrict_rows(Work &w, int first, int last)
{
    const int *of = w.aggregates.of.data();
    double *g = w.coarse.data();
    for (int i = first; i < last; i++)
        g[of[i]] += w.w[i] * w.r[i];
}

/* c = Ac^-1 P' r into coarse; returns r . z for z = r + P c, as r . r + g . c. */
double precondition(Work &w)
{
    if (!w.restricted_in_update)
        restrict_residual(w);
    w.restricted = w.coarse;
    coarse_solve(w, w.coarse);
    double gc = 0.0;
    for (size_t a = 0; a < w.coarse.size(); a++)
        gc += w.restricted[a] * w.coarse[a];
    return w.rr + gc;
}

/* The sum of block(first, last) over the row blocks: in block order on the calling
 * thread where the blocks restrict r as they go (their coarse sums carry from one block
 * into the next), else on the pool; the numbers are the same either way. */
template <typename Block>
double sum_rows(Work &w, Block block)
{
    const auto add = [](double total, double part) { return total + part; };
    return w.restricted_in_update
               ? kgl_row_blocks_reduce_in_order(w.blocks, w.sums, 0.0, block, add)
               : kgl_row_blocks_reduce(w.blocks, w.sums, 0.0, block, add);
}

/* r /= top, y = 0, p = 0, with r . r and, on one thread, g = P' r. */
void start_steps(Work &w, double top)
{
    w.restricted_in_update = in_order(w);
    std::fill(w.coarse.begin(), w.coarse.end(), 0.0);
    const auto block = [&w, top](int first, int last) {
        double rr = 0.0;
        for (int i = first; i < last; i++) {
            const double ri = w.r[i] / top;
            w.r[i] = ri;
            w.y[i] = 0.0;
            w.p[i] = 0.0;
            rr += ri * ri;
        }
        if (w.restricted_in_update)
            restrict_rows(w, first, last);
        return rr;
    };
    w.rr = sum_rows(w, block);
}

/* p = z + beta p over the rows first .. last-1, z_i = r_i + w_i c_I. */
inline void direction_rows(Work &w, int first, int last)
{
    const int *of = w.aggregates.of.data();
    const double *c = w.coarse.data();
    const double beta = w.beta;
    for (int i = first; i < last; i++) {
        const double zi = w.r[i] + w.w[i] * c[of[i]];
        w.p[i] = zi + beta * w.p[i];
    }
}

/* q = (S A S) p over the rows first .. last-1; returns their sum of p_i q_i.  Every term
 * is added, none skipped.  Two rows at a time: each row's sum still runs over its
 * entries in order, but the two chains of additions overlap. */
double product_rows(Work &w, int first, int last)
{
    const long long *start = w.rows.start;
    const int *col = w.rows.columns;
    const double *val = w.rows.values;
    const double *p = w.p.elements;
    double *q = w.q.elements;
    double sum = 0.0;
    int i = first;
    for (; i + 1 < last; i += 2) {
        const long long a0 = start[i], a1 = start[i + 1], a2 = start[i + 2];
        const long long common = a1 - a0 < a2 - a1 ? a1 - a0 : a2 - a1;
        const double *v0 = val + a0, *v1 = val + a1;
        const int *c0 = col + a0, *c1 = col + a1;
        double s0 = 0.0, s1 = 0.0;
        long long k = 0;
        for (; k + 1 < common; k += 2) {
            s0 += v0[k] * p[c0[k]];
            s1 += v1[k] * p[c1[k]];
            s0 += v0[k + 1] * p[c0[k + 1]];
            s1 += v1[k + 1] * p[c1[k + 1]];
        }
        if (k < common) {
            s0 += v0[k] * p[c0[k]];
            s1 += v1[k] * p[c1[k]];
        }
        for (long long k = a0 + common; k < a1; k++)
            s0 += val[k] * p[col[k]];
        for (long long k = a1 + common; k < a2; k++)
            s1 += val[k] * p[col[k]];
        q[i] = s0;
        q[i + 1] = s1;
        sum += p[i] * s0;
        sum += p[i + 1] * s1;
    }
    for (; i < last; i++) {
        double row = 0.0;
        for (long long k = start[i]; k < start[i + 1]; k++)
            row += val[k] * p[col[k]];
        q[i] = row;
        sum += p[i] * row;
    }
    return sum;
}

/* The direction set by direction(), then q = (S A S) p; returns p . q.  On one thread in
 * one sweep: the direction is formed as far ahead of the product as the rows reach, so
 * every entry of p the product reads is new; each element gets the same operations as
 * in two passes. */
double product(Work &w)
{
    const auto add = [](double total, double part) { return total + part; };
    if (!in_order(w)) {
        kgl_row_blocks_run(w.blocks, [&w](int first, int last) { direction_rows(w, first, last); });
        return kgl_row_blocks_sum(w.blocks, w.sums,
                                  [&w](int first, int last) { return product_rows(w, first, last); });
    }
    int formed = 0;
    return kgl_row_blocks_reduce_in_order(
        w.blocks, w.sums, 0.0,
        [&w, &formed](int first, int last) {
            const long long ahead = (long long)last + w.rows.reach;
            const int needed = ahead < w.n ? (int)ahead : w.n;
            if (needed > formed) {
                direction_rows(w, formed, needed);
                formed = needed;
            }
            return product_rows(w, first, last);
        },
        add);
}

/* y += alpha p, r -= alpha q, with r . r and, on one thread, g = P' r of the new r. */
void update(Work &w, double alpha)
{
    std::fill(w.coarse.begin(), w.coarse.end(), 0.0);
    const auto block = [&w, alpha](int first, int last) {
        double rr = 0.0;
        for (int i = first; i < last; i++) {
            w.y[i] = w.y[i] + alpha * w.p[i];
            const double ri = w.r[i] - alpha * w.q[i];
            w.r[i] = ri;
            rr += ri * ri;
        }
        if (w.restricted_in_update)
            restrict_rows(w, first, last);
        return rr;
    };
    w.rr = sum_rows(w, block);
}

/* The next direction p = z + beta p, formed by the next product's sweep. */
void direction(Work &w, double beta)
{
    w.beta = beta;
}

/* The steps, until the preconditioned residual has fallen by
 * KGL_ERROR_ESTIMATE_REDUCTION or the budget is spent.  Sets steps; returns DONE,
 * UNSETTLED or NOT_POSITIVE; a NaN curvature or residual ends the steps as DONE with
 * not_a_number set. */
KGL_ErrorEstimateStatus run_steps(Work &w, int &steps)
{
    double rz = precondition(w);
    const double settled = rz * KGL_ERROR_ESTIMATE_REDUCTION * KGL_ERROR_ESTIMATE_REDUCTION;
    direction(w, 0.0);
    steps = 0;
    while (steps < KGL_ERROR_ESTIMATE_MAX_STEPS) {
        const double pq = product(w);
        w.not_a_number = pq != pq;
        if (w.not_a_number)
            return KGL_ERROR_ESTIMATE_DONE;
        if (!(pq > 0.0) || !std::isfinite(pq))
            return KGL_ERROR_ESTIMATE_NOT_POSITIVE;
        update(w, rz / pq);
        steps++;
        const double next = precondition(w);
        w.not_a_number = next != next;
        if (!(next > settled))
            return KGL_ERROR_ESTIMATE_DONE;
        direction(w, next / rz);
        rz = next;
    }
    return KGL_ERROR_ESTIMATE_UNSETTLED;
}

/* The estimate over rows, a view of A of b's row count. */
KGL_ErrorEstimate estimate(const KGL_Matrix &A, KGL_CompressedRows &rows, const KGL_Vector &b,
                           const KGL_Vector &x, const int *labels, KGL_Vector &d)
{
    KGL_ErrorEstimate result{KGL_ERROR_ESTIMATE_DONE, -1, 0, 0, 0.0};
    const int n = b.count;
    Work w(n, rows);
    const int bad = take_diagonal(w);
    if (bad >= 0) {
        result.status = KGL_ERROR_ESTIMATE_BAD_DIAGONAL;
        result.row = bad;
        return result;
    }
    const double top = scale_rows_and_residual(w, b, x);
    if (!std::isfinite(top) || top == 0.0) {
        /* Not finite: a value of A, b or x is not; the estimate is NaN. */
        const double e = top == 0.0 ? 0.0 : std::numeric_limits<double>::quiet_NaN();
        kgl_vector_resize(d, n);
        for (int i = 0; i < n; i++)
            d[i] = e;
        result.largest = n > 0 ? e : 0.0;
        return result;
    }
    if (!make_coarse(labels, w)) {
        result.status = KGL_ERROR_ESTIMATE_NOT_POSITIVE;
        return result;
    }
    result.coarse = w.aggregates.count;
    start_steps(w, top);
    result.status = run_steps(w, result.steps);
    if (result.status == KGL_ERROR_ESTIMATE_NOT_POSITIVE)
        return result;
    /* d is formed in y's storage and takes it over: no vector more at the end. */
    double largest = 0.0;
    for (int i = 0; i < n; i++) {
        const double si = 1.0 / std::sqrt(diagonal_entry(A, i));
        w.y[i] = (si * top) * w.y[i];
        largest = higher(largest, std::fabs(w.y[i]));
    }
    if (w.not_a_number)
        largest = std::numeric_limits<double>::quiet_NaN();
    if (largest != largest)
        for (int i = 0; i < n; i++)
            w.y[i] = largest;
    d = std::move(w.y);
    result.largest = largest;
    return result;
}

} // namespace

KGL_ErrorEstimate kgl_error_estimate_over(const KGL_Matrix &A, KGL_CompressedRows &rows,
                                          const KGL_Vector &b, const KGL_Vector &x,
                                          const int *labels, KGL_Vector &d)
{
    if (rows.rows != b.count)
        kgl_compressed_rows_build(A, rows);
    const KGL_ErrorEstimate result = estimate(A, rows, b, x, labels, d);
    /* The values are the scaled entries now, whatever the outcome, or A's where the
     * estimate ended before it scaled them: either way the view says it holds no rows.
     * Its arrays stay, to be released or rebuilt by its owner as before. */
    rows.rows = 0;
    rows.reach = 0;
    rows.plain = true;
    return result;
}
