/*
 * ostrel_gl_text.h -- text in the drawing area: the glyph display lists of the GL font,
 * built from a Pango font description through PangoCairo at 72 dpi (so a font's point
 * size is its pixel size), text drawn from those lists, and the two text overlays of a
 * frame, the pick information box and the status line.  Every function needs the
 * drawing area's GL context current.  The glyph lists of a font are built once per
 * font name: loading the name the lists already hold (or whose build failed last) does
 * nothing.  Uses GL, Pango and cairo only; the texts come from ostrel_info_box.h.
 */
#ifndef OSTREL_GL_TEXT_H
#define OSTREL_GL_TEXT_H

#include "ostrel_display_state.h"
#include "ostrel_text_object.h"

/* Reserves 128 new display lists for the glyphs (glGenLists) as the list base, forgets
 * any earlier glyphs, loads OSTREL_INITIAL_FONT, colour white, position (lh, lh).  Called
 * when the drawing area is realized; true. */
bool ostrel_gl_font_init(OSTREL_GlFont &font);

/* Loads the font named by a Pango font description: its glyphs of the codes 0 to 127
 * (control codes draw nothing) into the 128 lists, and its metrics
 * (ostrel_gl_font_set_metrics).  The name is remembered either way.  When no font
 * results, prints "Can't load font '<name>'" and a newline and keeps the glyphs and
 * metrics it had.  Nothing happens without lists (before init). */
void ostrel_gl_font_load(OSTREL_GlFont &font, const std::string &name);

/* Deletes the 128 glyph lists (the drawing area's destroy); the list base becomes 0. */
void ostrel_gl_font_release(OSTREL_GlFont &font);

/* Draws the text at the raster position in the colour: one glyph list per byte, a byte
 * of 128 or above drawn as '?'.  True. */
bool ostrel_gl_font_draw(const OSTREL_GlFont &font);

/* Sets the text, then draws it.  True. */
bool ostrel_gl_font_draw_text(OSTREL_GlFont &font, const std::string &text);

/* Pixel projection: viewport (0, 0, width, height), identity, projection (0, width, 0,
 * height, -1, 1), model-view mode; text positions are then pixels. */
void ostrel_gl_font_pixel_projection(int width, int height);

/* The status line in a projection 0..w by 0..l: a translucent white band outlined in the
 * background's complement, and the text of ostrel_status_text in black at (10, l - line
 * height). */
void ostrel_draw_status_text(float w, float l, bool translating, bool rotating, bool zooming,
                             const float anchor[2], const float pointer[2], OSTREL_GlFont &font);

/* The information box in a projection 0..w by 0..h: a translucent white box with an
 * almost opaque title band, outlined in the background's complement, the title in blue
 * and the lines of ostrel_info_box_lines in black, one line height apart. */
void ostrel_draw_info_box(float w, float h, const OSTREL_DisplayState &state,
                          OSTREL_GlFont &font);

/* The two text passes of a frame in an area w x h: the information box (200 pixels wide,
 * ostrel_info_box_height high, 5 pixels from the top left corner) when show_info_box,
 * and the status line (500 pixels wide at the bottom centre) while Control is held.
 * Each pass sets its viewport and projection and clears the depth buffer. */
void ostrel_render_text_passes(OSTREL_DisplayState &state, float w, float h);

#endif
