/*
 * kfl_error.h -- the result codes of the file operations (keyword writers and readers,
 * the keyword positions finder, the whole-file read, the file removal, the data-file
 * readers) and their message texts.  0 is success; nothing here prints or throws, the
 * caller tests the code and decides what to report.
 */
#ifndef KFL_ERROR_H
#define KFL_ERROR_H

#include <string>

/* The operation ran.  It does not promise that a reader found a value. */
const int KFL_ERROR_NONE = 0;
/* Has a message text; the keyword file operations never return it. */
const int KFL_ERROR_FILE_DOES_NOT_EXIST = 1;
/* The file cannot be opened for reading. */
const int KFL_ERROR_FILE_READ = 2;
/* The file cannot be opened for writing, or could not be removed or written. */
const int KFL_ERROR_FILE_WRITE = 3;
/* A reader started at offset 0 and no word of the file equals its keyword. */
const int KFL_ERROR_FLAG_NOT_FOUND = 4;
/* A writer was given a mode other than 'w' and 'a'. */
const int KFL_ERROR_WRITE_MODE = 5;
/* A data-file reader found content that is not valid (bad count, index or value). */
const int KFL_ERROR_FILE_FORMAT = 6;

/* "KFL: ERROR: " followed by the message text of the code: "NONE", "FILE DOES NOT
 * EXIST", "FILE CAN NOT BE OPPENED FOR READING", "FILE CAN NOT BE OPPENED FOR WRITING",
 * "FLAG CAN NOT BE FOUND", "UNKNOWN WRITE MODE FLAG [use: w or a]" and "FILE CONTENT IS
 * NOT VALID" for 0 to 6, "UNDEFINED ERROR" for every other code.  Code 0 gets the prefix
 * too. */
std::string kfl_error_message(int code);

/* True for every code other than 0. */
bool kfl_is_error(int code);

#endif
