/*
 * kfl_mesh_neighbors_test.cpp -- the face-neighbour search: exact console transcripts
 * (two faces, a closed surface, the recheck limit of 10000 faces), the rows of two
 * faces sharing an edge, fewer than two faces, faces with the same node ids, a closed
 * cube surface with every neighbour, and a comparison with a literal pairwise search
 * over the same boxes on meshes with shared, repeated and degenerate faces and on fans
 * of many faces around one node.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "capture.h"
#include "kfl_mesh.h"
#include "kfl_mesh_builders.h"
#include "kfl_mesh_neighbors.h"
#include "kfl_shoebox.h"
#include "kgl_fill.h"

namespace {

static const std::string kFaceBoxes =
    shoebox_transcript(true) + "\nFINDING NEIGHBORS INSIDE SHOE-BOXES\n";

static const char kDone[] = "FINDING NEIGHBORS INSIDE SHOE-BOXES IS DONE\n";

static std::string search(KFL_Mesh &m)
{
    OutputCapture capture;
    kfl_mesh_find_neighbors(m);
    return capture.out();
}

static std::vector<int> row(const KFL_Mesh &m, int f)
{
    return {m.faces_neighbors(f, 0), m.faces_neighbors(f, 1), m.faces_neighbors(f, 2)};
}

/* The surface of the cube [0, n]^3 in n x n cells per side, two triangles per cell,
 * nodes shared between sides; with jitter the nodes move off the grid by up to that
 * much (the topology stays). */
static KFL_Mesh cube_surface(int n, double jitter, unsigned long long seed)
{
    MeshRandom r{seed};
    std::vector<int> id((size_t)(n + 1) * (n + 1) * (n + 1), -1);
    std::vector<double> xyz;
    auto at = [&](int i, int j, int k) -> int & {
        return id[((size_t)i * (n + 1) + j) * (n + 1) + k];
    };
    for (int i = 0; i <= n; i++)
        for (int j = 0; j <= n; j++)
            for (int k = 0; k <= n; k++)
                if (i == 0 || i == n || j == 0 || j == n || k == 0 || k == n) {
                    at(i, j, k) = (int)xyz.size() / 3;
                    xyz.push_back(i + jitter * r.next());
                    xyz.push_back(j + jitter * r.next());
                    xyz.push_back(k + jitter * r.next());
                }
    std::vector<int> faces;
    append_cube_surface_faces(n, at, faces);
    return mesh_of(xyz, faces);
}

/* ---- the literal search ----------------------------------------------------------------- */

static int column_of(const bool marked[3])
{
    if (!marked[2])
        return 0;
    if (!marked[1])
        return 2;
    if (!marked[0])
        return 1;
    return 0;
}

/* Every face of the list with a free column against every other member, in order. */
static void literal_pass(const std::vector<int> &members, const KGL_IntegerMatrix &all,
                         KGL_IntegerMatrix &nb)
{
    for (size_t j = 0; j < members.size(); j++) {
        const int b = members[j];
        if (nb(b, 0) != -1 && nb(b, 1) != -1 && nb(b, 2) != -1)
            continue;
        int found = 0;
        for (size_t k = 0; k < members.size(); k++) {
            if (k == j)
                continue;
            const int d = members[k];
            if (nb(b, 0) == d || nb(b, 1) == d || nb(b, 2) == d) {
                found++;
                continue;
            }
            bool mb[3], md[3];
            int shared = 0;
            for (int m = 0; m < 3; m++) {
                mb[m] = all(b, m) == all(d, 0) || all(b, m) == all(d, 1) || all(b, m) == all(d, 2);
                md[m] = all(d, m) == all(b, 0) || all(d, m) == all(b, 1) || all(d, m) == all(b, 2);
                shared += mb[m];
            }
            if (shared == 3)
                continue;
            if (shared == 2) {
                nb(b, column_of(mb)) = d;
                nb(d, column_of(md)) = b;
                found++;
            }
            if (found == 3)
                break;
        }
    }
}

static KGL_IntegerMatrix literal_neighbors(const KFL_Mesh &m, int *box_count = nullptr)
{
    const int nf = m.faces_all.rows;
    KGL_IntegerMatrix nb(nf, 3);
    kgl_integer_matrix_fill(-1, nb);
    int count = 0;
    KFL_ShoeBox *boxes = nullptr;
    {
        OutputCapture quiet;
        kfl_mesh_shoeboxes_faces(m, count, boxes);
    }
    for (int b = 0; b < count; b++) {
        const KGL_IntegerVector &ids = boxes[b].ids;
        literal_pass(std::vector<int>(ids.elements, ids.elements + ids.count), m.faces_all, nb);
    }
    delete[] boxes;
    if (box_count)
        *box_count = count;
    std::vector<int> missing;
    for (int f = 0; f < nf; f++)
        if (nb(f, 0) == -1 || nb(f, 1) == -1 || nb(f, 2) == -1)
            missing.push_back(f);
    if (!missing.empty() && missing.size() <= 10000)
        literal_pass(missing, m.faces_all, nb);
    KGL_IntegerMatrix rotated(nf, 3);
    for (int f = 0; f < nf; f++)
        for (int k = 0; k < 3; k++)
            rotated(f, k) = nb(f, (k + 1) % 3);
    return rotated;
}

static void expect_literal_result(KFL_Mesh &m, int least_boxes = 1)
{
    int boxes = 0;
    const KGL_IntegerMatrix expected = literal_neighbors(m, &boxes);
    EXPECT_GE(boxes, least_boxes);
    search(m);
    ASSERT_EQ(expected.rows, m.faces_neighbors.rows);
    for (int f = 0; f < expected.rows; f++)
        for (int k = 0; k < 3; k++)
            ASSERT_EQ(expected(f, k), m.faces_neighbors(f, k)) << "face " << f << " column " << k;
}

/* ---- tests -------------------------------------------------------------------------------- */

TEST(KflMeshNeighbors, TwoFacesSharingAnEdge)
{
    KFL_Mesh m = mesh_of({0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0}, {0, 1, 2, 2, 1, 3});
    const std::string out = search(m);
    EXPECT_EQ(kFaceBoxes +
                  " number of faces missing neighbor = 2\n"
                  " rechecking missing neighbors\n"
                  " number of faces missing neighbor = 2\n" +
                  kDone,
              out);
    EXPECT_EQ(std::vector<int>({1, -1, -1}), row(m, 0));
    EXPECT_EQ(std::vector<int>({-1, -1, 0}), row(m, 1));
    EXPECT_TRUE(m.faces_neighbors_computed);
    EXPECT_FALSE(m.unchanged);
}

TEST(KflMeshNeighbors, FewerThanTwoFacesPrintNothing)
{
    struct Case {
        const char *name;
        std::vector<int> faces;
    };
    const Case cases[] = {{"no face", {}}, {"one face", {0, 1, 2}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KFL_Mesh m = mesh_of({0, 0, 0, 1, 0, 0, 0, 1, 0}, c.faces);
        EXPECT_EQ("", search(m));
        EXPECT_EQ((int)c.faces.size() / 3, m.faces_neighbors.rows);
        if (m.faces_neighbors.rows == 1) {
            EXPECT_EQ(std::vector<int>({-1, -1, -1}), row(m, 0));
        }
        EXPECT_TRUE(m.faces_neighbors_computed);
        EXPECT_TRUE(m.unchanged);
    }
}

TEST(KflMeshNeighbors, FacesWithTheSameNodesAreNotNeighbors)
{
    KFL_Mesh m = mesh_of({0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2, 2, 0, 1});
    search(m);
    EXPECT_EQ(std::vector<int>({-1, -1, -1}), row(m, 0));
    EXPECT_EQ(std::vector<int>({-1, -1, -1}), row(m, 1));
}

TEST(KflMeshNeighbors, ClosedCubeSurfaceHasEveryNeighbor)
{
    KFL_Mesh m = cube_surface(6, 0.0, 1);
    m.faces_neighbors_computed = false;
    const std::string out = search(m);
    EXPECT_EQ(kFaceBoxes + " number of faces missing neighbor = 0\n" + kDone, out);
    for (int f = 0; f < m.faces_all.rows; f++) {
        for (int k = 0; k < 3; k++) {
            SCOPED_TRACE(f);
            const int g = m.faces_neighbors(f, k);
            ASSERT_GE(g, 0);
            ASSERT_NE(f, g);
            /* g holds the edge opposite vertex k of f and names f in return */
            int shared = 0;
            for (int c = 0; c < 3; c++) {
                const int v = m.faces_all(g, c);
                shared += v == m.faces_all(f, (k + 1) % 3) || v == m.faces_all(f, (k + 2) % 3);
            }
            EXPECT_EQ(2, shared);
            EXPECT_TRUE(m.faces_neighbors(g, 0) == f || m.faces_neighbors(g, 1) == f ||
                        m.faces_neighbors(g, 2) == f);
        }
    }
}

/* Faces that each have their own three nodes, all at the same place (one box). */
static KFL_Mesh separate_faces(int nf)
{
    std::vector<double> xyz;
    std::vector<int> faces;
    for (int f = 0; f < nf; f++) {
        xyz.insert(xyz.end(), {0, 0, 0, 1, 0, 0, 0, 1, 0});
        faces.insert(faces.end(), {3 * f, 3 * f + 1, 3 * f + 2});
    }
    return mesh_of(xyz, faces);
}

TEST(KflMeshNeighbors, RecheckUpToTenThousandMissingFaces)
{
    KFL_Mesh at_limit = separate_faces(10000);
    EXPECT_EQ(kFaceBoxes +
                  " number of faces missing neighbor = 10000\n"
                  " rechecking missing neighbors\n"
                  " number of faces missing neighbor = 10000\n" +
                  kDone,
              search(at_limit));
    KFL_Mesh above = separate_faces(10001);
    EXPECT_EQ(kFaceBoxes +
                  " number of faces missing neighbor = 10001\n"
                  " Number of faces missing neighbor is too high.\n"
                  " The limit is 10000.\n"
                  " The geometry is probably unclosed.\n" +
                  kDone,
              search(above));
}

/* Faces over a small pool of nodes: edges of three and more faces, repeated faces,
 * faces that repeat a node id. */
static KFL_Mesh tangled_mesh(unsigned long long seed, int pool, int nf)
{
    MeshRandom r{seed};
    std::vector<double> xyz;
    for (int i = 0; i < pool; i++)
        xyz.insert(xyz.end(), {r.next(), r.next(), r.next()});
    std::vector<int> faces;
    for (int f = 0; f < nf; f++) {
        int a = r.below(pool), b = r.below(pool), c = r.below(pool);
        if (r.below(5) != 0) {
            while (b == a)
                b = r.below(pool);
            while (c == a || c == b)
                c = r.below(pool);
        }
        faces.insert(faces.end(), {a, b, c});
    }
    return mesh_of(xyz, faces);
}

TEST(KflMeshNeighbors, MatchesTheLiteralSearchOnTangledMeshes)
{
    for (unsigned long long seed = 1; seed <= 300; seed++) {
        SCOPED_TRACE(seed);
        KFL_Mesh m = tangled_mesh(seed, 4 + (int)(seed % 9), 3 + (int)(seed % 40));
        expect_literal_result(m);
    }
}

TEST(KflMeshNeighbors, MatchesTheLiteralSearchOverSeveralBoxes)
{
    /* A jittered cube surface has distinct face centers: several boxes per axis.  Faces
     * removed (open edges) and added (edges of three faces) exercise the recheck. */
    KFL_Mesh closed = cube_surface(22, 0.3, 7);
    expect_literal_result(closed, 4);

    KFL_Mesh open = cube_surface(22, 0.3, 8);
    MeshRandom r{99};
    for (int k = 0; k < 200; k++) {
        const int f = r.below(open.faces_all.rows);
        open.faces_all(f, 2) = open.faces_all(r.below(open.faces_all.rows), 0);
    }
    expect_literal_result(open, 4);
}

/* A closed cylinder of radius 1 whose two caps are fans of sectors triangles around
 * their center nodes, with a side of one strip; open leaves the top cap and the side
 * away (a disc), and every degenerate-th face of the caps, when above 0, repeats its
 * center node. */
static KFL_Mesh fan_mesh(int sectors, bool open, int degenerate)
{
    std::vector<double> xyz = {0, 0, 0, 0, 0, 1}; /* the two centers */
    for (int level = 0; level < 2; level++)
        for (int i = 0; i < sectors; i++) {
            const double t = 6.283185307179586 * i / sectors;
            xyz.insert(xyz.end(), {std::cos(t), std::sin(t), (double)level});
        }
    auto rim = [&](int level, int i) { return 2 + level * sectors + i % sectors; };
    std::vector<int> faces;
    for (int level = 0; level < (open ? 1 : 2); level++)
        for (int i = 0; i < sectors; i++) {
            const int center = level;
            const bool repeat = degenerate > 0 && i % degenerate == 0;
            faces.insert(faces.end(), {center, rim(level, i), repeat ? center : rim(level, i + 1)});
        }
    if (!open)
        for (int i = 0; i < sectors; i++)
            faces.insert(faces.end(), {rim(0, i), rim(0, i + 1), rim(1, i + 1), rim(0, i),
                                       rim(1, i + 1), rim(1, i)});
    return mesh_of(xyz, faces);
}

TEST(KflMeshNeighbors, MatchesTheLiteralSearchOnFans)
{
    struct Case {
        const char *name;
        int sectors;
        bool open;
        int degenerate;
    };
    static const Case cases[] = {
        {"disc", 600, true, 0},
        {"closed cylinder", 250, false, 0},
        {"disc with degenerate faces", 400, true, 7},
        {"cylinder with degenerate faces", 200, false, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KFL_Mesh m = fan_mesh(c.sectors, c.open, c.degenerate);
        expect_literal_result(m);
    }
}

} // namespace
