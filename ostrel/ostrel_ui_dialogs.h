/*
 * ostrel_ui_dialogs.h -- the toolbar's further dialogs on GTK+ 2: open, help and
 * properties, and the screen shot (capture of the drawing area, the save dialog, the
 * image writer).  Each dialog is built on
 * request and destroys itself when closed; the handlers run on the main thread under
 * the GDK lock and forward to the rules of the core (ostrel_screenshot.h,
 * ostrel_dialog_state.h, ostrel_help_text.h).
 */
#ifndef OSTREL_UI_DIALOGS_H
#define OSTREL_UI_DIALOGS_H

#include <string>

#include <gtk/gtk.h>

/* The open dialog ("Ostrel - Open", modal): a mesh chooser and a view-factor chooser
 * preselecting the current files (or starting in the data directory); Open loads the
 * chosen files (ostrel_open_chosen_files), reports a file that failed in an error dialog
 * and a mismatch in the warning, redraws the drawing area and closes.  Not shown. */
GtkWidget *ostrel_create_open_dialog(GtkWidget *parent);

/* The help dialog ("Ostrel - Help", not modal): the Icons, Keys and Mouse pages.  Not
 * shown; Close destroys it. */
GtkWidget *ostrel_create_help_dialog(GtkWidget *parent);

/* The properties dialog ("Ostrel - Properties", not modal): data directory, the four
 * display switches, background and face back-side colours, font.  Showing it loads the
 * shared working copy; edits make Apply sensitive; Apply and OK copy the working copy into
 * the property set, save the property file (a failed save is warned of in a dialog),
 * redraw the drawing area and make the clicked button insensitive; OK and Cancel destroy
 * it.  Not shown. */
GtkWidget *ostrel_create_properties_dialog(GtkWidget *parent);

/* A fresh frame of the drawing area as a new RGB image of width x height pixels (no
 * alpha, 8 bits a sample, row stride width x 3, top row first; the image owns its
 * pixels).  Needs the drawing area's GL context current; null for a size that is not
 * positive. */
GdkPixbuf *ostrel_capture_gl_area(int width, int height);

/* Writes image by the saving rule of format (ostrel_screenshot_save_rule) through a new
 * file beside the target that is renamed over it only when the whole image was written,
 * so a failed save leaves an existing file as it was.  True when written; false with the
 * reason in fault. */
bool ostrel_write_screenshot(GdkPixbuf *image, const std::string &file, const std::string &format,
                             std::string &fault);

/* The modal screen-shot dialog for image: a save chooser ("Ostrel - Screen-Shot") starting
 * in the data directory with the name proposed for the mesh, the picture filters and the
 * format combo (BMP, JPEG, PNG; PNG active).  On Save the image is written
 * (ostrel_write_screenshot); a failure is shown in an error dialog with the reason.
 * Releases image and destroys the chooser whatever the response. */
void ostrel_run_screenshot_dialog(GdkPixbuf *image);

/* "changed" handler of the format combo: the chooser's name gets the entry's extension
 * (ostrel_screenshot_name_for_entry) and the dialog's widget name becomes that
 * extension. */
void ostrel_on_screenshot_format_changed(GtkComboBox *combo, gpointer dialog);

/* Captures the whole drawing area and runs the screen-shot dialog: the key s and the
 * toolbar's Screen-Shot button.  Nothing when the area has no GL context. */
void ostrel_take_screenshot();

/* Captures the whole drawing area and writes it under file by format without a dialog.
 * True when written; false with the reason in fault. */
bool ostrel_save_screenshot(int width, int height, const std::string &file,
                            const std::string &format, std::string &fault);

#endif
