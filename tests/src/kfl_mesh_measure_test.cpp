/*
 * kfl_mesh_measure_test.cpp -- element measures on hand-checked elements: line length
 * and midpoint, triangle area, centroid and normal (both orientations, collinear
 * vertices), tetrahedron volume sign and centroid, and the group and kind sums (bodies
 * summed by absolute volume; empty groups; kinds without groups).
 */
#include <gtest/gtest.h>

#include <cmath>

#include "kfl_mesh.h"
#include "kfl_mesh_measure.h"

namespace {

/* Nodes: 0 origin, 1 (3,0,0), 2 (0,4,0), 3 (1,0,0), 4 (0,1,0), 5 (0,0,1), 6 (2,0,0),
 * 7 (3,4,0). */
static KFL_Mesh measured_mesh()
{
    static const double xyz[8][3] = {{0, 0, 0}, {3, 0, 0}, {0, 4, 0}, {1, 0, 0},
                                      {0, 1, 0}, {0, 0, 1}, {2, 0, 0}, {3, 4, 0}};
    KFL_Mesh m;
    kgl_matrix_resize(m.nodes, 8, 3);
    for (int i = 0; i < 8; i++)
        for (int a = 0; a < 3; a++)
            m.nodes(i, a) = xyz[i][a];
    /* lines: 0-7 (length 5), 0-0 (length 0) */
    kgl_integer_matrix_resize(m.lines_all, 2, 2);
    m.lines_all(0, 1) = 7;
    /* faces: 0 ccw from +z, 1 the same reversed, 2 collinear */
    kgl_integer_matrix_resize(m.faces_all, 3, 3);
    const int faces[9] = {0, 1, 2, 0, 2, 1, 0, 3, 6};
    for (int k = 0; k < 9; k++)
        m.faces_all(k / 3, k % 3) = faces[k];
    /* bodies: the unit corner tetrahedron and the same with vertices 0 and 1 exchanged */
    kgl_integer_matrix_resize(m.bodies_all, 2, 4);
    const int bodies[8] = {0, 3, 4, 5, 3, 0, 4, 5};
    for (int k = 0; k < 8; k++)
        m.bodies_all(k / 4, k % 4) = bodies[k];
    /* one group of both elements and one empty group of each kind */
    kgl_integer_matrix_resize(m.line_groups, 2, 4);
    kgl_integer_matrix_resize(m.face_groups, 2, 4);
    kgl_integer_matrix_resize(m.body_groups, 2, 4);
    const int groups[8] = {1, 2, 0, 1, 2, 0, -1, -1};
    for (int k = 0; k < 8; k++) {
        m.line_groups(k / 4, k % 4) = groups[k];
        m.face_groups(k / 4, k % 4) = groups[k];
        m.body_groups(k / 4, k % 4) = groups[k];
    }
    return m;
}

static void expect_vector(const KGL_Vector &v, double x, double y, double z)
{
    ASSERT_EQ(3, v.count);
    EXPECT_DOUBLE_EQ(x, v[0]);
    EXPECT_DOUBLE_EQ(y, v[1]);
    EXPECT_DOUBLE_EQ(z, v[2]);
}

TEST(KflMeshMeasure, SingleElements)
{
    const KFL_Mesh m = measured_mesh();
    EXPECT_EQ(5.0, kfl_mesh_line_length(m, 0));
    EXPECT_EQ(0.0, kfl_mesh_line_length(m, 1));
    expect_vector(kfl_mesh_line_center(m, 0), 1.5, 2.0, 0.0);

    EXPECT_DOUBLE_EQ(6.0, kfl_mesh_face_area(m, 0));
    EXPECT_DOUBLE_EQ(6.0, kfl_mesh_face_area(m, 1));
    EXPECT_EQ(0.0, kfl_mesh_face_area(m, 2)); /* collinear: 0, never NaN */
    expect_vector(kfl_mesh_face_center(m, 0), 1.0, 4.0 / 3.0, 0.0);
    expect_vector(kfl_mesh_face_normal(m, 0), 0.0, 0.0, 1.0);
    expect_vector(kfl_mesh_face_normal(m, 1), 0.0, 0.0, -1.0);
    expect_vector(kfl_mesh_get_face_normal(m, 1), 0.0, 0.0, -1.0);
    const KGL_Vector flat = kfl_mesh_face_normal(m, 2);
    EXPECT_TRUE(std::isnan(flat[0]) && std::isnan(flat[1]) && std::isnan(flat[2]));

    EXPECT_DOUBLE_EQ(1.0 / 6.0, kfl_mesh_body_volume(m, 0));
    EXPECT_DOUBLE_EQ(-1.0 / 6.0, kfl_mesh_body_volume(m, 1));
    expect_vector(kfl_mesh_body_center(m, 0), 0.25, 0.25, 0.25);
}

TEST(KflMeshMeasure, GroupAndKindSums)
{
    const KFL_Mesh m = measured_mesh();
    EXPECT_DOUBLE_EQ(5.0, kfl_mesh_line_group_length(m, 0));
    EXPECT_DOUBLE_EQ(12.0, kfl_mesh_face_group_area(m, 0));
    expect_vector(kfl_mesh_face_group_normal(m, 0), 0.0, 0.0, 0.0);
    /* Opposite orientations do not cancel: sizes are added. */
    EXPECT_DOUBLE_EQ(1.0 / 3.0, kfl_mesh_body_group_volume(m, 0));
    EXPECT_DOUBLE_EQ(1.0 / 3.0, kfl_mesh_bodies_volume(m));
    EXPECT_DOUBLE_EQ(5.0, kfl_mesh_lines_length(m));
    EXPECT_DOUBLE_EQ(12.0, kfl_mesh_faces_area(m));

    EXPECT_EQ(0.0, kfl_mesh_line_group_length(m, 1));
    EXPECT_EQ(0.0, kfl_mesh_face_group_area(m, 1));
    EXPECT_EQ(0.0, kfl_mesh_body_group_volume(m, 1));
    const KGL_Vector none = kfl_mesh_face_group_normal(m, 1);
    EXPECT_TRUE(std::isnan(none[0]) && std::isnan(none[1]) && std::isnan(none[2]));
}

TEST(KflMeshMeasure, KindsWithoutGroupsOrElementsGiveZero)
{
    const KFL_Mesh empty;
    for (int g = 0; g < 3; g++) {
        SCOPED_TRACE(g);
        EXPECT_EQ(0.0, kfl_mesh_face_group_area(empty, g));
        EXPECT_EQ(0.0, kfl_mesh_line_group_length(empty, g));
        EXPECT_EQ(0.0, kfl_mesh_body_group_volume(empty, g));
    }
    EXPECT_EQ(0.0, kfl_mesh_faces_area(empty));
    EXPECT_EQ(0.0, kfl_mesh_lines_length(empty));
    EXPECT_EQ(0.0, kfl_mesh_bodies_volume(empty));
}

} // namespace
