/*
 * kgl_error_estimate.cpp -- the error estimate of an approximate solution by conjugate
 * gradient steps on the Jacobi-scaled correction equation.
 *
 * Why this estimate: the backward error ||b - A x|| / (||A|| ||x|| + ||b||) that the
 * solvers stop on says little about the error of x: a field of some hundred kelvin
 * carries its offset in ||x||, the stiffest rows carry ||A||, and the error can be the
 * condition number times the backward error, which for long or high-contrast bodies is
 * 1e5 and more.  The correction equation A d = b - A x has the error itself as its
 * solution, and conjugate gradient from 0 approaches it from below in the energy norm.
 * Scaling by S = diag(A)^-1/2 makes the diagonal 1 and every entry at most about 1 in
 * magnitude whatever the units; dividing f by its largest entry keeps y of moderate
 * size; d = (S fmax) y multiplies two numbers of the size of the error per unit of y.
 */
#include "kgl_error_estimate.h"

#include <cmath>
#include <vector>

#include "kgl_compressed_rows.h"
#include "kgl_thread_pool.h"

namespace {

/* Rows per block of the sums; the block sums are added in block order. */
const int BLOCK_ROWS = 2048;

/* The scaled residual of the correction equation counts as exactly solved below this
 * share of its start. */
const double SOLVED_SHARE = 1e-15;

struct Work {
    int n;
    int blocks;
    KGL_CompressedRows view;  /* S A S */
    KGL_Vector scale;         /* S_i; from the steps on S_i times the largest |f| */
    KGL_Vector y, r, p, q;
    std::vector<double> sums; /* one partial sum per block */
    std::vector<double> highs; /* one partial maximum per block */
    std::vector<int> marks;   /* one flag or row per block */

    explicit Work(int rows)
        : n(rows), blocks((rows + BLOCK_ROWS - 1) / BLOCK_ROWS), scale(rows), y(rows),
          r(rows), p(rows), q(rows), sums((size_t)blocks, 0.0), highs((size_t)blocks, 0.0),
          marks((size_t)blocks, 0)
    {
    }
};

void block_rows(const Work &w, int b, int &first, int &last)
{
    first = b * BLOCK_ROWS;
    last = first + BLOCK_ROWS < w.n ? first + BLOCK_ROWS : w.n;
}

double total(const std::vector<double> &sums)
{
    double t = 0.0;
    for (double s : sums)
        t += s;
    return t;
}

/* The larger of two magnitudes; a NaN wins. */
inline double higher(double high, double v)
{
    return (v > high || v != v) ? v : high;
}

double highest(const std::vector<double> &highs)
{
    double h = 0.0;
    for (double v : highs)
        h = higher(h, v);
    return h;
}

/* S from the diagonal of the view, and the square roots of the diagonal in q.  Returns
 * the first row whose diagonal is not positive and finite, -1 when there is none. */
int take_diagonal(Work &w)
{
    kgl_thread_pool_run(w.blocks, [&w](int b, int) {
        int first, last;
        block_rows(w, b, first, last);
        int bad = -1;
        for (int i = first; i < last; i++) {
            double a = 0.0;
            for (long long k = w.view.start[i]; k < w.view.start[i + 1]; k++)
                if (w.view.columns[k] == i)
                    a = w.view.values[k];
            const double root = std::sqrt(a);
            if (!(a > 0.0 && std::isfinite(a) && root > 0.0)) {
                if (bad < 0)
                    bad = i;
                continue;
            }
            w.q[i] = root;
            w.scale[i] = 1.0 / root;
        }
        w.marks[(size_t)b] = bad;
    });
    for (int bad : w.marks)
        if (bad >= 0)
            return bad;
    return -1;
}

/* The view becomes S A S, entry by entry (S_i a_ij) S_j, so that neither product leaves
 * the range of doubles where the scaled entry lies in it. */
void scale_view(Work &w)
{
    kgl_thread_pool_run(w.blocks, [&w](int b, int) {
        int first, last;
        block_rows(w, b, first, last);
        bool plain = true;
        for (int i = first; i < last; i++)
            for (long long k = w.view.start[i]; k < w.view.start[i + 1]; k++) {
                const double v = (w.scale[i] * w.view.values[k]) * w.scale[w.view.columns[k]];
                w.view.values[k] = v;
                plain = plain && v != 0.0 && std::isfinite(v);
            }
        w.marks[(size_t)b] = plain;
    });
    for (int plain : w.marks)
        w.view.plain = w.view.plain && plain;
}

/* f = S (b - A x) = S b - (S A S)(S^-1 x) into r; returns the largest |f_i| (NaN when
 * one is not a number). */
double scaled_residual(Work &w, const KGL_Vector &b, const KGL_Vector &x)
{
    kgl_thread_pool_run(w.blocks, [&w, &x](int b, int) {
        int first, last;
        block_rows(w, b, first, last);
        for (int i = first; i < last; i++)
            w.p[i] = x[i] * w.q[i];
    });
    kgl_thread_pool_run(w.blocks, [&w, &b](int blk, int) {
        int first, last;
        block_rows(w, blk, first, last);
        kgl_compressed_rows_mul_rows(w.view, w.p.elements, w.q.elements, nullptr, first, last);
        double high = 0.0;
        for (int i = first; i < last; i++) {
            w.r[i] = w.scale[i] * b[i] - w.q[i];
            high = higher(high, std::fabs(w.r[i]));
        }
        w.highs[(size_t)blk] = high;
    });
    return highest(w.highs);
}

/* r /= top, scale *= top, p = r, y = 0; returns r . r. */
double start_steps(Work &w, double top)
{
    kgl_thread_pool_run(w.blocks, [&w, top](int b, int) {
        int first, last;
        block_rows(w, b, first, last);
        double sum = 0.0;
        for (int i = first; i < last; i++) {
            const double ri = w.r[i] / top;
            w.r[i] = ri;
            w.p[i] = ri;
            w.y[i] = 0.0;
            w.scale[i] = w.scale[i] * top;
            sum += ri * ri;
        }
        w.sums[(size_t)b] = sum;
    });
    return total(w.sums);
}

/* q = (S A S) p; returns p . q. */
double product(Work &w)
{
    kgl_thread_pool_run(w.blocks, [&w](int b, int) {
        int first, last;
        block_rows(w, b, first, last);
        w.sums[(size_t)b] = kgl_compressed_rows_mul_rows(w.view, w.p.elements, w.q.elements,
                                                         w.p.elements, first, last);
    });
    return total(w.sums);
}

/* y += alpha p, r -= alpha q; returns r . r, and in largest max |scale_i y_i|. */
double update(Work &w, double alpha, double &largest)
{
    kgl_thread_pool_run(w.blocks, [&w, alpha](int b, int) {
        int first, last;
        block_rows(w, b, first, last);
        double sum = 0.0, high = 0.0;
        for (int i = first; i < last; i++) {
            w.y[i] = w.y[i] + alpha * w.p[i];
            const double ri = w.r[i] - alpha * w.q[i];
            w.r[i] = ri;
            sum += ri * ri;
            high = higher(high, std::fabs(w.scale[i] * w.y[i]));
        }
        w.sums[(size_t)b] = sum;
        w.highs[(size_t)b] = high;
    });
    largest = highest(w.highs);
    return total(w.sums);
}

/* p = r + beta p. */
void direction(Work &w, double beta)
{
    kgl_thread_pool_run(w.blocks, [&w, beta](int b, int) {
        int first, last;
        block_rows(w, b, first, last);
        for (int i = first; i < last; i++)
            w.p[i] = w.r[i] + beta * w.p[i];
    });
}

/* The steps: at least KGL_ERROR_ESTIMATE_STEPS, then on while the largest |d| moves by
 * more than KGL_ERROR_ESTIMATE_CHANGE of itself.  Returns the steps taken. */
int run_steps(Work &w, double rr, double &largest)
{
    const double solved = rr * SOLVED_SHARE * SOLVED_SHARE;
    int steps = 0;
    largest = 0.0;
    while (steps < KGL_ERROR_ESTIMATE_MAX_STEPS) {
        const double pq = product(w);
        /* S A S is not positive along p (or p . q is not finite): nothing sound is left
         * to add. */
        if (!(pq > 0.0) || !std::isfinite(pq))
            break;
        const double previous = largest;
        const double next = update(w, rr / pq, largest);
        steps++;
        if (!(next > solved))
            break;
        const bool moving = std::fabs(largest - previous) > KGL_ERROR_ESTIMATE_CHANGE * largest;
        if (steps >= KGL_ERROR_ESTIMATE_STEPS && !moving)
            break;
        direction(w, next / rr);
        rr = next;
    }
    return steps;
}

} // namespace

KGL_ErrorEstimate kgl_error_estimate(const KGL_Matrix &A, const KGL_Vector &b,
                                     const KGL_Vector &x, KGL_Vector &d)
{
    KGL_ErrorEstimate result{KGL_ERROR_ESTIMATE_DONE, -1, 0, 0.0};
    const int n = b.count;
    Work w(n);
    kgl_compressed_rows_build_nonzero(A, w.view);
    const int bad = take_diagonal(w);
    if (bad >= 0) {
        result.status = KGL_ERROR_ESTIMATE_BAD_DIAGONAL;
        result.row = bad;
        return result;
    }
    scale_view(w);
    const double top = scaled_residual(w, b, x);
    kgl_vector_resize(d, n);
    if (!std::isfinite(top)) {
        for (int i = 0; i < n; i++)
            d[i] = top;
        result.largest = top;
        return result;
    }
    if (top == 0.0) {
        for (int i = 0; i < n; i++)
            d[i] = 0.0;
        return result;
    }
    result.steps = run_steps(w, start_steps(w, top), result.largest);
    for (int i = 0; i < n; i++)
        d[i] = w.scale[i] * w.y[i];
    return result;
}
