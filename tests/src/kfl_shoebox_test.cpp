/*
 * kfl_shoebox_test.cpp -- the shoe-box record's list operations and the two builders:
 * the console transcript, slab cuts at 2000 and 2001 gaps, coincident and single
 * nodes, faces listed in every box of their vertices, NaN coordinates, and a
 * comparison of the builders with a literal build that tests every point against
 * every box on meshes of several slabs per axis.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "capture.h"
#include "kfl_mesh.h"
#include "kfl_mesh_builders.h"
#include "kfl_shoebox.h"
#include "kgl_fill.h"
#include "kgl_sort.h"

namespace {

/* ---- helpers ---------------------------------------------------------------------------- */

static std::vector<int> ids_of(const KFL_ShoeBox &box)
{
    return std::vector<int>(box.ids.elements, box.ids.elements + box.ids.count);
}

/* A box as plain values, for comparisons. */
struct PlainBox {
    std::vector<int> ids;
    double bounds[6];
};

/* Builds with the library and returns the boxes; the console text goes to out. */
static std::vector<PlainBox> built_boxes(const KFL_Mesh &mesh, bool faces, std::string *out)
{
    int count = -1;
    KFL_ShoeBox *boxes = nullptr;
    OutputCapture capture;
    if (faces)
        kfl_mesh_shoeboxes_faces(mesh, count, boxes);
    else
        kfl_mesh_shoeboxes_nodes(mesh, count, boxes);
    capture.stop();
    if (out)
        *out = capture.out();
    std::vector<PlainBox> plain((size_t)count);
    for (int b = 0; b < count; b++) {
        plain[b].ids = ids_of(boxes[b]);
        double *x = plain[b].bounds;
        kfl_shoebox_get_bounds(boxes[b], x[0], x[1], x[2], x[3], x[4], x[5]);
    }
    delete[] boxes;
    return plain;
}

static bool inside(const double bounds[6], const KGL_Matrix &nodes, int j)
{
    for (int a = 0; a < 3; a++)
        if (!(bounds[2 * a] <= nodes(j, a) && nodes(j, a) <= bounds[2 * a + 1]))
            return false;
    return true;
}

/* The build as a literal reading of the rules: every candidate box is made, every
 * point is tested against every box. */
static std::vector<PlainBox> literal_boxes(const KFL_Mesh &mesh, bool faces)
{
    const int n = faces ? mesh.faces_all.rows : mesh.nodes.rows;
    const int slab_size = faces ? 4500 : 2000;
    std::vector<double> low[3], high[3];
    for (int a = 0; a < 3; a++) {
        KGL_Vector v(n);
        for (int i = 0; i < n; i++) {
            if (faces)
                v[i] = (mesh.nodes(mesh.faces_all(i, 0), a) + mesh.nodes(mesh.faces_all(i, 1), a) +
                        mesh.nodes(mesh.faces_all(i, 2), a)) / 3.0;
            else
                v[i] = mesh.nodes(i, a);
        }
        kgl_vector_sort(v);
        const double lo_node = kgl_matrix_column_min(mesh.nodes, a) - 1e-10;
        const double hi_node = kgl_matrix_column_max(mesh.nodes, a) + 1e-10;
        if (n > 0) {
            v[0] = lo_node;
            v[n - 1] = hi_node;
        }
        std::vector<double> gl, gh;
        for (int i = 0; i + 1 < n; i++)
            if (v[i] != v[i + 1]) {
                gl.push_back(v[i]);
                gh.push_back(v[i + 1]);
            }
        const int m = (int)gl.size();
        if (m == 0) {
            low[a].push_back(lo_node);
            high[a].push_back(hi_node);
        } else {
            const int s = (m + slab_size - 1) / slab_size;
            for (int k = 0; k < s; k++) {
                low[a].push_back(gl[k * slab_size]);
                high[a].push_back(k < s - 1 ? gh[k * slab_size + slab_size] : gh[m - 1]);
            }
            if (faces) {
                low[a][0] = v[0];
                high[a][s - 1] = v[n - 1];
            }
        }
    }
    std::vector<PlainBox> all;
    for (size_t ix = 0; ix < low[0].size(); ix++)
        for (size_t iy = 0; iy < low[1].size(); iy++)
            for (size_t iz = 0; iz < low[2].size(); iz++) {
                PlainBox box;
                const size_t i[3] = {ix, iy, iz};
                for (int a = 0; a < 3; a++) {
                    box.bounds[2 * a] = low[a][i[a]] - 1e-10;
                    box.bounds[2 * a + 1] = high[a][i[a]] + 1e-10;
                }
                all.push_back(box);
            }
    std::vector<PlainBox> kept;
    for (PlainBox &box : all) {
        for (int id = 0; id < n; id++) {
            bool member = false;
            if (faces) {
                for (int c = 0; c < 3; c++)
                    member = member || inside(box.bounds, mesh.nodes, mesh.faces_all(id, c));
            } else {
                member = inside(box.bounds, mesh.nodes, id);
            }
            if (member)
                box.ids.push_back(id);
        }
        if (!box.ids.empty())
            kept.push_back(box);
    }
    return kept;
}

static void expect_same_boxes(const std::vector<PlainBox> &expected,
                              const std::vector<PlainBox> &actual)
{
    ASSERT_EQ(expected.size(), actual.size());
    for (size_t b = 0; b < expected.size(); b++) {
        SCOPED_TRACE(b);
        EXPECT_EQ(expected[b].ids, actual[b].ids);
        for (int k = 0; k < 6; k++)
            EXPECT_EQ(0, memcmp(&expected[b].bounds[k], &actual[b].bounds[k], sizeof(double)));
    }
}

/* ---- the record --------------------------------------------------------------------------- */

struct ListCase {
    const char *name;
    std::vector<int> start;
    char op; /* 'r' remove at p, 'i' insert id at p, 'a' append id */
    int p;
    int id;
    std::vector<int> expect;
};

TEST(KflShoeBox, ListOperations)
{
    static const ListCase cases[] = {
        {"remove first", {5, 7, 9}, 'r', 0, 0, {7, 9}},
        {"remove last", {5, 7, 9}, 'r', 2, 0, {5, 7}},
        {"insert inside", {5, 9}, 'i', 1, 8, {5, 8, 9}},
        {"insert at end", {5, 9}, 'i', 2, 11, {5, 9, 11}},
        {"insert into empty", {}, 'i', 0, 4, {4}},
        {"append", {5}, 'a', 0, 6, {5, 6}},
    };
    for (const ListCase &c : cases) {
        SCOPED_TRACE(c.name);
        KFL_ShoeBox box;
        KGL_IntegerVector list((int)c.start.size());
        for (size_t i = 0; i < c.start.size(); i++)
            list[(int)i] = c.start[i];
        kfl_shoebox_set_bounds(box, 1, 2, 3, 4, 5, 6);
        kfl_shoebox_assign_ids(box, list);
        if (c.op == 'r')
            kfl_shoebox_remove_id(box, c.p);
        else if (c.op == 'i')
            kfl_shoebox_insert_id(box, c.p, c.id);
        else
            kfl_shoebox_append_id(box, c.id);
        EXPECT_EQ(c.expect, ids_of(box));
        double b[6];
        kfl_shoebox_get_bounds(box, b[0], b[1], b[2], b[3], b[4], b[5]);
        EXPECT_EQ(6.0, b[5]);
    }
    KFL_ShoeBox box;
    kfl_shoebox_append_id(box, 5);
    kfl_shoebox_append_id(box, 8);
    kfl_shoebox_append_id(box, 8);
    EXPECT_EQ(-1, kfl_shoebox_find_id(box, 4));
    EXPECT_EQ(1, kfl_shoebox_find_id(box, 8));
    EXPECT_EQ(3, kfl_shoebox_size(box));
    kfl_shoebox_set_id(box, 0, 2);
    EXPECT_EQ(2, kfl_shoebox_get_id(box, 0));
    EXPECT_EQ(1, kfl_shoebox_valid());
    kfl_shoebox_destroy(box);
    EXPECT_EQ(0, kfl_shoebox_size(box));
}

/* ---- the builders ------------------------------------------------------------------------- */

TEST(KflShoeBox, TwoNodesShareOneBoxAndTheTranscriptIsExact)
{
    const KFL_Mesh m = mesh_of({0, 0, 0, 1, 2, 3});
    std::string out;
    const std::vector<PlainBox> boxes = built_boxes(m, false, &out);
    EXPECT_EQ(shoebox_transcript(false),
              out);
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ(std::vector<int>({0, 1}), boxes[0].ids);
    EXPECT_EQ(0.0 - 1e-10 - 1e-10, boxes[0].bounds[0]);
    EXPECT_EQ(3.0 + 1e-10 + 1e-10, boxes[0].bounds[5]);
}

TEST(KflShoeBox, CoincidentAndSingleNodesLieInOneBox)
{
    struct Case {
        const char *name;
        std::vector<double> xyz;
    };
    const Case cases[] = {
        {"three coincident", {0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5}},
        {"one node", {0.25, -1.0, 2.0}},
        {"coincident at zero", {0, 0, 0, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const KFL_Mesh m = mesh_of(c.xyz);
        const std::vector<PlainBox> boxes = built_boxes(m, false, nullptr);
        ASSERT_EQ(1u, boxes.size());
        EXPECT_EQ((size_t)m.nodes.rows, boxes[0].ids.size());
        expect_same_boxes(literal_boxes(m, false), boxes);
    }
}

TEST(KflShoeBox, MeshWithoutNodesGivesNoBox)
{
    const KFL_Mesh m;
    std::string out;
    EXPECT_TRUE(built_boxes(m, false, &out).empty());
    EXPECT_EQ(shoebox_transcript(false),
              out);
}

/* Nodes on the x axis at offset + 0, 1, ..., n-1: n-1 gaps along x, none but the
 * widening along y and z. */
static KFL_Mesh row_of_nodes(int n, double offset = 0.0)
{
    std::vector<double> xyz;
    for (int i = 0; i < n; i++) {
        xyz.push_back(offset + i);
        xyz.push_back(0.0);
        xyz.push_back(0.0);
    }
    return mesh_of(xyz);
}

TEST(KflShoeBox, SlabsOverlapAtTheirCommonGap)
{
    /* 2001 gaps: slab 0 from gap 0 to gap 2000, slab 1 is gap 2000 alone. */
    const KFL_Mesh m = row_of_nodes(2002);
    const std::vector<PlainBox> boxes = built_boxes(m, false, nullptr);
    ASSERT_EQ(2u, boxes.size());
    EXPECT_EQ(0.0 - 1e-10 - 1e-10, boxes[0].bounds[0]);
    EXPECT_EQ(2001.0 + 1e-10 + 1e-10, boxes[0].bounds[1]);
    EXPECT_EQ(2000.0 - 1e-10, boxes[1].bounds[0]);
    EXPECT_EQ(2001.0 + 1e-10 + 1e-10, boxes[1].bounds[1]);
    EXPECT_EQ(2002u, boxes[0].ids.size());
    EXPECT_EQ(std::vector<int>({2000, 2001}), boxes[1].ids);
    expect_same_boxes(literal_boxes(m, false), boxes);

    /* Far from 0 the widening by 1e-10 is lost to rounding: nodes lie exactly on the
     * bounds, which hold them. */
    const KFL_Mesh far = row_of_nodes(4003, 4.0e6);
    const std::vector<PlainBox> far_boxes = built_boxes(far, false, nullptr);
    ASSERT_EQ(3u, far_boxes.size());
    EXPECT_EQ(4.0e6 + 2000.0, far_boxes[1].bounds[0]);
    EXPECT_EQ(4.0e6 + 2001.0, far_boxes[0].bounds[1]);
    EXPECT_EQ(3u, far_boxes[2].ids.size());
    expect_same_boxes(literal_boxes(far, false), far_boxes);
}

TEST(KflShoeBox, ExactMultipleOfTheSlabSizeNamesNoGapPastTheLast)
{
    /* 2000 and 4000 gaps: one and two slabs, the last ending at the last gap. */
    for (int n : {2001, 4001}) {
        SCOPED_TRACE(n);
        const KFL_Mesh m = row_of_nodes(n);
        const std::vector<PlainBox> boxes = built_boxes(m, false, nullptr);
        ASSERT_EQ((size_t)(n - 1) / 2000, boxes.size());
        EXPECT_EQ(n - 1 + 1e-10 + 1e-10, boxes.back().bounds[1]);
        expect_same_boxes(literal_boxes(m, false), boxes);
    }
}

TEST(KflShoeBox, FaceIsListedInEveryBoxOfItsVertices)
{
    /* Nodes on the x axis, faces along the row (four x slabs of face centers) and one
     * long face whose vertices lie in the first, second and last slab. */
    KFL_Mesh m = row_of_nodes(15001);
    const int nf = 14999;
    kgl_integer_matrix_resize(m.faces_all, nf + 1, 3);
    for (int f = 0; f < nf; f++) {
        m.faces_all(f, 0) = f;
        m.faces_all(f, 1) = f + 1;
        m.faces_all(f, 2) = f + 2;
    }
    m.faces_all(nf, 0) = 0;
    m.faces_all(nf, 1) = 7500;
    m.faces_all(nf, 2) = 15000;
    const std::vector<PlainBox> boxes = built_boxes(m, true, nullptr);
    ASSERT_EQ(4u, boxes.size());
    int listed = 0;
    for (const PlainBox &box : boxes)
        listed += box.ids.back() == nf ? 1 : 0;
    EXPECT_EQ(3, listed);
    expect_same_boxes(literal_boxes(m, true), boxes);
}

/* Random nodes with repeated values and values on slab ends; several slabs per axis. */
static KFL_Mesh scattered_mesh(unsigned long long seed, int n, int nf, bool with_nan)
{
    MeshRandom r{seed};
    std::vector<double> xyz;
    for (int i = 0; i < n; i++) {
        for (int a = 0; a < 3; a++) {
            double x = r.next();
            if (r.below(4) == 0)
                x = 0.25 * r.below(9000); /* exact values shared by many nodes */
            xyz.push_back(x);
        }
    }
    if (with_nan)
        xyz[3 * (n / 2) + 1] = NAN;
    KFL_Mesh m = mesh_of(xyz);
    kgl_integer_matrix_resize(m.faces_all, nf, 3);
    for (int f = 0; f < nf; f++)
        for (int c = 0; c < 3; c++)
            m.faces_all(f, c) = r.below(n - 1); /* the last node belongs to no face */
    return m;
}

TEST(KflShoeBox, BuildersMatchTheLiteralBuild)
{
    struct Case {
        const char *name;
        unsigned long long seed;
        int nodes;
        int faces;
        bool with_nan;
    };
    static const Case cases[] = {
        {"several slabs", 1, 7000, 11000, false},
        {"other seed", 77, 4500, 9500, false},
        {"NaN coordinate", 5, 5000, 9100, true},
        {"few faces", 9, 4200, 40, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const KFL_Mesh m = scattered_mesh(c.seed, c.nodes, c.faces, c.with_nan);
        const std::vector<PlainBox> nodes = built_boxes(m, false, nullptr);
        EXPECT_GT(nodes.size(), 1u);
        expect_same_boxes(literal_boxes(m, false), nodes);
        expect_same_boxes(literal_boxes(m, true), built_boxes(m, true, nullptr));
    }
}

TEST(KflShoeBox, ProgressLinesEveryTenthBox)
{
    /* Nodes on the space diagonal: boxes along it, more than ten of them. */
    std::vector<double> xyz;
    for (int i = 0; i < 6002; i++)
        for (int a = 0; a < 3; a++)
            xyz.push_back(i);
    const KFL_Mesh m = mesh_of(xyz);
    std::string out;
    const std::vector<PlainBox> boxes = built_boxes(m, false, &out);
    const int count = (int)boxes.size();
    ASSERT_GE(count, 20);
    std::string expect = shoebox_transcript_head(false);
    for (int i = 10; i <= count; i += 10)
        expect += "   Shoe-box [" + std::to_string(i) + " of " + std::to_string(count) +
                  "] ... done\n";
    expect += kShoeBoxDone;
    EXPECT_EQ(expect, out);
    expect_same_boxes(literal_boxes(m, false), boxes);
}

} // namespace
