/*
 * ostrel_text_screenshot_test.cpp -- the drawing area's text and its screen shots on a
 * real display: glyph pixels in the information box and in the status line while Control
 * is held, the font metrics, captured images in each format decoded back to the area's
 * size the right way up, the screen-shot dialog's names and formats, and the error
 * dialog of a save that fails, and the README picture of the radiation example (its view
 * factors computed by the built solver).
 */
#include <cstring>

#include <gtk/gtkgl.h>
#include <unistd.h>

#include "ostrel_text_object.h"
#include "ostrel_model.h"
#include "ostrel_navigation.h"
#include "ostrel_scene.h"
#include "ostrel_screenshot.h"
#include "ostrel_ui_dialogs.h"
#include "ostrel_ui_test_support.h"
#include "program_run.h"

namespace {

/* Pixels of a rectangle (top-left origin) near a colour (0..255, within tolerance). */
int count_near(const AreaPixels &pixels, int x0, int y0, int x1, int y1, int r, int g, int b,
               int tolerance = 40)
{
    int count = 0;
    for (int y = std::max(0, y0); y < std::min(pixels.height, y1); y++)
        for (int x = std::max(0, x0); x < std::min(pixels.width, x1); x++) {
            int rgb[3];
            pixels.at(x, y, rgb);
            if (std::abs(rgb[0] - r) <= tolerance && std::abs(rgb[1] - g) <= tolerance &&
                std::abs(rgb[2] - b) <= tolerance)
                count++;
        }
    return count;
}

/* A decoded image file as pixels. */
AreaPixels read_image(const std::string &path, std::string &format)
{
    AreaPixels pixels;
    GdkPixbufFormat *info = gdk_pixbuf_get_file_info(path.c_str(), nullptr, nullptr);
    if (info != nullptr) {
        gchar *name = gdk_pixbuf_format_get_name(info);
        format = name;
        g_free(name);
    }
    GdkPixbuf *image = gdk_pixbuf_new_from_file(path.c_str(), nullptr);
    if (image == nullptr)
        return pixels;
    pixels.width = gdk_pixbuf_get_width(image);
    pixels.height = gdk_pixbuf_get_height(image);
    pixels.stride = gdk_pixbuf_get_rowstride(image);
    pixels.channels = gdk_pixbuf_get_n_channels(image);
    const unsigned char *data = gdk_pixbuf_get_pixels(image);
    pixels.bytes.assign(data, data + (size_t)pixels.stride * (pixels.height - 1) +
                                  (size_t)pixels.width * pixels.channels);
    g_object_unref(image);
    return pixels;
}

/* A fresh frame of the drawing area read back from GL: other windows on the shared test
 * display cannot cover it. */
AreaPixels capture_area()
{
    pump();
    AreaPixels pixels;
    GtkWidget *area = ostrel_gl_area();
    GdkGLDrawable *drawable = gtk_widget_get_gl_drawable(area);
    if (!gdk_gl_drawable_gl_begin(drawable, gtk_widget_get_gl_context(area)))
        return pixels;
    GdkPixbuf *image = ostrel_capture_gl_area(area->allocation.width, area->allocation.height);
    gdk_gl_drawable_gl_end(drawable);
    if (image == nullptr)
        return pixels;
    pixels.width = gdk_pixbuf_get_width(image);
    pixels.height = gdk_pixbuf_get_height(image);
    pixels.stride = gdk_pixbuf_get_rowstride(image);
    pixels.channels = gdk_pixbuf_get_n_channels(image);
    const unsigned char *data = gdk_pixbuf_get_pixels(image);
    pixels.bytes.assign(data, data + (size_t)pixels.stride * pixels.height);
    g_object_unref(image);
    return pixels;
}

class OstrelTextAndShots : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fresh_viewer();
        ASSERT_NO_FATAL_FAILURE(load_square_model(dir_));
        ostrel_mesh().title = "wall";
        ostrel_properties_set_data_dir(ostrel_properties(), dir_);
        ASSERT_TRUE(show_main_window());
        GtkWidget *area = ostrel_gl_area();
        w_ = area->allocation.width;
        h_ = area->allocation.height;
        send_key('l');
        send_key('z');
    }

    std::string dir_;
    int w_ = 0, h_ = 0;
};

/* Answers the next screen-shot dialog from inside its modal loop. */
struct DialogScript {
    int entry = -1;             /* format entry to choose, -1 for none */
    std::string name;           /* name to type, empty for the proposed one */
    std::string proposed;       /* the chooser's file name when it appeared */
    std::string after_entry;    /* and after the format change */
    std::string widget_name;    /* the dialog's widget name at Save */
    int tries = 0;
};

gboolean answer_dialog(gpointer data)
{
    DialogScript &script = *(DialogScript *)data;
    GtkWidget *dialog = find_window("Ostrel - Screen-Shot");
    if (dialog == nullptr)
        return ++script.tries < 100;
    GtkFileChooser *chooser = GTK_FILE_CHOOSER(dialog);
    /* The chooser settles its folder in the main loop. */
    gchar *file = gtk_file_chooser_get_filename(chooser);
    if (file == nullptr)
        return ++script.tries < 100;
    script.proposed = file;
    g_free(file);
    if (!script.name.empty())
        gtk_file_chooser_set_current_name(chooser, script.name.c_str());
    if (script.entry >= 0) {
        GtkWidget *row = gtk_file_chooser_get_extra_widget(chooser);
        GList *children = gtk_container_get_children(GTK_CONTAINER(row));
        GtkComboBox *combo = GTK_COMBO_BOX(g_list_nth_data(children, 1));
        g_list_free(children);
        gtk_combo_box_set_active(combo, script.entry);
        file = gtk_file_chooser_get_filename(chooser);
        script.after_entry = file != nullptr ? file : "";
        g_free(file);
    }
    script.widget_name = gtk_widget_get_name(dialog);
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    return FALSE;
}

} /* namespace */

TEST_F(OstrelTextAndShots, InformationBoxAndStatusLineHoldGlyphs)
{
    const OSTREL_GlFont &font = ostrel_display_state().font;
    EXPECT_EQ(font.size, 8);
    EXPECT_EQ(font.line_height, 12);
    EXPECT_EQ(ostrel_info_box_height(font), 80);
    ASSERT_TRUE(ostrel_display_state().show_info_box);

    /* The box: 200 x 80 pixels, 5 in from the top left; the title band is 16 high. */
    AreaPixels pixels = capture_area();
    const int title_blue = count_near(pixels, 5, 5, 205, 21, 0, 0, 255, 60);
    const int text_black = count_near(pixels, 5, 21, 205, 85, 0, 0, 0, 60);
    EXPECT_GT(title_blue, 30) << "the title's glyphs";
    EXPECT_GT(text_black, 100) << "the lines' glyphs";
    EXPECT_GT(count_near(pixels, 5, 5, 205, 21, 232, 234, 236, 12), 1000) << "the title band";
    /* Nothing of the status line without Control. */
    const int bottom = count_near(pixels, w_ / 2 - 250, h_ - 21, w_ / 2 + 250, h_ - 5, 0, 0, 0, 60);
    EXPECT_EQ(bottom, 0);

    send_key(OSTREL_KEY_CONTROL_L, false);
    pixels = capture_area();
    EXPECT_GT(count_near(pixels, w_ / 2 - 250, h_ - 21, w_ / 2 + 250, h_ - 5, 0, 0, 0, 60), 50)
        << "the name and version while Control is held";
    send_key(OSTREL_KEY_CONTROL_L);
    pixels = capture_area();
    EXPECT_EQ(count_near(pixels, w_ / 2 - 250, h_ - 21, w_ / 2 + 250, h_ - 5, 0, 0, 0, 60), 0);

    send_key('i');
    pixels = capture_area();
    EXPECT_EQ(count_near(pixels, 5, 5, 205, 85, 0, 0, 0, 60), 0) << "the box is hidden";
    send_key('i');
}

TEST_F(OstrelTextAndShots, SavedImagesDecodeToTheAreaTheRightWayUp)
{
    struct Case { const char *format; const char *file; const char *decoded; int tolerance; };
    static const Case cases[] = {
        {"png", "shot.png", "png", 2},
        {"jpeg", "shot.jpeg", "jpeg", 12},
        {"jpg", "photo", "jpeg", 12},
        {"bmp", "shot.bmp", "bmp", 2},
        {"tiff", "other.png", "png", 2}, /* saved as other + ".png" */
    };
    const AreaPixels area = capture_area();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.format);
        std::string name = c.file, fault;
        if (std::strcmp(c.format, "tiff") == 0)
            name = "other";
        ASSERT_TRUE(ostrel_save_screenshot(w_, h_, dir_ + "/" + name, c.format, fault)) << fault;
        std::string decoded;
        const AreaPixels image = read_image(dir_ + "/" + c.file, decoded);
        EXPECT_EQ(decoded, c.decoded);
        ASSERT_EQ(image.width, w_);
        ASSERT_EQ(image.height, h_);
        ASSERT_EQ(image.channels, 3);
        /* Top row first: the information box's title band near the top, the background
         * below it at the bottom. */
        int rgb[3];
        image.at(100, 12, rgb);
        EXPECT_GT(rgb[0], 200);
        image.at(100, h_ - 12, rgb);
        EXPECT_LT(rgb[0], 60);
        /* The information box is at the top, the orientation axes at the bottom left. */
        const int points[][2] = {{100, 12}, {100, 40}, {w_ / 2, h_ / 2}, {w_ - 10, h_ - 10},
                                 {10, h_ - 10}};
        for (const auto &p : points) {
            int want[3], got[3];
            area.at(p[0], p[1], want);
            image.at(p[0], p[1], got);
            for (int k = 0; k < 3; k++)
                EXPECT_NEAR(got[k], want[k], c.tolerance) << p[0] << ", " << p[1];
        }
    }
}

TEST_F(OstrelTextAndShots, FailedSaveKeepsTheOldFileAndSaysWhy)
{
    ASSERT_TRUE(write_file_bytes(dir_ + "/old.png", "old picture"));
    GdkPixbuf *image = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 4, 4);
    gdk_pixbuf_fill(image, 0x336699ff);
    std::string fault;
    EXPECT_FALSE(ostrel_write_screenshot(image, dir_ + "/missing/shot.png", "png", fault));
    EXPECT_NE(fault.find(dir_ + "/missing/shot.png"), std::string::npos) << fault;
    EXPECT_TRUE(ostrel_write_screenshot(image, dir_ + "/new.png", "png", fault)) << fault;
    g_object_unref(image);
    EXPECT_EQ(read_file_bytes(dir_ + "/old.png"), "old picture");
    /* Nothing is left beside the targets. */
    GDir *listing = g_dir_open(dir_.c_str(), 0, nullptr);
    ASSERT_NE(listing, nullptr);
    std::string others;
    while (const char *entry = g_dir_read_name(listing)) {
        const std::string name = entry;
        if (name != "square.kmsh" && name != "square.kvfm" && name != "old.png" &&
            name != "new.png" && name[0] != '.')
            others += name + " ";
    }
    g_dir_close(listing);
    EXPECT_EQ(others, "");
}

TEST_F(OstrelTextAndShots, DialogProposesTheTitleAndSavesTheChosenFormat)
{
    struct Case {
        const char *name;
        int entry;
        const char *typed;
        const char *proposed, *after, *widget, *saved, *decoded;
    };
    static const Case cases[] = {
        {"proposed name as PNG", -1, "", "wall.png", "", "png", "wall.png", "png"},
        {"JPEG turns the name to .jpg", 1, "", "wall.png", "wall.jpg", "jpg", "wall.jpg", "jpeg"},
        {"BMP, then the typed name", 0, "", "wall.png", "wall.bmp", "bmp", "wall.bmp", "bmp"},
        {"a name without extension stays", -1, "plain", "wall.png", "", "png", "plain", "png"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DialogScript script;
        script.entry = c.entry;
        script.name = c.typed;
        g_timeout_add(50, answer_dialog, &script);
        send_key('s');
        pump();
        EXPECT_EQ(script.proposed, dir_ + "/" + c.proposed);
        if (c.entry >= 0) {
            EXPECT_EQ(script.after_entry, dir_ + "/" + c.after);
        }
        EXPECT_EQ(script.widget_name, c.widget);
        std::string decoded;
        const AreaPixels image = read_image(dir_ + "/" + c.saved, decoded);
        EXPECT_EQ(decoded, c.decoded);
        EXPECT_EQ(image.width, w_);
        EXPECT_EQ(image.height, h_);
        EXPECT_EQ(find_window("Ostrel - Screen-Shot"), nullptr);
    }
}

/* A mesh title in Latin-1: the dialog proposes it in UTF-8, the toolkit warns of nothing
 * and Save writes the proposed file. */
TEST_F(OstrelTextAndShots, TitleThatIsNotUtf8IsProposedAsUtf8)
{
    const std::string title = ostrel_mesh().title;
    ostrel_mesh().title = "Gr\xf6\xdf" "e";
    DialogScript script;
    g_timeout_add(50, answer_dialog, &script);
    OutputCapture capture;
    send_key('s');
    pump();
    capture.stop();
    ostrel_mesh().title = title;
    EXPECT_EQ(capture.err(), "");
    EXPECT_EQ(script.proposed, dir_ + "/Gr\u00f6\u00dfe.png");
    EXPECT_EQ(access((dir_ + "/Gr\u00f6\u00dfe.png").c_str(), R_OK), 0);
    EXPECT_EQ(find_window("Ostrel - Error"), nullptr);
}

TEST_F(OstrelTextAndShots, UnwritableFolderGivesTheErrorDialog)
{
    /* A folder without write permission; the superuser writes anywhere but in /sys. */
    std::string folder = dir_ + "/shots";
    ASSERT_EQ(mkdir(folder.c_str(), 0500), 0);
    if (access(folder.c_str(), W_OK) == 0)
        folder = "/sys";
    ostrel_properties_set_data_dir(ostrel_properties(), folder);
    DialogScript script;
    g_timeout_add(50, answer_dialog, &script);
    ostrel_take_screenshot();
    pump();
    EXPECT_EQ(script.proposed, folder + "/wall.png");
    GtkWidget *error = find_window("Ostrel - Error");
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(click_dialog_button(error, GTK_STOCK_CLOSE));
    pump();
    EXPECT_EQ(find_window("Ostrel - Error"), nullptr);
}

/* The README's picture: the bundled radiation example in the view-factor mode with a face
 * picked and the information box showing, saved by the viewer's own screen-shot path.
 * The view factors come from scripts/run-radiation-example.sh (or OSTREL_EXAMPLE_KVFM);
 * without them the test is skipped.  The picture is kept in <build>/artefacts. */
/* The view factors of the radiation example, computed by the built solver on a copy of
 * the example in dir (a fresh tree has none).  Empty after a failure. */
static std::string compute_example_view_factors(const std::string &dir)
{
    const std::string example = std::string(KLS_SOURCE_DIR) + "/examples/radiation/";
    const std::string copy = dir + "/radiation/";
    mkdir(copy.c_str(), 0755);
    for (const char *file : {"open_box.kprb", "open_box.kmsh", "open_box.kres"})
        if (!write_file_bytes(copy + file, read_file_bytes(example + file)))
            return "";
    /* Started with a time limit; program_run execs at once after the fork, as a process
     * that already runs GL threads must. */
    ProgramCall call;
    call.program = CALMOR_PROGRAM;
    call.args = {"--kprj", "open_box"};
    call.dir = copy;
    call.timeout_seconds = 300;
    const ProgramResult run = program_run(call);
    if (run.status != 0) {
        ADD_FAILURE() << "calmor " << (run.timed_out ? "ran past its time limit" : "failed")
                      << "\n" << run.err;
        return "";
    }
    return copy + "open_box.kvfm";
}

TEST_F(OstrelTextAndShots, RadiationExamplePicture)
{
    const char *given = getenv("OSTREL_EXAMPLE_KVFM");
    const std::string kvfm =
        given != nullptr && *given != '\0' ? given : compute_example_view_factors(dir_);
    ASSERT_FALSE(kvfm.empty()) << "the solver did not compute the example's view factors";
    std::string fault;
    ASSERT_TRUE(ostrel_load_view_factors(kvfm, fault)) << fault;
    ASSERT_TRUE(ostrel_load_mesh(std::string(KLS_SOURCE_DIR) + "/examples/radiation/open_box.kmsh",
                                 fault))
        << fault;
    ASSERT_TRUE(ostrel_patch_map_fits());
    send_key('l');
    send_key('o');
    send_key('t');
    send_key('t');
    ASSERT_EQ(ostrel_display_state().display_mode, OSTREL_DISPLAY_VIEW_FACTORS);
    send_key('p');
    send_button(GDK_BUTTON_PRESS, 1, w_ / 2, h_ / 2 + 20);
    send_button(GDK_BUTTON_RELEASE, 1, w_ / 2, h_ / 2 + 20);
    send_key('p');
    ASSERT_NE(ostrel_display_state().picked_face, -1);
    const std::string artefacts = std::string(KLS_BUILD_DIR) + "/artefacts";
    mkdir(artefacts.c_str(), 0755);
    ASSERT_TRUE(ostrel_save_screenshot(w_, h_, artefacts + "/ostrel-radiation.png", "png", fault))
        << fault;
}
