/*
 * kfl_facet_list_conversion_test.cpp -- mesh to facet list and back (face order, merged
 * corners, neighbours, the single group), the node and facet transfer records with their
 * 1e9 scaling and names, and the mesh of a patch set with one group per patch.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "capture.h"
#include "kfl_facet_list_conversion.h"
#include "kfl_mesh.h"
#include "kfl_mesh_builders.h"
#include "kfl_patches.h"
#include "kgl_facet.h"

namespace {

// Builds a three-point facet from nine numbers, x, y, z per corner.
KGL_Facet triangle_facet(const std::vector<double> &p)
{
    KGL_Facet f;
    for (int v = 0; v < 3; v++)
        kgl_facet_append_point(f, KGL_Point{p[3 * v], p[3 * v + 1], p[3 * v + 2]});
    return f;
}

// A list of type KGL_TYPE_FACET holding one triangle per entry, in order.
KGL_List facet_list(const std::vector<std::vector<double>> &triangles)
{
    KGL_List list;
    kgl_list_init_type(list, KGL_TYPE_FACET);
    for (const std::vector<double> &t : triangles)
        kgl_list_append_facet(list, triangle_facet(t));
    return list;
}

std::vector<int> row(const KGL_IntegerMatrix &m, int r)
{
    std::vector<int> v;
    for (int c = 0; c < m.cols; c++)
        v.push_back(m(r, c));
    return v;
}

/* The corners of face k of the mesh, x, y, z each. */
std::vector<double> face_corners(const KFL_Mesh &mesh, int k)
{
    std::vector<double> p;
    for (int v = 0; v < 3; v++)
        for (int c = 0; c < 3; c++)
            p.push_back(mesh.nodes(mesh.faces_all(k, v), c));
    return p;
}

// Same flat x, y, z layout as face_corners, so a facet and a mesh face compare directly.
std::vector<double> facet_corners(const KGL_Facet &f)
{
    std::vector<double> p;
    for (int v = 0; v < 3; v++) {
        p.push_back(f.points[v].x);
        p.push_back(f.points[v].y);
        p.push_back(f.points[v].z);
    }
    return p;
}

/* A unit square of two triangles, both with normal +z, and a third triangle away. */
const std::vector<double> kSquareXyz = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 5, 5, 5, 6, 5, 5,
                                        5, 6, 5};
// Faces 0-1-2 and 0-2-3 share the edge between nodes 0 and 2; 4-5-6 touches neither.
const std::vector<int> kSquareFaces = {0, 1, 2, 0, 2, 3, 4, 5, 6};

} /* namespace */

// Any earlier content of the list is replaced; there is one facet per face with corners in face
// order, and each stored normal must equal kgl_facet_normal of that facet.
TEST(KflFacetListConversion, MeshToFacetsInFaceOrderWithNormals)
{
    struct Case {
        const char *name;
        std::vector<double> xyz;
        std::vector<int> faces;
    };
    const Case cases[] = {
        {"no faces: empty facet list", {0, 0, 0}, {}},
        {"square and a lone triangle", kSquareXyz, kSquareFaces},
        {"reversed face: normal -z", {0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 2, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const KFL_Mesh mesh = mesh_of(c.xyz, c.faces);
        KGL_List list;
        kgl_list_append_point(list, KGL_Point{1, 1, 1}); /* replaced whatever it held */
        kfl_mesh_to_facets(mesh, list);
        EXPECT_EQ(kgl_list_type(list), KGL_TYPE_FACET);
        ASSERT_EQ(kgl_list_count(list), mesh.faces_all.rows);
        for (int k = 0; k < mesh.faces_all.rows; k++) {
            const KGL_Facet &f = list.facets[k];
            ASSERT_EQ(f.count, 3);
            EXPECT_EQ(facet_corners(f), face_corners(mesh, k));
            EXPECT_TRUE(f.has_normal);
            const KGL_Point n = kgl_facet_normal(f);
            EXPECT_EQ(f.normal.x, n.x);
            EXPECT_EQ(f.normal.y, n.y);
            EXPECT_EQ(f.normal.z, n.z);
        }
        // Only the reversed case has three indices, and its winding 0, 2, 1 points the normal
        // along -z.
        if (c.faces.size() == 3) {
            EXPECT_EQ(list.facets[0].normal.z, -1.0);
        }
    }
}

TEST(KflFacetListConversion, FacetsToMeshMergesCornersAndFindsNeighbours)
{
    // Two triangles with the corners (0,0,0) and (1,1,0) in common, so merging leaves 4 nodes.
    KGL_List list = facet_list({{0, 0, 0, 1, 0, 0, 1, 1, 0}, {0, 0, 0, 1, 1, 0, 0, 1, 0}});
    // The mesh starts with a node, a face, a title and two body names; the conversion replaces all
    // but the body names.
    KFL_Mesh mesh = mesh_of({9, 9, 9}, {0, 0, 0});
    mesh.title = "old";
    kgl_stringvector_resize(mesh.bodies_names, 2);
    OutputCapture quiet;
    kfl_facets_to_mesh(list, mesh);
    quiet.stop();
    EXPECT_EQ(mesh.nodes.rows, 4);
    ASSERT_EQ(mesh.faces_all.rows, 2);
    EXPECT_EQ(face_corners(mesh, 0), facet_corners(list.facets[0]));
    EXPECT_EQ(face_corners(mesh, 1), facet_corners(list.facets[1]));
    EXPECT_EQ(mesh.faces_all(0, 0), mesh.faces_all(1, 0)); /* shared corners merged */
    EXPECT_EQ(mesh.faces_all(0, 2), mesh.faces_all(1, 1));
    EXPECT_TRUE(mesh.faces_neighbors_computed);
    // Each face lists the other at their shared edge and -1 at its two open edges.
    EXPECT_EQ(row(mesh.faces_neighbors, 0), (std::vector<int>{-1, 1, -1}));
    EXPECT_EQ(row(mesh.faces_neighbors, 1), (std::vector<int>{-1, -1, 0}));
    // After the first column, the row gives the face count, 2, then the face indices 0 and 1.
    EXPECT_EQ(row(mesh.face_groups, 0), (std::vector<int>{1, 2, 0, 1}));
    ASSERT_EQ(mesh.faces_names.count, 1);
    EXPECT_EQ(mesh.faces_names[0], "");
    ASSERT_EQ(mesh.faces_thickness.count, 1);
    EXPECT_EQ(mesh.faces_thickness[0], 0.0);
    EXPECT_EQ(mesh.title, "");
    EXPECT_FALSE(mesh.unchanged);
    EXPECT_EQ(mesh.bodies_names.count, 2); /* clearing keeps the other name lists */
}

TEST(KflFacetListConversion, FacetRoundTripKeepsFaceOrder)
{
    // Seven distinct corners, so the round trip merges back to 7 nodes and 3 faces in the same
    // order.
    const KFL_Mesh mesh = mesh_of(kSquareXyz, kSquareFaces);
    KGL_List list;
    kfl_mesh_to_facets(mesh, list);
    KFL_Mesh back;
    OutputCapture quiet;
    kfl_facets_to_mesh(list, back);
    quiet.stop();
    ASSERT_EQ(back.faces_all.rows, 3);
    EXPECT_EQ(back.nodes.rows, 7);
    for (int k = 0; k < 3; k++)
        EXPECT_EQ(face_corners(back, k), face_corners(mesh, k));
}

// In both paths the title and comment pass through; back in the mesh the title names the file with
// ".kmsh" and the single face group, whose thickness is 0.0.
TEST(KflFacetListConversion, TransferRecordsKeepNamesAndScale)
{
    struct Case {
        const char *name;
        bool facets; /* through the facet record instead of the node record */
    };
    const Case cases[] = {{"node record", false}, {"facet record", true}};
    // The coordinates span 2.5e-4 to 7.5e9, so the 1e9 scaling is checked on both small and large
    // values.
    const std::vector<double> xyz = {0.125, -3, 7.5e9, 1, 0.1, 0, 0, 1, 2.5e-4};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KFL_Mesh mesh = mesh_of(xyz, {0, 1, 2});
        mesh.title = "wing";
        mesh.comment = "upper skin";
        mesh.file_name = "somewhere/else.kmsh";
        KFL_Mesh back = mesh_of({0, 0, 0, 0, 0, 1, 0, 1, 0, 1, 0, 0}, {});
        kgl_integer_matrix_resize(back.bodies_all, 1, 4);
        for (int v = 0; v < 4; v++)
            back.bodies_all(0, v) = v;
        OutputCapture quiet;
        if (c.facets) {
            KFL_FacetRecord record;
            kfl_mesh_to_facet_record(mesh, record);
            EXPECT_EQ(record.title, "wing");
            EXPECT_EQ(record.comment, "upper skin");
            EXPECT_EQ(kgl_list_count(record.facets), 1);
            kfl_facet_record_to_mesh(record, back);
        } else {
            KFL_NodeRecord record;
            kfl_mesh_to_node_record(mesh, record);
            EXPECT_EQ(record.title, "wing");
            EXPECT_EQ(record.comment, "upper skin");
            ASSERT_EQ(record.nodes.rows, 3);
            for (int k = 0; k < 9; k++)
                EXPECT_EQ(record.nodes(k / 3, k % 3), xyz[k] / 1e9);
            EXPECT_EQ(row(record.faces, 0), (std::vector<int>{0, 1, 2}));
            kfl_node_record_to_mesh(record, back);
            EXPECT_EQ(back.bodies_all.rows, 1); /* the node record does not clear */
        }
        quiet.stop();
        EXPECT_EQ(back.file_name, "wing.kmsh");
        EXPECT_EQ(back.title, "wing");
        EXPECT_EQ(back.comment, "upper skin");
        ASSERT_EQ(back.faces_names.count, 1);
        EXPECT_EQ(back.faces_names[0], "wing");
        EXPECT_EQ(row(back.face_groups, 0), (std::vector<int>{1, 1, 0}));
        ASSERT_EQ(back.faces_thickness.count, 1);
        EXPECT_EQ(back.faces_thickness[0], 0.0);
        EXPECT_TRUE(back.faces_neighbors_computed);
        EXPECT_FALSE(back.unchanged);
        /* Node record: divided and multiplied by 1e9, back within a relative rounding of
         * 1e-15.  Facet record: the node merge scales by the mesh extent (7.5e9) and
         * back, so the rounding is relative to that extent. */
        const std::vector<double> corners = face_corners(back, 0);
        for (int k = 0; k < 9; k++)
            EXPECT_NEAR(corners[k], xyz[k], 1e-15 * (c.facets ? 7.5e9 : std::fabs(xyz[k])));
    }
}

// Facet k spans x from k to k + 1, so the first x of a mesh face equals its index when faces
// follow patch order.
TEST(KflFacetListConversion, PatchSetBecomesOneGroupPerPatch)
{
    /* Three patches of 2, 1 and 3 facets along a strip. */
    const int sizes[3] = {2, 1, 3};
    KFL_PatchSet set;
    set.count = 3;
    kgl_list_init_size(set.facet_groups, KGL_TYPE_FACET_GROUP, 3);
    int k = 0;
    for (int l = 0; l < 3; l++) {
        kgl_facet_group_resize(set.facet_groups.groups[l], sizes[l]);
        for (int i = 0; i < sizes[l]; i++, k++)
            set.facet_groups.groups[l].facets[i] =
                triangle_facet({(double)k, 0, 0, k + 1.0, 0, 0, (double)k, 1, 0});
    }
    KFL_Mesh mesh;
    OutputCapture quiet;
    kfl_patches_to_mesh(set, mesh);
    quiet.stop();
    ASSERT_EQ(mesh.faces_all.rows, 6);
    for (int f = 0; f < 6; f++)
        EXPECT_EQ(face_corners(mesh, f)[0], (double)f); /* patch order, then group order */
    ASSERT_EQ(mesh.face_groups.rows, 3);
    // Each row holds a count and then face indices, padded with -1 to width 5, which is 2 plus the
    // largest group of 3.
    EXPECT_EQ(row(mesh.face_groups, 0), (std::vector<int>{0, 2, 0, 1, -1}));
    EXPECT_EQ(row(mesh.face_groups, 1), (std::vector<int>{1, 1, 2, -1, -1}));
    EXPECT_EQ(row(mesh.face_groups, 2), (std::vector<int>{2, 3, 3, 4, 5}));
    ASSERT_EQ(mesh.faces_names.count, 3);
    // Patch names count from 1.
    EXPECT_EQ(mesh.faces_names[0], "Patch_1");
    EXPECT_EQ(mesh.faces_names[1], "Patch_2");
    EXPECT_EQ(mesh.faces_names[2], "Patch_3");
    ASSERT_EQ(mesh.faces_thickness.count, 3);
    for (int l = 0; l < 3; l++)
        EXPECT_EQ(mesh.faces_thickness[l], 0.0);
    EXPECT_TRUE(mesh.faces_neighbors_computed);
    EXPECT_EQ(mesh.faces_neighbors(0, 0), -1); /* strip triangles touch at corners only */
}

// Facets give no nodes or faces but still one group row of count 0; an empty patch set gives no
// group rows and no names.
TEST(KflFacetListConversion, EmptyInputsGiveEmptySurfaces)
{
    KFL_Mesh from_facets = mesh_of(kSquareXyz, kSquareFaces);
    KFL_Mesh from_patches = mesh_of(kSquareXyz, kSquareFaces);
    KGL_List empty;
    OutputCapture quiet;
    kfl_facets_to_mesh(empty, from_facets);
    kfl_patches_to_mesh(KFL_PatchSet(), from_patches);
    quiet.stop();
    EXPECT_EQ(from_facets.nodes.rows, 0);
    EXPECT_EQ(from_facets.faces_all.rows, 0);
    EXPECT_EQ(row(from_facets.face_groups, 0), (std::vector<int>{1, 0}));
    EXPECT_EQ(from_patches.faces_all.rows, 0);
    EXPECT_EQ(from_patches.face_groups.rows, 0);
    EXPECT_EQ(from_patches.faces_names.count, 0);
}
