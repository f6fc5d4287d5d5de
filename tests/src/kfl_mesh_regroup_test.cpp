/*
 * kfl_mesh_regroup_test.cpp -- region growing by normal angle (labels that stop it,
 * labels it overwrites, a region of 400,000 faces) and the two regroupings: the closed
 * cube at 89 and 90 degrees, negative limits, a move that empties an old group, faces in
 * no group, faces without a normal, a mesh without faces.  Every example ends with the
 * record check.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capture.h"
#include "kfl_mesh.h"
#include "kfl_mesh_builders.h"
#include "kfl_mesh_invariants.h"
#include "kfl_mesh_neighbors.h"
#include "kfl_mesh_regroup.h"

namespace {

// Group tables as they are compared here: one vector per row, reading group id, face count, then
// the faces, with -1 in any cell a shorter row does not use, as the expected rows below show.
typedef std::vector<std::vector<int>> Rows;

/* The closed unit cube of 12 triangles, normals outward, the two triangles of a side
 * consecutive: bottom, top, front, back, left, right. */
static KFL_Mesh cube()
{
    // Eight corners, then twelve triangles as node triples. For face 0 (nodes 0, 2, 1) the edges
    // (1, 1, 0) and (1, 0, 0) from corner 0 cross to (0, 0, -1), the outward bottom normal that
    // the split test reads back.
    return mesh_of({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1},
                   {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                    3, 7, 6, 3, 6, 2, 0, 4, 7, 0, 7, 3, 1, 2, 6, 1, 6, 5});
}

/* The cube with one group per side: ids 10 .. 15, names s0 .. s5, thickness 3. */
static KFL_Mesh cube_by_sides()
{
    KFL_Mesh m = cube();
    // Each listed row is a group id followed by its faces; width 4 fits a side's two faces after
    // the id and the count.
    m.face_groups = group_matrix(4, {{10, 0, 1}, {11, 2, 3}, {12, 4, 5}, {13, 6, 7},
                                     {14, 8, 9}, {15, 10, 11}});
    // One name and one thickness per group row, so any regrouping has to rebuild both alongside
    // the rows.
    m.faces_names = string_vector({"s0", "s1", "s2", "s3", "s4", "s5"});
    m.faces_thickness = numeric_vector<double>({3, 3, 3, 3, 3, 3});
    return m;
}

// Joins the prefix to each number in order, so ("Face_", {1, 3}) gives "Face_1" and "Face_3"; an
// empty prefix gives bare numbers.
static std::vector<std::string> numbered(const char *prefix, std::vector<int> numbers)
{
    std::vector<std::string> names;
    for (int n : numbers)
        names.push_back(prefix + std::to_string(n));
    return names;
}

// One whole-mesh regrouping: the angle limit in degrees, and the group rows and names expected
// afterwards.
struct SplitCase {
    const char *name;
    double limit;
    Rows groups;
    std::vector<std::string> names;
};

// Adjacent cube sides differ by 90 degrees and a side's two triangles by 0. So 89 keeps the six
// sides apart, 90 lets the walk cross every edge because a difference equal to the limit passes,
// and a negative limit stops even coplanar pairs. New ids count from 0, and each name is its id
// plus one.
static const SplitCase kSplitCases[] = {
    {"89 degrees: one group per side", 89,
     {{0, 2, 0, 1}, {1, 2, 2, 3}, {2, 2, 4, 5}, {3, 2, 6, 7}, {4, 2, 8, 9}, {5, 2, 10, 11}},
     numbered("", {1, 2, 3, 4, 5, 6})},
    {"90 degrees: sides exactly 90 apart join", 90,
     {{0, 12, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}}, numbered("", {1})},
    {"a negative limit: one group per face", -1,
     {{0, 1, 0}, {1, 1, 1}, {2, 1, 2}, {3, 1, 3}, {4, 1, 4}, {5, 1, 5}, {6, 1, 6}, {7, 1, 7},
      {8, 1, 8}, {9, 1, 9}, {10, 1, 10}, {11, 1, 11}},
     numbered("", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})},
};

TEST(KflMeshRegroup, SplitTheCube)
{
    for (const SplitCase &c : kSplitCases) {
        SCOPED_TRACE(c.name);
        KFL_Mesh m = cube_by_sides();
        {
            // Captures the regrouping's console output for the length of this block.
            OutputCapture quiet;
            kfl_mesh_face_groups_by_angle(m, c.limit);
        }
        EXPECT_EQ(c.groups, rows_of(m.face_groups));
        EXPECT_EQ(c.names, strings_of(m.faces_names));
        // Every group the regrouping makes gets thickness 0, one entry per row, whatever the old
        // groups carried (3 here).
        EXPECT_EQ(std::vector<double>(c.groups.size(), 0.0), values_of(m.faces_thickness));
        // The regrouping computes the neighbour table and the face normals and keeps both on the
        // record.
        EXPECT_TRUE(m.faces_neighbors_computed);
        EXPECT_EQ(12, m.face_normals.rows);
        // Face 0 is a bottom triangle, so its stored normal points along -z.
        EXPECT_EQ(-1.0, m.face_normals(0, 2));
        // Any regrouping marks the record as changed.
        EXPECT_FALSE(m.unchanged);
        expect_mesh_sound(m);
    }
}

// One region move: the seed face whose angle-connected region goes into a new group, the limit,
// and the expected rows and names.
struct MoveCase {
    const char *name;
    int seed;
    double limit;
    Rows groups;
    std::vector<std::string> names;
};

// Seed 2 with limit 10 takes the two top triangles. Their old group, the second row, ends up empty
// and is dropped. The old ids 10 to 15 come back as 0 to 5, the new group takes id 6, and id 1 is
// not reused. A negative limit moves only the seed and leaves its partner in a row padded with -1.
// Limit 90 from face 0 reaches every face, so every old group empties.
static const MoveCase kMoveCases[] = {
    {"the side's group left empty goes, leaving a gap", 2, 10,
     {{0, 2, 0, 1}, {2, 2, 4, 5}, {3, 2, 6, 7}, {4, 2, 8, 9}, {5, 2, 10, 11}, {6, 2, 2, 3}},
     numbered("Face_", {1, 3, 4, 5, 6, 7})},
    {"a negative limit moves the face alone", 3, -5,
     {{0, 2, 0, 1}, {1, 1, 2, -1}, {2, 2, 4, 5}, {3, 2, 6, 7}, {4, 2, 8, 9}, {5, 2, 10, 11},
      {6, 1, 3, -1}},
     numbered("Face_", {1, 2, 3, 4, 5, 6, 7})},
    {"everything: only the new group stays", 0, 90,
     {{6, 12, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}}, numbered("Face_", {7})},
};

TEST(KflMeshRegroup, MoveARegionOfTheCube)
{
    for (const MoveCase &c : kMoveCases) {
        SCOPED_TRACE(c.name);
        KFL_Mesh m = cube_by_sides();
        {
            OutputCapture quiet;
            kfl_mesh_face_group_by_angle(m, c.seed, c.limit);
        }
        EXPECT_EQ(c.groups, rows_of(m.face_groups));
        EXPECT_EQ(c.names, strings_of(m.faces_names));
        EXPECT_EQ(std::vector<double>(c.groups.size(), 0.0), values_of(m.faces_thickness));
        // Moving faces between groups leaves the eight nodes as they were.
        EXPECT_EQ(8, m.nodes.rows);
        EXPECT_FALSE(m.unchanged);
        expect_mesh_sound(m);
    }
}

TEST(KflMeshRegroup, FacesInNoGroupStaySo)
{
    KFL_Mesh m = cube();
    // Faces 2, 3 and 6 to 11 start in no group.
    m.face_groups = group_matrix(4, {{10, 0, 1}, {11, 4, 5}});
    m.faces_names = string_vector({"bottom", "front"});
    m.faces_thickness = numeric_vector<double>({1, 2});
    {
        OutputCapture quiet;
        // The top region moves into new group 2, the id after the two old rows. Faces 6 to 11 stay
        // in no group, and the old ids 10 and 11 come back as 0 and 1.
        kfl_mesh_face_group_by_angle(m, 2, 10);
    }
    EXPECT_EQ(Rows({{0, 2, 0, 1}, {1, 2, 4, 5}, {2, 2, 2, 3}}), rows_of(m.face_groups));
    EXPECT_EQ(numbered("Face_", {1, 2, 3}), strings_of(m.faces_names));
    expect_mesh_sound(m);
}

TEST(KflMeshRegroup, FaceWithoutNormalJoinsItsNeighbours)
{
    /* A 2 x 1 grid whose right cell is tilted by 45 degrees and whose face 1 has its
     * vertices on a line. */
    struct Case {
        const char *name;
        double limit;
        Rows groups;
    };
    // A face without a normal still joins its neighbour's group at limit 10 and even at limit 0,
    // so face 1 stays with face 0. Only a negative limit isolates every face, the tilted cell's
    // pair included.
    static const Case cases[] = {
        {"limit 10", 10, {{0, 2, 0, 1}, {1, 2, 2, 3}}},
        {"limit 0", 0, {{0, 2, 0, 1}, {1, 2, 2, 3}}},
        {"negative limit", -1, {{0, 1, 0}, {1, 1, 1}, {2, 1, 2}, {3, 1, 3}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KFL_Mesh m = grid_mesh(2, 1);
        m.nodes(2, 2) = 1;
        m.nodes(5, 2) = 1;
        m.nodes(3, 0) = 0.5;
        m.nodes(3, 1) = 0.5;
        {
            OutputCapture quiet;
            kfl_mesh_face_groups_by_angle(m, c.limit);
        }
        EXPECT_EQ(c.groups, rows_of(m.face_groups));
        expect_mesh_sound(m);
    }
}

TEST(KflMeshRegroup, MeshWithoutFaces)
{
    KFL_Mesh m = mesh_of({0, 0, 0});
    m.face_groups = group_matrix(3, {{4, 0}});
    m.faces_names = string_vector({"stale"});
    m.faces_thickness = numeric_vector<double>({1});
    // Without faces, the stale group row, name and thickness all go, leaving empty tables that
    // still pass the record check.
    kfl_mesh_face_groups_by_angle(m, 30);
    EXPECT_EQ(0, m.face_groups.rows);
    EXPECT_EQ(0, m.faces_names.count);
    EXPECT_EQ(0, m.faces_thickness.count);
    expect_mesh_sound(m);
    kfl_mesh_face_group_by_angle(m, 0, 30);
    EXPECT_EQ(0, m.face_groups.rows) << "not a face: nothing happens";
}

/* The neighbour table of grid_mesh(nx, ny), written from the grid's layout. */
static void grid_neighbors(KFL_Mesh &m, int nx, int ny)
{
    // Cell c = j * nx + i splits into triangles a = 2c and b = 2c + 1, each with three neighbour
    // slots.
    kgl_integer_matrix_resize(m.faces_neighbors, 2 * nx * ny, 3);
    for (int j = 0; j < ny; j++)
        for (int i = 0; i < nx; i++) {
            const int c = j * nx + i, a = 2 * c, b = a + 1;
            // Slot 0 of a holds the right cell's b, slot 1 its partner b, and slot 2 the lower
            // cell's b; -1 marks a grid border.
            m.faces_neighbors(a, 0) = i + 1 < nx ? 2 * (c + 1) + 1 : -1;
            m.faces_neighbors(a, 1) = b;
            m.faces_neighbors(a, 2) = j > 0 ? 2 * (c - nx) + 1 : -1;
            // Slot 0 of b holds the upper cell's a, slot 1 the left cell's a, and slot 2 its
            // partner. For nx = 3, ny = 1 this gives face 0 the row {3, 1, -1} and face 3 the row
            // {-1, 0, 2}.
            m.faces_neighbors(b, 0) = j + 1 < ny ? 2 * (c + nx) : -1;
            m.faces_neighbors(b, 1) = i > 0 ? 2 * (c - 1) : -1;
            m.faces_neighbors(b, 2) = a;
        }
    m.faces_neighbors_computed = true;
}

TEST(KflMeshRegroup, Flood)
{
    KFL_Mesh m = grid_mesh(3, 1);
    grid_neighbors(m, 3, 1);
    {
        // Checks on a copy that the hand-written table equals the one kfl_mesh_find_neighbors
        // builds, so the flood cases walk the layout the library itself produces.
        KFL_Mesh found = m;
        OutputCapture quiet;
        kfl_mesh_find_neighbors(found);
        quiet.stop();
        ASSERT_EQ(rows_of(found.faces_neighbors), rows_of(m.faces_neighbors));
    }
    // All six normals point along +z, so every neighbour pair differs by 0 degrees, which limit 0
    // lets pass.
    kgl_matrix_resize(m.face_normals, 6, 3);
    for (int f = 0; f < 6; f++)
        m.face_normals(f, 2) = 1;
    /* The chain of faces is 1 - 0 - 3 - 2 - 5 - 4. */
    struct Case {
        const char *name;
        double limit;
        std::vector<int> before, after;
    };
    // The flood starts at face 0 and spreads that face's label. In the first case face 1 takes
    // label 5, but the walk stops at face 3, which already has it, so faces 2, 5 and 4 behind it
    // stay -1. In the second case the 7s and the -1 alike become 5.
    static const Case cases[] = {
        {"a face with the label stops the walk", 0, {5, -1, -1, 5, -1, -1},
         {5, 5, -1, 5, -1, -1}},
        {"other labels are overwritten", 0, {5, 7, 7, -1, 7, 7}, {5, 5, 5, 5, 5, 5}},
        {"a negative limit passes nothing", -1, {5, 7, 7, -1, 7, 7}, {5, 7, 7, -1, 7, 7}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KGL_IntegerVector labels = numeric_vector<int>(c.before);
        kfl_mesh_flood_by_angle(m, c.limit, 0, labels);
        EXPECT_EQ(c.after, values_of(labels));
    }
    KGL_IntegerVector short_labels = numeric_vector<int>({1, 2});
    kfl_mesh_flood_by_angle(m, 0, 0, short_labels);
    EXPECT_EQ(std::vector<int>({1, 2}), values_of(short_labels)) << "no label per face";
    m.face_normals(3, 0) = 1; /* face 3 turned by 45 degrees */
    KGL_IntegerVector labels = numeric_vector<int>({0, -1, -1, -1, -1, -1});
    // Limit 44 blocks the step from face 0 to the turned face 3, so only face 1, the other
    // neighbour of face 0, takes label 0.
    kfl_mesh_flood_by_angle(m, 44, 0, labels);
    EXPECT_EQ(std::vector<int>({0, 0, -1, -1, -1, -1}), values_of(labels));
    expect_mesh_sound(m);
}

TEST(KflMeshRegroup, FloodOfFourHundredThousandFaces)
{
    const int nx = 500, ny = 400; /* 400,000 faces */
    KFL_Mesh m = grid_mesh(nx, ny);
    grid_neighbors(m, nx, ny);
    kgl_matrix_resize(m.face_normals, 2 * nx * ny, 3);
    for (int f = 0; f < m.face_normals.rows; f++)
        m.face_normals(f, 2) = 1;
    // Every face starts unlabelled except seed face 0, which carries label 3.
    KGL_IntegerVector labels(2 * nx * ny);
    for (int f = 0; f < labels.count; f++)
        labels[f] = -1;
    labels[0] = 3;
    // The flat grid is one coplanar region, so a single flood has to reach all 400,000 faces.
    kfl_mesh_flood_by_angle(m, 0, 0, labels);
    int labelled = 0;
    for (int f = 0; f < labels.count; f++)
        labelled += labels[f] == 3;
    EXPECT_EQ(2 * nx * ny, labelled);
}

} // namespace
