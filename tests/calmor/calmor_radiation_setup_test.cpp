/*
 * calmor_radiation_setup_test.cpp -- per-patch face and node lists, initial patch
 * temperatures, the radiation width, fixed patches with their warnings, and the checks
 * of a loaded view-factor matrix against the mesh.
 */
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calmor_initialize.h"
#include "calmor_radiation.h"
#include "calmor_radiation_builders.h"
#include "calmor_radiation_setup.h"
#include "calmor_solver_files.h"
#include "capture.h"
#include "kfl_kvfm.h"
#include "kfl_log.h"
#include "kfl_solver.h"
#include "kfl_test_files.h"
#include "kgl_builders.h"
#include "kgl_thread_pool.h"

namespace {

/* A solver holding a mesh of the given nodes (x only matters little) and triangles, with
 * face_patch and patch_count set. */
void set_faces(KFL_Solver &s, int nodes, const std::vector<int> &triangles,
               const std::vector<int> &face_patch)
{
    kgl_matrix_resize(s.mesh.nodes, nodes, 3);
    const int faces = (int)triangles.size() / 3;
    kgl_integer_matrix_resize(s.mesh.faces_all, faces, 3);
    for (int k = 0; k < (int)triangles.size(); k++)
        s.mesh.faces_all(k / 3, k % 3) = triangles[(size_t)k];
    s.node_count = nodes;
    s.face_count = faces;
    s.face_patch = ivec(face_patch);
    int patches = 0;
    for (int p : face_patch)
        patches = std::max(patches, p + 1);
    s.patch_count = patches;
}

std::vector<int> values(const KGL_IntegerVector &v)
{
    return std::vector<int>(v.elements, v.elements + v.count);
}

/* Face groups of the solver's mesh: member lists, names "g0", "g1", ... */
void set_face_groups(KFL_Solver &s, const std::vector<std::vector<int>> &groups)
{
    size_t widest = 0;
    for (const auto &g : groups)
        widest = std::max(widest, g.size());
    kgl_integer_matrix_resize(s.mesh.face_groups, (int)groups.size(), (int)widest + 2);
    s.mesh.faces_names = KGL_StringVector((int)groups.size());
    for (size_t i = 0; i < groups.size(); i++) {
        s.mesh.face_groups((int)i, 0) = (int)i + 1;
        s.mesh.face_groups((int)i, 1) = (int)groups[i].size();
        for (size_t k = 0; k < groups[i].size(); k++)
            s.mesh.face_groups((int)i, (int)k + 2) = groups[i][k];
        s.mesh.faces_names[(int)i] = "g" + std::to_string(i);
    }
    s.face_group_count = (int)groups.size();
    kfl_problem_set_nf(s.problem, (int)groups.size());
}

void set_emissivity(KFL_Solver &s, int group, double e)
{
    KFL_Material m;
    kfl_material_set_name(m, "m" + std::to_string(group));
    kfl_material_add_property(m, "Emissivity", e, "-");
    kfl_problem_set_face_material(s.problem, group, m);
}

} // namespace

TEST(CalmorRadiationSetup, PatchFaceAndNodeListsAscend)
{
    struct Case {
        const char *name;
        int nodes;
        std::vector<int> triangles;
        std::vector<int> face_patch;
        std::vector<std::vector<int>> faces;
        std::vector<std::vector<int>> node_lists;
    };
    const Case cases[] = {
        {"two triangles sharing an edge: 2 faces, 4 nodes",
         4, {3, 1, 0, 1, 2, 3}, {0, 0}, {{0, 1}}, {{0, 1, 2, 3}}},
        {"faces of patches interleaved in the mesh",
         6, {5, 4, 3, 0, 1, 2, 2, 3, 4, 1, 0, 5}, {1, 0, 1, 0},
         {{1, 3}, {0, 2}}, {{0, 1, 2, 5}, {2, 3, 4, 5}}},
        {"one face per patch, nodes given backwards",
         3, {2, 1, 0, 0, 2, 1}, {1, 0}, {{1}, {0}}, {{0, 1, 2}, {0, 1, 2}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KFL_Solver s;
        set_faces(s, c.nodes, c.triangles, c.face_patch);
        kfl_radiation_build_patch_faces(s);
        kfl_radiation_build_patch_nodes(s);
        ASSERT_EQ((int)c.faces.size(), s.patch_count);
        for (int p = 0; p < s.patch_count; p++) {
            EXPECT_EQ(c.faces[(size_t)p], values(s.patch_faces[(size_t)p])) << "patch " << p;
            EXPECT_EQ((int)c.faces[(size_t)p].size(), s.patch_face_count[p]);
            EXPECT_EQ(c.node_lists[(size_t)p], values(s.patch_nodes[(size_t)p])) << "patch " << p;
            EXPECT_EQ((int)c.node_lists[(size_t)p].size(), s.patch_node_count[p]);
        }
        /* Rebuilding replaces the lists. */
        kfl_radiation_build_patch_faces(s);
        kfl_radiation_build_patch_nodes(s);
        EXPECT_EQ(c.faces[0], values(s.patch_faces[0]));
    }
}

TEST(CalmorRadiationSetup, InitialPatchTemperatureIsMeanOverDistinctNodes)
{
    KFL_Solver s;
    set_faces(s, 5, {0, 1, 2, 1, 3, 2, 2, 3, 4}, {0, 0, 1});
    kfl_radiation_build_patch_faces(s);
    kfl_radiation_build_patch_nodes(s);
    s.temperature = vec({300.0, 310.0, 320.0, 330.0, 400.0});
    s.patch_temperature = KGL_Vector(2);
    kfl_radiation_init_patch_temperatures(s);
    EXPECT_DOUBLE_EQ((300.0 + 310.0 + 320.0 + 330.0) / 4.0, s.patch_temperature[0]);
    EXPECT_DOUBLE_EQ((320.0 + 330.0 + 400.0) / 3.0, s.patch_temperature[1]);
}

TEST(CalmorRadiationSetup, RadiationWidthTable)
{
    struct Case {
        const char *name;
        std::vector<int> row_entries; /* entries stored per view-factor row */
        std::vector<int> patch_nodes; /* distinct nodes per patch */
        int node_count;
        int expect;
        std::vector<int> equation = {}; /* patch numbering; none when empty */
    };
    const Case cases[] = {
        {"two patches, rows of at most 1 entry, 4 nodes", {1, 0}, {4, 3}, 10, 4 + 2},
        {"cut to node count + patch count", {1, 0}, {4, 3}, 3, 3 + 2},
        {"rows seeing every patch: e + 1 cut to P", {3, 3, 3}, {3, 3, 3}, 100, 3 + 3},
        {"rows of 2 of 4 patches", {2, 1, 0, 2}, {3, 5, 3, 3}, 100, 5 + 3},
        {"no rows at all", {0, 0}, {3, 3}, 100, 3 + 1},
        {"numbered: fixed columns and fixed rows take no slot", {3, 3, 3, 3}, {3, 3, 3, 3}, 100,
         3 + 2, {-1, 0, -1, 1}},
        {"numbered: every patch free", {2, 1, 0, 2}, {3, 5, 3, 3}, 100, 5 + 3, {0, 1, 2, 3}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KFL_Solver s;
        s.node_count = c.node_count;
        s.patch_count = (int)c.patch_nodes.size();
        s.patch_node_count = ivec(c.patch_nodes);
        KFL_ViewFactorMatrix &vf = s.view_factors;
        vf.patch_count = (int)c.row_entries.size();
        kfl_kvfm_rows_reset(vf.rows, vf.patch_count);
        for (int r = 0; r < vf.patch_count; r++) {
            /* Row r stores the first columns other than r. */
            const int n = c.row_entries[(size_t)r];
            std::vector<int> columns;
            for (int k = 0, column = 0; k < n; k++, column++) {
                if (column == r)
                    column++;
                columns.push_back(column);
            }
            const std::vector<double> values((size_t)n, 0.1);
            kfl_kvfm_rows_append(vf.rows, r, n, columns.data(), values.data());
        }
        if (!c.equation.empty())
            s.patch_equation = ivec(c.equation);
        vf.computed = true;
        EXPECT_EQ(c.expect, calmor_radiation_width(s));
    }
}

/* Many rows, counted in blocks on the pool: the widest free row is found wherever it
 * lies, behind rows that store more entries but only fixed columns, on every worker
 * count. */
TEST(CalmorRadiationSetup, RadiationWidthOfManyRowsOnEveryWorkerCount)
{
    const int patches = 1000; /* 0 .. 499 fixed, 500 .. 999 free */
    KFL_Solver s;
    s.node_count = 5000;
    s.patch_count = patches;
    s.patch_node_count = KGL_IntegerVector(patches);
    std::vector<int> equation((size_t)patches, -1);
    for (int p = 0; p < patches; p++) {
        s.patch_node_count[p] = 3;
        if (p >= 500)
            equation[(size_t)p] = p - 500;
    }
    s.patch_equation = ivec(equation);
    KFL_ViewFactorMatrix &vf = s.view_factors;
    vf.patch_count = patches;
    kfl_kvfm_rows_reset(vf.rows, patches);
    for (int r = 0; r < patches; r++) {
        /* Rows store 60 fixed columns; row 700 adds 10 free ones, row 998 has 40 free. */
        std::vector<int> columns;
        if (r == 998) {
            for (int c = 500; c < 540; c++)
                columns.push_back(c);
        } else {
            for (int c = 0; c < 60; c++)
                columns.push_back(c);
            if (r == 700)
                for (int c = 800; c < 810; c++)
                    columns.push_back(c);
        }
        const std::vector<double> values(columns.size(), 0.001);
        kfl_kvfm_rows_append(vf.rows, r, (int)columns.size(), columns.data(), values.data());
    }
    vf.computed = true;
    const int saved_threads = kgl_thread_pool_threads();
    for (int threads : {1, 3, 8}) {
        SCOPED_TRACE(threads);
        kgl_thread_pool_set_threads(threads);
        EXPECT_EQ(3 + 40 + 1, calmor_radiation_width(s));
    }
    kgl_thread_pool_set_threads(saved_threads);
}

/* A patch is fixed when one of its faces is in a Temperature face group, or when a
 * Temperature condition of any kind holds all its nodes; a fixed grey patch is warned
 * about, once. */
TEST(CalmorRadiationSetup, FixedPatchesAndTheirWarnings)
{
    KFL_Solver s;
    /* Patches: 0 (face 0, group 0 held by its face group), 1 (face 1, all nodes held by
     * some other condition), 2 (face 2, one node free), 3 (face 3, free). */
    set_faces(s, 9, {0, 1, 2, 3, 4, 5, 5, 6, 7, 6, 7, 8}, {0, 1, 2, 3});
    set_face_groups(s, {{0}, {1, 2, 3}});
    KFL_BoundaryCondition held;
    kfl_bc_set_type(held, 1);
    kfl_bc_set_value(held, 1, 500.0);
    kfl_problem_set_face_bc(s.problem, 0, held);
    set_emissivity(s, 0, 0.7);
    set_emissivity(s, 1, 1.0);
    kfl_radiation_build_patch_faces(s);
    kfl_radiation_build_patch_nodes(s);
    s.node_equation = ivec({-1, -1, -1, -1, -1, -1, 0, 1, 2});
    OutputCapture capture;
    kfl_solver_compute_bc_patches(s);
    capture.stop();
    EXPECT_EQ(std::vector<int>({-1, -1, 0, 1}), values(s.patch_equation));
    EXPECT_EQ(2, s.fixed_patch_count);
    EXPECT_EQ("Calmor: warning: group \"g0\": 1 patches held at a fixed temperature with "
              "emissivity 0.7 radiate as black bodies\n",
              capture.out());
}

TEST(CalmorRadiationSetup, LoadedMatrixMustMatchTheMesh)
{
    struct Case {
        const char *name;
        int patch_count;
        std::vector<int> facet_patch;
        int face_count;
        const char *expect;
    };
    const Case cases[] = {
        {"matches", 2, {0, 1, 1}, 3, ""},
        {"other face count", 2, {0, 1, 1}, 4, "it holds 3 faces, the mesh 4"},
        {"no patch", 0, {}, 0, "it holds no patch"},
        {"patch number too large", 2, {0, 2, 1}, 3, "face 1 has patch 2 outside 0 .. 1"},
        {"patch without a face", 3, {0, 2, 2}, 3, "no face belongs to patch 1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KFL_ViewFactorMatrix m;
        m.patch_count = c.patch_count;
        m.facet_count = (int)c.facet_patch.size();
        m.facet_patch = ivec(c.facet_patch);
        EXPECT_EQ(c.expect, calmor_view_factor_mismatch(m, c.face_count));
    }
}

/* Initialised on a real case and assembled once, each row of the patch system holds
 * exactly its diagonal and the free patches its view-factor row sees: no entry is lost
 * to a full row, none lands in a column that does not belong to it. */
TEST(CalmorRadiationSetup, PatchSystemRowsHoldTheColumnsTheyNeed)
{
    struct Case {
        const char *name;
        double patch_size; /* m2 */
    };
    static const Case cases[] = {{"one patch per face", 1e-6}, {"coarser patches", 0.05}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = make_temp_dir();
        KFL_Mesh mesh = case_build_mesh(radiation_open_box(2));
        KFL_Problem problem = radiation_open_box_problem(mesh, c.patch_size, 48);
        ASSERT_TRUE(case_write(dir, "c", mesh, problem));
        KFL_Solver solver;
        case_point_solver(solver, dir, "c");
        kfl_log_set_output(kfl_log_global(), KFL_OUTPUT_SCREEN);
        {
            OutputCapture quiet;
            ASSERT_TRUE(kfl_solver_initialize(solver));
            kfl_radiation_assemble_patches(solver);
        }
        const KGL_IntegerVector &eq = solver.patch_equation;
        ASSERT_GT(solver.fixed_patch_count, 0);
        size_t widest = 0;
        for (int p = 0; p < solver.patch_count; p++) {
            if (eq[p] == -1)
                continue;
            std::set<int> need = {eq[p]};
            const KFL_KvfmRow seen = kfl_kvfm_row(solver.view_factors.rows, p);
            for (int k = 0; k < seen.count; k++)
                if (eq[seen.columns[k]] != -1)
                    need.insert(eq[seen.columns[k]]);
            const KGL_IntegerVector held = kgl_matrix_row_columns(solver.radiation_matrix, eq[p]);
            std::set<int> got(held.elements, held.elements + held.count);
            EXPECT_EQ(need, got) << "patch " << p;
            EXPECT_EQ(got.size(), (size_t)held.count) << "a column held twice, patch " << p;
            widest = std::max(widest, need.size());
        }
        EXPECT_GE((size_t)solver.radiation_width, widest);
    }
}
