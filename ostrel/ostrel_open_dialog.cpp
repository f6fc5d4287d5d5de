/*
 * ostrel_open_dialog.cpp -- the open dialog: a mesh chooser and a view-factor chooser
 * whose choices are loaded on Open.  Every handler runs its work inside
 * at_callback_boundary: no exception may cross the toolkit's C frames.
 */
#include <new>

#include "kgl_alloc.h"
#include "ostrel_dialog_state.h"
#include "ostrel_process.h"
#include "ostrel_ui.h"
#include "ostrel_ui_dialogs.h"

/* Runs a handler's work.  A std::bad_alloc that leaves it (a load that ran out of memory
 * keeps the model and says so without one; this is what is left, a text or a name the
 * system refused) ends the viewer here with the out-of-memory line, the sized one where
 * the library names the array. */
template <typename Work>
static void at_callback_boundary(Work work)
{
    try {
        work();
    } catch (const std::bad_alloc &failure) {
        kgl_out_of_memory_caught(failure);
    }
}

static void ostrel_on_open_realize(GtkWidget *, gpointer)
{
    at_callback_boundary([] { ostrel_open_dialog_realized(); });
}

/* The chooser's selected file name, empty when none is selected. */
static std::string chosen_file(GtkFileChooser *chooser)
{
    gchar *file = gtk_file_chooser_get_filename(chooser);
    const std::string name = file != nullptr ? file : "";
    g_free(file);
    return name;
}

static void ostrel_on_mesh_file_chosen(GtkFileChooser *chooser, gpointer)
{
    at_callback_boundary([chooser] { ostrel_pending_mesh_file() = chosen_file(chooser); });
}

static void ostrel_on_vfm_file_chosen(GtkFileChooser *chooser, gpointer)
{
    at_callback_boundary([chooser] { ostrel_pending_vfm_file() = chosen_file(chooser); });
}

/* Loads the choice, shows what failed and what no longer fits, and redraws. */
static void open_chosen_files(GtkWidget *dialog)
{
    std::string fault;
    const bool loaded = ostrel_open_chosen_files(fault);
    GtkWidget *parent = gtk_window_get_transient_for(GTK_WINDOW(dialog)) != nullptr
                            ? GTK_WIDGET(gtk_window_get_transient_for(GTK_WINDOW(dialog)))
                            : ostrel_main_window();
    if (!loaded)
        gtk_widget_show(ostrel_create_message_dialog(
            parent, OSTREL_MESSAGE_ERROR, "The chosen file could not be loaded.", fault));
    ostrel_show_pending_warnings(parent);
    ostrel_redraw_gl_area();
}

static void ostrel_on_open_ok(GtkWidget *, gpointer dialog)
{
    at_callback_boundary([dialog] { open_chosen_files(GTK_WIDGET(dialog)); });
}

static void destroy_dialog(GtkWidget *, gpointer dialog)
{
    gtk_widget_destroy(GTK_WIDGET(dialog));
}

/* A file chooser button preselecting file, or starting in the data directory. */
static GtkWidget *create_chooser(const std::string &file, const char *filter_name,
                                 const char *lower, const char *upper)
{
    GtkWidget *chooser = gtk_file_chooser_button_new("Select A File", GTK_FILE_CHOOSER_ACTION_OPEN);
    gtk_widget_set_size_request(chooser, 300, -1);
    if (!file.empty())
        gtk_file_chooser_set_filename(GTK_FILE_CHOOSER(chooser), file.c_str());
    else
        gtk_file_chooser_set_current_folder(
            GTK_FILE_CHOOSER(chooser), ostrel_properties_data_dir(ostrel_properties()).c_str());
    GtkFileFilter *filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, filter_name);
    gtk_file_filter_add_pattern(filter, lower);
    gtk_file_filter_add_pattern(filter, upper);
    gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser), filter);
    return chooser;
}

static GtkWidget *left_label(const char *text)
{
    GtkWidget *label = gtk_label_new(text);
    gtk_misc_set_alignment(GTK_MISC(label), 0.0f, 0.5f);
    return label;
}

GtkWidget *ostrel_create_open_dialog(GtkWidget *parent)
{
    GtkWidget *dialog = gtk_dialog_new();
    gtk_window_set_title(GTK_WINDOW(dialog), "Ostrel - Open");
    gtk_window_set_default_size(GTK_WINDOW(dialog), 400, -1);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    gtk_window_set_type_hint(GTK_WINDOW(dialog), GDK_WINDOW_TYPE_HINT_DIALOG);
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER_ON_PARENT);
    if (parent != nullptr)
        gtk_window_set_transient_for(GTK_WINDOW(dialog), GTK_WINDOW(parent));
    GdkPixbuf *icon = ostrel_create_pixbuf("ostrel-icon.png");
    if (icon != nullptr) {
        gtk_window_set_icon(GTK_WINDOW(dialog), icon);
        g_object_unref(icon);
    }
    GtkWidget *table = gtk_table_new(2, 2, FALSE);
    gtk_container_set_border_width(GTK_CONTAINER(table), 5);
    gtk_table_set_row_spacings(GTK_TABLE(table), 5);
    gtk_table_set_col_spacings(GTK_TABLE(table), 5);
    gtk_box_pack_start(GTK_BOX(GTK_DIALOG(dialog)->vbox), table, TRUE, TRUE, 0);
    GtkWidget *mesh = create_chooser(ostrel_mesh().file_name, "Mesh files", "*.kmsh", "*.KMSH");
    GtkWidget *vfm = create_chooser(ostrel_vfm_file(), "View-Factor files", "*.kvfm", "*.KVFM");
    gtk_table_attach(GTK_TABLE(table), left_label("Mesh file:"), 0, 1, 0, 1, GTK_FILL,
                     GTK_FILL, 0, 0);
    gtk_table_attach(GTK_TABLE(table), mesh, 1, 2, 0, 1,
                     (GtkAttachOptions)(GTK_EXPAND | GTK_FILL), GTK_FILL, 0, 0);
    gtk_table_attach(GTK_TABLE(table), left_label("View-Factor file:"), 0, 1, 1, 2, GTK_FILL,
                     GTK_FILL, 0, 0);
    gtk_table_attach(GTK_TABLE(table), vfm, 1, 2, 1, 2, GTK_FILL, GTK_FILL, 0, 0);

    GtkWidget *cancel = gtk_dialog_add_button(GTK_DIALOG(dialog), GTK_STOCK_CANCEL,
                                              GTK_RESPONSE_CANCEL);
    GTK_WIDGET_SET_FLAGS(cancel, GTK_CAN_DEFAULT);
    GtkWidget *open = gtk_dialog_add_button(GTK_DIALOG(dialog), GTK_STOCK_OPEN, 0);
    GTK_WIDGET_SET_FLAGS(open, GTK_CAN_DEFAULT);
    g_signal_connect(dialog, "realize", G_CALLBACK(ostrel_on_open_realize), nullptr);
    g_signal_connect(mesh, "selection_changed", G_CALLBACK(ostrel_on_mesh_file_chosen), nullptr);
    g_signal_connect(vfm, "selection_changed", G_CALLBACK(ostrel_on_vfm_file_chosen), nullptr);
    g_signal_connect(cancel, "clicked", G_CALLBACK(destroy_dialog), dialog);
    g_signal_connect(open, "clicked", G_CALLBACK(ostrel_on_open_ok), dialog);
    g_signal_connect(open, "clicked", G_CALLBACK(destroy_dialog), dialog);
    gtk_widget_show_all(GTK_DIALOG(dialog)->vbox);
    return dialog;
}
