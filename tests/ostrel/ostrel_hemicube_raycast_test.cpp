/*
 * ostrel_hemicube_raycast_test.cpp -- placing the viewer's hemicube grid, the direction
 * classification table, drawing against a literal renderer that tests every cell of
 * every face, the depth and tie rules, the culling of patches facing away and of facets
 * below the horizon, a large facet close above the eye, and the per-label sums.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "kfl_mesh_builders.h"
#include "kgl_fill.h"
#include "kgl_geometry.h"
#include "ostrel_hemicube_raycast.h"

namespace {

KGL_Point pt(double x, double y, double z)
{
    KGL_Point p;
    p.x = x;
    p.y = y;
    p.z = z;
    return p;
}

/* A facet group of the triangles (three points each). */
KGL_FacetGroup group_of(const std::vector<std::vector<KGL_Point>> &triangles)
{
    KGL_FacetGroup g;
    kgl_facet_group_resize(g, (int)triangles.size());
    for (size_t t = 0; t < triangles.size(); t++)
        for (const KGL_Point &p : triangles[t])
            kgl_facet_append_point(g.facets[t], p);
    return g;
}

/* A receiver at the origin with normal +z: local coordinates equal global ones. */
KGL_FacetGroup origin_receiver()
{
    return group_of({{pt(-1, -1, 0), pt(2, -1, 0), pt(-1, 2, 0)}});
}

/* The square [x0, x1] x [y0, y1] at height z as two triangles whose normal points down
 * (towards an eye below it). */
KGL_FacetGroup square_facing_down(double x0, double x1, double y0, double y1, double z)
{
    return group_of({{pt(x0, y0, z), pt(x1, y1, z), pt(x1, y0, z)},
                     {pt(x0, y0, z), pt(x0, y1, z), pt(x1, y1, z)}});
}

std::unique_ptr<KGL_HemicubeGrid> placed_grid(int n, const KGL_FacetGroup &receiver)
{
    std::unique_ptr<KGL_HemicubeGrid> g(new KGL_HemicubeGrid);
    EXPECT_TRUE(kgl_hemicube_grid_set_resolution(*g, n));
    kgl_hemicube_grid_place(*g, receiver);
    return g;
}

/* The drawing rule applied to every cell of every face, written out from the
 * geometry routines alone. */
void literal_render(KGL_HemicubeGrid &g, int label, const KGL_FacetGroup &e)
{
    KGL_Point normal, centroid;
    for (int f = 0; f < e.count; f++) {
        const KGL_Facet &facet = e.facets[f];
        normal = kgl_point_add(normal, facet.has_normal ? facet.normal : kgl_facet_normal(facet));
        centroid = kgl_point_add(centroid, kgl_facet_centroid(facet));
    }
    normal = kgl_point_scale(1.0 / e.count, normal);
    centroid = kgl_point_scale(1.0 / e.count, centroid);
    const KGL_Point eye = pt(g.eye[0], g.eye[1], g.eye[2]);
    const KGL_Point D = kgl_point_sub(eye, centroid);
    if (!(kgl_point_angle(D, normal) < 1.5707963267948966))
        return;
    const double distance = std::sqrt(kgl_point_dot(D, D));
    for (int f = 0; f < e.count; f++) {
        KGL_Point T[3];
        for (int v = 0; v < 3; v++) {
            const KGL_Point d = kgl_point_sub(e.facets[f].points[v], eye);
            double r[3];
            for (int row = 0; row < 3; row++)
                r[row] = g.frame(row, 0) * d.x + g.frame(row, 1) * d.y + g.frame(row, 2) * d.z;
            T[v] = pt(r[1], r[2], r[0]);
        }
        if (!(T[0].z >= 0 || T[1].z >= 0 || T[2].z >= 0))
            continue;
        for (int face = 0; face < KGL_HEMICUBE_FACES; face++)
            for (int i = 0; i < g.label[face].rows; i++)
                for (int c = 0; c < g.label[face].cols; c++) {
                    if (!(distance < g.depth[face](i, c) || g.label[face](i, c) == -1))
                        continue;
                    const KGL_Point s = pt(g.x[face](i, c), g.y[face](i, c), g.z[face](i, c));
                    KGL_Point at;
                    double t = 0;
                    if (kgl_line_triangle_plane_intersection(KGL_Point(), s, T, at, t) &&
                        (face == 0 ? t >= 0 : t > 0) && kgl_point_in_polygon(at, T, 3)) {
                        g.label[face](i, c) = label;
                        g.depth[face](i, c) = distance;
                    }
                }
    }
}

int labelled_cells(const KGL_HemicubeGrid &g, int face, int label)
{
    int count = 0;
    for (int i = 0; i < g.label[face].rows; i++)
        for (int c = 0; c < g.label[face].cols; c++)
            count += g.label[face](i, c) == label;
    return count;
}

} /* namespace */

TEST(OstrelHemicubeRender, PlaceSetsEyeAndFrame)
{
    /* A receiver of two triangles in the plane x = 3 facing -x. */
    const KGL_FacetGroup r = group_of({{pt(3, 0, 0), pt(3, 0, 1), pt(3, 1, 0)},
                                       {pt(3, 1, 0), pt(3, 0, 1), pt(3, 1, 1)}});
    std::unique_ptr<KGL_HemicubeGrid> g = placed_grid(4, r);
    EXPECT_NEAR(g->eye[0], 3.0, 1e-15);
    EXPECT_NEAR(g->eye[1], 0.5, 1e-15);
    EXPECT_NEAR(g->eye[2], 0.5, 1e-15);
    EXPECT_NEAR(g->frame(0, 0), -1.0, 1e-15);
    EXPECT_NEAR(g->frame(0, 1), 0.0, 1e-15);
    EXPECT_NEAR(g->frame(0, 2), 0.0, 1e-15);
    /* The rows are orthonormal and right-handed. */
    for (int a = 0; a < 3; a++)
        for (int b = 0; b < 3; b++) {
            double dot = 0;
            for (int k = 0; k < 3; k++)
                dot += g->frame(a, k) * g->frame(b, k);
            EXPECT_NEAR(dot, a == b ? 1.0 : 0.0, 1e-14);
        }
    /* Normals that cancel leave the identity frame. */
    std::unique_ptr<KGL_HemicubeGrid> flat = placed_grid(
        4, group_of({{pt(0, 0, 1), pt(1, 0, 1), pt(0, 1, 1)},
                     {pt(0, 0, 1), pt(0, 1, 1), pt(1, 0, 1)}}));
    for (int a = 0; a < 3; a++)
        for (int b = 0; b < 3; b++)
            EXPECT_EQ(flat->frame(a, b), a == b ? 1.0 : 0.0);
}

namespace {

struct ClassifyCase {
    const char *name;
    KGL_Point v[3];
    int bits;
};

} // namespace

static const ClassifyCase kClassifyCases[] = {
    {"straight up: sides parallel", {{0, 0, 1}, {0.1, 0, 1}, {0, 0.1, 1}}, 1},
    {"steep towards +x: top and x = +1", {{1.9, 0, 1}, {1.9, 0, 1}, {1.9, 0, 1}}, 1 | 256},
    {"top window bound included", {{2, 0, 1}, {2, 0, 1}, {2, 0, 1}}, 1 | 256},
    {"just past the top window", {{2.1, 0, 1}, {2.1, 0, 1}, {2.1, 0, 1}}, 256},
    {"low towards -y", {{0, -3, 1}, {0, -3, 1}, {0, -3, 1}}, 2},
    {"low towards +y", {{0, 3, 1}, {0, 3, 1}, {0, 3, 1}}, 4},
    {"low towards -x", {{-3, 0, 1}, {-3, 0, 1}, {-3, 0, 1}}, 16},
    {"on the horizon: z = 0 included", {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}}, 256},
    {"below the horizon", {{1, 0, -0.1}, {0, 1, -0.1}, {-1, 0, -0.1}}, 0},
    {"corner direction hits three windows", {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, 1 | 4 | 256},
    {"one vertex per face", {{0, 0, 1}, {0, -3, 1}, {3, 0, 1}}, 1 | 2 | 256},
    {"side height above 1 misses the side", {{0, -1, 1.5}, {0, -1, 1.5}, {0, -1, 1.5}}, 1},
    {"at the origin: no ray", {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, 0},
    {"behind every plane", {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}}, 0},
    {"facet over the whole view: no vertex ray passes the top's window",
     {{-10, -10, 0.1}, {10, -10, 0.1}, {0, 10, 0.1}}, 2 | 4 | 16 | 256},
};

TEST(OstrelHemicubeRender, ClassificationTable)
{
    for (const ClassifyCase &c : kClassifyCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kgl_hemicube_grid_classify_triangle(c.v), c.bits);
    }
}

namespace {

struct SceneCase {
    const char *name;
    int n;
    std::vector<std::vector<KGL_Point>> receiver;
    std::vector<std::vector<std::vector<KGL_Point>>> emitters; /* drawn with labels 0, 1, ... */
};

} // namespace

TEST(OstrelHemicubeRender, DrawsAsEveryCellTested)
{
    std::vector<SceneCase> cases = {
        {"square above, even n", 20, {},
         {{{pt(-0.5, -0.5, 1), pt(0.5, 0.5, 1), pt(0.5, -0.5, 1)},
           {pt(-0.5, -0.5, 1), pt(-0.5, 0.5, 1), pt(0.5, 0.5, 1)}}}},
        {"large plate close above, odd n", 21, {},
         {{{pt(-10, -10, 0.1), pt(10, 10, 0.1), pt(10, -10, 0.1)},
           {pt(-10, -10, 0.1), pt(-10, 10, 0.1), pt(10, 10, 0.1)}}}},
        {"large plate a hair above the eye", 12, {},
         {{{pt(-10, -10, 2e-5), pt(10, 10, 2e-5), pt(10, -10, 2e-5)},
           {pt(-10, -10, 2e-5), pt(-10, 10, 2e-5), pt(10, 10, 2e-5)}}}},
        {"wall crossing the horizon", 20, {},
         {{{pt(1.5, -2, -1), pt(1.5, 2, 3), pt(1.5, 2, -1)},
           {pt(1.5, -2, -1), pt(1.5, -2, 3), pt(1.5, 2, 3)}}}},
        {"two overlapping walls at different distances", 16, {},
         {{{pt(3, -5, -1), pt(3, 5, 4), pt(3, 5, -1)}},
          {{pt(1, -1, 0.2), pt(1, 1, 0.8), pt(1, 1, 0.2)}}}},
    };
    /* Pseudo-random small facets all around a tilted receiver. */
    MeshRandom rnd{2024};
    SceneCase scatter = {"scattered facets around a tilted receiver", 24,
                         {{pt(0, 0, 0), pt(1, 0, 0.3), pt(0, 1, 0.2)}}, {}};
    for (int e = 0; e < 12; e++) {
        std::vector<std::vector<KGL_Point>> patch;
        for (int t = 0; t < 3; t++) {
            const KGL_Point c = pt(rnd.next() * 6 - 3, rnd.next() * 6 - 3, rnd.next() * 4 - 1);
            std::vector<KGL_Point> tri;
            for (int v = 0; v < 3; v++)
                tri.push_back(pt(c.x + rnd.next() * 2 - 1, c.y + rnd.next() * 2 - 1,
                                 c.z + rnd.next() * 2 - 1));
            /* Face the receiver, so that the patch passes the angle test. */
            KGL_Point n;
            kgl_triangle_normal(tri.data(), n);
            if (kgl_point_dot(n, c) > 0)
                std::swap(tri[1], tri[2]);
            patch.push_back(tri);
        }
        scatter.emitters.push_back(patch);
    }
    cases.push_back(scatter);

    for (const SceneCase &c : cases) {
        SCOPED_TRACE(c.name);
        const KGL_FacetGroup r = c.receiver.empty() ? origin_receiver() : group_of(c.receiver);
        std::unique_ptr<KGL_HemicubeGrid> fast = placed_grid(c.n, r);
        std::unique_ptr<KGL_HemicubeGrid> slow = placed_grid(c.n, r);
        for (size_t e = 0; e < c.emitters.size(); e++) {
            const KGL_FacetGroup patch = group_of(c.emitters[e]);
            kgl_hemicube_grid_render_patch(*fast, (int)e, patch);
            literal_render(*slow, (int)e, patch);
        }
        int drawn = 0;
        for (int f = 0; f < KGL_HEMICUBE_FACES; f++)
            for (int i = 0; i < fast->label[f].rows; i++)
                for (int k = 0; k < fast->label[f].cols; k++) {
                    ASSERT_EQ(fast->label[f](i, k), slow->label[f](i, k))
                        << f << " " << i << " " << k;
                    ASSERT_EQ(fast->depth[f](i, k), slow->depth[f](i, k));
                    drawn += fast->label[f](i, k) >= 0;
                }
        EXPECT_GT(drawn, 0);
    }
}

TEST(OstrelHemicubeRender, LargeFacetCloseAboveCoversTheTop)
{
    /* No vertex ray of this plate passes the top's window, yet it covers the whole top
     * and nearly all of the sides: the eye sees nothing else. */
    std::unique_ptr<KGL_HemicubeGrid> g = placed_grid(40, origin_receiver());
    kgl_hemicube_grid_render_patch(*g, 0, square_facing_down(-10, 10, -10, 10, 0.1));
    /* Cells whose rays meet the two triangles' shared diagonal may fall through the
     * point-in-triangle test of both; every other top cell is taken. */
    for (int i = 0; i < 40; i++)
        for (int j = 0; j < 40; j++)
            if (i != j) {
                EXPECT_EQ(g->label[0](i, j), 0) << i << " " << j;
            }
    KGL_Vector out(1);
    kgl_hemicube_grid_accumulate(*g, out);
    EXPECT_GT(out[0], 0.99);
}

TEST(OstrelHemicubeRender, DepthAndTieRules)
{
    const KGL_FacetGroup near_square = square_facing_down(-0.5, 0.5, -0.5, 0.5, 1);
    const KGL_FacetGroup far_square = square_facing_down(-4, 4, -4, 4, 4);
    const KGL_FacetGroup same_as_near = square_facing_down(-0.5, 0.5, -0.5, 0.5, 1);
    const int n = 20;
    /* Drawn in either order, the nearer square keeps the centre of the top. */
    for (int order = 0; order < 2; order++) {
        SCOPED_TRACE(order);
        std::unique_ptr<KGL_HemicubeGrid> g = placed_grid(n, origin_receiver());
        if (order == 0) {
            kgl_hemicube_grid_render_patch(*g, 1, far_square);
            kgl_hemicube_grid_render_patch(*g, 0, near_square);
        } else {
            kgl_hemicube_grid_render_patch(*g, 0, near_square);
            kgl_hemicube_grid_render_patch(*g, 1, far_square);
        }
        /* Sample (0.2, 0.1): both squares; (-0.8, 0.1): only the far one. */
        EXPECT_EQ(g->label[0](12, 11), 0);
        EXPECT_EQ(g->depth[0](12, 11), 1.0);
        EXPECT_EQ(g->label[0](2, 11), 1);
        EXPECT_EQ(g->depth[0](2, 11), 4.0);
        EXPECT_GT(labelled_cells(*g, 0, 0), 100);
        EXPECT_GT(labelled_cells(*g, 0, 1), 250);
    }
    /* At equal distance the one drawn first keeps its cells. */
    std::unique_ptr<KGL_HemicubeGrid> g = placed_grid(n, origin_receiver());
    kgl_hemicube_grid_render_patch(*g, 3, near_square);
    kgl_hemicube_grid_render_patch(*g, 5, same_as_near);
    EXPECT_GT(labelled_cells(*g, 0, 3), 0);
    EXPECT_EQ(labelled_cells(*g, 0, 5), 0);
}

TEST(OstrelHemicubeRender, CullingRules)
{
    const int n = 20, h = n / 2;
    struct Case {
        const char *name;
        KGL_FacetGroup patch;
        int face, i, k; /* a cell to check, face -1 for an empty grid */
    };
    const std::vector<Case> cases = {
        {"square facing away from the eye",
         group_of({{pt(-0.5, -0.5, 1), pt(0.5, -0.5, 1), pt(0.5, 0.5, 1)}}), -1, 0, 0},
        {"patch in the receiver's plane",
         group_of({{pt(3, 0, 0), pt(4, 0, 0), pt(3, 1, 0)}}), -1, 0, 0},
        {"facet wholly below the horizon",
         group_of({{pt(2, -1, -1), pt(2, 0, -0.01), pt(2, 1, -1)}}), -1, 0, 0},
        /* One vertex on the horizon: the facet is drawn, and the horizon cell whose ray
         * meets that vertex takes it. */
        {"facet touching the horizon",
         group_of({{pt(2, -1, -1), pt(2, 0, 0), pt(2, 1, -1)}}), 4, h, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<KGL_HemicubeGrid> g = placed_grid(n, origin_receiver());
        kgl_hemicube_grid_render_patch(*g, 7, c.patch);
        int drawn = 0;
        for (int f = 0; f < KGL_HEMICUBE_FACES; f++)
            drawn += labelled_cells(*g, f, 7);
        if (c.face < 0) {
            EXPECT_EQ(drawn, 0);
        } else {
            EXPECT_EQ(g->label[c.face](c.i, c.k), 7);
            EXPECT_EQ(drawn, 1);
        }
    }
}

TEST(OstrelHemicubeRender, AccumulateSumsFactorsPerLabel)
{
    std::unique_ptr<KGL_HemicubeGrid> g = placed_grid(10, origin_receiver());
    double expect[3] = {0, 0, 0};
    for (int f = 0; f < KGL_HEMICUBE_FACES; f++)
        for (int i = 0; i < g->label[f].rows; i++)
            for (int k = 0; k < g->label[f].cols; k++) {
                const int L = (f + i + k) % 4 - 1; /* -1 stays empty */
                g->label[f](i, k) = L == 2 && f == 4 ? 9 : L; /* 9 lies outside out */
                if (g->label[f](i, k) >= 0 && g->label[f](i, k) < 3)
                    expect[g->label[f](i, k)] += g->factor[f](i, k);
            }
    KGL_Vector out(3);
    out[0] = out[1] = out[2] = 5.0;
    kgl_hemicube_grid_accumulate(*g, out);
    for (int L = 0; L < 3; L++)
        EXPECT_NEAR(out[L], expect[L], 1e-15);
    /* Every cell on one label: the whole view. */
    for (int f = 0; f < KGL_HEMICUBE_FACES; f++)
        kgl_integer_matrix_fill(0, g->label[f]);
    kgl_hemicube_grid_accumulate(*g, out);
    EXPECT_NEAR(out[0], 1.0, 1e-12);
    EXPECT_EQ(out[1], 0.0);
}
