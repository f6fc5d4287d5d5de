/*
 * kfl_file_replace.h -- safe overwrite of a file: the new content goes to a temporary file
 * beside the target, which is renamed over the target only when the whole write
 * succeeded.  A failed write leaves the target as it was, or absent when it was absent;
 * nothing is ever written in place.  A target reached through symbolic links is the file
 * at the end of the links: that file is replaced and the links stay.  Every data-file
 * writer goes through kfl_file_write_safely; its bare last step (the rename or removal
 * of the temporary file) is in kfl_file_replace_steps.h.
 * The temporary file is ".<name>.<host>.<pid>.tmp" beside the file <name>; where that
 * would not fit the file system's longest name (with a pid of 7 digits), <name> is cut
 * and "~" and 16 hexadecimal digits of its hash follow, so that a temporary name fits
 * whenever the file's own name does.  A writer killed outright leaves it behind; the
 * next write of the same file removes it when it was written on this host by a process
 * that no longer runs and is still a regular file of the running user with one name.
 * While a write runs, SIGINT, SIGTERM and SIGHUP remove its temporary file before they
 * take their usual effect (a signal the process ignores stays ignored), and a file-size
 * limit fails the write instead of ending the process.  However the write ends, by an
 * exception from the writer too, the temporary file is gone or renamed, closed, and the
 * signal dispositions are those from before.
 */
#ifndef KFL_FILE_REPLACE_H
#define KFL_FILE_REPLACE_H

#include <cstdio>
#include <functional>
#include <string>

/* Opens the new, empty temporary file that kfl_file_write_safely hands its writer, for
 * writing in binary from its start; null when it cannot be opened.  Unlike fopen's "wb"
 * it does not truncate: a truncation makes some file systems write the whole file out
 * when it is closed, so that a large file's close waits for the disk.  Only for that
 * temporary file (a file with content would keep its tail). */
FILE *kfl_file_open_fresh(const std::string &temp);

/* The file target names once its symbolic links are followed, also to a file that does
 * not exist yet, in final: the file kfl_file_write_safely writes for target.  A relative
 * link is taken from the directory of the link.  False for a loop or chain of links too
 * long to be meant. */
bool kfl_file_follow_links(const std::string &target, std::string &final);

/* Writes target safely: write is called once with the path of a new temporary file
 * beside the file target names (following symbolic links to the file they end at) and
 * writes the whole content there, returning 0 (KFL_ERROR_NONE) or a failure code; on 0
 * the temporary file is renamed over that file, otherwise it is removed.  Returns 0, the
 * code of write, or 3 (KFL_ERROR_FILE_WRITE) when the target is not a regular file, is
 * a file the process may not write, sits behind a loop of links, when no temporary file
 * can be made beside it (write is then not called), when the temporary path no longer
 * names the file created for it (removed, or made again by a writer that opened it by
 * name) or the rename fails.  On every failure the target is as it was (absent when it
 * was absent) and no file is left behind at the temporary path, also when write throws
 * (the exception then leaves this function). */
int kfl_file_write_safely(const std::string &target,
                          const std::function<int(const std::string &file)> &write);

/* The system's reason (an errno value, for strerror) why the calling thread's last
 * kfl_file_write_safely failed: the file system refused a name, a permission, the disk
 * was full...; 0 when that write succeeded or failed for a reason of the program's own
 * (a writer's code with no error from the system, a target that is no regular file, a
 * temporary path taken over). */
int kfl_file_write_errno();

/* For tests: hook, when not null, is called with the path of each temporary file the
 * moment it has been created (with the target's permissions), before the writer is
 * called; null (the start) calls nothing.  An exception from it leaves
 * kfl_file_write_safely as one from the writer does. */
void kfl_file_replace_set_create_hook(void (*hook)(const std::string &temp));

#endif
