/*
 * kfl_facet_patches_test.cpp -- the patch division over facet lists: the same
 * face-to-patch list as the division over facet objects on a set of meshes (plates,
 * bumpy plates of several groups, a closed box of one group), the patch set's faces,
 * areas, centroids and mean normals, the console lines, and growth and filling over a
 * facet list on their own.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "capture.h"
#include "kfl_facet_list_conversion.h"
#include "kfl_facet_patches.h"
#include "kfl_mesh_builders.h"
#include "kfl_mesh_merge.h"
#include "kfl_mesh_neighbors.h"
#include "kfl_patches.h"
#include "kfl_viewfactor_builders.h"
#include "kgl_facet.h"
#include "kgl_geometry.h"
#include "kgl_memmgr.h"
#include "kgl_object_builders.h"
#include "kgl_surface.h"

namespace {

// Copies the `count` entries from `elements` into a std::vector, so gtest can compare whole lists
// with `EXPECT_EQ` and print them on a mismatch.
std::vector<int> to_vector(const KGL_IntegerVector &v)
{
    return std::vector<int>(v.elements, v.elements + v.count);
}

/* The face-to-patch list of the division over facet objects; every facet is freed again
 * (no group emits or receives). */
std::vector<int> object_division(const KFL_Mesh &source, const KGL_Vector &size,
                                 const KGL_Vector &angle)
{
    // The division runs on a copy of the mesh. Whatever it does to its own mesh, the case's mesh
    // reaches the facet-list division exactly as it was built.
    KFL_Mesh mesh = source;
    const int groups = mesh.face_groups.rows;
    quiet_init();
    kgl_memmgr_set_mode(0);
    KGL_Surface *emitter = kgl_surface_new();
    KFL_EyeSurfaces eyes;
    int eye_count = 0;
    KGL_IntegerVector eye_patch;
    OutputCapture quiet;
    // Each group gets a zero in both per-group vectors, so no eye surfaces are made; the next
    // lines check that `eye_count` stays 0.
    const KGL_IntegerVector patch =
        kfl_patches_create(size, angle, same<int>(groups, 0), same<int>(groups, 0), mesh,
                           emitter, eyes, eye_count, eye_patch);
    quiet.stop();
    EXPECT_EQ(eye_count, 0);
    kgl_surface_free(emitter);
    EXPECT_EQ(finalize_counts(), kClean);
    return to_vector(patch);
}

KFL_Mesh quiet_box(int n)
{
    // `box_mesh` prints while it builds. The capture holds that output until the mesh is returned,
    // so the case table stays quiet.
    OutputCapture quiet;
    return box_mesh(n);
}

// The 3 x 3 plate that the first case and the grow-and-fill test both use.
const Plate kUnitPlate3 = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 3, 3};

// The area of face 0 is the unit for sizes given in faces. It is used for every group, even where
// other plates have other face sizes.
double first_face_area(const KFL_Mesh &mesh)
{
    KGL_List facets;
    kfl_mesh_to_facets(mesh, facets);
    return kgl_facet_area(facets.facets[0]);
}

} /* namespace */

TEST(KflFacetPatches, SameDivisionAsOverFacetObjects)
{
    struct Case {
        std::string name;
        KFL_Mesh mesh;
        std::vector<double> size_in_faces, angle;
    };
    std::vector<Case> cases;
    cases.push_back({"3 x 3 plate, 4.5 faces", plates_mesh({kUnitPlate3}), {4.5}, {10}});
    // The box sides meet at 90 degrees. An angle of 100 lets the growth cross the folds; the case
    // below uses 45, which stops it there.
    cases.push_back({"box of one group, folds crossed", quiet_box(4), {7}, {100}});
    cases.push_back({"box of one group, folds block", quiet_box(4), {7}, {45}});
    // A fixed seed, so the twelve random trials are the same on each run.
    MeshRandom rnd{777};
    for (int trial = 0; trial < 12; trial++) {
        std::vector<Plate> plates;
        Case c;
        // Each trial has one to three groups. Each group is one plate, raised 2 units in z above
        // the one before, with its own random size in faces and angle limit.
        const int groups = 1 + rnd.below(3);
        for (int g = 0; g < groups; g++) {
            plates.push_back({{0, 0, 2.0 * g}, {1, 0, 0}, {0, 1, 0}, 2 + rnd.below(8),
                              2 + rnd.below(8)});
            c.size_in_faces.push_back(0.5 + 12 * rnd.next());
            c.angle.push_back(2 + 40 * rnd.next());
        }
        c.mesh = plates_mesh(plates);
        // Small random z offsets tilt the faces a little, so the normals differ and the angle
        // limit has something to decide.
        for (int i = 0; i < c.mesh.nodes.rows; i++)
            c.mesh.nodes(i, 2) += 0.05 * rnd.next();
        c.name = "bumpy plates " + std::to_string(trial);
        cases.push_back(c);
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // There is one size and one angle per group, so the number of angles gives the number of
        // groups.
        const int groups = (int)c.angle.size();
        const double a = first_face_area(c.mesh);
        KGL_Vector size(groups), angle(groups);
        for (int g = 0; g < groups; g++) {
            size[g] = c.size_in_faces[g] * a;
            angle[g] = c.angle[g];
        }
        const std::vector<int> expected = object_division(c.mesh, size, angle);
        KFL_Mesh mesh = c.mesh;
        KFL_PatchSet set;
        OutputCapture quiet;
        const std::vector<int> patch =
            to_vector(kfl_patches_create_facets(size, angle, mesh, set));
        quiet.stop();
        EXPECT_EQ(patch, expected);
        // Patch numbers are dense from 0, so the count is the largest number plus one. A count
        // above 1 shows that each case really splits its mesh.
        EXPECT_EQ(set.count, *std::max_element(patch.begin(), patch.end()) + 1);
        EXPECT_GT(set.count, 1);
    }
}

TEST(KflFacetPatches, PatchSetDescribesEachPatch)
{
    /* Two unit squares folded at 90 degrees along x = 1, one group; angle 100 lets the
     * growth cross the fold, size 8 faces takes everything the levels allow. */
    KFL_Mesh mesh = plates_mesh({{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 1, 1},
                                 {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}, 1, 1}});
    {
        OutputCapture quiet;
        // Merging the coincident nodes lets the two plates share the fold edge, so faces on either
        // side can be neighbours.
        kfl_mesh_merge_nodes(mesh, 1e-10);
    }
    kgl_integer_matrix_resize(mesh.face_groups, 1, 6);
    const int row0[6] = {1, 4, 0, 1, 2, 3};
    for (int c = 0; c < 6; c++)
        mesh.face_groups(0, c) = row0[c];
    KFL_PatchSet set;
    OutputCapture cap;
    const std::vector<int> patch = to_vector(
        kfl_patches_create_facets(same<double>(1, 4.0), same<double>(1, 100.0), mesh, set));
    cap.stop();
    KGL_List facets;
    kfl_mesh_to_facets(mesh, facets);
    const int P = set.count;
    ASSERT_EQ(P, *std::max_element(patch.begin(), patch.end()) + 1);
    ASSERT_EQ(kgl_list_count(set.facet_groups), P);
    ASSERT_EQ(kgl_list_count(set.normals), P);
    ASSERT_EQ(kgl_list_count(set.centroids), P);
    ASSERT_EQ(set.areas.count, P);
    bool folded = false;
    for (int p = 0; p < P; p++) {
        SCOPED_TRACE(p);
        std::vector<int> members;
        // Members are collected in ascending face order. The group's facets must match them one by
        // one in that same order (see the check below).
        for (int k = 0; k < (int)patch.size(); k++)
            if (patch[k] == p)
                members.push_back(k);
        const KGL_FacetGroup &g = set.facet_groups.groups[p];
        ASSERT_EQ(g.count, (int)members.size());
        KGL_Point n, c;
        double area = 0;
        for (int i = 0; i < g.count; i++) {
            const KGL_Facet &f = facets.facets[members[i]];
            // One coordinate of two different points serves as a fingerprint that this is the same
            // face.
            EXPECT_EQ(g.facets[i].points[2].z, f.points[2].z); /* face order */
            EXPECT_EQ(g.facets[i].points[1].x, f.points[1].x);
            EXPECT_TRUE(g.facets[i].has_normal);
            n = kgl_point_add(n, f.normal);
            c = kgl_point_add(c, kgl_facet_centroid(f));
            area += kgl_facet_area(f);
        }
        // The area is a sum over the members; the normal and the centroid are plain means over the
        // member count.
        EXPECT_NEAR(set.areas[p], area, 1e-15);
        EXPECT_NEAR(set.normals.points[p].x, n.x / g.count, 1e-15);
        EXPECT_NEAR(set.normals.points[p].z, n.z / g.count, 1e-15);
        EXPECT_NEAR(set.centroids.points[p].y, c.y / g.count, 1e-15);
        EXPECT_NEAR(set.centroids.points[p].x, c.x / g.count, 1e-15);
        const KGL_Point m = set.normals.points[p];
        // Nonzero x and z in the mean normal mean the patch holds faces from both plates. For
        // example, two orthogonal unit normals average to a length of about 0.707, below 0.99.
        if (std::fabs(m.x) > 1e-3 && std::fabs(m.z) > 1e-3) {
            folded = true; /* faces from both sides: the mean is not re-normalised */
            EXPECT_LT(std::sqrt(m.x * m.x + m.y * m.y + m.z * m.z), 0.99);
        }
    }
    EXPECT_TRUE(folded);
    const std::string out = cap.out();
    // The first console line must be the conversion message.
    EXPECT_EQ(out.substr(0, out.find('\n') + 1), "converting kmsh -> facets ... done\n");
    EXPECT_NE(out.find("creating patch 0 [0 of 4] ("), std::string::npos);
    // The last 21 characters are "Number of patches: " (19 characters), one digit and a newline,
    // so this check expects P below 10.
    EXPECT_EQ(out.substr(out.size() - 21), "Number of patches: " + std::to_string(P) + "\n");
    // The facet path makes no eye surfaces, so the output never mentions them.
    EXPECT_EQ(out.find("eyes"), std::string::npos);
}

TEST(KflFacetPatches, GrowAndFillOverAFacetList)
{
    struct Case {
        const char *name;
        double size_in_faces;
        std::vector<int> members; /* faces of the patch, ascending */
    };
    /* Seed 0 of the 3 x 3 plate: level 1 holds faces 1 and 7.  The seed's own area is
     * not counted, so two faces fit exactly into a size of two faces. */
    const Case cases[] = {
        {"two level-1 faces fit exactly", 2.0, {0, 1, 7}},
        {"just below two faces: the second stops the patch", 1.999999, {0, 1}},
        {"below one face: the seed alone", 0.5, {0}},
    };
    KFL_Mesh mesh = plates_mesh({kUnitPlate3});
    {
        OutputCapture quiet;
        // Growth walks `faces_neighbors`, so the neighbour lists must be found first.
        kfl_mesh_find_neighbors(mesh);
    }
    KGL_List facets;
    kfl_mesh_to_facets(mesh, facets);
    const int N = kgl_list_count(facets);
    const KGL_IntegerVector group = kfl_mesh_face_group_rows(mesh);
    const double a = kgl_facet_area(facets.facets[0]);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // N marks a face that has not been reached; only the seed, face 0, starts at level 0.
        KGL_IntegerVector level(N);
        for (int k = 0; k < N; k++)
            level[k] = N;
        level[0] = 0;
        kfl_patch_grow_facets(0, 2, 10.0, group, mesh.faces_neighbors, facets, level);
        // Growth from the seed must reach faces 1 and 7 at level 1, as the case comment states.
        EXPECT_EQ(level[1], 1);
        EXPECT_EQ(level[7], 1);
        KGL_IntegerVector patch(N);
        for (int k = 0; k < N; k++)
            patch[k] = -1;
        // The faces fill patch number 5, up to a size of `size_in_faces` times the face area. At
        // 2.0, faces 1 and 7 add up to exactly 2a and fit. At 1.999999, face 7 would pass the
        // limit, so the patch stops at {0, 1}.
        kfl_patch_fill_facets(0, 3, level, c.size_in_faces * a, facets, 5, patch);
        std::vector<int> members;
        for (int k = 0; k < N; k++)
            if (patch[k] == 5)
                members.push_back(k);
        EXPECT_EQ(members, c.members);
    }
}

TEST(KflFacetPatches, MeshWithoutFacesGivesAnEmptySet)
{
    KFL_Mesh mesh;
    KFL_PatchSet set;
    // A nonzero count beforehand shows that the call sets the count rather than leaving it.
    set.count = 7; /* replaced */
    OutputCapture cap;
    const KGL_IntegerVector patch =
        kfl_patches_create_facets(KGL_Vector(), KGL_Vector(), mesh, set);
    cap.stop();
    EXPECT_EQ(patch.count, 0);
    EXPECT_EQ(set.count, 0);
    EXPECT_EQ(kgl_list_count(set.facet_groups), 0);
    // With no faces, the output is only the conversion line and a patch count of 0.
    EXPECT_EQ(cap.out(), "converting kmsh -> facets ... done\nNumber of patches: 0\n");
}
