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
 * pieces of one material, so the coarse space of aggregates holds it, and the coarse
 * solve gives it in one step; the Jacobi part takes what varies inside the pieces.
 * In the scaled unknowns y = S^-1 d a constant d over a piece is y_i = c sqrt(a_ii), so
 * the coarse basis vector of aggregate I is w_i = sqrt(a_ii) / max_I sqrt(a_ii) over
 * its rows: every entry of P' S A S P is a sum of terms ((S_i a_ik) S_k) (w_i w_k) of
 * moderate size whatever the scale of A.  The preconditioner is additive,
 * M^-1 = I + P Ac^-1 P', symmetric positive definite when Ac is, so the steps stay
 * conjugate gradient steps and their iterate approaches d from below in the energy norm.
 */
#include "kgl_error_estimate.h"

#include <cmath>
#include <limits>
#include <vector>

#include "kgl_aggregates.h"
#include "kgl_sparse_cholesky.h"
#include "kgl_row_blocks.h"

namespace {

/* Aggregates per block of the restriction. */
const int BLOCK_AGGREGATES = 32;
/* Coarse systems of up to this many unknowns are factorised densely here; larger ones
 * by the sparse library (kgl_sparse_cholesky.h), whose code a small part need not load. */
const int DENSE_COARSE = 256;

struct Work {
    int n;
    KGL_RowBlocks blocks; /* of KGL_ROW_BLOCK_ROWS rows */
    KGL_Vector scale;  /* S_i */
    KGL_Vector w;      /* sqrt(a_ii) until the coarse space is made, then its weights */
    KGL_Vector y, r, z, p, t, q;
    /* One partial sum, maximum or row per block, sized by kgl_row_blocks_reduce. */
    std::vector<double> sums, highs;
    std::vector<int> marks;
    KGL_Aggregates aggregates;
    std::vector<double> coarse; /* the coarse right-hand side, then its solution */
    std::vector<double> dense;  /* a small coarse system's Cholesky factor L, by rows */
    KGL_SparseCholesky *factor = nullptr; /* a large one's */
    bool not_a_number = false; /* a curvature or residual of the steps is NaN */

    explicit Work(int rows)
        : n(rows), blocks(kgl_row_blocks(rows, KGL_ROW_BLOCK_ROWS)), scale(rows), w(rows),
          y(rows), r(rows), z(rows), p(rows), t(rows), q(rows)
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

/* S and sqrt(a_ii) (in w) from the diagonal of A.  Returns the first row whose diagonal
 * is not positive and finite, -1 when there is none. */
int take_diagonal(const KGL_Matrix &A, Work &w)
{
    const auto block = [&A, &w](int first, int last) {
        int bad = -1;
        for (int i = first; i < last; i++) {
            double a = 0.0;
            kgl_matrix_walk_stored(A, i, [&a, i](int c, double v) {
                if (c == i)
                    a = v;
            });
            const double root = std::sqrt(a);
            if (!(a > 0.0 && std::isfinite(a) && root > 0.0)) {
                if (bad < 0)
                    bad = i;
                continue;
            }
            w.w[i] = root;
            w.scale[i] = 1.0 / root;
        }
        return bad;
    };
    return kgl_row_blocks_reduce(w.blocks, w.marks, -1, block, first_row);
}

/* f = S b - (S A S)(S^-1 x) into r, each entry of S A S taken as (S_i a_ik) S_k so that
 * neither product leaves the range of doubles where the scaled entry lies in it; no term
 * is skipped, so a value that is not finite reaches f.  Returns the largest |f_i| (NaN
 * when one is not a number). */
double scaled_residual(const KGL_Matrix &A, Work &w, const KGL_Vector &b, const KGL_Vector &x)
{
    kgl_row_blocks_run(w.blocks, [&w, &x](int first, int last) {
        for (int i = first; i < last; i++)
            w.t[i] = x[i] * w.w[i];
    });
    const auto block = [&A, &w, &b](int first, int last) {
        const double *s = w.scale.elements, *u = w.t.elements;
        double high = 0.0;
        for (int i = first; i < last; i++) {
            double sum = 0.0;
            const double si = s[i];
            kgl_matrix_walk_stored(A, i, [&sum, si, s, u](int k, double v) {
                sum += ((si * v) * s[k]) * u[k];
            });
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
bool make_coarse(const KGL_Matrix &A, const int *labels, Work &w)
{
    KGL_Aggregates &ag = w.aggregates;
    /* The constants lie in the ranges kgl_aggregates_build takes. */
    if (!kgl_aggregates_build(A, labels, KGL_AGGREGATE_ROWS, KGL_AGGREGATE_RADIUS,
                              KGL_AGGREGATE_STRENGTH, ag))
        return false;
    const int nc = ag.count;
    for (int a = 0; a < nc; a++) {
        double top = 0.0;
        for (int m = ag.start[(size_t)a]; m < ag.start[(size_t)a + 1]; m++)
            top = std::fmax(top, w.w[ag.members[(size_t)m]]);
        for (int m = ag.start[(size_t)a]; m < ag.start[(size_t)a + 1]; m++)
            w.w[ag.members[(size_t)m]] /= top;
    }
    /* The lower triangle of Ac by columns: column I gathers row I's entries K >= I. */
    std::vector<long long> start((size_t)nc + 1, 0), index;
    std::vector<double> value, gather((size_t)nc, 0.0);
    std::vector<int> mark((size_t)nc, -1), taken;
    const double *s = w.scale.elements, *wt = w.w.elements;
    const int *of = ag.of.data();
    for (int I = 0; I < nc; I++) {
        taken.clear();
        for (int m = ag.start[(size_t)I]; m < ag.start[(size_t)I + 1]; m++) {
            const int i = ag.members[(size_t)m];
            const double si = s[i], wi = wt[i];
            kgl_matrix_walk_stored(A, i, [&](int k, double v) {
                const int K = of[k];
                if (K < I)
                    return;
                const double term = ((si * v) * s[k]) * (wi * wt[k]);
                if (mark[(size_t)K] != I) {
                    mark[(size_t)K] = I;
                    gather[(size_t)K] = term;
                    taken.push_back(K);
                } else {
                    gather[(size_t)K] += term;
                }
            });
        }
        for (int K : taken) {
            index.push_back(K);
            value.push_back(gather[(size_t)K]);
        }
        start[(size_t)I + 1] = (long long)index.size();
    }
    w.coarse.assign((size_t)nc, 0.0);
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

/* z = r + P Ac^-1 P' r; returns r . z. */
double precondition(Work &w)
{
    const KGL_Aggregates &ag = w.aggregates;
    const KGL_RowBlocks groups = kgl_row_blocks(ag.count, BLOCK_AGGREGATES);
    kgl_row_blocks_run(groups, [&w, &ag](int first, int last) {
        for (int a = first; a < last; a++) {
            double sum = 0.0;
            for (int m = ag.start[(size_t)a]; m < ag.start[(size_t)a + 1]; m++) {
                const int i = ag.members[(size_t)m];
                sum += w.w[i] * w.r[i];
            }
            w.coarse[(size_t)a] = sum;
        }
    });
    coarse_solve(w, w.coarse);
    return kgl_row_blocks_sum(w.blocks, w.sums, [&w, &ag](int first, int last) {
        double sum = 0.0;
        for (int i = first; i < last; i++) {
            const double zi = w.r[i] + w.w[i] * w.coarse[(size_t)ag.of[(size_t)i]];
            w.z[i] = zi;
            sum += w.r[i] * zi;
        }
        return sum;
    });
}

/* r /= top, y = 0. */
void start_steps(Work &w, double top)
{
    kgl_row_blocks_run(w.blocks, [&w, top](int first, int last) {
        for (int i = first; i < last; i++) {
            w.r[i] = w.r[i] / top;
            w.y[i] = 0.0;
            w.p[i] = 0.0;
        }
    });
}

/* q = (S A S) p, through t = S p; returns p . q. */
double product(const KGL_Matrix &A, Work &w)
{
    return kgl_row_blocks_sum(w.blocks, w.sums, [&A, &w](int first, int last) {
        const double *t = w.t.elements;
        double sum = 0.0;
        for (int i = first; i < last; i++) {
            double row = 0.0;
            kgl_matrix_walk_stored(A, i,
                                   [&row, t](int k, double v) { row += v * t[k]; });
            const double qi = w.scale[i] * row;
            w.q[i] = qi;
            sum += w.p[i] * qi;
        }
        return sum;
    });
}

/* y += alpha p, r -= alpha q. */
void update(Work &w, double alpha)
{
    kgl_row_blocks_run(w.blocks, [&w, alpha](int first, int last) {
        for (int i = first; i < last; i++) {
            w.y[i] = w.y[i] + alpha * w.p[i];
            w.r[i] = w.r[i] - alpha * w.q[i];
        }
    });
}

/* p = z + beta p, t = S p. */
void direction(Work &w, double beta)
{
    kgl_row_blocks_run(w.blocks, [&w, beta](int first, int last) {
        for (int i = first; i < last; i++) {
            const double pi = w.z[i] + beta * w.p[i];
            w.p[i] = pi;
            w.t[i] = w.scale[i] * pi;
        }
    });
}

/* The steps, until the preconditioned residual has fallen by
 * KGL_ERROR_ESTIMATE_REDUCTION or the budget is spent.  Sets steps; returns DONE,
 * UNSETTLED or NOT_POSITIVE; a NaN curvature or residual ends the steps as DONE with
 * not_a_number set. */
KGL_ErrorEstimateStatus run_steps(const KGL_Matrix &A, Work &w, int &steps)
{
    double rz = precondition(w);
    const double settled = rz * KGL_ERROR_ESTIMATE_REDUCTION * KGL_ERROR_ESTIMATE_REDUCTION;
    direction(w, 0.0);
    steps = 0;
    while (steps < KGL_ERROR_ESTIMATE_MAX_STEPS) {
        const double pq = product(A, w);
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

} // namespace

KGL_ErrorEstimate kgl_error_estimate(const KGL_Matrix &A, const KGL_Vector &b,
                                     const KGL_Vector &x, const int *labels, KGL_Vector &d)
{
    KGL_ErrorEstimate result{KGL_ERROR_ESTIMATE_DONE, -1, 0, 0, 0.0};
    const int n = b.count;
    Work w(n);
    const int bad = take_diagonal(A, w);
    if (bad >= 0) {
        result.status = KGL_ERROR_ESTIMATE_BAD_DIAGONAL;
        result.row = bad;
        return result;
    }
    const double top = scaled_residual(A, w, b, x);
    if (!std::isfinite(top) || top == 0.0) {
        /* Not finite: a value of A, b or x is not; the estimate is NaN. */
        const double e = top == 0.0 ? 0.0 : std::numeric_limits<double>::quiet_NaN();
        kgl_vector_resize(d, n);
        for (int i = 0; i < n; i++)
            d[i] = e;
        result.largest = n > 0 ? e : 0.0;
        return result;
    }
    if (!make_coarse(A, labels, w)) {
        result.status = KGL_ERROR_ESTIMATE_NOT_POSITIVE;
        return result;
    }
    result.coarse = w.aggregates.count;
    start_steps(w, top);
    result.status = run_steps(A, w, result.steps);
    if (result.status == KGL_ERROR_ESTIMATE_NOT_POSITIVE)
        return result;
    kgl_vector_resize(d, n);
    double largest = 0.0;
    for (int i = 0; i < n; i++) {
        d[i] = (w.scale[i] * top) * w.y[i];
        largest = higher(largest, std::fabs(d[i]));
    }
    if (w.not_a_number)
        largest = std::numeric_limits<double>::quiet_NaN();
    if (largest != largest)
        for (int i = 0; i < n; i++)
            d[i] = largest;
    result.largest = largest;
    return result;
}
