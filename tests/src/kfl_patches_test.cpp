/*
 * kfl_patches_test.cpp -- the patch division: the documented patches of small plates,
 * the console lines, faces that no group lists, the breadth-first division against a
 * literal recursive one with full scans on bumpy random plates and on a table of meshes
 * (face-to-patch lists and console lines), and the emitter and eye surfaces with their
 * shared facet objects.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "capture.h"
#include "kfl_mesh_builders.h"
#include "kfl_mesh_neighbors.h"
#include "kfl_patches.h"
#include "kfl_surface_shapes.h"
#include "kfl_viewfactor_builders.h"
#include "kgl_libmgr.h"
#include "kgl_memmgr.h"
#include "kgl_object.h"
#include "kgl_object_builders.h"
#include "kgl_surface.h"

namespace {

/* Face view of a mesh built from node coordinates: unit normals, areas, neighbours. */
struct MeshFaces {
    // The vectors own the per-face data. view points into them and, through context, at this
    // object, so the object must stay where build_faces filled it for as long as view is used.
    std::vector<int> group;
    std::vector<int> neighbors;
    std::vector<double> areas;
    std::vector<double> normals;
    KFL_PatchFaces view;
};

// Angle in degrees between the unit normals of faces a and b, handed to the division through
// view.angle. The dot product is clamped to [-1, 1] so that rounding past 1 cannot make acos
// return NaN, and the factor turns radians into degrees.
double normal_angle(const void *context, int a, int b)
{
    const MeshFaces *f = (const MeshFaces *)context;
    double dot = 0;
    for (int c = 0; c < 3; c++)
        dot += f->normals[3 * a + c] * f->normals[3 * b + c];
    return std::acos(std::max(-1.0, std::min(1.0, dot))) * 57.29577951308232;
}

void build_faces(KFL_Mesh &mesh, MeshFaces &f)
{
    {
        OutputCapture quiet;
        // Builds the neighbour table that the view copies, with its console output captured.
        kfl_mesh_find_neighbors(mesh);
    }
    const int N = mesh.faces_all.rows;
    // Group row of each face; the literal division below treats a negative entry as a face in no
    // group.
    const KGL_IntegerVector group = kfl_mesh_face_group_rows(mesh);
    f.group.assign(group.elements, group.elements + N);
    f.neighbors.resize(3 * N);
    f.areas.resize(N);
    f.normals.resize(3 * N);
    for (int k = 0; k < N; k++) {
        double p[3][3];
        for (int v = 0; v < 3; v++)
            for (int c = 0; c < 3; c++)
                p[v][c] = mesh.nodes(mesh.faces_all(k, v), c);
        const double a[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
        const double b[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
        // The cross product of two edges gives the face's normal direction, and its length is
        // twice the area. Dividing by the length gives the unit normal, and halving it gives the
        // area.
        const double n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                             a[0] * b[1] - a[1] * b[0]};
        const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        for (int c = 0; c < 3; c++)
            f.normals[3 * k + c] = n[c] / len;
        f.areas[k] = len / 2;
        for (int s = 0; s < 3; s++)
            f.neighbors[3 * k + s] = mesh.faces_neighbors(k, s);
    }
    // The view's arrays point at this object's vectors, and normal_angle reads the normals through
    // context.
    f.view.count = N;
    f.view.group = f.group.data();
    f.view.neighbors = f.neighbors.data();
    f.view.areas = f.areas.data();
    f.view.angle = normal_angle;
    f.view.context = &f;
}

/* ---- the division as first described: recursion and scans over all faces ---- */

void literal_grow(const KFL_PatchFaces &f, int a, int G, double A, std::vector<int> &level)
{
    // Depth-first level spreading as first described. A face whose level exceeds G spreads no
    // further, so levels can reach G + 1. A same-group neighbour whose level this step would lower
    // gets level[a] + 1 only when the angle is strictly below A, yet the walk still descends into
    // it. Faces outside the pending group carry -1, which no step can lower, and with A = 0 every
    // step is refused.
    if (level[a] > G)
        return;
    for (int s = 0; s < 3; s++) {
        const int d = f.neighbors[3 * a + s];
        if (d == -1 || f.group[d] != f.group[a])
            continue;
        if (level[a] + 1 < level[d]) {
            if (A > f.angle(f.context, a, d))
                level[d] = level[a] + 1;
            literal_grow(f, d, G, A, level);
        }
    }
}

/* The literal division; lines, when given, receives its console lines. */
std::vector<int> literal_divide(const KFL_PatchFaces &f, const std::vector<double> &size,
                                const std::vector<double> &angle, std::string *lines = nullptr)
{
    const int N = f.count;
    std::vector<int> patch(N, -1), level(N);
    int j = 0;
    char line[128];
    // Faces are taken in index order, and each face not yet in a patch seeds patch j.
    for (int k = 0; k < N; k++) {
        if (patch[k] != -1)
            continue;
        const int g = f.group[k];
        // A face in no group becomes a patch of its own, with bound 0 on its console line.
        if (g < 0) {
            patch[k] = j;
            snprintf(line, sizeof line, "creating patch %d [%d of %d] (0) created\n", j, k, N);
            if (lines)
                *lines += line;
            j++;
            continue;
        }
        const double S = size[g], A = angle[g];
        double sum = 0, smallest = 0;
        int n = 0;
        // One full scan per seed. Pending faces of the seed's group get level N, meaning not
        // reached, and add their area; smallest keeps the least area, floored at 1e-10. Every
        // other face gets -1, so the growth never enters it.
        for (int l = 0; l < N; l++) {
            if (patch[l] == -1 && f.group[l] == g) {
                level[l] = N;
                sum += f.areas[l];
                const double fa = f.areas[l] > 1e-10 ? f.areas[l] : 1e-10;
                smallest = (n == 0 || fa < smallest) ? fa : smallest;
                n++;
            } else {
                level[l] = -1;
            }
        }
        // The level bound is the size divided by the average of the mean and the smallest area. On
        // the 3 x 3 plate with size 4.5 faces of area a, the mean and the smallest are both a, so
        // G = ceil(4.5a / a) = 5, the (5) on the first console line.
        const int G = (int)std::ceil(S / ((sum / n + smallest) / 2));
        snprintf(line, sizeof line, "creating patch %d [%d of %d] (%d) created\n", j, k, N, G);
        if (lines)
            *lines += line;
        // The seed gets level 0 and joins the patch ahead of every other face.
        level[k] = 0;
        literal_grow(f, k, G, A, level);
        patch[k] = j;
        // L is the largest level in the table, capped at G; faces still at level N count toward
        // that maximum.
        const int L = std::min(G, *std::max_element(level.begin(), level.end()));
        double running = 0;
        bool full = false;
        // Levels 1 to L - 1 are filled in order, and within each level in face order, adding area
        // as they go. The first face that takes the running sum above S ends the patch and does
        // not join. The seed's own area is not counted, so size 4.5a takes the seed and four
        // faces, {0, 1, 2, 6, 7}. Faces at level L never join: of two triangles, the second sits
        // at level 1 = L and seeds patch 1.
        for (int l = 1; l <= L - 1 && !full; l++)
            for (int face = 0; face < N && !full; face++) {
                if (level[face] != l)
                    continue;
                running += f.areas[face];
                if (running > S)
                    full = true;
                else
                    patch[face] = j;
            }
        j++;
    }
    return patch;
}

std::vector<int> to_vector(const KGL_IntegerVector &v)
{
    // Copies the count elements of a library vector so they can be compared with std::vector.
    return std::vector<int>(v.elements, v.elements + v.count);
}

// Three by three cells of two triangles on the unit square: 18 faces in one group, each of area
// 1/18.
const Plate kUnitPlate3 = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 3, 3};

} /* namespace */

TEST(KflPatches, DocumentedDivisions)
{
    struct Case {
        const char *name;
        std::vector<Plate> plates;
        double size_in_faces; /* patch_size as a multiple of the first face's area */
        double angle;
        std::vector<int> first_patch; /* faces of patch 0, ascending */
        int patches;
        const char *first_line;
    };
    // With size 0.5 faces the bound is ceil(0.5) = 1, so L is at most 1 and no face beyond the
    // seed joins. With angle 0 the strict angle test refuses every step, so the bound is still 5
    // but every face seeds its own patch.
    const Case cases[] = {
        {"3 x 3 plate, size 4.5 faces: seed and the first four faces in level order",
         {kUnitPlate3}, 4.5, 10, {0, 1, 2, 6, 7}, 0, "creating patch 0 [0 of 18] (5) created\n"},
        {"two coplanar triangles, size far above both: one patch each",
         {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 1, 1}}, 100, 10, {0}, 2,
         "creating patch 0 [0 of 2] (100) created\n"},
        {"size below a face: one patch per face", {kUnitPlate3}, 0.5, 10, {0}, 18,
         "creating patch 0 [0 of 18] (1) created\n"},
        {"angle 0 blocks every step: one patch per face", {kUnitPlate3}, 4.5, 0, {0}, 18,
         "creating patch 0 [0 of 18] (5) created\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KFL_Mesh mesh = plates_mesh(c.plates);
        MeshFaces f;
        build_faces(mesh, f);
        const int groups = (int)c.plates.size();
        const KGL_Vector size = same<double>(groups, c.size_in_faces * f.areas[0]);
        const KGL_Vector angle = same<double>(groups, c.angle);
        OutputCapture cap;
        // kfl_patch_divide returns the patch of each face, in face order.
        const std::vector<int> patch = to_vector(kfl_patch_divide(f.view, size, angle));
        cap.stop();
        std::vector<int> first;
        for (int k = 0; k < (int)patch.size(); k++)
            if (patch[k] == 0)
                first.push_back(k);
        EXPECT_EQ(first, c.first_patch);
        // A count of 0 leaves the number of patches unchecked.
        if (c.patches > 0) {
            EXPECT_EQ(*std::max_element(patch.begin(), patch.end()) + 1, c.patches);
        }
        EXPECT_EQ(cap.out().substr(0, cap.out().find('\n') + 1), c.first_line);
        // On every face, the library's division has to equal the literal one.
        EXPECT_EQ(patch, literal_divide(f.view, std::vector<double>(groups, size[0]),
                                        std::vector<double>(groups, angle[0])));
    }
}

TEST(KflPatches, BreadthFirstDivisionMatchesLiteralOnBumpyPlates)
{
    // A fixed seed makes the 30 random trials the same on every run.
    MeshRandom rnd{12345};
    for (int trial = 0; trial < 30; trial++) {
        SCOPED_TRACE(trial);
        std::vector<Plate> plates;
        const int groups = 1 + rnd.below(3);
        // Each plate is its own group, and the plates are stacked 2 apart in z with random cell
        // counts.
        for (int g = 0; g < groups; g++)
            plates.push_back({{0, 0, 2.0 * g}, {1, 0, 0}, {0, 1, 0}, 2 + rnd.below(9),
                              2 + rnd.below(9)});
        KFL_Mesh mesh = plates_mesh(plates);
        // Random z offsets make the normals differ a little, so the angle limits decide some
        // steps.
        for (int i = 0; i < mesh.nodes.rows; i++)
            mesh.nodes(i, 2) += 0.05 * rnd.next();
        MeshFaces f;
        build_faces(mesh, f);
        std::vector<double> size, angle;
        for (int g = 0; g < groups; g++) {
            size.push_back(f.areas[0] * (0.5 + 12 * rnd.next()));
            angle.push_back(2 + 40 * rnd.next());
        }
        KGL_Vector sz(groups), an(groups);
        for (int g = 0; g < groups; g++) {
            sz[g] = size[g];
            an[g] = angle[g];
        }
        OutputCapture quiet;
        EXPECT_EQ(to_vector(kfl_patch_divide(f.view, sz, an)), literal_divide(f.view, size, angle));
    }
}

/* Face groups for a generated mesh: face k belongs to row k % groups, except every
 * seventh face when some are left out, which no row lists. */
void assign_groups(KFL_Mesh &mesh, int groups, bool leave_out)
{
    // Row g has id g + 1, and face k joins row k % groups unless it is left out. The width is the
    // longest row plus one for the count, and at least 2. When faces are left out, faces 6, 13, 20
    // and so on are in no row.
    std::vector<std::vector<int>> rows(groups);
    for (int g = 0; g < groups; g++)
        rows[g].push_back(g + 1);
    for (int k = 0; k < mesh.faces_all.rows; k++)
        if (!(leave_out && k % 7 == 6))
            rows[k % groups].push_back(k);
    int width = 2;
    for (const std::vector<int> &r : rows)
        width = std::max(width, (int)r.size() + 1);
    mesh.face_groups = group_matrix(width, rows);
}

/* A mesh with every node coordinate multiplied by factor. */
KFL_Mesh scaled(KFL_Mesh mesh, double factor)
{
    // The mesh is taken by value, so the caller's mesh keeps its coordinates.
    for (int i = 0; i < mesh.nodes.rows; i++)
        for (int c = 0; c < 3; c++)
            mesh.nodes(i, c) *= factor;
    return mesh;
}

/* The division keeps running sums instead of scanning each group per seed; it must give
 * the literal face-to-patch list and console lines, level bounds included, also where the
 * size is a whole number of faces and rounding decides the bound. */
TEST(KflPatches, DivisionMatchesLiteralOnATableOfMeshes)
{
    struct Case {
        const char *name;
        KFL_Mesh mesh;
        int groups;
        bool leave_out;
        std::vector<double> size_in_faces; /* per group, times the first face's area */
        std::vector<double> angle;
    };
    // Sizes that are whole numbers of equal faces make the size over the area land on an integer,
    // where the rounding of inexact scaled areas decides ceil. The 1e-6 grid puts the areas below
    // the 1e-10 floor, and sizes beyond the group let the growth cover all of it.
    const Case cases[] = {
        {"flat grid of equal faces, 4.5 faces", grid_mesh(30, 24), 1, false, {4.5}, {10}},
        {"flat grid of equal faces, exactly 4 faces", grid_mesh(30, 24), 1, false, {4}, {10}},
        {"grid of cells 0.1, 4 faces: rounding decides", scaled(grid_mesh(30, 24), 0.1), 1,
         false, {4}, {10}},
        {"grid of cells 0.3, 16 faces", scaled(grid_mesh(40, 40), 0.3), 1, false, {16}, {10}},
        {"grid of cells 0.1 with noise 1e-13, 6 faces",
         scaled(grid_mesh(30, 24, 1e-12, 0, 5), 0.1), 1, false, {6}, {10}},
        {"jittered grid, three groups, faces of none", grid_mesh(30, 20, 0.25, 0, 9), 3, true,
         {2.5, 7, 20}, {10, 10, 10}},
        {"folded grid, angle limits", grid_mesh(20, 20, 0.0, 0.3, 3), 2, false, {5, 12},
         {15, 40}},
        {"sphere, 20 degrees", shape_sphere(1.0, 32, 16, 0.01, 2), 1, false, {8}, {20}},
        {"faces below the area floor", scaled(grid_mesh(20, 20, 0.2, 0, 4), 1e-6), 1, false,
         {300}, {10}},
        {"size beyond the group: the growth reaches every face", grid_mesh(6, 5), 2, false,
         {1000, 1e6}, {10, 10}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases are const, so each run writes its groups into its own copy.
        KFL_Mesh mesh = kfl_mesh_copy(c.mesh);
        assign_groups(mesh, c.groups, c.leave_out);
        MeshFaces f;
        build_faces(mesh, f);
        std::vector<double> size;
        KGL_Vector sz(c.groups), an(c.groups);
        for (int g = 0; g < c.groups; g++) {
            size.push_back(c.size_in_faces[g] * f.areas[0]);
            sz[g] = size[g];
            an[g] = c.angle[g];
        }
        std::string literal_lines;
        // The literal division runs first and records its console lines, which the library's
        // captured output has to match byte for byte.
        const std::vector<int> literal = literal_divide(f.view, size, c.angle, &literal_lines);
        OutputCapture cap;
        const std::vector<int> patch = to_vector(kfl_patch_divide(f.view, sz, an));
        cap.stop();
        EXPECT_EQ(patch, literal);
        EXPECT_EQ(cap.out(), literal_lines);
    }
}

TEST(KflPatches, GrowAndFillOnTheirOwn)
{
    KFL_Mesh mesh = plates_mesh({kUnitPlate3});
    MeshFaces f;
    build_faces(mesh, f);
    const int N = f.view.count;
    KGL_IntegerVector level(N);
    // Every face starts unreached at level N and the seed at 0, as the division prepares them.
    for (int k = 0; k < N; k++)
        level[k] = N;
    level[0] = 0;
    // A bound of 100 never stops growth on this 18-face flat plate, so the levels become the
    // fewest steps from face 0.
    kfl_patch_grow_faces(f.view, 0, 100, 10, level);
    std::vector<int> literal(N, N);
    literal[0] = 0;
    literal_grow(f.view, 0, 100, 10, literal);
    EXPECT_EQ(to_vector(level), literal);
    // Faces 1 and 7 share an edge with face 0.
    EXPECT_EQ(level[1], 1);
    EXPECT_EQ(level[7], 1);
    KGL_IntegerVector patch(N);
    for (int k = 0; k < N; k++)
        patch[k] = -1;
    // Fills patch 4 from seed 0, with bound 100 and a size of 2.5 face areas.
    kfl_patch_fill_faces(f.view, 0, 100, level, 2.5 * f.areas[0], 4, patch);
    std::vector<int> members;
    for (int k = 0; k < N; k++)
        if (patch[k] == 4)
            members.push_back(k);
    EXPECT_EQ(members, (std::vector<int>{0, 1, 7})); /* level 1 only: 2a <= 2.5a < 3a */
}

namespace {

/* Frees every facet of the surfaces once and every vertex once, then the surfaces. */
void free_surfaces(KGL_Surface *emitter, KFL_EyeSurfaces &eyes, int eye_count)
{
    // A facet can sit in the emitter and in an eye at once, and facets share vertex objects. Both
    // kinds are gathered into sets so each is released exactly once: the surfaces are freed first,
    // then the vertices, then the facets.
    std::set<KGL_Object *> facets, vertices;
    std::vector<KGL_Surface *> all(1, emitter);
    for (int e = 0; e < eye_count; e++)
        all.push_back(eyes[e]);
    for (KGL_Surface *s : all) {
        // A surface is walked only when it is not empty, from first through next until at_end.
        if (kgl_surface_count(s) > 0) {
            KGL_Object *o = kgl_surface_first(s);
            for (;;) {
                facets.insert(o);
                for (int c = 0; c < 3; c++)
                    vertices.insert(kgl_facetobj_vertex(F(o), c));
                if (kgl_surface_at_end(s))
                    break;
                o = kgl_surface_next(s);
            }
        }
        kgl_surface_free(s);
    }
    for (KGL_Object *v : vertices)
        kgl_object_destroy(v);
    for (KGL_Object *o : facets)
        kgl_object_free(o);
    // Empties the eye holder once its surfaces are freed.
    eyes.reset();
}

} /* namespace */

TEST(KflPatches, SurfacesAndEyes)
{
    struct Case {
        const char *name;
        std::vector<int> emitters, receivers;
        int emitter_count;
        std::vector<int> eye_patch;
        std::vector<int> eye_sizes;
    };
    /* Three groups of one triangle pair each, patches 0-1, 2-3, 4-5 (one face each). */
    const Case cases[] = {
        {"first emits and receives, third receives", {1, 0, 0}, {1, 0, 1}, 2, {0, 1, 4, 5},
         {1, 1, 1, 1}},
        {"flags other than 1 mark nothing", {2, 1, -1}, {0, 3, 0}, 2, {}, {}},
        {"nothing emits", {0, 0, 0}, {0, 1, 0}, 0, {2, 3}, {1, 1}},
    };
    std::vector<Plate> plates;
    // Three one-cell plates 1 apart in z, each a group of two faces.
    for (int g = 0; g < 3; g++)
        plates.push_back({{0, 0, 1.0 * g}, {1, 0, 0}, {0, 1, 0}, 1, 1});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KFL_Mesh mesh = plates_mesh(plates);
        quiet_init();
        kgl_memmgr_set_mode(0);
        KGL_Surface *emitter = kgl_surface_new();
        KFL_EyeSurfaces eyes;
        // Starts at -1 so that the call has to set the count, even to 0.
        int eye_count = -1;
        KGL_IntegerVector eye_patch;
        KGL_IntegerVector emitters(3), receivers(3);
        for (int g = 0; g < 3; g++) {
            emitters[g] = c.emitters[g];
            receivers[g] = c.receivers[g];
        }
        OutputCapture cap;
        // Size 0.1 is below a face's area of 0.5, so every face is its own patch, 0 to 5. Only a
        // flag of exactly 1 makes a group emit or receive, and each receiving patch gets an eye of
        // one facet.
        const KGL_IntegerVector patch =
            kfl_patches_create(same<double>(3, 0.1), same<double>(3, 10.0), emitters, receivers,
                               mesh, emitter, eyes, eye_count, eye_patch);
        cap.stop();
        EXPECT_EQ(to_vector(patch), (std::vector<int>{0, 1, 2, 3, 4, 5}));
        EXPECT_EQ((int)kgl_surface_count(emitter), c.emitter_count);
        EXPECT_EQ(to_vector(eye_patch), c.eye_patch);
        ASSERT_EQ(eye_count, (int)c.eye_patch.size());
        for (int e = 0; e < eye_count; e++) {
            EXPECT_EQ((int)kgl_surface_count(eyes[e]), c.eye_sizes[e]);
            // An eye's first facet carries the id of the patch the eye belongs to.
            EXPECT_EQ(kgl_facetobj_id(F(kgl_surface_first(eyes[e]))), c.eye_patch[e]);
        }
        if (c.emitters[0] == 1 && c.receivers[0] == 1) {
            EXPECT_EQ(kgl_surface_first(emitter), kgl_surface_first(eyes[0])); /* one object */
        }
        // The console output opens with the conversion line and reports the node count, the facet
        // count and the patch and eye counts.
        const std::string out = cap.out();
        EXPECT_EQ(out.substr(0, out.find('\n') + 1), "converting kmsh -> facets ... \n");
        EXPECT_NE(out.find("\n  nodes  #"), std::string::npos);
        EXPECT_NE(out.find(" [done]\n  facets #"), std::string::npos);
        EXPECT_NE(out.find("Number of patches: 6\nNumber of eyes:    " +
                           std::to_string(c.eye_patch.size()) + "\n"),
                  std::string::npos);
        free_surfaces(emitter, eyes, eye_count);
        EXPECT_EQ(finalize_counts(), kClean); /* faces that do neither were freed too */
    }
}

TEST(KflPatches, FaceListedByNoGroupIsALonePatchThatNeitherEmitsNorReceives)
{
    KFL_Mesh mesh = plates_mesh({kUnitPlate3});
    // Cell 1 of row 0 holds the group's count, so setting it to 16 drops faces 16 and 17 from the
    // row.
    mesh.face_groups(0, 1) = 16; /* the last two faces leave the group */
    quiet_init();
    kgl_memmgr_set_mode(0);
    KGL_Surface *emitter = kgl_surface_new();
    KFL_EyeSurfaces eyes;
    int eye_count = 0;
    KGL_IntegerVector eye_patch;
    OutputCapture cap;
    const KGL_IntegerVector patch =
        kfl_patches_create(same<double>(1, 100.0), same<double>(1, 10.0), same<int>(1, 1),
                           same<int>(1, 1), mesh, emitter, eyes, eye_count, eye_patch);
    cap.stop();
    EXPECT_NE(patch[16], patch[17]);
    EXPECT_EQ((int)kgl_surface_count(emitter), 16);
    int received = 0;
    for (int e = 0; e < eye_count; e++) {
        received += (int)kgl_surface_count(eyes[e]);
        // No eye belongs to the lone patch of an ungrouped face.
        EXPECT_NE(eye_patch[e], patch[16]);
        EXPECT_NE(eye_patch[e], patch[17]);
    }
    EXPECT_EQ(received, 16);
    // The console line for seed face 16 shows bound 0, as for any face in no group.
    EXPECT_NE(cap.out().find("[16 of 18] (0) created\n"), std::string::npos);
    free_surfaces(emitter, eyes, eye_count);
    EXPECT_EQ(finalize_counts(), kClean);
}

TEST(KflPatches, MeshWithoutFaces)
{
    KFL_Mesh mesh;
    quiet_init();
    kgl_memmgr_set_mode(0);
    KGL_Surface *emitter = kgl_surface_new();
    KFL_EyeSurfaces eyes;
    int eye_count = -1;
    KGL_IntegerVector eye_patch;
    OutputCapture cap;
    // A default record has no faces, so empty size, angle and flag vectors match its zero groups.
    const KGL_IntegerVector patch = kfl_patches_create(KGL_Vector(), KGL_Vector(),
                                                       KGL_IntegerVector(), KGL_IntegerVector(),
                                                       mesh, emitter, eyes, eye_count, eye_patch);
    cap.stop();
    EXPECT_EQ(patch.count, 0);
    EXPECT_EQ(eye_count, 0);
    EXPECT_NE(cap.out().find("Number of patches: 0\nNumber of eyes:    0\n"), std::string::npos);
    free_surfaces(emitter, eyes, eye_count);
    EXPECT_EQ(finalize_counts(), kClean);
}

TEST(KflPatches, MeshToSurfaceObjectsSharesVerticesQuietly)
{
    KFL_Mesh mesh = plates_mesh({kUnitPlate3});
    quiet_init();
    kgl_memmgr_set_mode(0);
    KGL_Surface *s = kgl_surface_new();
    OutputCapture cap;
    kfl_mesh_to_surface_objects(mesh, s);
    cap.stop();
    // Converting on its own prints nothing.
    EXPECT_EQ(cap.out(), "");
    EXPECT_EQ((int)kgl_surface_count(s), 18);
    // 18 facets on the unit square add up to area 1.
    EXPECT_NEAR(kgl_surface_area(s), 1.0, 1e-12);
    KGL_Object *first = kgl_surface_first(s), *second = kgl_surface_next(s);
    EXPECT_EQ(kgl_facetobj_vertex(F(first), 0), kgl_facetobj_vertex(F(second), 0)); /* shared */
    KFL_EyeSurfaces no_eyes;
    free_surfaces(s, no_eyes, 0);
    EXPECT_EQ(finalize_counts(), kClean);
}

TEST(KflPatches, HugePatchSizeClampsTheLevelBound)
{
    struct Case {
        const char *name;
        double size;
        const char *line;
    };
    // One cell of two triangles of area 0.5, so the level bound is the size over 0.5. A negative
    // size gives -1 / 0.5 = -2, NaN prints as 0, and 1e300 prints the largest bound the division
    // allows; either way each face ends up a patch of its own.
    const Case cases[] = {
        {"size far beyond int", 1e300, "creating patch 0 [0 of 2] (2147483645) created\n"},
        {"negative size", -1.0, "creating patch 0 [0 of 2] (-2) created\n"},
        {"NaN size", std::nan(""), "creating patch 0 [0 of 2] (0) created\n"},
    };
    KFL_Mesh mesh = plates_mesh({{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 1, 1}});
    MeshFaces f;
    build_faces(mesh, f);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OutputCapture cap;
        const std::vector<int> patch =
            to_vector(kfl_patch_divide(f.view, same<double>(1, c.size), same<double>(1, 10.0)));
        cap.stop();
        EXPECT_EQ(patch, (std::vector<int>{0, 1}));
        EXPECT_EQ(cap.out().substr(0, cap.out().find('\n') + 1), c.line);
    }
}

TEST(KflPatches, StaleNeighbourTableIsRebuilt)
{
    KFL_Mesh mesh = plates_mesh({kUnitPlate3});
    mesh.faces_neighbors_computed = true; /* flag set, table never filled */
    quiet_init();
    kgl_memmgr_set_mode(0);
    KGL_Surface *emitter = kgl_surface_new();
    KFL_EyeSurfaces eyes;
    int eye_count = 0;
    KGL_IntegerVector eye_patch;
    OutputCapture cap;
    // Each of the 18 faces has area 1/18, so size 4.5 faces yields the documented first patch only
    // when the neighbour table has really been rebuilt.
    const double area = 1.0 / 18;
    const KGL_IntegerVector patch =
        kfl_patches_create(same<double>(1, 4.5 * area), same<double>(1, 10.0), same<int>(1, 1),
                           same<int>(1, 0), mesh, emitter, eyes, eye_count, eye_patch);
    cap.stop();
    std::vector<int> first;
    for (int k = 0; k < patch.count; k++)
        if (patch[k] == 0)
            first.push_back(k);
    EXPECT_EQ(first, (std::vector<int>{0, 1, 2, 6, 7}));
    // The rebuilt table has one row per face.
    EXPECT_EQ(mesh.faces_neighbors.rows, 18);
    free_surfaces(emitter, eyes, eye_count);
    EXPECT_EQ(finalize_counts(), kClean);
}
