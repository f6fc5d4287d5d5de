/*
 * ostrel_properties_dialog.cpp -- the properties dialog: data directory, display
 * switches, colours and font, edited in the shared working copy (ostrel_dialog_state.h)
 * and copied into the property set by Apply and OK.
 */
#include "ostrel_dialog_state.h"
#include "ostrel_process.h"
#include "ostrel_ui.h"
#include "ostrel_ui_dialogs.h"

/* The switch of the working copy that a check button edits. */
static bool *copy_switch(int row)
{
    // Maps a check button's row, 0 to 3, to light, global axes, orientation axes and info box, the
    // order of the labels and states in ostrel_create_properties_dialog; a row outside 0 to 3
    // falls outside the array.
    OSTREL_PropertiesCopy &copy = ostrel_properties_copy();
    bool *switches[4] = {&copy.light, &copy.global_axes, &copy.orientation_axes,
                         &copy.info_box};
    return switches[row];
}

// Fills the working copy each time the dialog is shown, so the edit handlers below write into a
// copy taken from the property set at that moment.
static void ostrel_on_properties_show(GtkWidget *, gpointer)
{
    ostrel_properties_copy_load();
}

/* A choice the property file cannot hold is refused at once, not at the next load. */
static void refuse_choice(GtkWidget *widget, const char *what, const std::string &fault)
{
    // The warning is parented to the widget's top-level window and shown without waiting, so the
    // handler returns while it is still up.
    gtk_widget_show(ostrel_create_message_dialog(gtk_widget_get_toplevel(widget),
                                                 OSTREL_MESSAGE_WARNING, what, fault));
}

static void ostrel_on_folder_chosen(GtkFileChooser *chooser, gpointer apply)
{
    gchar *folder = gtk_file_chooser_get_filename(chooser);
    /* The button tells of a new selection later, from its own sources, so the folder put
     * back after a refusal comes here too, past the block: it changes nothing. */
    if ((folder != nullptr ? folder : "") == ostrel_properties_copy().data_dir) {
        g_free(folder);
        return;
    }
    std::string fault;
    // A null selection is taken without calling the setter, which leaves the copy's folder as it
    // was; otherwise the setter decides and fills fault with the reason the warning shows.
    const bool taken = folder == nullptr || ostrel_properties_copy_set_data_dir(folder, fault);
    g_free(folder);
    if (!taken) {
        /* The button's selection goes back to the folder the copy keeps, so that it shows
         * what OK stores (the current folder is only where browsing starts), without
         * another round here. */
        const std::string &kept = ostrel_properties_copy().data_dir;
        g_signal_handlers_block_by_func(chooser, (gpointer)ostrel_on_folder_chosen, apply);
        // An empty kept folder is shown as no selection rather than passed to set_filename.
        if (kept.empty())
            gtk_file_chooser_unselect_all(chooser);
        else
            gtk_file_chooser_set_filename(chooser, kept.c_str());
        g_signal_handlers_unblock_by_func(chooser, (gpointer)ostrel_on_folder_chosen, apply);
        refuse_choice(GTK_WIDGET(chooser), "The data directory was not changed.", fault);
        return;
    }
    // Apply becomes clickable only after a change the copy accepted.
    gtk_widget_set_sensitive(GTK_WIDGET(apply), TRUE);
}

static void ostrel_on_switch_toggled(GtkToggleButton *button, gpointer apply)
{
    // The row was stored on the button when it was built, the same index copy_switch expects.
    const int row = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(button), "row"));
    *copy_switch(row) = gtk_toggle_button_get_active(button);
    gtk_widget_set_sensitive(GTK_WIDGET(apply), TRUE);
}

static void ostrel_on_colour_set(GtkColorButton *button, gpointer apply)
{
    GdkColor colour;
    gtk_color_button_get_color(button, &colour);
    OSTREL_PropertiesCopy &copy = ostrel_properties_copy();
    // Only the face back-side button carries the "back" data, so any other colour button edits the
    // background.
    int *rgb = g_object_get_data(G_OBJECT(button), "back") != nullptr ? copy.face_back
                                                                       : copy.background;
    // GdkColor components are 16-bit, the same 0 to 65535 range the property file keeps, so they
    // are stored unscaled.
    rgb[0] = colour.red;
    rgb[1] = colour.green;
    rgb[2] = colour.blue;
    gtk_widget_set_sensitive(GTK_WIDGET(apply), TRUE);
}

static void ostrel_on_font_set(GtkFontButton *button, gpointer apply)
{
    std::string fault;
    // The font name is owned by the button. On refusal the button is set back to the copy's font;
    // font_set is emitted only for the user's own choice, so putting the name back does not call
    // this handler again.
    if (!ostrel_properties_copy_set_font(gtk_font_button_get_font_name(button), fault)) {
        gtk_font_button_set_font_name(button, ostrel_properties_copy().font.c_str());
        refuse_choice(GTK_WIDGET(button), "The font was not changed.", fault);
        return;
    }
    gtk_widget_set_sensitive(GTK_WIDGET(apply), TRUE);
}

static void ostrel_on_properties_apply(GtkWidget *button, gpointer dialog)
{
    // Copies the working copy into the property set and saves it; a failed save leaves the new
    // values in use for this run, as the warning tells.
    if (!ostrel_properties_copy_apply())
        gtk_widget_show(ostrel_create_message_dialog(
            GTK_WIDGET(dialog), OSTREL_MESSAGE_WARNING, "The properties could not be saved.",
            "Can not write to the file " + ostrel_properties().file_path +
                "\nThe new values hold until the viewer ends."));
    // Redrawing shows the new switches, colours and font, which each frame reads from the property
    // set.
    gtk_widget_queue_draw(ostrel_gl_area());
    // button is the one clicked, Apply or OK; for OK the next handler destroys the dialog.
    gtk_widget_set_sensitive(button, FALSE);
}

static void destroy_dialog(GtkWidget *, gpointer dialog)
{
    // Cancel only destroys the dialog, so edits left in the working copy never reach the property
    // set.
    gtk_widget_destroy(GTK_WIDGET(dialog));
}

static GtkWidget *framed(GtkWidget *box, const char *markup)
{
    // A frame whose label is bold markup, packed into box with 5 pixels of padding and room to
    // grow; the caller adds its child.
    GtkWidget *frame = gtk_frame_new(nullptr);
    GtkWidget *label = gtk_label_new(nullptr);
    gtk_label_set_markup(GTK_LABEL(label), markup);
    gtk_frame_set_label_widget(GTK_FRAME(frame), label);
    gtk_box_pack_start(GTK_BOX(box), frame, TRUE, TRUE, 5);
    return frame;
}

static void attach_row(GtkWidget *table, GtkWidget *widget, int row, GtkTooltips *tooltips,
                       const char *tip)
{
    // Each row fills the table's single column and grows only horizontally.
    gtk_table_attach(GTK_TABLE(table), widget, 0, 1, row, row + 1,
                     (GtkAttachOptions)(GTK_EXPAND | GTK_FILL), (GtkAttachOptions)0, 0, 0);
    gtk_tooltips_set_tip(tooltips, widget, tip, nullptr);
}

static GtkWidget *colour_button(const KGL_IntegerVector &rgb)
{
    // The three components are cast to 16 bits, so values outside 0 to 65535 wrap; rgb needs at
    // least three components.
    GdkColor colour = {0, (guint16)rgb[0], (guint16)rgb[1], (guint16)rgb[2]};
    return gtk_color_button_new_with_color(&colour);
}

GtkWidget *ostrel_create_properties_dialog(GtkWidget *parent)
{
    // The widgets start from the property set itself; the working copy they edit is filled only
    // when the dialog is shown.
    const OSTREL_Properties &p = ostrel_properties();
    GtkTooltips *tooltips = gtk_tooltips_new();
    GtkWidget *dialog = gtk_dialog_new();
    gtk_window_set_title(GTK_WINDOW(dialog), "Ostrel - Properties");
    gtk_window_set_resizable(GTK_WINDOW(dialog), FALSE);
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER_ON_PARENT);
    if (parent != nullptr)
        gtk_window_set_transient_for(GTK_WINDOW(dialog), GTK_WINDOW(parent));
    GdkPixbuf *icon = ostrel_create_pixbuf("ostrel-icon.png");
    if (icon != nullptr) {
        gtk_window_set_icon(GTK_WINDOW(dialog), icon);
        g_object_unref(icon);
    }
    GtkWidget *content = GTK_DIALOG(dialog)->vbox;
    GtkWidget *folder = gtk_file_chooser_button_new("Ostrel - Select A Directory",
                                                    GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER);
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(folder), p.data_dir.c_str());
    gtk_tooltips_set_tip(tooltips, folder, "Default path to directory where models should be stored",
                         nullptr);
    gtk_container_add(GTK_CONTAINER(framed(content, "<b>Data directory</b>")), folder);

    // Seven rows in one column: the four switches in rows 0 to 3, then background, face back side
    // and font in rows 4 to 6.
    GtkWidget *table = gtk_table_new(7, 1, FALSE);
    gtk_container_add(GTK_CONTAINER(framed(content, "<b>Display options</b>")), table);
    static const char *const labels[4] = {"Light", "Global axis", "Orientation axis",
                                          "Pick information box"};
    static const char *const tips[4] = {"Toggle light on/off", "Toggle global axis on/off",
                                        "Toggle orientation axis on/off",
                                        "Toggle pick information box on/off"};
    // Same order as copy_switch, so the row stored on a button and the switch of the copy it edits
    // agree.
    const bool states[4] = {p.light, p.global_axes, p.orientation_axes, p.info_box};
    GtkWidget *checks[4];
    for (int row = 0; row < 4; row++) {
        checks[row] = gtk_check_button_new_with_label(labels[row]);
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(checks[row]), states[row]);
        g_object_set_data(G_OBJECT(checks[row]), "row", GINT_TO_POINTER(row));
        attach_row(table, checks[row], row, tooltips, tips[row]);
    }
    GtkWidget *background = colour_button(p.background);
    attach_row(table, background, 4, tooltips, "Background color");
    GtkWidget *face_back = colour_button(p.face_back);
    g_object_set_data(G_OBJECT(face_back), "back", GINT_TO_POINTER(1));
    attach_row(table, face_back, 5, tooltips, "Face back side color");
    GtkWidget *font = gtk_font_button_new_with_font(p.font.c_str());
    gtk_font_button_set_title(GTK_FONT_BUTTON(font), "Ostrel - Pick A Font");
    attach_row(table, font, 6, tooltips, "Display area font");

    GtkWidget *cancel = gtk_dialog_add_button(GTK_DIALOG(dialog), GTK_STOCK_CANCEL,
                                              GTK_RESPONSE_CANCEL);
    GtkWidget *apply = gtk_dialog_add_button(GTK_DIALOG(dialog), GTK_STOCK_APPLY,
                                             GTK_RESPONSE_APPLY);
    GtkWidget *ok = gtk_dialog_add_button(GTK_DIALOG(dialog), GTK_STOCK_OK, GTK_RESPONSE_OK);
    for (GtkWidget *button : {cancel, apply, ok})
        GTK_WIDGET_SET_FLAGS(button, GTK_CAN_DEFAULT);
    // Apply starts disabled; each accepted change enables it and applying disables it again.
    gtk_widget_set_sensitive(apply, FALSE);

    g_signal_connect(dialog, "show", G_CALLBACK(ostrel_on_properties_show), apply);
    g_signal_connect(folder, "selection_changed", G_CALLBACK(ostrel_on_folder_chosen), apply);
    for (GtkWidget *check : checks)
        g_signal_connect(check, "toggled", G_CALLBACK(ostrel_on_switch_toggled), apply);
    g_signal_connect(background, "color_set", G_CALLBACK(ostrel_on_colour_set), apply);
    g_signal_connect(face_back, "color_set", G_CALLBACK(ostrel_on_colour_set), apply);
    g_signal_connect(font, "font_set", G_CALLBACK(ostrel_on_font_set), apply);
    g_signal_connect(apply, "clicked", G_CALLBACK(ostrel_on_properties_apply), dialog);
    // Handlers run in the order connected, so OK applies the copy before the dialog is destroyed.
    g_signal_connect(ok, "clicked", G_CALLBACK(ostrel_on_properties_apply), dialog);
    g_signal_connect(ok, "clicked", G_CALLBACK(destroy_dialog), dialog);
    g_signal_connect(cancel, "clicked", G_CALLBACK(destroy_dialog), dialog);
    // Only the contents are shown; the caller shows the dialog itself, which emits show and loads
    // the working copy.
    gtk_widget_show_all(content);
    return dialog;
}
