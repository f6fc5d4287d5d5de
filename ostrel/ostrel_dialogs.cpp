/*
 * ostrel_dialogs.cpp -- the message, about and quit dialogs.  Each is built on request
 * and destroys itself when closed.
 */
#include "ostrel_scene.h"
#include "ostrel_ui.h"
#include "ostrel_version.h"

/* Gives window the icon file's picture when it is found. */
static void set_icon(GtkWidget *window, const char *name)
{
    GdkPixbuf *icon = ostrel_create_pixbuf(name);
    if (icon != nullptr) {
        gtk_window_set_icon(GTK_WINDOW(window), icon);
        g_object_unref(icon);
    }
}

// Clicked handler for a button whose user data is the dialog to destroy, so one handler serves
// both the message dialog's Close and the quit dialog's Cancel.
static void destroy_dialog(GtkWidget *, gpointer dialog)
{
    gtk_widget_destroy(GTK_WIDGET(dialog));
}

GtkWidget *ostrel_create_message_dialog(GtkWidget *parent, int kind, const std::string &message,
                                        const std::string &details)
{
    // Warning and error kinds get their own title; any other kind value, unknown ones included,
    // falls back to the plain program name.
    const char *title = kind == OSTREL_MESSAGE_WARNING ? "Ostrel - Warning"
                        : kind == OSTREL_MESSAGE_ERROR ? "Ostrel - Error"
                                                       : "Ostrel";
    GtkWidget *dialog = gtk_dialog_new();
    gtk_window_set_title(GTK_WINDOW(dialog), title);
    gtk_window_set_resizable(GTK_WINDOW(dialog), FALSE);
    if (parent != nullptr)
        gtk_window_set_transient_for(GTK_WINDOW(dialog), GTK_WINDOW(parent));
    gtk_window_set_type_hint(GTK_WINDOW(dialog), GDK_WINDOW_TYPE_HINT_DIALOG);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER_ON_PARENT);
    set_icon(dialog, "ostrel-icon.png");
    // GTK_DIALOG(dialog)->vbox is the dialog's content area; the message row and the details
    // expander below are both packed into it, one above the other.
    GtkWidget *content = GTK_DIALOG(dialog)->vbox;

    GtkWidget *row = gtk_hbox_new(FALSE, 5);
    gtk_container_set_border_width(GTK_CONTAINER(row), 5);
    gtk_box_pack_start(GTK_BOX(content), row, FALSE, TRUE, 0);
    // Only warnings and errors show a stock icon beside the message; other kinds show the text
    // alone.
    if (kind == OSTREL_MESSAGE_WARNING || kind == OSTREL_MESSAGE_ERROR) {
        GtkWidget *image = gtk_image_new_from_stock(
            kind == OSTREL_MESSAGE_WARNING ? GTK_STOCK_DIALOG_WARNING : GTK_STOCK_DIALOG_ERROR,
            GTK_ICON_SIZE_DIALOG);
        gtk_box_pack_start(GTK_BOX(row), image, FALSE, FALSE, 0);
    }
    /* The message is plain text: escaped before it goes into the markup. */
    gchar *escaped = g_markup_escape_text(message.c_str(), -1);
    // Example: the message "a < b" becomes "<b>a &lt; b</b>", so characters of the message can
    // never open tags of their own.
    gchar *markup = g_strconcat("<b>", escaped, "</b>", nullptr);
    GtkWidget *label = gtk_label_new(nullptr);
    gtk_label_set_markup(GTK_LABEL(label), markup);
    // Both strings are freed once the label has parsed the markup.
    g_free(markup);
    g_free(escaped);
    gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
    // The 200-pixel width request gives the wrapping label a width to wrap at; without it a long
    // message would widen the dialog instead.
    gtk_widget_set_size_request(label, 200, -1);
    gtk_box_pack_start(GTK_BOX(row), label, TRUE, TRUE, 0);

    // The details sit in a collapsed expander, so only the bold message shows until the user opens
    // it.
    GtkWidget *expander = gtk_expander_new("Message");
    gtk_expander_set_expanded(GTK_EXPANDER(expander), FALSE);
    gtk_expander_set_spacing(GTK_EXPANDER(expander), 5);
    gtk_container_set_border_width(GTK_CONTAINER(expander), 5);
    gtk_box_pack_start(GTK_BOX(content), expander, TRUE, TRUE, 0);
    GtkWidget *scrolled = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_AUTOMATIC,
                                   GTK_POLICY_AUTOMATIC);
    gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scrolled), GTK_SHADOW_IN);
    gtk_container_add(GTK_CONTAINER(expander), scrolled);
    GtkWidget *text = gtk_text_view_new();
    gtk_text_view_set_editable(GTK_TEXT_VIEW(text), FALSE);
    gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(text), GTK_WRAP_WORD);
    gtk_text_view_set_cursor_visible(GTK_TEXT_VIEW(text), FALSE);
    // The details go in as plain text, not markup; the view is read-only and hides its cursor.
    gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(text)), details.c_str(), -1);
    gtk_container_add(GTK_CONTAINER(scrolled), text);

    GtkWidget *close = gtk_dialog_add_button(GTK_DIALOG(dialog), GTK_STOCK_CLOSE,
                                             GTK_RESPONSE_CLOSE);
    // Clicking Close destroys the dialog directly through destroy_dialog, not through a response
    // handler.
    GTK_WIDGET_SET_FLAGS(close, GTK_CAN_DEFAULT);
    g_signal_connect(close, "clicked", G_CALLBACK(destroy_dialog), dialog);
    // Only the content area is shown here; the caller still has to show the returned dialog, as
    // ostrel_show_pending_warnings does.
    gtk_widget_show_all(content);
    return dialog;
}

// Any response of the about dialog, its own close button or closing the window, ends in its
// destruction.
static void destroy_on_response(GtkDialog *dialog, gint, gpointer)
{
    gtk_widget_destroy(GTK_WIDGET(dialog));
}

GtkWidget *ostrel_create_about_dialog(GtkWidget *parent)
{
    GtkWidget *dialog = gtk_about_dialog_new();
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER_ON_PARENT);
    if (parent != nullptr)
        gtk_window_set_transient_for(GTK_WINDOW(dialog), GTK_WINDOW(parent));
    // Unlike the message and quit dialogs it is not modal, so the main window stays usable while
    // it is open.
    gtk_window_set_modal(GTK_WINDOW(dialog), FALSE);
    set_icon(dialog, "ostrel-icon-32.png");
    GtkAboutDialog *about = GTK_ABOUT_DIALOG(dialog);
    gtk_about_dialog_set_program_name(about, "Ostrel");
    gtk_about_dialog_set_version(about, OSTREL_VERSION);
    gtk_about_dialog_set_comments(about, "View-Factor viewer");
    gtk_about_dialog_set_website(about, "https://www.orvix.example/");
    gtk_about_dialog_set_website_label(about, "Orvix web site");
    GdkPixbuf *logo = ostrel_create_pixbuf("ostrel-logo.png");
    // The logo file may be missing, and then a null logo is passed; the reference is dropped only
    // when a pixbuf exists.
    gtk_about_dialog_set_logo(about, logo);
    if (logo != nullptr)
        g_object_unref(logo);
    g_signal_connect(dialog, "response", G_CALLBACK(destroy_on_response), nullptr);
    return dialog;
}

// Clicked handler of the quit button: it leaves the GTK main loop and does not destroy the dialog.
static void quit_main_loop(GtkWidget *, gpointer)
{
    gtk_main_quit();
}

GtkWidget *ostrel_create_quit_dialog(GtkWidget *parent)
{
    GtkWidget *dialog = gtk_dialog_new();
    gtk_window_set_title(GTK_WINDOW(dialog), "Ostrel - Quit");
    gtk_window_set_resizable(GTK_WINDOW(dialog), FALSE);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    gtk_window_set_type_hint(GTK_WINDOW(dialog), GDK_WINDOW_TYPE_HINT_DIALOG);
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER_ON_PARENT);
    if (parent != nullptr)
        gtk_window_set_transient_for(GTK_WINDOW(dialog), GTK_WINDOW(parent));
    set_icon(dialog, "ostrel-icon.png");
    GtkWidget *row = gtk_hbox_new(FALSE, 0);
    gtk_box_pack_start(GTK_BOX(GTK_DIALOG(dialog)->vbox), row, TRUE, TRUE, 0);
    GtkWidget *image = gtk_image_new_from_stock(GTK_STOCK_DIALOG_QUESTION, GTK_ICON_SIZE_DIALOG);
    gtk_box_pack_start(GTK_BOX(row), image, TRUE, TRUE, 5);
    GtkWidget *label = gtk_label_new(nullptr);
    gtk_label_set_markup(GTK_LABEL(label), "Are you sure you want to quit?");
    gtk_box_pack_start(GTK_BOX(row), label, FALSE, FALSE, 5);
    // Edge layout puts Cancel and Quit at opposite ends of the button row.
    gtk_button_box_set_layout(GTK_BUTTON_BOX(GTK_DIALOG(dialog)->action_area),
                              GTK_BUTTONBOX_EDGE);
    GtkWidget *cancel = gtk_dialog_add_button(GTK_DIALOG(dialog), GTK_STOCK_CANCEL,
                                              GTK_RESPONSE_CANCEL);
    GTK_WIDGET_SET_FLAGS(cancel, GTK_CAN_DEFAULT);
    // Cancel destroys the dialog and nothing more; the program keeps running.
    g_signal_connect(cancel, "clicked", G_CALLBACK(destroy_dialog), dialog);
    // Quit has response id 0; its work is done entirely in its clicked handler, not by any
    // response handler here.
    GtkWidget *quit = gtk_dialog_add_button(GTK_DIALOG(dialog), GTK_STOCK_QUIT, 0);
    GTK_WIDGET_SET_FLAGS(quit, GTK_CAN_DEFAULT);
    g_signal_connect(quit, "clicked", G_CALLBACK(quit_main_loop), nullptr);
    // As with the message dialog, the caller shows the returned window.
    gtk_widget_show_all(GTK_DIALOG(dialog)->vbox);
    return dialog;
}

void ostrel_show_pending_warnings(GtkWidget *parent)
{
    std::string text, details;
    // When ostrel_take_mismatch_warning reports nothing, no dialog is created.
    if (!ostrel_take_mismatch_warning(text, details))
        return;
    // The dialog is shown at once and destroys itself through its Close button, so no pointer to
    // it is kept.
    gtk_widget_show(ostrel_create_message_dialog(parent, OSTREL_MESSAGE_WARNING, text, details));
}
