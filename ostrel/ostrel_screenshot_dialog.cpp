/*
 * ostrel_screenshot_dialog.cpp -- screen shots: the capture as an image, the image
 * writer, the save dialog with its format combo.
 */
#include <cstring>
#include <vector>

#include <gtk/gtkgl.h>

#include "kfl_file_replace.h"
#include "ostrel_gl_capture.h"
#include "ostrel_process.h"
#include "ostrel_screenshot.h"
#include "ostrel_ui.h"
#include "ostrel_ui_dialogs.h"

static void free_pixels(guchar *pixels, gpointer)
{
    // Frees the copy made with g_malloc below once the pixbuf that owns it is finalised.
    g_free(pixels);
}

GdkPixbuf *ostrel_capture_gl_area(int width, int height)
{
    GdkGLDrawable *drawable = gdk_gl_drawable_get_current();
    // Without a current drawable the capture takes the double-buffered path.
    const bool double_buffered =
        drawable == nullptr || gdk_gl_drawable_is_double_buffered(drawable);
    std::vector<unsigned char> image;
    if (!ostrel_capture_frame(width, height, double_buffered, image))
        return nullptr;
    // The pixbuf takes this copy as its own, because the vector is freed on return; free_pixels
    // releases it with the pixbuf. The row stride is width * 3: packed RGB with no alpha.
    guchar *pixels = (guchar *)g_malloc(image.size());
    std::memcpy(pixels, image.data(), image.size());
    return gdk_pixbuf_new_from_data(pixels, GDK_COLORSPACE_RGB, FALSE, 8, width, height,
                                    width * 3, free_pixels, nullptr);
}

bool ostrel_write_screenshot(GdkPixbuf *image, const std::string &file, const std::string &format,
                             std::string &fault)
{
    const OSTREL_ImageSave rule = ostrel_screenshot_save_rule(file, format);
    std::string reason;
    /* The image library writes in place: it goes to a new file that replaces the target
     * only when complete. */
    const int code = kfl_file_write_safely(rule.file, [&](const std::string &temp) {
        GError *error = nullptr;
        const gboolean saved =
            rule.best_quality
                ? gdk_pixbuf_save(image, temp.c_str(), "jpeg", &error, "quality", "100", NULL)
                : gdk_pixbuf_save(image, temp.c_str(), rule.type.c_str(), &error, NULL);
        if (!saved) {
            reason = error != nullptr ? error->message : "the image could not be written";
            if (error != nullptr)
                g_error_free(error);
            return 3;
        }
        return 0;
    });
    if (code == 0)
        return true;
    // An empty reason means the failure came from the file handling outside the lambda, so a
    // generic cause is given.
    fault = "Can not save the screen-shot to the file \"" + rule.file + "\": " +
            (reason.empty() ? std::string("the file can not be written there") : reason);
    return false;
}

void ostrel_on_screenshot_format_changed(GtkComboBox *combo, gpointer dialog)
{
    // The chooser's current file name, possibly null, is turned into its stem plus the new
    // extension. For example, "room.png" with entry 1 becomes "room.jpg".
    gchar *current = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
    const int entry = gtk_combo_box_get_active(combo);
    const std::string name =
        ostrel_screenshot_name_for_entry(current != nullptr ? current : "", entry);
    g_free(current);
    gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(dialog), name.c_str());
    // The widget name carries the chosen extension to the dialog's run, which reads it back as the
    // format. With no entry active (-1) it becomes "png".
    gtk_widget_set_name(GTK_WIDGET(dialog), ostrel_screenshot_extension(entry).c_str());
}

static void add_filter(GtkWidget *dialog, const char *name, const char *const *patterns)
{
    GtkFileFilter *filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, name);
    for (int k = 0; patterns[k] != nullptr; k++)
        gtk_file_filter_add_pattern(filter, patterns[k]);
    gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(dialog), filter);
}

static GtkWidget *create_screenshot_dialog()
{
    GtkWidget *parent = ostrel_main_window();
    GtkWidget *dialog = gtk_file_chooser_dialog_new(
        "Ostrel - Screen-Shot", parent != nullptr ? GTK_WINDOW(parent) : nullptr,
        GTK_FILE_CHOOSER_ACTION_SAVE, GTK_STOCK_CANCEL, GTK_RESPONSE_CANCEL, GTK_STOCK_SAVE,
        GTK_RESPONSE_ACCEPT, NULL);
    GdkPixbuf *icon = ostrel_create_pixbuf("velmar-icon.png");
    if (icon != nullptr) {
        gtk_window_set_icon(GTK_WINDOW(dialog), icon);
        g_object_unref(icon);
    }
    GtkFileChooser *chooser = GTK_FILE_CHOOSER(dialog);
    // Asks before replacing an existing file, so the safe write below is not the only protection
    // for a chosen name.
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    static const char *const pictures[] = {"*.bmp", "*.BMP", "*.jpg", "*.JPG", "*.jpeg",
                                           "*.JPEG", "*.png", "*.PNG", nullptr};
    static const char *const all[] = {"*", nullptr};
    add_filter(dialog, "Picture files", pictures);
    add_filter(dialog, "All files", all);
    gtk_file_chooser_set_current_folder(chooser,
                                        ostrel_properties_data_dir(ostrel_properties()).c_str());
    gtk_file_chooser_set_current_name(
        chooser, ostrel_screenshot_default_name(ostrel_mesh().title).c_str());

    GtkWidget *row = gtk_hbox_new(FALSE, 27);
    gtk_box_pack_start(GTK_BOX(row), gtk_label_new("File format:"), FALSE, FALSE, 0);
    GtkWidget *combo = gtk_combo_box_new_text();
    gtk_combo_box_append_text(GTK_COMBO_BOX(combo), "BMP");
    gtk_combo_box_append_text(GTK_COMBO_BOX(combo), "JPEG");
    gtk_combo_box_append_text(GTK_COMBO_BOX(combo), "PNG");
    // PNG is the active entry, to match the ".png" default name and the "png" widget name set
    // below.
    gtk_combo_box_set_active(GTK_COMBO_BOX(combo), 2);
    gtk_box_pack_start(GTK_BOX(row), combo, TRUE, TRUE, 0);
    gtk_widget_show_all(row);
    gtk_file_chooser_set_extra_widget(chooser, row);
    // Must be set before the dialog runs: the format is read from the widget name even when the
    // combo was never changed.
    gtk_widget_set_name(dialog, "png");
    g_signal_connect(combo, "changed", G_CALLBACK(ostrel_on_screenshot_format_changed), dialog);
    return dialog;
}

void ostrel_run_screenshot_dialog(GdkPixbuf *image)
{
    GtkWidget *dialog = create_screenshot_dialog();
    std::string fault;
    bool failed = false;
    if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
        gchar *file = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
        const std::string format = gtk_widget_get_name(dialog);
        if (file == nullptr) {
            failed = true;
            fault = "No file name was given.";
        } else {
            failed = !ostrel_write_screenshot(image, file, format, fault);
        }
        g_free(file);
    }
    // The dialog takes ownership of the image and drops its reference on every path, whether or
    // not anything was saved.
    g_object_unref(image);
    // The dialog is destroyed before the error is shown, so the error dialog is parented to the
    // main window and not to the closed chooser.
    gtk_widget_destroy(dialog);
    if (failed)
        gtk_widget_show(ostrel_create_message_dialog(
            ostrel_main_window(), OSTREL_MESSAGE_ERROR, "The screen-shot was not saved.", fault));
}

/* Makes the drawing area's GL context current; false when it cannot. */
static bool area_gl_begin(GtkWidget *area)
{
    // GL can begin only on a realized area with both a context and a drawable.
    if (area == nullptr || !GTK_WIDGET_REALIZED(area))
        return false;
    GdkGLContext *context = gtk_widget_get_gl_context(area);
    GdkGLDrawable *drawable = gtk_widget_get_gl_drawable(area);
    return context != nullptr && drawable != nullptr &&
           gdk_gl_drawable_gl_begin(drawable, context);
}

/* The whole drawing area captured, or null. */
static GdkPixbuf *capture_area(int width, int height)
{
    GtkWidget *area = ostrel_gl_area();
    if (!area_gl_begin(area))
        return nullptr;
    GdkPixbuf *image = ostrel_capture_gl_area(width, height);
    // Ends the GL section begun by area_gl_begin, even when the capture returned null.
    gdk_gl_drawable_gl_end(gtk_widget_get_gl_drawable(area));
    return image;
}

void ostrel_take_screenshot()
{
    GtkWidget *area = ostrel_gl_area();
    if (area == nullptr)
        return;
    // Captures at the area's current allocated size; ostrel_save_screenshot takes its size from
    // the caller.
    GdkPixbuf *image = capture_area(area->allocation.width, area->allocation.height);
    if (image != nullptr)
        ostrel_run_screenshot_dialog(image);
}

bool ostrel_save_screenshot(int width, int height, const std::string &file,
                            const std::string &format, std::string &fault)
{
    GdkPixbuf *image = capture_area(width, height);
    if (image == nullptr) {
        fault = "The drawing area can not be captured.";
        return false;
    }
    const bool saved = ostrel_write_screenshot(image, file, format, fault);
    // This path owns the captured image and drops it after writing, whether or not the write
    // succeeded.
    g_object_unref(image);
    return saved;
}
