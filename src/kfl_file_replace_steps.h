/*
 * kfl_file_replace_steps.h -- the bare last step of a safe overwrite: rename the
 * temporary file over the target or remove it.  It has none of what
 * kfl_file_write_safely adds around it (the guard against signals and file-size limits,
 * the check that the temporary path still names the file made for it, the following of
 * symbolic links): only kfl_file_replace.cpp includes this header; every writer goes
 * through kfl_file_write_safely (kfl_file_replace.h).
 */
#ifndef KFL_FILE_REPLACE_STEPS_H
#define KFL_FILE_REPLACE_STEPS_H

#include <string>

/* Ends a safe overwrite: when code is 0 (KFL_ERROR_NONE) temp is renamed over target,
 * otherwise temp is removed and target stays as it was.  Returns code, or 3
 * (KFL_ERROR_FILE_WRITE) when the rename fails (errno is then the rename's). */
int kfl_file_replace_with_temp(const std::string &temp, const std::string &target, int code);

#endif
