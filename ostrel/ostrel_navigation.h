/*
 * ostrel_navigation.h -- what the drawing area decides about the view, without GL: the
 * column-major 4 x 4 matrices of the view, the view presets, the per-frame update of the
 * stored matrices, the model scale, view units, and the effect of mouse buttons, pointer
 * motion and keys on the display state.  Every function works on the display state it is
 * given; the presets also read the process-wide mesh.  The GL side (ostrel_render.h)
 * only loads the matrices computed here.
 */
#ifndef OSTREL_NAVIGATION_H
#define OSTREL_NAVIGATION_H

#include "ostrel_display_state.h"

/* Key values as the toolkit reports them (letters are their ASCII codes). */
const unsigned OSTREL_KEY_SHIFT_L = 0xffe1;
const unsigned OSTREL_KEY_SHIFT_R = 0xffe2;
const unsigned OSTREL_KEY_CONTROL_L = 0xffe3;
const unsigned OSTREL_KEY_CONTROL_R = 0xffe4;
const unsigned OSTREL_KEY_ESCAPE = 0xff1b;

/* Pointer button masks of a motion event's state, as the toolkit reports them. */
const unsigned OSTREL_BUTTON1_MASK = 1u << 8;
const unsigned OSTREL_BUTTON2_MASK = 1u << 9;
const unsigned OSTREL_BUTTON3_MASK = 1u << 10;

/* What the caller does after an input event. */
enum OSTREL_InputAction {
    OSTREL_INPUT_NONE = 0,      /* nothing: no redraw */
    OSTREL_INPUT_REDRAW = 1,    /* redraw the area */
    OSTREL_INPUT_PICK = 2,      /* pick at the press position, then redraw */
    OSTREL_INPUT_SCREENSHOT = 3 /* take a screen shot of the area */
};

/* m = identity (16 doubles, column-major). */
void ostrel_matrix_identity(double m[16]);

/* out = a . b (column-major; out may be a or b). */
void ostrel_matrix_multiply(const double a[16], const double b[16], double out[16]);

/* out = out . R, R the rotation of degrees about the axis (x, y, z), as glRotated builds
 * it (the axis is normalised; a zero axis leaves out unchanged). */
void ostrel_matrix_rotate(double out[16], double degrees, double x, double y, double z);

/* out = out . T(x, y, z). */
void ostrel_matrix_translate(double out[16], double x, double y, double z);

/* out = out . S(x, y, z). */
void ostrel_matrix_scale(double out[16], double x, double y, double z);

/* The scale that brings the model to about one view unit: 1 / model_extent in single
 * precision, or 1 when the extent is 0, negative or not finite. */
float ostrel_model_scale(const OSTREL_DisplayState &state);

/* View preset: orientation_matrix = Rx(rx) Ry(ry) Rz(rz) and model_matrix = the same
 * times T(-c), c the centre of the nodes of ostrel_mesh() (the origin without nodes);
 * sets scale_pending.  Angles in degrees. */
void ostrel_set_view_matrices(OSTREL_DisplayState &state, double rx, double ry, double rz);

/* The per-frame update of a redraw: model_matrix becomes S(s) (only while scale_pending,
 * which is then cleared) . S(1 + zoom) . T(shift) . Rx(turn_x) . Ry(turn_y) .
 * model_matrix, each factor only when its increment is not 0, s from ostrel_model_scale;
 * orientation_matrix becomes Rx(turn_x) . Ry(turn_y) . orientation_matrix; then every
 * increment is 0. */
void ostrel_advance_view(OSTREL_DisplayState &state);

/* Pixel (px, py) of an area w x h (py from the top) in view units: x = 2 px / w - 1,
 * y = (h - 2 py) / w.  w must be positive. */
void ostrel_view_units(float px, float py, float w, float h, float out[2]);

/* A button press at pixel (px, py): pointer and anchor there; in pick mode button 1
 * gives OSTREL_INPUT_PICK and other buttons nothing; else buttons 1, 2, 3 start their
 * drag.  Result NONE or PICK (the caller grabs the focus either way). */
int ostrel_nav_press(OSTREL_DisplayState &state, int button, float px, float py, float w,
                    float h);

/* Pointer motion with the button masks of the event's state: sets pointer; outside pick
 * mode and without Control the held buttons set their increments (button 1 translates,
 * along the view direction with Shift; 2 turns 500 degrees per view unit; 3 zooms) and
 * the anchor follows the pointer.  Result REDRAW when a button was held (or Control is
 * down), else NONE. */
int ostrel_nav_motion(OSTREL_DisplayState &state, unsigned buttons, float px, float py,
                     float w, float h);

/* A button release: the drags end; outside pick mode with Control held, button 1 applies
 * the translation from anchor to pointer and button 3 the box zoom (the box centre to the
 * view centre, its width to the view's width; a box narrower than one pixel of an area w
 * wide is ignored).  Result REDRAW. */
int ostrel_nav_release(OSTREL_DisplayState &state, int button, float w);

/* A key press; view_factors_loaded decides whether key t cycles the display modes.
 * Result REDRAW for a bound key, SCREENSHOT for s and S, NONE for others. */
int ostrel_nav_key(OSTREL_DisplayState &state, unsigned key, bool view_factors_loaded);

/* A key release: Control or Shift clears its flag; Result REDRAW for Control, Shift and
 * Escape, NONE for others. */
int ostrel_nav_key_up(OSTREL_DisplayState &state, unsigned key);

/* The area lost the keyboard focus: Shift and Control count as released. */
void ostrel_nav_focus_lost(OSTREL_DisplayState &state);

/* Corners (x, y pairs, view units) of the rubber-band zoom box from anchor towards
 * pointer: its height is its width times aspect (h / w). */
void ostrel_zoom_box(const OSTREL_DisplayState &state, float aspect, float corners[8]);

#endif
