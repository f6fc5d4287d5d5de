/*
 * ostrel_viewfactor_grid_test.cpp -- the viewer's grid-based view-factor computation on
 * fine plate meshes (every face its own patch, factors summed per group weighted by
 * area): two parallel squares against the analytic factor with reciprocity, an
 * inward-facing cube whose rows sum to nearly 1, the row form (ascending, above 1e-10,
 * never the own patch), ties between coincident patches, the group flags, the console
 * lines, a mesh without faces, refused resolutions and the .kvfm round trip.
 */
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "capture.h"
#include "kfl_viewfactor_builders.h"
#include "ostrel_viewfactor_grid.h"

using namespace ostrel;

namespace {

/* The analytic factor between two parallel unit squares one apart. */
const double kParallelSquares = 0.199825;

KGL_Vector filled(int n, double value)
{
    KGL_Vector v(n);
    for (int k = 0; k < n; k++)
        v[k] = value;
    return v;
}

KGL_IntegerVector flags_of(const std::vector<int> &values)
{
    KGL_IntegerVector v((int)values.size());
    for (size_t k = 0; k < values.size(); k++)
        v[(int)k] = values[k];
    return v;
}

/* The computation with every face its own patch (no area to grow a patch by), console
 * output captured into out when given.  Returns the face-to-patch list. */
KGL_IntegerVector compute(KFL_ViewFactorMatrix &m, KFL_Mesh &mesh, int n,
                          const std::vector<int> &flags, std::string *out = nullptr)
{
    const int groups = mesh.face_groups.rows;
    KGL_IntegerVector face_patch;
    OutputCapture capture;
    const bool ok = kfl_view_factor_matrix_compute_by_grid(
        m, n, filled(groups, 0.0), filled(groups, 0.0), flags_of(flags), mesh, face_patch);
    capture.stop();
    EXPECT_TRUE(ok);
    if (out)
        *out = capture.out();
    return face_patch;
}

/* The group of each patch. */
std::vector<int> patch_groups(const KFL_Mesh &mesh, const KGL_IntegerVector &face_patch)
{
    std::vector<int> group(face_patch.count, -1);
    for (int g = 0; g < mesh.face_groups.rows; g++)
        for (int k = 0; k < mesh.face_groups(g, 1); k++)
            group[face_patch[mesh.face_groups(g, 2 + k)]] = g;
    return group;
}

/* Area-weighted factor from group a to group b. */
double group_factor(const KFL_ViewFactorMatrix &m, const std::vector<int> &group, int a, int b)
{
    double weighted = 0.0, area = 0.0;
    for (int i = 0; i < m.patch_count; i++) {
        if (group[i] != a)
            continue;
        double sum = 0.0;
        const KFL_KvfmRow row = kfl_kvfm_row(m.rows, i);
        for (int e = 0; e < row.count; e++)
            if (group[row.columns[e]] == b)
                sum += row.values[e];
        weighted += m.patches.areas[i] * sum;
        area += m.patches.areas[i];
    }
    return weighted / area;
}

/* Every row ascending, above 1e-10, without its own patch, summing to at most 1. */
void expect_row_form(const KFL_ViewFactorMatrix &m)
{
    for (int i = 0; i < m.patch_count; i++) {
        const KFL_KvfmRow row = kfl_kvfm_row(m.rows, i);
        const int *cols = row.columns;
        double sum = 0.0;
        for (int e = 0; e < row.count; e++) {
            EXPECT_NE(cols[e], i) << "row " << i;
            if (e > 0) {
                EXPECT_LT(cols[e - 1], cols[e]) << "row " << i;
            }
            EXPECT_GT(row.values[e], 1e-10);
            sum += row.values[e];
        }
        EXPECT_LE(sum, 1.0 + 1e-12);
    }
}

const Plate kBottom = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 6, 6}; /* facing +z */
const Plate kTop = {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}, 6, 6};    /* facing -z */

} /* namespace */

TEST(OstrelViewFactorGrid, ParallelSquaresMatchTheAnalyticFactor)
{
    KFL_Mesh mesh = plates_mesh({kBottom, kTop});
    std::unique_ptr<KFL_ViewFactorMatrix> m(new KFL_ViewFactorMatrix);
    const KGL_IntegerVector face_patch = compute(*m, mesh, 100, {1, 1});
    ASSERT_TRUE(m->computed);
    ASSERT_EQ(m->patch_count, 144);
    EXPECT_EQ(m->grid.resolution, 100);
    expect_row_form(*m);
    const std::vector<int> group = patch_groups(mesh, face_patch);
    const double up = group_factor(*m, group, 0, 1);
    const double down = group_factor(*m, group, 1, 0);
    /* Tolerance of the grid at resolution 100 on this mesh: 3 %. */
    EXPECT_NEAR(up, kParallelSquares, 0.03 * kParallelSquares);
    EXPECT_NEAR(down, kParallelSquares, 0.03 * kParallelSquares);
    /* Equal areas: reciprocity makes both directions equal. */
    EXPECT_NEAR(up, down, 0.01 * kParallelSquares);
    /* Coplanar faces of one square see nothing of each other. */
    EXPECT_EQ(group_factor(*m, group, 0, 0), 0.0);
    EXPECT_EQ(group_factor(*m, group, 1, 1), 0.0);
}

TEST(OstrelViewFactorGrid, InwardCubeRowsSumToNearlyOne)
{
    /* A unit cube of six 3 x 3 plates whose faces all point inwards. */
    const int c = 3;
    KFL_Mesh mesh = plates_mesh({{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, c, c},
                                 {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}, c, c},
                                 {{0, 0, 0}, {0, 1, 0}, {0, 0, 1}, c, c},
                                 {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}, c, c},
                                 {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, c, c},
                                 {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}, c, c}});
    std::unique_ptr<KFL_ViewFactorMatrix> m(new KFL_ViewFactorMatrix);
    const KGL_IntegerVector face_patch = compute(*m, mesh, 60, {1, 1, 1, 1, 1, 1});
    ASSERT_EQ(m->patch_count, 6 * 2 * c * c);
    expect_row_form(*m);
    for (int i = 0; i < m->patch_count; i++) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(kfl_view_factor_matrix_row_sum(*m, i), 1.0, 0.01);
    }
    /* Opposite sides: the analytic factor of parallel unit squares. */
    const std::vector<int> group = patch_groups(mesh, face_patch);
    EXPECT_NEAR(group_factor(*m, group, 0, 1), kParallelSquares, 0.05 * kParallelSquares);
}

TEST(OstrelViewFactorGrid, CoincidentPatchesTieToTheLowerNumber)
{
    /* Two copies of the top square: the first in patch order keeps every cell. */
    const Plate bottom = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 2, 2};
    const Plate top = {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}, 2, 2};
    KFL_Mesh mesh = plates_mesh({bottom, top, top});
    std::unique_ptr<KFL_ViewFactorMatrix> m(new KFL_ViewFactorMatrix);
    const KGL_IntegerVector face_patch = compute(*m, mesh, 40, {1, 1, 1});
    const std::vector<int> group = patch_groups(mesh, face_patch);
    EXPECT_GT(group_factor(*m, group, 0, 1), 0.15);
    EXPECT_EQ(group_factor(*m, group, 0, 2), 0.0);
}

TEST(OstrelViewFactorGrid, GroupFlagsChooseThePatchesThatTakePart)
{
    const Plate bottom = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 2, 2};
    const Plate top = {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}, 2, 2};
    struct Case {
        const char *name;
        std::vector<int> flags;
        bool bottom_rows, top_rows;
    };
    const Case cases[] = {
        {"both groups", {1, 1}, true, true},
        {"no flag equal to 1", {0, 0}, false, false},
        {"a flag of 2 does not take part", {1, 2}, false, false},
        {"a missing flag does not take part", {1}, false, false},
        {"flags beyond the groups are ignored", {1, 1, 1}, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KFL_Mesh mesh = plates_mesh({bottom, top});
        std::unique_ptr<KFL_ViewFactorMatrix> m(new KFL_ViewFactorMatrix);
        const KGL_IntegerVector face_patch = compute(*m, mesh, 20, c.flags);
        /* The division is stored whatever takes part. */
        EXPECT_TRUE(m->computed);
        EXPECT_EQ(m->patch_count, 16);
        EXPECT_EQ(m->patches.count, 16);
        EXPECT_EQ(m->facet_count, 16);
        ASSERT_EQ(face_patch.count, 16);
        for (int f = 0; f < 16; f++)
            EXPECT_EQ(m->facet_patch[f], face_patch[f]);
        const std::vector<int> group = patch_groups(mesh, face_patch);
        for (int i = 0; i < 16; i++) {
            const bool expect = group[i] == 0 ? c.bottom_rows : c.top_rows;
            EXPECT_EQ(kfl_kvfm_row(m->rows, i).count > 0, expect) << "row " << i;
        }
    }
}

TEST(OstrelViewFactorGrid, ConsoleShowsOneLinePerTakingPartPatch)
{
    const Plate bottom = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 1, 1};
    const Plate top = {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}, 1, 1};
    KFL_Mesh mesh = plates_mesh({bottom, top});
    std::unique_ptr<KFL_ViewFactorMatrix> m(new KFL_ViewFactorMatrix);
    std::string out;
    compute(*m, mesh, 10, {0, 1}, &out);
    std::vector<std::string> patch_lines;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        if (line.compare(0, 6, "patch ") == 0)
            patch_lines.push_back(line);
    ASSERT_EQ(patch_lines.size(), 2u);
    for (int k = 0; k < 2; k++) {
        SCOPED_TRACE(k);
        const std::string head = "patch " + std::to_string(k + 3) + " of 4 ";
        EXPECT_EQ(patch_lines[k].compare(0, head.size(), head), 0) << patch_lines[k];
        EXPECT_EQ(patch_lines[k].find_first_not_of('#', head.size()),
                  patch_lines[k].size() - std::string(" [done]").size());
        EXPECT_EQ(patch_lines[k].substr(patch_lines[k].size() - 7), " [done]");
    }
}

TEST(OstrelViewFactorGrid, MeshWithoutFacesAndRefusedResolutions)
{
    /* No faces: an empty matrix marked computed. */
    KFL_Mesh empty;
    std::unique_ptr<KFL_ViewFactorMatrix> m(new KFL_ViewFactorMatrix);
    const KGL_IntegerVector none = compute(*m, empty, 10, {});
    EXPECT_EQ(none.count, 0);
    EXPECT_TRUE(m->computed);
    EXPECT_EQ(m->patch_count, 0);
    EXPECT_EQ(m->facet_count, 0);
    EXPECT_EQ(m->rows.count, 0);
    EXPECT_EQ(kfl_view_factor_matrix_max(*m), 0.0);

    /* Resolutions below 2 change nothing: not the rows, not the grid. */
    const Plate bottom = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 1, 1};
    const Plate top = {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}, 1, 1};
    KFL_Mesh mesh = plates_mesh({bottom, top});
    compute(*m, mesh, 10, {1, 1});
    const double before = kfl_view_factor_matrix_row_sum(*m, 0);
    EXPECT_GT(before, 0.1);
    for (int n : {1, 0, -4}) {
        SCOPED_TRACE(n);
        KGL_IntegerVector face_patch = flags_of({7});
        OutputCapture quiet;
        EXPECT_FALSE(kfl_view_factor_matrix_compute_by_grid(*m, n, filled(2, 0), filled(2, 0),
                                                            flags_of({1, 1}), mesh, face_patch));
        EXPECT_FALSE(kfl_view_factor_matrix_grid_rows(*m, n, flags_of({1, 1, 1, 1})));
        quiet.stop();
        EXPECT_EQ(quiet.out(), "");
        EXPECT_EQ(face_patch.count, 1);
        EXPECT_TRUE(m->computed);
        EXPECT_EQ(m->patch_count, 4);
        EXPECT_EQ(m->grid.resolution, 10);
        EXPECT_EQ(kfl_view_factor_matrix_row_sum(*m, 0), before);
    }
}

TEST(OstrelViewFactorGrid, ComputedMatrixWritesAndReadsBack)
{
    const Plate bottom = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 2, 1};
    const Plate top = {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}, 1, 2};
    KFL_Mesh mesh = plates_mesh({bottom, top});
    std::unique_ptr<KFL_ViewFactorMatrix> m(new KFL_ViewFactorMatrix);
    compute(*m, mesh, 16, {1, 1});
    const std::string path = make_temp_dir() + "/computed.kvfm";
    ASSERT_EQ(kfl_view_factor_matrix_write(*m, path), 0);
    std::unique_ptr<KFL_ViewFactorMatrix> back(new KFL_ViewFactorMatrix);
    ASSERT_EQ(kfl_view_factor_matrix_read(*back, path), 0);
    ASSERT_EQ(back->patch_count, m->patch_count);
    ASSERT_EQ(back->facet_count, m->facet_count);
    for (int f = 0; f < m->facet_count; f++)
        EXPECT_EQ(back->facet_patch[f], m->facet_patch[f]);
    for (int i = 0; i < m->patch_count; i++)
        for (int j = 0; j < m->patch_count; j++)
            EXPECT_EQ(kfl_view_factor_matrix_get(*back, i, j),
                      kfl_view_factor_matrix_get(*m, i, j));
}

TEST(OstrelViewFactorGrid, RowKeepsOnlyEntriesAbove1e10)
{
    /* Two unit squares of two faces each; receiver patch 0 sees patches 2 and 3. */
    const Plate bottom = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 1, 1};
    const Plate top = {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}, 1, 1};
    KFL_Mesh mesh = plates_mesh({bottom, top});
    std::unique_ptr<KFL_ViewFactorMatrix> m(new KFL_ViewFactorMatrix);
    compute(*m, mesh, 20, {1, 1});
    const KGL_IntegerVector flags = flags_of({1, 1, 1, 1});
    KGL_Vector work(4);
    OutputCapture quiet;
    ASSERT_EQ(kfl_view_factor_matrix_grid_row(*m, 0, flags, work), 2);
    /* One cell of each seen patch keeps a factor: exactly 1e-10 for patch 2, twice
     * that for patch 3; every other cell weighs nothing. */
    KGL_HemicubeGrid &g = m->grid;
    bool placed[4] = {false, false, false, false};
    for (int f = 0; f < KGL_HEMICUBE_FACES; f++)
        for (int i = 0; i < g.factor[f].rows; i++)
            for (int k = 0; k < g.factor[f].cols; k++) {
                const int L = g.label[f](i, k);
                g.factor[f](i, k) = 0.0;
                if (L >= 2 && !placed[L]) {
                    g.factor[f](i, k) = L == 2 ? 1e-10 : 2e-10;
                    placed[L] = true;
                }
            }
    ASSERT_TRUE(placed[2] && placed[3]);
    work[0] = work[1] = work[2] = work[3] = 9.0;
    EXPECT_EQ(kfl_view_factor_matrix_grid_row(*m, 0, flags, work), 1);
    quiet.stop();
    EXPECT_EQ(work[0], 0.0);
    EXPECT_EQ(work[1], 0.0);
    EXPECT_EQ(work[2], 0.0);
    EXPECT_EQ(work[3], 2e-10);
}
