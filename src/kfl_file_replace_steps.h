/*
 * kfl_file_replace_steps.h -- the two bare steps of a safe overwrite: make the temporary
 * file beside a target, and rename it over the target or remove it.  They have none of
 * what kfl_file_write_safely adds around them (the guard against signals and file-size
 * limits, the check that the temporary path still names the file made for it, the
 * following of symbolic links): only kfl_file_replace.cpp and the tests of these steps
 * include this header; every writer goes through kfl_file_write_safely
 * (kfl_file_replace.h).
 */
#ifndef KFL_FILE_REPLACE_STEPS_H
#define KFL_FILE_REPLACE_STEPS_H

#include <string>

/* Starts a safe overwrite of target: removes the temporary files of target that dead
 * writers of this host left (only a regular file of the running user with one link,
 * named with a pid from 1 to 4194304 in plain decimal), creates a new, empty file beside
 * it (same directory, the name ".<name>.<host>.<pid>.tmp", the permissions of an
 * existing target) and returns its path in temp.  False when no such file can be
 * created; temp is then meaningless. */
bool kfl_file_create_temp_beside(const std::string &target, std::string &temp);

/* Ends a safe overwrite: when code is 0 (KFL_ERROR_NONE) temp is renamed over target,
 * otherwise temp is removed and target stays as it was.  Returns code, or 3
 * (KFL_ERROR_FILE_WRITE) when the rename fails. */
int kfl_file_replace_with_temp(const std::string &temp, const std::string &target, int code);

#endif
