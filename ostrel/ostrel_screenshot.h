/*
 * ostrel_screenshot.h -- the rules of screen shots, without GL or the toolkit: the name
 * proposed for a model, the name after a change of format, how a format name is saved,
 * and the turning of GL rows (bottom row first) into image rows (top row first).
 * Capturing lives in ostrel_gl_capture.h, the dialog and the image writer with the user
 * interface.
 */
#ifndef OSTREL_SCREENSHOT_H
#define OSTREL_SCREENSHOT_H

#include <string>
#include <vector>

/* The proposed file name, valid UTF-8: the mesh title as ostrel_display_text shows it +
 * ".png", made a plain file name (every "/", backslash and control character, U+0080 to
 * U+009F included, becomes "_"); "ostrel.png" for an empty title. */
std::string ostrel_screenshot_default_name(const std::string &title);

/* Extension of the format combo's entry: 0 "bmp", 1 "jpg", any other "png". */
std::string ostrel_screenshot_extension(int entry);

/* The name after choosing the combo's entry: the stem of current (the text after its last
 * "/" or backslash, before its last "."; empty for an empty name), ".", the entry's
 * extension. */
std::string ostrel_screenshot_name_for_entry(const std::string &current, int entry);

/* How an image is written. */
struct OSTREL_ImageSave {
    std::string type; /* image type: "jpeg", "png" or "bmp" */
    std::string file; /* the file written */
    bool best_quality; /* JPEG quality 100 */
};

/* The saving rule of a format name: "jpeg" and "jpg" save a JPEG of quality 100, "png" a
 * PNG and "bmp" a BMP under file; any other format name a PNG under file + ".png". */
OSTREL_ImageSave ostrel_screenshot_save_rule(const std::string &file, const std::string &format);

/* Turns width x height RGB rows read from GL (bottom row first, 3 bytes a pixel, packed)
 * into image rows (top row first) in image.  Nothing for a size that is not positive. */
void ostrel_screenshot_flip_rows(const unsigned char *gl_rows, int width, int height,
                                 std::vector<unsigned char> &image);

#endif
