/*
 * kgl_fill_test.cpp -- fills (one value, pseudo-random, dense and sparse) and extremes of
 * vectors and matrices, including ties, NaN, unstored positions and empty objects.
 */
#include "kgl_fill.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "kgl_builders.h"

TEST(KglFill, OneValueFills)
{
    KGL_Vector v = kgl_vector_construct_size(4);
    kgl_vector_fill(2.5, v);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(2.5, v[i]);
    // Filling an empty vector writes nothing and allocates nothing.
    KGL_Vector empty = kgl_vector_construct();
    kgl_vector_fill(1.0, empty);
    EXPECT_EQ(0, empty.count);
    EXPECT_EQ(nullptr, empty.elements);

    KGL_IntegerVector iv = kgl_integer_vector_construct_size(3);
    kgl_integer_vector_fill(-1, iv);
    // Max and min both being -1 shows that every element was set.
    EXPECT_EQ(-1, kgl_integer_vector_max(iv));
    EXPECT_EQ(-1, kgl_integer_vector_min(iv));

    KGL_IntegerMatrix im = kgl_integer_matrix_construct_size(3, 2);
    kgl_integer_matrix_fill(-1, im);
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 2; j++)
            EXPECT_EQ(-1, kgl_integer_matrix_value(im, i, j));

    /* Sparse, 2 slots, nothing stored: columns 0 and 1 take the slots, the rest stay 0. */
    KGL_Matrix s = sparse(2, 4, 2);
    kgl_matrix_fill(7, s);
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ((std::vector<int>{0, 1}), row_columns(s, i));
        EXPECT_EQ(7, kgl_matrix_value(s, i, 1));
        // Column 3 got no slot, so it still reads as 0 rather than 7.
        EXPECT_EQ(0, kgl_matrix_value(s, i, 3));
    }
    /* With 0 a row keeps one zero slot for a column it did not hold. */
    KGL_Matrix z = sparse(1, 4, 3);
    z(0, 2) = 5;
    kgl_matrix_fill(0, z);
    // Column 2 stays stored with its value now 0, and column 3 takes one more slot.
    EXPECT_EQ((std::vector<int>{2, 3}), row_columns(z, 0));
    EXPECT_EQ(0, kgl_matrix_value(z, 0, 2));
}

namespace {
// The columns are listed in draw order so that the test can replay rand() against them one by one.
struct RandomCase {
    const char *name;
    int rows, cols, slots;
    std::vector<std::vector<int>> columns; /* per row, in the order the values are drawn */
};
} /* namespace */

// With s slots row i holds s - 1 columns: floor((s - 1) / 2) to its left, nearest first, then the
// rest from column i rightward, and any outside the matrix are dropped; with 5 slots row 2 draws
// columns 1, 0, 2, 3.
static const RandomCase kRandomCases[] = {
    {"3 slots: one left, one right", 4, 4, 3, {{0}, {0, 1}, {1, 2}, {2, 3}}},
    {"4 slots: one left, two right", 4, 4, 4, {{0, 1}, {0, 1, 2}, {1, 2, 3}, {2, 3}}},
    {"5 slots: two left nearest first, two right", 4, 5, 5,
     {{0, 1}, {0, 1, 2}, {1, 0, 2, 3}, {2, 1, 3, 4}}},
    {"1 slot: nothing", 2, 3, 1, {{}, {}}},
    {"more rows than columns: clipped at the last column", 5, 3, 3,
     {{0}, {0, 1}, {1, 2}, {2}, {}}},
};

TEST(KglFill, RandomFillOfSparseRowsAroundTheDiagonal)
{
    for (const RandomCase &c : kRandomCases) {
        SCOPED_TRACE(c.name);
        KGL_Matrix m = sparse(c.rows, c.cols, c.slots);
        // Seeding again with the same value before the replay makes rand() repeat the sequence the
        // fill consumed, so each stored value must equal the next draw.
        srand(11);
        kgl_matrix_fill_random(m);
        srand(11);
        for (int i = 0; i < c.rows; i++) {
            std::vector<int> sorted = c.columns[i];
            std::sort(sorted.begin(), sorted.end());
            std::vector<int> stored = row_columns(m, i);
            std::sort(stored.begin(), stored.end());
            EXPECT_EQ(sorted, stored) << "row " << i;
            for (int col : c.columns[i])
                EXPECT_EQ((double)rand(), kgl_matrix_value(m, i, col)) << "row " << i;
        }
    }
}

// Each fill takes one rand() per element in row-major order, and the four fills continue a single
// sequence in the order they are called.
TEST(KglFill, RandomFillOfDenseObjectsTakesRandInOrder)
{
    KGL_Matrix m = kgl_matrix_construct_size(2, 3);
    KGL_IntegerMatrix im = kgl_integer_matrix_construct_size(2, 2);
    KGL_Vector v = kgl_vector_construct_size(3);
    KGL_IntegerVector iv = kgl_integer_vector_construct_size(3);
    srand(5);
    kgl_matrix_fill_random(m);
    kgl_integer_matrix_fill_random(im);
    kgl_vector_fill_random(v);
    kgl_integer_vector_fill_random(iv);
    srand(5);
    for (int i = 0; i < 2; i++)
        for (int j = 0; j < 3; j++) {
            const double x = kgl_matrix_value(m, i, j);
            EXPECT_EQ((double)rand(), x);
            // Matrix values must be whole numbers in 0..RAND_MAX, a converted rand() result rather
            // than a scaled one.
            EXPECT_TRUE(x >= 0 && x <= RAND_MAX && x == std::floor(x));
        }
    for (int i = 0; i < 2; i++)
        for (int j = 0; j < 2; j++)
            EXPECT_EQ(rand(), kgl_integer_matrix_value(im, i, j));
    for (int i = 0; i < 3; i++)
        EXPECT_EQ((double)rand(), v[i]);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(rand(), iv[i]);
}

namespace {
// compute returns the tested extreme as a double so that integer and real results share one table.
struct ExtremeCase {
    const char *name;
    std::function<double()> compute;
    double expect;
};
} /* namespace */

// Empty inputs give 0; max skips a NaN while min returns the NaN at index 0; sparse and banded
// matrices count positions without storage as 0, so all-negative stored values still give a max of
// 0; row norms are Euclidean, row (3, 4) giving 5.
static const ExtremeCase kExtremeCases[] = {
    {"int max, tie", [] { return (double)kgl_integer_vector_max(ivec({3, 9, 9, -4})); }, 9},
    {"int min", [] { return (double)kgl_integer_vector_min(ivec({3, 9, 9, -4})); }, -4},
    {"int max abs", [] { return (double)kgl_integer_vector_max_abs(ivec({3, 9, -12})); }, 12},
    {"int min abs", [] { return (double)kgl_integer_vector_min_abs(ivec({3, -1, 2})); }, 1},
    {"int empty", [] { return (double)kgl_integer_vector_max(ivec({})); }, 0},
    {"max abs", [] { return kgl_vector_max_abs(vec({-5.0, 4.0})); }, 5},
    {"min abs", [] { return kgl_vector_min_abs(vec({-5.0, 4.0, -0.5})); }, 0.5},
    {"max skips NaN", [] { return kgl_vector_max(vec({1, kNaN, 3})); }, 3},
    {"min keeps NaN at 0", [] { return kgl_vector_min(vec({kNaN, -1})); }, kNaN},
    {"empty max", [] { return kgl_vector_max(vec({})); }, 0},
    {"empty min abs", [] { return kgl_vector_min_abs(vec({})); }, 0},
    {"column max", [] { return kgl_matrix_column_max(dense(2, 3, {9, 1, 2, 0, 3, 4}), 1); }, 3},
    {"column min", [] { return kgl_matrix_column_min(dense(2, 3, {9, 1, 2, 0, 3, 4}), 2); }, 2},
    {"column of empty", [] { return kgl_matrix_column_max(kgl_matrix_construct(), 0); }, 0},
    {"matrix max", [] { return kgl_matrix_max(dense(2, 2, {1, 7, -3, 2})); }, 7},
    {"matrix min", [] { return kgl_matrix_min(dense(2, 2, {1, 7, -3, 2})); }, -3},
    {"matrix max abs", [] { return kgl_matrix_max_abs(dense(2, 2, {1, 7, -9, 2})); }, 9},
    {"sparse max counts unstored 0",
     [] {
         KGL_Matrix s = sparse(2, 3, 2);
         s(0, 0) = -4;
         s(0, 1) = -2;
         s(1, 0) = -1;
         s(1, 2) = -3;
         return kgl_matrix_max(s);
     },
     0},
    {"banded min counts outside band as 0",
     [] {
         KGL_Matrix b = dense(1, 3, {0, 5, 0});
         kgl_matrix_compute_band(b);
         return kgl_matrix_min(b);
     },
     0},
    {"empty matrix", [] { return kgl_matrix_min(kgl_matrix_construct()); }, 0},
    {"max row norm", [] { return kgl_matrix_max_row_norm(dense(2, 2, {3, 4, 1, 0})); }, 5},
    {"min row norm", [] { return kgl_matrix_min_row_norm(dense(2, 2, {3, 4, 1, 0})); }, 1},
    {"row norm without rows", [] { return kgl_matrix_max_row_norm(kgl_matrix_construct()); }, 0},
    {"min row norm without rows", [] { return kgl_matrix_min_row_norm(kgl_matrix_construct()); }, 0},
    {"int matrix",
     [] {
         KGL_IntegerMatrix m = kgl_integer_matrix_construct_size(2, 2);
         m(0, 0) = 4;
         m(0, 1) = -8;
         m(1, 0) = 6;
         m(1, 1) = 1;
         // Three integer results packed into one number: max 6, min -8 and max abs 8 give 600 - 80
         // + 8.
         return (double)(kgl_integer_matrix_max(m) * 100 + kgl_integer_matrix_min(m) * 10 +
                         kgl_integer_matrix_max_abs(m));
     },
     600 - 80 + 8},
};

TEST(KglFill, Extremes)
{
    for (const ExtremeCase &c : kExtremeCases) {
        SCOPED_TRACE(c.name);
        const double got = c.compute();
        // NaN never compares equal, so a NaN expectation is checked with isnan instead.
        if (std::isnan(c.expect))
            EXPECT_TRUE(std::isnan(got)) << got;
        else
            EXPECT_EQ(c.expect, got);
    }
    /* A tie keeps the earlier element: -0 first stays -0. */
    EXPECT_TRUE(std::signbit(kgl_vector_max(vec({-0.0, 0.0}))));
    EXPECT_FALSE(std::signbit(kgl_vector_max(vec({0.0, -0.0}))));
}
