/*
 * kfl_file.h -- tests whether a path names a regular file that can be read or written.
 * The tests never block and never print; a directory, a FIFO or a device answers false.
 * Writing a file safely (temporary file, rename on success) is kfl_file_replace.h.
 */
#ifndef KFL_FILE_H
#define KFL_FILE_H

#include <string>

/* True when file_name names a regular file that opens for reading (a directory, a FIFO
 * or a device is not readable as a file).  Opens and closes the file. */
bool kfl_file_is_readable(std::string file_name);

/* True when file_name names a regular file that opens for writing in append mode, or
 * names nothing yet and can be created: the test then leaves an empty file behind.  An
 * existing file keeps its contents.  Never blocks (a FIFO answers false). */
bool kfl_file_is_writable(std::string file_name);

#endif
