/*
 * kfl_mesh_check_test.cpp -- degenerate faces, the neighbour-matrix check, the other
 * neighbours of a face, relinking and the smooth-edge test, each as a table of small
 * meshes followed by the record check.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "capture.h"
#include "kfl_mesh.h"
#include "kfl_mesh_builders.h"
#include "kfl_mesh_check.h"
#include "kfl_mesh_invariants.h"
#include "kfl_mesh_neighbors.h"

namespace {

// One row of the degenerate-face table: node coordinates three per node, node ids three per face,
// the flags expected afterwards (one per face) and whether the call should report no degenerate
// face.
struct DegenerateCase {
    const char *name;
    std::vector<double> xyz;
    std::vector<int> faces;
    std::vector<int> flags;
    bool clean;
};

// NaN compares unequal to every value, itself included, so nodes 0 and 1 at (NaN, 0, 0) do not
// count as one position.
static const double kNan = std::numeric_limits<double>::quiet_NaN();

// Only coincident nodes make a face degenerate: a node listed twice or two ids at one position
// flag the face, while three distinct collinear points of zero area pass. With no faces the call
// passes and the flags end up empty.
static const DegenerateCase kDegenerateCases[] = {
    {"node listed twice", {0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 0, 0, 1, 2}, {1, 0}, false},
    {"distinct nodes at one position",
     {0, 0, 0, 1, 0, 0, 1, 0, 0},
     {0, 1, 2},
     {1},
     false},
    {"collinear distinct vertices", {0, 0, 0, 1, 0, 0, 2, 0, 0}, {0, 1, 2}, {0}, true},
    {"a coordinate that is not a number never equals",
     {kNan, 0, 0, kNan, 0, 0, 0, 1, 0},
     {0, 1, 2},
     {0},
     true},
    {"no faces", {0, 0, 0}, {}, {}, true},
};

TEST(KflMeshCheck, DegenerateFaces)
{
    for (const DegenerateCase &c : kDegenerateCases) {
        SCOPED_TRACE(c.name);
        KFL_Mesh m = mesh_of(c.xyz, c.faces);
        // Five 7s is more entries than any case has faces, so the expectations show that the call
        // resizes flags to one entry per face and writes each one.
        KGL_IntegerVector flags = numeric_vector<int>({7, 7, 7, 7, 7});
        EXPECT_EQ(c.clean, kfl_mesh_find_degenerate_faces(m, flags));
        EXPECT_EQ(c.flags, values_of(flags));
        // Whatever the flags, the call must leave the mesh records consistent.
        expect_mesh_sound(m);
    }
}

// Ids 9 and -4 lie outside the three nodes, so faces 1 and 2 are flagged and the call fails; an
// empty flags vector still ends at one entry per face.
TEST(KflMeshCheck, NodeOutsideTheNodesIsDegenerate)
{
    KFL_Mesh m = mesh_of({0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2, 0, 1, 9, -4, 1, 2});
    KGL_IntegerVector flags;
    EXPECT_FALSE(kfl_mesh_find_degenerate_faces(m, flags));
    EXPECT_EQ(std::vector<int>({0, 1, 1}), values_of(flags));
}

// faces is a count of faces, each using nodes 0, 1 and 2; computed goes into
// faces_neighbors_computed, and -1 in neighbors marks an open edge.
struct NeighborCheckCase {
    const char *name;
    int faces;
    bool computed;
    std::vector<int> neighbors; /* three per face; empty for a 0 x 0 table */
    std::vector<int> flags;
    bool consistent;
};

// A 1 marks each face whose row is at fault: a one-sided link flags both ends, a duplicate flags
// only the row holding it, ids 5 and -2 are outside two faces, and face 1 of the short table has
// no row. When not computed, the call returns false and leaves the flags as they were.
static const NeighborCheckCase kNeighborCheckCases[] = {
    {"not computed leaves flags", 2, false, {}, {7, 7, 7, 7, 7}, false},
    {"no faces, computed", 0, true, {}, {}, true},
    {"one-sided link flags both", 2, true, {1, -1, -1, -1, -1, -1}, {1, 1}, false},
    {"open triangle passes", 1, true, {-1, -1, -1}, {0}, true},
    {"reciprocal pair passes", 2, true, {1, -1, -1, 0, -1, -1}, {0, 0}, true},
    {"duplicate neighbour", 2, true, {1, 1, -1, 0, -1, -1}, {1, 0}, false},
    {"self as neighbour", 1, true, {0, -1, -1}, {1}, false},
    {"neighbour outside the faces", 2, true, {5, -1, -1, -1, -2, -1}, {1, 1}, false},
    {"table shorter than the faces", 2, true, {-1, -1, -1}, {0, 1}, false},
};

TEST(KflMeshCheck, NeighborMatrix)
{
    for (const NeighborCheckCase &c : kNeighborCheckCases) {
        SCOPED_TRACE(c.name);
        std::vector<int> faces;
        for (int f = 0; f < c.faces; f++)
            faces.insert(faces.end(), {0, 1, 2});
        KFL_Mesh m = mesh_of({0, 0, 0, 1, 0, 0, 0, 1, 0}, faces);
        m.faces_neighbors_computed = c.computed;
        // The row count comes from the case table, not the face count, so the last case gets one
        // row for two faces.
        kgl_integer_matrix_resize(m.faces_neighbors, (int)c.neighbors.size() / 3, 3);
        for (size_t k = 0; k < c.neighbors.size(); k++)
            m.faces_neighbors((int)k / 3, (int)k % 3) = c.neighbors[k];
        KGL_IntegerVector flags = numeric_vector<int>({7, 7, 7, 7, 7});
        EXPECT_EQ(c.consistent, kfl_mesh_check_face_neighbors(m, flags));
        EXPECT_EQ(c.flags, values_of(flags));
    }
}

// After a full neighbour search of a closed surface, every face has three reciprocal neighbours
// and none is flagged.
TEST(KflMeshCheck, FoundNeighborsOfAClosedSurfacePass)
{
    /* A tetrahedron's surface, consistently oriented. */
    KFL_Mesh m = mesh_of({0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1},
                         {0, 2, 1, 0, 1, 3, 1, 2, 3, 0, 3, 2});
    {
        // The capture ends at the closing brace, so only the search's output is swallowed.
        OutputCapture quiet;
        kfl_mesh_find_neighbors(m);
    }
    KGL_IntegerVector flags;
    EXPECT_TRUE(kfl_mesh_check_face_neighbors(m, flags));
    EXPECT_EQ(std::vector<int>({0, 0, 0, 0}), values_of(flags));
    expect_mesh_sound(m);
}

// The neighbour row of one face, the neighbour given, and the two others expected.
struct OtherCase {
    const char *name;
    std::vector<int> row;
    int given;
    int first, second;
};

// The others are read cyclically from the column after the match: 7 in column 1 gives 9 then 5,
// and 9 in column 2 wraps to 5 then 7. With -1 given, column 1 matches first, giving column 2's -1
// and then 5; a value not in the row gives -1 twice.
static const OtherCase kOtherCases[] = {
    {"middle column", {5, 7, 9}, 7, 9, 5},
    {"last column wraps", {5, 7, 9}, 9, 5, 7},
    {"first column", {5, 7, 9}, 5, 7, 9},
    {"not in the row", {5, 7, 9}, 4, -1, -1},
    {"-1 takes the first open column", {5, -1, -1}, -1, -1, 5},
};

TEST(KflMeshCheck, OtherNeighbors)
{
    for (const OtherCase &c : kOtherCases) {
        SCOPED_TRACE(c.name);
        KFL_Mesh m = mesh_of({0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2});
        kgl_integer_matrix_resize(m.faces_neighbors, 1, 3);
        for (int k = 0; k < 3; k++)
            m.faces_neighbors(0, k) = c.row[(size_t)k];
        // Starting at 99 shows that both outputs are written even when nothing matches.
        int first = 99, second = 99;
        kfl_mesh_face_other_neighbors(m, 0, c.given, first, second);
        EXPECT_EQ(c.first, first);
        EXPECT_EQ(c.second, second);
    }
    // An empty mesh, where face 3 has no row, also gives -1 for both.
    KFL_Mesh empty;
    int first = 99, second = 99;
    kfl_mesh_face_other_neighbors(empty, 3, 1, first, second);
    EXPECT_EQ(-1, first);
    EXPECT_EQ(-1, second);
}

// o is the old neighbour, f1 and f2 the faces to link, before and after the two neighbour rows,
// and changed whether any entry is rewritten.
struct RelinkCase {
    const char *name;
    int o, f1, f2;
    std::vector<std::vector<int>> before, after;
    bool changed;
};

// In f1's row the first o becomes f2, and in f2's row the first o becomes f1: row 0's column 0 and
// row 1's column 1 in the first case. An f2 of -1 or 9 has no row, so only f1's row changes, and
// only its first 2 in {2, 3, 2}.
static const RelinkCase kRelinkCases[] = {
    {"two faces become neighbours",
     2, 0, 1,
     {{2, 3, 4}, {6, 2, 8}},
     {{1, 3, 4}, {6, 0, 8}},
     true},
    {"f2 of -1 clears o", 2, 0, -1, {{2, 3, 2}, {6, 2, 8}}, {{-1, 3, 2}, {6, 2, 8}}, true},
    {"o in neither row", 5, 0, 1, {{2, 3, 4}, {6, 2, 8}}, {{2, 3, 4}, {6, 2, 8}}, false},
    {"a face without a row is left alone",
     2, 0, 9,
     {{2, 3, 4}, {6, 2, 8}},
     {{9, 3, 4}, {6, 2, 8}},
     true},
};

TEST(KflMeshCheck, ReplaceNeighbor)
{
    for (const RelinkCase &c : kRelinkCases) {
        SCOPED_TRACE(c.name);
        KFL_Mesh m;
        kgl_integer_matrix_resize(m.faces_neighbors, 2, 3);
        for (int r = 0; r < 2; r++)
            for (int k = 0; k < 3; k++)
                m.faces_neighbors(r, k) = c.before[(size_t)r][(size_t)k];
        kfl_mesh_face_replace_neighbor(m, c.o, c.f1, c.f2);
        EXPECT_EQ(c.after, rows_of(m.faces_neighbors));
        // m.unchanged is expected false exactly when an entry was rewritten, and
        // faces_neighbors_computed is expected false after every call.
        EXPECT_EQ(!c.changed, m.unchanged);
        EXPECT_FALSE(m.faces_neighbors_computed);
    }
}

/* Faces 0 = (0, 1, 2) in the plane z = 0 and 1 = (1, 0, 3) across their shared edge, its
 * normal turned by degrees from face 0's; linked as neighbours when linked is set. */
static KFL_Mesh hinge(double degrees, bool linked)
{
    // Degrees to radians.
    const double t = degrees * 3.141592653589793 / 180.0;
    // Node 3 at (0.5, -cos t, -sin t) lies in the plane z = 0 opposite node 2 when t is 0. Face 1
    // runs the shared edge from 1 to 0, against face 0's 0 to 1.
    KFL_Mesh m = mesh_of({0, 0, 0, 1, 0, 0, 0.5, 1, 0, 0.5, -std::cos(t), -std::sin(t)},
                         {0, 1, 2, 1, 0, 3});
    kgl_integer_matrix_resize(m.faces_neighbors, 2, 3);
    for (int k = 0; k < 3; k++) {
        m.faces_neighbors(0, k) = -1;
        m.faces_neighbors(1, k) = -1;
    }
    // Column 2 is the edge opposite each face's third node, which is the shared edge between nodes
    // 0 and 1 in both faces.
    if (linked) {
        m.faces_neighbors(0, 2) = 1;
        m.faces_neighbors(1, 2) = 0;
    }
    // Marked computed so that the edge test uses this table as it stands.
    m.faces_neighbors_computed = true;
    return m;
}

// limit is in degrees; smooth is the expected result for both argument orders.
struct SmoothCase {
    const char *name;
    double degrees;
    bool linked;
    double limit;
    bool smooth;
};

// An edge is sharp only when the angle between the normals exceeds the limit, so 45.0000001 keeps
// the limit just above 45 despite rounding. A limit of 200 behaves as 110, making 120 sharp and
// 100 smooth. Faces that are not linked count as smooth.
static const SmoothCase kSmoothCases[] = {
    {"coplanar, limit 0", 0, true, 0, true},
    {"45 degrees, limit 30", 45, true, 30, false},
    {"45 degrees, limit 45 is not above", 45, true, 45.0000001, true},
    {"120 degrees, limit 200: 110 applies", 120, true, 200, false},
    {"100 degrees, limit 200", 100, true, 200, true},
    {"not neighbours", 120, false, 10, true},
    {"folded back: cosine clamped to -1", 180, true, 200, false},
};

TEST(KflMeshCheck, EdgeIsSmooth)
{
    for (const SmoothCase &c : kSmoothCases) {
        SCOPED_TRACE(c.name);
        KFL_Mesh m = hinge(c.degrees, c.linked);
        EXPECT_EQ(c.smooth, kfl_mesh_edge_is_smooth(m, 0, 1, c.limit));
        EXPECT_EQ(c.smooth, kfl_mesh_edge_is_smooth(m, 1, 0, c.limit));
        expect_mesh_sound(m);
    }
}

TEST(KflMeshCheck, EdgeOfAFaceWithoutNormalIsSharp)
{
    KFL_Mesh m = hinge(0, true);
    // Node 3 moves to (0.5, 0, 0) with z still 0, so face 1 collapses onto a line with no normal,
    // and the edge counts as sharp even at 180.
    m.nodes(3, 0) = 0.5; /* node 3 onto the line of nodes 0 and 1 */
    m.nodes(3, 1) = 0;
    EXPECT_FALSE(kfl_mesh_edge_is_smooth(m, 0, 1, 180));
    // Face 7 does not exist, and the call then returns true.
    EXPECT_TRUE(kfl_mesh_edge_is_smooth(m, 0, 7, 180)) << "not a face: no edge";
}

} // namespace
