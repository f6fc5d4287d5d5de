/*
 * kfl_mesh_whole_test.cpp -- append (renumbering, widening, flags, a mesh appended to
 * itself), unused-node removal, scale and rotate, each followed by the record check.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "kfl_mesh.h"
#include "kfl_mesh_builders.h"
#include "kfl_mesh_invariants.h"
#include "kfl_mesh_whole.h"

namespace {

/* n nodes on the x axis. */
static std::vector<double> line_of_nodes(int n)
{
    // Node i sits at (i, 0, 0), so after node removal each node's x coordinate still gives its old
    // index.
    std::vector<double> xyz;
    for (int i = 0; i < n; i++)
        xyz.insert(xyz.end(), {(double)i, 0, 0});
    return xyz;
}

/* A mesh of nodes, nf faces (node ids 0, 1, 2) in one group of all of them (at least
 * the width given), with faces_neighbors a chain linking face f to f + 1. */
static KFL_Mesh faces_mesh(int nodes, int nf, int width, bool neighbors)
{
    // Every face uses nodes 0, 1 and 2. The group row is id 3 followed by all faces, and the width
    // is raised to nf + 2 so the id, the count and every face fit.
    std::vector<int> faces;
    std::vector<int> group = {3};
    for (int f = 0; f < nf; f++) {
        faces.insert(faces.end(), {0, 1, 2});
        group.push_back(f);
    }
    KFL_Mesh m = mesh_of(line_of_nodes(nodes), faces);
    m.face_groups = group_matrix(std::max(width, nf + 2), {group});
    m.faces_names = string_vector({"skin"});
    m.faces_thickness = numeric_vector<double>({0.5});
    m.faces_neighbors_computed = neighbors;
    // A chain: slot 0 holds the next face, slot 1 the previous one and slot 2 -1. The table is
    // filled even when the flag says it is not computed.
    kgl_integer_matrix_resize(m.faces_neighbors, nf, 3);
    for (int f = 0; f < nf; f++) {
        m.faces_neighbors(f, 0) = f + 1 < nf ? f + 1 : -1;
        m.faces_neighbors(f, 1) = f > 0 ? f - 1 : -1;
        m.faces_neighbors(f, 2) = -1;
    }
    return m;
}

TEST(KflMeshWhole, AppendRenumbersAndWidens)
{
    KFL_Mesh a = faces_mesh(10, 20, 4, true);
    // a has 10 nodes and 20 faces in groups of width 4; b has 4 nodes and 5 faces in a row of
    // width 7, plus two points in one group.
    a.face_groups = group_matrix(4, {{3, 0, 1}, {4, 2}});
    a.faces_names = string_vector({"a", "b"});
    a.faces_thickness = numeric_vector<double>({1, 2});
    KFL_Mesh b = faces_mesh(4, 5, 7, true);
    kgl_integer_matrix_resize(b.points_all, 2, 1);
    b.points_all(0, 0) = 0;
    b.points_all(1, 0) = 3;
    b.point_groups = group_matrix(4, {{8, 0, 1}});
    b.points_names = string_vector({"pts"});
    b.points_volume = numeric_vector<double>({2.5});
    kfl_mesh_append(a, b);

    EXPECT_EQ(14, a.nodes.rows);
    // Appended point ids move past a's 10 nodes (0 becomes 10, 3 becomes 13). Point group members
    // move past a's 0 points, so they keep their values.
    EXPECT_EQ(std::vector<std::vector<int>>({{10}, {13}}), rows_of(a.points_all));
    EXPECT_EQ(std::vector<std::vector<int>>({{8, 2, 0, 1}}), rows_of(a.point_groups));
    // a's rows widen to b's width 7 with 0 in the new cells, while row {4, 1, 2, -1} keeps its -1.
    // b's row keeps id 3, equal to a's first id, and its faces 0 to 4 become 20 to 24.
    EXPECT_EQ(std::vector<std::vector<int>>(
                  {{3, 2, 0, 1, 0, 0, 0}, {4, 1, 2, -1, 0, 0, 0}, {3, 5, 20, 21, 22, 23, 24}}),
              rows_of(a.face_groups));
    EXPECT_EQ(std::vector<std::string>({"a", "b", "skin"}), strings_of(a.faces_names));
    EXPECT_EQ(std::vector<double>({1, 2, 0.5}), values_of(a.faces_thickness));
    // The first appended face moves from nodes 0, 1, 2 to 10, 11, 12. Its neighbours shift by a's
    // 20 faces, while -1 stays -1.
    EXPECT_EQ(std::vector<int>({10, 11, 12}), rows_of(a.faces_all)[20]);
    EXPECT_EQ(std::vector<int>({21, -1, -1}), rows_of(a.faces_neighbors)[20]);
    EXPECT_EQ(std::vector<int>({-1, 23, -1}), rows_of(a.faces_neighbors)[24]);
    EXPECT_TRUE(a.faces_neighbors_computed);
    EXPECT_FALSE(a.unchanged);
    expect_mesh_sound(a, kLinksOneSided);
}

TEST(KflMeshWhole, AppendFlagsAndEmptyRecords)
{
    struct Case {
        const char *name;
        bool a_empty, a_flag, b_flag;
        bool flag;
        int first_neighbor_of_appended;
    };
    // Appending to an empty record leaves the flag false even though b's table is computed; the
    // first appended face's slot 0 then stays 1. With both tables computed it shifts by a's three
    // faces to 4. When b's is not computed it stays 1 and the flag drops.
    static const Case cases[] = {
        {"to an empty record the flags stay false", true, false, true, false, 1},
        {"both computed", false, true, true, true, 4},
        {"second not computed: appended rows as they were", false, true, false, false, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KFL_Mesh a = c.a_empty ? KFL_Mesh() : faces_mesh(3, 3, 5, c.a_flag);
        // Forces the flag false for the empty case, whatever the default record holds.
        if (c.a_empty)
            a.faces_neighbors_computed = false;
        const KFL_Mesh b = faces_mesh(3, 3, 5, c.b_flag);
        kfl_mesh_append(a, b);
        EXPECT_EQ(c.flag, a.faces_neighbors_computed);
        EXPECT_EQ(c.a_empty ? 3 : 6, a.faces_all.rows);
        EXPECT_EQ(c.first_neighbor_of_appended,
                  a.faces_neighbors(a.faces_all.rows - 3, 0));
        expect_mesh_sound(a);
    }
}

TEST(KflMeshWhole, AppendToItself)
{
    KFL_Mesh a = faces_mesh(3, 2, 4, true);
    // The record is both target and source. The result holds two copies, the second using nodes 3
    // to 5, with a second group row of faces 2 and 3.
    kfl_mesh_append(a, a);
    EXPECT_EQ(6, a.nodes.rows);
    EXPECT_EQ(std::vector<std::vector<int>>({{0, 1, 2}, {0, 1, 2}, {3, 4, 5}, {3, 4, 5}}),
              rows_of(a.faces_all));
    EXPECT_EQ(std::vector<std::vector<int>>({{3, 2, 0, 1}, {3, 2, 2, 3}}), rows_of(a.face_groups));
    expect_mesh_sound(a);
}

struct RemovalCase {
    const char *name;
    int nodes;
    std::vector<int> faces;
    std::vector<int> lines;
    std::vector<double> kept_x;
    std::vector<std::vector<int>> faces_after, lines_after;
};

static const RemovalCase kRemovalCases[] = {
    {"one triangle of eight nodes", 8, {2, 5, 7}, {}, {2, 5, 7}, {{0, 1, 2}}, {}},
    {"faces and lines share the count", 6, {4, 1, 2}, {5, 1}, {1, 2, 4, 5}, {{2, 0, 1}},
     {{3, 0}}},
    {"no elements: no nodes", 4, {}, {}, {}, {}, {}},
    {"an id outside the nodes becomes -1", 3, {0, 2, 9}, {}, {0, 2}, {{0, 1, -1}}, {}},
};

TEST(KflMeshWhole, RemoveUnusedNodes)
{
    for (const RemovalCase &c : kRemovalCases) {
        SCOPED_TRACE(c.name);
        KFL_Mesh m = mesh_of(line_of_nodes(c.nodes), c.faces);
        kgl_integer_matrix_resize(m.lines_all, (int)c.lines.size() / 2, 2);
        for (size_t k = 0; k < c.lines.size(); k++)
            m.lines_all((int)k / 2, (int)k % 2) = c.lines[k];
        kfl_mesh_remove_unused_nodes(m);
        std::vector<double> x;
        for (int v = 0; v < m.nodes.rows; v++)
            x.push_back(m.nodes(v, 0));
        EXPECT_EQ(c.kept_x, x);
        EXPECT_EQ(c.faces_after, rows_of(m.faces_all));
        EXPECT_EQ(c.lines_after, rows_of(m.lines_all));
        EXPECT_FALSE(m.unchanged);
        // A face still holding -1 would fail the record check, so that case is only compared.
        if (c.faces_after.empty() || c.faces_after[0][2] >= 0)
            expect_mesh_sound(m);
    }
}

TEST(KflMeshWhole, Scale)
{
    KFL_Mesh m = mesh_of({1, 2, 3});
    m.faces_thickness = numeric_vector<double>({0.5});
    m.lines_carea = numeric_vector<double>({3});
    m.points_volume = numeric_vector<double>({1.5});
    KFL_Mesh same = m;
    // Factor 1 counts as no change and leaves unchanged set.
    kfl_mesh_scale(same, 1.0);
    EXPECT_TRUE(same.unchanged);
    EXPECT_EQ(1, same.nodes(0, 0));
    kfl_mesh_scale(m, 2.0);
    EXPECT_EQ(std::vector<double>({2, 4, 6}),
              std::vector<double>({m.nodes(0, 0), m.nodes(0, 1), m.nodes(0, 2)}));
    // Thickness scales by the factor (0.5 to 1), cross-section area by its square (3 to 12) and
    // volume by its cube (1.5 to 12).
    EXPECT_EQ(1.0, m.faces_thickness[0]);
    EXPECT_EQ(12.0, m.lines_carea[0]);
    EXPECT_EQ(12.0, m.points_volume[0]);
    EXPECT_FALSE(m.unchanged);
    // A NaN factor is applied, not rejected, and it spreads into the coordinates.
    kfl_mesh_scale(m, std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(std::isnan(m.nodes(0, 0))) << "not a number goes on";
}

struct RotateCase {
    const char *name;
    double a, b, c;
    double from[3], to[3];
};

// Angles are in degrees about x, y and z, applied x first, then y, then z. At 90, 90, 90 the point
// (0, 1, 0) goes to (0, 0, 1) about x, then to (-1, 0, 0) about y, then to (0, -1, 0) about z. The
// y turn takes x to z and z to -x, as the two y cases fix it.
static const RotateCase kRotateCases[] = {
    {"90 about z", 0, 0, 90, {1, 0, 0}, {0, 1, 0}},
    {"90 about y takes x to z", 0, 90, 0, {1, 0, 0}, {0, 0, 1}},
    {"90 about y takes z to -x", 0, 90, 0, {0, 0, 1}, {-1, 0, 0}},
    {"90 about x", 90, 0, 0, {0, 1, 0}, {0, 0, 1}},
    {"x first, then y, then z", 90, 90, 90, {0, 1, 0}, {0, -1, 0}},
    {"x first, then z", 90, 0, 90, {0, 1, 0}, {0, 0, 1}},
    {"y first, then z", 0, 90, 90, {1, 0, 0}, {0, 0, 1}},
};

TEST(KflMeshWhole, Rotate)
{
    for (const RotateCase &c : kRotateCases) {
        SCOPED_TRACE(c.name);
        KFL_Mesh m = mesh_of({c.from[0], c.from[1], c.from[2]});
        kfl_mesh_rotate(m, c.a, c.b, c.c);
        for (int k = 0; k < 3; k++)
            EXPECT_NEAR(c.to[k], m.nodes(0, k), 1e-15);
        EXPECT_FALSE(m.unchanged);
    }
    KFL_Mesh m = mesh_of({1, 2, 3});
    // All-zero angles count as no change, so unchanged stays set and the node stays as it was.
    kfl_mesh_rotate(m, 0, 0, 0);
    EXPECT_TRUE(m.unchanged);
    EXPECT_EQ(2, m.nodes(0, 1));
}

} // namespace
