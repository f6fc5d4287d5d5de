/*
 * ostrel_ui.h -- the viewer's user interface on GTK+ 2 and GtkGLExt: the run of the
 * program (start-up, toolkit, main window, main loop, the error path), the main window
 * with its toolbar, the drawing area and its signal handlers, and the about, message and
 * quit dialogs.  Everything here runs on the main thread under the GDK lock; the
 * handlers only forward to the decisions of ostrel_navigation.h and ostrel_scene.h and to
 * the drawing of ostrel_render.h.  Nothing here ends the process: ostrel_run returns the
 * exit code and main returns it.
 */
#ifndef OSTREL_UI_H
#define OSTREL_UI_H

#include <string>

#include <gtk/gtk.h>

/* The whole program: start-up (ostrel_start_up.h), the toolkit, the main window and the
 * main loop.  Returns 0 after the quit dialog ended the main loop (the exit banner
 * printed), 1 when the command line ended the program, when the display cannot be
 * opened or offers no OpenGL-capable visual, and -1 after the error dialog about an
 * unusable per-user directory was closed. */
int ostrel_run(int argc, char **argv);

/* Starts the toolkit for the normal path: thread support, locale (numbers stay in the C
 * locale), GTK+ and GtkGLExt, and the pixmap directory <install dir>/pixmaps.  False,
 * after a message, when the display cannot be opened or has no OpenGL. */
bool ostrel_ui_init(int *argc, char ***argv);

/* The main window, the drawing area (null before ostrel_create_main_window). */
GtkWidget *ostrel_main_window();
GtkWidget *ostrel_gl_area();

/* Builds the main window with its toolbar, drawing area and status bar, connects the
 * signals and gives the drawing area the focus; not shown.  Null when no OpenGL
 * configuration is available (after the messages of ostrel_create_gl_area). */
GtkWidget *ostrel_create_main_window();

/* Builds the drawing area (GL configuration, events, handlers); null after the messages
 * "*** Cannot find the double-buffered visual.", "*** Trying single-buffered visual." and
 * "*** No appropriate OpenGL-capable visual found." when no configuration exists. */
GtkWidget *ostrel_create_gl_area();

/* View preset: angles in degrees about x, y and z (ostrel_set_view_matrices). */
void ostrel_set_view(float rx, float ry, float rz);

/* Asks for a redraw of the whole drawing area. */
void ostrel_redraw_gl_area();

/* Shows the warning about a view-factor file that does not fit the mesh when a load made
 * it due (ostrel_take_mismatch_warning), with parent as its parent window. */
void ostrel_show_pending_warnings(GtkWidget *parent);

/* Message kinds of ostrel_create_message_dialog. */
const int OSTREL_MESSAGE_WARNING = 1;
const int OSTREL_MESSAGE_ERROR = 2;

/* The message dialog: title "Ostrel" (+ " - Warning" / " - Error"), the kind's image, the
 * message in bold (escaped for the markup) and the details in a collapsed expander;
 * parent may be null.  Not shown; destroys itself when closed. */
GtkWidget *ostrel_create_message_dialog(GtkWidget *parent, int kind, const std::string &message,
                                        const std::string &details);

/* The about dialog; not shown; any response destroys it. */
GtkWidget *ostrel_create_about_dialog(GtkWidget *parent);

/* The quit dialog: Cancel destroys it, Quit ends the main loop.  Not shown. */
GtkWidget *ostrel_create_quit_dialog(GtkWidget *parent);

/* An image widget of the icon file found in the pixmap directories; an empty image (and a
 * GLib warning) when the file is not found. */
GtkWidget *ostrel_create_pixmap(const char *name);

/* The picture of the icon file (a new reference), or null when it is not found (GLib
 * warning) or cannot be decoded (a line on standard error). */
GdkPixbuf *ostrel_create_pixbuf(const char *name);

#endif
