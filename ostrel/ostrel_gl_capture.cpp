/*
 * ostrel_gl_capture.cpp -- a fresh frame read back from GL.
 */
#include "ostrel_gl_capture.h"

#include <GL/gl.h>

#include "ostrel_render.h"
#include "ostrel_screenshot.h"

bool ostrel_capture_frame(int width, int height, bool double_buffered,
                          std::vector<unsigned char> &image)
{
    if (width <= 0 || height <= 0)
        return false;
    // The frame is drawn first so the read sees a complete picture whatever covers the window.
    ostrel_render_frame((float)width, (float)height);
    if (double_buffered) {
        glReadBuffer(GL_BACK);
    } else {
        glFinish();
        glReadBuffer(GL_FRONT);
    }
    std::vector<unsigned char> rows((size_t)width * (size_t)height * 3);
    GLint alignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    // Pack alignment 1 keeps rows exactly width x 3 bytes: with width 3 a row is 9 bytes, where
    // alignment 4 would pad it to 12 and overrun the buffer. The previous alignment is restored
    // after.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    // glReadPixels returns the bottom row first; the flip gives image the top row first.
    ostrel_screenshot_flip_rows(rows.data(), width, height, image);
    return true;
}
