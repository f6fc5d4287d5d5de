/*
 * kfl_gts_surface_test.cpp -- meshes through GTS surfaces: the counts after the clean-up
 * (shared edges, the vertex merge rule, duplicates, degenerate faces), the mesh built
 * back with its one group and kept orientation, refinement and coarsening round trips
 * with their returned counts and kept names, the stop test, the boundary collector and
 * the warnings for a missing surface, the volume-optimised coarsening of round shapes, and
 * the same files from round trips in separate processes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "capture.h"
#include "kfl_gts_surface.h"
#include "kfl_mesh.h"
#include "kfl_mesh_builders.h"
#include "kfl_mesh_kmsh.h"
#include "kfl_mesh_measure.h"
#include "kfl_surface_shapes.h"
#include "kfl_viewfactor_builders.h"
#include "program_run.h"

namespace {

// Holds the vertex, edge and face counts of a GTS surface, compared field by field against each
// clean-up case.
struct Counts {
    int vertices, edges, faces;
};

// Builds a GTS surface from the mesh, reads its three counts and destroys the surface before
// returning, so no case keeps a surface alive. The pointer starts as NULL and the conversion fills
// it.
Counts surface_counts(const KFL_Mesh &mesh)
{
    GtsSurface *s = NULL;
    kfl_mesh_to_gts_surface(mesh, s);
    // GTS returns the counts unsigned; they are cast to int to compare with the int expectations.
    const Counts c = {(int)gts_surface_vertex_number(s), (int)gts_surface_edge_number(s),
                      (int)gts_surface_face_number(s)};
    gts_object_destroy(GTS_OBJECT(s));
    return c;
}

/* Per face: centroid and unit normal, rounded to 1e-9, sorted: the geometry of a mesh
 * independent of its numbering. */
std::vector<std::vector<long long>> face_signature(const KFL_Mesh &mesh)
{
    std::vector<std::vector<long long>> all;
    // Rounding to 1e-9 lets centroids and normals that differ only by float noise after a rebuild
    // compare equal; for example, a centroid coordinate of 0.3333333333 becomes 333333333.
    for (int f = 0; f < mesh.faces_all.rows; f++) {
        const KGL_Vector c = kfl_mesh_face_center(mesh, f);
        const KGL_Vector n = kfl_mesh_face_normal(mesh, f);
        std::vector<long long> s;
        for (int k = 0; k < 3; k++)
            s.push_back(std::llround(c[k] * 1e9));
        for (int k = 0; k < 3; k++)
            s.push_back(std::llround(n[k] * 1e9));
        all.push_back(s);
    }
    // Sorting removes any dependence on face order, so two meshes with the same faces in a
    // different numbering give equal signatures.
    std::sort(all.begin(), all.end());
    return all;
}

/* Faces of the unit box whose normal does not point away from its centre. */
int inward_faces(const KFL_Mesh &mesh)
{
    // For each face, d is the dot product of its normal with the vector from the box centre (0.5,
    // 0.5, 0.5) to its centroid. A face on x = 1 with normal (1, 0, 0) gives d = 0.5 and counts as
    // outward; any d of zero or below counts as inward.
    int inward = 0;
    for (int f = 0; f < mesh.faces_all.rows; f++) {
        const KGL_Vector c = kfl_mesh_face_center(mesh, f);
        const KGL_Vector n = kfl_mesh_face_normal(mesh, f);
        double d = 0;
        for (int k = 0; k < 3; k++)
            d += n[k] * (c[k] - 0.5);
        inward += d > 0 ? 0 : 1;
    }
    return inward;
}

// The capture only lives for the call, so whatever the box builder prints stays out of the test
// output.
KFL_Mesh quiet_box(int n)
{
    OutputCapture quiet;
    return box_mesh(n);
}

} /* namespace */

TEST(KflGtsSurface, CleanedSurfaceCounts)
{
    struct Case {
        const char *name;
        std::vector<double> xyz;
        std::vector<int> faces;
        Counts expect;
    };
    // In the second case, nodes 1 and 3 both sit at (1,0,0) and nodes 2 and 4 at (1,1,0), so six
    // nodes become four vertices and the shared edge leaves 5 edges. In the third case, nodes 0 to
    // 6 are all used: 7 vertices and 3+3+3-1 = 8 edges. The box with n = 2 satisfies Euler's
    // formula: 26 - 72 + 48 = 2.
    const Case cases[] = {
        {"two triangles sharing an edge", {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0},
         {0, 1, 2, 0, 2, 3}, {4, 5, 2}},
        {"coincident nodes of one face each are merged, their edge joined",
         {0, 0, 0, 1, 0, 0, 1, 1, 0, 1, 0, 0, 1, 1, 0, 2, 0, 0}, {0, 1, 2, 3, 5, 4}, {4, 5, 2}},
        {"a coincident node of two faces is not merged",
         {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0, 1, 0, 0, 2, 0, 0, 2, -1, 0},
         {0, 1, 2, 1, 3, 2, 4, 6, 5}, {7, 8, 3}},
        {"a duplicate triangle is removed", {0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2, 0, 1, 2},
         {3, 3, 1}},
        {"a node that no face uses is no vertex", {0, 0, 0, 1, 0, 0, 0, 1, 0, 9, 9, 9},
         {0, 1, 2}, {3, 3, 1}},
        {"a face with a repeated node goes with its degenerate edge",
         {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0}, {0, 1, 2, 3, 3, 1}, {3, 3, 1}},
        {"a face with two coincident corners goes with its degenerate edge",
         {0, 0, 0, 1, 0, 0, 0, 1, 0, 5, 0, 0, 6, 0, 0, 6, 0, 0}, {0, 1, 2, 3, 4, 5}, {3, 3, 1}},
        {"closed box", {}, {}, {26, 72, 48}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // An empty node list marks the closed-box case.
        const KFL_Mesh mesh = c.xyz.empty() ? quiet_box(2) : mesh_of(c.xyz, c.faces);
        const Counts got = surface_counts(mesh);
        EXPECT_EQ(got.vertices, c.expect.vertices);
        EXPECT_EQ(got.edges, c.expect.edges);
        EXPECT_EQ(got.faces, c.expect.faces);
    }
}

TEST(KflGtsSurface, SurfaceBackToMeshKeepsGeometryAndOrientation)
{
    struct Case {
        const char *name;
        KFL_Mesh mesh;
    };
    const Case cases[] = {
        {"two triangles, one reversed",
         mesh_of({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 3, 0, 0, 4, 0, 0, 3, 1, 0},
                 {0, 1, 2, 0, 2, 3, 4, 6, 5})},
        {"closed box", quiet_box(2)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GtsSurface *s = NULL;
        kfl_mesh_to_gts_surface(c.mesh, s);
        // The target starts as a non-empty box with a title, so the checks below show the
        // conversion replaces its contents: the title is emptied and there is a single group named
        // "Face" with thickness 0.
        KFL_Mesh back = quiet_box(1);
        back.title = "kept?";
        OutputCapture quiet;
        kfl_gts_surface_to_mesh(s, back);
        quiet.stop();
        gts_object_destroy(GTS_OBJECT(s));
        EXPECT_EQ(face_signature(back), face_signature(c.mesh));
        const int nf = c.mesh.faces_all.rows;
        ASSERT_EQ(back.face_groups.rows, 1);
        // The single group row holds 1, then the face count, then every face index in order, so it
        // has nf + 2 columns.
        ASSERT_EQ(back.face_groups.cols, nf + 2);
        EXPECT_EQ(back.face_groups(0, 0), 1);
        EXPECT_EQ(back.face_groups(0, 1), nf);
        for (int k = 0; k < nf; k++)
            EXPECT_EQ(back.face_groups(0, 2 + k), k);
        ASSERT_EQ(back.faces_names.count, 1);
        EXPECT_EQ(back.faces_names[0], "Face");
        ASSERT_EQ(back.faces_thickness.count, 1);
        EXPECT_EQ(back.faces_thickness[0], 0.0);
        EXPECT_EQ(back.title, "");
        EXPECT_TRUE(back.faces_neighbors_computed);
        EXPECT_FALSE(back.unchanged);
    }
}

TEST(KflGtsSurface, RoundTripsReturnFaceCountChanges)
{
    struct Case {
        const char *name;
        int (*operation)(KFL_Mesh &, double);
        double limit;
        bool changes; /* the face count changes */
        bool closed_shape; /* the box keeps its shape: geometry of every face outward */
    };
    const Case cases[] = {
        {"refine, limit above every squared edge: nothing split", kfl_mesh_faces_refine, 2.5,
         false, true},
        {"refine, limit 0.1", kfl_mesh_faces_refine, 0.1, true, true},
        {"coarsen, limit 0: nothing collapsed", kfl_mesh_faces_coarsen, 0.0, false, true},
        {"coarsen, limit 1", kfl_mesh_faces_coarsen, 1.0, true, false},
        {"coarsen by volume, limit 1", kfl_mesh_faces_coarsen_volume, 1.0, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Refinement starts from the box with n = 1. Coarsening starts from n = 4, which gives it
        // enough faces to collapse.
        KFL_Mesh mesh = quiet_box(c.operation == kfl_mesh_faces_refine ? 1 : 4);
        mesh.file_name = "dir/box.kmsh";
        mesh.title = "Box";
        mesh.comment = "unit cube";
        // One body row is added so the test can see that the operation leaves bodies_all with no
        // rows.
        kgl_integer_matrix_resize(mesh.bodies_all, 1, 4);
        const int before = mesh.faces_all.rows;
        const double area = kfl_mesh_faces_area(mesh);
        OutputCapture quiet;
        const int result = c.operation(mesh, c.limit);
        quiet.stop();
        const int after = mesh.faces_all.rows;
        // Refinement returns the number of faces added and both coarsenings return the number
        // removed, so a change gives a positive result either way.
        EXPECT_EQ(result, c.operation == kfl_mesh_faces_refine ? after - before : before - after);
        EXPECT_EQ(result != 0, c.changes) << result;
        EXPECT_EQ(mesh.file_name, "dir/box.kmsh");
        EXPECT_EQ(mesh.title, "Box");
        EXPECT_EQ(mesh.comment, "unit cube");
        ASSERT_EQ(mesh.faces_names.count, 1);
        EXPECT_EQ(mesh.faces_names[0], "box");
        EXPECT_EQ(mesh.bodies_all.rows, 0);
        EXPECT_EQ(mesh.face_groups(0, 1), after);
        for (int f = 0; f < after; f++)
            for (int v = 0; v < 3; v++) {
                ASSERT_GE(mesh.faces_all(f, v), 0);
                ASSERT_LT(mesh.faces_all(f, v), mesh.nodes.rows);
            }
        // The coarsening cases at limit 1 may move nodes off the box, so orientation and total
        // area are checked only where faces are kept or just split.
        if (c.closed_shape) {
            EXPECT_EQ(inward_faces(mesh), 0);
            EXPECT_NEAR(kfl_mesh_faces_area(mesh), area, 1e-12);
        }
        // After refining at 0.1, every edge's squared length must be below the limit. The 2.5 case
        // leaves the unit box untouched because its squared edges are 1 along sides and 2 along
        // face diagonals.
        if (c.limit == 0.1) {
            for (int f = 0; f < after; f++)
                for (int v = 0; v < 3; v++) {
                    double d2 = 0;
                    for (int k = 0; k < 3; k++) {
                        const double d = mesh.nodes(mesh.faces_all(f, v), k) -
                                         mesh.nodes(mesh.faces_all(f, (v + 1) % 3), k);
                        d2 += d * d;
                    }
                    EXPECT_LT(d2, 0.1);
                }
        }
    }
}

// The absolute value of the cost is compared strictly with the limit: |-0.5| < 1 stops, |-2| > 1
// does not, and 1 is not below 1. The limit is passed by pointer as GTS's data argument. The
// middle argument is the same 7 in every case.
TEST(KflGtsSurface, StopBelowCompareTheAbsoluteCost)
{
    struct Case {
        const char *name;
        double cost, limit;
        bool stop;
    };
    const Case cases[] = {
        {"negative cost below the limit", -0.5, 1.0, true},
        {"negative cost above the limit", -2.0, 1.0, false},
        {"equal: not yet", 1.0, 1.0, false},
        {"positive cost below", 0.25, 1.0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        gdouble limit = c.limit;
        EXPECT_EQ(kfl_gts_stop_below(c.cost, 7, &limit) != FALSE, c.stop);
    }
}

TEST(KflGtsSurface, BoundaryVerticesAndMissingSurface)
{
    struct Case {
        const char *name;
        KFL_Mesh mesh;
        unsigned boundary;
    };
    const Case cases[] = {
        {"one triangle: every vertex on the boundary",
         mesh_of({0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2}), 3},
        {"closed box: none", quiet_box(1), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GtsSurface *s = NULL;
        kfl_mesh_to_gts_surface(c.mesh, s);
        GList *list = NULL;
        // The collector is called for every vertex with the list's address and prepends those on
        // the boundary. Only the list cells are freed; the vertices stay owned by the surface
        // until it is destroyed.
        gts_surface_foreach_vertex(s, kfl_gts_list_prepend_boundary, &list);
        EXPECT_EQ(g_list_length(list), c.boundary);
        g_list_free(list);
        gts_object_destroy(GTS_OBJECT(s));
    }
    OutputCapture cap;
    // Given NULL, the clean-up reaches both the edge and the triangle clean-up, and each reports
    // its failed check on standard error; the test requires both messages.
    kfl_gts_surface_cleanup(NULL);
    cap.stop();
    const std::string err = cap.err();
    EXPECT_NE(err.find("void gts_edge_cleanup(GtsSurface*)"), std::string::npos) << err;
    EXPECT_NE(err.find("surface != NULL"), std::string::npos);
    EXPECT_NE(err.find("void gts_triangle_cleanup(GtsSurface*)"), std::string::npos);
    EXPECT_NE(err.find("s != NULL"), std::string::npos);
}

/* A limit that leaves a quarter of the faces or fewer is searched for on each shape; at
 * that limit the coarsening by volume keeps nine tenths of the volume and a closed
 * surface that faces outward. */
TEST(KflGtsSurface, VolumeCoarseningKeepsTheShape)
{
    struct Case {
        const char *name;
        KFL_Mesh mesh;
    };
    const Case cases[] = {
        {"cylinder", shape_cylinder(1.0, 2.0, 32, 8)},
        {"sphere", shape_sphere(1.0, 24, 12)},
        {"torus", shape_torus(2.0, 0.6, 32, 12)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int faces = c.mesh.faces_all.rows;
        const double volume = shape_volume(c.mesh);
        ASSERT_TRUE(shape_closed_oriented(c.mesh));
        ASSERT_GT(volume, 0.0);
        KFL_Mesh coarse;
        double limit = 1e-9;
        // The limit doubles from 1e-9; about 40 doublings pass 1e3, which ends the search and
        // fails the assertion below. Each try coarsens a fresh copy, so reductions never stack
        // across tries.
        for (; limit < 1e3; limit *= 2.0) {
            coarse = kfl_mesh_copy(c.mesh);
            OutputCapture quiet;
            kfl_mesh_faces_coarsen_volume(coarse, limit);
            // A quarter or fewer faces: 4 × rows ≤ the original count. The loop stops at the first
            // limit that reaches this, so that limit is the smallest one tried.
            if (4 * coarse.faces_all.rows <= faces)
                break;
        }
        ASSERT_LT(limit, 1e3) << "no limit leaves a quarter of " << faces << " faces";
        char trace[64];
        // The trace adds the found limit and face count to any failure message for the shape.
        snprintf(trace, sizeof trace, "limit %g, faces %d", limit, coarse.faces_all.rows);
        SCOPED_TRACE(trace);
        EXPECT_TRUE(shape_closed_oriented(coarse));
        EXPECT_GE(shape_volume(coarse), 0.9 * volume);
        EXPECT_LE(shape_volume(coarse), 1.1 * volume);
    }
}

namespace {

/* Runs the round-trip helper program; its exit code, -1 when it did not end normally. */
int run_round_trip(const std::vector<std::string> &args)
{
    ProgramCall call;
    // The helper's path comes from a build-time macro; the arguments are the operation, the limit,
    // the input and output paths, and a block count.
    call.program = KFL_GTS_ROUND_TRIP_PROGRAM;
    call.args = args;
    return program_run(call).status;
}

} /* namespace */

/* The same input gives the same file in every process, whatever the addresses GTS's
 * tables are keyed by: always for the clean-up, and for refinement and coarsening where
 * no two costs are equal (a sphere whose nodes are moved at random). */
TEST(KflGtsSurface, RoundTripsGiveTheSameFileInEveryProcess)
{
    struct Case {
        const char *name;
        const char *operation;
        const char *limit;
        KFL_Mesh mesh;
    };
    const Case cases[] = {
        {"clean-up of a cylinder", "cleanup", "0", shape_cylinder(1.0, 2.0, 32, 8)},
        {"clean-up of a torus", "cleanup", "0", shape_torus(2.0, 0.6, 32, 12)},
        {"refinement of a jittered sphere", "refine", "0.02",
         shape_sphere(1.0, 16, 8, 0.05, 7)},
        {"coarsening of a jittered sphere", "coarsen", "0.05",
         shape_sphere(1.0, 24, 12, 0.05, 11)},
        {"coarsening by volume of a jittered sphere", "coarsen_volume", "1e-4",
         shape_sphere(1.0, 24, 12, 0.05, 13)},
    };
    const std::string dir = make_temp_dir();
    ASSERT_FALSE(dir.empty());
    const std::string input = dir + "/in.kmsh";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // For each case the mesh is written to the same input path, overwriting the previous
        // case's file before its four runs.
        KFL_Mesh mesh = kfl_mesh_copy(c.mesh);
        ASSERT_EQ(kfl_mesh_write(mesh, input), 0);
        std::string first;
        // Each case runs with four different spacer block counts, each in its own process and
        // writing its own output file, so the helper's memory layout can vary between runs.
        for (const char *blocks : {"0", "1", "4099", "60013"}) {
            SCOPED_TRACE(std::string("spacer blocks ") + blocks);
            const std::string output = dir + "/out" + blocks + ".kmsh";
            ASSERT_EQ(run_round_trip({c.operation, c.limit, input, output, blocks}), 0);
            const std::string bytes = read_file_bytes(output);
            ASSERT_FALSE(bytes.empty());
            // Because every output is asserted non-empty, the first run's bytes are stored once
            // and the later runs are compared against them.
            if (first.empty())
                first = bytes;
            EXPECT_TRUE(bytes == first) << "the file differs from the first run's";
        }
    }
}
