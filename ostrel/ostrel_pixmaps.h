/*
 * ostrel_pixmaps.h -- the directories in which the viewer looks up its icon files by
 * name (the pixmap directory of the installation).  Directories are searched in the
 * order they were added; nothing is read here, the user interface loads the pictures.
 */
#ifndef OSTREL_PIXMAPS_H
#define OSTREL_PIXMAPS_H

#include <string>

/* Adds a directory to the search list (an empty name counts as the root "/"). */
void ostrel_add_pixmap_directory(const std::string &dir);

/* Path of the regular file name in the first listed directory holding one; empty when
 * no directory holds it or name is empty. */
std::string ostrel_find_pixmap_file(const std::string &name);

#endif
