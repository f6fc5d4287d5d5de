/*
 * ostrel_ui_pixmaps.cpp -- icon pictures from the pixmap directories.
 */
#include <cstdio>

#include "ostrel_pixmaps.h"
#include "ostrel_ui.h"

GtkWidget *ostrel_create_pixmap(const char *name)
{
    const std::string path = ostrel_find_pixmap_file(name);
    if (path.empty()) {
        g_warning("Couldn't find pixmap file: %s", name);
        return gtk_image_new();
    }
    return gtk_image_new_from_file(path.c_str());
}

GdkPixbuf *ostrel_create_pixbuf(const char *name)
{
    const std::string path = ostrel_find_pixmap_file(name);
    if (path.empty()) {
        g_warning("Couldn't find pixmap file: %s", name);
        return nullptr;
    }
    GError *error = nullptr;
    GdkPixbuf *pixbuf = gdk_pixbuf_new_from_file(path.c_str(), &error);
    if (pixbuf == nullptr) {
        std::fprintf(stderr, "Failed to load pixbuf file: %s: %s\n", path.c_str(),
                     error != nullptr ? error->message : "unknown error");
        if (error != nullptr)
            g_error_free(error);
    }
    return pixbuf;
}
