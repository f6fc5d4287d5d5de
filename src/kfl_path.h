/*
 * kfl_path.h -- the pieces of a file path: directory, basename, stem and extension.  Paths
 * accept "/" and the backslash as directory separators; the extension is taken from the
 * file name only.  Nothing here touches the file system.
 */
#ifndef KFL_PATH_H
#define KFL_PATH_H

#include <string>

/* The text after the last "/" or backslash; the whole path when it has neither. */
std::string kfl_path_basename(std::string path);

/* The basename cut before its last "."; the whole basename when it has no ".". */
std::string kfl_path_stem(std::string path);

/* The text of the basename after its last ".", without the "."; empty when the basename
 * has no "." (a dot in a directory name is no extension). */
std::string kfl_path_extension(std::string path);

/* The text before the last "/" or backslash, without it; empty when the path has
 * neither.  A path whose only separator is a leading "/" gives "/", the root. */
std::string kfl_path_directory(std::string path);

#endif
