/*
 * ostrel_gl_text.cpp -- glyph lists from PangoCairo bitmaps, text drawing and the text
 * overlays of a frame.
 */
#include "ostrel_gl_text.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <GL/gl.h>
#include <pango/pangocairo.h>

#include "ostrel_console.h"
#include "ostrel_info_box.h"
#include "ostrel_process.h"

// One display list per character code 0 to 127, counted from the font's list_base.
const int GLYPH_COUNT = 128;

/* Compiles the glyph of one printable character into list: the layout rendered without
 * anti-aliasing into an alpha surface, turned into a bitmap whose origin sits on the
 * baseline, advancing by the logical width. */
static void compile_glyph(PangoLayout *layout, char c, GLuint list)
{
    // Each character is laid out alone, so the extents are those of that single glyph.
    pango_layout_set_text(layout, &c, 1);
    PangoRectangle ink, logical;
    pango_layout_get_pixel_extents(layout, &ink, &logical);
    const int baseline = pango_layout_get_baseline(layout) / PANGO_SCALE;
    // The surface must hold both the ink, which may start left of or above the origin, and the
    // logical box. Example: ink x 1, y 2, width 5, height 8 with a logical 7 by 12 box gives left
    // = top = 0, right 7, bottom 12, so a 7 by 12 surface.
    const int left = std::min(0, ink.x), top = std::min(0, ink.y);
    const int right = std::max(logical.width, ink.x + ink.width);
    const int bottom = std::max(logical.height, ink.y + ink.height);
    // At least 1 by 1, so a character with no ink still gets a valid surface.
    const int w = std::max(1, right - left), h = std::max(1, bottom - top);
    cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    cairo_t *cr = cairo_create(surface);
    cairo_set_source_rgba(cr, 0.0, 0.0, 0.0, 1.0);
    // Drawing starts at (-left, -top), shifting ink that reaches left of or above the origin into
    // the surface.
    cairo_move_to(cr, -left, -top);
    pango_cairo_show_layout(cr, layout);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    const unsigned char *alpha = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // Bitmap rows are padded to whole bytes: 7 pixels need 1 byte, 9 pixels need 2.
    const int row_bytes = (w + 7) / 8;
    /* GL bitmaps run from the bottom row up, most significant bit first. */
    std::vector<GLubyte> bits((size_t)row_bytes * h, 0);
    for (int r = 0; r < h; r++)
        for (int x = 0; x < w; x++)
            if (alpha != nullptr && alpha[(size_t)r * stride + x] >= 128)
                bits[(size_t)(h - 1 - r) * row_bytes + x / 8] |= (GLubyte)(0x80 >> (x % 8));
    glNewList(list, GL_COMPILE);
    // The origin is -left across and bottom - baseline up, putting the baseline row at the raster
    // position: with bottom 12 and baseline 10 the bitmap reaches 2 rows below it. The raster
    // position then advances by the logical width.
    glBitmap(w, h, (GLfloat)-left, (GLfloat)(bottom - baseline), (GLfloat)logical.width, 0.0f,
             bits.data());
    glEndList();
    cairo_surface_destroy(surface);
}

/* Builds the 128 glyph lists of desc from base on; false when no font results. */
static bool build_glyphs(const PangoFontDescription *desc, GLuint base)
{
    PangoFontMap *map = pango_cairo_font_map_new();
    // At 72 dots per inch one point is one pixel, so font sizes in points come out as pixel sizes.
    pango_cairo_font_map_set_resolution(PANGO_CAIRO_FONT_MAP(map), 72.0);
    PangoContext *context = pango_font_map_create_context(map);
    cairo_font_options_t *options = cairo_font_options_create();
    /* One-bit glyphs: anti-aliased edges would only be cut at a threshold. */
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
    // Loading the font only tests that the description resolves; the layout does the rendering, so
    // the font reference is dropped at once.
    PangoFont *font = pango_font_map_load_font(map, context, desc);
    const bool loaded = font != nullptr;
    if (loaded) {
        g_object_unref(font);
        PangoLayout *layout = pango_layout_new(context);
        pango_layout_set_font_description(layout, desc);
        GLint alignment = 4;
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
        // Unpack alignment 1 matches the byte-padded rows built by compile_glyph; the previous
        // setting is restored after the loop.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        for (int c = 0; c < GLYPH_COUNT; c++) {
            // Only printable ASCII, 32 to 126, gets a glyph; every other code gets an empty list,
            // so calling it draws nothing and moves nothing.
            if (c >= 32 && c < 127) {
                compile_glyph(layout, (char)c, base + c);
            } else {
                glNewList(base + c, GL_COMPILE);
                glEndList();
            }
        }
        glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
        g_object_unref(layout);
    }
    g_object_unref(context);
    g_object_unref(map);
    return loaded;
}

bool ostrel_gl_font_init(OSTREL_GlFont &font)
{
    // All 128 lists are reserved here; a list_base of 0 means none could be had, and loading then
    // builds nothing.
    font.list_base = glGenLists(GLYPH_COUNT);
    font.built = false;
    font.name.clear();
    // Loading sets the metrics that give line_height, which the start position of one line height
    // from the lower left then uses.
    ostrel_gl_font_load(font, OSTREL_INITIAL_FONT);
    ostrel_gl_font_set_colour(font, 1.0f, 1.0f, 1.0f);
    ostrel_gl_font_set_position(font, (float)font.line_height, (float)font.line_height);
    return true;
}

void ostrel_gl_font_load(OSTREL_GlFont &font, const std::string &name)
{
    // The name is recorded even when the build is skipped or fails.
    font.name = name;
    /* The lists of a font stay until another name is asked for: no rebuild per frame,
     * and a failing name is reported once per change. */
    if (font.list_base == 0 || (font.built && name == font.built_name))
        return;
    // built and built_name are set before building, so a name that fails is not tried again until
    // a different name is asked for.
    font.built = true;
    font.built_name = name;
    PangoFontDescription *desc = pango_font_description_from_string(name.c_str());
    if (!build_glyphs(desc, font.list_base)) {
        ostrel_console_print("Can't load font '%s'\n", name.c_str());
        pango_font_description_free(desc);
        return;
    }
    // Metrics change only for a font that loaded; after a failure the previous metrics stay.
    ostrel_gl_font_set_metrics(font, pango_font_description_get_size(desc));
    pango_font_description_free(desc);
}

void ostrel_gl_font_release(OSTREL_GlFont &font)
{
    if (font.list_base != 0)
        glDeleteLists(font.list_base, GLYPH_COUNT);
    // list_base 0 marks the lists as gone, so later draws and loads do nothing until
    // ostrel_gl_font_init reserves new ones.
    font.list_base = 0;
    font.built = false;
}

bool ostrel_gl_font_draw(const OSTREL_GlFont &font)
{
    // Without lists nothing is drawn, yet true is still returned.
    if (font.list_base == 0)
        return true;
    // The text is mapped to glyph bytes, and glListBase adds list_base to each byte, so byte 65
    // calls list list_base + 65.
    const std::string bytes = ostrel_gl_font_glyph_bytes(font.text);
    glColor4f(font.red, font.green, font.blue, 1.0f);
    // The colour is set before glRasterPos2f because the raster position takes the current colour
    // for the bitmaps drawn from it.
    glRasterPos2f(font.x, font.y);
    glListBase(font.list_base);
    glCallLists((GLsizei)bytes.size(), GL_UNSIGNED_BYTE, bytes.data());
    return true;
}

bool ostrel_gl_font_draw_text(OSTREL_GlFont &font, const std::string &text)
{
    ostrel_gl_font_set_text(font, text);
    return ostrel_gl_font_draw(font);
}

/* Projection of a pass, and an identity model-view. */
static void set_projection(double right, double top)
{
    // Maps 0..right and 0..top onto the viewport with the origin at the lower left; a depth range
    // of -1 to 1 suffices for flat overlays.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, right, 0.0, top, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void ostrel_gl_font_pixel_projection(int width, int height)
{
    // With viewport and projection the same size, one unit is one pixel.
    glViewport(0, 0, width, height);
    set_projection(width, height);
}

static void outline(float w, float h, const float ink[3])
{
    glLineWidth(1.0f);
    glColor3fv(ink);
    glBegin(GL_LINE_LOOP);
    glVertex2f(0.0f, 0.0f);
    glVertex2f(w, 0.0f);
    glVertex2f(w, h);
    glVertex2f(0.0f, h);
    glEnd();
}

static void quad(float x0, float y0, float x1, float y1)
{
    glVertex2f(x0, y0);
    glVertex2f(x1, y0);
    glVertex2f(x1, y1);
    glVertex2f(x0, y1);
}

void ostrel_draw_status_text(float w, float l, bool translating, bool rotating, bool zooming,
                             const float anchor[2], const float pointer[2], OSTREL_GlFont &font)
{
    float ink[3];
    ostrel_properties_outline_ink(ostrel_properties(), ink);
    // A white band at alpha 0.3 goes under the status text, then its outline in the configured
    // ink.
    glColor4f(1.0f, 1.0f, 1.0f, 0.3f);
    glBegin(GL_QUADS);
    quad(0.0f, 0.0f, w, l);
    glEnd();
    outline(w, l, ink);
    const std::string text = ostrel_status_text(translating, rotating, zooming, anchor, pointer);
    ostrel_gl_font_set_colour_code(font, 0);
    // Text starts 10 units in and one line height below the top.
    ostrel_gl_font_set_position(font, 10.0f, l - (float)font.line_height);
    ostrel_gl_font_draw_text(font, text);
}

void ostrel_draw_info_box(float w, float h, const OSTREL_DisplayState &state,
                          OSTREL_GlFont &font)
{
    const float lh = (float)font.line_height, sp = (float)font.spacing;
    float ink[3];
    ostrel_properties_outline_ink(ostrel_properties(), ink);
    glBegin(GL_QUADS);
    glColor4f(1.0f, 1.0f, 1.0f, 0.5f);
    // The body is white at alpha 0.5; a title strip of one line height plus spacing along the top
    // is white at 0.9.
    quad(0.0f, 0.0f, w, h);
    glColor4f(1.0f, 1.0f, 1.0f, 0.9f);
    quad(0.0f, h - lh - sp, w, h);
    glEnd();
    outline(w, h, ink);
    glMatrixMode(GL_MODELVIEW);
    ostrel_gl_font_set_colour_code(font, 5);
    ostrel_gl_font_set_position(font, 10.0f, h - lh);
    // The title sits in the strip; the state's lines then start at the strip's lower edge.
    ostrel_gl_font_draw_text(font, OSTREL_INFO_BOX_TITLE);
    ostrel_gl_font_set_position(font, 10.0f, h - lh - sp);
    for (const std::string &line : ostrel_info_box_lines(state)) {
        ostrel_gl_font_set_colour_code(font, 0);
        ostrel_gl_font_move(font, 7, 0);
        ostrel_gl_font_draw_text(font, line);
    }
}

void ostrel_render_text_passes(OSTREL_DisplayState &state, float w, float h)
{
    OSTREL_GlFont &font = state.font;
    const int box = ostrel_info_box_height(font);
    // The info-box viewport is 200 wide and box high, 5 pixels from the left and top: GL counts y
    // from the bottom, so with h = 600 and box = 120 its bottom is at 475.
    glViewport(5, (GLint)std::trunc(h - box - 5.0f), 200, box);
    set_projection(200.0, box);
    // Depth testing is off so the overlays are never hidden by the model, and the depth buffer is
    // cleared as well.
    glDisable(GL_DEPTH_TEST);
    glClear(GL_DEPTH_BUFFER_BIT);
    // The viewport is set even when the box is hidden; only the drawing is skipped.
    if (state.show_info_box)
        ostrel_draw_info_box(200.0f, (float)box, state, font);

    const int line = ostrel_status_line_height(font);
    // The status line is 500 wide and centred 5 pixels above the bottom: with w = 800 it starts at
    // 150.
    glViewport((GLint)std::trunc(w / 2.0f - 250.0f), 5, 500, line);
    set_projection(500.0, line);
    glDisable(GL_DEPTH_TEST);
    glClear(GL_DEPTH_BUFFER_BIT);
    // The status text appears only while Ctrl is held; the left, middle and right drag flags go in
    // as translating, rotating and zooming.
    if (state.ctrl_down)
        ostrel_draw_status_text(500.0f, (float)line, state.left_drag, state.middle_drag,
                                state.right_drag, state.anchor, state.pointer, font);
}
