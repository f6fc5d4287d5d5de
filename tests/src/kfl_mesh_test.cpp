/*
 * kfl_mesh_test.cpp -- the mesh record's life cycle: the default record, clear (names
 * stay, tables go, flags drop), copy construction and assignment (flags carried,
 * face_normals and spare_text never), and destruction.
 */
#include <gtest/gtest.h>

#include "kfl_mesh.h"

namespace {

/* A small record with one face group of two faces and filled face normals. */
static KFL_Mesh filled_mesh()
{
    // Fills every table the life-cycle tests look at, sets both flags away from their defaults,
    // and adds normals so that copy and clear can be seen to treat them apart.
    KFL_Mesh m;
    m.file_name = "a.kmsh";
    m.title = "two faces";
    m.comment = "for the record";
    kgl_matrix_resize(m.nodes, 4, 3);
    m.nodes(1, 0) = 1.0;
    m.nodes(2, 1) = 1.0;
    m.nodes(3, 0) = m.nodes(3, 1) = 1.0;
    kgl_integer_matrix_resize(m.faces_all, 2, 3);
    // Two triangles sharing the edge between nodes 1 and 2, filled row by row: k / 3 picks the
    // face and k % 3 the corner.
    const int faces[6] = {0, 1, 2, 2, 1, 3};
    for (int k = 0; k < 6; k++)
        m.faces_all(k / 3, k % 3) = faces[k];
    kgl_integer_matrix_resize(m.face_groups, 2, 4);
    // Row 0 is group 5 with count 2 and faces 0 and 1; row 1 is group 6 with count 0 and its face
    // cells set to -1.
    const int groups[8] = {5, 2, 0, 1, 6, 0, -1, -1};
    for (int k = 0; k < 8; k++)
        m.face_groups(k / 4, k % 4) = groups[k];
    kgl_vector_resize(m.faces_thickness, 2);
    m.faces_thickness[0] = 0.5;
    m.faces_thickness[1] = 0.25;
    kgl_stringvector_resize(m.faces_names, 2);
    m.faces_names[0] = "outer skin";
    m.faces_names[1] = "empty";
    kgl_integer_matrix_resize(m.faces_neighbors, 2, 3);
    m.faces_neighbors(0, 0) = 1;
    kgl_matrix_resize(m.face_normals, 2, 3);
    m.face_normals(0, 2) = 1.0;
    m.unchanged = false;
    m.faces_neighbors_computed = true;
    return m;
}

TEST(KflMesh, DefaultRecordIsEmptyAndUnchanged)
{
    const KFL_Mesh m = kfl_mesh_init();
    EXPECT_TRUE(m.unchanged);
    EXPECT_FALSE(m.faces_neighbors_computed);
    EXPECT_FALSE(m.bodies_neighbors_computed);
    EXPECT_TRUE(m.file_name.empty() && m.title.empty() && m.comment.empty() &&
                m.spare_text.empty());
    EXPECT_EQ(0, m.nodes.rows);
    EXPECT_EQ(0, m.bodies_all.rows + m.faces_all.rows + m.lines_all.rows + m.points_all.rows);
    EXPECT_EQ(0, m.body_groups.rows + m.face_groups.rows + m.line_groups.rows +
                     m.point_groups.rows);
    EXPECT_EQ(0, m.faces_names.count + m.faces_thickness.count + m.face_normals.rows);
}

TEST(KflMesh, ClearKeepsNamesAndDropsTablesAndFlags)
{
    KFL_Mesh m = filled_mesh();
    // Set first so the test can see clear drop it: a cleared record counts as changed.
    m.unchanged = true;
    kfl_mesh_clear(m);
    // The names survive even though face_groups, the table they describe, is emptied to 0 x 0.
    ASSERT_EQ(2, m.faces_names.count);
    EXPECT_EQ("outer skin", m.faces_names[0]);
    EXPECT_EQ(0, m.face_groups.rows);
    EXPECT_EQ(0, m.face_groups.cols);
    EXPECT_EQ(0, m.faces_thickness.count);
    EXPECT_EQ(0, m.nodes.rows);
    EXPECT_EQ(0, m.faces_all.rows);
    EXPECT_EQ(0, m.faces_neighbors.rows);
    EXPECT_TRUE(m.title.empty() && m.file_name.empty() && m.comment.empty());
    EXPECT_FALSE(m.unchanged);
    EXPECT_FALSE(m.faces_neighbors_computed);
    EXPECT_EQ(2, m.face_normals.rows); /* memory-only normals stay */
}

TEST(KflMesh, CopyCarriesTablesAndFlagsButNotNormals)
{
    const KFL_Mesh source = filled_mesh();
    // kfl_mesh_copy carries the flags, strings and tables, but the copy gets no face normals and
    // an empty spare_text.
    const KFL_Mesh copy = kfl_mesh_copy(source);
    EXPECT_FALSE(copy.unchanged);
    EXPECT_TRUE(copy.faces_neighbors_computed);
    EXPECT_EQ("two faces", copy.title);
    EXPECT_EQ("a.kmsh", copy.file_name);
    EXPECT_EQ(3, copy.faces_all(1, 2));
    EXPECT_EQ(6, copy.face_groups(1, 0));
    EXPECT_EQ(0.25, copy.faces_thickness[1]);
    EXPECT_EQ("empty", copy.faces_names[1]);
    EXPECT_EQ(1, copy.faces_neighbors(0, 0));
    EXPECT_EQ(0, copy.face_normals.rows);
    EXPECT_TRUE(copy.spare_text.empty());
}

TEST(KflMesh, AssignmentKeepsTheTargetsNormalsAndSpareText)
{
    const KFL_Mesh source = filled_mesh();
    KFL_Mesh target;
    // The target starts with its own normals and spare_text, which assignment has to leave in
    // place.
    kgl_matrix_resize(target.face_normals, 1, 3);
    target.face_normals(0, 0) = 7.0;
    target.spare_text = "own";
    kfl_mesh_assign(target, source);
    EXPECT_FALSE(target.unchanged);
    EXPECT_TRUE(target.faces_neighbors_computed);
    EXPECT_EQ(2, target.faces_all.rows);
    EXPECT_EQ("outer skin", target.faces_names[0]);
    ASSERT_EQ(1, target.face_normals.rows);
    EXPECT_EQ(7.0, target.face_normals(0, 0));
    EXPECT_EQ("own", target.spare_text);

    /* The copy is deep: changing the source later does not reach the target. */
    KFL_Mesh changed = filled_mesh();
    // The source is changed only after assignment, so values in the target that stay equal show it
    // holds storage of its own.
    kfl_mesh_assign(target, changed);
    changed.faces_all(0, 0) = 3;
    changed.faces_names[0] = "other";
    EXPECT_EQ(0, target.faces_all(0, 0));
    EXPECT_EQ("outer skin", target.faces_names[0]);
}

TEST(KflMesh, DestroyReleasesEverything)
{
    KFL_Mesh m = filled_mesh();
    // Unlike clear, destroy also drops the face names and the face normals.
    kfl_mesh_destroy(m);
    EXPECT_EQ(0, m.nodes.rows);
    EXPECT_EQ(0, m.faces_names.count);
    EXPECT_EQ(0, m.face_normals.rows);
    EXPECT_TRUE(m.title.empty());
}

} // namespace
