/*
 * ostrel_scene_view_test.cpp -- the drawing area on a real display: pixels read back from
 * the X server with lighting off for the face, patch and view-factor colours, picking by
 * synthesised clicks, the drags and the rubber-band zoom, a view-factor file of another
 * mesh, and the screenshot of the main window kept as a test artefact.
 */
#include <cstring>

#include "ostrel_model.h"
#include "ostrel_navigation.h"
#include "ostrel_ui_test_support.h"

namespace {

/* A unit square in z = 0 of two faces: face 0 below the diagonal, face 1 above. */
/* Pixel of model point (x, y) in the z preset for the unit square in an area w x h: the
 * square's centre sits at the view centre and one model unit is one view unit. */
void square_pixel(double x, double y, int w, int h, int out[2])
{
    out[0] = (int)((x - 0.5 + 1.0) * w / 2.0);
    out[1] = (int)((h - (y - 0.5) * w) / 2.0);
}

class OstrelSceneView : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fresh_viewer();
        ASSERT_NO_FATAL_FAILURE(load_square_model(dir_));
        ASSERT_TRUE(show_main_window());
        GtkWidget *area = ostrel_gl_area();
        w_ = area->allocation.width;
        h_ = area->allocation.height;
        ASSERT_GT(w_, 100);
        ASSERT_GT(h_, 100);
        send_key('l'); /* lighting off: flat colours */
        send_key('z');
    }

    std::string dir_;
    int w_ = 0, h_ = 0;
};

} /* namespace */

TEST_F(OstrelSceneView, FaceAndPatchColoursFillTheSquare)
{
    const OSTREL_Properties &p = ostrel_properties();
    const double background[3] = {p.background[0] / 65535.0, p.background[1] / 65535.0,
                                  p.background[2] / 65535.0};
    const KGL_Matrix &faces = ostrel_face_colours();
    const KGL_Matrix &patches = ostrel_patch_colours();
    const double group[3] = {faces(0, 0), faces(0, 1), faces(0, 2)};
    const double patch0[3] = {patches(0, 0), patches(0, 1), patches(0, 2)};
    const double patch1[3] = {patches(1, 0), patches(1, 1), patches(1, 2)};
    int lower[2], upper[2], left_edge[2], right_edge[2], top_edge[2], bottom_edge[2];
    square_pixel(0.75, 0.25, w_, h_, lower);
    square_pixel(0.25, 0.75, w_, h_, upper);
    square_pixel(0.0, 0.5, w_, h_, left_edge);
    square_pixel(1.0, 0.5, w_, h_, right_edge);
    square_pixel(0.5, 1.0, w_, h_, top_edge);
    square_pixel(0.5, 0.0, w_, h_, bottom_edge);

    AreaPixels pixels = read_area();
    ASSERT_EQ(pixels.width, w_);
    {
        SCOPED_TRACE("face view");
        expect_pixel(pixels, lower[0], lower[1], group);
        expect_pixel(pixels, upper[0], upper[1], group);
        /* The square spans w/2 x w/2 pixels around the centre, background outside. */
        expect_pixel(pixels, left_edge[0] + 3, left_edge[1] - 7, group);
        expect_pixel(pixels, right_edge[0] - 3, right_edge[1] - 7, group);
        expect_pixel(pixels, top_edge[0] + 7, top_edge[1] + 3, group);
        expect_pixel(pixels, bottom_edge[0] + 7, bottom_edge[1] - 3, group);
        expect_pixel(pixels, left_edge[0] - 3, left_edge[1] - 7, background);
        expect_pixel(pixels, right_edge[0] + 3, right_edge[1] - 7, background);
        expect_pixel(pixels, top_edge[0] + 7, top_edge[1] - 3, background);
        expect_pixel(pixels, bottom_edge[0] + 7, bottom_edge[1] + 3, background);
        expect_pixel(pixels, w_ - 5, 5, background);
    }
    send_key('t');
    ASSERT_EQ(ostrel_display_state().display_mode, OSTREL_DISPLAY_PATCHES);
    pixels = read_area();
    {
        SCOPED_TRACE("patch view");
        expect_pixel(pixels, lower[0], lower[1], patch0);
        expect_pixel(pixels, upper[0], upper[1], patch1);
    }
}

TEST_F(OstrelSceneView, ClicksPickFacesAndColourTheirViewFactors)
{
    const double red[3] = {1, 0, 0}, blue[3] = {0, 0, 1}, white[3] = {1, 1, 1};
    const KGL_Matrix &faces = ostrel_face_colours();
    const double group[3] = {faces(0, 0), faces(0, 1), faces(0, 2)};
    int lower[2], upper[2];
    square_pixel(0.75, 0.25, w_, h_, lower);
    square_pixel(0.25, 0.75, w_, h_, upper);
    send_key('t');
    send_key('t');
    ASSERT_EQ(ostrel_display_state().display_mode, OSTREL_DISPLAY_VIEW_FACTORS);
    send_key('p');
    ASSERT_TRUE(ostrel_display_state().pick_mode);

    struct ClickCase {
        const char *name;
        const int *at;
        int face;
        const double *lower_colour;
        const double *upper_colour;
    };
    const int background_at[2] = {5, 5};
    const ClickCase cases[] = {
        {"face 0: its patch sees nothing", lower, 0, red, blue},
        {"face 1: patch 0 is its largest factor", upper, 1, white, red},
        {"background clears the pick", background_at, -1, blue, blue},
    };
    for (const ClickCase &c : cases) {
        SCOPED_TRACE(c.name);
        send_button(GDK_BUTTON_PRESS, 1, c.at[0], c.at[1]);
        send_button(GDK_BUTTON_RELEASE, 1, c.at[0], c.at[1]);
        EXPECT_EQ(ostrel_display_state().picked_face, c.face);
        const AreaPixels pixels = read_area();
        expect_pixel(pixels, lower[0], lower[1], c.lower_colour);
        expect_pixel(pixels, upper[0], upper[1], c.upper_colour);
    }

    /* Manipulate mode again: a click moves nothing and picks nothing. */
    send_key('p');
    send_button(GDK_BUTTON_PRESS, 1, upper[0], upper[1]);
    send_button(GDK_BUTTON_RELEASE, 1, upper[0], upper[1]);
    EXPECT_EQ(ostrel_display_state().picked_face, -1);
    send_key('t');
    send_key('t');
    EXPECT_EQ(ostrel_display_state().display_mode, OSTREL_DISPLAY_FACES);
    expect_pixel(read_area(), upper[0], upper[1], group);
}

TEST_F(OstrelSceneView, DragsAndTheZoomBoxMoveTheSquare)
{
    const KGL_Matrix &faces = ostrel_face_colours();
    const double group[3] = {faces(0, 0), faces(0, 1), faces(0, 2)};
    const OSTREL_Properties &p = ostrel_properties();
    const double background[3] = {p.background[0] / 65535.0, p.background[1] / 65535.0,
                                  p.background[2] / 65535.0};
    int right_edge[2];
    square_pixel(1.0, 0.5, w_, h_, right_edge);

    /* Translate: two motions of 30 pixels each move the right edge by 60 pixels. */
    send_button(GDK_BUTTON_PRESS, 1, 100, 100);
    send_motion(130, 100, GDK_BUTTON1_MASK);
    send_motion(160, 100, GDK_BUTTON1_MASK);
    send_button(GDK_BUTTON_RELEASE, 1, 160, 100);
    AreaPixels pixels = read_area();
    expect_pixel(pixels, right_edge[0] + 55, right_edge[1] - 7, group);
    expect_pixel(pixels, right_edge[0] + 65, right_edge[1] - 7, background);

    /* Rotate a quarter turn about the screen's y axis: the square is seen edge-on. */
    send_key('z');
    const double quarter = 90.0 / 500.0 * w_ / 2.0; /* pixels for 90 degrees */
    send_button(GDK_BUTTON_PRESS, 2, 200, 200);
    send_motion(200 + quarter, 200, GDK_BUTTON2_MASK);
    send_button(GDK_BUTTON_RELEASE, 2, 200 + quarter, 200);
    pixels = read_area();
    int upper[2];
    square_pixel(0.25, 0.75, w_, h_, upper);
    expect_pixel(pixels, upper[0], upper[1], background);

    /* Zoom by dragging: up by 0.5 view units makes the square 1.5 times as large. */
    send_key('z');
    send_button(GDK_BUTTON_PRESS, 3, 200, 200);
    send_motion(200, 200 - 0.25 * w_, GDK_BUTTON3_MASK);
    send_button(GDK_BUTTON_RELEASE, 3, 200, 200 - 0.25 * w_);
    pixels = read_area();
    const int cx = w_ / 2, cy = h_ / 2;
    expect_pixel(pixels, cx + 20, cy + 5, group);
    expect_pixel(pixels, cx + (int)(0.5 * 1.5 * w_ / 2.0) - 4, cy + 5, group);
    expect_pixel(pixels, cx + (int)(0.5 * 1.5 * w_ / 2.0) + 4, cy + 5, background);

    /* Rubber band with Control: a box from the view centre to the right border fills the
     * view, so the square (half a view wide) doubles and its right edge moves to the
     * centre. */
    send_key('z');
    send_key(OSTREL_KEY_CONTROL_L, false);
    ASSERT_TRUE(ostrel_display_state().ctrl_down);
    send_button(GDK_BUTTON_PRESS, 3, cx, cy);
    send_motion(w_, cy, GDK_BUTTON3_MASK);
    send_button(GDK_BUTTON_RELEASE, 3, w_, cy);
    send_key(OSTREL_KEY_CONTROL_L);
    pixels = read_area();
    /* The square now reaches from the left border to the view centre. */
    expect_pixel(pixels, 4, cy + 5, group);
    expect_pixel(pixels, cx - 4, cy + 5, group);
    expect_pixel(pixels, cx + 4, cy + 5, background);

    /* A box narrower than a pixel changes nothing. */
    send_key('z');
    const AreaPixels before = read_area();
    send_key(OSTREL_KEY_CONTROL_L, false);
    send_button(GDK_BUTTON_PRESS, 3, cx, cy);
    send_button(GDK_BUTTON_RELEASE, 3, cx, cy + 30);
    send_key(OSTREL_KEY_CONTROL_L);
    EXPECT_TRUE(before.bytes == read_area().bytes);
}

TEST_F(OstrelSceneView, ResetViewButtonMatchesKeyO)
{
    send_key('o');
    const AreaPixels by_key = read_area();
    send_key('z');
    GtkWidget *window = ostrel_main_window();
    /* The Reset view button is the tool button with that label. */
    GtkWidget *box = gtk_bin_get_child(GTK_BIN(window));
    GList *children = gtk_container_get_children(GTK_CONTAINER(box));
    GtkWidget *toolbar = gtk_bin_get_child(GTK_BIN(children->data));
    g_list_free(children);
    bool clicked = false;
    for (int i = 0; i < gtk_toolbar_get_n_items(GTK_TOOLBAR(toolbar)); i++) {
        GtkToolItem *item = gtk_toolbar_get_nth_item(GTK_TOOLBAR(toolbar), i);
        if (GTK_IS_TOOL_BUTTON(item) &&
            std::strcmp(gtk_tool_button_get_label(GTK_TOOL_BUTTON(item)), "Reset view") == 0) {
            gtk_button_clicked(GTK_BUTTON(gtk_bin_get_child(GTK_BIN(item))));
            clicked = true;
        }
    }
    ASSERT_TRUE(clicked);
    EXPECT_TRUE(by_key.bytes == read_area().bytes);
}

TEST_F(OstrelSceneView, ViewFactorsOfAnotherMeshShowFaceColoursAfterOneWarning)
{
    /* Three faces listed, two in the mesh: every patch-based look-up would leave the list. */
    const std::string other =
        KvfmWriter().i32(2).i32(1).i32(1).f64(0.3).i32(1).i32(0).f64(0.3).i32(3).i32(0).i32(1).i32(1).data;
    ASSERT_TRUE(write_file_bytes(dir_ + "/other.kvfm", other));
    std::string fault;
    ASSERT_TRUE(ostrel_load_view_factors(dir_ + "/other.kvfm", fault)) << fault;
    ostrel_show_pending_warnings(ostrel_main_window());
    pump();
    GtkWidget *warning = find_window("Ostrel - Warning");
    ASSERT_NE(warning, nullptr);
    ASSERT_TRUE(click_dialog_button(warning, GTK_STOCK_CLOSE));
    pump();
    EXPECT_EQ(find_window("Ostrel - Warning"), nullptr);
    ostrel_show_pending_warnings(ostrel_main_window());
    pump();
    EXPECT_EQ(find_window("Ostrel - Warning"), nullptr) << "the warning shows once per load";

    const KGL_Matrix &faces = ostrel_face_colours();
    const double group[3] = {faces(0, 0), faces(0, 1), faces(0, 2)};
    const double white[3] = {1, 1, 1};
    int lower[2], upper[2];
    square_pixel(0.75, 0.25, w_, h_, lower);
    square_pixel(0.25, 0.75, w_, h_, upper);
    send_key('p');
    for (int mode = 1; mode < 4; mode++) {
        SCOPED_TRACE("display mode " + std::to_string(mode));
        send_key('t');
        send_button(GDK_BUTTON_PRESS, 1, upper[0], upper[1]);
        EXPECT_EQ(ostrel_display_state().picked_face, 1);
        const AreaPixels pixels = read_area();
        expect_pixel(pixels, lower[0], lower[1], group);
        expect_pixel(pixels, upper[0], upper[1], white);
    }
}

TEST_F(OstrelSceneView, MainWindowScreenshotIsKept)
{
    /* A lit model in the default view, one face picked in the view-factor mode. */
    const std::vector<double> nodes = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0,
                                       0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1};
    const std::vector<int> faces = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                                    1, 2, 6, 1, 6, 5, 2, 3, 7, 2, 7, 6, 3, 0, 4, 3, 4, 7};
    ASSERT_TRUE(write_mesh(dir_ + "/cube.kmsh", nodes, faces,
                           {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {8, 9}, {10, 11}}));
    KvfmWriter kvfm;
    kvfm.i32(6);
    for (int row = 0; row < 6; row++) {
        kvfm.i32(5);
        for (int col = 0; col < 6; col++)
            if (col != row)
                kvfm.i32(col);
        for (int col = 0; col < 6; col++)
            if (col != row)
                kvfm.f64((row ^ col) == 1 ? 0.1998 : 0.2000);
    }
    kvfm.i32(12);
    for (int f = 0; f < 12; f++)
        kvfm.i32(f / 2);
    ASSERT_TRUE(write_file_bytes(dir_ + "/cube.kvfm", kvfm.data));
    std::string fault;
    ASSERT_TRUE(ostrel_load_view_factors(dir_ + "/cube.kvfm", fault)) << fault;
    ASSERT_TRUE(ostrel_load_mesh(dir_ + "/cube.kmsh", fault)) << fault;
    send_key('l');
    send_key('o');
    send_key('t');
    send_key('t');
    send_key('p');
    send_button(GDK_BUTTON_PRESS, 1, w_ / 2, h_ / 2);
    ASSERT_NE(ostrel_display_state().picked_face, -1);
    send_key('p');
    /* Zoom out a little so the whole cube shows. */
    send_button(GDK_BUTTON_PRESS, 3, 200, 200);
    send_motion(200, 200 + 0.15 * w_, GDK_BUTTON3_MASK);
    send_button(GDK_BUTTON_RELEASE, 3, 200, 200 + 0.15 * w_);
    GtkWidget *window = ostrel_main_window();
    GdkPixbuf *shot = grab_window(window->window, window->allocation.width,
                                  window->allocation.height);
    ASSERT_NE(shot, nullptr);
    const std::string artefacts = std::string(KLS_BUILD_DIR) + "/artefacts";
    mkdir(artefacts.c_str(), 0755);
    EXPECT_TRUE(gdk_pixbuf_save(shot, (artefacts + "/ostrel-main-window.png").c_str(), "png",
                                nullptr, NULL));
    g_object_unref(shot);
    const AreaPixels pixels = read_area();
    int rgb[3];
    pixels.at(w_ / 2, h_ / 2, rgb);
    EXPECT_GT(rgb[0], 100) << "the picked face at the centre is red";
    EXPECT_LT(rgb[2], 100);
}
