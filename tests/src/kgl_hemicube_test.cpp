/*
 * kgl_hemicube_test.cpp -- the hemicube: structure and factors at a small resolution,
 * sample points of every face, the cull table, rendering against a literal renderer
 * (every cell against every facet in visiting order) on random scenes, the centred grid
 * whose edges run through sample rays, bucket projection and selection, and
 * accumulation.  Rendering and the clearing accumulation are tested once per build
 * (rows two, four or eight at a time), each forced through wide_rows; a build the
 * processor cannot run is skipped by its name.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "kfl_mesh_builders.h"
#include "kgl_hemicube.h"
#include "kgl_libmgr.h"
#include "kgl_memmgr.h"
#include "kgl_object.h"
#include "kgl_object_builders.h"
#include "kgl_surface.h"

namespace {

/* A library span with untracked objects; every object made in it is destroyed by it. */
struct Library {
    std::vector<KGL_Object *> objects;
    Library()
    {
        quiet_init();
        kgl_memmgr_set_mode(0);
    }
    ~Library()
    {
        for (KGL_Object *o : objects)
            kgl_object_destroy(o);
        EXPECT_EQ(finalize_counts(), kClean);
    }
    KGL_Object *facet(double ax, double ay, double az, double bx, double by, double bz,
                      double cx, double cy, double cz, int id)
    {
        const double p[3][3] = {{ax, ay, az}, {bx, by, bz}, {cx, cy, cz}};
        KGL_Object *f = triangle(p);
        kgl_facetobj_set_id(F(f), id);
        objects.push_back(f);
        return f;
    }
    KGL_Object *point(double x, double y, double z)
    {
        KGL_Object *v = vertex(x, y, z);
        objects.push_back(v);
        return v;
    }
};

void place(KGL_Hemicube *h, Library &lib, double ex, double ey, double ez, double dx, double dy,
           double dz)
{
    kgl_hemicube_place(h, lib.point(ex, ey, ez), lib.point(dx, dy, dz));
}

/* Labels as the rendering must set them: each cell takes the first facet, in ascending
 * (distance, list position) among those not culled, whose ray test passes. */
std::vector<int> literal_labels(const KGL_Hemicube *h, const std::vector<KGL_Object *> &facets)
{
    std::vector<std::pair<double, int>> order;
    for (int k = 0; k < (int)facets.size(); k++) {
        if (kgl_hemicube_culls(h, facets[k]))
            continue;
        const KGL_VertexObject *c = V(kgl_facetobj_centroid(F(facets[k])));
        const double d[3] = {c->x - h->eye[0], c->y - h->eye[1], c->z - h->eye[2]};
        order.push_back({std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]), k});
    }
    std::sort(order.begin(), order.end());
    std::vector<int> label(h->cells, 0);
    for (int cell = 0; cell < h->cells; cell++)
        for (const std::pair<double, int> &o : order)
            if (kgl_hemicube_ray_hits(h, facets[o.second], cell)) {
                label[cell] = kgl_facetobj_id(F(facets[o.second])) + 1;
                break;
            }
    return label;
}

KGL_Surface *surface_of(const std::vector<KGL_Object *> &facets)
{
    KGL_Surface *s = kgl_surface_new();
    for (KGL_Object *f : facets)
        kgl_surface_append(s, f);
    return s;
}

/* Flat index of top cell (U, V) and side cell (W, H) of face f at r = 8, b = 2. */
int top8(int U, int V) { return ((U / 4) * 2 + V / 4) * 16 + (U % 4) * 4 + V % 4; }
int side8(int f, int W, int H) { return 64 + ((W / 4) * 4 + (f - 1)) * 16 + (W % 4) * 4 + H; }

/* A build of rendering and of the clearing accumulation, forced by setting wide_rows. */
struct RowBuild {
    const char *name;
    int wide_rows;
};

const RowBuild kRowBuilds[] = {
    {"TwoRowsSse2", 0},
    {"FourRowsAvx2", 1},
    {"EightRowsAvx512", 2},
};

/* A failure names the build. */
void PrintTo(const RowBuild &build, std::ostream *os) { *os << build.name; }

class KglHemicubeBuild : public ::testing::TestWithParam<RowBuild> {
protected:
    void SetUp() override
    {
        if (GetParam().wide_rows > kgl_hemicube_wide_rows_supported())
            GTEST_SKIP() << "build " << GetParam().name << ": the processor cannot run it";
    }
};

} /* namespace */

INSTANTIATE_TEST_SUITE_P(EachBuild, KglHemicubeBuild, ::testing::ValuesIn(kRowBuilds),
                         [](const ::testing::TestParamInfo<RowBuild> &info) {
                             return std::string(info.param.name);
                         });

/* The size of a resolution near 2^31 is answered without forming 3 r^2 in 64 bits;
 * no hemicube is built beyond the largest resolution an int indexes. */
TEST(KglHemicube, SizeBeyondTheIndexableResolution)
{
    EXPECT_EQ(-1, kgl_hemicube_bytes(0));
    EXPECT_LT(3LL * 26754 * 26754 * 12, kgl_hemicube_bytes(KGL_HEMICUBE_MAX_RESOLUTION));
    EXPECT_EQ(LLONG_MAX, kgl_hemicube_bytes(KGL_HEMICUBE_MAX_RESOLUTION + 1));
    EXPECT_EQ(LLONG_MAX, kgl_hemicube_bytes(2147483640));
    EXPECT_EQ(nullptr, kgl_hemicube_new(2147483640, 214748364));
}

TEST(KglHemicube, StructureAndFactorsAtResolution8)
{
    Library lib;
    KGL_Hemicube *h = kgl_hemicube_new(8, 2);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->cells, 64 + 4 * 32);
    double total = 0, top_max = 0;
    for (int k = 0; k < h->cells; k++)
        total += h->factor[k];
    EXPECT_NEAR(total, 1.0, 1e-12);
    for (int k = 0; k < 64; k++)
        top_max = std::max(top_max, h->factor[k]);
    EXPECT_EQ(h->factor[top8(3, 3)], top_max); /* nearest the axis (u = v = -10/7) */
    EXPECT_EQ(h->factor[top8(3, 4)], top_max);
    EXPECT_EQ(h->factor[side8(1, 5, 0)], 0.0); /* h = 0 */
    const double scale = h->factor[top8(0, 0)] / kgl_hemicube_delta_factor(-10, -10, 5);
    EXPECT_NEAR(h->factor[side8(3, 2, 3)] / kgl_hemicube_delta_factor(2 * 2.5 - 10, 10, 3 * 1.25),
                scale, 1e-12 * scale);
    struct PointCase {
        const char *name;
        int cell;
        double x, y, z;
    };
    const double t = 20.0 / 7, a = 2.5;
    const PointCase cases[] = {
        {"top (0, 0)", top8(0, 0), -10, -10, 5},
        {"top (7, 7)", top8(7, 7), 10, 10, 5},
        {"top bucket 1 starts at V = 4", 16, -10, -10 + 4 * t, 5},
        {"+e2 (W 0, H 1)", side8(1, 0, 1), -10, 10, a / 2},
        {"-e2 (W 7, H 3)", side8(2, 7, 3), -(7 * a - 10), -10, 3 * a / 2},
        {"+e1 (W 1, H 2)", side8(3, 1, 2), 10, -(a - 10), a},
        {"-e1 (W 4, H 0)", side8(4, 4, 0), -10, 4 * a - 10, 0},
    };
    for (const PointCase &c : cases) {
        SCOPED_TRACE(c.name);
        double p[3];
        kgl_hemicube_cell_point(h, c.cell, p);
        EXPECT_NEAR(p[0], c.x, 1e-12);
        EXPECT_NEAR(p[1], c.y, 1e-12);
        EXPECT_NEAR(p[2], c.z, 1e-12);
    }
    place(h, lib, 1, 2, 3, 0, 0, -4); /* looking down: the frame is minus the identity */
    double p[3];
    kgl_hemicube_cell_point(h, top8(0, 0), p);
    EXPECT_NEAR(p[0], 11, 1e-12);
    EXPECT_NEAR(p[1], 12, 1e-12);
    EXPECT_NEAR(p[2], -2, 1e-12);
    EXPECT_EQ(kgl_hemicube_new(8, 3), nullptr);
    EXPECT_EQ(kgl_hemicube_new(8, 0), nullptr);
    EXPECT_EQ(kgl_hemicube_new(10, 4), nullptr);
    EXPECT_EQ(kgl_hemicube_free(h), 0);
}

TEST(KglHemicube, CullTable)
{
    struct Case {
        const char *name;
        double v[9];
        int culled;
    };
    const Case cases[] = {
        {"straight ahead, facing the eye", {-1, -1, 2, 0, 1, 2, 1, -1, 2}, 0},
        {"facing away", {-1, -1, 2, 1, -1, 2, 0, 1, 2}, 1},
        {"behind the eye", {-1, -1, -2, 0, 1, -2, 1, -1, -2}, 1},
        {"plane through the eye", {1, 0, 0, 2, 0, 1, 1, 0, 1}, 1},
        {"centroid behind but one vertex ahead", {-1, -1, -3, 1, -1, -3, 0, 1, 4}, 1},
        {"centroid ahead, one vertex behind", {-1, -1, 3, 0, 1, -1, 1, -1, 3}, 0},
        {"wall beside the eye, facing it", {1, -1, 0, 1, 0, 1, 1, 1, 0}, 0},
    };
    Library lib;
    KGL_Hemicube *h = kgl_hemicube_new(8, 2);
    place(h, lib, 0, 0, 0, 0, 0, 1);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const double *v = c.v;
        KGL_Object *f = lib.facet(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], 0);
        EXPECT_EQ(kgl_hemicube_culls(h, f), c.culled);
    }
    kgl_hemicube_free(h);
}

TEST_P(KglHemicubeBuild, RenderingMatchesLiteralRenderer)
{
    const int build = GetParam().wide_rows;
    MeshRandom rnd{777};
    /* buckets of 4 x 4 cells, then of 20 x 20, whose columns every row decider takes in
     * several steps */
    for (int scene = 0; scene < 18; scene++) {
        SCOPED_TRACE(scene);
        Library lib;
        KGL_Hemicube *h = scene < 12 ? kgl_hemicube_new(24, 6) : kgl_hemicube_new(40, 2);
        std::vector<KGL_Object *> facets;
        /* a fan of triangles sharing edges and its centre, and loose random triangles */
        const double cz = 0.5 + rnd.next(), cx = rnd.next() - 0.5, cy = rnd.next() - 0.5;
        const int fan = 6 + rnd.below(6);
        for (int k = 0; k < fan; k++) {
            const double a0 = 2 * M_PI * k / fan, a1 = 2 * M_PI * (k + 1) / fan, R = 3 * rnd.next() + 0.5;
            facets.push_back(lib.facet(cx, cy, cz, cx + R * std::cos(a1), cy + R * std::sin(a1), cz,
                                       cx + R * std::cos(a0), cy + R * std::sin(a0), cz,
                                       (int)facets.size()));
        }
        for (int k = 0; k < 25; k++) {
            double v[9];
            for (int c = 0; c < 9; c++)
                v[c] = 6 * rnd.next() - 3;
            facets.push_back(lib.facet(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8],
                                       (int)facets.size()));
        }
        KGL_Surface *s = surface_of(facets);
        kgl_hemicube_set_surface(h, s);
        const double dirs[4][3] = {{0, 0, 1}, {0, 0, -1}, {0.3, -0.2, 1}, {1, 0.5, 0.1}};
        const double *d = dirs[scene % 4];
        place(h, lib, 0.1 * rnd.next(), 0.1 * rnd.next(), 0.1 * rnd.next(), d[0], d[1], d[2]);
        h->wide_rows = build;
        {
            OutputCapture quiet;
            kgl_hemicube_render(h);
        }
        const std::vector<int> got(h->label, h->label + h->cells);
        EXPECT_EQ(got, literal_labels(h, facets));
        /* the same placement rendered two rows at a time tests as many cells */
        const KGL_Hemicube before = *h;
        h->wide_rows = 0;
        kgl_hemicube_place_framed(h, before.eye, before.direction, before.frame);
        kgl_hemicube_render_silent(h);
        EXPECT_EQ(std::vector<int>(h->label, h->label + h->cells), got);
        EXPECT_EQ(h->ray_tests, 2 * before.ray_tests);
        EXPECT_GT(std::count_if(got.begin(), got.end(), [](int l) { return l > 0; }), 0);
        std::vector<double> sums(facets.size(), 0.0);
        kgl_hemicube_accumulate(h, sums.data());
        double direct = 0, total = 0;
        for (int cell = 0; cell < h->cells; cell++)
            if (h->label[cell] > 0)
                direct += h->factor[cell];
        for (double x : sums)
            total += x;
        EXPECT_NEAR(total, direct, 1e-12);
        EXPECT_LE(total, 1.0 + 1e-12);
        kgl_surface_free(s);
        kgl_hemicube_free(h);
    }
}

/* Enough facets for the visiting order's radix sort, with keys it cannot tell apart:
 * exact copies (equal keys: list order decides) and copies scaled about the eye by
 * 1 + 1e-7 (keys a few units in the single-precision last place apart), listed farthest
 * first.  A copy covers the cells its original does, so every cell shows which of them
 * came first; the labels must be the literal renderer's on every row path. */
TEST_P(KglHemicubeBuild, NearlyEqualKeysVisitedInExactOrder)
{
    MeshRandom rnd{31337};
    Library lib;
    KGL_Hemicube *h = kgl_hemicube_new(24, 6);
    std::vector<KGL_Object *> facets;
    for (int k = 0; k < 100; k++) {
        /* in front of the eye at the origin, turned to face it */
        double v[9];
        for (int c = 0; c < 9; c++)
            v[c] = c % 3 == 2 ? 0.5 + 2 * rnd.next() : 6 * rnd.next() - 3;
        const double e1[3] = {v[3] - v[0], v[4] - v[1], v[5] - v[2]};
        const double e2[3] = {v[6] - v[0], v[7] - v[1], v[8] - v[2]};
        const double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                             e1[0] * e2[1] - e1[1] * e2[0]};
        if (n[0] * v[0] + n[1] * v[1] + n[2] * v[2] > 0)
            for (int c = 0; c < 3; c++)
                std::swap(v[3 + c], v[6 + c]);
        for (const double scale : {1.0 + 2e-7, 1.0 + 1e-7, 1.0, 1.0}) {
            double w[9];
            for (int c = 0; c < 9; c++)
                w[c] = scale * v[c];
            facets.push_back(lib.facet(w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8],
                                       (int)facets.size()));
        }
    }
    KGL_Surface *s = surface_of(facets);
    kgl_hemicube_set_surface(h, s);
    const double dirs[2][3] = {{0, 0, 1}, {0.3, -0.2, 1}};
    for (const double *d : dirs) {
        place(h, lib, 0, 0, 0, d[0], d[1], d[2]);
        ASSERT_GE(std::count_if(facets.begin(), facets.end(),
                                [h](KGL_Object *f) { return !kgl_hemicube_culls(h, f); }),
                  256);
        const std::vector<int> expect = literal_labels(h, facets);
        h->wide_rows = GetParam().wide_rows;
        kgl_hemicube_render_silent(h);
        const std::vector<int> got(h->label, h->label + h->cells);
        EXPECT_EQ(got, expect);
        /* the nearest copy listed first takes every cell of its group */
        EXPECT_GT(std::count_if(got.begin(), got.end(), [](int l) { return l > 0; }), 0);
        EXPECT_EQ(std::count_if(got.begin(), got.end(),
                                [](int l) { return l > 0 && (l - 1) % 4 != 2; }),
                  0);
    }
    kgl_surface_free(s);
    kgl_hemicube_free(h);
}

/* The accumulation that clears as it goes, eye after eye on one hemicube: the sums bit
 * for bit those of adding every labelled cell in cell order (facets share labels, so a
 * label's cells come in several runs, across blocks), an entry that held a value starting
 * from it, every entry found at 0 listed, and labels left as a fresh placement's (the
 * next eye renders as the literal renderer does). */
TEST_P(KglHemicubeBuild, ClearingAccumulationMatchesCellOrder)
{
    MeshRandom rnd{4242};
    Library lib;
    const int labels = 7;
    std::vector<KGL_Object *> facets;
    for (int k = 0; k < 60; k++) {
        double v[9];
        for (int c = 0; c < 9; c++)
            v[c] = 6 * rnd.next() - 3;
        facets.push_back(
            lib.facet(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], k % labels));
    }
    KGL_Surface *s = surface_of(facets);
    const double dirs[4][3] = {{0, 0, 1}, {0.3, -0.2, 1}, {1, 0.5, 0.1}, {0, -1, 0.2}};
    /* blocks of 10 x 10 cells and of 8 x 8 (one whole word of run starts) */
    const int shapes[2][2] = {{40, 4}, {48, 6}};
    for (const int *shape : shapes) {
        SCOPED_TRACE(shape[0]);
        KGL_Hemicube *h = kgl_hemicube_new(shape[0], shape[1]);
        h->wide_rows = GetParam().wide_rows;
        kgl_hemicube_set_surface(h, s);
        MeshRandom eyes{4243};
        for (int eye = 0; eye < 4; eye++) {
            SCOPED_TRACE(eye);
            place(h, lib, 0.1 * eyes.next(), 0.1 * eyes.next(), 0.1 * eyes.next(),
                  dirs[eye][0], dirs[eye][1], dirs[eye][2]);
            kgl_hemicube_render_silent(h);
            const std::vector<int> label(h->label, h->label + h->cells);
            EXPECT_EQ(label, literal_labels(h, facets));
            std::vector<double> start(labels, 0.0);
            start[eye] = 0.25;
            std::vector<double> expect = start;
            for (int cell = 0; cell < h->cells; cell++)
                if (label[cell] > 0)
                    expect[label[cell] - 1] += h->factor[cell];
            std::vector<double> sums = start;
            std::vector<int> touched;
            kgl_hemicube_accumulate_touched(h, sums.data(), touched);
            EXPECT_EQ(sums, expect); /* exact */
            std::sort(touched.begin(), touched.end());
            touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
            std::vector<int> found;
            for (int k = 0; k < labels; k++)
                if (start[k] == 0.0 && expect[k] != 0.0)
                    found.push_back(k);
            EXPECT_EQ(touched, found);
            EXPECT_GE(found.size(), 3u);
            EXPECT_EQ(std::count(h->label, h->label + h->cells, 0), h->cells);
        }
        kgl_hemicube_free(h);
    }
    kgl_surface_free(s);
}

/* A worker's hemicube, made anew and given the first one's facets after the first has
 * rendered and kept its labels, starts clear, with the same factors and facets, and
 * renders and sums as the first does, placement after placement, the first going on
 * unchanged beside it. */
static KGL_Hemicube *made_and_shared(const KGL_Hemicube *h)
{
    KGL_Hemicube *made = kgl_hemicube_new(h->resolution, h->buckets);
    if (made && !kgl_hemicube_share_surface(made, h)) {
        kgl_hemicube_free(made);
        return nullptr;
    }
    return made;
}

TEST(KglHemicube, SharedSurfaceRendersAsTheOriginal)
{
    MeshRandom rnd{99};
    Library lib;
    KGL_Hemicube *h = kgl_hemicube_new(40, 4);
    std::vector<KGL_Object *> facets;
    for (int k = 0; k < 40; k++) {
        double v[9];
        for (int i = 0; i < 9; i++)
            v[i] = 6 * rnd.next() - 3;
        facets.push_back(lib.facet(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], k));
    }
    KGL_Surface *s = surface_of(facets);
    kgl_hemicube_set_surface(h, s);
    place(h, lib, 0.05, 0.0, 0.02, 0, 0, 1);
    kgl_hemicube_render_silent(h);
    ASSERT_GT(std::count(h->label, h->label + h->cells, 0), 0);
    ASSERT_LT(std::count(h->label, h->label + h->cells, 0), h->cells);
    KGL_Hemicube *second = made_and_shared(h);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->surface, s);
    EXPECT_EQ(second->ray_tests, 0);
    EXPECT_EQ(second->wide_rows, h->wide_rows);
    EXPECT_EQ(std::count(second->label, second->label + second->cells, 0), second->cells);
    EXPECT_TRUE(std::equal(h->factor, h->factor + h->cells, second->factor));
    const double dirs[3][3] = {{0, 0, 1}, {0.3, -0.2, 1}, {1, 0.5, 0.1}};
    for (int eye = 0; eye < 3; eye++) {
        SCOPED_TRACE(eye);
        const double e[3] = {0.1 * rnd.next(), 0.1 * rnd.next(), 0.1 * rnd.next()};
        double frame[9];
        kgl_hemicube_frame(dirs[eye], frame);
        const long long tests = h->ray_tests, second_tests = second->ray_tests;
        kgl_hemicube_place_framed(h, e, dirs[eye], frame);
        kgl_hemicube_place_framed(second, e, dirs[eye], frame);
        kgl_hemicube_render_silent(h);
        kgl_hemicube_render_silent(second);
        EXPECT_EQ(std::vector<int>(second->label, second->label + second->cells),
                  std::vector<int>(h->label, h->label + h->cells));
        EXPECT_EQ(second->ray_tests - second_tests, h->ray_tests - tests);
        std::vector<double> sums(facets.size(), 0.0), second_sums(facets.size(), 0.0);
        std::vector<int> touched, second_touched;
        kgl_hemicube_accumulate_touched(h, sums.data(), touched);
        kgl_hemicube_accumulate_touched(second, second_sums.data(), second_touched);
        EXPECT_EQ(second_sums, sums); /* exact */
        EXPECT_EQ(second_touched, touched);
    }
    kgl_hemicube_free(second);
    kgl_surface_free(s);
    kgl_hemicube_free(h);
}

TEST(KglHemicube, GridEdgesThroughSampleRaysLeaveNoHoles)
{
    /* 2 x 2 squares split along x = y (and its parallels) at height 1 over the eye: the
     * diagonal runs through the rays of every top cell with U = V. */
    Library lib;
    KGL_Hemicube *h = kgl_hemicube_new(200, 20);
    std::vector<KGL_Object *> facets;
    for (int i = 0; i < 2; i++)
        for (int j = 0; j < 2; j++) {
            const double x0 = i - 1.0, y0 = j - 1.0;
            facets.push_back(lib.facet(x0, y0, 1, x0 + 1, y0 + 1, 1, x0 + 1, y0, 1, 2 * (2 * i + j)));
            facets.push_back(lib.facet(x0, y0, 1, x0, y0 + 1, 1, x0 + 1, y0 + 1, 1, 2 * (2 * i + j) + 1));
        }
    KGL_Surface *s = surface_of(facets);
    kgl_hemicube_set_surface(h, s);
    place(h, lib, 0, 0, 0, 0, 0, 1);
    {
        OutputCapture quiet;
        kgl_hemicube_render(h);
    }
    int holes = 0, outside = 0, diagonal = 0;
    const double t = 20.0 / 199;
    for (int U = 0; U < 200; U++)
        for (int V = 0; V < 200; V++) {
            const double u = U * t - 10, v = V * t - 10;
            const int cell = ((U / 10) * 20 + V / 10) * 100 + (U % 10) * 10 + V % 10;
            const bool inside = std::fabs(u) < 5 && std::fabs(v) < 5;
            holes += inside && h->label[cell] == 0;
            outside += !inside && h->label[cell] != 0;
            diagonal += inside && U == V;
        }
    EXPECT_EQ(holes, 0);
    EXPECT_EQ(outside, 0);
    EXPECT_GT(diagonal, 90);
    kgl_surface_free(s);
    kgl_hemicube_free(h);
}

TEST(KglHemicube, BucketProjectionAndSelection)
{
    Library lib;
    KGL_Hemicube *h = kgl_hemicube_new(8, 2); /* buckets of 4 x 4 cells, 2 x 2 on top */
    place(h, lib, 0, 0, 0, 0, 0, 1);
    struct Case {
        const char *name;
        double v[9];
        int top[3];      /* project_top */
        int selected[5]; /* buckets selected per face */
    };
    const Case cases[] = {
        {"small facet straight above, in bucket (1, 1)", {0.2, 0.2, 1, 0.2, 0.4, 1, 0.4, 0.2, 1},
         {3, 3, 3}, {1, 0, 0, 0, 0}},
        {"vertex on the bucket edge u = 0 gets a bucket", {0, 0.2, 1, 0.2, 0.4, 1, 0.4, 0.2, 1},
         {3, 3, 3}, {1, 0, 0, 0, 0}},
        {"vertex on the top face's border", {2, 0.2, 1, 1.6, 0.2, 1, 2, 1, 1.4},
         {3, 3, 3}, {1, 0, 0, 0, 0}},
        {"across the top, vertices low on both sides (seen through the top)",
         {-3, 5, 0.3, 3, 5, 0.3, 0, -5, 0.3}, {-1, -1, -1}, {4, 2, 2, 2, 2}},
        {"facing away: nothing", {0.2, 0.2, 1, 0.4, 0.2, 1, 0.2, 0.4, 1}, {3, 3, 3}, {0, 0, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const double *v = c.v;
        KGL_Object *f = lib.facet(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], 0);
        int top[3];
        kgl_hemicube_project_top(h, f, top);
        EXPECT_EQ(std::vector<int>(top, top + 3), std::vector<int>(c.top, c.top + 3));
        int count[5], lists[5][4], *list[5];
        for (int k = 0; k < 5; k++)
            list[k] = lists[k];
        kgl_hemicube_select_buckets(h, f, count, list);
        EXPECT_EQ(std::vector<int>(count, count + 5), std::vector<int>(c.selected, c.selected + 5));
    }
    kgl_hemicube_free(h);
}
