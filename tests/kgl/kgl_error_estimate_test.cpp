/*
 * kgl_error_estimate_test.cpp -- the error estimate: a known error is found on the
 * conduction system of a cube whatever the scale of the system, and on chains where
 * plain steps see it only slowly (a block held between layers of low conductivity, a
 * long weakly cooled body); an exactly zero residual gives 0 without a step; a diagonal
 * that is not positive and finite is named; a matrix that is not positive definite is
 * reported as such, never as exact; values that are not finite give a NaN estimate;
 * a plate of flat cells settles at once; on a chain of 600,000 rows the pieces stop
 * at the widest radius, below the grown one; an error that the coarse space cannot
 * hold ends at the budget as unsettled; the numbers do not depend on the worker
 * count; over the compressed rows a conjugate-gradient solve kept they are those of the
 * estimate's own copy, and over a view of A's stored zeros those of its non-zero view,
 * bit for bit; the view handed in holds no rows after.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "kgl_compressed_rows.h"
#include "kgl_error_estimate.h"
#include "kgl_iterative.h"
#include "kgl_laplacian.h"
#include "kgl_thread_pool.h"

namespace {

/* The estimate over a view of A's stored entries that it makes itself (an empty view
 * handed in), as the check makes one where the solve kept none. */
KGL_ErrorEstimate estimate(const KGL_Matrix &A, const KGL_Vector &b, const KGL_Vector &x,
                           const int *labels, KGL_Vector &d)
{
    KGL_CompressedRows rows;
    return kgl_error_estimate_over(A, rows, b, x, labels, d);
}

/* The exact answer T = x plus a smooth error of amplitude a. */
KGL_Vector off_by(const TetLaplacian &s, double a, std::vector<double> &error)
{
    const int n = s.b.count;
    KGL_Vector x(n);
    error.assign((size_t)n, 0.0);
    for (int i = 0; i < n; i++) {
        error[(size_t)i] = a * std::sin(3.0 * s.x_of[(size_t)i] + 0.001 * i);
        x[i] = s.x_of[(size_t)i] + error[(size_t)i];
    }
    return x;
}

TEST(KglErrorEstimate, FindsAKnownErrorAtEveryScale)
{
    /* 245 unknowns and a smooth error of 0.25: the steps stop once the preconditioned
     * residual has fallen by 1e-3, the estimate within 1e-2 of the error's size. */
    for (double scale : {1.0, 1e-300, 1e+300, 1e-200, 1e+200}) {
        SCOPED_TRACE(scale);
        const TetLaplacian s = tet_laplacian(6, scale);
        std::vector<double> error;
        const KGL_Vector x = off_by(s, 0.25, error);
        KGL_Vector d;
        const KGL_ErrorEstimate e = estimate(s.A, s.b, x, nullptr, d);
        ASSERT_EQ(KGL_ERROR_ESTIMATE_DONE, e.status);
        EXPECT_EQ(-1, e.row);
        EXPECT_GT(e.steps, 0);
        ASSERT_EQ(s.b.count, d.count);
        double largest = 0.0;
        for (int i = 0; i < d.count; i++) {
            EXPECT_NEAR(-error[(size_t)i], d[i], 2.5e-3) << i;
            largest = std::fmax(largest, std::fabs(d[i]));
        }
        EXPECT_EQ(largest, e.largest);
        EXPECT_NEAR(0.25, e.largest, 0.01);
    }
}

TEST(KglErrorEstimate, ExactlyZeroResidualTakesNoStep)
{
    TetLaplacian s = tet_laplacian(3, 1.0);
    s.b.zero();
    const KGL_Vector x(s.b.count);
    KGL_Vector d(2);
    d[0] = d[1] = 7.0;
    const KGL_ErrorEstimate e = estimate(s.A, s.b, x, nullptr, d);
    EXPECT_EQ(KGL_ERROR_ESTIMATE_DONE, e.status);
    EXPECT_EQ(0, e.steps);
    EXPECT_EQ(0.0, e.largest);
    ASSERT_EQ(s.b.count, d.count);
    for (int i = 0; i < d.count; i++)
        EXPECT_EQ(0.0, d[i]);
}

TEST(KglErrorEstimate, DiagonalThatIsNotPositiveAndFiniteIsNamed)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case { const char *name; double diagonal; };
    const Case cases[] = {{"zero", 0.0}, {"negative", -1.0}, {"not a number", nan},
                          {"infinite", inf}, {"negative zero", -0.0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TetLaplacian s = tet_laplacian(3, 1.0);
        s.A(5, 5) = c.diagonal;
        s.A(9, 9) = c.diagonal;
        const KGL_Vector x(s.b.count);
        KGL_Vector d(1);
        d[0] = 7.0;
        const KGL_ErrorEstimate e = estimate(s.A, s.b, x, nullptr, d);
        EXPECT_EQ(KGL_ERROR_ESTIMATE_BAD_DIAGONAL, e.status);
        EXPECT_EQ(5, e.row);
        ASSERT_EQ(1, d.count);
        EXPECT_EQ(7.0, d[0]);
    }
}

TEST(KglErrorEstimate, ValuesThatAreNotFiniteGiveNoFiniteEstimate)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case { const char *name; bool in_x; double value; };
    const Case cases[] = {{"x not a number", true, nan}, {"x infinite", true, inf},
                          {"b not a number", false, nan}, {"b infinite", false, -inf}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TetLaplacian s = tet_laplacian(3, 1.0);
        KGL_Vector x(s.b.count);
        (c.in_x ? x : s.b)[4] = c.value;
        KGL_Vector d;
        const KGL_ErrorEstimate e = estimate(s.A, s.b, x, nullptr, d);
        EXPECT_EQ(KGL_ERROR_ESTIMATE_DONE, e.status);
        EXPECT_TRUE(std::isnan(e.largest));
        ASSERT_EQ(s.b.count, d.count);
        EXPECT_TRUE(std::isnan(d[7]));
    }
}

TEST(KglErrorEstimate, OffDiagonalThatIsNotFiniteGivesANanEstimate)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (double value : {nan, inf, -inf}) {
        SCOPED_TRACE(value);
        TetLaplacian s = tet_laplacian(3, 1.0);
        int j = s.A.slot_columns[(long long)4 * s.A.bandwidth];
        for (int k = 0; j == 4; k++)
            j = s.A.slot_columns[(long long)4 * s.A.bandwidth + k];
        s.A(4, j) = value;
        /* x = 0 where the entry multiplies: 0 * inf and 0 * NaN still reach f. */
        const KGL_Vector x(s.b.count);
        KGL_Vector d;
        const KGL_ErrorEstimate e = estimate(s.A, s.b, x, nullptr, d);
        EXPECT_EQ(KGL_ERROR_ESTIMATE_DONE, e.status);
        EXPECT_TRUE(std::isnan(e.largest));
    }
}

/* A 2 x 2 sparse matrix. */
KGL_Matrix two_by_two(double a, double b, double c)
{
    KGL_Matrix A;
    kgl_matrix_set_sparse(A, 2);
    kgl_matrix_resize(A, 2, 2);
    A(0, 0) = a;
    A(0, 1) = b;
    A(1, 0) = b;
    A(1, 1) = c;
    return A;
}

TEST(KglErrorEstimate, MatrixThatIsNotPositiveDefiniteIsNeverExact)
{
    struct Case {
        const char *name;
        double a, b, c;
    };
    /* [[1, 2], [2, 1]] is positive on the constant coarse vector and negative along
     * (1, -1), where the error lies; [[1, -2], [-2, 1]] is negative on the coarse
     * vector itself. */
    const Case cases[] = {{"negative along the error", 1.0, 2.0, 1.0},
                          {"negative on the coarse space", 1.0, -2.0, 1.0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const KGL_Matrix A = two_by_two(c.a, c.b, c.c);
        KGL_Vector exact(2), x(2), b(2);
        exact[0] = 3.0;
        exact[1] = 5.0;
        b[0] = c.a * exact[0] + c.b * exact[1];
        b[1] = c.b * exact[0] + c.c * exact[1];
        x[0] = exact[0] + 1.0;
        x[1] = exact[1] - 1.0;
        KGL_Vector d(1);
        d[0] = 7.0;
        const KGL_ErrorEstimate e = estimate(A, b, x, nullptr, d);
        EXPECT_EQ(KGL_ERROR_ESTIMATE_NOT_POSITIVE, e.status);
        ASSERT_EQ(1, d.count);
        EXPECT_EQ(7.0, d[0]);
    }
}

/* The chain of n nodes of conductances g[i] between node i and i + 1, node 0 tied to a
 * held end by g_end and node n-1 cooled by h: the matrix, with one label per layer of
 * the conductances (label of a node: that of its stronger link). */
struct Chain {
    KGL_Matrix A;
    std::vector<int> labels;
};

Chain chain(const std::vector<double> &g, const std::vector<int> &layer, double g_end, double h)
{
    const int n = (int)g.size() + 1;
    Chain c;
    kgl_matrix_set_sparse(c.A, 3);
    kgl_matrix_resize(c.A, n, n);
    c.labels.assign((size_t)n, 0);
    c.A(0, 0) = g_end;
    c.A(n - 1, n - 1) = h;
    for (int i = 0; i + 1 < n; i++) {
        c.A(i, i) += g[(size_t)i];
        c.A(i + 1, i + 1) += g[(size_t)i];
        c.A(i, i + 1) = -g[(size_t)i];
        c.A(i + 1, i) = -g[(size_t)i];
    }
    for (int i = 0; i < n; i++) {
        const double left = i > 0 ? g[(size_t)i - 1] : 0.0;
        const double right = i + 1 < n ? g[(size_t)i] : 0.0;
        c.labels[(size_t)i] = layer[(size_t)(right >= left ? i : i - 1)];
    }
    return c;
}

TEST(KglErrorEstimate, FindsErrorsThatPlainStepsRemoveSlowly)
{
    struct Case {
        const char *name;
        Chain system;
        std::vector<double> error;
    };
    std::vector<Case> cases;
    {
        /* Layers of 30 links of 1, 1e-2, 1e3, 1e-2, 1: the block of 1e3 floats between
         * the two insulating layers, 5 K off. */
        const double k[5] = {1.0, 1e-2, 1e3, 1e-2, 1.0};
        std::vector<double> g;
        std::vector<int> layer;
        for (int l = 0; l < 5; l++)
            for (int i = 0; i < 30; i++) {
                g.push_back(k[l]);
                layer.push_back(l);
            }
        Case c{"block between insulating layers", chain(g, layer, 1.0, 1.0), {}};
        for (int i = 0; i <= 150; i++)
            c.error.push_back(i >= 60 && i <= 90 ? 5.0 : 0.0);
        cases.push_back(std::move(c));
    }
    {
        /* 10,000 links, held at one end, its smooth error a quarter sine of 2 K. */
        const std::vector<double> g(10000, 1.0);
        const std::vector<int> layer(10000, 0);
        Case c{"long body", chain(g, layer, 1.0, 1.0), {}};
        for (int i = 0; i <= 10000; i++)
            c.error.push_back(2.0 * std::sin(1.5707963267948966 * i / 10000.0));
        cases.push_back(std::move(c));
    }
    {
        /* 200 links cooled by 1e-6 of a link at its far end only: its level is 3 K off. */
        const std::vector<double> g(200, 1.0);
        const std::vector<int> layer(200, 0);
        Case c{"weakly cooled body", chain(g, layer, 0.0, 1e-6), {}};
        c.error.assign(201, 3.0);
        cases.push_back(std::move(c));
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int n = c.system.A.rows;
        KGL_Vector exact(n), b(n), x(n);
        for (int i = 0; i < n; i++)
            exact[i] = 300.0 + 0.01 * i;
        for (int i = 0; i < n; i++) {
            double sum = 0.0;
            for (int j = std::max(0, i - 1); j <= std::min(n - 1, i + 1); j++)
                sum += c.system.A(i, j) * exact[j];
            b[i] = sum;
            x[i] = exact[i] - c.error[(size_t)i];
        }
        KGL_Vector d;
        const KGL_ErrorEstimate e = estimate(c.system.A, b, x, c.system.labels.data(), d);
        ASSERT_EQ(KGL_ERROR_ESTIMATE_DONE, e.status);
        EXPECT_GT(e.coarse, 1);
        double worst = 0.0, largest = 0.0;
        for (int i = 0; i < n; i++) {
            worst = std::fmax(worst, std::fabs(d[i] - c.error[(size_t)i]));
            largest = std::fmax(largest, std::fabs(c.error[(size_t)i]));
        }
        EXPECT_LT(worst, 1e-2 * largest);
    }
}

/* A known error e on A: returns x = exact - e with b = A exact, exact 300 + 0.01 i. */
KGL_Vector off_by_error(const KGL_Matrix &A, const std::vector<double> &error, KGL_Vector &b)
{
    const int n = A.rows;
    KGL_Vector exact(n), x(n);
    kgl_vector_resize(b, n);
    for (int i = 0; i < n; i++)
        exact[i] = 300.0 + 0.01 * i;
    for (int i = 0; i < n; i++) {
        double sum = 0.0;
        kgl_matrix_walk_stored(A, i, [&sum, &exact](int k, double v) { sum += v * exact[k]; });
        b[i] = sum;
        x[i] = exact[i] - error[(size_t)i];
    }
    return x;
}

TEST(KglErrorEstimate, PiecesOfALongChainStopAtTheWidestRadius)
{
    /* 600,000 links in a row, held at one end, a smooth error of 2 K: the pieces aim at
     * n / 1,000 rows, and the radius grown with the cube root of that, 13, is capped at
     * 12 links.  A piece grows from its lowest free row, so it holds 13 rows: 46,153
     * pieces, the last 12 rows joining the piece before them (grown to 13: 14 rows,
     * 42,857 pieces). */
    const int links = 600000;
    const Chain c = chain(std::vector<double>((size_t)links, 1.0),
                          std::vector<int>((size_t)links, 0), 1.0, 1.0);
    const int n = links + 1;
    std::vector<double> error((size_t)n);
    for (int i = 0; i < n; i++)
        error[(size_t)i] = 2.0 * std::sin(1.5707963267948966 * i / links);
    KGL_Vector b;
    const KGL_Vector x = off_by_error(c.A, error, b);
    KGL_Vector d;
    const KGL_ErrorEstimate e = estimate(c.A, b, x, nullptr, d);
    ASSERT_EQ(KGL_ERROR_ESTIMATE_DONE, e.status);
    EXPECT_EQ(46153, e.coarse);
    EXPECT_GT(e.steps, 0);
    double worst = 0.0;
    for (int i = 0; i < n; i++)
        worst = std::fmax(worst, std::fabs(d[i] - error[(size_t)i]));
    EXPECT_LT(worst, 0.1);
}

TEST(KglErrorEstimate, PlateOfFlatCellsSettles)
{
    /* A plate of 40 x 40 x 4 cells of aspect 100 (7-point links 1 in the plane, 1e4
     * across), held on its edge x = 0: a smooth error in the plane of 1 K.  Pieces grown
     * over the weak links too left it unsettled after the budget; columns across the
     * plate find it in a few steps. */
    const int nx = 40, ny = 40, nz = 5, n = nx * ny * nz;
    KGL_Matrix A;
    kgl_matrix_set_sparse(A, 7);
    kgl_matrix_resize(A, n, n);
    std::vector<double> error((size_t)n);
    for (int k = 0; k < nz; k++)
        for (int j = 0; j < ny; j++)
            for (int i = 0; i < nx; i++) {
                const int row = i + nx * (j + ny * k), at[3] = {i, j, k};
                const int size[3] = {nx, ny, nz}, step[3] = {1, nx, nx * ny};
                const double weight[3] = {1.0, 1.0, 1e4};
                A(row, row) = i == 0 ? 2.0 : 0.0;
                for (int d = 0; d < 3; d++)
                    for (int side : {-1, 1})
                        if (at[d] + side >= 0 && at[d] + side < size[d]) {
                            A(row, row + side * step[d]) = -weight[d];
                            A(row, row) += weight[d];
                        }
                error[(size_t)row] = std::sin(0.04 * (i + 1)) * std::cos(0.05 * j);
            }
    KGL_Vector b;
    const KGL_Vector x = off_by_error(A, error, b);
    KGL_Vector d;
    const KGL_ErrorEstimate e = estimate(A, b, x, nullptr, d);
    ASSERT_EQ(KGL_ERROR_ESTIMATE_DONE, e.status);
    EXPECT_LE(e.steps, 10);
    double worst = 0.0;
    for (int i = 0; i < n; i++)
        worst = std::fmax(worst, std::fabs(d[i] - error[(size_t)i]));
    EXPECT_LT(worst, 1e-3);
}

TEST(KglErrorEstimate, ErrorTheCoarseSpaceCannotHoldEndsUnsettled)
{
    /* A chain of 20,000 rows with positive links (a_ii 2, a_i,i+1 +1, positive definite
     * through its ends): its slow errors alternate in sign from row to row, which no
     * piecewise constant coarse vector holds, so steps alone must find them and
     * KGL_ERROR_ESTIMATE_MAX_STEPS do not reach the reduction.  The error is such a one,
     * of 1 K: the sign alternating under a parabola over the chain. */
    const int n = 20000;
    KGL_Matrix A;
    kgl_matrix_set_sparse(A, 3);
    kgl_matrix_resize(A, n, n);
    std::vector<double> error((size_t)n);
    for (int i = 0; i < n; i++) {
        A(i, i) = (i == 0 || i == n - 1) ? 3.0 : 2.0;
        if (i + 1 < n) {
            A(i, i + 1) = 1.0;
            A(i + 1, i) = 1.0;
        }
        const double t = (double)i / (n - 1);
        error[(size_t)i] = (i % 2 ? -4.0 : 4.0) * t * (1.0 - t);
    }
    KGL_Vector b;
    const KGL_Vector x = off_by_error(A, error, b);
    KGL_Vector d;
    const KGL_ErrorEstimate e = estimate(A, b, x, nullptr, d);
    ASSERT_EQ(KGL_ERROR_ESTIMATE_UNSETTLED, e.status);
    EXPECT_EQ(KGL_ERROR_ESTIMATE_MAX_STEPS, e.steps);
    ASSERT_EQ(n, d.count);
    /* The last step's estimate is finite and falls short of the error. */
    EXPECT_TRUE(std::isfinite(e.largest));
    EXPECT_GT(e.largest, 0.0);
    EXPECT_LT(e.largest, 0.9);
}

TEST(KglErrorEstimate, SameNumbersForEveryWorkerCount)
{
    /* 8,379 unknowns: five blocks of rows. */
    const TetLaplacian s = tet_laplacian(20, 1.0);
    std::vector<double> error;
    const KGL_Vector x = off_by(s, 1.0, error);
    const int saved = kgl_thread_pool_threads();
    std::vector<double> first;
    int first_steps = 0;
    for (int threads : {1, 2, 3, 8}) {
        SCOPED_TRACE(threads);
        kgl_thread_pool_set_threads(threads);
        KGL_Vector d;
        const KGL_ErrorEstimate e = estimate(s.A, s.b, x, nullptr, d);
        const std::vector<double> got(d.elements, d.elements + d.count);
        if (first.empty()) {
            first = got;
            first_steps = e.steps;
            EXPECT_GT(e.steps, 0);
            EXPECT_GT(e.coarse, 1);
            continue;
        }
        EXPECT_EQ(first_steps, e.steps);
        EXPECT_TRUE(first == got);
    }
    kgl_thread_pool_set_threads(saved);
}

/* A plate of nx x ny x 4 rows of flat cells (7-point links 1 in the plane, 1e3 across),
 * cooled on its edge x = 0, whose links between the columns x = 3m and 3m + 1 at even y
 * are stored zeros (their slots stay, holding 0): the pieces are the columns, more than
 * the dense coarse factor takes, and the view of every stored entry links pieces that
 * the non-zero view does not. */
KGL_Matrix plate_with_stored_zeros(int nx, int ny)
{
    const int nz = 4, n = nx * ny * nz;
    KGL_Matrix A;
    kgl_matrix_set_sparse(A, 7);
    kgl_matrix_resize(A, n, n);
    for (int k = 0; k < nz; k++)
        for (int j = 0; j < ny; j++)
            for (int i = 0; i < nx; i++) {
                const int row = i + nx * (j + ny * k), at[3] = {i, j, k};
                const int size[3] = {nx, ny, nz}, step[3] = {1, nx, nx * ny};
                const double weight[3] = {1.0, 1.0, 1e3};
                A(row, row) = i == 0 ? 1.0 : 0.0;
                for (int d = 0; d < 3; d++)
                    for (int side : {-1, 1})
                        if (at[d] + side >= 0 && at[d] + side < size[d]) {
                            A(row, row + side * step[d]) = -weight[d];
                            A(row, row) += weight[d];
                        }
            }
    /* Zeroed once every slot is taken, so no later column takes their slots. */
    for (int row = 0; row + 1 < n; row++)
        if (row % nx % 3 == 0 && row / nx % ny % 2 == 0) {
            A(row, row + 1) = 0.0;
            A(row + 1, row) = 0.0;
            A(row, row) -= 1.0;
            A(row + 1, row + 1) -= 1.0;
        }
    return A;
}

TEST(KglErrorEstimate, StoredZerosChangeNoFigure)
{
    /* The entries of value 0 change no figure: over the view of every stored entry and
     * over the non-zero one, the estimate is the same bit for bit, at one worker and at
     * several. */
    const KGL_Matrix A = plate_with_stored_zeros(30, 30);
    std::vector<double> error((size_t)A.rows);
    for (int i = 0; i < A.rows; i++)
        error[(size_t)i] = std::sin(0.07 * (i % 30) + 0.3) * std::cos(0.05 * (i / 30 % 30));
    KGL_Vector b;
    const KGL_Vector x = off_by_error(A, error, b);
    const int saved = kgl_thread_pool_threads();
    for (int threads : {1, 3}) {
        SCOPED_TRACE(threads);
        kgl_thread_pool_set_threads(threads);
        KGL_CompressedRows all, nonzero;
        kgl_compressed_rows_build(A, all);
        kgl_compressed_rows_build_nonzero(A, nonzero);
        ASSERT_LT(nonzero.start[nonzero.rows], all.start[all.rows]);
        KGL_Vector over_all, over_nonzero;
        const KGL_ErrorEstimate a = kgl_error_estimate_over(A, all, b, x, nullptr, over_all);
        const KGL_ErrorEstimate z =
            kgl_error_estimate_over(A, nonzero, b, x, nullptr, over_nonzero);
        /* Scaled, the values are no longer A's: the views say they hold no rows. */
        EXPECT_EQ(0, all.rows);
        EXPECT_EQ(0, nonzero.rows);
        ASSERT_EQ(KGL_ERROR_ESTIMATE_DONE, a.status);
        EXPECT_GT(a.coarse, 256);
        EXPECT_GT(a.steps, 1);
        EXPECT_EQ(a.status, z.status);
        EXPECT_EQ(a.steps, z.steps);
        EXPECT_EQ(a.coarse, z.coarse);
        EXPECT_EQ(a.largest, z.largest);
        ASSERT_EQ(over_all.count, over_nonzero.count);
        for (int i = 0; i < over_all.count; i++)
            ASSERT_EQ(over_all[i], over_nonzero[i]) << i; /* bit for bit */
    }
    kgl_thread_pool_set_threads(saved);
}

TEST(KglErrorEstimate, RowsKeptFromTheSolveGiveTheSameNumbers)
{
    /* 8,379 unknowns, a solve stopped early so that an error is left.  The solve's rows
     * hold A's non-zero entries; the estimate over them, scaled in place, must give the
     * estimate of its own copy bit for bit, at one worker and at several. */
    const TetLaplacian s = tet_laplacian(20, 1.0);
    const int saved = kgl_thread_pool_threads();
    for (int threads : {1, 3}) {
        SCOPED_TRACE(threads);
        kgl_thread_pool_set_threads(threads);
        KGL_Preconditioner P;
        kgl_precond_set_type(P, KGL_PRECOND_POINT_JACOBI);
        kgl_precond_setup(P, s.A);
        KGL_IterativeSolver solver;
        kgl_iterative_solver_set_callback(solver, nullptr);
        kgl_iterative_solver_set_method(solver, KGL_SOLVER_CG);
        kgl_iterative_solver_set_limits(solver, 20, 0, 1e-30);
        solver.keep_rows = true;
        KGL_Vector x;
        kgl_iterative_solver_solve(solver, P, s.A, s.b, x);
        KGL_CompressedRows rows;
        ASSERT_TRUE(kgl_iterative_solver_take_rows(solver, rows));
        EXPECT_EQ(s.b.count, rows.rows);
        EXPECT_FALSE(kgl_iterative_solver_take_rows(solver, rows));
        kgl_precond_destroy(P);

        KGL_Vector own, kept;
        const KGL_ErrorEstimate a = estimate(s.A, s.b, x, nullptr, own);
        const KGL_ErrorEstimate b = kgl_error_estimate_over(s.A, rows, s.b, x, nullptr, kept);
        ASSERT_EQ(KGL_ERROR_ESTIMATE_DONE, a.status);
        EXPECT_GT(a.largest, 0.0);
        EXPECT_EQ(a.status, b.status);
        EXPECT_EQ(a.steps, b.steps);
        EXPECT_EQ(a.largest, b.largest);
        ASSERT_EQ(own.count, kept.count);
        EXPECT_TRUE(std::equal(own.elements, own.elements + own.count, kept.elements));
    }
    kgl_thread_pool_set_threads(saved);
}

} // namespace
