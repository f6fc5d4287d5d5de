/*
 * kgl_error_estimate_test.cpp -- the error estimate on the conduction system of a cube:
 * a known error is found whatever the scale of the system, an exactly zero residual
 * gives 0 without a step, a diagonal that is not positive and finite is named, values
 * that are not finite give a non-finite estimate, and the numbers do not depend on the
 * worker count.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "kgl_error_estimate.h"
#include "kgl_laplacian.h"
#include "kgl_thread_pool.h"

namespace {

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
    /* 245 unknowns and a smooth error: the steps stop once the largest |d| has settled,
     * a few parts in 1e7 short of the error itself. */
    for (double scale : {1.0, 1e-300, 1e+300, 1e-200, 1e+200}) {
        SCOPED_TRACE(scale);
        const TetLaplacian s = tet_laplacian(6, scale);
        std::vector<double> error;
        const KGL_Vector x = off_by(s, 0.25, error);
        KGL_Vector d;
        const KGL_ErrorEstimate e = kgl_error_estimate(s.A, s.b, x, d);
        ASSERT_EQ(KGL_ERROR_ESTIMATE_DONE, e.status);
        EXPECT_EQ(-1, e.row);
        EXPECT_GT(e.steps, 0);
        ASSERT_EQ(s.b.count, d.count);
        double largest = 0.0;
        for (int i = 0; i < d.count; i++) {
            EXPECT_NEAR(-error[(size_t)i], d[i], 1e-6) << i;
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
    const KGL_ErrorEstimate e = kgl_error_estimate(s.A, s.b, x, d);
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
        const KGL_ErrorEstimate e = kgl_error_estimate(s.A, s.b, x, d);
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
        const KGL_ErrorEstimate e = kgl_error_estimate(s.A, s.b, x, d);
        EXPECT_EQ(KGL_ERROR_ESTIMATE_DONE, e.status);
        EXPECT_FALSE(std::isfinite(e.largest));
        EXPECT_FALSE(e.largest <= 1.0);
    }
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
        const KGL_ErrorEstimate e = kgl_error_estimate(s.A, s.b, x, d);
        const std::vector<double> got(d.elements, d.elements + d.count);
        if (first.empty()) {
            first = got;
            first_steps = e.steps;
            EXPECT_GE(e.steps, KGL_ERROR_ESTIMATE_STEPS);
            continue;
        }
        EXPECT_EQ(first_steps, e.steps);
        EXPECT_TRUE(first == got);
    }
    kgl_thread_pool_set_threads(saved);
}

} // namespace
