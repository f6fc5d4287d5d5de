/*
 * kgl_aggregates_test.cpp -- aggregates of a system's rows: every row in exactly one,
 * each connected, within one label and of about the target size, the pieces that ran
 * out of rows far below it joined to a neighbour of their label; a chain of a million
 * rows is cut by count or radius and walked without recursion.
 */
#include <gtest/gtest.h>

#include <vector>

#include "kgl_aggregates.h"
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
        kgl_aggregates_build(s.A, c.labelled ? labels.data() : nullptr, 60, 100, ag);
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
        kgl_aggregates_build(A, nullptr, c.target, c.radius, ag);
        EXPECT_EQ(n / c.rows, ag.count);
        for (int i = 0; i < n; i += 977)
            EXPECT_EQ(i / c.rows, ag.of[(size_t)i]);
        EXPECT_EQ(ag.count - 1, ag.of[(size_t)n - 1]);
    }
}

} // namespace
