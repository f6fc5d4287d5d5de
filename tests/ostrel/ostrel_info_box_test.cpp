/*
 * ostrel_info_box_test.cpp -- the overlay texts: the information box's lines with no pick
 * and with picks in each display mode, with a view-factor file of another mesh, and the
 * status line for each drag.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "capture.h"
#include "ostrel_info_box.h"
#include "ostrel_model.h"
#include "ostrel_process.h"
#include "ostrel_test_support.h"

namespace {

/* Two triangles of a unit square; patch 0 sees nothing, patch 1 sees patch 0 with 0.25
 * and itself with 0.5 (row sum 0.75). */
const std::vector<double> kSquare = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
// Each face is three node indices into kSquare: face 0 is nodes 0, 1, 2 and face 1 is nodes 0, 2,
// 3, which together cover the unit square.
const std::vector<int> kSquareFaces = {0, 1, 2, 0, 2, 3};

// Builds a view-factor file for the square's two patches with one patch entry per face. Face 0
// goes to patch 0 and every later face to patch 1. Passing 2 matches the two-face mesh; passing 3
// gives a face list one entry longer than the mesh.
std::string square_factors(int faces)
{
    KvfmBytes b;
    // In builder order: patch count 2, row 0 with no entries, then row 1 with two entries (patches
    // 0 and 1, factors 0.25 and 0.5), then the face count.
    b.i32(2).i32(0).i32(2).i32(0).i32(1).f64(0.25).f64(0.5).i32(faces);
    for (int f = 0; f < faces; f++)
        b.i32(f == 0 ? 0 : 1);
    return b.data;
}

} /* namespace */

TEST(OstrelInfoBox, LinesForEachPickAndMode)
{
    const std::string dir = make_temp_dir();
    // One group holds both faces, so the load succeeds and both faces get one colour.
    ASSERT_TRUE(write_mesh_file(dir + "/square.kmsh", kSquare, kSquareFaces, {{0, 1}}));
    ASSERT_TRUE(write_file_bytes(dir + "/square.kvfm", square_factors(2)));
    ASSERT_TRUE(write_file_bytes(dir + "/other.kvfm", square_factors(3)));
    std::string fault;
    // The mesh is loaded first because every case reads its title and face count; the factor files
    // alone give no model line.
    ASSERT_TRUE(ostrel_load_mesh(dir + "/square.kmsh", fault)) << fault;
    // The title is set after the load, so the Model line shows this name rather than whatever the
    // file carried.
    ostrel_mesh().title = "wall";

    struct Case {
        const char *name;
        bool factors; /* square.kvfm loaded before the case */
        int mode, picked;
        std::vector<std::string> lines;
    };
    // A pick of -1 means nothing is picked. The Patch line appears only when factors are loaded
    // and a face is picked, and the Row sum line only in modes 2 and 3. Patch 1's row sums 0.25 +
    // 0.5 = 0.75, printed as 7.500e-01; patch 0's empty row prints zero.
    const std::vector<Case> cases = {
        {"no view factors, no pick", false, 0, -1,
         {"View: Face view", "Model: wall", "Element #: -1"}},
        {"no view factors, a pick", false, 0, 1,
         {"View: Face view", "Model: wall", "Element #: 1"}},
        {"faces, no pick", true, 0, -1, {"View: Face view", "Model: wall", "Element #: -1"}},
        {"faces, a pick: its patch", true, 0, 0,
         {"View: Face view", "Model: wall", "Element #: 0", "Patch #: 0"}},
        {"patches, a pick", true, 1, 1,
         {"View: Patch view", "Model: wall", "Element #: 1", "Patch #: 1"}},
        {"view factors, no pick", true, 2, -1,
         {"View: View-Factor view", "Model: wall", "Element #: -1"}},
        {"view factors, a patch that sees nothing", true, 2, 0,
         {"View: View-Factor view", "Model: wall", "Element #: 0", "Patch #: 0",
          "Row sum #: 0.000e+00"}},
        {"view factors, the row sum", true, 2, 1,
         {"View: View-Factor view", "Model: wall", "Element #: 1", "Patch #: 1",
          "Row sum #: 7.500e-01"}},
        {"unscaled view factors", true, 3, 1,
         {"View: View-Factor view (unscaled)", "Model: wall", "Element #: 1", "Patch #: 1",
          "Row sum #: 7.500e-01"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Cases that want factors reload square.kvfm each time, because the no-factor cases before
        // them clear the loaded flag.
        if (c.factors) {
            ASSERT_TRUE(ostrel_load_view_factors(dir + "/square.kvfm", fault)) << fault;
        } else {
            // The accessor returns a reference, so clearing the flag hides the factors without
            // reloading anything.
            ostrel_view_factors_loaded() = false;
        }
        // A default-built state with only the mode and the pick changed, so the lines depend on
        // nothing else.
        OSTREL_DisplayState state;
        state.display_mode = c.mode;
        state.picked_face = c.picked;
        EXPECT_EQ(ostrel_info_box_lines(state), c.lines);
    }

    /* A file of another mesh: the patch lines would read past the list. */
    ASSERT_TRUE(ostrel_load_view_factors(dir + "/other.kvfm", fault)) << fault;
    // Even in view-factor mode with face 1 picked, the expected lines stop at Element when the
    // loaded face map does not match the mesh's two faces.
    OSTREL_DisplayState state;
    state.display_mode = 2;
    state.picked_face = 1;
    EXPECT_EQ(ostrel_info_box_lines(state),
              (std::vector<std::string>{"View: View-Factor view", "Model: wall", "Element #: 1"}));

    /* An empty title leaves "Model: " alone. */
    ostrel_mesh().title.clear();
    // Index 1 is the Model line; the state from the mismatch check is reused, since only the title
    // matters here.
    EXPECT_EQ(ostrel_info_box_lines(state)[1], "Model: ");
}

TEST(OstrelInfoBox, StatusLineForEachDrag)
{
    struct Case {
        const char *name;
        bool translating, rotating, zooming;
        float anchor[2], pointer[2];
        const char *text;
    };
    static const Case cases[] = {
        {"nothing held", false, false, false, {0, 0}, {0.5f, 0.5f}, "Ostrel - version 1.1.0"},
        {"translation", true, false, false, {0.25f, 0.5f}, {0.75f, 0.25f},
         "TRANSLATE: dx =  5.0000e-01  |  dy = -2.5000e-01"},
        {"rotation, 100 degrees per view unit", false, true, false, {0, 0.5f}, {0.25f, 0},
         "ROTATE: rx =  5.0000e+01  |  ry =  2.5000e+01"},
        {"zoom box half the view wide", false, false, true, {0.5f, 0}, {0, 0.1f},
         "ZOOM: scale =  3.0000e+00"},
        {"zoom box without width", false, false, true, {0.5f, 0}, {0.5f, 0.3f},
         "ZOOM: scale =    inf"},
        {"translation wins over the others", true, true, true, {0, 0}, {0, 0},
         "TRANSLATE: dx =  0.0000e+00  |  dy =  0.0000e+00"},
    };
    // Each case passes its three held-button flags directly, so the all-held case shows that
    // translation is reported ahead of rotation and zoom.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ostrel_status_text(c.translating, c.rotating, c.zooming, c.anchor, c.pointer),
                  c.text);
    }
}

// Modes 0 to 3 have names; a mode past the last one gives an empty string rather than failing.
TEST(OstrelInfoBox, DisplayModeNames)
{
    EXPECT_EQ(ostrel_display_mode_name(0), "Face view");
    EXPECT_EQ(ostrel_display_mode_name(1), "Patch view");
    EXPECT_EQ(ostrel_display_mode_name(2), "View-Factor view");
    EXPECT_EQ(ostrel_display_mode_name(3), "View-Factor view (unscaled)");
    EXPECT_EQ(ostrel_display_mode_name(4), "");
}
