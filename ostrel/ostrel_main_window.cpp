/*
 * ostrel_main_window.cpp -- the main window: toolbar, drawing area, status bar, and the
 * toolbar's handlers.  The window and the drawing area are created once and kept for
 * the whole run.
 */
#include "ostrel_console.h"
#include "ostrel_process.h"
#include "ostrel_start_floor.h"
#include "ostrel_ui.h"
#include "ostrel_ui_dialogs.h"

// Both stay null until ostrel_create_main_window succeeds, and stay null when the GL area cannot
// be created; the accessors below return them as they are.
static GtkWidget *main_window = nullptr;
static GtkWidget *gl_area = nullptr;

GtkWidget *ostrel_main_window()
{
    return main_window;
}

GtkWidget *ostrel_gl_area()
{
    return gl_area;
}

/* Quit button (swapped: the window arrives first) and the window's delete event. */
static gboolean ostrel_on_quit_requested(GtkWidget *window)
{
    gtk_widget_show(ostrel_create_quit_dialog(window));
    return TRUE;
}

static gboolean ostrel_on_delete_event(GtkWidget *window, GdkEvent *, gpointer)
{
    // Adapts the delete-event signature to the shared quit handler.
    return ostrel_on_quit_requested(window);
}

static void ostrel_on_pick_mode_toggled(GtkToggleToolButton *manipulate, gpointer)
{
    // The two radio buttons form one group, so toggled fires on Manipulate whether it turns on or
    // off; pick mode is on exactly while Manipulate is off, that is while Information is chosen.
    ostrel_display_state().pick_mode = !gtk_toggle_tool_button_get_active(manipulate);
}

static void ostrel_on_reset_view(GtkToolButton *, gpointer)
{
    ostrel_set_view(45.0f, -45.0f, 0.0f);
    // Asks the drawing area for a repaint so the reset view is shown.
    gtk_widget_queue_draw(gl_area);
}

static void ostrel_on_about_clicked(GtkToolButton *, gpointer window)
{
    gtk_widget_show(ostrel_create_about_dialog(GTK_WIDGET(window)));
}

static void on_screenshot_clicked(GtkToolButton *, gpointer)
{
    ostrel_take_screenshot();
}

static void ostrel_on_open_clicked(GtkToolButton *, gpointer window)
{
    /* Under a limit that leaves the dialogs' threads no room, GLib would end the viewer
     * by a signal: the line instead, and the model stays. */
    if (ostrel_open_dialog_room_short()) {
        ostrel_console_error("%s", OSTREL_OPEN_DIALOG_REFUSED);
        return;
    }
    gtk_widget_show(ostrel_create_open_dialog(GTK_WIDGET(window)));
}

static void ostrel_on_properties_clicked(GtkToolButton *, gpointer window)
{
    gtk_widget_show(ostrel_create_properties_dialog(GTK_WIDGET(window)));
}

static void ostrel_on_help_clicked(GtkToolButton *, gpointer window)
{
    gtk_widget_show(ostrel_create_help_dialog(GTK_WIDGET(window)));
}

static GtkToolItem *add_button(GtkWidget *toolbar, GtkToolItem *item, const char *label,
                               const char *icon, const char *tooltip)
{
    // Without an item a plain tool button is made; a given item, such as a radio button, only gets
    // its icon and label. Position -1 appends, so the order of calls is the toolbar's order.
    if (item == nullptr)
        item = gtk_tool_button_new(ostrel_create_pixmap(icon), label);
    else {
        gtk_tool_button_set_icon_widget(GTK_TOOL_BUTTON(item), ostrel_create_pixmap(icon));
        gtk_tool_button_set_label(GTK_TOOL_BUTTON(item), label);
    }
    gtk_tool_item_set_tooltip_text(item, tooltip);
    gtk_toolbar_insert(GTK_TOOLBAR(toolbar), item, -1);
    return item;
}

static void add_image_item(GtkWidget *toolbar, const char *icon)
{
    // A non-interactive item that only holds an image.
    GtkToolItem *item = gtk_tool_item_new();
    gtk_container_add(GTK_CONTAINER(item), ostrel_create_pixmap(icon));
    gtk_toolbar_insert(GTK_TOOLBAR(toolbar), item, -1);
}

static GtkWidget *create_toolbar(GtkWidget *window)
{
    GtkWidget *toolbar = gtk_toolbar_new();
    gtk_toolbar_set_style(GTK_TOOLBAR(toolbar), GTK_TOOLBAR_ICONS);
    GtkToolItem *open = add_button(toolbar, nullptr, "Open", "ostrel-open.png", "Open");
    GtkToolItem *quit = add_button(toolbar, nullptr, "Quit", "ostrel-exit.png", "Quit");
    gtk_toolbar_insert(GTK_TOOLBAR(toolbar), gtk_separator_tool_item_new(), -1);
    // The first radio button starts the group, and the Information button joins it through
    // new_from_widget.
    GtkToolItem *manipulate = add_button(toolbar, gtk_radio_tool_button_new(nullptr),
                                         "Manipulate", "ostrel-manipulate.png", "Manipulate");
    add_button(toolbar,
               gtk_radio_tool_button_new_from_widget(GTK_RADIO_TOOL_BUTTON(manipulate)),
               "Information", "ostrel-info.png", "Information");
    // The toggled handler is connected only further down, so making Manipulate active here does
    // not run it.
    gtk_toggle_tool_button_set_active(GTK_TOGGLE_TOOL_BUTTON(manipulate), TRUE);
    GtkToolItem *reset = add_button(toolbar, nullptr, "Reset view", "ostrel-refresh.png",
                                    "Reset View");
    GtkToolItem *shot = add_button(toolbar, nullptr, "Take a Screen-Shot",
                                   "ostrel-screen_shot.png", "Take a Screen-Shot");
    GtkToolItem *properties = add_button(toolbar, nullptr, "Properties",
                                         "ostrel-properties.png", "Properties");
    // An expanding empty item pushes Help, About and the two images to the far end of the toolbar.
    GtkToolItem *spring = gtk_tool_item_new();
    gtk_container_add(GTK_CONTAINER(spring), gtk_alignment_new(0.5f, 0.5f, 1.0f, 1.0f));
    gtk_tool_item_set_expand(spring, TRUE);
    gtk_toolbar_insert(GTK_TOOLBAR(toolbar), spring, -1);
    GtkToolItem *help = add_button(toolbar, nullptr, "Help", "ostrel-help.png", "Help");
    GtkToolItem *about = add_button(toolbar, nullptr, "About", "ostrel-about.png", "About");
    add_image_item(toolbar, "ostrel-icon-32.png");
    add_image_item(toolbar, "orvix-icon-32.png");

    g_signal_connect(open, "clicked", G_CALLBACK(ostrel_on_open_clicked), window);
    // Swapped: the handler receives the window first and the button as user data.
    g_signal_connect_swapped(quit, "clicked", G_CALLBACK(ostrel_on_quit_requested), window);
    g_signal_connect(manipulate, "toggled", G_CALLBACK(ostrel_on_pick_mode_toggled), nullptr);
    g_signal_connect(reset, "clicked", G_CALLBACK(ostrel_on_reset_view), nullptr);
    g_signal_connect(shot, "clicked", G_CALLBACK(on_screenshot_clicked), window);
    g_signal_connect(properties, "clicked", G_CALLBACK(ostrel_on_properties_clicked), window);
    g_signal_connect(help, "clicked", G_CALLBACK(ostrel_on_help_clicked), window);
    g_signal_connect(about, "clicked", G_CALLBACK(ostrel_on_about_clicked), window);
    return toolbar;
}

GtkWidget *ostrel_create_main_window()
{
    // The GL area comes first: when it cannot be made, nothing else is built and both statics stay
    // null.
    GtkWidget *area = ostrel_create_gl_area();
    if (area == nullptr)
        return nullptr;
    GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    main_window = window;
    gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
    gtk_window_set_title(GTK_WINDOW(window), "Ostrel");
    GdkPixbuf *icon = ostrel_create_pixbuf("ostrel-icon.png");
    if (icon != nullptr) {
        gtk_window_set_icon(GTK_WINDOW(window), icon);
        // The window takes its own reference to the icon, so this one is dropped.
        g_object_unref(icon);
    }
    GtkWidget *box = gtk_vbox_new(FALSE, 0);
    gtk_container_add(GTK_CONTAINER(window), box);
    GtkWidget *handle = gtk_handle_box_new();
    gtk_box_pack_start(GTK_BOX(box), handle, FALSE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(handle), create_toolbar(window));
    // show_all covers only what the box holds so far; the drawing area and the status bar are
    // shown one by one, and the window itself is left for the caller to show.
    gtk_widget_show_all(box);

    gl_area = area;
    gtk_widget_show(area);
    gtk_box_pack_start(GTK_BOX(box), area, TRUE, TRUE, 0);
    // A minimum size request of 600 by 400 pixels for the drawing area.
    gtk_widget_set_size_request(area, 600, 400);
    // Lets the drawing area take the keyboard focus that it grabs at the end.
    GTK_WIDGET_SET_FLAGS(area, GTK_CAN_FOCUS);

    // The status bar is packed without expand or fill and is not kept in a static.
    GtkWidget *status = gtk_statusbar_new();
    gtk_widget_show(status);
    gtk_box_pack_start(GTK_BOX(box), status, FALSE, FALSE, 0);

    g_signal_connect(window, "delete_event", G_CALLBACK(ostrel_on_delete_event), nullptr);
    gtk_widget_grab_focus(area);
    return window;
}
