/*
 * ostrel_text_object.cpp -- the text object's state, colours, raster moves and metrics.
 */
#include "ostrel_text_object.h"

const char *const OSTREL_INITIAL_FONT = "microsoft sans serif 8";

std::string ostrel_gl_font_name(const OSTREL_GlFont &font)
{
    return font.name;
}

std::string ostrel_gl_font_text(const OSTREL_GlFont &font)
{
    return font.text;
}

void ostrel_gl_font_set_text(OSTREL_GlFont &font, const std::string &text)
{
    font.text = text;
}

void ostrel_gl_font_set_colour(OSTREL_GlFont &font, float red, float green, float blue)
{
    font.red = red;
    font.green = green;
    font.blue = blue;
}

void ostrel_gl_font_set_colour_code(OSTREL_GlFont &font, int code)
{
    // Rows are indexed by the colour code 0 to 5; the range check below keeps any other code out
    // of the table.
    static const float colours[6][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0},
                                        {0, 1, 0}, {0, 1, 1}, {0, 0, 1}};
    // Codes such as -1 or 6 fall back to white instead of indexing past the table.
    if (code < 0 || code > 5) {
        ostrel_gl_font_set_colour(font, 1.0f, 1.0f, 1.0f);
        return;
    }
    ostrel_gl_font_set_colour(font, colours[code][0], colours[code][1], colours[code][2]);
}

void ostrel_gl_font_set_position(OSTREL_GlFont &font, float x, float y)
{
    font.x = x;
    font.y = y;
}

void ostrel_gl_font_get_position(const OSTREL_GlFont &font, float &x, float &y)
{
    x = font.x;
    y = font.y;
}

void ostrel_gl_font_move(OSTREL_GlFont &font, int op, int n)
{
    const float lh = (float)font.line_height;
    // The switch sets the base position and the last line adds n lines. For example, with line
    // height 12, op 2 and n 1 from (0, 30): x becomes 12, y becomes 42, then 54.
    switch (op) {
    case 0: font.x = lh; font.y = lh; break;
    case 1: font.x = lh; break;
    case 2: font.x = lh; font.y += lh; break;
    case 3: font.x = lh; font.y -= lh; break;
    case 4: font.y = lh; break;
    case 6: font.y += lh; break;
    case 7: font.y -= lh; break;
    default: break;
    }
    // A negative n moves y down by whole lines.
    font.y += (float)n * lh;
}

void ostrel_gl_font_new_line(OSTREL_GlFont &font, int op)
{
    const float lh = (float)font.line_height;
    switch (op) {
    case 0: font.x = lh; font.y = lh; break;
    case 2: font.x = lh; font.y += lh; break;
    case 4: font.y = lh; break;
    default: font.y += lh; break;
    }
}

void ostrel_gl_font_set_metrics(OSTREL_GlFont &font, int size_units)
{
    // This rounds to the nearest point: 10700 units gives 11212 / 1024 = 10, and 11000 gives 11.
    // The long long keeps the added 512 from overflowing an int.
    font.size = (int)(((long long)size_units + 512) / 1024);
    font.spacing = OSTREL_FONT_SPACING;
    font.line_height = font.size + font.spacing;
}

std::string ostrel_gl_font_glyph_bytes(const std::string &text)
{
    std::string bytes = text;
    // The cast to unsigned char catches high bytes where char is signed. Each byte of a multi-byte
    // character becomes its own '?'.
    for (char &c : bytes)
        if ((unsigned char)c >= 128)
            c = '?';
    return bytes;
}

int ostrel_info_box_height(const OSTREL_GlFont &font)
{
    // With size 10 the line height is 14, so the box is 6 x 14 + 2 x 4 = 92 pixels.
    return 6 * font.line_height + 2 * font.spacing;
}

int ostrel_status_line_height(const OSTREL_GlFont &font)
{
    // With size 10 this is 4 + 14 = 18 pixels.
    return font.spacing + font.line_height;
}
