/*
 * ostrel_screenshot.cpp -- names, format rules and row order of screen shots.
 */
#include "ostrel_screenshot.h"

#include <cstring>

#include "kfl_path.h"
#include "ostrel_display_text.h"

std::string ostrel_screenshot_default_name(const std::string &title)
{
    if (title.empty())
        return "ostrel.png";
    /* The chooser takes UTF-8 only: another encoding would show as replacement
     * characters and give a name Save refuses. */
    const std::string text = ostrel_display_text(title);
    std::string name;
    for (size_t k = 0; k < text.size(); k++) {
        const unsigned char c = (unsigned char)text[k];
        /* A title is outside text: it must not lead the file anywhere but the folder. */
        if (c == '/' || c == '\\' || c < 32 || c == 127) {
            name += '_';
        } else if (c == 0xc2 && k + 1 < text.size() && (unsigned char)text[k + 1] < 0xa0) {
            name += '_'; /* U+0080 to U+009F, the control characters of Latin-1 */
            k++;
        } else {
            name += (char)c;
        }
    }
    return name + ".png";
}

std::string ostrel_screenshot_extension(int entry)
{
    return entry == 0 ? "bmp" : entry == 1 ? "jpg" : "png";
}

std::string ostrel_screenshot_name_for_entry(const std::string &current, int entry)
{
    const std::string stem = current.empty() ? std::string() : kfl_path_stem(current);
    return stem + "." + ostrel_screenshot_extension(entry);
}

OSTREL_ImageSave ostrel_screenshot_save_rule(const std::string &file, const std::string &format)
{
    if (format == "jpeg" || format == "jpg")
        return {"jpeg", file, true};
    if (format == "png" || format == "bmp")
        return {format, file, false};
    return {"png", file + ".png", false};
}

void ostrel_screenshot_flip_rows(const unsigned char *gl_rows, int width, int height,
                                 std::vector<unsigned char> &image)
{
    if (width <= 0 || height <= 0)
        return;
    const size_t row = (size_t)width * 3;
    image.resize(row * (size_t)height);
    for (int j = 0; j < height; j++)
        std::memcpy(&image[(size_t)(height - 1 - j) * row], gl_rows + (size_t)j * row, row);
}
