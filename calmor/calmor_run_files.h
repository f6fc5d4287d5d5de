/*
 * calmor_run_files.h -- the files a run reads and writes, and the check that no file
 * the run writes is a file it reads in another role.  A path stands for the file the
 * writers write for it: its symbolic links followed as kfl_file_follow_links follows
 * them, also to a file not there yet.  Files are compared by identity (device and inode)
 * when they exist, else by their normalised absolute path.  The check reads nothing and
 * writes nothing; it runs once the problem file is read, before the log file is opened.
 */
#ifndef CALMOR_RUN_FILES_H
#define CALMOR_RUN_FILES_H

#include <string>

struct KFL_Solver;

/* The log file of a run whose results go to results_file: its directory, "/" when that
 * is not empty, its stem and ".klog". */
std::string calmor_log_file_name(const std::string &results_file);

/* Empty when every file the run will write (results, link, log when LOG_WRITE is set,
 * view factors and the problem file when RADIATION is set) names a file other than every
 * other file of the run (problem, mesh, results, restart file when RESTART is set, link);
 * otherwise the error line for the first clash, "the <role> file \"<path>\" is the
 * run's <role> file \"<path>\"; give each its own file" with a line end, the written
 * file first (of two written ones the later in that list).  A file that the run both reads and
 * rewrites by design meets itself without a clash: the results file (also as the restart
 * file), the link file, the view-factor file and the problem file. */
std::string calmor_run_files_clash(const KFL_Solver &solver);

#endif
