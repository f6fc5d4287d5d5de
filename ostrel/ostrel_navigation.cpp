/*
 * ostrel_navigation.cpp -- view matrices, presets and the input rules of the drawing area.
 */
#include "ostrel_navigation.h"

#include <cmath>
#include <cstring>

#include "kgl_fill.h"
#include "ostrel_process.h"

void ostrel_matrix_identity(double m[16])
{
    // Index k is on the diagonal exactly when k % 5 == 0 (0, 5, 10, 15). In column-major order,
    // element (i, i) sits at i * 4 + i = 5i.
    for (int k = 0; k < 16; k++)
        m[k] = (k % 5 == 0) ? 1.0 : 0.0;
}

void ostrel_matrix_multiply(const double a[16], const double b[16], double out[16])
{
    // The product is built in r and copied out only at the end, so out may be the same array as a
    // or b. The rotate, translate and scale helpers rely on this by passing out as both a and out;
    // writing into out directly would overwrite inputs that later sums still read.
    double r[16];
    for (int col = 0; col < 4; col++)
        for (int row = 0; row < 4; row++) {
            double sum = 0.0;
            for (int k = 0; k < 4; k++)
                sum += a[k * 4 + row] * b[col * 4 + k];
            r[col * 4 + row] = sum;
        }
    std::memcpy(out, r, sizeof r);
}

void ostrel_matrix_rotate(double out[16], double degrees, double x, double y, double z)
{
    const double length = std::sqrt(x * x + y * y + z * z);
    // A zero axis cannot be normalised, so it leaves out unchanged instead of dividing by zero.
    if (length == 0.0)
        return;
    x /= length;
    y /= length;
    z /= length;
    const double angle = degrees * M_PI / 180.0;
    const double c = std::cos(angle), s = std::sin(angle), t = 1.0 - c;
    double r[16];
    ostrel_matrix_identity(r);
    // The axis-angle rotation stored column by column: r[1] is row 1 of column 0, and r[4] is row
    // 0 of column 1. Example: 90 degrees about (0, 0, 1) gives c = 0, s = 1, t = 1, so r[0] = 0,
    // r[1] = 1, r[4] = -1 and r[5] = 0, which turns the x axis into the y axis.
    r[0] = x * x * t + c;
    r[1] = y * x * t + z * s;
    r[2] = x * z * t - y * s;
    r[4] = x * y * t - z * s;
    r[5] = y * y * t + c;
    r[6] = y * z * t + x * s;
    r[8] = x * z * t + y * s;
    r[9] = y * z * t - x * s;
    r[10] = z * z * t + c;
    // Right-multiplication (out . R) applies the rotation to points before the transforms already
    // in out.
    ostrel_matrix_multiply(out, r, out);
}

void ostrel_matrix_translate(double out[16], double x, double y, double z)
{
    double t[16];
    ostrel_matrix_identity(t);
    // The translation goes in column 3 (indices 12 to 14) of the column-major matrix.
    t[12] = x;
    t[13] = y;
    t[14] = z;
    ostrel_matrix_multiply(out, t, out);
}

void ostrel_matrix_scale(double out[16], double x, double y, double z)
{
    double s[16];
    ostrel_matrix_identity(s);
    s[0] = x;
    s[5] = y;
    s[10] = z;
    ostrel_matrix_multiply(out, s, out);
}

float ostrel_model_scale(const OSTREL_DisplayState &state)
{
    const double extent = state.model_extent;
    if (!std::isfinite(extent) || extent <= 0.0)
        return 1.0f;
    // Example: an extent of 4 gives a scale of 0.25.
    const float s = (float)(1.0 / extent);
    /* An extent below the smallest float reciprocal would give an infinite scale. */
    return std::isfinite(s) && s > 0.0f ? s : 1.0f;
}

void ostrel_set_view_matrices(OSTREL_DisplayState &state, double rx, double ry, double rz)
{
    const KGL_Matrix &nodes = ostrel_mesh().nodes;
    double centre[3] = {0.0, 0.0, 0.0};
    // The centre is the midpoint of the node bounding box in each of the columns 0 to 2. Example:
    // x from -2 to 6 gives 2. Without nodes it stays the origin.
    if (nodes.rows > 0)
        for (int c = 0; c < 3; c++)
            centre[c] = (kgl_matrix_column_max(nodes, c) + kgl_matrix_column_min(nodes, c)) / 2.0;
    // The model scale is not applied here; it waits for the next ostrel_advance_view, which
    // applies it once.
    state.scale_pending = true;
    double m[16];
    ostrel_matrix_identity(m);
    // The result is m = Rx . Ry . Rz, so points are turned about z first.
    ostrel_matrix_rotate(m, rx, 1.0, 0.0, 0.0);
    ostrel_matrix_rotate(m, ry, 0.0, 1.0, 0.0);
    ostrel_matrix_rotate(m, rz, 0.0, 0.0, 1.0);
    // orientation_matrix is saved before the translation, so it holds only the rotation.
    // model_matrix also moves the node centre to the origin before rotating.
    std::memcpy(state.orientation_matrix, m, sizeof m);
    ostrel_matrix_translate(m, -centre[0], -centre[1], -centre[2]);
    std::memcpy(state.model_matrix, m, sizeof m);
}

void ostrel_advance_view(OSTREL_DisplayState &state)
{
    double m[16];
    ostrel_matrix_identity(m);
    if (state.scale_pending) {
        const double s = ostrel_model_scale(state);
        ostrel_matrix_scale(m, s, s, s);
        state.scale_pending = false;
    }
    // The factor is 1 + zoom. Example: zoom 0.5 scales by 1.5, and zoom -0.5 by 0.5.
    if (state.zoom != 0.0f) {
        const double z = 1.0 + (double)state.zoom;
        ostrel_matrix_scale(m, z, z, z);
    }
    if (state.shift_x != 0.0f || state.shift_y != 0.0f || state.shift_z != 0.0f)
        ostrel_matrix_translate(m, state.shift_x, state.shift_y, state.shift_z);
    // The turns are kept in their own matrix so that orientation_matrix can receive them without
    // the scale and shift.
    double turn[16];
    ostrel_matrix_identity(turn);
    if (state.turn_x != 0.0f)
        ostrel_matrix_rotate(turn, state.turn_x, 1.0, 0.0, 0.0);
    if (state.turn_y != 0.0f)
        ostrel_matrix_rotate(turn, state.turn_y, 0.0, 1.0, 0.0);
    // m = S . T . turn is multiplied on the left of model_matrix, so the increments act after the
    // existing model transform.
    ostrel_matrix_multiply(m, turn, m);
    ostrel_matrix_multiply(m, state.model_matrix, state.model_matrix);
    ostrel_matrix_multiply(turn, state.orientation_matrix, state.orientation_matrix);
    // Each increment is applied exactly once; the input handlers set them again before the next
    // frame.
    state.zoom = 0.0f;
    state.shift_x = state.shift_y = state.shift_z = 0.0f;
    state.turn_x = state.turn_y = 0.0f;
}

void ostrel_view_units(float px, float py, float w, float h, float out[2])
{
    // x runs from -1 at the left edge to 1 at the right. y is also divided by w, so both axes
    // share one unit. Example: w = 800, h = 600, py = 0 gives y = 0.75, and py = 300 gives y = 0.
    out[0] = 2.0f * px / w - 1.0f;
    out[1] = (h - 2.0f * py) / w;
}

int ostrel_nav_press(OSTREL_DisplayState &state, int button, float px, float py, float w,
                    float h)
{
    ostrel_view_units(px, py, w, h, state.pointer);
    // The anchor marks the press point; motion measures from it, and a Control release uses it as
    // one corner of the box.
    state.anchor[0] = state.pointer[0];
    state.anchor[1] = state.pointer[1];
    // In pick mode no drag flag is set, so the press never starts a drag.
    if (state.pick_mode)
        return button == 1 ? OSTREL_INPUT_PICK : OSTREL_INPUT_NONE;
    if (button == 1)
        state.left_drag = true;
    else if (button == 2)
        state.middle_drag = true;
    else if (button == 3)
        state.right_drag = true;
    return OSTREL_INPUT_NONE;
}

int ostrel_nav_motion(OSTREL_DisplayState &state, unsigned buttons, float px, float py,
                     float w, float h)
{
    ostrel_view_units(px, py, w, h, state.pointer);
    if (state.pick_mode)
        return OSTREL_INPUT_NONE;
    // With Control held, the anchor is not moved, so it stays at the press point for the box that
    // the release applies.
    if (state.ctrl_down)
        return OSTREL_INPUT_REDRAW;
    // These deltas are relative to the previous event, because the anchor follows the pointer
    // below, so each increment covers one motion step.
    const float dx = state.pointer[0] - state.anchor[0];
    const float dy = state.pointer[1] - state.anchor[1];
    const bool held = (buttons & (OSTREL_BUTTON1_MASK | OSTREL_BUTTON2_MASK |
                                  OSTREL_BUTTON3_MASK)) != 0;
    if (buttons & OSTREL_BUTTON1_MASK) {
        if (state.shift_down) {
            // With Shift, vertical motion moves along z instead of x and y.
            state.shift_z = dy;
        } else {
            state.shift_x = dx;
            state.shift_y = dy;
        }
    }
    if (buttons & OSTREL_BUTTON2_MASK) {
        // Moving the pointer up gives a negative x turn. At 500 degrees per view unit, dx = 0.01
        // gives 5 degrees about y.
        state.turn_x = (state.anchor[1] - state.pointer[1]) * 500.0f;
        state.turn_y = dx * 500.0f;
    }
    if (buttons & OSTREL_BUTTON3_MASK)
        state.zoom = dy;
    state.anchor[0] = state.pointer[0];
    state.anchor[1] = state.pointer[1];
    return held ? OSTREL_INPUT_REDRAW : OSTREL_INPUT_NONE;
}

int ostrel_nav_release(OSTREL_DisplayState &state, int button, float w)
{
    // Every drag ends on any button's release.
    state.left_drag = state.middle_drag = state.right_drag = false;
    if (state.pick_mode || !state.ctrl_down)
        return OSTREL_INPUT_REDRAW;
    const float ax = state.anchor[0], ay = state.anchor[1];
    const float px = state.pointer[0], py = state.pointer[1];
    if (button == 1) {
        // Because Control-held motion left the anchor at the press point, this is the whole drag.
        state.shift_x = px - ax;
        state.shift_y = py - ay;
    } else if (button == 3) {
        const float width = std::fabs(px - ax);
        /* One pixel is 2 / w view units; a narrower box has no usable zoom. */
        if (width >= 2.0f / w && std::isfinite(2.0f / width)) {
            // The box centre is shifted to the view centre, and its width scaled to 2, the view's
            // width. Example: ax = -0.5 and px = 0 give width 0.5, shift_x = 0.25 and zoom 3,
            // which is a factor of 4 in ostrel_advance_view.
            state.shift_x = -(ax + px) / 2.0f;
            state.shift_y = -(ay + py) / 2.0f;
            state.zoom = 2.0f / width - 1.0f;
        }
    }
    return OSTREL_INPUT_REDRAW;
}

int ostrel_nav_key(OSTREL_DisplayState &state, unsigned key, bool view_factors_loaded)
{
    switch (key) {
    case 't':
    case 'T':
        // Display modes 0 to 3 cycle only when view factors are loaded; otherwise the mode drops
        // back to 0.
        state.display_mode = view_factors_loaded ? (state.display_mode + 1) % 4 : 0;
        state.rebuild_lists = true;
        break;
    case 'r':
    case 'R':
        state.rebuild_lists = true;
        break;
    case 'o':
    case 'O':
        // Each preset replaces both matrices and schedules the model scale again.
        ostrel_set_view_matrices(state, 45.0, -45.0, 0.0);
        break;
    case 'x':
    case 'X':
        ostrel_set_view_matrices(state, -90.0, 0.0, -90.0);
        break;
    case 'y':
    case 'Y':
        ostrel_set_view_matrices(state, 90.0, 90.0, 0.0);
        break;
    case 'z':
    case 'Z':
        ostrel_set_view_matrices(state, 0.0, 0.0, 0.0);
        break;
    // Lower-case a and upper-case A toggle different axes.
    case 'a':
        state.show_orientation_axes = !state.show_orientation_axes;
        break;
    case 'A':
        state.show_global_axes = !state.show_global_axes;
        break;
    case 'l':
    case 'L':
        state.light_on = !state.light_on;
        break;
    case 'i':
    case 'I':
        state.show_info_box = !state.show_info_box;
        break;
    case 'p':
    case 'P':
        state.pick_mode = !state.pick_mode;
        break;
    case 's':
    case 'S':
        return OSTREL_INPUT_SCREENSHOT;
    // Escape changes nothing but still asks for a redraw.
    case OSTREL_KEY_ESCAPE:
        break;
    case OSTREL_KEY_SHIFT_L:
    case OSTREL_KEY_SHIFT_R:
        state.shift_down = true;
        break;
    case OSTREL_KEY_CONTROL_L:
    case OSTREL_KEY_CONTROL_R:
        state.ctrl_down = true;
        break;
    default:
        return OSTREL_INPUT_NONE;
    }
    return OSTREL_INPUT_REDRAW;
}

int ostrel_nav_key_up(OSTREL_DisplayState &state, unsigned key)
{
    switch (key) {
    case OSTREL_KEY_CONTROL_L:
    case OSTREL_KEY_CONTROL_R:
        state.ctrl_down = false;
        return OSTREL_INPUT_REDRAW;
    case OSTREL_KEY_SHIFT_L:
    case OSTREL_KEY_SHIFT_R:
        state.shift_down = false;
        return OSTREL_INPUT_REDRAW;
    case OSTREL_KEY_ESCAPE:
        return OSTREL_INPUT_REDRAW;
    default:
        return OSTREL_INPUT_NONE;
    }
}

// A key release may never arrive once the focus is gone, so the modifier flags are cleared here.
void ostrel_nav_focus_lost(OSTREL_DisplayState &state)
{
    state.shift_down = false;
    state.ctrl_down = false;
}

void ostrel_zoom_box(const OSTREL_DisplayState &state, float aspect, float corners[8])
{
    const float ax = state.anchor[0], ay = state.anchor[1];
    const float px = state.pointer[0], py = state.pointer[1];
    // The box extends from the anchor towards the pointer's vertical side. When px > ax and py <
    // ay, sign is -1, so y2 lies below ay. Equal y values give +1. Only the sign of the pointer's
    // y matters; the height is always width times aspect.
    const float sign = ((ay < py && ax > px) || (ay > py && px > ax)) ? -1.0f : 1.0f;
    const float y2 = ay + sign * aspect * (px - ax);
    // The corners in order: anchor, (px, ay), (px, y2), (ax, y2).
    const float c[8] = {ax, ay, px, ay, px, y2, ax, y2};
    std::memcpy(corners, c, sizeof c);
}
