/*
 * kfl_mesh_element_add_test.cpp -- face, line and point addition: the existence test in
 * any node order, the group a new face joins, the first face's group table, the widening
 * rule, new line and point groups, and refused node ids.  Every example ends with the
 * record check.
 */
#include <gtest/gtest.h>

#include <vector>

#include "capture.h"
#include "kfl_mesh.h"
#include "kfl_mesh_builders.h"
#include "kfl_mesh_element_add.h"
#include "kfl_mesh_invariants.h"
#include "kfl_mesh_neighbors.h"

namespace {

// A table as rows of ints; rows passed to group_matrix give the id and then the members, and come
// back as id, count and members padded with -1 to the width, e.g. {0, 0, 1} in width 5 gives {0,
// 2, 0, 1, -1}.
typedef std::vector<std::vector<int>> Rows;

/* A 2 x 1 grid (faces 0 and 1 in the left cell, 2 and 3 in the right) with two more
 * nodes 6 = (0, -1, 0) and 7 = (3, 0, 0), the groups given and their names and values. */
static KFL_Mesh strip(int width, const Rows &groups)
{
    KFL_Mesh m = grid_mesh(2, 1);
    kgl_matrix_resize_keep(m.nodes, 8, 3);
    m.nodes(6, 1) = -1;
    // The grid's faces are (0, 1, 4), (0, 4, 3), (1, 2, 5) and (1, 5, 4); nodes 6 and 7 lie
    // outside them.
    m.nodes(7, 0) = 3;
    m.face_groups = group_matrix(width, groups);
    std::vector<std::string> names;
    for (size_t g = 0; g < groups.size(); g++)
        names.push_back("g" + std::to_string(g));
    m.faces_names = string_vector(names);
    m.faces_thickness = numeric_vector<double>(std::vector<double>(groups.size(), 2.0));
    // Set so that each test can see whether the add touched the mesh.
    m.unchanged = true;
    return m;
}

struct FaceAddCase {
    const char *name;
    int width;
    Rows groups;
    int a, b, c;
    bool added;
    Rows groups_after;
    std::vector<std::string> names_after;
};

// Existing faces match in any node order, so (4, 0, 1) is face 0 and is refused, as is (0, 0, 4).
// (1, 0, 6) shares nodes 0 and 1 with face 0 and joins that face's group as face 4. A row holding
// two members in width 5 widens to 6, and one holding one member does not. A neighbour in no group
// sends the face to row 0; with no group table the face gets group 1, named "1". Node 8 is outside
// the eight nodes.
static const FaceAddCase kFaceAddCases[] = {
    {"the same nodes in another order", 5, {{0, 0, 1}, {1, 2, 3}}, 4, 0, 1, false,
     {{0, 2, 0, 1, -1}, {1, 2, 2, 3, -1}}, {"g0", "g1"}},
    {"a repeated node still matches", 5, {{0, 0, 1}, {1, 2, 3}}, 0, 0, 4, false,
     {{0, 2, 0, 1, -1}, {1, 2, 2, 3, -1}}, {"g0", "g1"}},
    {"joins the group of its neighbour across nodes 0 and 1", 5, {{0, 0, 2}, {1, 1, 3}}, 1, 0,
     6, true, {{0, 3, 0, 2, 4, -1}, {1, 2, 1, 3, -1, -1}}, {"g0", "g1"}},
    {"room for one more without widening", 5, {{0, 0}, {1, 1, 2, 3}}, 1, 0, 6, true,
     {{0, 2, 0, 4, -1}, {1, 3, 1, 2, 3}}, {"g0", "g1"}},
    {"neighbours in no group: row 0", 4, {{5, 1}, {6, 3}}, 2, 7, 5, true,
     {{5, 2, 1, 4, -1}, {6, 1, 3, -1, -1}}, {"g0", "g1"}},
    {"faces but no face group: a group of its own", 0, {}, 1, 0, 6, true, {{1, 1, 4}}, {"1"}},
    {"a node outside the nodes", 5, {{0, 0, 1}, {1, 2, 3}}, 1, 0, 8, false,
     {{0, 2, 0, 1, -1}, {1, 2, 2, 3, -1}}, {"g0", "g1"}},
};

TEST(KflMeshElementAdd, Face)
{
    for (const FaceAddCase &c : kFaceAddCases) {
        SCOPED_TRACE(c.name);
        KFL_Mesh m = strip(c.width, c.groups);
        {
            OutputCapture quiet;
            kfl_mesh_face_add(m, c.a, c.b, c.c);
        }
        // An added face is appended as row 4 with its nodes in the given order, and the neighbour
        // table stays computed.
        EXPECT_EQ(c.added ? 5 : 4, m.faces_all.rows);
        if (c.added) {
            EXPECT_EQ(std::vector<int>({c.a, c.b, c.c}), rows_of(m.faces_all)[4]);
            EXPECT_TRUE(m.faces_neighbors_computed);
        }
        EXPECT_EQ(c.groups_after, rows_of(m.face_groups));
        EXPECT_EQ(c.names_after, strings_of(m.faces_names));
        // unchanged is expected false exactly when the face was added.
        EXPECT_EQ(!c.added, m.unchanged);
        expect_mesh_sound(m);
    }
}

TEST(KflMeshElementAdd, FirstFaceReplacesTheGroupTable)
{
    // Four nodes and no faces, yet an old two-row group table with names and thicknesses.
    KFL_Mesh m = mesh_of({0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0});
    m.face_groups = group_matrix(4, {{3}, {4}});
    m.faces_names = string_vector({"old", "older"});
    m.faces_thickness = numeric_vector<double>({5, 6});
    {
        OutputCapture quiet;
        kfl_mesh_face_add(m, 0, 1, 2);
    }
    // The first face discards that table for a single group with id 1 holding face 0, named "1"
    // and with thickness 0.
    EXPECT_EQ(Rows({{1, 1, 0}}), rows_of(m.face_groups));
    EXPECT_EQ(std::vector<std::string>({"1"}), strings_of(m.faces_names));
    EXPECT_EQ(std::vector<double>({0}), values_of(m.faces_thickness));
    expect_mesh_sound(m);
    {
        OutputCapture quiet;
        kfl_mesh_face_add(m, 1, 3, 2);
    }
    // Face 1 shares nodes 1 and 2 with face 0, so each face lists the other in the column of its
    // node off that edge: column 0 of face 0 and column 1 of face 1.
    EXPECT_EQ(Rows({{1, 2, 0, 1}}), rows_of(m.face_groups)) << "count 1 in width 3 widens";
    EXPECT_EQ(Rows({{1, -1, -1}, {-1, 0, -1}}), rows_of(m.faces_neighbors));
    expect_mesh_sound(m);
}

// Adding a third member to a row of width 5 would take its last free column, so the table widens
// to 6 and keeps one -1 column.
TEST(KflMeshElementAdd, FaceGroupWidensWithOneFreeColumnLeft)
{
    KFL_Mesh m = strip(5, {{0, 0, 1}, {1, 2, 3}});
    OutputCapture quiet;
    kfl_mesh_face_add(m, 1, 0, 6);
    // Ends the capture before the checks.
    quiet.stop();
    EXPECT_EQ(6, m.face_groups.cols) << "count 2 in width 5: column 4 was free";
    EXPECT_EQ(Rows({{0, 3, 0, 1, 4, -1}, {1, 2, 2, 3, -1, -1}}), rows_of(m.face_groups));
}

struct LineAddCase {
    const char *name;
    int width;
    Rows groups;
    int a, b;
    bool added;
    Rows groups_after;
    std::vector<std::string> names_after;
};

// Each new line gets a group of its own, whose id is its row index in the group table even when
// that id is already taken, and whose name here is that index plus one; the other rows are padded
// with -1 when the width grows. (5, 4) matches line (4, 5) in reverse, and node 9 is outside the
// six nodes, so both are refused.
static const LineAddCase kLineAddCases[] = {
    {"the first line", 0, {}, 1, 2, true, {{0, 1, 0}}, {"1"}},
    {"a line over the same nodes", 3, {{0, 0}}, 5, 4, false, {{0, 1, 0}}, {"n0"}},
    {"width 2 grows to 3", 2, {{0}, {1}}, 1, 2, true, {{0, 0, -1}, {1, 0, -1}, {2, 1, 1}},
     {"n0", "n1", "3"}},
    {"the row index is the id, even when taken", 4, {{0, 0}, {2}}, 1, 2, true,
     {{0, 1, 0, -1}, {2, 0, -1, -1}, {2, 1, 1, -1}}, {"n0", "n1", "3"}},
    {"a node outside the nodes", 3, {{0, 0}}, 1, 9, false, {{0, 1, 0}}, {"n0"}},
};

TEST(KflMeshElementAdd, LineAndPoint)
{
    for (const LineAddCase &c : kLineAddCases) {
        SCOPED_TRACE(c.name);
        KFL_Mesh m = mesh_of({0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0, 4, 0, 0, 5, 0, 0});
        const bool first = c.groups.empty();
        // Line (4, 5) exists only when groups are given; "the first line" starts with no lines.
        if (!first) {
            kgl_integer_matrix_resize(m.lines_all, 1, 2);
            m.lines_all(0, 0) = 4;
            m.lines_all(0, 1) = 5;
        }
        m.line_groups = group_matrix(c.width, c.groups);
        std::vector<std::string> names;
        for (size_t g = 0; g < c.groups.size(); g++)
            names.push_back("n" + std::to_string(g));
        m.lines_names = string_vector(names);
        // Each existing group has lines_carea 7, and an added group is expected to append 0.
        m.lines_carea = numeric_vector<double>(std::vector<double>(c.groups.size(), 7.0));
        kfl_mesh_line_add(m, c.a, c.b);
        EXPECT_EQ(c.groups_after, rows_of(m.line_groups));
        EXPECT_EQ(c.names_after, strings_of(m.lines_names));
        std::vector<double> values(c.groups.size(), 7.0);
        if (c.added)
            values.push_back(0.0);
        EXPECT_EQ(values, values_of(m.lines_carea));
        EXPECT_EQ(!c.added, m.unchanged);
        expect_mesh_sound(m);
    }

    // Two nodes: the second add of node 1 is a duplicate and node 2 lies outside, so only points 1
    // and 0 are recorded, each in a group of its own with volume 0.
    KFL_Mesh m = mesh_of({0, 0, 0, 1, 0, 0});
    kfl_mesh_point_add(m, 1);
    kfl_mesh_point_add(m, 1);
    kfl_mesh_point_add(m, 0);
    kfl_mesh_point_add(m, 2);
    EXPECT_EQ(Rows({{1}, {0}}), rows_of(m.points_all));
    EXPECT_EQ(Rows({{0, 1, 0}, {1, 1, 1}}), rows_of(m.point_groups));
    EXPECT_EQ(std::vector<std::string>({"1", "2"}), strings_of(m.points_names));
    EXPECT_EQ(std::vector<double>({0, 0}), values_of(m.points_volume));
    expect_mesh_sound(m);
}

} // namespace
