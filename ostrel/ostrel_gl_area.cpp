/*
 * ostrel_gl_area.cpp -- the drawing area: its GL configuration and the signal handlers
 * that forward to the view rules (ostrel_navigation.h) and the drawing (ostrel_render.h).
 */
#include <cmath>

#include <GL/gl.h>
#include <gtk/gtkgl.h>

#include "ostrel_console.h"
#include "ostrel_gl_text.h"
#include "ostrel_navigation.h"
#include "ostrel_process.h"
#include "ostrel_render.h"
#include "ostrel_ui.h"
#include "ostrel_ui_dialogs.h"

/* Makes the area's GL context current; false when it cannot. */
static bool gl_begin(GtkWidget *widget)
{
    // The context and drawable exist only while the area is realized with GL capability; without
    // either nothing is begun and every caller skips its GL work.
    GdkGLContext *context = gtk_widget_get_gl_context(widget);
    GdkGLDrawable *drawable = gtk_widget_get_gl_drawable(widget);
    return context != nullptr && drawable != nullptr &&
           gdk_gl_drawable_gl_begin(drawable, context);
}

static void gl_end(GtkWidget *widget)
{
    // Pairs each successful gl_begin; every handler calls it only after gl_begin returned true.
    gdk_gl_drawable_gl_end(gtk_widget_get_gl_drawable(widget));
}

// Applies the three angles to the process-wide display state through ostrel_set_view_matrices.
void ostrel_set_view(float rx, float ry, float rz)
{
    ostrel_set_view_matrices(ostrel_display_state(), rx, ry, rz);
}

void ostrel_redraw_gl_area()
{
    // Nothing is drawn here: the whole allocation is invalidated so GTK sends an expose event,
    // where ostrel_on_gl_expose draws. An area that does not exist yet or has no window is left
    // alone.
    GtkWidget *area = ostrel_gl_area();
    if (area == nullptr || area->window == nullptr)
        return;
    GdkRectangle whole = {0, 0, area->allocation.width, area->allocation.height};
    gdk_window_invalidate_rect(area->window, &whole, FALSE);
}

// Turns the action code returned by the navigation rules into work: a redraw request, a
// screenshot, or nothing for any other code.
static void after_input(int action)
{
    if (action == OSTREL_INPUT_REDRAW)
        ostrel_redraw_gl_area();
    else if (action == OSTREL_INPUT_SCREENSHOT)
        ostrel_take_screenshot();
}

// Connected after the default handler, so the window and its GL drawable exist when this runs. It
// copies the saved light, axes and info-box settings into the display state, sets the start view
// of 45, -45 and 0 degrees, builds the font's glyph lists and then loads "Helvetica 8" over
// whatever font the init loaded.
static void ostrel_on_gl_realize(GtkWidget *widget, gpointer)
{
    if (!gl_begin(widget))
        return;
    OSTREL_DisplayState &state = ostrel_display_state();
    const OSTREL_Properties &properties = ostrel_properties();
    state.light_on = ostrel_properties_light(properties);
    state.show_orientation_axes = ostrel_properties_orientation_axes(properties);
    state.show_global_axes = ostrel_properties_global_axes(properties);
    state.show_info_box = ostrel_properties_info_box(properties);
    ostrel_set_view(45.0f, -45.0f, 0.0f);
    ostrel_gl_font_init(state.font);
    ostrel_gl_font_load(state.font, "Helvetica 8");
    gl_end(widget);
}

// Model and glyph lists belong to the GL context, so they are deleted with it current; if it
// cannot be made current they are left.
static void ostrel_on_gl_unrealize(GtkWidget *widget, gpointer)
{
    if (!gl_begin(widget))
        return;
    ostrel_delete_model_lists();
    ostrel_gl_font_release(ostrel_display_state().font);
    gl_end(widget);
}

static gboolean ostrel_on_gl_configure(GtkWidget *widget, GdkEventConfigure *, gpointer)
{
    if (!gl_begin(widget))
        return FALSE;
    // Size changes reach ostrel_render_configure with the context current.
    ostrel_render_configure();
    gl_end(widget);
    return TRUE;
}

static gboolean ostrel_on_gl_expose(GtkWidget *widget, GdkEventExpose *, gpointer)
{
    const float w = widget->allocation.width, h = widget->allocation.height;
    // A zero-sized area draws nothing and the handler returns FALSE.
    if (w <= 0.0f || h <= 0.0f || !gl_begin(widget))
        return FALSE;
    ostrel_render_frame(w, h);
    GdkGLDrawable *drawable = gtk_widget_get_gl_drawable(widget);
    // A double-buffered drawable shows the frame by swapping; a single-buffered one was drawn on
    // screen directly and only needs glFlush.
    if (gdk_gl_drawable_is_double_buffered(drawable))
        gdk_gl_drawable_swap_buffers(drawable);
    else
        glFlush();
    gl_end(widget);
    return TRUE;
}

static gboolean ostrel_on_button_press(GtkWidget *widget, GdkEventButton *event, gpointer)
{
    const float w = widget->allocation.width, h = widget->allocation.height;
    if (w > 0.0f && h > 0.0f) {
        // The pointer position and area size go to the navigation rules, which update the drag
        // state and report what to do.
        const int action = ostrel_nav_press(ostrel_display_state(), (int)event->button,
                                           (float)event->x, (float)event->y, w, h);
        // Picking needs the GL context current; the pointer coordinates are truncated to whole
        // pixels, and a redraw follows so the new pick is shown.
        if (action == OSTREL_INPUT_PICK && gl_begin(widget)) {
            ostrel_pick_at((int)std::trunc(event->x), (int)std::trunc(event->y), w, h);
            gl_end(widget);
            ostrel_redraw_gl_area();
        }
    }
    // Taking focus on every press lets the area receive the key events the navigation rules use.
    gtk_widget_grab_focus(widget);
    return TRUE;
}

static gboolean ostrel_on_button_release(GtkWidget *widget, GdkEventButton *event, gpointer)
{
    // Releases are handled even for a zero-sized area; only the width is passed on.
    after_input(ostrel_nav_release(ostrel_display_state(), (int)event->button,
                                  (float)widget->allocation.width));
    return TRUE;
}

static gboolean ostrel_on_motion(GtkWidget *widget, GdkEventMotion *event, gpointer)
{
    const float w = widget->allocation.width, h = widget->allocation.height;
    if (w > 0.0f && h > 0.0f)
        after_input(ostrel_nav_motion(ostrel_display_state(), event->state, (float)event->x,
                                     (float)event->y, w, h));
    return TRUE;
}

static gboolean ostrel_on_key_press(GtkWidget *, GdkEventKey *event, gpointer)
{
    // Whether view factors are loaded goes along with the key, so the navigation rules can decide
    // on it.
    after_input(ostrel_nav_key(ostrel_display_state(), event->keyval,
                              ostrel_view_factors_loaded()));
    return TRUE;
}

static gboolean ostrel_on_key_release(GtkWidget *, GdkEventKey *event, gpointer)
{
    after_input(ostrel_nav_key_up(ostrel_display_state(), event->keyval));
    return TRUE;
}

static gboolean ostrel_on_gl_focus_out(GtkWidget *, GdkEventFocus *, gpointer)
{
    /* A key release that went to another window would leave the modifiers held. */
    ostrel_nav_focus_lost(ostrel_display_state());
    // FALSE lets GTK's own focus handling run as well.
    return FALSE;
}

GtkWidget *ostrel_create_gl_area()
{
    int major = 0, minor = 0;
    // The GL extension version is only printed; it does not affect the configuration chosen.
    gdk_gl_query_version(&major, &minor);
    ostrel_console_print("\nOpenGL extension version - %d.%d\n", major, minor);
    // A double-buffered RGB visual with depth is asked for first, then a single-buffered one,
    // which ostrel_on_gl_expose finishes with glFlush instead of a swap.
    GdkGLConfig *config = gdk_gl_config_new_by_mode(
        (GdkGLConfigMode)(GDK_GL_MODE_RGB | GDK_GL_MODE_DEPTH | GDK_GL_MODE_DOUBLE));
    if (config == nullptr) {
        ostrel_console_print("*** Cannot find the double-buffered visual.\n");
        ostrel_console_print("*** Trying single-buffered visual.\n");
        config = gdk_gl_config_new_by_mode((GdkGLConfigMode)(GDK_GL_MODE_RGB | GDK_GL_MODE_DEPTH));
    }
    // With neither visual no area is created and the caller gets null.
    if (config == nullptr) {
        ostrel_console_print("*** No appropriate OpenGL-capable visual found.\n");
        return nullptr;
    }
    GtkWidget *area = gtk_drawing_area_new();
    gtk_widget_set_size_request(area, 200, 200);
    gtk_widget_set_gl_capability(area, config, nullptr, TRUE, GDK_GL_RGBA_TYPE);
    g_object_unref(config);
    // Key and focus events reach a widget only when it asks for them; motion is asked for only
    // while a button is pressed.
    gtk_widget_add_events(area, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                                    GDK_BUTTON_MOTION_MASK | GDK_KEY_PRESS_MASK |
                                    GDK_KEY_RELEASE_MASK | GDK_FOCUS_CHANGE_MASK);
    g_signal_connect_after(area, "realize", G_CALLBACK(ostrel_on_gl_realize), nullptr);
    /* The lists belong to the GL context, which the area's unrealize ends: released then,
     * and not on destroy, when the area is no longer realized. */
    g_signal_connect(area, "unrealize", G_CALLBACK(ostrel_on_gl_unrealize), nullptr);
    g_signal_connect(area, "configure_event", G_CALLBACK(ostrel_on_gl_configure), nullptr);
    g_signal_connect(area, "expose_event", G_CALLBACK(ostrel_on_gl_expose), nullptr);
    g_signal_connect(area, "button_press_event", G_CALLBACK(ostrel_on_button_press), nullptr);
    g_signal_connect(area, "button_release_event", G_CALLBACK(ostrel_on_button_release), nullptr);
    g_signal_connect(area, "motion_notify_event", G_CALLBACK(ostrel_on_motion), nullptr);
    g_signal_connect(area, "key_press_event", G_CALLBACK(ostrel_on_key_press), nullptr);
    g_signal_connect(area, "key_release_event", G_CALLBACK(ostrel_on_key_release), nullptr);
    g_signal_connect(area, "focus_out_event", G_CALLBACK(ostrel_on_gl_focus_out), nullptr);
    return area;
}
