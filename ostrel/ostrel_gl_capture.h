/*
 * ostrel_gl_capture.h -- reading the drawing area's picture back from GL for a screen
 * shot.  A fresh frame is drawn first and read from the back buffer before any swap, so
 * windows that cover the area cannot spoil the picture; a single-buffered drawable is read
 * from its front buffer after glFinish.  Needs the drawing area's GL context current.
 */
#ifndef OSTREL_GL_CAPTURE_H
#define OSTREL_GL_CAPTURE_H

#include <vector>

/* Draws a frame of width x height pixels (ostrel_render_frame) and reads it as RGB bytes,
 * rows packed and the top row first, into image (width x height x 3 bytes).  False, with
 * image untouched, for a size that is not positive. */
bool ostrel_capture_frame(int width, int height, bool double_buffered,
                          std::vector<unsigned char> &image);

#endif
