/*
 * kfl_mesh_face_edit_test.cpp -- face split (the worked examples, a neighbour in the
 * other orientation, neighbours not yet computed, faces in different or no groups, and
 * repeated splits of a grid checked against a fresh neighbour search and the area), face
 * deletion, flagged deletion, the fan replacement (also around a vertex of 200,000 faces)
 * and the join with its refusals.  Every example ends with the record check.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "capture.h"
#include "kfl_mesh.h"
#include "kfl_mesh_builders.h"
#include "kfl_mesh_face_edit.h"
#include "kfl_mesh_invariants.h"
#include "kfl_mesh_measure.h"
#include "kfl_mesh_neighbors.h"

namespace {

typedef std::vector<std::vector<int>> Rows;

static void find_neighbors_quietly(KFL_Mesh &m)
{
    OutputCapture quiet;
    kfl_mesh_find_neighbors(m);
}

// Empty rows give a 0 x 0 table; otherwise the table has three columns.
static void set_rows(KGL_IntegerMatrix &table, const Rows &rows)
{
    kgl_integer_matrix_resize(table, (int)rows.size(), rows.empty() ? 0 : 3);
    for (size_t r = 0; r < rows.size(); r++)
        for (int k = 0; k < 3; k++)
            table((int)r, k) = rows[r][(size_t)k];
}

/* The neighbour rows that a fresh search gives for the mesh's faces. */
static Rows fresh_neighbors(const KFL_Mesh &m)
{
    KFL_Mesh copy = m;
    find_neighbors_quietly(copy);
    return rows_of(copy.faces_neighbors);
}

// face is the one to split, new_node the expected coordinates of the node appended last, and the
// rows after the call the expected tables.
struct SplitCase {
    const char *name;
    std::vector<double> xyz;
    Rows faces, neighbors; /* neighbors empty: not computed */
    int group_width;
    Rows groups;
    int face;
    std::vector<double> new_node;
    Rows faces_after, neighbors_after, groups_after;
};

// Face 0's edges are 2 (0-1), about 2.24 (1-2) and 1 (2-0), so edge 1-2, shared with face 1, is
// cut at (1, 0.5, 0), which becomes node 4. Faces 0 and 1 keep the halves at node 1 as (0, 1, 4)
// and (3, 4, 1), and the other halves are appended as faces 2 and 3. A face alone splits in two,
// and a face that does not list the split face back is left whole.
static const SplitCase kSplitCases[] = {
    {"two faces, the longest edge shared",
     {0, 0, 0, 2, 0, 0, 0, 1, 0, 2, 1, 0},
     {{0, 1, 2}, {3, 2, 1}},
     {{1, -1, -1}, {0, -1, -1}},
     4, {{0, 0, 1}}, 0,
     {1, 0.5, 0},
     {{0, 1, 4}, {3, 4, 1}, {0, 4, 2}, {3, 2, 4}},
     {{1, 2, -1}, {0, -1, 3}, {3, -1, 0}, {2, 1, -1}},
     {{0, 4, 0, 1, 2, 3}}},
    {"a face alone",
     {0, 0, 0, 2, 0, 0, 0, 1, 0},
     {{0, 1, 2}},
     {{-1, -1, -1}},
     3, {{0, 0}}, 0,
     {1, 0.5, 0},
     {{0, 1, 3}, {0, 3, 2}},
     {{-1, 1, -1}, {-1, -1, 0}},
     {{0, 2, 0, 1}}},
    {"neighbour running the shared edge the same way",
     {0, 0, 0, 2, 0, 0, 0, 1, 0, 2, 1, 0},
     {{0, 1, 2}, {1, 2, 3}},
     {{1, -1, -1}, {-1, -1, 0}},
     4, {{0, 0, 1}}, 0,
     {1, 0.5, 0},
     {{0, 1, 4}, {3, 4, 2}, {0, 4, 2}, {3, 1, 4}},
     {{3, 2, -1}, {2, -1, 3}, {1, -1, 0}, {0, 1, -1}},
     {{0, 4, 0, 1, 2, 3}}},
    {"a neighbour that does not list the face back is no neighbour",
     {0, 0, 0, 2, 0, 0, 0, 1, 0, 2, 1, 0},
     {{0, 1, 2}, {3, 2, 1}},
     {{1, -1, -1}, {-1, -1, -1}},
     4, {{0, 0, 1}}, 0,
     {1, 0.5, 0},
     {{0, 1, 4}, {3, 2, 1}, {0, 4, 2}},
     {{-1, 2, -1}, {-1, -1, -1}, {-1, -1, 0}},
     {{0, 3, 0, 1, 2}}},
    {"neighbours not computed are found first",
     {0, 0, 0, 2, 0, 0, 0, 1, 0, 2, 1, 0},
     {{0, 1, 2}, {3, 2, 1}},
     {},
     4, {{0, 0, 1}}, 0,
     {1, 0.5, 0},
     {{0, 1, 4}, {3, 4, 1}, {0, 4, 2}, {3, 2, 4}},
     {{1, 2, -1}, {0, -1, 3}, {3, -1, 0}, {2, 1, -1}},
     {{0, 4, 0, 1, 2, 3}}},
    {"faces in different groups, the matrix was wider",
     {0, 0, 0, 2, 0, 0, 0, 1, 0, 2, 1, 0},
     {{0, 1, 2}, {3, 2, 1}},
     {{1, -1, -1}, {0, -1, -1}},
     6, {{5, 0}, {6, 1}}, 1,
     {1, 0.5, 0},
     {{0, 4, 2}, {3, 2, 4}, {3, 4, 1}, {0, 1, 4}},
     {{1, -1, 3}, {0, 2, -1}, {3, -1, 1}, {2, 0, -1}},
     {{5, 2, 0, 3}, {6, 2, 1, 2}}},
    {"the split face in no group",
     {0, 0, 0, 2, 0, 0, 0, 1, 0, 2, 1, 0},
     {{0, 1, 2}, {3, 2, 1}},
     {{1, -1, -1}, {0, -1, -1}},
     3, {{0, 1}}, 0,
     {1, 0.5, 0},
     {{0, 1, 4}, {3, 4, 1}, {0, 4, 2}, {3, 2, 4}},
     {{1, 2, -1}, {0, -1, 3}, {3, -1, 0}, {2, 1, -1}},
     {{0, 2, 1, 3}}},
};

TEST(KflMeshFaceEdit, Split)
{
    for (const SplitCase &c : kSplitCases) {
        SCOPED_TRACE(c.name);
        KFL_Mesh m = mesh_of(c.xyz);
        set_rows(m.faces_all, c.faces);
        set_rows(m.faces_neighbors, c.neighbors);
        // Computed only when the case gives a table; otherwise the split must run the search
        // first.
        m.faces_neighbors_computed = !c.neighbors.empty();
        // Each new half joins the group of the face it came from, and a half of a face in no group
        // joins none; after the split of face 1 the table is four columns wide, down from six.
        m.face_groups = group_matrix(c.group_width, c.groups);
        m.faces_names = string_vector(std::vector<std::string>(c.groups.size(), "skin"));
        m.faces_thickness = numeric_vector<double>(std::vector<double>(c.groups.size(), 1.0));
        const double area = kfl_mesh_faces_area(m);
        {
            OutputCapture quiet;
            kfl_mesh_face_split(m, c.face);
        }
        // n is the old node count, so the new node is row n.
        const int n = (int)c.xyz.size() / 3;
        ASSERT_EQ(n + 1, m.nodes.rows);
        // Exact equality holds because 1 and 0.5 are exact midpoints of these coordinates.
        for (int k = 0; k < 3; k++)
            EXPECT_EQ(c.new_node[(size_t)k], m.nodes(n, k));
        EXPECT_EQ(c.faces_after, rows_of(m.faces_all));
        EXPECT_EQ(c.neighbors_after, rows_of(m.faces_neighbors));
        // The incrementally updated table must equal a full search of the result.
        EXPECT_EQ(c.neighbors_after, fresh_neighbors(m));
        EXPECT_EQ(c.groups_after, rows_of(m.face_groups));
        // Splitting an edge only cuts faces into pieces, so the total area stays within rounding.
        EXPECT_NEAR(area, kfl_mesh_faces_area(m), 1e-14);
        EXPECT_FALSE(m.unchanged);
        expect_mesh_sound(m);
    }
}

TEST(KflMeshFaceEdit, SplitTiesGoToTheEdgeOppositeVertexTwo)
{
    struct Case {
        const char *name;
        std::vector<double> xyz;
        std::vector<int> split_between;
    };
    // The expected new node is the midpoint of nodes split_between. Equal longest edges send the
    // split to the edge between nodes 0 and 1, opposite vertex 2, even where that edge is the
    // shortest, as in the second case with edges of about 3.04, 3.04 and 1. Only a strictly
    // longest edge elsewhere, such as 2-0 of length 3 in the last case, moves the split.
    static const Case cases[] = {
        {"equilateral", {0, 0, 0, 1, 0, 0, 0.5, std::sqrt(0.75), 0}, {0, 1}},
        {"L0 = L1 > L2: the shortest edge", {0, 0, 0, 1, 0, 0, 0.5, 3, 0}, {0, 1}},
        {"L1 = L2 > L0", {0, 0, 0, 3, 0.5, 0, 3, -0.5, 0}, {0, 1}},
        {"strictly longest opposite vertex 1", {0, 0, 0, 0.5, 0.2, 0, 3, 0, 0}, {2, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KFL_Mesh m = mesh_of(c.xyz, {0, 1, 2});
        // Group id 0 holding face 0, in width 3.
        m.face_groups = group_matrix(3, {{0, 0}});
        m.faces_names = string_vector({"a"});
        m.faces_thickness = numeric_vector<double>({0});
        {
            OutputCapture quiet;
            kfl_mesh_face_split(m, 0);
        }
        for (int k = 0; k < 3; k++)
            EXPECT_DOUBLE_EQ((c.xyz[(size_t)c.split_between[0] * 3 + k] +
                              c.xyz[(size_t)c.split_between[1] * 3 + k]) * 0.5,
                             m.nodes(3, k));
        expect_mesh_sound(m);
    }
}

TEST(KflMeshFaceEdit, RepeatedSplitsKeepAConformingMesh)
{
    KFL_Mesh m = grid_mesh(5, 4, 0.1, 0, 9);
    find_neighbors_quietly(m);
    // The group row lists id 0 and then every face; a width one larger leaves a free column.
    std::vector<int> all = {0};
    for (int f = 0; f < m.faces_all.rows; f++)
        all.push_back(f);
    m.face_groups = group_matrix((int)all.size() + 1, {all});
    m.faces_names = string_vector({"grid"});
    m.faces_thickness = numeric_vector<double>({1});
    const double area = kfl_mesh_faces_area(m);
    // A fixed seed keeps the sequence of split faces the same on every run.
    MeshRandom r{21};
    for (int step = 0; step < 40; step++) {
        SCOPED_TRACE(testing::Message() << "split " << step);
        const int f = r.below(m.faces_all.rows);
        kfl_mesh_face_split(m, f);
        EXPECT_EQ(fresh_neighbors(m), rows_of(m.faces_neighbors));
        // Every new face joins the split face's group, so group 0's count in column 1 tracks the
        // face count.
        EXPECT_EQ(m.faces_all.rows, m.face_groups(0, 1));
        expect_mesh_sound(m);
    }
    EXPECT_NEAR(area, kfl_mesh_faces_area(m), 1e-12);
    const KFL_Mesh before = m;
    // An index equal to the face count names no face and leaves faces_all as it was.
    kfl_mesh_face_split(m, m.faces_all.rows);
    EXPECT_EQ(rows_of(before.faces_all), rows_of(m.faces_all)) << "not a face";
}

/* Four faces of a 2 x 1 grid with their neighbours; groups id 7 (faces 0, 1, 3) and id 8
 * (face 2). */
static KFL_Mesh strip()
{
    KFL_Mesh m = grid_mesh(2, 1);
    find_neighbors_quietly(m);
    // These become {7, 3, 0, 1, 3} and {8, 1, 2, -1, -1} once counts and padding are added.
    m.face_groups = group_matrix(5, {{7, 0, 1, 3}, {8, 2}});
    m.faces_names = string_vector({"seven", "eight"});
    m.faces_thickness = numeric_vector<double>({7, 8});
    m.unchanged = true;
    return m;
}

TEST(KflMeshFaceEdit, Delete)
{
    struct Case {
        const char *name;
        int face;
        Rows groups, faces;
    };
    // Deleting face 1 moves faces 2 and 3 down to 1 and 2, renumbers the members and narrows the
    // table to four columns. Deleting face 2 leaves group 8 with count 0, its row kept. Face 4
    // does not exist.
    static const Case cases[] = {
        {"a member of the first group", 1, {{7, 2, 0, 2}, {8, 1, 1, -1}},
         {{0, 1, 4}, {1, 2, 5}, {1, 5, 4}}},
        {"the only member keeps its group row", 2, {{7, 3, 0, 1, 2}, {8, 0, -1, -1, -1}},
         {{0, 1, 4}, {0, 4, 3}, {1, 5, 4}}},
        {"not a face", 4, {{7, 3, 0, 1, 3}, {8, 1, 2, -1, -1}},
         {{0, 1, 4}, {0, 4, 3}, {1, 2, 5}, {1, 5, 4}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KFL_Mesh m = strip();
        {
            OutputCapture quiet;
            kfl_mesh_face_delete(m, c.face);
        }
        EXPECT_EQ(c.groups, rows_of(m.face_groups));
        EXPECT_EQ(c.faces, rows_of(m.faces_all));
        EXPECT_EQ(std::vector<std::string>({"seven", "eight"}), strings_of(m.faces_names));
        // After each deletion the neighbours must match a fresh search.
        EXPECT_EQ(fresh_neighbors(m), rows_of(m.faces_neighbors));
        // unchanged stays true only for the id that is no face.
        EXPECT_EQ(c.face == 4, m.unchanged);
        expect_mesh_sound(m);
    }
}

TEST(KflMeshFaceEdit, DeleteFlagged)
{
    struct Case {
        const char *name;
        std::vector<int> flags;
        bool neighbors;
        int deleted;
        std::vector<int> map;
        Rows groups, faces, neighbors_after;
    };
    // Only a flag of 1 deletes; 2, -1 and 0 keep the face, as do faces beyond a short vector. The
    // flags come back as a map from old to new index, with -1 for deleted faces, e.g. {0, 1, 0, 1}
    // becomes {0, -1, 1, -1}, and the return value counts the deletions.
    static const Case cases[] = {
        {"faces 1 and 3", {0, 1, 0, 1}, true, 2, {0, -1, 1, -1},
         {{7, 1, 0}, {8, 1, 1}}, {{0, 1, 4}, {1, 2, 5}}, {{-1, -1, -1}, {-1, -1, -1}}},
        {"2 and -1 keep the face", {2, -1, 1, 0}, true, 1, {0, 1, -1, 2},
         {{7, 3, 0, 1, 2}, {8, 0, -1, -1, -1}}, {{0, 1, 4}, {0, 4, 3}, {1, 5, 4}},
         {{2, 1, -1}, {-1, -1, 0}, {-1, 0, -1}}},
        {"a short vector keeps the faces it does not reach", {1}, true, 1, {-1, 0, 1, 2},
         {{7, 2, 0, 2}, {8, 1, 1, -1}}, {{0, 4, 3}, {1, 2, 5}, {1, 5, 4}},
         {{-1, -1, -1}, {-1, 2, -1}, {-1, -1, 1}}},
        {"nothing flagged", {0, 0, 0, 0}, true, 0, {0, 1, 2, 3},
         {{7, 3, 0, 1, 3}, {8, 1, 2, -1, -1}}, {{0, 1, 4}, {0, 4, 3}, {1, 2, 5}, {1, 5, 4}},
         {{3, 1, -1}, {-1, -1, 0}, {-1, 3, -1}, {-1, 0, 2}}},
        {"neighbours not computed stay so", {0, 0, 1, 0}, false, 1, {0, 1, -1, 2},
         {{7, 3, 0, 1, 2}, {8, 0, -1, -1, -1}}, {{0, 1, 4}, {0, 4, 3}, {1, 5, 4}}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KFL_Mesh m = strip();
        if (!c.neighbors) {
            // The call is expected to leave the table empty and not computed rather than run a
            // search.
            kgl_integer_matrix_clear(m.faces_neighbors);
            m.faces_neighbors_computed = false;
        }
        KGL_IntegerVector flags = numeric_vector<int>(c.flags);
        EXPECT_EQ(c.deleted, kfl_mesh_faces_delete_flagged(m, flags));
        EXPECT_EQ(c.map, values_of(flags));
        EXPECT_EQ(c.groups, rows_of(m.face_groups));
        EXPECT_EQ(c.faces, rows_of(m.faces_all));
        EXPECT_EQ(c.neighbors_after, rows_of(m.faces_neighbors));
        EXPECT_EQ(c.neighbors, m.faces_neighbors_computed);
        EXPECT_EQ(c.deleted == 0, m.unchanged);
        expect_mesh_sound(m);
    }
}

/* A 2 x 2 grid: node 4 in the middle is shared by faces 0, 1, 3, 4, 6 and 7; a tenth
 * node 9 stands free. */
static KFL_Mesh square()
{
    KFL_Mesh m = grid_mesh(2, 2);
    // Ten nodes, leaving node 9 in no face.
    kgl_matrix_resize_keep(m.nodes, 10, 3);
    find_neighbors_quietly(m);
    m.unchanged = true;
    return m;
}

TEST(KflMeshFaceEdit, FanReplaceNode)
{
    struct Case {
        const char *name;
        int f, b, c;
        std::vector<int> changed; /* faces whose node b became c */
        bool unchanged;
    };
    // From face f, node b becomes c in the faces around b reached through neighbours, and the walk
    // stops at faces already holding c: with c = 8, faces 6 and 7 keep node 4. b equal to c, no
    // face, an index past the faces, or a start face holding c change nothing. A start face
    // without b changes no face, yet still clears unchanged.
    static const Case cases[] = {
        {"the whole fan", 0, 4, 9, {0, 1, 3, 4, 6, 7}, false},
        {"stops at faces holding c", 0, 4, 8, {0, 1, 3, 4}, false},
        {"b equal to c", 0, 4, 4, {}, true},
        {"no face", -1, 4, 9, {}, true},
        {"not a face", 8, 4, 9, {}, true},
        {"the start face holds c", 6, 4, 8, {}, true},
        {"the start face holds neither", 2, 4, 9, {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KFL_Mesh m = square();
        Rows expect = rows_of(m.faces_all);
        for (int f : c.changed)
            for (int &v : expect[(size_t)f])
                if (v == c.b)
                    v = c.c;
        const Rows neighbors = rows_of(m.faces_neighbors);
        kfl_mesh_fan_replace_node(m, c.f, c.b, c.c);
        EXPECT_EQ(expect, rows_of(m.faces_all));
        // The neighbour table is expected to be untouched by the replacement.
        EXPECT_EQ(neighbors, rows_of(m.faces_neighbors));
        EXPECT_EQ(c.unchanged, m.unchanged);
        expect_mesh_sound(m);
    }
}

TEST(KflMeshFaceEdit, FanOfAVertexWithManyFaces)
{
    /* Faces (0, i + 1, i + 2) around node 0, each linked to the one before and after. */
    const int n = 200000;
    // Face i is (0, i + 1, i + 2): column 1, opposite node i + 1, links to face i + 1, column 2
    // links to face i - 1, and the outer edge in column 0 is open.
    KFL_Mesh m;
    kgl_matrix_resize(m.nodes, n + 2, 3);
    kgl_integer_matrix_resize(m.faces_all, n, 3);
    kgl_integer_matrix_resize(m.faces_neighbors, n, 3);
    for (int i = 0; i < n; i++) {
        m.faces_all(i, 0) = 0;
        m.faces_all(i, 1) = i + 1;
        m.faces_all(i, 2) = i + 2;
        m.faces_neighbors(i, 0) = -1;
        m.faces_neighbors(i, 1) = i + 1 < n ? i + 1 : -1;
        m.faces_neighbors(i, 2) = i > 0 ? i - 1 : -1;
    }
    m.faces_neighbors_computed = true;
    // Starting in the middle means the walk must run both ways along the chain; the last face (0,
    // n, n + 1) already holds n + 1 and keeps node 0.
    kfl_mesh_fan_replace_node(m, n / 2, 0, n + 1);
    int replaced = 0;
    for (int i = 0; i < n; i++)
        replaced += m.faces_all(i, 0) == n + 1;
    EXPECT_EQ(n - 1, replaced) << "the last face already holds the new node";
    EXPECT_EQ(0, m.faces_all(n - 1, 0));
}

/* Faces 0 = (0, 1, 2), 1 = (0, 2, 3) and 2 = (0, 3, 1) around node 0, with faces 3
 * (across nodes 3 and 1), 4 (across 2 and 3) and 5 (across 1 and 2) outside. */
static KFL_Mesh fan_of_three()
{
    // Seven nodes; faces 3, 4 and 5 each link only to their inner face, in column 1.
    KFL_Mesh m = mesh_of({0, 0, 0, 1, 0, 0, 0, 1, 0, -1, -1, 0, 2, 2, 0, -2, 0, 0, 0, -2, 0});
    set_rows(m.faces_all, {{0, 1, 2}, {0, 2, 3}, {0, 3, 1}, {3, 6, 1}, {2, 5, 3}, {1, 4, 2}});
    set_rows(m.faces_neighbors,
             {{5, 1, 2}, {4, 2, 0}, {3, 0, 1}, {-1, 2, -1}, {-1, 1, -1}, {-1, 0, -1}});
    // Set so that the join's effect on unchanged can be seen.
    m.faces_neighbors_computed = true;
    m.unchanged = true;
    return m;
}

TEST(KflMeshFaceEdit, Join)
{
    KFL_Mesh m = fan_of_three();
    // Faces 0, 1 and 2 merge into face 0 = (2, 3, 1), linked to outer faces 3, 5 and 4 in the
    // columns opposite nodes 2, 3 and 1, and each outer face is relinked to face 0. The rows of
    // faces 1 and 2 are left as they were.
    EXPECT_TRUE(kfl_mesh_faces_join(m, 0, 1, 2));
    EXPECT_EQ(Rows({{2, 3, 1}, {0, 2, 3}, {0, 3, 1}, {3, 6, 1}, {2, 5, 3}, {1, 4, 2}}),
              rows_of(m.faces_all));
    EXPECT_EQ(Rows({{3, 5, 4}, {4, 2, 0}, {3, 0, 1}, {-1, 0, -1}, {-1, 0, -1}, {-1, 0, -1}}),
              rows_of(m.faces_neighbors));
    EXPECT_FALSE(m.unchanged);
    // kLinksOneSided lets the record check accept faces 1 and 2, which still point at faces that
    // no longer point back.
    expect_mesh_sound(m, kLinksOneSided);
}

TEST(KflMeshFaceEdit, JoinRefusals)
{
    struct Case {
        const char *name;
        int a, b, c;
        int row, column, value; /* one neighbour entry set before the call, row -1: none */
    };
    // Refused: face 1's outer neighbour set to 5 like face 0's, faces 1 and 2 both open outside,
    // face 0's outer entry pointing at face 2 of the fan, a face given twice, and id 9, which is
    // no face.
    static const Case cases[] = {
        {"two outer neighbours the same face", 0, 1, 2, 1, 0, 5},
        {"two open edges", 0, 1, 2, 1, 0, -1},
        {"a face without an outer neighbour", 0, 1, 2, 0, 0, 2},
        {"a face twice", 0, 1, 1, -1, 0, 0},
        {"not a face", 0, 1, 9, -1, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KFL_Mesh m = fan_of_three();
        if (c.row >= 0)
            m.faces_neighbors(c.row, c.column) = c.value;
        // The -1 case also opens face 2's outer edge, so two of the three outer edges are open.
        if (c.value == -1)
            m.faces_neighbors(2, 0) = -1;
        const Rows faces = rows_of(m.faces_all), neighbors = rows_of(m.faces_neighbors);
        EXPECT_FALSE(kfl_mesh_faces_join(m, c.a, c.b, c.c));
        // A refused join leaves both tables and unchanged as they were.
        EXPECT_EQ(faces, rows_of(m.faces_all));
        EXPECT_EQ(neighbors, rows_of(m.faces_neighbors));
        EXPECT_TRUE(m.unchanged);
    }
}

TEST(KflMeshFaceEdit, MarkChanged)
{
    KFL_Mesh m = fan_of_three();
    const Rows faces = rows_of(m.faces_all);
    // Only the flag changes; the faces stay as they were.
    kfl_mesh_mark_changed(m);
    EXPECT_FALSE(m.unchanged);
    EXPECT_EQ(faces, rows_of(m.faces_all));
}

} // namespace
