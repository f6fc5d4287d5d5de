/*
 * ostrel_main_window_test.cpp -- the main window's toolbar and its radio pair, the quit
 * button, and the message and about dialogs, on a real display.
 */
#include <cstring>

#include "ostrel_navigation.h"
#include "ostrel_ui_test_support.h"

namespace {

// Reaches the toolbar as the child of the first widget packed in the window's box; the box needs
// at least one child, and that child must be a GtkBin, or the lookup reads null.
GtkWidget *toolbar_of(GtkWidget *window)
{
    GtkWidget *box = gtk_bin_get_child(GTK_BIN(window));
    GList *children = gtk_container_get_children(GTK_CONTAINER(box));
    GtkWidget *toolbar = gtk_bin_get_child(GTK_BIN(children->data));
    g_list_free(children);
    return toolbar;
}

// Scans the toolbar items in order and returns the first tool button whose label equals label;
// items that are not tool buttons are skipped, and null comes back when none matches.
GtkToolItem *tool_button(GtkWidget *toolbar, const char *label)
{
    for (int i = 0; i < gtk_toolbar_get_n_items(GTK_TOOLBAR(toolbar)); i++) {
        GtkToolItem *item = gtk_toolbar_get_nth_item(GTK_TOOLBAR(toolbar), i);
        if (GTK_IS_TOOL_BUTTON(item) &&
            std::strcmp(gtk_tool_button_get_label(GTK_TOOL_BUTTON(item)), label) == 0)
            return item;
    }
    return nullptr;
}

/* The first descendant of widget of the type, or null. */
GtkWidget *find_child(GtkWidget *widget, GType type)
{
    // The search is depth-first and checks widget itself before its children, so a widget of the
    // type is returned as it is, and among descendants the first in container order wins.
    if (G_TYPE_CHECK_INSTANCE_TYPE(widget, type))
        return widget;
    if (!GTK_IS_CONTAINER(widget))
        return nullptr;
    GList *children = gtk_container_get_children(GTK_CONTAINER(widget));
    GtkWidget *found = nullptr;
    for (GList *c = children; c != nullptr && found == nullptr; c = c->next)
        found = find_child(GTK_WIDGET(c->data), type);
    g_list_free(children);
    return found;
}

} /* namespace */

// Each of the nine labelled buttons is looked up by label, while the count of 13 covers every
// toolbar item, including any that are not named in the list below.
TEST(OstrelMainWindow, ToolbarHoldsItsItemsAndTheRadioPairSetsPickMode)
{
    fresh_viewer();
    ASSERT_TRUE(show_main_window());
    GtkWidget *window = ostrel_main_window();
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(window)), "Ostrel");
    GtkWidget *toolbar = toolbar_of(window);
    ASSERT_TRUE(GTK_IS_TOOLBAR(toolbar));
    EXPECT_EQ(gtk_toolbar_get_n_items(GTK_TOOLBAR(toolbar)), 13);
    const char *labels[] = {"Open", "Quit", "Manipulate", "Information", "Reset view",
                            "Take a Screen-Shot", "Properties", "Help", "About"};
    for (const char *label : labels) {
        SCOPED_TRACE(label);
        GtkToolItem *item = tool_button(toolbar, label);
        ASSERT_NE(item, nullptr);
        /* Every button shows a picture drawn by the build. */
        GtkWidget *icon = gtk_tool_button_get_icon_widget(GTK_TOOL_BUTTON(item));
        ASSERT_TRUE(GTK_IS_IMAGE(icon));
        EXPECT_EQ(gtk_image_get_storage_type(GTK_IMAGE(icon)), GTK_IMAGE_PIXBUF);
    }
    // Keyboard focus is expected to be in the drawing area once the window has been shown.
    EXPECT_TRUE(GTK_WIDGET_HAS_FOCUS(ostrel_gl_area()));

    GtkToolItem *manipulate = tool_button(toolbar, "Manipulate");
    GtkToolItem *information = tool_button(toolbar, "Information");
    EXPECT_TRUE(gtk_toggle_tool_button_get_active(GTK_TOGGLE_TOOL_BUTTON(manipulate)));
    EXPECT_FALSE(ostrel_display_state().pick_mode);
    // Making Information active also turns Manipulate off, because the two are one radio group;
    // the toggle sets pick_mode.
    gtk_toggle_tool_button_set_active(GTK_TOGGLE_TOOL_BUTTON(information), TRUE);
    EXPECT_TRUE(ostrel_display_state().pick_mode);
    /* Key p changes the mode, not the buttons; the next change of the pair sets it again. */
    send_key('p');
    EXPECT_FALSE(ostrel_display_state().pick_mode);
    EXPECT_TRUE(gtk_toggle_tool_button_get_active(GTK_TOGGLE_TOOL_BUTTON(information)));
    // Making Manipulate active again clears pick_mode, even though the p key had already cleared
    // it, so the mode follows the buttons once more.
    gtk_toggle_tool_button_set_active(GTK_TOGGLE_TOOL_BUTTON(manipulate), TRUE);
    EXPECT_FALSE(ostrel_display_state().pick_mode);

    /* The Quit button asks first; Cancel leaves the viewer as it was. */
    gtk_button_clicked(GTK_BUTTON(gtk_bin_get_child(GTK_BIN(tool_button(toolbar, "Quit")))));
    // Lets the toolkit handle pending events, so that the quit dialog exists before it is looked
    // up.
    pump();
    GtkWidget *quit = find_window("Ostrel - Quit");
    ASSERT_NE(quit, nullptr);
    EXPECT_TRUE(gtk_window_get_modal(GTK_WINDOW(quit)));
    ASSERT_TRUE(click_dialog_button(quit, GTK_STOCK_CANCEL));
    pump();
    EXPECT_EQ(find_window("Ostrel - Quit"), nullptr);
    EXPECT_NE(find_window("Ostrel"), nullptr);

    /* Focus leaving the area lets go of held modifiers. */
    send_key(OSTREL_KEY_CONTROL_L, false);
    // The Control key is sent with false, and ctrl_down must still be set before focus leaves, or
    // the check below proves nothing.
    ASSERT_TRUE(ostrel_display_state().ctrl_down);
    // The zero-initialised focus-out event leaves the unused fields null; handled receives the
    // handler's return value.
    GdkEventFocus focus = {};
    focus.type = GDK_FOCUS_CHANGE;
    focus.window = ostrel_gl_area()->window;
    focus.in = FALSE;
    gboolean handled = FALSE;
    g_signal_emit_by_name(ostrel_gl_area(), "focus_out_event", &focus, &handled);
    EXPECT_FALSE(ostrel_display_state().ctrl_down);
}

TEST(OstrelMainWindow, MessageDialogsByKind)
{
    fresh_viewer();
    ASSERT_TRUE(show_main_window());
    // Kinds 0 and 7 both expect the plain "Ostrel" title and no image, so a kind other than
    // warning or error gets the plain dialog.
    struct MessageCase {
        const char *name;
        int kind;
        const char *title;
        const char *stock; /* null: no image */
        const char *message;
    };
    const MessageCase cases[] = {
        {"warning", OSTREL_MESSAGE_WARNING, "Ostrel - Warning", GTK_STOCK_DIALOG_WARNING,
         "Two\nlines"},
        {"error", OSTREL_MESSAGE_ERROR, "Ostrel - Error", GTK_STOCK_DIALOG_ERROR, "Bad"},
        {"plain message", 0, "Ostrel", nullptr, "Plain"},
        {"markup characters are shown as they are", 7, "Ostrel", nullptr, "a <b> & \"c\" </i>"},
    };
    for (const MessageCase &c : cases) {
        SCOPED_TRACE(c.name);
        GtkWidget *dialog =
            ostrel_create_message_dialog(ostrel_main_window(), c.kind, c.message, "the details");
        gtk_widget_show(dialog);
        pump();
        EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(dialog)), c.title);
        EXPECT_TRUE(gtk_window_get_modal(GTK_WINDOW(dialog)));
        EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(dialog)),
                  GTK_WINDOW(ostrel_main_window()));
        GtkWidget *content = GTK_DIALOG(dialog)->vbox;
        GList *rows = gtk_container_get_children(GTK_CONTAINER(content));
        GtkWidget *first_row = GTK_WIDGET(rows->data);
        g_list_free(rows);
        // The image is searched for only in the first row of the vbox, so an image elsewhere in
        // the dialog does not count.
        GtkWidget *image = find_child(first_row, GTK_TYPE_IMAGE);
        if (c.stock == nullptr) {
            EXPECT_EQ(image, nullptr);
        } else {
            ASSERT_NE(image, nullptr);
            gchar *stock = nullptr;
            // The stock id belongs to the image and is not freed here.
            gtk_image_get_stock(GTK_IMAGE(image), &stock, nullptr);
            EXPECT_STREQ(stock, c.stock);
        }
        GtkWidget *label = find_child(content, GTK_TYPE_LABEL);
        ASSERT_NE(label, nullptr);
        // gtk_label_get_text returns the text without markup, so equality with the raw message
        // shows that <b>, & and quotes were not taken as markup.
        EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(label)), c.message);
        GtkWidget *expander = find_child(content, GTK_TYPE_EXPANDER);
        ASSERT_NE(expander, nullptr);
        EXPECT_FALSE(gtk_expander_get_expanded(GTK_EXPANDER(expander)));
        EXPECT_STREQ(gtk_expander_get_label(GTK_EXPANDER(expander)), "Message");
        GtkWidget *text = find_child(expander, GTK_TYPE_TEXT_VIEW);
        ASSERT_NE(text, nullptr);
        GtkTextBuffer *buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(text));
        GtkTextIter start, end;
        gtk_text_buffer_get_bounds(buffer, &start, &end);
        // The text is a new copy and is freed with g_free after the comparison.
        gchar *details = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
        EXPECT_STREQ(details, "the details");
        g_free(details);
        ASSERT_TRUE(click_dialog_button(dialog, GTK_STOCK_CLOSE));
        pump();
        // A plain dialog shares the main window's title "Ostrel", so for it the check uses a title
        // no window has; for the other kinds it checks that the dialog titled c.title has gone.
        EXPECT_EQ(find_window(c.title == std::string("Ostrel") ? "no such" : c.title), nullptr);
    }
}

TEST(OstrelMainWindow, AboutDialogNamesTheProgramAndClosesOnResponse)
{
    fresh_viewer();
    ASSERT_TRUE(show_main_window());
    GtkToolItem *about_button = tool_button(toolbar_of(ostrel_main_window()), "About");
    ASSERT_NE(about_button, nullptr);
    gtk_button_clicked(GTK_BUTTON(gtk_bin_get_child(GTK_BIN(about_button))));
    pump();
    GtkWidget *about = nullptr;
    // The list is freed, but not the widgets in it; if several about dialogs exist, the last one
    // in the list is kept.
    GList *windows = gtk_window_list_toplevels();
    for (GList *w = windows; w != nullptr; w = w->next)
        if (GTK_IS_ABOUT_DIALOG(w->data))
            about = GTK_WIDGET(w->data);
    g_list_free(windows);
    ASSERT_NE(about, nullptr);
    GtkAboutDialog *dialog = GTK_ABOUT_DIALOG(about);
    EXPECT_STREQ(gtk_about_dialog_get_program_name(dialog), "Ostrel");
    EXPECT_STREQ(gtk_about_dialog_get_version(dialog), "1.1.0");
    EXPECT_STREQ(gtk_about_dialog_get_comments(dialog), "View-Factor viewer");
    EXPECT_NE(gtk_about_dialog_get_logo(dialog), nullptr);
    EXPECT_FALSE(gtk_window_get_modal(GTK_WINDOW(about)));
    /* Any response closes it. */
    g_object_ref(about);
    gtk_dialog_response(GTK_DIALOG(about), GTK_RESPONSE_DELETE_EVENT);
    pump();
    // Visibility reads false whether the dialog was hidden or destroyed.
    EXPECT_FALSE(GTK_WIDGET_VISIBLE(about));
    g_object_unref(about);
}

TEST(OstrelMainWindow, WithoutAMeshOnlyTheAxesShow)
{
    fresh_viewer();
    ASSERT_TRUE(show_main_window());
    send_key('l');
    const AreaPixels pixels = read_area();
    ASSERT_GT(pixels.width, 0);
    EXPECT_EQ(ostrel_display_state().model_list_count, 0);
    EXPECT_FALSE(ostrel_display_state().rebuild_lists);
    const OSTREL_Properties &p = ostrel_properties();
    // The properties store each channel from 0 to 65535, and expect_pixel takes 0 to 1, so 65535
    // becomes 1.0 and 32768 about 0.5.
    const double background[3] = {p.background[0] / 65535.0, p.background[1] / 65535.0,
                                  p.background[2] / 65535.0};
    const int w = pixels.width, h = pixels.height;
    // The sample points avoid the bottom-left axes; in a 640x480 area they are (635,5), (160,120),
    // (635,475) and (380,5).
    const int corners[4][2] = {{w - 5, 5}, {w / 4, h / 4}, {w - 5, h - 5}, {w / 2 + 60, 5}};
    for (const auto &c : corners)
        expect_pixel(pixels, c[0], c[1], background);
    /* The orientation axes sit in the bottom-left corner. */
    bool drawn = false;
    // Scans the 100x100 square in the bottom-left corner and stops at the first pixel whose red
    // differs from the background red by more than 10 of 255; only the red channel is compared.
    for (int y = h - 100; y < h && !drawn; y++)
        for (int x = 0; x < 100 && !drawn; x++) {
            int rgb[3];
            pixels.at(x, y, rgb);
            drawn = std::abs(rgb[0] - background[0] * 255.0) > 10.0;
        }
    EXPECT_TRUE(drawn);
}
