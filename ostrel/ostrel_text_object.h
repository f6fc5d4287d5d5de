/*
 * ostrel_text_object.h -- OSTREL_GlFont, the drawing area's text object: the text to draw,
 * its colour and raster position, the font's metrics and the first of the 128 display
 * lists that hold its glyphs (character codes 0 to 127).  Everything here is plain data
 * and arithmetic: no GL, no toolkit (the type and functions keep the "gl_font" names of
 * the object they serve).  Building the glyph lists and drawing live in ostrel_gl_text.h;
 * the process-wide instance is the font member of the display state.
 */
#ifndef OSTREL_TEXT_OBJECT_H
#define OSTREL_TEXT_OBJECT_H

#include <string>

/* The font loaded when the drawing area is realized. */
extern const char *const OSTREL_INITIAL_FONT;

/* Space between lines after every load, pixels. */
const int OSTREL_FONT_SPACING = 4;

/* The text object.  Construction gives an empty text, white, position (0, 0), no lists, size
 * 0, spacing 4, line height 4. */
struct OSTREL_GlFont {
    std::string text;              /* what ostrel_gl_font_draw draws */
    float red = 1.0f;              /* text colour, 0..1 */
    float green = 1.0f;
    float blue = 1.0f;
    float x = 0.0f;                /* raster position in the current projection */
    float y = 0.0f;
    unsigned list_base = 0;        /* first of the 128 glyph lists; 0 before init */
    int size = 0;                  /* font size, points rounded (= pixels at 72 dpi) */
    int spacing = OSTREL_FONT_SPACING;
    int line_height = OSTREL_FONT_SPACING; /* size + spacing */
    std::string name;              /* name given to the last load */
    bool built = false;            /* the lists were built (or a build failed) since init */
    std::string built_name;        /* the font of that build: loading it again does
                                      nothing */
};

/* Name of the last load, and the text. */
std::string ostrel_gl_font_name(const OSTREL_GlFont &font);
std::string ostrel_gl_font_text(const OSTREL_GlFont &font);

void ostrel_gl_font_set_text(OSTREL_GlFont &font, const std::string &text);

/* Colour components 0..1. */
void ostrel_gl_font_set_colour(OSTREL_GlFont &font, float red, float green, float blue);

/* Colour by code: 0 black, 1 red, 2 yellow, 3 green, 4 cyan, 5 blue, any other white. */
void ostrel_gl_font_set_colour_code(OSTREL_GlFont &font, int code);

void ostrel_gl_font_set_position(OSTREL_GlFont &font, float x, float y);
void ostrel_gl_font_get_position(const OSTREL_GlFont &font, float &x, float &y);

/* Moves the raster position, lh being the line height: op 0 to (lh, lh); 1 x = lh; 2 x =
 * lh and y + lh; 3 x = lh and y - lh; 4 y = lh; 6 y + lh; 7 y - lh; 5 and any other op
 * neither; finally n x lh is added to y. */
void ostrel_gl_font_move(OSTREL_GlFont &font, int op, int n);

/* A new line: op 0 sets x and y to lh; op 2 sets x to lh and adds lh to y; op 4 sets y
 * to lh; any other op adds lh to y. */
void ostrel_gl_font_new_line(OSTREL_GlFont &font, int op);

/* The metrics of a loaded font whose description gives size_units Pango units (1024 to
 * a point): size = (size_units + 512) / 1024 in integer division, spacing 4, line height
 * size + 4. */
void ostrel_gl_font_set_metrics(OSTREL_GlFont &font, int size_units);

/* The glyph-list offsets of text: every byte of 128 and above (which has no glyph)
 * becomes '?'; the others stay. */
std::string ostrel_gl_font_glyph_bytes(const std::string &text);

/* Height of the information box (6 line heights and 2 spacings) and of the status line
 * (a line height and a spacing), pixels. */
int ostrel_info_box_height(const OSTREL_GlFont &font);
int ostrel_status_line_height(const OSTREL_GlFont &font);

#endif
