/*
 * calmor_run_files.cpp -- the run's files by role and the test that none is written
 * over another.
 */
#include "calmor_run_files.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include <sys/stat.h>

#include "calmor_problem_visibility.h"
#include "kfl_file_replace.h"
#include "kfl_path.h"
#include "kfl_problem.h"
#include "kfl_solver.h"

std::string calmor_log_file_name(const std::string &results_file)
{
    const std::string directory = kfl_path_directory(results_file);
    return (directory.empty() ? "" : directory + "/") + kfl_path_stem(results_file) + ".klog";
}

namespace {

/* A file of the run.  Roles of one family are one file by design (the results file
 * that a restart continues in place). */
struct RunFile {
    const char *role;
    const char *family;
    std::string path;
    bool written;
};

/* What a path names for a writer: the device and inode of an existing file, else the
 * absolute, normal form of the file the writers would make, at the end of its links
 * (a dangling link names the file it points to). */
struct Identity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    std::string path;
};

Identity identity_of(const std::string &written)
{
    Identity id;
    std::string path;
    if (!kfl_file_follow_links(written, path))
        path = written; /* a loop of links: no writer writes there */
    struct stat st;
    if (stat(path.c_str(), &st) == 0) {
        id.exists = true;
        id.device = st.st_dev;
        id.inode = st.st_ino;
        return id;
    }
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error) {
        id.path = path;
        return id;
    }
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(absolute, error);
    id.path = error ? absolute.lexically_normal().string() : canonical.string();
    return id;
}

bool same(const Identity &a, const Identity &b)
{
    if (a.exists != b.exists)
        return false;
    return a.exists ? a.device == b.device && a.inode == b.inode : a.path == b.path;
}

std::vector<RunFile> run_files(const KFL_Solver &solver)
{
    const KFL_Problem &p = solver.problem;
    const bool radiation = kfl_problem_get_radiation(p);
    std::vector<RunFile> files = {
        {"problem", "problem", kfl_problem_get_file_name(p), radiation},
        {"mesh", "mesh", solver.mesh.file_name, false},
        {"results", "results", solver.results_file, true},
    };
    if (kfl_problem_get_restart(p))
        files.push_back({"restart", "results", kfl_problem_get_restart_file(p), false});
    if (solver.link_read || solver.link_write)
        files.push_back({"link", "link", solver.link_file, solver.link_write});
    if (kfl_problem_get_log_write(p))
        files.push_back({"log", "log", calmor_log_file_name(solver.results_file), true});
    if (radiation)
        files.push_back({"view-factor", "view-factor", calmor_view_factor_path(p), true});
    return files;
}

} // namespace

std::string calmor_run_files_clash(const KFL_Solver &solver)
{
    const std::vector<RunFile> files = run_files(solver);
    std::vector<Identity> ids;
    for (const RunFile &f : files)
        ids.push_back(identity_of(f.path));
    /* Latest roles first: of two written files, the optional one is named as the
     * mistake. */
    for (size_t w = files.size(); w-- > 0;) {
        if (!files[w].written || files[w].path.empty())
            continue;
        for (size_t o = 0; o < files.size(); o++) {
            if (o == w || files[o].path.empty() ||
                std::string(files[o].family) == files[w].family || !same(ids[w], ids[o]))
                continue;
            return std::string("the ") + files[w].role + " file \"" + files[w].path +
                   "\" is the run's " + files[o].role + " file \"" + files[o].path +
                   "\"; give each its own file\n";
        }
    }
    return "";
}
