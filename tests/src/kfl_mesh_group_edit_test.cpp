/*
 * kfl_mesh_group_edit_test.cpp -- group deletion and group merging: the width rules, ids
 * that are never renumbered, names and values that follow their rows, elements and nodes
 * that go with a deleted group, every kind, and row indices that are not rows.  Each
 * example ends with the record check.
 */
#include <gtest/gtest.h>

#include <vector>

#include "capture.h"
#include "kfl_mesh.h"
#include "kfl_mesh_builders.h"
#include "kfl_mesh_group_edit.h"
#include "kfl_mesh_invariants.h"

namespace {

// One group per inner vector. As input to five_faces it is the group id followed by its member
// faces; as read back by rows_of it is the whole matrix row: id, member count, members, then
// filler.
typedef std::vector<std::vector<int>> Rows;

/* Five faces over their own nodes (face f uses nodes 3f .. 3f + 2, node x = f), the
 * given groups, names "g0", "g1", ... and thickness 10, 11, ... */
static KFL_Mesh five_faces(int width, const Rows &groups)
{
    std::vector<double> xyz;
    std::vector<int> faces;
    for (int f = 0; f < 5; f++)
        for (int k = 0; k < 3; k++) {
            // Node k of face f sits at (f, k, k == 2), so each face is a proper triangle, and the
            // x of its first node still gives the face's original index after a deletion renumbers
            // the faces.
            xyz.insert(xyz.end(), {(double)f, (double)k, (double)(k == 2)});
            faces.push_back(3 * f + k);
        }
    KFL_Mesh m = mesh_of(xyz, faces);
    // group_matrix fills in each member count, so {0, 0, 1, 4} at width 5 becomes the row 0, 3, 0,
    // 1, 4, as the unchanged rows of the no-row case show.
    m.face_groups = group_matrix(width, groups);
    std::vector<std::string> names;
    std::vector<double> values;
    // Names and thicknesses follow the row index, so a case can see which rows survive: deleting
    // row 1 of three leaves g0, g2 and 10, 12.
    for (size_t g = 0; g < groups.size(); g++) {
        names.push_back("g" + std::to_string(g));
        values.push_back(10.0 + g);
    }
    m.faces_names = string_vector(names);
    m.faces_thickness = numeric_vector<double>(values);
    return m;
}

// One deletion: the mesh that five_faces builds, the row index to delete, and the expected group
// rows, names, thicknesses and first-node x of each face that is left.
struct DeleteCase {
    const char *name;
    int width;
    Rows groups;
    int row;
    Rows after;
    std::vector<std::string> names;
    std::vector<double> values;
    std::vector<double> faces_x; /* x of the first node of each remaining face */
};

// The width narrows only when the deleted group filled its row (member count equal to width minus
// 2), and then to 2 plus the longest remaining count; in the first case group 0 holds 3 members at
// width 5, so the width becomes 2 + 1 = 3. Face ids inside the other groups follow the renumbered
// faces, while group ids stay as they were.
static const DeleteCase kDeleteCases[] = {
    {"first group, narrows to the longest left",
     5, {{0, 0, 1, 4}, {1, 2}, {2, 3}}, 0,
     {{1, 1, 0}, {2, 1, 1}}, {"g1", "g2"}, {11, 12}, {2, 3}},
    {"ids are never renumbered",
     5, {{0, 0, 1, 4}, {1, 2}, {2, 3}}, 1,
     {{0, 3, 0, 1, 3}, {2, 1, 2, -1, -1}}, {"g0", "g2"}, {10, 12}, {0, 1, 3, 4}},
    {"exactly as long as the room: narrows to the longest left",
     5, {{0, 0, 1, 2}, {1, 3, 4}}, 0,
     {{1, 2, 0, 1}}, {"g1"}, {11}, {3, 4}},
    {"shorter than the room: width kept without looking",
     5, {{0, 0, 1, 2}, {1, 3}, {2, 4}}, 2,
     {{0, 3, 0, 1, 2}, {1, 1, 3, -1, -1}}, {"g0", "g1"}, {10, 11}, {0, 1, 2, 3}},
    {"wider than the longest group",
     7, {{0, 0, 1, 2}, {1, 3, 4}}, 0,
     {{1, 2, 0, 1, -1, -1, -1}}, {"g1"}, {11}, {3, 4}},
    {"a group without members deletes no element",
     4, {{0, 0, 1}, {1}, {2, 2}}, 1,
     {{0, 2, 0, 1}, {2, 1, 2, -1}}, {"g0", "g2"}, {10, 12}, {0, 1, 2, 3, 4}},
    {"the only group", 7, {{5, 0, 1, 2, 3, 4}}, 0, {}, {}, {}, {}},
    {"a row that is not a row changes nothing",
     3, {{0, 0}, {1, 1}}, 2,
     {{0, 1, 0}, {1, 1, 1}}, {"g0", "g1"}, {10, 11}, {0, 1, 2, 3, 4}},
    {"a face in two groups leaves both",
     5, {{0, 0, 1}, {1, 1, 2, 3}}, 0,
     {{1, 2, 0, 1, -1}}, {"g1"}, {11}, {2, 3, 4}},
};

TEST(KflMeshGroupEdit, FaceGroupDelete)
{
    for (const DeleteCase &c : kDeleteCases) {
        SCOPED_TRACE(c.name);
        KFL_Mesh m = five_faces(c.width, c.groups);
        {
            OutputCapture quiet;
            // The deletion's output goes to the capture, which ends with this block, before any
            // check runs.
            kfl_mesh_face_group_delete(m, c.row);
        }
        EXPECT_EQ(c.after, rows_of(m.face_groups));
        EXPECT_EQ(c.names, strings_of(m.faces_names));
        EXPECT_EQ(c.values, values_of(m.faces_thickness));
        std::vector<double> x;
        // Faces are renumbered but keep their order, so the x of each first node lists the
        // surviving original faces in order.
        for (int f = 0; f < m.faces_all.rows; f++)
            x.push_back(m.nodes(m.faces_all(f, 0), 0));
        EXPECT_EQ(c.faces_x, x);
        // An index at or past the number of groups is no row: the mesh must stay marked unchanged
        // with no neighbours computed, while any real deletion clears unchanged and leaves face
        // neighbours computed.
        const bool row = c.row < (int)c.groups.size();
        // Each face owns three nodes, so once the nodes that no element uses are dropped, the node
        // count is three per face that is left.
        EXPECT_EQ(3 * (int)c.faces_x.size(), m.nodes.rows) << "unused nodes removed";
        EXPECT_EQ(!row, m.unchanged);
        EXPECT_EQ(row, m.faces_neighbors_computed);
        expect_mesh_sound(m);
    }
}

TEST(KflMeshGroupEdit, OtherKindsDelete)
{
    /* Nodes 0 .. 5; two groups per kind; the second group of each kind is deleted. */
    KFL_Mesh m = mesh_of({0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0, 4, 0, 0, 5, 0, 0});
    kgl_integer_matrix_resize(m.bodies_all, 2, 4);
    kgl_integer_matrix_resize(m.lines_all, 3, 2);
    kgl_integer_matrix_resize(m.points_all, 2, 1);
    const int bodies[] = {0, 1, 2, 3, 1, 2, 3, 5}, lines[] = {0, 1, 2, 5, 1, 2},
              points[] = {4, 3};
    for (int k = 0; k < 8; k++)
        m.bodies_all(k / 4, k % 4) = bodies[k];
    for (int k = 0; k < 6; k++)
        m.lines_all(k / 2, k % 2) = lines[k];
    for (int k = 0; k < 2; k++)
        m.points_all(k, 0) = points[k];
    m.body_groups = group_matrix(3, {{0, 0}, {1, 1}});
    m.bodies_names = string_vector({"b0", "b1"});
    kgl_integer_matrix_resize(m.bodies_neighbors, 2, 4);
    for (int k = 0; k < 4; k++) {
        // Body 0 names body 1 as a neighbour and body 1 names body 0, so deleting body 1 must
        // clear the one entry that pointed at it.
        m.bodies_neighbors(0, k) = k == 0 ? 1 : -1;
        m.bodies_neighbors(1, k) = k == 3 ? 0 : -1;
    }
    m.bodies_neighbors_computed = true;
    m.line_groups = group_matrix(4, {{7, 1}, {8, 2, 0}});
    m.lines_names = string_vector({"l0", "l1"});
    m.lines_carea = numeric_vector<double>({1, 2});
    m.point_groups = group_matrix(3, {{0, 1}, {1, 0}}); /* point 0 alone uses node 4 */
    m.points_names = string_vector({"p0", "p1"});
    m.points_volume = numeric_vector<double>({3, 4});

    kfl_mesh_body_group_delete(m, 1);
    EXPECT_EQ(Rows({{0, 1, 0}}), rows_of(m.body_groups));
    EXPECT_EQ(Rows({{-1, -1, -1, -1}}), rows_of(m.bodies_neighbors)) << "deleted neighbour";
    EXPECT_EQ(6, m.nodes.rows) << "node 5 still used by a line";
    kfl_mesh_line_group_delete(m, 1);
    EXPECT_EQ(Rows({{7, 1, 0}}), rows_of(m.line_groups));
    EXPECT_EQ(Rows({{2, 5}}), rows_of(m.lines_all));
    EXPECT_EQ(std::vector<double>({1}), values_of(m.lines_carea));
    // Point 0 is the only user of node 4, so deleting it drops node 4, and every higher node id in
    // the bodies and lines shifts down by one.
    kfl_mesh_point_group_delete(m, 1);
    EXPECT_EQ(Rows({{0, 1, 0}}), rows_of(m.point_groups));
    EXPECT_EQ(Rows({{3}}), rows_of(m.points_all));
    EXPECT_EQ(Rows({{0, 1, 2, 3}}), rows_of(m.bodies_all));
    EXPECT_EQ(Rows({{2, 4}}), rows_of(m.lines_all)) << "node 4 went, node 5 is now 4";
    EXPECT_EQ(5, m.nodes.rows);
    EXPECT_EQ(std::vector<std::string>({"p0"}), strings_of(m.points_names));
    EXPECT_FALSE(m.unchanged);
    expect_mesh_sound(m);
}

// Merging group b into group a. after holds the expected rows; names is checked only when no merge
// happens.
struct MergeCase {
    const char *name;
    int width;
    Rows groups;
    int a, b;
    Rows after;
    std::vector<std::string> names;
};

// Row a keeps its id and lists its own members first, then b's, duplicates included (face 0 twice
// in the first case, count 2 + 3 = 5), and row b goes. When the merged count does not fit, the
// width grows to 2 plus that count, 7 here. Cells behind a member count that the merge writes get
// -9, while older filler stays -1. An a equal to b, or a b past the rows, leaves everything as it
// was.
static const MergeCase kMergeCases[] = {
    {"widens for the merged count",
     5, {{0, 0, 1}, {1, 2}, {2, 3, 4, 0}}, 0, 2,
     {{0, 5, 0, 1, 3, 4, 0}, {1, 1, 2, -1, -1, -9, -9}}, {}},
    {"keeps the width",
     5, {{0, 0}, {1, 1}, {2, 2, 3, 4}}, 0, 1,
     {{0, 2, 0, 1, -9}, {2, 3, 2, 3, 4}}, {"g0", "g2"}},
    {"merged into a later row ends one row up",
     5, {{0, 0}, {1, 1}, {2, 2, 3}}, 2, 0,
     {{1, 1, 1, -1, -1}, {2, 3, 2, 3, 0}}, {"g1", "g2"}},
    {"two groups without members", 3, {{0}, {1}}, 0, 1, {{0, 0, -9}}, {"g0"}},
    {"a equal to b changes nothing", 3, {{0, 0}, {1, 1}}, 1, 1, {{0, 1, 0}, {1, 1, 1}},
     {"g0", "g1"}},
    {"b not a row changes nothing", 3, {{0, 0}, {1, 1}}, 0, 4, {{0, 1, 0}, {1, 1, 1}},
     {"g0", "g1"}},
};

TEST(KflMeshGroupEdit, FaceGroupsMerge)
{
    for (const MergeCase &c : kMergeCases) {
        SCOPED_TRACE(c.name);
        KFL_Mesh m = five_faces(c.width, c.groups);
        // A copy taken before the merge, so the face table can be compared afterwards: merging
        // groups must not touch faces or nodes.
        const KFL_Mesh before = m;
        kfl_mesh_face_groups_merge(m, c.a, c.b);
        EXPECT_EQ(c.after, rows_of(m.face_groups));
        // Mirrors the condition under which the merge acts; the names and thicknesses then lose
        // only row b's entries.
        const bool merged = c.a != c.b && c.b < (int)c.groups.size();
        if (merged) {
            std::vector<std::string> names;
            std::vector<double> values;
            for (int g = 0; g < (int)c.groups.size(); g++)
                if (g != c.b) {
                    names.push_back("g" + std::to_string(g));
                    values.push_back(10.0 + g);
                }
            EXPECT_EQ(names, strings_of(m.faces_names));
            EXPECT_EQ(values, values_of(m.faces_thickness));
        } else {
            EXPECT_EQ(c.names, strings_of(m.faces_names));
        }
        EXPECT_EQ(!merged, m.unchanged);
        EXPECT_EQ(rows_of(before.faces_all), rows_of(m.faces_all));
        EXPECT_EQ(5 * 3, m.nodes.rows);
        expect_mesh_sound(m);
    }
}

TEST(KflMeshGroupEdit, OtherKindsMerge)
{
    KFL_Mesh m = mesh_of({0, 0, 0, 1, 0, 0});
    kgl_integer_matrix_resize(m.points_all, 2, 1);
    m.points_all(1, 0) = 1;
    m.point_groups = group_matrix(3, {{4, 0}, {5, 1}});
    m.points_names = string_vector({"p0", "p1"});
    m.points_volume = numeric_vector<double>({1, 2});
    // Merging row 0 into row 1: the merged row keeps id 5, lists point 1 and then point 0, and
    // widens from 3 to 4; p0 and its volume go with row 0.
    kfl_mesh_point_groups_merge(m, 1, 0);
    EXPECT_EQ(Rows({{5, 2, 1, 0}}), rows_of(m.point_groups));
    EXPECT_EQ(std::vector<std::string>({"p1"}), strings_of(m.points_names));
    EXPECT_EQ(std::vector<double>({2}), values_of(m.points_volume));

    kgl_integer_matrix_resize(m.bodies_all, 2, 4);
    m.body_groups = group_matrix(3, {{0, 0}, {1, 1}});
    m.bodies_names = string_vector({"b0", "b1"});
    // Two body groups of one member each merge into a single row, which widens to 4.
    kfl_mesh_body_groups_merge(m, 0, 1);
    EXPECT_EQ(Rows({{0, 2, 0, 1}}), rows_of(m.body_groups));

    kgl_integer_matrix_resize(m.lines_all, 1, 2);
    m.line_groups = group_matrix(3, {{0, 0}, {1}});
    m.lines_names = string_vector({"l0", "l1"});
    m.lines_carea = numeric_vector<double>({1, 2});
    // Merging an empty group adds no member, so the width stays 3 and only row 1's name and value
    // go.
    kfl_mesh_line_groups_merge(m, 0, 1);
    EXPECT_EQ(Rows({{0, 1, 0}}), rows_of(m.line_groups));
    EXPECT_EQ(std::vector<double>({1}), values_of(m.lines_carea));
    expect_mesh_sound(m);
}

} // namespace
