/*
 * kgl_aggregates_test.cpp -- aggregates of a system's rows: every row in exactly one,
 * each connected, within one label and of about the target size, the pieces that ran
 * out of rows far below it joined to a neighbour of their label; a chain of a million
 * rows is cut by count or radius and walked without recursion; pieces follow strong links
 * only (a column across a grid of flat cells, never across a link of high contrast) and
 * rows without one as before; values outside the ranges give false and no aggregates;
 * the build over the error estimate's scaled compressed rows gives the pieces of the
 * rule read over A's slots (literal_aggregates, the reference); the coarse matrix is
 * that of a walk piece by piece, bit for bit, stored zeros adding nothing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "kgl_aggregates.h"
#include "kgl_compressed_rows.h"
#include "kgl_laplacian.h"

namespace {

/* Rows of each aggregate reach one another through non-zero entries inside it. */
bool connected(const KGL_Matrix &A, const KGL_Aggregates &ag, int a)
{
    const int first = ag.members[(size_t)ag.start[(size_t)a]];
    std::vector<int> seen{first}, queue{first};
    for (size_t head = 0; head < queue.size(); head++) {
        const int i = queue[head];
        for (int m = ag.start[(size_t)a]; m < ag.start[(size_t)a + 1]; m++) {
            const int j = ag.members[(size_t)m];
            bool known = false;
            for (int s : seen)
                known = known || s == j;
            if (!known && A(i, j) != 0.0) {
                seen.push_back(j);
                queue.push_back(j);
            }
        }
    }
    return (int)seen.size() == ag.start[(size_t)a + 1] - ag.start[(size_t)a];
}

/* view becomes A's compressed rows (its non-zero entries only, when nonzero) with the
 * scaled entries (S_i a_ij) S_j, S_i = 1 / sqrt(a_ii), as the error estimate forms them. */
void scaled_rows(const KGL_Matrix &A, bool nonzero, KGL_CompressedRows &view)
{
    if (nonzero)
        kgl_compressed_rows_build_nonzero(A, view);
    else
        kgl_compressed_rows_build(A, view);
    std::vector<double> s((size_t)A.rows);
    for (int i = 0; i < A.rows; i++)
        s[(size_t)i] = 1.0 / std::sqrt(A(i, i));
    for (int i = 0; i < A.rows; i++)
        for (long long k = view.start[i]; k < view.start[i + 1]; k++)
            view.values[k] = (s[(size_t)i] * view.values[k]) * s[(size_t)view.columns[k]];
}

/* The aggregates of A over its scaled rows, as the error estimate builds them. */
bool built(const KGL_Matrix &A, const int *labels, int target, int radius, double strength,
           KGL_Aggregates &out)
{
    KGL_CompressedRows view;
    scaled_rows(A, false, view);
    return kgl_aggregates_build_scaled(view, labels, target, radius, strength, out);
}

/* The aggregates as the plain reading of their rule over A's slots: the links a piece
 * may follow from row i, the strength measured as (|a_ij| / sqrt|a_ii|) / sqrt|a_jj|. */
std::vector<int> literal_links(const KGL_Matrix &A, double strength, int i,
                               const std::vector<char> &strong)
{
    std::vector<int> links;
    kgl_matrix_walk_stored(A, i, [&](int j, double v) {
        if (j == i || v == 0.0)
            return;
        const double ratio = (std::fabs(v) / std::sqrt(std::fabs(A(i, i)))) /
                             std::sqrt(std::fabs(A(j, j)));
        if (strength == 0.0 || (strong[(size_t)i] ? ratio >= strength : !strong[(size_t)j]))
            links.push_back(j);
    });
    return links;
}

/* Breadth-first pieces from the lowest free row, each stopped by the first link that
 * would pass target rows or radius links; the pieces that ran out of rows below a
 * quarter of target join the first neighbour of their label that did not; numbered in
 * the order of their lowest row. */
void literal_aggregates(const KGL_Matrix &A, const int *labels, int target, int radius,
                        double strength, KGL_Aggregates &out)
{
    const int n = A.rows;
    const auto label = [labels](int i) { return labels ? labels[i] : 0; };
    std::vector<char> strong((size_t)n, 0);
    for (int i = 0; i < n; i++)
        kgl_matrix_walk_stored(A, i, [&](int j, double v) {
            if (j != i && v != 0.0 &&
                (std::fabs(v) / std::sqrt(std::fabs(A(i, i)))) / std::sqrt(std::fabs(A(j, j))) >=
                    strength)
                strong[(size_t)i] = 1;
        });
    std::vector<int> of((size_t)n, -1);
    std::vector<char> fragment;
    for (int seed = 0; seed < n; seed++) {
        if (of[(size_t)seed] != -1)
            continue;
        const int id = (int)fragment.size();
        std::vector<int> queue{seed}, depth{0};
        of[(size_t)seed] = id;
        bool limited = false;
        for (size_t head = 0; head < queue.size() && !limited; head++)
            for (int j : literal_links(A, strength, queue[head], strong)) {
                if (of[(size_t)j] != -1 || label(j) != label(seed))
                    continue;
                if ((int)queue.size() >= target || depth[head] + 1 > radius) {
                    limited = true;
                    break;
                }
                of[(size_t)j] = id;
                queue.push_back(j);
                depth.push_back(depth[head] + 1);
            }
        fragment.push_back(!limited && (int)queue.size() < target / 4);
    }
    std::vector<int> into(fragment.size());
    for (size_t a = 0; a < into.size(); a++)
        into[a] = (int)a;
    for (int i = 0; i < n; i++) {
        const int a = of[(size_t)i];
        if (fragment[(size_t)a] && into[(size_t)a] == a)
            for (int j : literal_links(A, strength, i, strong))
                if (into[(size_t)a] == a && !fragment[(size_t)of[(size_t)j]] &&
                    label(j) == label(i))
                    into[(size_t)a] = of[(size_t)j];
    }
    std::vector<int> number(fragment.size(), -1);
    out = KGL_Aggregates();
    for (int i = 0; i < n; i++) {
        int &k = number[(size_t)into[(size_t)of[(size_t)i]]];
        if (k == -1)
            k = out.count++;
        out.of.push_back(k);
    }
    out.start.assign(1, 0);
    for (int a = 0; a < out.count; a++) {
        for (int i = 0; i < n; i++)
            if (out.of[(size_t)i] == a)
                out.members.push_back(i);
        out.start.push_back((int)out.members.size());
    }
}

TEST(KglAggregates, PiecesAreConnectedWithinOneLabelAndNearTheTarget)
{
    /* 9 x 9 x 9 cells: 648 rows; labels split the cube at x = 0.5, and a third label
     * holds one lone row. */
    const TetLaplacian s = tet_laplacian(9, 1.0);
    const int n = s.A.rows;
    struct Case {
        const char *name;
        bool labelled;
    };
    for (const Case &c : {Case{"one label", false}, Case{"two materials and a lone row", true}}) {
        SCOPED_TRACE(c.name);
        std::vector<int> labels((size_t)n);
        for (int i = 0; i < n; i++)
            labels[(size_t)i] = s.x_of[(size_t)i] < 0.5 ? 0 : 1;
        labels[100] = 2;
        KGL_Aggregates ag;
        ASSERT_TRUE(built(s.A, c.labelled ? labels.data() : nullptr, 60, 100,
                                         KGL_AGGREGATE_STRENGTH, ag));
        ASSERT_EQ((size_t)n, ag.of.size());
        ASSERT_EQ((size_t)n, ag.members.size());
        ASSERT_EQ((size_t)ag.count + 1, ag.start.size());
        EXPECT_GE(ag.count, n / 120);
        EXPECT_LE(ag.count, n / 15);
        for (int a = 0; a < ag.count; a++) {
            SCOPED_TRACE(a);
            const int size = ag.start[(size_t)a + 1] - ag.start[(size_t)a];
            ASSERT_GT(size, 0);
            const int first = ag.members[(size_t)ag.start[(size_t)a]];
            for (int m = ag.start[(size_t)a]; m < ag.start[(size_t)a + 1]; m++) {
                const int i = ag.members[(size_t)m];
                EXPECT_EQ(a, ag.of[(size_t)i]);
                if (m > ag.start[(size_t)a]) {
                    EXPECT_LT(ag.members[(size_t)m - 1], i);
                }
                if (c.labelled) {
                    EXPECT_EQ(labels[(size_t)first], labels[(size_t)i]);
                }
            }
            EXPECT_TRUE(connected(s.A, ag, a));
            /* Only the lone row stays below a quarter of the target. */
            if (!(c.labelled && first == 100)) {
                EXPECT_GE(size, 15);
            }
            EXPECT_LE(size, 2 * 60);
        }
        if (c.labelled) {
            EXPECT_EQ(1, ag.start[(size_t)ag.of[100] + 1] - ag.start[(size_t)ag.of[100]]);
        }
    }
}

TEST(KglAggregates, ChainOfAMillionRows)
{
    const int n = 1000000;
    KGL_Matrix A;
    kgl_matrix_set_sparse(A, 3);
    kgl_matrix_resize(A, n, n);
    for (int i = 0; i < n; i++) {
        A(i, i) = 2.0;
        if (i > 0)
            A(i, i - 1) = -1.0;
        if (i + 1 < n)
            A(i, i + 1) = -1.0;
    }
    /* Grown from the lowest free row, a piece reaches radius rows on: pieces of 125 rows
     * by the count, of 9 by a radius of 8; the last 1,000,000 mod 9 = 1 row ran out of
     * rows and joins the piece before it. */
    struct Case { const char *name; int target, radius, rows; };
    for (const Case &c : {Case{"count", 125, 1000, 125}, Case{"radius", 125, 8, 9}}) {
        SCOPED_TRACE(c.name);
        KGL_Aggregates ag;
        ASSERT_TRUE(built(A, nullptr, c.target, c.radius, KGL_AGGREGATE_STRENGTH,
                                         ag));
        EXPECT_EQ(n / c.rows, ag.count);
        for (int i = 0; i < n; i += 977)
            EXPECT_EQ(i / c.rows, ag.of[(size_t)i]);
        EXPECT_EQ(ag.count - 1, ag.of[(size_t)n - 1]);
    }
}

/* The 7-point matrix of an nx x ny x nz grid: link weights wx, wy, wz, a diagonal of the
 * links' sum plus extra; rows numbered x fastest. */
KGL_Matrix grid(int nx, int ny, int nz, double wx, double wy, double wz, double extra)
{
    const int n = nx * ny * nz;
    KGL_Matrix A;
    kgl_matrix_set_sparse(A, 7);
    kgl_matrix_resize(A, n, n);
    const int step[3] = {1, nx, nx * ny};
    const double weight[3] = {wx, wy, wz};
    for (int k = 0; k < nz; k++)
        for (int j = 0; j < ny; j++)
            for (int i = 0; i < nx; i++) {
                const int at[3] = {i, j, k}, size[3] = {nx, ny, nz};
                const int row = i + nx * (j + ny * k);
                A(row, row) = extra;
                for (int d = 0; d < 3; d++)
                    for (int side : {-1, 1}) {
                        if (at[d] + side < 0 || at[d] + side >= size[d])
                            continue;
                        A(row, row + side * step[d]) = -weight[d];
                        A(row, row) += weight[d];
                    }
            }
    return A;
}

TEST(KglAggregates, PiecesFollowStrongLinksOnly)
{
    /* 10 x 10 x 5 rows.  Flat cells: the z links 1e4 times the others; each piece is one
     * z column.  A diagonal raised 1e4 times above its links (a short transient step)
     * leaves no strong link: the pieces are those of strength 0.  Equal links: all
     * strong, the pieces those of strength 0 too. */
    const int nx = 10, ny = 10, nz = 5, n = nx * ny * nz;
    struct Case {
        const char *name;
        double wz, extra;
        bool columns;
    };
    static const Case kCases[] = {
        {"flat cells", 1e4, 0.0, true},
        {"raised diagonal", 1.0, 1e4, false},
        {"equal links", 1.0, 0.0, false},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        const KGL_Matrix A = grid(nx, ny, nz, 1.0, 1.0, c.wz, c.extra);
        KGL_Aggregates strong, every;
        ASSERT_TRUE(built(A, nullptr, 125, 8, KGL_AGGREGATE_STRENGTH, strong));
        ASSERT_TRUE(built(A, nullptr, 125, 8, 0.0, every));
        ASSERT_EQ((size_t)n, strong.of.size());
        if (!c.columns) {
            EXPECT_EQ(every.count, strong.count);
            EXPECT_TRUE(every.of == strong.of);
            continue;
        }
        EXPECT_EQ(nx * ny, strong.count);
        for (int i = 0; i < n; i++)
            EXPECT_EQ(strong.of[(size_t)(i % (nx * ny))], strong.of[(size_t)i]) << i;
        EXPECT_LT(every.count, nx * ny / 4);
    }
}

TEST(KglAggregates, NoPieceCrossesALinkOfHighContrast)
{
    /* A chain of 100 rows whose link 49-50 is 1e-6 of the others, one label: the pieces
     * of either side stay on it. */
    const int n = 100;
    KGL_Matrix A;
    kgl_matrix_set_sparse(A, 3);
    kgl_matrix_resize(A, n, n);
    for (int i = 0; i + 1 < n; i++) {
        const double g = i == 49 ? 1e-6 : 1.0;
        A(i, i + 1) = -g;
        A(i + 1, i) = -g;
        A(i, i) += g;
        A(i + 1, i + 1) += g;
    }
    A(0, 0) += 1.0;
    KGL_Aggregates ag;
    ASSERT_TRUE(built(A, nullptr, 125, 100, KGL_AGGREGATE_STRENGTH, ag));
    EXPECT_EQ(2, ag.count);
    EXPECT_EQ(ag.of[0], ag.of[49]);
    EXPECT_EQ(ag.of[50], ag.of[99]);
    EXPECT_NE(ag.of[49], ag.of[50]);
}

TEST(KglAggregates, ScaledRowsGiveThePiecesOfTheSlots)
{
    /* The pieces over the scaled rows are those of the rule read over A's slots
     * (literal_aggregates), piece for piece, on matrices where the strong links, the rows
     * without one, the stored zeros and the labels each decide pieces; every strength
     * and label choice, over the full and the non-zero views. */
    const TetLaplacian cube = tet_laplacian(9, 1.0);
    std::vector<int> labels((size_t)cube.A.rows);
    for (int i = 0; i < cube.A.rows; i++)
        labels[(size_t)i] = cube.x_of[(size_t)i] < 0.5 ? 0 : 1;
    labels[100] = 2;
    /* Flat cells whose left half has its diagonal raised 1e4 times: rows with strong links
     * beside rows with none. */
    KGL_Matrix half = grid(12, 10, 5, 1.0, 1.0, 1e4, 0.0);
    for (int i = 0; i < half.rows; i++)
        if (i % 12 < 6)
            half(i, i) += 1e8;
    /* Stored zero links: a grid of flat cells with every fifth row's x links set to 0
     * (their slots stay, holding 0). */
    KGL_Matrix zeros = grid(10, 10, 5, 1.0, 30.0, 1e3, 1.0);
    for (int i = 0; i + 1 < zeros.rows; i += 5) {
        zeros(i, i + 1) = 0.0;
        zeros(i + 1, i) = 0.0;
    }
    /* A dense chain, links alternating in strength by 1e3. */
    const int dense_rows = 40;
    KGL_Matrix dense;
    kgl_matrix_resize(dense, dense_rows, dense_rows);
    for (int i = 0; i + 1 < dense_rows; i++) {
        const double g = i % 3 == 0 ? 1e-3 : 1.0;
        dense(i, i + 1) = -g;
        dense(i + 1, i) = -g;
        dense(i, i) += g;
        dense(i + 1, i + 1) += g;
    }
    dense(0, 0) += 1.0;
    struct Case {
        const char *name;
        const KGL_Matrix *A;
        const int *labels;
        int target, radius;
    };
    const Case cases[] = {
        {"cube", &cube.A, nullptr, 125, 8},
        {"cube, two materials and a lone row", &cube.A, labels.data(), 60, 100},
        {"flat cells, half raised", &half, nullptr, 125, 8},
        {"stored zero links", &zeros, nullptr, 40, 3},
        {"dense chain", &dense, nullptr, 7, 100},
    };
    static const double kStrengths[] = {0.0, KGL_AGGREGATE_STRENGTH, 0.3, 1.0};
    for (const Case &c : cases)
        for (bool nonzero : {false, true})
            for (double strength : kStrengths) {
                SCOPED_TRACE(::testing::Message() << c.name << (nonzero ? ", non-zero view" : "")
                                                  << ", strength " << strength);
                KGL_CompressedRows view;
                scaled_rows(*c.A, nonzero, view);
                KGL_Aggregates slots, scaled;
                literal_aggregates(*c.A, c.labels, c.target, c.radius, strength, slots);
                ASSERT_TRUE(kgl_aggregates_build_scaled(view, c.labels, c.target, c.radius,
                                                        strength, scaled));
                EXPECT_GT(slots.count, 1);
                EXPECT_EQ(slots.count, scaled.count);
                EXPECT_TRUE(slots.of == scaled.of);
                EXPECT_TRUE(slots.start == scaled.start);
                EXPECT_TRUE(slots.members == scaled.members);
            }
}

/* The coarse matrix as the plain reading of its rule: piece by piece, member by member,
 * each link's term (an entry of value 0 is none) added to the sum of its piece, found by
 * a search. */
void literal_coarse_lower(const KGL_CompressedRows &view, const KGL_Aggregates &ag,
                          const double *weight, std::vector<long long> &start,
                          std::vector<long long> &index, std::vector<double> &value)
{
    start.assign(1, 0);
    index.clear();
    value.clear();
    for (int I = 0; I < ag.count; I++) {
        const size_t first = index.size();
        for (int m = ag.start[(size_t)I]; m < ag.start[(size_t)I + 1]; m++) {
            const int i = ag.members[(size_t)m];
            for (long long e = view.start[i]; e < view.start[i + 1]; e++) {
                const int k = view.columns[e];
                const long long K = ag.of[(size_t)k];
                if (K < I || view.values[e] == 0.0)
                    continue;
                const double term = view.values[e] * (weight[i] * weight[k]);
                size_t at = first;
                while (at < index.size() && index[at] != K)
                    at++;
                if (at == index.size()) {
                    index.push_back(K);
                    value.push_back(term);
                } else {
                    value[at] += term;
                }
            }
        }
        start.push_back((long long)index.size());
    }
}

TEST(KglAggregates, CoarseMatrixEqualsAPieceByPieceWalk)
{
    /* Bit for bit and in the same order, on pieces whose rows lie far apart in the row
     * order (two materials interleaved, a lone row) and on flat cells, with weights that
     * make every term inexact, and on a piece linked to many; over a view with stored
     * zeros, the matrix of the view without them. */
    const TetLaplacian cube = tet_laplacian(9, 1.0);
    std::vector<int> stripes((size_t)cube.A.rows);
    for (int i = 0; i < cube.A.rows; i++)
        stripes[(size_t)i] = (int)(cube.x_of[(size_t)i] * 9.0 + 0.5) % 2;
    stripes[100] = 2;
    const KGL_Matrix flat = grid(12, 10, 5, 1.0, 1.0, 1e4, 0.0);
    /* Flat cells whose every fifth row's x links are stored zeros, pieces of 5 rows:
     * some pieces are linked by those zeros alone. */
    KGL_Matrix zeros = grid(10, 10, 5, 1.0, 30.0, 1e3, 1.0);
    for (int i = 0; i + 1 < zeros.rows; i += 5) {
        zeros(i, i + 1) = 0.0;
        zeros(i + 1, i) = 0.0;
    }
    /* A dense star of 300 rows about row 150, one label a row: the centre's piece links
     * to 149 pieces above it, each piece below it to the centre's. */
    const int star_rows = 300;
    KGL_Matrix star;
    kgl_matrix_resize(star, star_rows, star_rows);
    std::vector<int> own_label((size_t)star_rows);
    for (int i = 0; i < star_rows; i++) {
        own_label[(size_t)i] = i;
        star(i, i) = 2.0;
        if (i != 150) {
            star(i, 150) = -1.0 / star_rows;
            star(150, i) = -1.0 / star_rows;
        }
    }
    struct Case {
        const char *name;
        const KGL_Matrix *A;
        const int *labels;
        int target, radius;
        double strength;
        bool stored; /* over the view of every stored entry */
    };
    const Case cases[] = {
        {"cube, every link", &cube.A, nullptr, 125, 8, 0.0, false},
        {"cube, striped materials", &cube.A, stripes.data(), 30, 4, KGL_AGGREGATE_STRENGTH,
         false},
        {"flat cells, strong links", &flat, nullptr, 40, 8, KGL_AGGREGATE_STRENGTH, false},
        {"one piece", &cube.A, nullptr, 100000, 100, 0.0, false},
        {"stored zero links", &zeros, nullptr, 5, 8, KGL_AGGREGATE_STRENGTH, true},
        {"star, a piece a row", &star, own_label.data(), 125, 8, 0.0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KGL_CompressedRows view;
        scaled_rows(*c.A, !c.stored, view);
        KGL_Aggregates ag;
        ASSERT_TRUE(kgl_aggregates_build_scaled(view, c.labels, c.target, c.radius, c.strength,
                                                ag));
        std::vector<double> weight((size_t)view.rows);
        for (int i = 0; i < view.rows; i++)
            weight[(size_t)i] = 1.0 / (1.0 + 0.37 * (i % 7));
        std::vector<long long> start, index, literal_start, literal_index;
        std::vector<double> value, literal_value;
        kgl_aggregates_coarse_lower(view, ag, weight.data(), start, index, value);
        literal_coarse_lower(view, ag, weight.data(), literal_start, literal_index,
                             literal_value);
        EXPECT_EQ(literal_start, start);
        EXPECT_EQ(literal_index, index);
        EXPECT_TRUE(literal_value == value); /* == on doubles: bit for bit */
        EXPECT_GE(index.size(), (size_t)ag.count);
        if (!c.stored)
            continue;
        KGL_CompressedRows nonzero;
        scaled_rows(*c.A, true, nonzero);
        ASSERT_LT(nonzero.start[nonzero.rows], view.start[view.rows]);
        std::vector<long long> nonzero_start, nonzero_index;
        std::vector<double> nonzero_value;
        kgl_aggregates_coarse_lower(nonzero, ag, weight.data(), nonzero_start, nonzero_index,
                                    nonzero_value);
        EXPECT_EQ(nonzero_start, start);
        EXPECT_EQ(nonzero_index, index);
        EXPECT_TRUE(nonzero_value == value);
    }
}

TEST(KglAggregates, ValuesOutsideTheRangesGiveNoAggregates)
{
    const TetLaplacian s = tet_laplacian(3, 1.0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char *name;
        int target, radius;
        double strength;
        bool built;
    };
    static const Case kCases[] = {
        {"negative target", -5, 8, 0.02, false},
        {"target 0", 0, 8, 0.02, false},
        {"lowest target", 1, 8, 0.02, true},
        {"largest target", std::numeric_limits<int>::max(), 8, 0.02, true},
        {"negative radius", 125, -1, 0.02, false},
        {"radius 0", 125, 0, 0.02, true},
        {"negative strength", 125, 8, -0.5, false},
        {"strength above 1", 125, 8, 1.5, false},
        {"strength not a number", 125, 8, nan, false},
        {"strength 1", 125, 8, 1.0, true},
    };
    KGL_CompressedRows view;
    scaled_rows(s.A, false, view);
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        KGL_Aggregates ag;
        ASSERT_TRUE(kgl_aggregates_build_scaled(view, nullptr, 125, 8, 0.02, ag));
        EXPECT_EQ(c.built,
                  kgl_aggregates_build_scaled(view, nullptr, c.target, c.radius, c.strength, ag));
        if (c.built) {
            EXPECT_EQ((size_t)s.A.rows, ag.of.size());
            EXPECT_GT(ag.count, 0);
        } else {
            EXPECT_EQ(0, ag.count);
            EXPECT_TRUE(ag.of.empty());
            EXPECT_TRUE(ag.start.empty());
            EXPECT_TRUE(ag.members.empty());
        }
    }
}

} // namespace
