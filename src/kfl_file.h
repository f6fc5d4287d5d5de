/*
 * kfl_file.h -- tests whether a path names a regular file that can be read or written.
 * The tests never block and never print; a directory, a FIFO or a device answers false.
 * kfl_file_read_bytes reads a whole file as it stands.  Writing a file safely (temporary
 * file, rename on success) is kfl_file_replace.h.
 */
#ifndef KFL_FILE_H
#define KFL_FILE_H

#include <string>

/* True when file_name names a regular file that opens for reading (a directory, a FIFO
 * or a device is not readable as a file).  Opens and closes the file. */
bool kfl_file_is_readable(std::string file_name);

/* True when file_name names a regular file that opens for writing in append mode, or
 * names nothing yet and can be created.  The test leaves no trace: an existing file
 * keeps its contents, and a file created to answer is removed again, so a write that
 * fails after the test leaves nothing where nothing was.  Never blocks (a FIFO answers
 * false). */
bool kfl_file_is_writable(std::string file_name);

/* Appends the bytes of the readable regular file file_name to bytes, with no line end
 * changed (so that a position in them is a stream position).  False when the file is not
 * readable or a read fails; bytes may then hold part of the file. */
bool kfl_file_read_bytes(const std::string &file_name, std::string &bytes);

#endif
