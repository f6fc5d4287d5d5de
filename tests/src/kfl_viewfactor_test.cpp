/*
 * kfl_viewfactor_test.cpp -- the view-factor computation against analytic factors
 * (Lambert's contour formula for a point and a polygon): parallel and perpendicular
 * rectangles, centred and offset, at two resolutions; a square split into two triangles
 * straight above a small receiver; a floor patch beside a wall; occlusion by a nearer
 * plate; a closed cube whose rows sum to 1; two parallel unit squares; the resolution
 * rule with its error lines; meshes without faces or emitters; an eye whose normals
 * cancel; and the console lines of a run.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cmath>
#include <string>
#include <vector>

#include <unistd.h>

#include "capture.h"
#include "kfl_patches.h"
#include "kfl_test_files.h"
#include "kfl_viewfactor.h"
#include "kfl_viewfactor_builders.h"
#include "kfl_viewfactor_matrix.h"
#include "kgl_hemicube.h"
#include "kgl_libmgr.h"
#include "kgl_memmgr.h"
#include "kgl_object.h"
#include "kgl_object_builders.h"
#include "kgl_progress.h"
#include "kgl_surface.h"
#include "kgl_thread_pool.h"
#include "memory_limit.h"

namespace {

struct Vec {
    double x, y, z;
};

Vec sub(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double norm(Vec a) { return std::sqrt(dot(a, a)); }

/* View factor from a point with unit normal n to a polygon wholly in front of it. */
double point_factor(Vec p, Vec n, const std::vector<Vec> &poly)
{
    double sum = 0;
    for (size_t i = 0; i < poly.size(); i++) {
        const Vec a = sub(poly[i], p), b = sub(poly[(i + 1) % poly.size()], p);
        const Vec c = cross(a, b);
        const double angle = std::acos(std::max(-1.0, std::min(1.0, dot(a, b) / (norm(a) * norm(b)))));
        sum += angle * dot(n, c) / norm(c);
    }
    return std::fabs(sum) / (2 * M_PI);
}

std::vector<Vec> corners(const Plate &p)
{
    const Vec o = {p.origin[0], p.origin[1], p.origin[2]};
    const Vec u = {p.u[0], p.u[1], p.u[2]}, v = {p.v[0], p.v[1], p.v[2]};
    return {o, {o.x + u.x, o.y + u.y, o.z + u.z},
            {o.x + u.x + v.x, o.y + u.y + v.y, o.z + u.z + v.z}, {o.x + v.x, o.y + v.y, o.z + v.z}};
}

/* A small receiving plate of side s at p facing +z (first triangle's centroid returned). */
Plate receiver_up(Vec p, double s, Vec &eye)
{
    eye = {p.x + 2 * s / 3, p.y + s / 3, p.z};
    return {{p.x, p.y, p.z}, {s, 0, 0}, {0, s, 0}, 1, 1};
}

/* The worker pool's count set for a scope (as a program's entry sets it), restored
 * after. */
struct ThreadsSetting {
    int old;
    explicit ThreadsSetting(const char *value) : old(kgl_thread_pool_threads())
    {
        kgl_thread_pool_set_threads(atoi(value));
    }
    ~ThreadsSetting() { kgl_thread_pool_set_threads(old); }
};

/* Result of one computation: the matrix and what it printed. */
struct VfRun {
    KFL_ViewFactorMatrix m;
    bool ok;
    std::string out, err;
};

/* Computes with one patch per face; group g emits / receives as the flags say. */
void compute(VfRun &run, KFL_Mesh &mesh, int r, const std::vector<int> &emit,
             const std::vector<int> &receive, double patch_size = 1e-12)
{
    const int groups = mesh.face_groups.rows;
    KGL_IntegerVector e(groups), rc(groups);
    for (int g = 0; g < groups; g++) {
        e[g] = emit[g];
        rc[g] = receive[g];
    }
    OutputCapture cap;
    run.ok = kfl_view_factor_matrix_compute(r, same<double>(groups, patch_size),
                                            same<double>(groups, 10.0), e, rc, mesh, run.m);
    cap.stop();
    run.out = cap.out();
    run.err = cap.err();
}

/* Sum of row p over the columns of the faces of group g. */
double factor_to_group(const KFL_ViewFactorMatrix &m, const KFL_Mesh &mesh, int row, int g)
{
    std::vector<char> in(m.patch_count, 0);
    for (int k = 0; k < mesh.face_groups(g, 1); k++)
        in[m.facet_patch[mesh.face_groups(g, 2 + k)]] = 1;
    double sum = 0;
    const KFL_KvfmRow stored = kfl_kvfm_row(m.rows, row);
    for (int k = 0; k < stored.count; k++)
        if (in[stored.columns[k]])
            sum += stored.values[k];
    return sum;
}

} /* namespace */

TEST(KflViewFactor, PointFactorsAgainstAnalytic)
{
    struct Case {
        const char *name;
        Vec at;          /* receiver corner */
        Plate emitter;   /* facing the receiver */
        Plate occluder;  /* nu 0: none */
        int r;
        double tolerance; /* relative */
    };
    const Plate none = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 0, 0};
    const Case cases[] = {
        {"square of half-width 1 at height 1 in two triangles, centred (about 0.554)",
         {-0.0005, -0.0005, 0}, {{-1, -1, 1}, {0, 2, 0}, {2, 0, 0}, 1, 1}, none, 200, 0.01},
        {"parallel rectangle, centred, fine mesh", {-0.0005, -0.0005, 0},
         {{-1.5, -0.5, 0.7}, {0, 1, 0}, {3, 0, 0}, 6, 3}, none, 200, 0.01},
        {"parallel rectangle, offset", {0.7, 0.3, 0}, {{-1, -0.5, 0.8}, {0, 2, 0}, {2, 0, 0}, 4, 4},
         none, 200, 0.03},
        {"parallel rectangle, offset, coarse hemicube", {0.7, 0.3, 0},
         {{-1, -0.5, 0.8}, {0, 2, 0}, {2, 0, 0}, 4, 4}, none, 48, 0.2},
        {"perpendicular wall, centred", {0.5, -0.0005, 0}, {{0, -1, 0}, {0, 2, 0}, {0, 0, 1}, 4, 2},
         none, 200, 0.01},
        {"perpendicular wall, offset", {0.4, 0.6, 0}, {{0, -1, 0}, {0, 2, 0}, {0, 0, 1.5}, 3, 3},
         none, 200, 0.03},
        {"perpendicular wall, offset, coarse hemicube", {0.4, 0.6, 0},
         {{0, -1, 0}, {0, 2, 0}, {0, 0, 1.5}, 3, 3}, none, 48, 0.2},
        {"floor patch beside a wall", {0.001, -0.0005, 0}, {{0, -1, 0}, {0, 2, 0}, {0, 0, 1}, 2, 2},
         none, 200, 0.01},
        {"occlusion by a nearer plate", {-0.0005, -0.0005, 0},
         {{-2, -2, 2}, {0, 4, 0}, {4, 0, 0}, 2, 2}, {{-0.5, -0.5, 1}, {0, 1, 0}, {1, 0, 0}, 2, 2},
         200, 0.01},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Vec eye;
        std::vector<Plate> plates = {receiver_up(c.at, 0.001, eye), c.emitter};
        if (c.occluder.nu > 0)
            plates.push_back(c.occluder);
        KFL_Mesh mesh = plates_mesh(plates);
        VfRun run;
        const std::vector<int> emit = {0, 1, 1}, receive = {1, 0, 0};
        compute(run, mesh, c.r, emit, receive);
        ASSERT_TRUE(run.ok);
        ASSERT_TRUE(run.m.computed);
        const Vec up = {0, 0, 1};
        double expect = point_factor(eye, up, corners(c.emitter));
        double got = factor_to_group(run.m, mesh, 0, 1);
        if (c.occluder.nu > 0) {
            const double shadow = point_factor(eye, up, corners(c.occluder));
            expect -= shadow;
            EXPECT_NEAR(factor_to_group(run.m, mesh, 0, 2), shadow, 0.01 * shadow);
        }
        EXPECT_NEAR(got, expect, c.tolerance * expect) << "analytic " << expect;
        EXPECT_GE(expect, 0.05); /* the tolerances hold for factors of 0.05 and more */
        EXPECT_LE(kfl_view_factor_matrix_row_sum(run.m, 0), 1.0);
    }
}

TEST(KflViewFactor, CentredSquareInTwoTrianglesIsSeenByTheLiteralAxis)
{
    /* The diagonal of the two triangles runs through the hemicube's axis and every cell
     * looking at the square must see one of them. */
    Vec eye;
    KFL_Mesh mesh = plates_mesh({receiver_up({-0.0005, -0.0005, 0}, 0.001, eye),
                                 {{-1, -1, 1}, {0, 2, 0}, {2, 0, 0}, 1, 1}});
    VfRun run;
    compute(run, mesh, 200, {0, 1}, {1, 0});
    EXPECT_GT(factor_to_group(run.m, mesh, 0, 1), 0.55);
}

TEST(KflViewFactor, ClosedCubeRowsSumToOne)
{
    const int n = 2;
    const std::vector<Plate> cube = {
        /* every normal (u x v) points inwards */
        {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, n, n}, /* floor */
        {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}, n, n}, /* ceiling */
        {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, n, n}, /* y = 0 */
        {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}, n, n}, /* y = 1 */
        {{0, 0, 0}, {0, 1, 0}, {0, 0, 1}, n, n}, /* x = 0 */
        {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}, n, n}, /* x = 1 */
    };
    KFL_Mesh mesh = plates_mesh(cube);
    VfRun run;
    compute(run, mesh, 100, std::vector<int>(6, 1), std::vector<int>(6, 1));
    ASSERT_TRUE(run.ok);
    EXPECT_EQ(run.m.patch_count, 6 * 2 * n * n);
    EXPECT_EQ(run.m.eye_count, run.m.patch_count);
    for (int p = 0; p < run.m.patch_count; p++) {
        SCOPED_TRACE(p);
        EXPECT_NEAR(kfl_view_factor_matrix_row_sum(run.m, p), 1.0, 0.01)
            << "row sum of patch " << p;
        EXPECT_EQ(kfl_view_factor_matrix_get(run.m, p, p), 0.0);
    }
}

TEST(KflViewFactor, ParallelUnitSquaresAreaWeighted)
{
    const int n = 6;
    KFL_Mesh mesh = plates_mesh({{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, n, n},
                                 {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}, n, n}});
    VfRun run;
    compute(run, mesh, 200, {1, 1}, {1, 1});
    ASSERT_TRUE(run.ok);
    const int faces = 2 * n * n;
    double weighted = 0, area = 0;
    for (int k = 0; k < faces; k++) {
        const double a = 1.0 / faces;
        weighted += a * factor_to_group(run.m, mesh, run.m.facet_patch[k], 1);
        area += a;
    }
    EXPECT_NEAR(weighted / area, 0.199825, 0.02 * 0.199825);
}

TEST(KflViewFactor, ResolutionRule)
{
    struct Case {
        int r, buckets;
    };
    const Case cases[] = {{200, 20}, {100, 10}, {48, 6}, {24, 6}, {16, 2}, {8, 2},
                          {12, 0},   {0, 0},    {-8, 0}, {-20, 0}, {30, 0}, {7, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.r);
        EXPECT_EQ(kfl_view_factor_buckets(c.r), c.buckets);
    }
    for (int r : {12, 0, -8}) {
        SCOPED_TRACE(r);
        Vec eye;
        KFL_Mesh mesh = plates_mesh({receiver_up({0, 0, 0}, 0.1, eye),
                                     {{-1, -1, 1}, {0, 2, 0}, {2, 0, 0}, 1, 1}});
        VfRun run;
        compute(run, mesh, r, {0, 1}, {1, 0});
        EXPECT_FALSE(run.ok);
        EXPECT_FALSE(run.m.computed);
        EXPECT_EQ(run.err, "ERROR: KFL: incorrect hemicube resolution [ HC_RESOLUTION: " +
                               std::to_string(r) +
                               " ] !!! \n            resolution must be: \n"
                               "              1. even number\n"
                               "              2. greater than 4\n"
                               "              3. dividable by 4\n");
        EXPECT_EQ(run.out.find("generating hemicube"), std::string::npos);
        EXPECT_NE(run.out.find("MEMORY CLEANUP"), std::string::npos);
    }
}

TEST(KflViewFactor, HemicubeTooLargeForMemoryFailsBeforeAllocating)
{
    Vec eye;
    KFL_Mesh mesh = plates_mesh({receiver_up({0, 0, 0}, 0.1, eye),
                                 {{-1, -1, 1}, {0, 2, 0}, {2, 0, 0}, 1, 1}});
    VfRun run;
    compute(run, mesh, 40000, {0, 1}, {1, 0});
    EXPECT_FALSE(run.ok);
    EXPECT_NE(run.err.find("hemicube of resolution 40000 holds 4800000000 cells"),
              std::string::npos)
        << run.err;
}

/* The whole computation with the rows' room given: as kfl_view_factor_matrix_compute
 * does it, one patch per face, every group emitting and receiving.  With machine_limit,
 * the room is the process's memory limit (set by the caller) instead of max_bytes. */
static void compute_within(VfRun &run, KFL_Mesh &mesh, int r, long long max_bytes,
                           bool machine_limit = false, KFL_KvfmStream *stream = nullptr)
{
    const int groups = mesh.face_groups.rows;
    OutputCapture cap;
    kfl_view_factor_init_library(0);
    KGL_Surface *emitter = kgl_surface_new();
    KFL_EyeSurfaces eyes;
    int eye_count = 0;
    KGL_IntegerVector eye_patch;
    const KGL_IntegerVector face_patch = kfl_patches_create(
        same<double>(groups, 1e-12), same<double>(groups, 10.0), same<int>(groups, 1),
        same<int>(groups, 1), mesh, emitter, eyes, eye_count, eye_patch);
    kfl_view_factor_matrix_set_facets(run.m, face_patch, emitter);
    kfl_view_factor_matrix_set_eyes(run.m, eye_count, eyes, eye_patch);
    run.ok = machine_limit ? kfl_view_factor_matrix_compute_rows(run.m, r, stream)
                           : kfl_view_factor_matrix_compute_rows_within(run.m, r, max_bytes,
                                                                        stream);
    kfl_view_factor_matrix_cleanup(run.m);
    cap.stop();
    run.out = cap.out();
    run.err = cap.err();
}

TEST(KflViewFactor, RowsThatDoNotFitFailBeforeAllocating)
{
    /* Two facing plates of 32 faces each at resolution 8: a hemicube of a few kB and rows
     * of some 2,000 entries, so that the rows alone can outgrow a small room. */
    const std::vector<Plate> plates = {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 4, 4},
                                       {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}, 4, 4}};
    long long entries = 0;
    {
        KFL_Mesh mesh = plates_mesh(plates);
        VfRun run;
        compute_within(run, mesh, 8, LLONG_MAX);
        ASSERT_TRUE(run.ok);
        ASSERT_EQ(run.m.patch_count, 64);
        for (int p = 0; p < run.m.patch_count; p++)
            entries += kfl_kvfm_row(run.m.rows, p).count;
    }
    ASSERT_GT(entries, 100);
    const long long hemicube = kgl_hemicube_bytes(8);
    /* the block's 65 offsets; one worker's sums (8 per patch), touched list (4) and two
     * row buffers (24) */
    const long long fixed = 65LL * 8 + 64LL * 36;
    const long long exact = hemicube + fixed + 12 * entries;
    ASSERT_GE(exact, 2 * hemicube); /* the hemicube passes its own check in every case below */
    struct Case {
        const char *name;
        long long max_bytes;
        bool ok;
        bool hemicube_built;
        std::string message; /* standard error */
    };
    const Case cases[] = {
        {"rows fit exactly", exact, true, true, ""},
        {"one byte short: the last eye's row is refused", exact - 1, false, true,
         "ERROR: KFL: the view-factor rows of 64 patches with " + std::to_string(entries) +
             " entries need " + std::to_string(fixed + 12 * entries) + " bytes, more than the " +
             std::to_string(fixed + 12 * entries - 1) +
             " bytes of memory left beside the hemicube !!!\n"},
        {"no room for the empty rows at all", fixed - 1, false, false,
         "ERROR: KFL: the view-factor rows of 64 patches with 0 entries need " +
             std::to_string(fixed) + " bytes, more than the " + std::to_string(fixed - 1) +
             " bytes of memory left beside the hemicube !!!\n"},
        {"hemicube above half the room", 2 * hemicube - 1, false, false,
         "ERROR: KFL: a hemicube of resolution 8 holds 192 cells (" + std::to_string(hemicube) +
             " bytes), more than half of the " + std::to_string(2 * hemicube - 1) +
             " bytes of memory !!!\n"},
    };
    /* Eight workers do not fit beside dense rows in these rooms: one worker runs, with
     * the same messages. */
    for (const char *threads : {"1", "8"})
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SCOPED_TRACE(threads);
        ThreadsSetting setting(threads);
        KFL_Mesh mesh = plates_mesh(plates);
        VfRun run;
        compute_within(run, mesh, 8, c.max_bytes);
        EXPECT_EQ(run.ok, c.ok);
        EXPECT_EQ(run.m.computed, c.ok);
        EXPECT_EQ(run.err, c.message);
        EXPECT_EQ(run.out.find("generating hemicube") != std::string::npos, c.hemicube_built);
        EXPECT_NE(run.out.find("    number trash objects  = 0\n"), std::string::npos);
        if (c.ok) {
            EXPECT_GT(kfl_view_factor_matrix_max(run.m), 0.0);
        }
    }
}

/* Without a room given, the room is the process's memory limit: under an override each
 * room decides and words its refusal as the same room given explicitly. */
TEST(KflViewFactor, RoomIsTheMemoryLimitOverride)
{
    const std::vector<Plate> plates = {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 4, 4},
                                       {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}, 4, 4}};
    const long long hemicube = kgl_hemicube_bytes(8);
    /* the block's 65 offsets and one worker's accumulator, as in the test above */
    const long long fixed = 65LL * 8 + 64LL * 36;
    long long entries = 0;
    {
        KFL_Mesh mesh = plates_mesh(plates);
        VfRun run;
        compute_within(run, mesh, 8, LLONG_MAX);
        ASSERT_TRUE(run.ok);
        for (int p = 0; p < run.m.patch_count; p++)
            entries += kfl_kvfm_row(run.m.rows, p).count;
    }
    struct Case { const char *name; long long room; };
    const Case cases[] = {
        {"ample", LLONG_MAX / 4},
        {"rows one byte short", hemicube + fixed + 12 * entries - 1},
        {"no room for the empty rows", fixed - 1},
        {"hemicube above half the room", 2 * hemicube - 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        VfRun given, limited;
        KFL_Mesh mesh = plates_mesh(plates);
        compute_within(given, mesh, 8, c.room);
        {
            ScopedMemoryLimit limit(c.room);
            KFL_Mesh again = plates_mesh(plates);
            compute_within(limited, again, 8, 0, true);
        }
        EXPECT_EQ(limited.ok, given.ok);
        EXPECT_EQ(limited.err, given.err);
        EXPECT_EQ(limited.ok, c.room == LLONG_MAX / 4) << limited.err;
    }
}

TEST(KflViewFactor, MeshesWithoutFacesOrEmitters)
{
    {
        SCOPED_TRACE("no faces");
        KFL_Mesh mesh;
        VfRun run;
        compute(run, mesh, 24, {}, {});
        EXPECT_TRUE(run.ok);
        EXPECT_EQ(run.m.patch_count, 0);
        EXPECT_EQ(run.m.facet_count, 0);
    }
    {
        SCOPED_TRACE("nothing emits");
        KFL_Mesh mesh = plates_mesh({{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 1, 1},
                                     {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}, 1, 1}});
        VfRun run;
        compute(run, mesh, 24, {0, 0}, {1, 1});
        EXPECT_TRUE(run.ok);
        EXPECT_EQ(run.m.eye_count, 4);
        for (int p = 0; p < 4; p++)
            EXPECT_EQ(kfl_kvfm_row(run.m.rows, p).count, 0);
        EXPECT_EQ(kfl_view_factor_matrix_max(run.m), 0.0);
    }
}

TEST(KflViewFactor, EyeWhoseNormalsCancelGetsAnEmptyRowAndAWarning)
{
    KFL_ViewFactorMatrix m;
    OutputCapture cap;
    kfl_view_factor_init_library(0);
    const double up[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const double down[3][3] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}};
    const double roof[3][3] = {{0, 0, 1}, {0, 1, 1}, {1, 0, 1}};
    KGL_Object *a = triangle(up), *b = triangle(down), *c = triangle(roof);
    kgl_facetobj_set_id(F(a), 0);
    kgl_facetobj_set_id(F(b), 0);
    kgl_facetobj_set_id(F(c), 1);
    KGL_Surface *emitter = kgl_surface_new();
    kgl_surface_append(emitter, c);
    KFL_EyeSurfaces eyes(new KGL_Surface *[2]);
    eyes[0] = kgl_surface_new();
    kgl_surface_append(eyes[0], a);
    kgl_surface_append(eyes[0], b);
    eyes[1] = kgl_surface_new();
    kgl_surface_append(eyes[1], c);
    KGL_IntegerVector facets(3), eye_patch(2);
    facets[0] = facets[1] = 0;
    facets[2] = 1;
    eye_patch[0] = 0;
    eye_patch[1] = 1;
    kfl_view_factor_matrix_set_facets(m, facets, emitter);
    kfl_view_factor_matrix_set_eyes(m, 2, eyes, eye_patch);
    EXPECT_TRUE(kfl_view_factor_matrix_compute_rows(m, 24));
    kfl_view_factor_matrix_cleanup(m);
    cap.stop();
    EXPECT_EQ(kfl_kvfm_row(m.rows, 0).count, 0);
    EXPECT_EQ(cap.err(), "WARNING: KFL: the normals of patch 0 sum to zero: its row stays empty\n");
    EXPECT_NE(cap.out().find("eye:      1 of      2:  [done]\neye:      2 of      2: "),
              std::string::npos);
    EXPECT_NE(cap.out().find("    number trash objects  = 0\n"), std::string::npos) << cap.out();
}

TEST(KflViewFactor, ConsoleLinesOfARun)
{
    KFL_Mesh mesh = plates_mesh({{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 1, 1},
                                 {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}, 1, 1}});
    VfRun run;
    compute(run, mesh, 24, {1, 1}, {1, 1});
    std::string bar; /* the meter over the four facets of the emitter surface */
    {
        OutputCapture meter;
        kgl_progress_start(4);
        for (int k = 1; k <= 4; k++)
            kgl_progress_update(k);
        kgl_progress_finish();
        meter.stop();
        bar = meter.out();
    }
    std::string expect_tail = "Number of patches: 4\nNumber of eyes:    4\n"
                              "generating hemicube\nsetting the surface\n";
    for (int eye = 1; eye <= 4; eye++)
        expect_tail += "eye:      " + std::to_string(eye) + " of      4: " + bar;
    expect_tail += "MEMORY CLEANUP\n";
    const size_t at = run.out.find("Number of patches");
    ASSERT_NE(at, std::string::npos) << run.out;
    EXPECT_EQ(run.out.substr(at, expect_tail.size()), expect_tail);
    EXPECT_EQ(run.out.find("INITIALIZING KGL LIBRARY MANAGER"), 0u);
    EXPECT_NE(run.out.find(" -> nodes  "), std::string::npos);
    EXPECT_NE(run.out.find("    number trash objects  = 0\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.err, "");
}

/* The rows, the .kvfm bytes and the console are the same for 1, 2 and 8 threads: a
 * closed cube (dense rows), facing plates (sparse rows, eyes without emitters in view)
 * and a too-small room for the rows.  The file written while the rows are stored is
 * the one written after them; rows that fail leave no file. */
TEST(KflViewFactor, SameRowsFileAndConsoleForAnyThreadCount)
{
    const int n = 3;
    const std::vector<Plate> cube = {
        {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, n, n}, {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}, n, n},
        {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, n, n}, {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}, n, n},
        {{0, 0, 0}, {0, 1, 0}, {0, 0, 1}, n, n}, {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}, n, n},
    };
    const std::vector<Plate> plates = {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 6, 3},
                                       {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}, 3, 6}};
    struct Case {
        const char *name;
        std::vector<Plate> mesh;
        int resolution;
        long long max_bytes;
    };
    const Case cases[] = {
        {"closed cube", cube, 48, LLONG_MAX},
        {"facing plates", plates, 100, LLONG_MAX},
        {"rows outgrow the room", cube, 24, kgl_hemicube_bytes(24) + 40000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = make_temp_dir();
        std::string bytes[3], out[3], err[3];
        bool ok[3];
        const char *counts[3] = {"1", "2", "8"};
        for (int t = 0; t < 3; t++) {
            SCOPED_TRACE(counts[t]);
            ThreadsSetting setting(counts[t]);
            KFL_Mesh mesh = plates_mesh(c.mesh);
            VfRun run;
            const std::string streamed = dir + "/s" + counts[t] + ".kvfm";
            KFL_KvfmStream stream(streamed);
            compute_within(run, mesh, c.resolution, c.max_bytes, false, &stream);
            if (run.ok) {
                ASSERT_EQ(kfl_view_factor_matrix_save(run.m, stream), 0);
            } else {
                EXPECT_FALSE(kfl_kvfm_stream_started(stream));
                EXPECT_NE(access(streamed.c_str(), F_OK), 0);
            }
            const std::string path = dir + "/t" + counts[t] + ".kvfm";
            ASSERT_EQ(kfl_view_factor_matrix_write(run.m, path), 0);
            bytes[t] = read_file_bytes(path);
            if (run.ok) {
                EXPECT_TRUE(read_file_bytes(streamed) == bytes[t]);
            }
            out[t] = run.out;
            err[t] = run.err;
            ok[t] = run.ok;
        }
        for (int t = 1; t < 3; t++) {
            SCOPED_TRACE(counts[t]);
            EXPECT_EQ(ok[t], ok[0]);
            EXPECT_TRUE(bytes[t] == bytes[0]);
            EXPECT_EQ(out[t], out[0]);
            EXPECT_EQ(err[t], err[0]);
        }
        EXPECT_EQ(ok[0], c.max_bytes == LLONG_MAX) << err[0];
    }
}

