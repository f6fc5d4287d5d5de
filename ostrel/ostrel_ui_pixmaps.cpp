/*
 * ostrel_ui_pixmaps.cpp -- icon pictures from the pixmap directories.
 */
#include <cstdio>

#include "ostrel_console.h"
#include "ostrel_pixmaps.h"
#include "ostrel_ui.h"

/* A missing icon is a toolkit-style warning: the line is the one GLib's default log
 * writer would give it (prefix, process id, time; colour on a terminal), so what users
 * and their scripts see stays the same, but it goes out through the viewer's console like
 * every other text rather than through GLib's log handlers. */
static void warn_missing_pixmap(const char *name)
{
    gchar *message = g_strdup_printf("Couldn't find pixmap file: %s", name);
    const GLogField fields[] = {{"MESSAGE", message, -1}, {"PRIORITY", "4", -1}};
    gchar *line = g_log_writer_format_fields(
        G_LOG_LEVEL_WARNING, fields, G_N_ELEMENTS(fields),
        g_log_writer_supports_color(fileno(stderr)));
    ostrel_console_error("%s\n", line);
    g_free(line);
    g_free(message);
}

GtkWidget *ostrel_create_pixmap(const char *name)
{
    const std::string path = ostrel_find_pixmap_file(name);
    if (path.empty()) {
        warn_missing_pixmap(name);
        return gtk_image_new();
    }
    return gtk_image_new_from_file(path.c_str());
}

GdkPixbuf *ostrel_create_pixbuf(const char *name)
{
    const std::string path = ostrel_find_pixmap_file(name);
    if (path.empty()) {
        warn_missing_pixmap(name);
        return nullptr;
    }
    GError *error = nullptr;
    GdkPixbuf *pixbuf = gdk_pixbuf_new_from_file(path.c_str(), &error);
    if (pixbuf == nullptr) {
        ostrel_console_error("Failed to load pixbuf file: %s: %s\n", path.c_str(),
                             error != nullptr ? error->message : "unknown error");
        if (error != nullptr)
            g_error_free(error);
    }
    return pixbuf;
}
