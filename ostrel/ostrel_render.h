/*
 * ostrel_render.h -- the viewer's OpenGL drawing: the passes of one frame, the global and
 * orientation axes, the model from one display list per face group, and picking through
 * the GL selection mode.  Every function needs the drawing area's GL context current and
 * works on the process-wide display state and model (ostrel_process.h).  Every pass sets
 * its own projection and loads its model-view matrix, computed on the CPU
 * (ostrel_navigation.h).  The model lists are taken from glGenLists and exactly those are
 * deleted.  Uses GL and GLU only; the toolkit glue lives in the user interface.
 */
#ifndef OSTREL_RENDER_H
#define OSTREL_RENDER_H

/* Configure-time GL state: smooth shading, colour material (front and back, ambient and
 * diffuse) enabled. */
void ostrel_render_configure();

/* Draws one frame into an area of w x h pixels (both positive) with the font of the
 * property set: the main pass (lights, the per-frame view update, global axes, model),
 * the orientation pass, the text passes (ostrel_gl_text.h) and the rubber-band pass; the
 * increments are 0 afterwards.  The caller swaps or flushes. */
void ostrel_render_frame(float w, float h);

/* The global axes, positive halves in red, green and blue, negative halves grey, each
 * 0.9 length long. */
void ostrel_draw_global_axes(float length);

/* The small orientation axes with their letters and the corner of triangles. */
void ostrel_draw_orientation_axes();

/* The model: with rebuild the old lists are deleted and one list per face group is
 * compiled with the colours of the display mode (ostrel_scene.h); then the lists are
 * called (lighting enabled around each call when lighting), or with picking every face is
 * drawn with its index as its name. */
void ostrel_draw_model(bool rebuild, bool lighting, bool picking);

/* Deletes the model lists (the drawing area's destroy). */
void ostrel_delete_model_lists();

/* Starts a pick at pixel (x, y) of an area w x h (y from the top): selection mode into
 * the display state's buffer, a pick region of 0.5 x 0.5 pixels, the main pass's box
 * with bottom and top swapped. */
void ostrel_pick_begin(int x, int y, float w, float h);

/* Ends a pick: back to render mode; the nearest hit's face (or -1) is stored as the
 * picked face (ostrel_store_pick) and returned. */
int ostrel_pick_end();

/* A whole pick at pixel (x, y): begin, the model drawn with model_matrix, end. */
int ostrel_pick_at(int x, int y, float w, float h);

#endif
