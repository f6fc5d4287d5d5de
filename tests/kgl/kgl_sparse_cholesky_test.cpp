/*
 * kgl_sparse_cholesky_test.cpp -- the kept Cholesky factor: repeated solves with one
 * factor match the system, rows given in any order, on a chain and on a solid; a matrix
 * that is not positive definite gives no factor.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kgl_laplacian.h"
#include "kgl_sparse_cholesky.h"

namespace {

/* The lower triangle of the tridiagonal n x n matrix of 2.5 and -1 in compressed
 * columns, each column's rows given in descending order. */
struct Lower {
    std::vector<long long> start, index;
    std::vector<double> value;
};

Lower tridiagonal(int n, double diagonal)
{
    Lower l;
    l.start.push_back(0);
    for (int j = 0; j < n; j++) {
        if (j + 1 < n) {
            l.index.push_back(j + 1);
            l.value.push_back(-1.0);
        }
        l.index.push_back(j);
        l.value.push_back(diagonal);
        l.start.push_back((long long)l.index.size());
    }
    return l;
}

TEST(KglSparseCholesky, SolvesRepeatedlyWithOneFactor)
{
    const int n = 500;
    const Lower l = tridiagonal(n, 2.5);
    KGL_SparseCholesky *f = kgl_sparse_cholesky_factor(n, l.start.data(), l.index.data(),
                                                       l.value.data());
    ASSERT_NE(nullptr, f);
    for (int round = 0; round < 3; round++) {
        SCOPED_TRACE(round);
        std::vector<double> x((size_t)n), b((size_t)n);
        for (int i = 0; i < n; i++)
            x[(size_t)i] = std::sin(0.01 * i * (round + 1));
        for (int i = 0; i < n; i++)
            b[(size_t)i] = 2.5 * x[(size_t)i] - (i > 0 ? x[(size_t)i - 1] : 0.0) -
                           (i + 1 < n ? x[(size_t)i + 1] : 0.0);
        /* In place: b becomes the solution. */
        kgl_sparse_cholesky_solve(f, b.data(), b.data());
        for (int i = 0; i < n; i++)
            EXPECT_NEAR(x[(size_t)i], b[(size_t)i], 1e-12) << i;
    }
    kgl_sparse_cholesky_free(f);
    kgl_sparse_cholesky_free(nullptr);
}

TEST(KglSparseCholesky, MatrixThatIsNotPositiveDefiniteGivesNoFactor)
{
    /* Diagonal 1.5 against links of -1: the smallest eigenvalue is 1.5 - 2 cos(pi/21). */
    for (double diagonal : {1.5, 0.0, -2.5}) {
        SCOPED_TRACE(diagonal);
        const Lower l = tridiagonal(20, diagonal);
        EXPECT_EQ(nullptr, kgl_sparse_cholesky_factor(20, l.start.data(), l.index.data(),
                                                      l.value.data()));
    }
}

/* The lower triangle of the conduction system of a cube (kgl_laplacian.h), its diagonal
 * shifted by shift: a system that the library factorises by supernodes. */
Lower cube_lower(int cells, double shift)
{
    const TetLaplacian t = tet_laplacian(cells, 1.0);
    Lower l;
    l.start.push_back(0);
    for (int j = 0; j < t.A.rows; j++) {
        kgl_matrix_walk_stored(t.A, j, [&](int i, double v) {
            if (i >= j && v != 0.0) {
                l.index.push_back(i);
                l.value.push_back(i == j ? v + shift : v);
            }
        });
        l.start.push_back((long long)l.index.size());
    }
    return l;
}

TEST(KglSparseCholesky, SolidsFactoriseAndIndefiniteOnesDoNot)
{
    /* 18 x 18 x 18 cells: 5,491 rows. */
    const int cells = 18;
    const Lower l = cube_lower(cells, 0.0);
    const int n = (int)l.start.size() - 1;
    KGL_SparseCholesky *f = kgl_sparse_cholesky_factor(n, l.start.data(), l.index.data(),
                                                       l.value.data());
    ASSERT_NE(nullptr, f);
    std::vector<double> x((size_t)n), b((size_t)n, 0.0);
    for (int i = 0; i < n; i++)
        x[(size_t)i] = std::cos(0.003 * i);
    for (int j = 0; j < n; j++)
        for (long long k = l.start[(size_t)j]; k < l.start[(size_t)j + 1]; k++) {
            const long long i = l.index[(size_t)k];
            b[(size_t)i] += l.value[(size_t)k] * x[(size_t)j];
            if (i != j)
                b[(size_t)j] += l.value[(size_t)k] * x[(size_t)i];
        }
    kgl_sparse_cholesky_solve(f, b.data(), b.data());
    for (int i = 0; i < n; i++)
        EXPECT_NEAR(x[(size_t)i], b[(size_t)i], 1e-8) << i;
    kgl_sparse_cholesky_free(f);
    /* Shifted below its smallest eigenvalue (some 1e-2 of the diagonal's scale). */
    const Lower shifted = cube_lower(cells, -0.5);
    EXPECT_EQ(nullptr, kgl_sparse_cholesky_factor(n, shifted.start.data(), shifted.index.data(),
                                                  shifted.value.data()));
}

} // namespace
