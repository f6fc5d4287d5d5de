/*
 * ostrel_file_system.h -- the file-system operations of the viewer: the user's home
 * directory, the current directory, making, changing and removing directories, removing
 * and renaming files, the writability probe of a directory and a short size text.
 * Every operation takes plain paths ("/" separates), returns a boolean or a string and
 * prints nothing.  The rename never replaces an existing file and the probe never touches
 * a file of the user's.
 */
#ifndef OSTREL_FILE_SYSTEM_H
#define OSTREL_FILE_SYSTEM_H

#include <string>

/* True when the process's current directory was changed to dir. */
bool kgl_fs_chdir(const std::string &dir);

/* True when the (empty) directory dir was removed. */
bool kgl_fs_rmdir(const std::string &dir);

/* True when the directory dir was created; one level only, the parent must exist. */
bool kgl_fs_mkdir(const std::string &dir);

/* True when the file was removed (never a directory). */
bool kgl_fs_remove(const std::string &file);

/* Moves the readable file source to the name target.  False when source is not a
 * readable file, when anything of the name target exists (it is never replaced: the
 * test and the move are one atomic step) or when the move fails; both names then stay as
 * they were. */
bool kgl_fs_rename(const std::string &source, const std::string &target);

/* The process's current directory as the system reports it; empty when it cannot be
 * told. */
std::string kgl_fs_current_dir();

/* True when a file can be created in dir and removed again.  The probe file has a fresh
 * unique name, so no file of the user's is created over or removed.  False, creating
 * nothing, for a directory that does not exist and for the empty path. */
bool kgl_fs_dir_is_writable(const std::string &dir);

/* The user's home directory: HOMEDRIVE followed by HOMEPATH when both are set, else
 * HOME when it is set and not empty, else the home directory of the process's user in
 * the password database; empty when none of them gives one. */
std::string kgl_fs_home_dir();

/* A short text for the size s in bytes of the file: "0 KB" when it is not a readable
 * file; below 1024 bytes "%4.2lf KB" of s / 1024 in whole numbers (so "0.00 KB"); below
 * 1048576 "%3.1lf KB" of s / 1024; else "%7.1lf MB" of s / 1048576.  The quotients are
 * integer quotients (rounded toward zero); sizes of 2 GiB and more are counted in 64
 * bits. */
std::string kgl_fs_size_text(const std::string &file);

#endif
