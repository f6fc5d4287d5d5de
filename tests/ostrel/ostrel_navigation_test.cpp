/*
 * ostrel_navigation_test.cpp -- the view rules without a display: matrices against
 * hand-worked products, the presets on an off-origin model, the per-frame update and the
 * model scale, and tables of mouse and key input.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ostrel_model.h"
#include "ostrel_navigation.h"
#include "ostrel_process.h"
#include "ostrel_test_support.h"

namespace {

/* m applied to the point (x, y, z, w). */
void apply(const double m[16], const double p[4], double out[4])
{
    // Reads m in column-major order, where element (r, c) is m[4 c + r], and multiplies it by p.
    for (int r = 0; r < 4; r++)
        out[r] = m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2] + m[12 + r] * p[3];
}

// Compares only x, y and z; the w of the image is left unchecked.
void expect_vector(const double got[4], const double want[3], double tolerance)
{
    for (int c = 0; c < 3; c++)
        EXPECT_NEAR(got[c], want[c], tolerance) << "component " << c;
}

} /* namespace */

TEST(OstrelNavigation, PresetsTurnTheNamedAxisTowardsTheViewerAndCentreTheModel)
{
    /* A box from (10, 20, 30) to (14, 22, 31): centre (12, 21, 30.5), extent 4. */
    const std::string dir = make_temp_dir();
    // One triangle whose nodes span the box, so the bounding box and extent come from these three
    // nodes alone.
    ASSERT_TRUE(write_mesh_file(dir + "/box.kmsh", {10, 20, 30, 14, 20, 30, 14, 22, 31},
                                {0, 1, 2}, {{0}}));
    std::string fault;
    ASSERT_TRUE(ostrel_load_mesh(dir + "/box.kmsh", fault)) << fault;

    struct PresetCase {
        const char *name;
        double angles[3];
        double x_axis[3], y_axis[3], z_axis[3]; /* images of the model's unit axes */
    };
    // Each preset gives three angles and the images of the model's x, y and z axes under the
    // resulting orientation.
    const PresetCase cases[] = {
        {"z: x right, y up", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {"x: x towards the viewer, y right, z up", {-90, 0, -90}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
        {"y: y towards the viewer, z right, x up", {90, 90, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
    };
    for (const PresetCase &c : cases) {
        SCOPED_TRACE(c.name);
        OSTREL_DisplayState state;
        // Cleared first so the check below shows that setting a preset marks the scale as pending.
        state.scale_pending = false;
        ostrel_set_view_matrices(state, c.angles[0], c.angles[1], c.angles[2]);
        EXPECT_TRUE(state.scale_pending);
        const double centre[4] = {12, 21, 30.5, 1}, at_origin[3] = {0, 0, 0};
        double image[4];
        // The model matrix must carry the box centre to the origin.
        apply(state.model_matrix, centre, image);
        expect_vector(image, at_origin, 1e-12);
        const double *axes[3] = {c.x_axis, c.y_axis, c.z_axis};
        for (int a = 0; a < 3; a++) {
            // w is 0, so translation drops out and only the rotation acts on the axis. The model
            // matrix must match the orientation here, because its scale is still pending.
            const double unit[4] = {a == 0 ? 1.0 : 0.0, a == 1 ? 1.0 : 0.0, a == 2 ? 1.0 : 0.0, 0};
            apply(state.orientation_matrix, unit, image);
            expect_vector(image, axes[a], 1e-12);
            apply(state.model_matrix, unit, image);
            expect_vector(image, axes[a], 1e-12);
        }
    }
}

TEST(OstrelNavigation, FrameUpdateComposesInScreenSpace)
{
    OSTREL_DisplayState state;
    // Identity matrices and extent 4 isolate each step of the update.
    ostrel_matrix_identity(state.model_matrix);
    ostrel_matrix_identity(state.orientation_matrix);
    state.model_extent = 4.0;
    double image[4];
    const double point[4] = {1, 0, 0, 1};

    ostrel_advance_view(state); /* the pending scale 1/4, once */
    EXPECT_FALSE(state.scale_pending);
    // The pending scale 1/4 takes (1, 0, 0) to (0.25, 0, 0).
    apply(state.model_matrix, point, image);
    const double quarter[3] = {0.25, 0, 0};
    expect_vector(image, quarter, 1e-15);

    state.zoom = 1.0f;
    state.shift_x = 0.5f;
    ostrel_advance_view(state); /* S(2) T(0.5, 0, 0): (0.25 + 0.5) x 2 */
    apply(state.model_matrix, point, image);
    const double shifted[3] = {1.5, 0, 0};
    // The tolerance is looser here, since zoom and shift are floats.
    expect_vector(image, shifted, 1e-7);
    // Applied increments are reset to zero, so the next frame adds nothing unless input sets them
    // again.
    EXPECT_EQ(state.zoom, 0.0f);
    EXPECT_EQ(state.shift_x, 0.0f);

    state.turn_y = 90.0f; /* both matrices turn; x goes to -z */
    ostrel_advance_view(state);
    apply(state.model_matrix, point, image);
    const double turned[3] = {0, 0, -1.5};
    // A 90-degree turn about y takes (1.5, 0, 0) to (0, 0, -1.5).
    expect_vector(image, turned, 1e-6);
    const double unit[4] = {1, 0, 0, 0}, into_screen[3] = {0, 0, -1};
    apply(state.orientation_matrix, unit, image);
    expect_vector(image, into_screen, 1e-12);
    // Like zoom and shift, the turn is consumed once it has been applied.
    EXPECT_EQ(state.turn_y, 0.0f);
}

TEST(OstrelNavigation, ModelScaleFallsBackToOneForUnusableExtents)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct ScaleCase { const char *name; double extent; float scale; };
    // The scale is 1 / extent only for a finite positive extent. For 1e-300 the reciprocal 1e300
    // does not fit in a float, so the scale falls back to 1 like zero, negative, NaN and infinite
    // extents.
    const ScaleCase cases[] = {
        {"ordinary", 4.0, 0.25f},
        {"no extent (one node or none)", 0.0, 1.0f},
        {"negative", -2.0, 1.0f},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), 1.0f},
        {"infinite", inf, 1.0f},
        {"too small for a float scale", 1e-300, 1.0f},
    };
    for (const ScaleCase &c : cases) {
        SCOPED_TRACE(c.name);
        OSTREL_DisplayState state;
        state.model_extent = c.extent;
        EXPECT_EQ(ostrel_model_scale(state), c.scale);
    }
}

TEST(OstrelNavigation, PointerMotionSetsIncrementsByHeldButtons)
{
    /* Area 600 x 400: 30 pixels are 0.1 view units. */
    struct MotionCase {
        const char *name;
        bool pick_mode, shift, ctrl;
        int button;
        unsigned mask;
        float to_x, to_y; /* pixels, from a press at (300, 200) */
        int action;
        float shift_x, shift_y, shift_z, turn_x, turn_y, zoom;
    };
    // Pixels map to view units as x = (2 px - 600) / 600 and y = (400 - 2 py) / 600, so the press
    // at (300, 200) is (0, 0) and the move to (330, 170) is (0.1, 0.1). Button 2 turns by -500
    // times the vertical move about x and by 500 times the horizontal move about y. Button 3 zooms
    // by the vertical move.
    const MotionCase cases[] = {
        {"button 1 translates", false, false, false, 1, OSTREL_BUTTON1_MASK, 330, 170,
         OSTREL_INPUT_REDRAW, 0.1f, 0.1f, 0, 0, 0, 0},
        {"Shift and button 1 move along the view", false, true, false, 1, OSTREL_BUTTON1_MASK,
         330, 170, OSTREL_INPUT_REDRAW, 0, 0, 0.1f, 0, 0, 0},
        {"button 2 turns 500 degrees per unit", false, false, false, 2, OSTREL_BUTTON2_MASK,
         330, 170, OSTREL_INPUT_REDRAW, 0, 0, 0, -50, 50, 0},
        {"button 3 zooms by the vertical move", false, false, false, 3, OSTREL_BUTTON3_MASK,
         330, 170, OSTREL_INPUT_REDRAW, 0, 0, 0, 0, 0, 0.1f},
        {"Control only redraws the band", false, false, true, 1, OSTREL_BUTTON1_MASK, 330, 170,
         OSTREL_INPUT_REDRAW, 0, 0, 0, 0, 0, 0},
        {"pick mode moves nothing", true, false, false, 1, OSTREL_BUTTON1_MASK, 330, 170,
         OSTREL_INPUT_NONE, 0, 0, 0, 0, 0, 0},
        {"no button held", false, false, false, 1, 0, 330, 170, OSTREL_INPUT_NONE, 0, 0, 0, 0,
         0, 0},
    };
    for (const MotionCase &c : cases) {
        SCOPED_TRACE(c.name);
        OSTREL_DisplayState state;
        state.pick_mode = c.pick_mode;
        state.shift_down = c.shift;
        state.ctrl_down = c.ctrl;
        // The press sets the anchor and the held-button flag that the motion reads.
        ostrel_nav_press(state, c.button, 300, 200, 600, 400);
        EXPECT_EQ(ostrel_nav_motion(state, c.mask, c.to_x, c.to_y, 600, 400), c.action);
        EXPECT_NEAR(state.shift_x, c.shift_x, 1e-6);
        EXPECT_NEAR(state.shift_y, c.shift_y, 1e-6);
        EXPECT_NEAR(state.shift_z, c.shift_z, 1e-6);
        EXPECT_NEAR(state.turn_x, c.turn_x, 1e-4);
        EXPECT_NEAR(state.turn_y, c.turn_y, 1e-4);
        EXPECT_NEAR(state.zoom, c.zoom, 1e-6);
        // The pointer is recorded in every case, even when nothing moves.
        EXPECT_NEAR(state.pointer[0], 0.1f, 1e-6);
        EXPECT_NEAR(state.pointer[1], 0.1f, 1e-6);
        /* The anchor follows only plain drags; Control keeps it for the band. */
        const bool follows = !c.pick_mode && !c.ctrl;
        // The no-button case still expects the anchor to move, even though it returns no action.
        EXPECT_NEAR(state.anchor[0], follows ? 0.1f : 0.0f, 1e-6);
    }
}

TEST(OstrelNavigation, PressesPickOnlyWithButtonOneInPickMode)
{
    struct PressCase { const char *name; bool pick_mode; int button; int action; bool l, m, r; };
    // In pick mode only button 1 picks and no drag flag is set. Outside pick mode each button sets
    // its own drag flag and returns no action.
    const PressCase cases[] = {
        {"button 1 picks", true, 1, OSTREL_INPUT_PICK, false, false, false},
        {"button 3 in pick mode does nothing", true, 3, OSTREL_INPUT_NONE, false, false, false},
        {"button 1 drags", false, 1, OSTREL_INPUT_NONE, true, false, false},
        {"button 2 drags", false, 2, OSTREL_INPUT_NONE, false, true, false},
        {"button 3 drags", false, 3, OSTREL_INPUT_NONE, false, false, true},
    };
    for (const PressCase &c : cases) {
        SCOPED_TRACE(c.name);
        OSTREL_DisplayState state;
        state.pick_mode = c.pick_mode;
        EXPECT_EQ(ostrel_nav_press(state, c.button, 0, 0, 600, 400), c.action);
        EXPECT_EQ(state.left_drag, c.l);
        EXPECT_EQ(state.middle_drag, c.m);
        EXPECT_EQ(state.right_drag, c.r);
        // The press at pixel (0, 0) gives anchor (-1, 400 / 600) in every case, picks included.
        EXPECT_FLOAT_EQ(state.anchor[0], -1.0f);
        EXPECT_FLOAT_EQ(state.anchor[1], 400.0f / 600.0f);
        // Releasing the same button clears its drag flag.
        ostrel_nav_release(state, c.button, 600);
        EXPECT_FALSE(state.left_drag || state.middle_drag || state.right_drag);
    }
}

TEST(OstrelNavigation, ControlReleasesApplyTheBandOrTheZoomBox)
{
    struct ReleaseCase {
        const char *name;
        bool pick_mode, ctrl;
        int button;
        float anchor[2], pointer[2];
        float shift_x, shift_y, zoom;
    };
    // A band moves by pointer minus anchor: 0.4 - 0.1 = 0.3 and -0.1 - 0.2 = -0.3. A zoom box from
    // (0, 0) to (0.5, 0.2) shifts by minus its centre, (-0.25, -0.1), and zooms by 3, the same in
    // either direction. One pixel of a 600-pixel area is 2 / 600, about 0.0033, so a box 0.001
    // wide is ignored like one of no width.
    const ReleaseCase cases[] = {
        {"band translation", false, true, 1, {0.1f, 0.2f}, {0.4f, -0.1f}, 0.3f, -0.3f, 0},
        {"zoom box to the right", false, true, 3, {0.0f, 0.0f}, {0.5f, 0.2f}, -0.25f, -0.1f, 3},
        {"zoom box to the left zooms alike", false, true, 3, {0.5f, 0.2f}, {0.0f, 0.0f}, -0.25f,
         -0.1f, 3},
        {"box narrower than a pixel is ignored", false, true, 3, {0.2f, 0.0f}, {0.201f, 0.3f}, 0,
         0, 0},
        {"box of no width is ignored", false, true, 3, {0.2f, 0.0f}, {0.2f, 0.3f}, 0, 0, 0},
        {"button 2 applies nothing", false, true, 2, {0.0f, 0.0f}, {0.5f, 0.5f}, 0, 0, 0},
        {"without Control nothing", false, false, 1, {0.0f, 0.0f}, {0.5f, 0.5f}, 0, 0, 0},
        {"pick mode changes nothing", true, true, 1, {0.0f, 0.0f}, {0.5f, 0.5f}, 0, 0, 0},
    };
    for (const ReleaseCase &c : cases) {
        SCOPED_TRACE(c.name);
        OSTREL_DisplayState state;
        state.pick_mode = c.pick_mode;
        state.ctrl_down = c.ctrl;
        state.anchor[0] = c.anchor[0];
        state.anchor[1] = c.anchor[1];
        state.pointer[0] = c.pointer[0];
        state.pointer[1] = c.pointer[1];
        // Every release here asks for a redraw, even when nothing is applied.
        EXPECT_EQ(ostrel_nav_release(state, c.button, 600), OSTREL_INPUT_REDRAW);
        EXPECT_NEAR(state.shift_x, c.shift_x, 1e-6);
        EXPECT_NEAR(state.shift_y, c.shift_y, 1e-6);
        EXPECT_NEAR(state.zoom, c.zoom, 1e-5);
        // A box of no width must not leave an infinite zoom.
        EXPECT_TRUE(std::isfinite(state.zoom));
    }
}

TEST(OstrelNavigation, KeysToggleCycleAndPreset)
{
    struct KeyCase {
        const char *name;
        unsigned key;
        bool vf_loaded;
        int start_mode;
        int action;
        int mode;
        bool rebuild;
    };
    // t and T step the mode through 0 .. 3 and wrap only while factors are loaded; without them
    // the mode stays 0 but a rebuild is still asked for. s asks for a screen shot without a
    // rebuild.
    const KeyCase cases[] = {
        {"t cycles with view factors", 't', true, 0, OSTREL_INPUT_REDRAW, 1, true},
        {"T wraps after the unscaled mode", 'T', true, 3, OSTREL_INPUT_REDRAW, 0, true},
        {"t stays on faces without view factors", 't', false, 0, OSTREL_INPUT_REDRAW, 0, true},
        {"r rebuilds", 'r', false, 2, OSTREL_INPUT_REDRAW, 2, true},
        {"s asks for a screen shot", 's', true, 0, OSTREL_INPUT_SCREENSHOT, 0, false},
        {"Escape only redraws", OSTREL_KEY_ESCAPE, true, 0, OSTREL_INPUT_REDRAW, 0, false},
        {"an unbound key does nothing", 'q', true, 1, OSTREL_INPUT_NONE, 1, false},
    };
    for (const KeyCase &c : cases) {
        SCOPED_TRACE(c.name);
        OSTREL_DisplayState state;
        state.rebuild_lists = false;
        state.display_mode = c.start_mode;
        EXPECT_EQ(ostrel_nav_key(state, c.key, c.vf_loaded), c.action);
        EXPECT_EQ(state.display_mode, c.mode);
        EXPECT_EQ(state.rebuild_lists, c.rebuild);
    }

    // Each toggle key is paired with the member it flips, so one loop covers all of them.
    struct ToggleCase { const char *name; unsigned key; bool OSTREL_DisplayState::*flag; };
    const ToggleCase toggles[] = {
        {"a: orientation axes", 'a', &OSTREL_DisplayState::show_orientation_axes},
        {"A: global axes", 'A', &OSTREL_DisplayState::show_global_axes},
        {"l: light", 'l', &OSTREL_DisplayState::light_on},
        {"L: light", 'L', &OSTREL_DisplayState::light_on},
        {"i: information box", 'i', &OSTREL_DisplayState::show_info_box},
        {"P: pick mode", 'P', &OSTREL_DisplayState::pick_mode},
    };
    for (const ToggleCase &c : toggles) {
        SCOPED_TRACE(c.name);
        OSTREL_DisplayState state;
        // Pressed twice: the flag must change once and then return to its default.
        const bool before = state.*c.flag;
        EXPECT_EQ(ostrel_nav_key(state, c.key, false), OSTREL_INPUT_REDRAW);
        EXPECT_EQ(state.*c.flag, !before);
        ostrel_nav_key(state, c.key, false);
        EXPECT_EQ(state.*c.flag, before);
    }
}

TEST(OstrelNavigation, ModifiersFollowPressReleaseAndFocus)
{
    OSTREL_DisplayState state;
    // Pressing a right or left modifier key sets the flag that covers both sides.
    EXPECT_EQ(ostrel_nav_key(state, OSTREL_KEY_CONTROL_R, false), OSTREL_INPUT_REDRAW);
    EXPECT_EQ(ostrel_nav_key(state, OSTREL_KEY_SHIFT_L, false), OSTREL_INPUT_REDRAW);
    EXPECT_TRUE(state.ctrl_down && state.shift_down);
    // Releasing the other side's key still clears shift, while control stays held.
    EXPECT_EQ(ostrel_nav_key_up(state, OSTREL_KEY_SHIFT_R), OSTREL_INPUT_REDRAW);
    EXPECT_FALSE(state.shift_down);
    EXPECT_TRUE(state.ctrl_down);
    // Releasing an unbound key asks for nothing, but releasing Escape asks for a redraw.
    EXPECT_EQ(ostrel_nav_key_up(state, 'x'), OSTREL_INPUT_NONE);
    EXPECT_EQ(ostrel_nav_key_up(state, OSTREL_KEY_ESCAPE), OSTREL_INPUT_REDRAW);
    /* A release that went elsewhere: losing the focus lets go of both. */
    ostrel_nav_key(state, OSTREL_KEY_SHIFT_R, false);
    ostrel_nav_focus_lost(state);
    EXPECT_FALSE(state.ctrl_down || state.shift_down);
}

TEST(OstrelNavigation, ZoomBoxKeepsTheAreaAspectTowardsThePointer)
{
    struct BoxCase { const char *name; float anchor[2], pointer[2]; float y2; };
    // Corners run anchor, (pointer x, anchor y), (pointer x, y2), (anchor x, y2). The box height
    // is 0.5 times its width, taken towards the pointer's side: a width of 0.4 gives y2 = ±0.2,
    // whatever the pointer's own y.
    const BoxCase cases[] = {
        {"up and right", {0, 0}, {0.4f, 0.5f}, 0.2f},
        {"down and right", {0, 0}, {0.4f, -0.5f}, -0.2f},
        {"up and left", {0, 0}, {-0.4f, 0.5f}, 0.2f},
        {"down and left", {0, 0}, {-0.4f, -0.5f}, -0.2f},
    };
    for (const BoxCase &c : cases) {
        SCOPED_TRACE(c.name);
        OSTREL_DisplayState state;
        state.anchor[0] = c.anchor[0];
        state.anchor[1] = c.anchor[1];
        state.pointer[0] = c.pointer[0];
        state.pointer[1] = c.pointer[1];
        float corners[8];
        // 0.5 is the aspect passed in; the eight floats are four x, y pairs.
        ostrel_zoom_box(state, 0.5f, corners);
        const float want[8] = {c.anchor[0], c.anchor[1], c.pointer[0], c.anchor[1],
                               c.pointer[0], c.y2,       c.anchor[0],  c.y2};
        for (int k = 0; k < 8; k++)
            EXPECT_NEAR(corners[k], want[k], 1e-6) << "corner value " << k;
    }
}
