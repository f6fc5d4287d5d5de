/*
 * ostrel_text_object_test.cpp -- the text object without GL: metrics from Pango sizes and
 * the overlay heights, colour codes, raster moves and new lines, bytes without a glyph.
 */
#include <gtest/gtest.h>

#include "ostrel_text_object.h"

// Sizes come in 1024ths of a point and round to the nearest point, so 409 extra units round down
// and 512 round up. In every row the line height is the size plus the spacing of 4, the status
// line is four more, and the info box is 32 pixels plus 6 per point.
TEST(OstrelGlFont, MetricsAndOverlayHeights)
{
    struct Case { const char *name; int units; int size, line_height, box, status; };
    static const Case cases[] = {
        {"8 points: the box is 80 pixels high, the status line 16", 8 * 1024, 8, 12, 80, 16},
        {"no size in the description", 0, 0, 4, 32, 8},
        {"8.4 points round down", 8 * 1024 + 409, 8, 12, 80, 16},
        {"8.5 points round up", 8 * 1024 + 512, 9, 13, 86, 17},
        {"12 points", 12 * 1024, 12, 16, 104, 20},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OSTREL_GlFont font;
        ostrel_gl_font_set_metrics(font, c.units);
        EXPECT_EQ(font.size, c.size);
        EXPECT_EQ(font.spacing, 4);
        EXPECT_EQ(font.line_height, c.line_height);
        EXPECT_EQ(ostrel_info_box_height(font), c.box);
        EXPECT_EQ(ostrel_status_line_height(font), c.status);
    }
}

// Starting from grey shows that each code sets all three channels. Codes 0 to 6 run black, red,
// yellow, green, cyan, blue, white, and the unknown code -1 also gives white.
TEST(OstrelGlFont, ColourCodes)
{
    struct Case { int code; float rgb[3]; };
    static const Case cases[] = {
        {0, {0, 0, 0}}, {1, {1, 0, 0}}, {2, {1, 1, 0}}, {3, {0, 1, 0}},
        {4, {0, 1, 1}}, {5, {0, 0, 1}}, {6, {1, 1, 1}}, {-1, {1, 1, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        OSTREL_GlFont font;
        ostrel_gl_font_set_colour(font, 0.5f, 0.5f, 0.5f);
        ostrel_gl_font_set_colour_code(font, c.code);
        EXPECT_EQ(font.red, c.rgb[0]);
        EXPECT_EQ(font.green, c.rgb[1]);
        EXPECT_EQ(font.blue, c.rgb[2]);
    }
}

TEST(OstrelGlFont, RasterMovesAndNewLines)
{
    /* Line height 12, start at (100, 50). */
    struct Case { const char *name; bool move; int op, n; float x, y; };
    // Going up raises y, so one line up takes 50 to 62. After the move, n more lines are added: n
    // = 2 with move 0 gives 12 + 24 = 36, and n = -1 on an unknown move gives 38. New-line codes
    // 0, 2 and 4 act as the moves of the same number, and any other code acts as move 6.
    static const Case cases[] = {
        {"move 0: to (lh, lh)", true, 0, 0, 12, 12},
        {"move 0 two lines up", true, 0, 2, 12, 36},
        {"move 1: x only", true, 1, 0, 12, 50},
        {"move 2: x, one line up", true, 2, 0, 12, 62},
        {"move 3: x, one line down", true, 3, 0, 12, 38},
        {"move 4: y to lh", true, 4, 0, 100, 12},
        {"move 5: nothing", true, 5, 0, 100, 50},
        {"move 6: one line up", true, 6, 0, 100, 62},
        {"move 7: one line down", true, 7, 0, 100, 38},
        {"move 7 and one line back", true, 7, 1, 100, 50},
        {"unknown move: only n", true, 9, -1, 100, 38},
        {"new line 0", false, 0, 0, 12, 12},
        {"new line 2", false, 2, 0, 12, 62},
        {"new line 4", false, 4, 0, 100, 12},
        {"new line other", false, 1, 0, 100, 62},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OSTREL_GlFont font;
        ostrel_gl_font_set_metrics(font, 8 * 1024);
        ostrel_gl_font_set_position(font, 100.0f, 50.0f);
        if (c.move)
            ostrel_gl_font_move(font, c.op, c.n);
        else
            ostrel_gl_font_new_line(font, c.op);
        float x = 0.0f, y = 0.0f;
        ostrel_gl_font_get_position(font, x, y);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
    }
}

// Each byte outside 7-bit ASCII becomes one question mark, so the two bytes of the UTF-8 a-umlaut
// give two, while 0x7f stays. set_text keeps its bytes as given.
TEST(OstrelGlFont, BytesWithoutAGlyphDrawAsQuestionMarks)
{
    EXPECT_EQ(ostrel_gl_font_glyph_bytes("Model: plate"), "Model: plate");
    EXPECT_EQ(ostrel_gl_font_glyph_bytes("W\xc3\xa4nde\x7f"), "W??nde\x7f");
    EXPECT_EQ(ostrel_gl_font_glyph_bytes(""), "");
    OSTREL_GlFont font;
    ostrel_gl_font_set_text(font, "ab");
    EXPECT_EQ(ostrel_gl_font_text(font), "ab");
}
