/*
 * kfl_file_replace.h -- safe overwrite of a file: the new content goes to a temporary file
 * beside the target, which is renamed over the target only when the whole write
 * succeeded.  A failed write leaves the target as it was, or absent when it was absent.
 */
#ifndef KFL_FILE_REPLACE_H
#define KFL_FILE_REPLACE_H

#include <string>

/* Starts a safe overwrite of target: creates a new, empty file beside it (same directory,
 * a name nobody uses, the permissions of an existing target) and returns its path in
 * temp.  False when no such file can be created; temp is then meaningless. */
bool kfl_file_create_temp_beside(const std::string &target, std::string &temp);

/* Ends a safe overwrite: when code is 0 (KFL_ERROR_NONE) temp is renamed over target,
 * otherwise temp is removed and target stays as it was.  Returns code, or 3
 * (KFL_ERROR_FILE_WRITE) when the rename fails. */
int kfl_file_replace_with_temp(const std::string &temp, const std::string &target, int code);

#endif
