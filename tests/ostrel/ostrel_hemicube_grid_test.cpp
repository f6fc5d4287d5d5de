/*
 * ostrel_hemicube_grid_test.cpp -- the viewer's hemicube grid: layout and sample points,
 * delta form factors that sum to 1 and split between top and sides as the analytic
 * view factors do, their symmetries, resets, odd resolutions and refused ones.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "ostrel_hemicube_grid.h"

namespace {

double face_sum(const KGL_HemicubeGrid &g, int f)
{
    double sum = 0.0;
    for (int i = 0; i < g.factor[f].rows; i++)
        for (int j = 0; j < g.factor[f].cols; j++)
            sum += g.factor[f](i, j);
    return sum;
}

bool all_labels_and_depths_cleared(const KGL_HemicubeGrid &g)
{
    for (int f = 0; f < KGL_HEMICUBE_FACES; f++)
        for (int i = 0; i < g.label[f].rows; i++)
            for (int j = 0; j < g.label[f].cols; j++)
                if (g.label[f](i, j) != -1 || g.depth[f](i, j) != -1.0)
                    return false;
    return true;
}

/* The view factor from a point to the top face of the unit hemicube above it: four
 * 1 x 1 rectangles at height 1 with a corner over the point. */
double analytic_top_factor()
{
    const double pi = 3.141592653589793;
    const double corner = (1.0 / (2.0 * pi)) * 2.0 * (1.0 / std::sqrt(2.0)) *
                          std::atan(1.0 / std::sqrt(2.0));
    return 4.0 * corner;
}

} /* namespace */

TEST(OstrelHemicubeGrid, ConstructedLayout)
{
    std::unique_ptr<KGL_HemicubeGrid> g(new KGL_HemicubeGrid);
    EXPECT_EQ(g->resolution, 300);
    EXPECT_EQ(g->factor[0].rows, 300);
    EXPECT_EQ(g->factor[0].cols, 300);
    for (int f = 1; f < KGL_HEMICUBE_FACES; f++) {
        EXPECT_EQ(g->label[f].rows, 300);
        EXPECT_EQ(g->label[f].cols, 150);
        EXPECT_EQ(g->x[f].cols, 150);
    }
    EXPECT_EQ(g->x[0](0, 0), -1.0);
    EXPECT_EQ(g->y[0](0, 0), -1.0);
    EXPECT_EQ(g->x[0](299, 299), 149.0 / 150.0);
    EXPECT_EQ(g->y[0](299, 299), 149.0 / 150.0);
    for (int i = 0; i < 300; i += 37)
        for (int j = 0; j < 300; j += 41)
            EXPECT_EQ(g->z[0](i, j), 1.0);
    /* The side faces in order y = -1, y = +1, x = -1, x = +1; height k / h. */
    EXPECT_EQ(g->y[1](10, 5), -1.0);
    EXPECT_EQ(g->x[1](10, 5), (10.0 - 150.0) / 150.0);
    EXPECT_EQ(g->y[2](10, 5), 1.0);
    EXPECT_EQ(g->x[3](10, 5), -1.0);
    EXPECT_EQ(g->y[3](10, 5), (10.0 - 150.0) / 150.0);
    EXPECT_EQ(g->x[4](10, 5), 1.0);
    EXPECT_EQ(g->z[4](10, 75), 0.5);
    EXPECT_TRUE(all_labels_and_depths_cleared(*g));
    for (int r = 0; r < 3; r++) {
        EXPECT_EQ(g->eye[r], 0.0);
        for (int c = 0; c < 3; c++)
            EXPECT_EQ(g->frame(r, c), r == c ? 1.0 : 0.0);
    }
}

namespace {

struct FactorCase {
    const char *name;
    int n;
};

} // namespace

static const FactorCase kFactorCases[] = {
    {"smallest", 2}, {"small even", 8}, {"small odd", 9}, {"default", 300}, {"odd", 301},
};

TEST(OstrelHemicubeGrid, FactorsSumToOneWithTheirSymmetries)
{
    std::unique_ptr<KGL_HemicubeGrid> g(new KGL_HemicubeGrid);
    for (const FactorCase &c : kFactorCases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(kgl_hemicube_grid_set_resolution(*g, c.n));
        const int n = c.n, h = n / 2;
        double total = 0.0;
        for (int f = 0; f < KGL_HEMICUBE_FACES; f++)
            total += face_sum(*g, f);
        EXPECT_NEAR(total, 1.0, 1e-12);
        double top_max = 0.0;
        for (int i = 0; i < n; i++) {
            for (int j = 0; j < n; j++) {
                EXPECT_EQ(g->factor[0](i, j), g->factor[0](j, i));
                top_max = std::max(top_max, g->factor[0](i, j));
                EXPECT_GT(g->factor[0](i, j), 0.0);
            }
            EXPECT_EQ(g->factor[1](i, 0), 0.0); /* on the horizon */
            for (int k = 0; k < h; k++)
                for (int f = 2; f < KGL_HEMICUBE_FACES; f++)
                    EXPECT_EQ(g->factor[f](i, k), g->factor[1](i, k));
        }
        EXPECT_EQ(top_max, g->factor[0](h, h)); /* straight above the eye */
        EXPECT_EQ(g->x[0](n - 1, 0), n % 2 == 1 ? 1.0 : (double)(h - 1) / h);
    }
}

TEST(OstrelHemicubeGrid, FactorsMatchTheAnalyticSplit)
{
    /* The top face must take the share of a unit square at height 1 (about 0.554), the
     * sides a quarter of the rest each; low-corner sampling leans by about a cell. */
    std::unique_ptr<KGL_HemicubeGrid> g(new KGL_HemicubeGrid);
    const double top = analytic_top_factor();
    EXPECT_NEAR(top, 0.5541, 1e-4);
    EXPECT_NEAR(face_sum(*g, 0), top, 0.002);
    for (int f = 1; f < KGL_HEMICUBE_FACES; f++)
        EXPECT_NEAR(face_sum(*g, f), (1.0 - top) / 4.0, 0.001);
}

TEST(OstrelHemicubeGrid, ResetsAndRefusals)
{
    std::unique_ptr<KGL_HemicubeGrid> g(new KGL_HemicubeGrid);
    ASSERT_TRUE(kgl_hemicube_grid_set_resolution(*g, 6));
    const double factor = g->factor[0](1, 2);
    g->label[0](1, 2) = 4;
    g->label[3](2, 1) = 7;
    g->depth[2](0, 0) = 2.5;
    g->frame(0, 1) = 0.5;
    g->eye[2] = 3.0;

    kgl_hemicube_grid_clear_labels(*g);
    EXPECT_EQ(g->label[0](1, 2), -1);
    EXPECT_EQ(g->label[3](2, 1), -1);
    EXPECT_EQ(g->depth[2](0, 0), 2.5);
    kgl_hemicube_grid_clear_depths(*g);
    EXPECT_EQ(g->depth[2](0, 0), -1.0);
    EXPECT_EQ(g->frame(0, 1), 0.5);

    g->label[0](1, 2) = 4;
    ASSERT_TRUE(kgl_hemicube_grid_set_resolution(*g, 6)); /* same size: a full reset */
    EXPECT_EQ(g->factor[0](1, 2), factor);
    EXPECT_TRUE(all_labels_and_depths_cleared(*g));
    EXPECT_EQ(g->frame(0, 1), 0.0);
    EXPECT_EQ(g->eye[2], 0.0);

    for (int n : {1, 0, -4}) {
        SCOPED_TRACE(n);
        EXPECT_FALSE(kgl_hemicube_grid_set_resolution(*g, n));
        EXPECT_EQ(g->resolution, 6);
        EXPECT_EQ(g->factor[0].rows, 6);
        EXPECT_EQ(g->factor[0](1, 2), factor);
    }
}
