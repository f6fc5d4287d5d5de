/*
 * ostrel_ui_test_support.h -- helpers of the viewer's GUI tests, which run under a real X
 * server (Xvfb with software OpenGL): the toolkit started once per process with a
 * temporary HOME, event pumping (each drain of the events with a time limit),
 * synthesised key and button events delivered through the toolkit, pixels of the drawing
 * area read back from the X server, small model files.  Header-only.
 */
#ifndef KLS_TEST_OSTREL_UI_TEST_SUPPORT_H
#define KLS_TEST_OSTREL_UI_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtk/gtk.h>
#include <sys/stat.h>

#include "capture.h"
#include "kfl_mesh_builders.h"
#include "kvfm_bytes.h"
#include "ostrel_dialog_state.h"
#include "ostrel_model.h"
#include "ostrel_process.h"
#include "ostrel_ui.h"

/* The sanitizer runtime's tracking of dynamically allocated thread-local storage (blocks
 * of the GL and toolkit modules loaded at run time) is off: it takes a block that starts 16
 * bytes into a page for one with a header of an old C library, reads the allocator's chunk
 * header as the block's bounds, and the exit-time leak check then scans that made-up range
 * and crashes.  The blocks themselves stay reachable through the C library's thread vector,
 * so the leak check still sees them.  This process reads it at start; the viewers it runs
 * get it through ASAN_OPTIONS (use_temporary_home). */
#define KLS_OSTREL_UI_ASAN_OPTIONS "intercept_tls_get_addr=0"
extern "C" __attribute__((weak, used)) const char *__asan_default_options()
{
    return KLS_OSTREL_UI_ASAN_OPTIONS;
}

/* A fresh temporary HOME with the directory the toolkit's file choosers write to; the
 * installation directory holds the icons drawn by the build. */
inline std::string use_temporary_home()
{
    const std::string home = make_temp_dir();
    mkdir((home + "/.local").c_str(), 0700);
    mkdir((home + "/.local/share").c_str(), 0700);
    unsetenv("HOMEDRIVE");
    unsetenv("HOMEPATH");
    setenv("HOME", home.c_str(), 1);
    setenv("ORVIX_DIR", KLS_BUILD_DIR, 1);
    setenv("LC_ALL", "C", 1);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    const char *asan = getenv("ASAN_OPTIONS");
    if (asan == nullptr || std::strstr(asan, KLS_OSTREL_UI_ASAN_OPTIONS) == nullptr) {
        const std::string options = asan != nullptr && *asan != '\0'
                                        ? std::string(asan) + ":" + KLS_OSTREL_UI_ASAN_OPTIONS
                                        : std::string(KLS_OSTREL_UI_ASAN_OPTIONS);
        setenv("ASAN_OPTIONS", options.c_str(), 1);
    }
    ostrel_properties_set_defaults(ostrel_properties());
    return home;
}

/* Seconds one drain of the toolkit's events may take: far above what any takes, so that
 * only a source that never settles (a handler that queues itself again) reaches it. */
const gint64 KLS_DRAIN_SECONDS = 30;

/* Handles the pending events until none is left; false, and the test failed, when events
 * still came after KLS_DRAIN_SECONDS (the drain stops there instead of hanging the run). */
inline bool drain_events()
{
    const gint64 limit = g_get_monotonic_time() + KLS_DRAIN_SECONDS * G_USEC_PER_SEC;
    while (gtk_events_pending()) {
        if (g_get_monotonic_time() > limit) {
            ADD_FAILURE() << "the toolkit's events kept coming for " << KLS_DRAIN_SECONDS
                          << " s";
            return false;
        }
        gtk_main_iteration_do(FALSE);
    }
    return true;
}

/* Destroys every window of the viewer left by earlier tests of this process (the drawing
 * area's unrealize releases its GL lists) and puts the process-wide viewer state back as a
 * fresh process has it: nothing loaded, start display state, no pending Open choice, the
 * properties' working copy at its start values.  The view-factor matrix keeps its rows, which
 * nothing reads while no matrix is loaded.  Every GUI test starts with it (fresh_viewer). */
inline void reset_viewer_state()
{
    if (gdk_display_get_default() != nullptr) {
        /* Held while destroying: a window's destroy can take others with it. */
        GList *windows = gtk_window_list_toplevels();
        for (GList *w = windows; w != nullptr; w = w->next)
            g_object_ref(w->data);
        for (GList *w = windows; w != nullptr; w = w->next) {
            const char *title = gtk_window_get_title(GTK_WINDOW(w->data));
            if (title != nullptr && std::strncmp(title, "Ostrel", 6) == 0)
                gtk_widget_destroy(GTK_WIDGET(w->data));
        }
        for (GList *w = windows; w != nullptr; w = w->next)
            g_object_unref(w->data);
        g_list_free(windows);
        drain_events();
    }
    ostrel_mesh() = KFL_Mesh();
    ostrel_vfm_file().clear();
    ostrel_face_patch() = KGL_IntegerVector();
    ostrel_patch_colours() = KGL_Matrix();
    ostrel_face_colours() = KGL_Matrix();
    ostrel_mesh_loaded() = false;
    ostrel_view_factors_loaded() = false;
    ostrel_patch_map_ok() = true;
    ostrel_mismatch_warning_due() = false;
    ostrel_display_state() = OSTREL_DisplayState();
    ostrel_pending_mesh_file().clear();
    ostrel_pending_vfm_file().clear();
    ostrel_properties_copy() = OSTREL_PropertiesCopy();
}

/* The start of every GUI test: a fresh viewer state and a fresh temporary HOME, which it
 * returns. */
inline std::string fresh_viewer()
{
    reset_viewer_state();
    return use_temporary_home();
}

/* Runs the main loop until nothing is pending and every window is redrawn. */
inline void pump()
{
    for (int round = 0; round < 3; round++) {
        gdk_display_sync(gdk_display_get_default());
        drain_events();
        gdk_window_process_all_updates();
        gdk_flush();
    }
}

/* Starts the toolkit (once per process) and shows the main window; false when that fails. */
inline bool show_main_window()
{
    static bool started = false;
    if (!started) {
        int argc = 1;
        static char name[] = "ostrel";
        static char *args[] = {name, nullptr};
        char **argv = args;
        ostrel_install_dir() = KLS_BUILD_DIR;
        if (!ostrel_ui_init(&argc, &argv))
            return false;
        started = true;
    }
    GtkWidget *window = ostrel_create_main_window();
    if (window == nullptr)
        return false;
    gtk_widget_show(window);
    pump();
    return true;
}

/* Delivers a key press (and its release) to the drawing area. */
inline void send_key(unsigned keyval, bool release = true)
{
    GtkWidget *area = ostrel_gl_area();
    GdkEventKey event = {};
    event.type = GDK_KEY_PRESS;
    event.window = area->window;
    event.keyval = keyval;
    gboolean handled = FALSE;
    g_signal_emit_by_name(area, "key_press_event", &event, &handled);
    if (release) {
        event.type = GDK_KEY_RELEASE;
        g_signal_emit_by_name(area, "key_release_event", &event, &handled);
    }
    pump();
}

/* Delivers a button event (press or release) at pixel (x, y) of the drawing area. */
inline void send_button(GdkEventType type, int button, double x, double y, unsigned state = 0)
{
    GtkWidget *area = ostrel_gl_area();
    GdkEventButton event = {};
    event.type = type;
    event.window = area->window;
    event.x = x;
    event.y = y;
    event.button = button;
    event.state = state;
    gboolean handled = FALSE;
    g_signal_emit_by_name(area, type == GDK_BUTTON_PRESS ? "button_press_event"
                                                         : "button_release_event",
                          &event, &handled);
    pump();
}

/* Delivers pointer motion with the button masks in state. */
inline void send_motion(double x, double y, unsigned state)
{
    GtkWidget *area = ostrel_gl_area();
    GdkEventMotion event = {};
    event.type = GDK_MOTION_NOTIFY;
    event.window = area->window;
    event.x = x;
    event.y = y;
    event.state = state;
    gboolean handled = FALSE;
    g_signal_emit_by_name(area, "motion_notify_event", &event, &handled);
    pump();
}

/* The drawing area's pixels as the X server holds them. */
struct AreaPixels {
    int width = 0, height = 0, stride = 0, channels = 0;
    std::vector<unsigned char> bytes;
    /* Colour at (x, y) as 0..255 components. */
    void at(int x, int y, int rgb[3]) const
    {
        for (int c = 0; c < 3; c++)
            rgb[c] = bytes[(size_t)y * stride + (size_t)x * channels + c];
    }
};

inline GdkPixbuf *grab_window(GdkWindow *window, int w, int h)
{
    gdk_flush();
    return gdk_pixbuf_get_from_drawable(nullptr, window, gdk_drawable_get_colormap(window), 0, 0,
                                        0, 0, w, h);
}

inline AreaPixels read_area()
{
    pump();
    GtkWidget *area = ostrel_gl_area();
    /* A window that went away just now may have uncovered the area after its last frame:
     * one more frame, finished at the server, before reading. */
    ostrel_redraw_gl_area();
    gdk_window_process_updates(area->window, FALSE);
    gdk_display_sync(gdk_display_get_default());
    AreaPixels pixels;
    GdkPixbuf *pixbuf = grab_window(area->window, area->allocation.width,
                                    area->allocation.height);
    if (pixbuf == nullptr)
        return pixels;
    pixels.width = gdk_pixbuf_get_width(pixbuf);
    pixels.height = gdk_pixbuf_get_height(pixbuf);
    pixels.stride = gdk_pixbuf_get_rowstride(pixbuf);
    pixels.channels = gdk_pixbuf_get_n_channels(pixbuf);
    const unsigned char *data = gdk_pixbuf_get_pixels(pixbuf);
    pixels.bytes.assign(data, data + (size_t)pixels.stride * (pixels.height - 1) +
                                  (size_t)pixels.width * pixels.channels);
    g_object_unref(pixbuf);
    return pixels;
}

/* Expects the pixel (x, y) to hold colour (0..1 components) within 2 of 255. */
inline void expect_pixel(const AreaPixels &pixels, int x, int y, const double colour[3])
{
    int rgb[3];
    pixels.at(x, y, rgb);
    for (int c = 0; c < 3; c++)
        EXPECT_NEAR(rgb[c], colour[c] * 255.0, 2.0) << "pixel (" << x << ", " << y
                                                    << ") component " << c;
}

/* The toplevel window titled title, or null. */
inline GtkWidget *find_window(const char *title)
{
    GList *windows = gtk_window_list_toplevels();
    GtkWidget *found = nullptr;
    for (GList *w = windows; w != nullptr; w = w->next) {
        const char *t = gtk_window_get_title(GTK_WINDOW(w->data));
        if (t != nullptr && std::string(t) == title && GTK_WIDGET_VISIBLE(GTK_WIDGET(w->data)))
            found = GTK_WIDGET(w->data);
    }
    g_list_free(windows);
    return found;
}

/* Clicks the button of the dialog's button row with the stock label. */
inline bool click_dialog_button(GtkWidget *dialog, const char *stock)
{
    GList *buttons = gtk_container_get_children(GTK_CONTAINER(GTK_DIALOG(dialog)->action_area));
    bool clicked = false;
    for (GList *b = buttons; b != nullptr; b = b->next)
        if (GTK_IS_BUTTON(b->data) && std::string(gtk_button_get_label(GTK_BUTTON(b->data))) == stock) {
            gtk_button_clicked(GTK_BUTTON(b->data));
            clicked = true;
            break;
        }
    g_list_free(buttons);
    return clicked;
}

/* A mesh of nodes (x, y, z triples) and triangles (three node indices each), one face
 * group per entry of groups, written to path. */
inline bool write_mesh(const std::string &path, const std::vector<double> &xyz,
                       const std::vector<int> &faces, const std::vector<std::vector<int>> &groups)
{
    return write_mesh_file(path, xyz, faces, groups);
}

/* Little-endian .kvfm bytes. */
using KvfmWriter = KvfmBytes;

/* The unit square of two triangles in the z = 0 plane. */
inline const std::vector<double> kSquareNodes = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
inline const std::vector<int> kSquareFaces = {0, 1, 2, 0, 2, 3};

/* Writes the unit square (one face group) as dir/square.kmsh with a view-factor file
 * dir/square.kvfm of two patches, one per face (patch 0 sees nothing; patch 1 sees patch
 * 0 with 0.4), and loads both into the viewer. */
inline void load_square_model(const std::string &dir)
{
    ASSERT_TRUE(write_mesh(dir + "/square.kmsh", kSquareNodes, kSquareFaces, {{0, 1}}));
    const std::string kvfm =
        KvfmWriter().i32(2).i32(0).i32(1).i32(0).f64(0.4).i32(2).i32(0).i32(1).data;
    ASSERT_TRUE(write_file_bytes(dir + "/square.kvfm", kvfm));
    std::string fault;
    ASSERT_TRUE(ostrel_load_view_factors(dir + "/square.kvfm", fault)) << fault;
    ASSERT_TRUE(ostrel_load_mesh(dir + "/square.kmsh", fault)) << fault;
}

#endif
