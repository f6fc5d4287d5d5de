/*
 * kfl_mesh_merge_test.cpp -- the node merge: the console transcript and result of the
 * four-node example, coincident pairs, no merge, a chain of near nodes, every element
 * kind renumbered, inputs that cannot be normalised (one node, all nodes coincident, a
 * NaN coordinate, no node), and a comparison with a literal pairwise merge over the
 * same boxes on meshes of several boxes with clusters of near nodes.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "capture.h"
#include "kfl_mesh.h"
#include "kfl_mesh_builders.h"
#include "kfl_mesh_merge.h"
#include "kfl_shoebox.h"
#include "kgl_fill.h"

namespace {

static std::string merge(KFL_Mesh &m, double tolerance)
{
    OutputCapture capture;
    kfl_mesh_merge_nodes(m, tolerance);
    return capture.out();
}

static std::string transcript(int merged)
{
    return shoebox_transcript(false) + "\nFINDING IDENTICAL NODES INSIDE SHOE-BOXES\n" +
           "FINDING IDENTICAL NODES INSIDE SHOE-BOXES IS DONE\n" + "RESULT: " +
           std::to_string(merged) + " nodes were merged\n";
}

static std::vector<int> face(const KFL_Mesh &m, int f)
{
    return {m.faces_all(f, 0), m.faces_all(f, 1), m.faces_all(f, 2)};
}

TEST(KflMeshMerge, FourNodeExample)
{
    // Node 3 lies 1e-12 from node 0, well inside the 1e-10 tolerance, so after the merge faces
    // {0,1,2} and {3,1,2} name the same three rows.
    KFL_Mesh m = mesh_of({0, 0, 0, 1, 0, 0, 0, 1, 0, 1e-12, 0, 0}, {0, 1, 2, 3, 1, 2});
    EXPECT_EQ(transcript(1), merge(m, 1e-10));
    ASSERT_EQ(3, m.nodes.rows);
    EXPECT_EQ(face(m, 0), face(m, 1));
    /* The merged node carries old node 3, moved and scaled there and back. */
    const double s = 2.0 / 3.0;
    // Worked frame: the x range is 1, the y range is 1 and the z range is 0, so s = (1+1+0)/3 =
    // 2/3 and the x centre is 0.5. Normalising 1e-12 and restoring it with the same operations in
    // the same order gives this exact double, which is why the check below is EXPECT_EQ and not a
    // tolerance compare.
    const double x = 0.5 + s * ((1e-12 - 0.5) / s);
    const int merged = m.faces_all(0, 0);
    EXPECT_EQ(x, m.nodes(merged, 0));
    EXPECT_EQ(0.0, m.nodes(merged, 1));
    EXPECT_FALSE(m.unchanged);
}

TEST(KflMeshMerge, CoincidentNodesMergeAndDistantOnesStay)
{
    struct Case {
        const char *name;
        std::vector<double> xyz;
        double tolerance;
        int nodes_after;
    };
    // For the tolerance cases, nodes 2 and 3 are 0.125+0.125 = 0.25 apart in L1 distance. A pair
    // merges only when the tolerance is strictly greater than that distance, so 0.25 keeps four
    // nodes and the next double above 0.25 merges them into three.
    const Case cases[] = {
        {"same position", {0, 0, 0, 2, 3, 4, 2, 3, 4}, 1e-300, 2},
        {"all apart", {0, 0, 0, 1, 0, 0, 0, 1, 0}, 1e-10, 3},
        /* a-b and b-c within the tolerance, a-c not: b joins a, c stays alone */
        {"chain", {0, 0, 0, 1, 1, 1, 0.6e-10, 0, 0, 1.2e-10, 0, 0}, 1.0e-10, 3},
        /* a unit box centred on the origin: the normalisation changes no coordinate */
        {"exactly at the tolerance", {-0.5, -0.5, -0.5, 0.5, 0.5, 0.5, 0, 0, 0, 0.125, 0.125, 0},
         0.25, 4},
        {"just inside the tolerance", {-0.5, -0.5, -0.5, 0.5, 0.5, 0.5, 0, 0, 0, 0.125, 0.125, 0},
         std::nextafter(0.25, 1.0), 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int n = (int)c.xyz.size() / 3;
        std::vector<int> faces;
        // Consecutive triples reference every node, so no node is left out of a face. There are
        // n-2 faces, and none when n < 3.
        for (int i = 0; i + 2 < n; i++)
            faces.insert(faces.end(), {i, i + 1, i + 2});
        KFL_Mesh m = mesh_of(c.xyz, faces);
        // The expected merge count in the transcript is the number of rows removed.
        EXPECT_EQ(transcript(n - c.nodes_after), merge(m, c.tolerance));
        EXPECT_EQ(c.nodes_after, m.nodes.rows);
    }
}

TEST(KflMeshMerge, EveryElementKindIsRenumbered)
{
    // Node 4 repeats node 0 at the origin. The face, body, line and point all name node 4 so that
    // each kind has to be renumbered onto the surviving origin row.
    KFL_Mesh m = mesh_of({0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, {4, 1, 2});
    kgl_integer_matrix_resize(m.bodies_all, 1, 4);
    m.bodies_all(0, 0) = 4;
    m.bodies_all(0, 1) = 1;
    m.bodies_all(0, 2) = 2;
    m.bodies_all(0, 3) = 3;
    kgl_integer_matrix_resize(m.lines_all, 1, 2);
    m.lines_all(0, 0) = 3;
    m.lines_all(0, 1) = 4;
    kgl_integer_matrix_resize(m.points_all, 1, 1);
    m.points_all(0, 0) = 4;
    merge(m, 1e-10);
    ASSERT_EQ(4, m.nodes.rows);
    const int origin = m.faces_all(0, 0);
    EXPECT_EQ(origin, m.bodies_all(0, 0));
    EXPECT_EQ(origin, m.lines_all(0, 1));
    EXPECT_EQ(origin, m.points_all(0, 0));
    for (int a = 0; a < 3; a++)
        EXPECT_EQ(0.0, m.nodes(origin, a));
    // The line's first end was node 3 at (0,0,1), so its z coordinate of 1 shows that the node was
    // not moved.
    EXPECT_EQ(1.0, m.nodes(m.lines_all(0, 0), 2));
}

TEST(KflMeshMerge, InputsThatCannotBeNormalised)
{
    struct Case {
        const char *name;
        std::vector<double> xyz;
        int nodes_after;
    };
    // Each case gives a zero coordinate range or a NaN range. In the last case nodes 1 and 3
    // coincide, yet the expected count stays 4.
    const Case cases[] = {
        {"no node", {}, 0},
        {"one node", {3, 4, 5}, 1},
        {"all coincident", {3, 4, 5, 3, 4, 5, 3, 4, 5, 3, 4, 5}, 1},
        {"NaN coordinate", {0, 0, 0, 1, 0, 0, NAN, 1, 0, 0, 0, 0}, 3},
        {"NaN in the first node", {NAN, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0, 0}, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int n = (int)c.xyz.size() / 3;
        std::vector<int> faces;
        // Faces over nodes 0, 1 and n-1 are built only when there are at least three nodes.
        if (n >= 3)
            faces = {0, 1, n - 1};
        KFL_Mesh m = mesh_of(c.xyz, faces);
        /* One point element per node shows where each old node went. */
        kgl_integer_matrix_resize(m.points_all, n, 1);
        for (int j = 0; j < n; j++)
            m.points_all(j, 0) = j;
        EXPECT_EQ(transcript(n - c.nodes_after), merge(m, 1e-10));
        ASSERT_EQ(c.nodes_after, m.nodes.rows);
        for (int f = 0; f < m.faces_all.rows; f++)
            for (int k = 0; k < 3; k++) {
                EXPECT_GE(m.faces_all(f, k), 0);
                EXPECT_LT(m.faces_all(f, k), m.nodes.rows);
            }
        /* Every node keeps its place; a NaN coordinate stays NaN. */
        for (int j = 0; j < n; j++) {
            // Through the point elements, each old node j is followed to its new row.
            const int row = m.points_all(j, 0);
            ASSERT_GE(row, 0);
            ASSERT_LT(row, m.nodes.rows);
            for (int a = 0; a < 3; a++) {
                const double x = c.xyz[3 * j + a];
                if (std::isnan(x))
                    EXPECT_TRUE(std::isnan(m.nodes(row, a)));
                else
                    EXPECT_DOUBLE_EQ(x, m.nodes(row, a));
            }
        }
    }
}

/* Coordinates near the largest double: the frame must not overflow. */
TEST(KflMeshMerge, CoordinatesNearTheLargestDoubleStayFinite)
{
    struct Case {
        const char *name;
        std::vector<double> xyz;
        int nodes_after;
    };
    // In the first two cases, nodes 0 and 2 are identical and merge. In the first case a range
    // such as 1e308 - (-1e308) = 2e308 is above DBL_MAX and would overflow if computed directly.
    const Case cases[] = {
        {"spanning both signs", {1e308, 1e308, 1e308, -1e308, -1e308, -1e308, 1e308, 1e308, 1e308,
                                 1.7e308, -1.7e308, 0}, 3},
        {"all near the largest", {1.7e308, 1.7e308, 1.7e308, 1.79e308, 1.7e308, 1.7e308,
                                  1.7e308, 1.7e308, 1.7e308}, 2},
        {"at the largest", {DBL_MAX, DBL_MAX, -DBL_MAX, -DBL_MAX, -DBL_MAX, DBL_MAX,
                            DBL_MAX, 0, 0}, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int n = (int)c.xyz.size() / 3;
        KFL_Mesh m = mesh_of(c.xyz, {0, 1, n - 1});
        kgl_integer_matrix_resize(m.points_all, n, 1);
        for (int j = 0; j < n; j++)
            m.points_all(j, 0) = j;
        merge(m, 1e-10);
        ASSERT_EQ(c.nodes_after, m.nodes.rows);
        for (int j = 0; j < n; j++)
            for (int a = 0; a < 3; a++) {
                const double x = c.xyz[3 * j + a], y = m.nodes(m.points_all(j, 0), a);
                ASSERT_TRUE(std::isfinite(y)) << "node " << j << " axis " << a;
                // The error bound is relative, so a zero input coordinate must come back exactly
                // zero.
                EXPECT_LE(std::fabs(y - x), 1e-12 * std::fabs(x)) << "node " << j;
            }
    }
}

/* ---- comparison with the literal merge ------------------------------------------------ */

/* The merge as a literal reading of the rules, with every pair of a box compared. */
static KFL_Mesh literal_merge(const KFL_Mesh &source, double tolerance)
{
    KFL_Mesh m = source;
    const int n = m.nodes.rows;
    double center[3], extent = 0.0;
    for (int a = 0; a < 3; a++) {
        const double hi = kgl_matrix_column_max(m.nodes, a), lo = kgl_matrix_column_min(m.nodes, a);
        center[a] = (hi + lo) * 0.5;
        extent += std::fabs(hi - lo);
    }
    // The scale is the mean of the three axis ranges, and the centre is the midpoint of each
    // range.
    const double s = extent / 3.0;
    for (int j = 0; j < n; j++)
        for (int a = 0; a < 3; a++)
            m.nodes(j, a) = (m.nodes(j, a) - center[a]) / s;
    int count = 0;
    KFL_ShoeBox *boxes = nullptr;
    {
        OutputCapture quiet;
        // The boxes are built over the normalised coordinates, so box membership matches the
        // normalised frame that the distances are measured in.
        kfl_mesh_shoeboxes_nodes(m, count, boxes);
    }
    // A value of -1 marks a node that has not yet been given a new id.
    std::vector<int> map((size_t)n, -1);
    int next = 0;
    for (int b = 0; b < count; b++) {
        const KGL_IntegerVector &ids = boxes[b].ids;
        for (int k = 0; k < ids.count; k++) {
            // A node claimed in an earlier box, or earlier in this box, keeps the id it already
            // has.
            if (map[ids[k]] != -1)
                continue;
            // Starting at l = k lets the opening node claim itself, since its distance to itself
            // is 0. Later nodes are compared only with this opening node and not with each other,
            // so a chain a-b-c joins b to a but leaves c on its own.
            for (int l = k; l < ids.count; l++) {
                const int a = ids[k], c = ids[l];
                if (map[c] != -1)
                    continue;
                const double d = std::fabs(m.nodes(a, 0) - m.nodes(c, 0)) +
                                 std::fabs(m.nodes(a, 1) - m.nodes(c, 1)) +
                                 std::fabs(m.nodes(a, 2) - m.nodes(c, 2));
                // The comparison is strict: a distance equal to the tolerance does not merge.
                if (tolerance > d)
                    map[c] = next;
            }
            // Every node that opens a group takes the next new id, so new ids follow the order of
            // the boxes and of the ids inside them.
            next++;
        }
    }
    delete[] boxes;
    KGL_Matrix merged(next, 3);
    for (int j = 0; j < n; j++)
        for (int a = 0; a < 3; a++)
            merged(map[j], a) = m.nodes(j, a);
    m.nodes = merged;
    for (int j = 0; j < next; j++)
        for (int a = 0; a < 3; a++) {
            // The restore multiplies first and adds second, in two separate steps, so the rounding
            // must match the merge under test exactly.
            m.nodes(j, a) = s * m.nodes(j, a);
            m.nodes(j, a) = center[a] + m.nodes(j, a);
        }
    // Only faces are renumbered here, because the comparison checks faces only.
    for (int f = 0; f < m.faces_all.rows; f++)
        for (int k = 0; k < 3; k++)
            m.faces_all(f, k) = map[m.faces_all(f, k)];
    return m;
}

/* Clusters of near nodes around random points, some on exact grid values, in random
 * order; faces over random nodes. */
static KFL_Mesh clustered_mesh(unsigned long long seed, int clusters)
{
    MeshRandom r{seed};
    std::vector<double> xyz;
    for (int c = 0; c < clusters; c++) {
        double p[3];
        for (int a = 0; a < 3; a++)
            p[a] = r.below(3) == 0 ? 0.125 * r.below(4000) : 100.0 * r.next();
        const int copies = 1 + r.below(4);
        for (int k = 0; k < copies; k++)
            for (int a = 0; a < 3; a++) /* offsets around the tolerance, relative to 100 */
                xyz.push_back(p[a] + (r.below(2) ? 1.0 : -1.0) * 1e-8 * r.next() * r.below(3));
    }
    const int n = (int)xyz.size() / 3;
    /* shuffle the nodes so that near nodes are not neighbours in id order */
    for (int i = n - 1; i > 0; i--) {
        const int j = r.below(i + 1);
        for (int a = 0; a < 3; a++)
            std::swap(xyz[3 * i + a], xyz[3 * j + a]);
    }
    std::vector<int> faces;
    for (int f = 0; f < n; f++)
        faces.insert(faces.end(), {r.below(n), r.below(n), r.below(n)});
    return mesh_of(xyz, faces);
}

TEST(KflMeshMerge, MatchesTheLiteralMerge)
{
    struct Case {
        const char *name;
        unsigned long long seed;
        int clusters;
        double tolerance;
    };
    static const Case cases[] = {
        {"several boxes", 3, 2500, 1e-10},
        {"wider tolerance", 4, 2500, 1e-9},
        {"small mesh", 5, 40, 1e-10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const KFL_Mesh source = clustered_mesh(c.seed, c.clusters);
        const KFL_Mesh expected = literal_merge(source, c.tolerance);
        KFL_Mesh actual = source;
        merge(actual, c.tolerance);
        // The source must actually contain merges, otherwise the comparison would be empty.
        EXPECT_LT(expected.nodes.rows, source.nodes.rows);
        ASSERT_EQ(expected.nodes.rows, actual.nodes.rows);
        // memcmp requires the coordinates to match bit for bit, including the rounding of the
        // normalise-and-restore path.
        EXPECT_EQ(0, memcmp(expected.nodes.values.elements, actual.nodes.values.elements,
                            sizeof(double) * 3 * (size_t)expected.nodes.rows));
        for (int f = 0; f < source.faces_all.rows; f++)
            ASSERT_EQ(face(expected, f), face(actual, f)) << "face " << f;
    }
}

} // namespace
