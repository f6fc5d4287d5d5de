/*
 * ostrel_info_box.h -- the texts of the drawing area's overlays, without GL: the lines of
 * the pick information box and the status line shown while Control is held.  The box
 * reads the process-wide mesh, view-factor matrix and face-to-patch list
 * (ostrel_process.h); while that list does not fit the mesh it leaves out the patch and
 * row-sum lines, so nothing is read outside the list or the matrix.  Drawing the texts
 * lives in ostrel_gl_text.h.
 */
#ifndef OSTREL_INFO_BOX_H
#define OSTREL_INFO_BOX_H

#include <string>
#include <vector>

#include "ostrel_display_state.h"

/* The title line of the information box. */
extern const char *const OSTREL_INFO_BOX_TITLE;

/* Name of a display mode: "Face view", "Patch view", "View-Factor view",
 * "View-Factor view (unscaled)"; empty for any other value. */
std::string ostrel_display_mode_name(int mode);

/* The lines under the box's title, in order: "View: " + the mode's name; "Model: " + the
 * mesh title; "Element #: %d" with the picked face (-1 for none); then, only with a
 * picked face while the face-to-patch list fits the mesh, "Patch #: %d" with its patch
 * when a view-factor file is loaded, and "Row sum #: %6.3e" with the sum of that patch's
 * row in the display modes 2 and 3. */
std::vector<std::string> ostrel_info_box_lines(const OSTREL_DisplayState &state);

/* The status line: while translating (button 1 held) "TRANSLATE: dx = % 6.4e  |  dy =
 * % 6.4e" with pointer - anchor; else while rotating (button 2) "ROTATE: rx = % 6.4e  |
 * ry = % 6.4e" with (anchor.y - pointer.y) x 100 and (pointer.x - anchor.x) x 100; else
 * while zooming (button 3) "ZOOM: scale = % 6.4e" with 2 / |pointer.x - anchor.x| - 1
 * (infinite when the two x are equal); else "Ostrel - version 1.1.0".  Positions in view
 * units. */
std::string ostrel_status_text(bool translating, bool rotating, bool zooming,
                               const float anchor[2], const float pointer[2]);

#endif
