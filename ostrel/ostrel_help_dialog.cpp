/*
 * ostrel_help_dialog.cpp -- the help dialog: a notebook of the Icons, Keys and Mouse
 * pages.
 */
#include "ostrel_help_text.h"
#include "ostrel_pixmaps.h"
#include "ostrel_ui.h"
#include "ostrel_ui_dialogs.h"

// Handler of the Close button's "clicked" signal: the dialog comes as the user data, and
// destroying it also destroys the notebook, its pages and their text buffers.
static void destroy_dialog(GtkWidget *, gpointer dialog)
{
    gtk_widget_destroy(GTK_WIDGET(dialog));
}

/* A scrolled, read-only text view with the "font" and "small" tags. */
static GtkTextBuffer *add_page(GtkWidget *notebook, const char *label)
{
    GtkWidget *scrolled = gtk_scrolled_window_new(nullptr, nullptr);
    // The vertical scrollbar is always shown and the horizontal one only when needed; word
    // wrapping keeps long lines within the view's width.
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_AUTOMATIC,
                                   GTK_POLICY_ALWAYS);
    gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scrolled), GTK_SHADOW_ETCHED_IN);
    GtkWidget *text = gtk_text_view_new();
    gtk_text_view_set_editable(GTK_TEXT_VIEW(text), FALSE);
    gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(text), GTK_WRAP_WORD);
    gtk_text_view_set_cursor_visible(GTK_TEXT_VIEW(text), FALSE);
    gtk_container_add(GTK_CONTAINER(scrolled), text);
    gtk_notebook_append_page(GTK_NOTEBOOK(notebook), scrolled, gtk_label_new(label));
    GtkTextBuffer *buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(text));
    // Tags belong to one buffer, so each page creates its own; the "font" name must match the one
    // tag_whole_text applies.
    gtk_text_buffer_create_tag(buffer, "font", "font", "monospace", NULL);
    gtk_text_buffer_create_tag(buffer, "small", "scale", 0.8333333333333, NULL);
    return buffer;
}

// Tags only the text already in the buffer, so it must run after a page is filled.
static void tag_whole_text(GtkTextBuffer *buffer)
{
    GtkTextIter start, end;
    gtk_text_buffer_get_bounds(buffer, &start, &end);
    gtk_text_buffer_apply_tag_by_name(buffer, "font", &start, &end);
}

static void fill_icons_page(GtkTextBuffer *buffer)
{
    GtkTextIter end;
    for (const OSTREL_HelpIcon &entry : OSTREL_HELP_ICONS) {
        // The end iterator is read again on each pass because inserting text or a pixbuf
        // invalidates earlier iterators.
        gtk_text_buffer_get_end_iter(buffer, &end);
        const std::string path = ostrel_find_pixmap_file(entry.icon);
        // An empty path or a failed load leaves the entry without a picture; its text is still
        // inserted.
        GdkPixbuf *icon = path.empty() ? nullptr : gdk_pixbuf_new_from_file(path.c_str(), nullptr);
        if (icon != nullptr) {
            // Scaled to 16 x 16 whatever the source's size; the buffer holds its own reference, so
            // both pixbufs are released here.
            GdkPixbuf *small = gdk_pixbuf_scale_simple(icon, 16, 16, GDK_INTERP_BILINEAR);
            gtk_text_buffer_insert_pixbuf(buffer, &end, small);
            g_object_unref(small);
            g_object_unref(icon);
            gtk_text_buffer_get_end_iter(buffer, &end);
        }
        gtk_text_buffer_insert(buffer, &end, entry.text, -1);
    }
    tag_whole_text(buffer);
}

static void fill_text_page(GtkTextBuffer *buffer, const std::string &text)
{
    gtk_text_buffer_set_text(buffer, text.c_str(), -1);
    tag_whole_text(buffer);
}

GtkWidget *ostrel_create_help_dialog(GtkWidget *parent)
{
    GtkWidget *dialog = gtk_dialog_new();
    gtk_window_set_title(GTK_WINDOW(dialog), "Ostrel - Help");
    gtk_widget_set_size_request(dialog, 450, 250);
    // Not modal, so the main window stays usable while help is open.
    gtk_window_set_modal(GTK_WINDOW(dialog), FALSE);
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER_ON_PARENT);
    if (parent != nullptr)
        gtk_window_set_transient_for(GTK_WINDOW(dialog), GTK_WINDOW(parent));
    GdkPixbuf *window_icon = ostrel_create_pixbuf("ostrel-icon.png");
    if (window_icon != nullptr) {
        gtk_window_set_icon(GTK_WINDOW(dialog), window_icon);
        g_object_unref(window_icon);
    }
    GtkWidget *notebook = gtk_notebook_new();
    gtk_box_pack_start(GTK_BOX(GTK_DIALOG(dialog)->vbox), notebook, TRUE, TRUE, 0);
    fill_icons_page(add_page(notebook, "Icons"));
    fill_text_page(add_page(notebook, "Keys"), ostrel_help_keys_text());
    fill_text_page(add_page(notebook, "Mouse"), ostrel_help_mouse_text());
    // Clicking Close destroys the dialog through the handler connected below.
    GtkWidget *close = gtk_dialog_add_button(GTK_DIALOG(dialog), GTK_STOCK_CLOSE,
                                             GTK_RESPONSE_CLOSE);
    GTK_WIDGET_SET_FLAGS(close, GTK_CAN_DEFAULT);
    g_signal_connect(close, "clicked", G_CALLBACK(destroy_dialog), dialog);
    // Only the contents are shown; showing the dialog window itself is left to the caller.
    gtk_widget_show_all(GTK_DIALOG(dialog)->vbox);
    return dialog;
}
