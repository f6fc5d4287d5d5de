/*
 * ostrel_screenshot_test.cpp -- the screen-shot rules: proposed names, names after a
 * format change, the saving rule of each format name, GL rows turned top first.
 */
#include <gtest/gtest.h>

#include <glib.h>

#include "ostrel_display_text.h"
#include "ostrel_screenshot.h"

// Each window title maps to a proposed file name. Slashes, backslashes and control characters such
// as a newline or 0x85 become underscores. An empty title falls back to the ostrel stem, and
// printf-like text is kept as written.
TEST(OstrelScreenshot, ProposedNames)
{
    struct Case { const char *title, *name; };
    static const Case cases[] = {
        {"wall", "wall.png"},
        {"", "ostrel.png"},
        {"open_box", "open_box.png"},
        {"../../etc/passwd", ".._.._etc_passwd.png"},
        {"a\\b", "a_b.png"},
        {"two\nlines", "two_lines.png"},
        {"%s%n", "%s%n.png"},
        /* A title that is not UTF-8 is read as Latin-1; a UTF-8 one stays as it is. */
        {"Gr\xf6\xdf" "e", "Gr\u00f6\u00dfe.png"},
        {"Gr\u00f6\u00dfe", "Gr\u00f6\u00dfe.png"},
        {"\xe4/\xa0", "\u00e4_\u00a0.png"},
        {"a\x85" "b", "a_b.png"},               /* a control character of Latin-1 */
        {"\xc3(", "\u00c3(.png"},               /* a cut UTF-8 sequence */
        {"x\u0085y", "x_y.png"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        const std::string name = ostrel_screenshot_default_name(c.title);
        EXPECT_EQ(name, c.name);
        // Every result must be valid UTF-8. So a Latin-1 title, such as the one with 0xf6 0xdf,
        // has to be widened to two-byte sequences. A cut sequence, 0xc3 followed by a parenthesis,
        // is read as Latin-1 rather than passed through.
        EXPECT_TRUE(g_utf8_validate(name.data(), (gssize)name.size(), nullptr));
    }
}

/* Outside bytes become text the toolkit can show: UTF-8 unchanged, anything else read
 * as Latin-1. */
TEST(OstrelScreenshot, DisplayTextIsUtf8)
{
    struct Case { const char *name, *bytes, *text; };
    // The last row covers both ends of the high range. 0x80 and 0xff are not UTF-8 on their own,
    // so each becomes the code point of the same number.
    static const Case cases[] = {
        {"ASCII", "open_box", "open_box"},
        {"empty", "", ""},
        {"UTF-8", "Gr\u00f6\u00dfe \u20ac", "Gr\u00f6\u00dfe \u20ac"},
        {"Latin-1", "Gr\xf6\xdf" "e", "Gr\u00f6\u00dfe"},
        {"every high byte", "\x80\xff", "\u0080\u00ff"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ostrel_display_text(c.bytes), c.text);
    }
}

// Only the last dot after the last slash or backslash starts the extension, so plate.v2.jpg keeps
// plate.v2 and the directory is dropped. Entry 7 is out of range and leaves the name unchanged,
// while the extension of -1 falls back to png.
TEST(OstrelScreenshot, FormatChangeKeepsTheStem)
{
    struct Case { const char *current; int entry; const char *name; };
    static const Case cases[] = {
        {"model.png", 1, "model.jpg"},
        {"x.bmp", 2, "x.png"},
        {"x.png", 0, "x.bmp"},
        {"/data/run 1/plate.v2.jpg", 2, "plate.v2.png"},
        {"C:\\data\\plate.png", 0, "plate.bmp"},
        {"noext", 1, "noext.jpg"},
        {"", 2, ".png"},
        {"x.png", 7, "x.png"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.current);
        EXPECT_EQ(ostrel_screenshot_name_for_entry(c.current, c.entry), c.name);
    }
    EXPECT_EQ(ostrel_screenshot_extension(0), "bmp");
    EXPECT_EQ(ostrel_screenshot_extension(1), "jpg");
    EXPECT_EQ(ostrel_screenshot_extension(-1), "png");
}

// Known names keep the bare stem, and jpg and jpeg both save as jpeg at best quality. Any other
// name, upper-case PNG and the empty one included, saves as png with .png appended to the file.
TEST(OstrelScreenshot, SavingRuleOfEachFormatName)
{
    struct Case { const char *format; const char *type, *file; bool best; };
    static const Case cases[] = {
        {"png", "png", "shot", false},
        {"bmp", "bmp", "shot", false},
        {"jpg", "jpeg", "shot", true},
        {"jpeg", "jpeg", "shot", true},
        {"tiff", "png", "shot.png", false},
        {"", "png", "shot.png", false},
        {"PNG", "png", "shot.png", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.format);
        const OSTREL_ImageSave rule = ostrel_screenshot_save_rule("shot", c.format);
        EXPECT_EQ(rule.type, c.type);
        EXPECT_EQ(rule.file, c.file);
        EXPECT_EQ(rule.best_quality, c.best);
    }
}

TEST(OstrelScreenshot, GlRowsBecomeTopFirst)
{
    /* 2 x 3 pixels: GL row j holds the value 10 j + pixel. */
    std::vector<unsigned char> gl;
    for (int j = 0; j < 3; j++)
        for (int i = 0; i < 2; i++)
            for (int c = 0; c < 3; c++)
                gl.push_back((unsigned char)(10 * j + i));
    std::vector<unsigned char> image;
    ostrel_screenshot_flip_rows(gl.data(), 2, 3, image);
    ASSERT_EQ(image.size(), 18u);
    // With 3 rows, image row r must come from GL row 2 - r. A row is 2 pixels of 3 bytes, hence
    // the stride of 6 and the total of 18.
    for (int r = 0; r < 3; r++)
        for (int i = 0; i < 2; i++)
            EXPECT_EQ(image[(size_t)r * 6 + i * 3], 10 * (2 - r) + i) << r << " " << i;
    std::vector<unsigned char> untouched = {1, 2, 3};
    // A zero width leaves the output vector as it was instead of emptying it.
    ostrel_screenshot_flip_rows(gl.data(), 0, 3, untouched);
    EXPECT_EQ(untouched.size(), 3u);
}
