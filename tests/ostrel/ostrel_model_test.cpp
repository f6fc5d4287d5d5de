/*
 * ostrel_model_test.cpp -- the viewer's loads: face colours per group and the extent as a
 * table, a mesh or matrix that fails to load keeping the previous model, the patch colour
 * table, and colours that repeat in every process.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "capture.h"
#include "ostrel_model.h"
#include "ostrel_process.h"
#include "ostrel_random.h"
#include "ostrel_test_support.h"

namespace {

/* Two triangles of a unit square in z = 0. */
const std::vector<double> kSquare = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
// The two faces share the diagonal from node 0 to node 2.
const std::vector<int> kSquareFaces = {0, 1, 2, 0, 2, 3};

/* Three patches over four faces (0, 1, 2, 2). */
std::string three_patch_file()
{
    // Laid out in builder order: patch count, then one row per patch (entry count, patch indices,
    // factors), then the face count and one patch index per face.
    KvfmBytes b;
    b.i32(3);
    // Row 0 holds two entries, patches 1 and 2 with factors 0.25 and 0.5.
    b.i32(2).i32(1).i32(2).f64(0.25).f64(0.5);
    // Row 1 is empty.
    b.i32(0);
    // Row 2 holds one entry, patch 0 with factor 0.125.
    b.i32(1).i32(0).f64(0.125);
    // Four faces mapped to patches 0, 1, 2 and 2.
    b.i32(4).i32(0).i32(1).i32(2).i32(2);
    return b.data;
}

// The condition is written negated, so a NaN entry fails both comparisons and makes the function
// return false instead of slipping through.
bool in_unit_range(const KGL_Matrix &colours)
{
    for (int r = 0; r < colours.rows; r++)
        for (int c = 0; c < colours.cols; c++)
            if (!(colours(r, c) >= 0.0 && colours(r, c) <= 1.0))
                return false;
    return true;
}

} /* namespace */

// With no mesh the extent falls back to 1.0. The process-wide loaded flag is saved and restored so
// the tests that follow see the mesh state they left.
TEST(OstrelModel, ExtentBeforeAnyMesh)
{
    const bool loaded = ostrel_mesh_loaded();
    ostrel_mesh_loaded() = false;
    EXPECT_EQ(ostrel_model_extent(), 1.0);
    ostrel_mesh_loaded() = loaded;
}

namespace {

// One mesh to load: flat node coordinates, three node indices per face, the face lists of each
// group, and the extent the load should report.
struct MeshCase {
    const char *name;
    std::vector<double> xyz;
    std::vector<int> faces;
    std::vector<std::vector<int>> groups;
    double extent;
};

} // namespace

TEST(OstrelModel, MeshLoadsColoursAndExtent)
{
    // Each expected extent equals the longest side of the row's bounding box. For example, "box 2
    // x 2 x 1" spans 2, 2 and 1 and gives 2, and "negative coordinates" spans x from -3 to -1 and
    // gives 2. A single node or none gives 0.
    const MeshCase cases[] = {
        {"flat unit square", kSquare, kSquareFaces, {{0, 1}}, 1.0},
        {"box 2 x 2 x 1", {0, 0, 0, 2, 0, 0, 2, 2, 1, 0, 2, 1}, kSquareFaces, {{0}, {1}}, 2.0},
        {"square away from the origin", {100, 5, 7, 101, 5, 7, 101, 6, 7, 100, 6, 7},
         kSquareFaces, {{1}}, 1.0},
        {"negative coordinates", {-3, -1, 0, -1, -1, 0, -1, 0, 0, -3, 0, 0}, kSquareFaces,
         {{0, 1}}, 2.0},
        {"a face listed twice in its group, as a group merge leaves it", kSquare, kSquareFaces,
         {{0, 1, 0}}, 1.0},
        {"single node", {4, 5, 6}, {}, {}, 0.0},
        {"no nodes", {}, {}, {}, 0.0},
    };
    const std::string dir = make_temp_dir();
    for (const MeshCase &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir + "/m.kmsh";
        // The same path is overwritten for each case, so each load reads only that case's data.
        ASSERT_TRUE(write_mesh_file(path, c.xyz, c.faces, c.groups));
        // The pick and the rebuild flag are set away from what a load leaves, so the checks below
        // show the load resetting them.
        ostrel_display_state().picked_face = 1;
        ostrel_display_state().rebuild_lists = false;
        std::string fault;
        ASSERT_TRUE(ostrel_load_mesh(path, fault)) << fault;
        EXPECT_TRUE(ostrel_mesh_loaded());
        EXPECT_EQ(ostrel_mesh().file_name, path);
        EXPECT_EQ(ostrel_display_state().picked_face, -1);
        EXPECT_TRUE(ostrel_display_state().rebuild_lists);
        // The extent is checked both through the function and in the display state, since
        // navigation reads the copy in the state.
        EXPECT_EQ(ostrel_model_extent(), c.extent);
        EXPECT_EQ(ostrel_display_state().model_extent, c.extent);

        const KGL_Matrix &colours = ostrel_face_colours();
        // Faces are stored three indices each, so six indices give two colour rows.
        const int faces = (int)c.faces.size() / 3;
        EXPECT_EQ(colours.rows, faces);
        EXPECT_TRUE(in_unit_range(colours));
        std::vector<bool> listed(faces, false);
        // Each face in a group must carry exactly the colour of that group's first face, including
        // a face listed twice.
        for (const std::vector<int> &g : c.groups)
            for (int f : g) {
                listed[f] = true;
                for (int k = 0; k < 3; k++)
                    EXPECT_EQ(colours(f, k), colours(g[0], k));
            }
        // A face no group lists, such as face 0 of "square away from the origin", stays black.
        for (int f = 0; f < faces; f++)
            if (!listed[f]) {
                for (int k = 0; k < 3; k++)
                    EXPECT_EQ(colours(f, k), 0.0) << "face " << f << " is in no group";
            }
    }
}

// Each bad file fails in a different way. bad.kmsh lists face 5 of a two-face mesh. cut.kmsh is
// the good file's first half. text.kmsh and empty.kmsh are not meshes. The last two are a missing
// file and the directory path itself.
TEST(OstrelModel, FailedMeshLoadKeepsTheModel)
{
    const std::string dir = make_temp_dir();
    ASSERT_TRUE(write_mesh_file(dir + "/good.kmsh", kSquare, kSquareFaces, {{0, 1}}));
    ASSERT_TRUE(write_mesh_file(dir + "/bad.kmsh", kSquare, kSquareFaces, {{0, 5}}));
    // The good file's bytes are read back so cut.kmsh can be its first half.
    const std::string good = read_file_bytes(dir + "/good.kmsh");
    ASSERT_TRUE(write_file_bytes(dir + "/cut.kmsh", good.substr(0, good.size() / 2)));
    ASSERT_TRUE(write_file_bytes(dir + "/text.kmsh", "this is not a mesh\n"));
    ASSERT_TRUE(write_file_bytes(dir + "/empty.kmsh", ""));
    std::string fault;
    ASSERT_TRUE(ostrel_load_mesh(dir + "/good.kmsh", fault));
    // Held by value rather than by reference, so the comparison after each failed load is against
    // the colours of the good load and not against the current table.
    const KGL_Matrix colours = ostrel_face_colours();
    // Set to values a successful load would change, so a failed load that touched the display
    // state would be caught.
    ostrel_display_state().picked_face = 1;
    ostrel_display_state().rebuild_lists = false;

    const char *bad[] = {"bad.kmsh", "cut.kmsh", "text.kmsh", "empty.kmsh", "missing.kmsh", ""};
    for (const char *name : bad) {
        SCOPED_TRACE(name);
        fault.clear();
        EXPECT_FALSE(ostrel_load_mesh(dir + "/" + name, fault));
        // Every refusal must explain itself, whatever the reason.
        EXPECT_FALSE(fault.empty());
        if (std::string(name) == "bad.kmsh") {
            EXPECT_NE(fault.find("member"), std::string::npos) << fault;
        }
        if (std::string(name) == "text.kmsh" || std::string(name) == "empty.kmsh") {
            // find returning 0 means the message starts with this text, not merely contains it.
            EXPECT_EQ(fault.find("not a mesh file"), 0u) << fault;
        }
        // After any refusal, the file name, face count, pick, rebuild flag, extent and colours all
        // still match the good load.
        EXPECT_EQ(ostrel_mesh().file_name, dir + "/good.kmsh");
        EXPECT_EQ(ostrel_mesh().faces_all.rows, 2);
        EXPECT_EQ(ostrel_display_state().picked_face, 1);
        EXPECT_FALSE(ostrel_display_state().rebuild_lists);
        EXPECT_EQ(ostrel_display_state().model_extent, 1.0);
        ASSERT_EQ(ostrel_face_colours().rows, colours.rows);
        for (int r = 0; r < colours.rows; r++)
            for (int k = 0; k < 3; k++)
                EXPECT_EQ(ostrel_face_colours()(r, k), colours(r, k));
    }
}

TEST(OstrelModel, ViewFactorLoadsPatchColours)
{
    const std::string dir = make_temp_dir();
    ASSERT_TRUE(write_file_bytes(dir + "/three.kvfm", three_patch_file()));
    // Zero patches and zero faces: an empty but well-formed file.
    ASSERT_TRUE(write_file_bytes(dir + "/empty.kvfm", KvfmBytes().i32(0).i32(0).data));
    // One patch with an empty row, and one face that names patch 3 though the file has only one
    // patch.
    ASSERT_TRUE(write_file_bytes(dir + "/bad.kvfm", KvfmBytes().i32(1).i32(0).i32(1).i32(3).data));
    ASSERT_TRUE(write_mesh_file(dir + "/four.kmsh", {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0},
                                {0, 1, 2, 0, 2, 3, 0, 1, 3, 1, 2, 3}, {{0, 1, 2, 3}}));
    std::string fault;

    // An empty file loads and leaves an empty face map and an empty colour table.
    ASSERT_TRUE(ostrel_load_view_factors(dir + "/empty.kvfm", fault)) << fault;
    EXPECT_EQ(ostrel_face_patch().count, 0);
    EXPECT_EQ(ostrel_patch_colours().rows, 0);

    ASSERT_TRUE(ostrel_load_view_factors(dir + "/three.kvfm", fault)) << fault;
    EXPECT_TRUE(ostrel_view_factors_loaded());
    EXPECT_EQ(ostrel_vfm_file(), dir + "/three.kvfm");
    // One map entry per face of the file, so face 3 carries its patch index 2.
    ASSERT_EQ(ostrel_face_patch().count, 4);
    EXPECT_EQ(ostrel_face_patch()[3], 2);
    // One RGB row per patch, each value in 0 .. 1.
    EXPECT_EQ(ostrel_patch_colours().rows, 3);
    EXPECT_EQ(ostrel_patch_colours().cols, 3);
    EXPECT_TRUE(in_unit_range(ostrel_patch_colours()));
    // A copy of the colours, so the checks after the refused loads compare against these values.
    const KGL_Matrix colours = ostrel_patch_colours();

    // The refusal message names the file that was refused.
    EXPECT_FALSE(ostrel_load_view_factors(dir + "/bad.kvfm", fault));
    EXPECT_NE(fault.find("bad.kvfm"), std::string::npos) << fault;
    EXPECT_FALSE(ostrel_load_view_factors(dir + "/missing.kvfm", fault));
    // Both refused loads keep the file name, the face map, the patch count and the colours of
    // three.kvfm.
    EXPECT_EQ(ostrel_vfm_file(), dir + "/three.kvfm");
    EXPECT_EQ(ostrel_face_patch().count, 4);
    EXPECT_EQ(ostrel_view_factors().patch_count, 3);
    for (int r = 0; r < 3; r++)
        for (int k = 0; k < 3; k++)
            EXPECT_EQ(ostrel_patch_colours()(r, k), colours(r, k));

    // The match is checked after a mesh load, with the factors already in place. The four-face
    // mesh agrees with the four map entries; the two-face mesh that follows does not.
    ASSERT_TRUE(ostrel_load_mesh(dir + "/four.kmsh", fault)) << fault;
    EXPECT_TRUE(ostrel_patch_map_matches_mesh());
    ASSERT_TRUE(write_mesh_file(dir + "/two.kmsh", kSquare, kSquareFaces, {{0, 1}}));
    ASSERT_TRUE(ostrel_load_mesh(dir + "/two.kmsh", fault)) << fault;
    EXPECT_FALSE(ostrel_patch_map_matches_mesh());
}

/* Factors outside 0 .. 1 (or a row summing above 1) make a damaged file, refused with
 * the load message; the viewer bounds no patch count, as it may load before the mesh. */
TEST(OstrelModel, ViewFactorsOutsideTheUnitRangeAreRefused)
{
    // Each case builds a file, loads it over a good one, and compares the exact fault text, or no
    // fault when it loads.
    struct Case {
        const char *name;
        std::string bytes;
        const char *fault; /* after "<path>: ", empty when it loads */
    };
    // Wraps the given row as row 0 of a two-patch file, with an empty row 1 and two faces on
    // patches 0 and 1.
    auto one_row = [](const KvfmBytes &row) {
        KvfmBytes b;
        b.i32(2);
        b.data += row.data;
        b.i32(0).i32(2).i32(0).i32(1);
        return b.data;
    };
    // A thousand empty rows with two faces on patches 0 and 999, so the patch count far exceeds
    // the face count and the file still loads.
    KvfmBytes many_rows;
    many_rows.i32(1000);
    for (int r = 0; r < 1000; r++)
        many_rows.i32(0);
    many_rows.i32(2).i32(0).i32(999);
    // The row-sum case adds 0.6 + 0.5 = 1.1. The 1e300 case shows the factor printed in exponent
    // form.
    const Case cases[] = {
        {"negative factor", one_row(KvfmBytes().i32(1).i32(1).f64(-0.9)),
         "row 0: factor 0 is -0.9, outside 0 .. 1"},
        {"factor of 1e300", one_row(KvfmBytes().i32(1).i32(1).f64(1e300)),
         "row 0: factor 0 is 1e+300, outside 0 .. 1"},
        {"row sum above 1", one_row(KvfmBytes().i32(2).i32(0).i32(1).f64(0.6).f64(0.5)),
         "row 0: its factors sum to 1.1, above 1"},
        {"many rows over two faces load", many_rows.data, ""},
    };
    const std::string dir = make_temp_dir();
    ASSERT_TRUE(write_file_bytes(dir + "/three.kvfm", three_patch_file()));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string fault;
        // The good file is reloaded first in every case, so a refusal can be seen keeping its name
        // and its 3 patches.
        ASSERT_TRUE(ostrel_load_view_factors(dir + "/three.kvfm", fault)) << fault;
        const std::string path = dir + "/case.kvfm";
        ASSERT_TRUE(write_file_bytes(path, c.bytes));
        // An empty expected fault marks a case that should load.
        const bool loads = *c.fault == 0;
        EXPECT_EQ(ostrel_load_view_factors(path, fault), loads) << fault;
        // A successful load leaves the fault string empty; a refusal prefixes the case file's path
        // and ": " to the message.
        EXPECT_EQ(fault, loads ? std::string() : path + ": " + c.fault);
        EXPECT_EQ(ostrel_vfm_file(), loads ? path : dir + "/three.kvfm");
        EXPECT_EQ(ostrel_view_factors().patch_count, loads ? 1000 : 3);
    }
}

namespace {

// Draws discarded before the checked one, and the value that checked draw must give.
struct DrawCase {
    const char *name;
    int draws_before;
    int expect;
};

} // namespace

/* The sequence every process starts with. */
static const DrawCase kDrawCases[] = {
    {"first", 0, 16838}, {"second", 1, 5758}, {"third", 2, 10113}, {"tenth", 9, 4086},
};

// Each case restarts from OSTREL_RANDOM_START and advances the state in place, so the first,
// second, third and tenth draws of a fresh sequence are fixed. The loop then checks that 100000
// draws from another start all stay within 0 .. OSTREL_RANDOM_MAX.
TEST(OstrelModel, ColourSequenceIsFixed)
{
    for (const DrawCase &c : kDrawCases) {
        SCOPED_TRACE(c.name);
        std::uint32_t state = OSTREL_RANDOM_START;
        for (int k = 0; k < c.draws_before; k++)
            ostrel_random_next(state);
        EXPECT_EQ(ostrel_random_next(state), c.expect);
    }
    std::uint32_t state = 12345u;
    for (int k = 0; k < 100000; k++) {
        const int r = ostrel_random_next(state);
        ASSERT_GE(r, 0);
        ASSERT_LE(r, OSTREL_RANDOM_MAX);
    }
}

/* Runs only as a child process of ColoursRepeatInEveryProcess (hence disabled): loads the
 * matrix and the mesh of the directory OSTREL_COLOUR_DIR and prints every patch and face
 * colour. */
TEST(OstrelModelChild, DISABLED_PrintColours)
{
    // The parent passes the data directory through the environment; without it the child fails
    // instead of loading nothing.
    const char *dir = std::getenv("OSTREL_COLOUR_DIR");
    ASSERT_NE(dir, nullptr);
    std::string fault;
    // Factors are loaded before the mesh, so the patch colours take the first draws, which is the
    // order the parent's expected table assumes.
    ASSERT_TRUE(ostrel_load_view_factors(std::string(dir) + "/three.kvfm", fault));
    ASSERT_TRUE(ostrel_load_mesh(std::string(dir) + "/m.kmsh", fault));
    // Patch rows are printed first, then face rows. %.17g writes each double so that equal values
    // give equal text, which lets the parent compare strings exactly.
    for (const KGL_Matrix *table : {&ostrel_patch_colours(), &ostrel_face_colours()})
        for (int r = 0; r < table->rows; r++)
            std::printf("COLOUR %.17g %.17g %.17g\n", (*table)(r, 0), (*table)(r, 1),
                        (*table)(r, 2));
    // Flushed so every line reaches the parent's captured output before the child exits.
    std::fflush(stdout);
}

TEST(OstrelModel, ColoursRepeatInEveryProcess)
{
    const std::string dir = make_temp_dir();
    ASSERT_TRUE(write_file_bytes(dir + "/three.kvfm", three_patch_file()));
    /* Two groups; face 2 of the second group, face 1 in none. */
    ASSERT_TRUE(write_mesh_file(dir + "/m.kmsh", {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0},
                                {0, 1, 2, 0, 2, 3, 0, 1, 3}, {{0}, {2}}));
    // readlink writes no terminator, so one byte is kept back for the terminator added below.
    char self[4096];
    const ssize_t len = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(len, 0);
    self[len] = '\0';

    /* What a fresh process draws: three patches, then two groups. */
    std::uint32_t state = OSTREL_RANDOM_START;
    // Fifteen draws: three per patch for the three patches, then three per group for the two
    // groups. Each is divided by OSTREL_RANDOM_MAX to fall in 0 .. 1.
    double draws[15];
    for (double &d : draws)
        d = (double)ostrel_random_next(state) / OSTREL_RANDOM_MAX;
    // Rows 0 to 2 are the patches. Row 3 is face 0, coloured by group 0. Row 4 is face 1, which is
    // in no group and stays black. Row 5 is face 2, coloured by group 1.
    const double rows[6][3] = {{draws[0], draws[1], draws[2]},    {draws[3], draws[4], draws[5]},
                               {draws[6], draws[7], draws[8]},    {draws[9], draws[10], draws[11]},
                               {0.0, 0.0, 0.0},                   {draws[12], draws[13], draws[14]}};
    std::string expect;
    for (const auto &row : rows) {
        char line[128];
        std::snprintf(line, sizeof line, "COLOUR %.17g %.17g %.17g\n", row[0], row[1], row[2]);
        expect += line;
    }

    std::string first;
    // Two separate child processes must each print the same table, so the colours do not depend on
    // anything run earlier in the process.
    for (int run = 0; run < 2; run++) {
        SCOPED_TRACE(run);
        const ChildRun child =
            run_child(self, {"--gtest_filter=OstrelModelChild.DISABLED_PrintColours",
                             "--gtest_also_run_disabled_tests"},
                      dir, dir,
                      {"OSTREL_COLOUR_DIR=" + dir});
        ASSERT_EQ(child.status, 0) << child.out << child.err;
        std::string colours;
        size_t at = 0;
        // Only the COLOUR lines are kept, since the test runner writes its own output to the same
        // stream. The search resumes at each line's newline.
        while ((at = child.out.find("COLOUR ", at)) != std::string::npos) {
            const size_t end = child.out.find('\n', at);
            colours += child.out.substr(at, end - at + 1);
            at = end;
        }
        EXPECT_EQ(colours, expect);
    }
}
