/*
 * kfl_mesh_intersect_test.cpp -- the pair test, the neighbourhood marking (against a
 * literal recursive marking, and at depth 40 on a large grid) and the search (against a
 * literal search over a cleared mark vector on folded grids; nothing on a closed sphere of
 * large radius or a grid with 1e-9 noise; exactly the crossing faces of a folded strip).
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "capture.h"
#include "kfl_mesh.h"
#include "kfl_mesh_builders.h"
#include "kfl_mesh_intersect.h"
#include "kfl_mesh_invariants.h"
#include "kfl_mesh_neighbors.h"

namespace {

static void find_neighbors_quietly(KFL_Mesh &m)
{
    OutputCapture quiet;
    kfl_mesh_find_neighbors(m);
}

/* grid_mesh with its neighbours. */
static KFL_Mesh grid(int nx, int ny, double noise, double fold, unsigned long long seed)
{
    KFL_Mesh m = grid_mesh(nx, ny, noise, fold, seed);
    find_neighbors_quietly(m);
    return m;
}

struct PairCase {
    const char *name;
    std::vector<double> xyz;
    std::vector<int> faces;
    bool meet;
};

static const PairCase kPairCases[] = {
    {"same three positions", {0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2, 2, 0, 1}, true},
    {"shared edge at a right angle",
     {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1},
     {0, 1, 2, 1, 0, 3},
     false},
    {"crossing through the interior",
     {0, 0, 0, 2, 0, 0, 0, 2, 0, 0.5, 0.5, -1, 0.5, 0.5, 1, 5, 5, 0},
     {0, 1, 2, 3, 4, 5},
     true},
    {"apart", {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 5, 1, 0, 5, 0, 1, 5}, {0, 1, 2, 3, 4, 5}, false},
    {"a node outside the nodes", {0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2, 0, 1, 8}, false},
};

TEST(KflMeshIntersect, PairTest)
{
    for (const PairCase &c : kPairCases) {
        SCOPED_TRACE(c.name);
        KFL_Mesh m = mesh_of(c.xyz, c.faces);
        EXPECT_EQ(c.meet, kfl_mesh_faces_intersect(m, 0, 1));
        EXPECT_EQ(c.meet, kfl_mesh_faces_intersect(m, 1, 0));
    }
    KFL_Mesh m = mesh_of({0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2});
    EXPECT_FALSE(kfl_mesh_faces_intersect(m, 0, 1)) << "not a face";
    EXPECT_FALSE(kfl_mesh_faces_intersect(m, -1, 0)) << "not a face";
}

/* The marking as a recursion without a visited set, each path walked on its own. */
static void literal_mark(const KFL_Mesh &m, int d, int f, std::vector<int> &marks)
{
    if (d == 0)
        return;
    marks[(size_t)f] = 1;
    for (int k = 0; k < 3; k++) {
        const int n = m.faces_neighbors(f, k);
        if (n >= 0)
            literal_mark(m, d - 1, n, marks);
    }
}

/* The search over a cleared mark vector per face and a pass over every face. */
static std::vector<int> literal_search(const KFL_Mesh &m, int n)
{
    const int nf = m.faces_all.rows;
    std::vector<int> flags((size_t)nf, 0), marks((size_t)nf, 0);
    for (int i = 0; i < nf; i++) {
        std::fill(marks.begin(), marks.end(), 0);
        if (n != 0) {
            marks[(size_t)i] = 1;
            for (int k = 0; k < 3; k++) {
                const int nb = m.faces_neighbors(i, k);
                if (nb >= 0)
                    literal_mark(m, n - 1, nb, marks);
            }
        }
        for (int j = 0; j < nf; j++)
            if (marks[(size_t)j] == 1 && j != i && kfl_mesh_faces_intersect(m, i, j)) {
                flags[(size_t)i] = 1;
                flags[(size_t)j] = 1;
            }
    }
    return flags;
}

TEST(KflMeshIntersect, MarkingMatchesTheRecursion)
{
    KFL_Mesh m = grid(7, 6, 0, 0, 1);
    for (int d = 0; d <= 6; d++)
        for (int f : {0, 13, 40, m.faces_all.rows - 1}) {
            SCOPED_TRACE(testing::Message() << "depth " << d << " face " << f);
            std::vector<int> expect((size_t)m.faces_all.rows, 0);
            expect[5] = 1; /* earlier marks stay */
            literal_mark(m, d, f, expect);
            KGL_IntegerVector marks((int)m.faces_all.rows);
            marks[5] = 1;
            kfl_mesh_mark_face_neighborhood(m, d, f, marks);
            EXPECT_EQ(expect, values_of(marks));
        }
}

TEST(KflMeshIntersect, MarkingEdgeCases)
{
    KFL_Mesh m = grid(3, 3, 0, 0, 1);
    KGL_IntegerVector marks;
    kfl_mesh_mark_face_neighborhood(m, -3, 4, marks);
    EXPECT_EQ(0, marks.count) << "a negative depth marks nothing";
    kfl_mesh_mark_face_neighborhood(m, 2, 99, marks);
    EXPECT_EQ(0, marks.count) << "not a face";
    kfl_mesh_mark_face_neighborhood(m, 1, 4, marks);
    ASSERT_EQ(m.faces_all.rows, marks.count) << "a short vector is extended";
    int marked = 0;
    for (int j = 0; j < marks.count; j++)
        marked += marks[j];
    EXPECT_EQ(1, marked);
    EXPECT_EQ(1, marks[4]);
}

TEST(KflMeshIntersect, DeepMarkingOfALargeGridEnds)
{
    KFL_Mesh m = grid(150, 150, 0, 0, 1);
    KGL_IntegerVector marks(m.faces_all.rows);
    kfl_mesh_mark_face_neighborhood(m, 40, 0, marks);
    int marked = 0;
    for (int j = 0; j < marks.count; j++)
        marked += marks[j];
    std::vector<int> expect((size_t)m.faces_all.rows, 0);
    literal_mark(m, 12, 0, expect); /* the literal walk is too slow at depth 40 */
    int literal = 0;
    for (int v : expect)
        literal += v;
    EXPECT_GT(marked, literal);
    KGL_IntegerVector shallow(m.faces_all.rows);
    kfl_mesh_mark_face_neighborhood(m, 12, 0, shallow);
    EXPECT_EQ(expect, values_of(shallow));
    KGL_IntegerVector flags;
    EXPECT_EQ(0, kfl_mesh_find_intersecting_faces(grid(14, 14, 0, 0, 2), 40, flags));
}

TEST(KflMeshIntersect, SearchMatchesTheLiteralSearch)
{
    for (unsigned long long seed : {3ULL, 4ULL, 5ULL}) {
        KFL_Mesh m = grid(6, 5, 0, 0.9, seed);
        for (int n : {0, 1, 2, 3, 5}) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << " depth " << n);
            const std::vector<int> expect = literal_search(m, n);
            KGL_IntegerVector flags = numeric_vector<int>({4, 4});
            const int count = kfl_mesh_find_intersecting_faces(m, n, flags);
            EXPECT_EQ(expect, values_of(flags));
            int literal = 0;
            for (int v : expect)
                literal += v;
            EXPECT_EQ(literal, count);
            if (n >= 3) {
                EXPECT_GT(count, 0) << "the folded grid crosses itself";
            }
            if (n <= 1) {
                EXPECT_EQ(0, count);
            }
            expect_mesh_sound(m);
        }
    }
}

TEST(KflMeshIntersect, SearchOfAMeshWithoutFaces)
{
    KFL_Mesh m;
    KGL_IntegerVector flags = numeric_vector<int>({1, 1});
    EXPECT_EQ(0, kfl_mesh_find_intersecting_faces(m, 3, flags));
    EXPECT_EQ(0, flags.count);
    EXPECT_EQ(0, kfl_mesh_find_intersecting_faces(grid(2, 2, 0, 0, 1), -2, flags));
    EXPECT_EQ(8, flags.count);
}

/* The surface of the cube [-1, 1]^3 in n x n cells per side, pushed out onto the sphere
 * of the given radius. */
static KFL_Mesh sphere(int n, double radius)
{
    std::vector<double> xyz;
    std::vector<int> faces;
    std::vector<int> id((size_t)(n + 1) * (n + 1) * (n + 1), -1);
    auto at = [&](int i, int j, int k) -> int {
        int &v = id[((size_t)i * (n + 1) + j) * (n + 1) + k];
        if (v < 0) {
            const double x = 2.0 * i / n - 1, y = 2.0 * j / n - 1, z = 2.0 * k / n - 1;
            const double l = std::sqrt(x * x + y * y + z * z);
            v = (int)xyz.size() / 3;
            xyz.insert(xyz.end(), {radius * x / l, radius * y / l, radius * z / l});
        }
        return v;
    };
    append_cube_surface_faces(n, at, faces);
    KFL_Mesh m = mesh_of(xyz, faces);
    find_neighbors_quietly(m);
    return m;
}

TEST(KflMeshIntersect, NearlyFlatSurfacesReportNothing)
{
    struct Case {
        const char *name;
        KFL_Mesh mesh;
    };
    Case cases[] = {
        {"closed sphere of radius 1e6", sphere(8, 1e6)},
        {"closed sphere of radius 1", sphere(8, 1)},
        {"grid with noise 1e-9", grid(16, 16, 1e-9, 0, 7)},
        {"grid with noise 1e-12", grid(16, 16, 1e-12, 0, 8)},
        {"grid with noise 1e-6", grid(16, 16, 1e-6, 0, 9)},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.name);
        KGL_IntegerVector flags;
        EXPECT_EQ(0, kfl_mesh_find_intersecting_faces(c.mesh, 4, flags));
        expect_mesh_sound(c.mesh);
    }
}

TEST(KflMeshIntersect, CrossingSurfacesReportExactlyTheCrossingFaces)
{
    /* A strip of four cells in z = 0 (x 0 to 4, y 0 to 1) continues at x = 4 into a strip
     * that rises to z = 1 at x = 3.5 and then falls through z = 0 at x = 2.5 to z = -1 at
     * x = 1.5: the cell x 2 to 3 of the flat strip and the falling cell cross. */
    std::vector<double> xyz;
    const double xs[] = {0, 1, 2, 3, 4, 3.5, 1.5}, zs[] = {0, 0, 0, 0, 0, 1, -1};
    for (int c = 0; c < 7; c++)
        for (int y = 0; y <= 1; y++)
            xyz.insert(xyz.end(), {xs[c], (double)y, zs[c]});
    std::vector<int> faces;
    for (int c = 0; c < 6; c++) {
        const int p = 2 * c, s = p + 1, q = p + 2, t = p + 3;
        faces.insert(faces.end(), {p, q, t, p, t, s});
    }
    KFL_Mesh m = mesh_of(xyz, faces);
    find_neighbors_quietly(m);
    for (int n : {3, 8, 12}) {
        SCOPED_TRACE(testing::Message() << "depth " << n);
        KGL_IntegerVector flags;
        const int count = kfl_mesh_find_intersecting_faces(m, n, flags);
        const bool reach = n >= 8;
        EXPECT_EQ(reach ? 4 : 0, count);
        const std::vector<int> crossing = {0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 1};
        EXPECT_EQ(reach ? crossing : std::vector<int>(12, 0), values_of(flags));
    }
    expect_mesh_sound(m);
}

} // namespace
