/*
 * ostrel_file_system.cpp -- the viewer's file-system operations over the POSIX calls.
 */
#include "ostrel_file_system.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kfl_file.h"

bool kgl_fs_chdir(const std::string &dir)
{
    return chdir(dir.c_str()) == 0;
}

bool kgl_fs_rmdir(const std::string &dir)
{
    return rmdir(dir.c_str()) == 0;
}

bool kgl_fs_mkdir(const std::string &dir)
{
    // Mode 0777 is further reduced by the process umask.
    return mkdir(dir.c_str(), 0777) == 0;
}

bool kgl_fs_remove(const std::string &file)
{
    return unlink(file.c_str()) == 0;
}

bool kgl_fs_rename(const std::string &source, const std::string &target)
{
    // A source that kfl_file_is_readable rejects is refused before any rename is tried.
    if (!kfl_file_is_readable(source))
        return false;
    // RENAME_NOREPLACE makes the existence test and the move one system call: an existing target
    // makes it fail with EEXIST and is left alone.
    if (renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // Only EINVAL or ENOSYS, a file system or kernel without the flag, falls back to linking;
    // every other error, EEXIST included, is a plain failure.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    /* A file system without the no-replace rename: a hard link fails atomically on an
     * existing name, and the source name goes only once the target is in place. */
    if (link(source.c_str(), target.c_str()) != 0)
        return false;
    // If the old name cannot be removed, the new link is removed again so both names are as
    // before.
    if (unlink(source.c_str()) != 0) {
        unlink(target.c_str());
        return false;
    }
    return true;
}

std::string kgl_fs_current_dir()
{
    std::vector<char> buffer(4096);
    // getcwd fails with ERANGE when the buffer is too small; the buffer doubles from 4096 bytes,
    // and once it has grown past 1 MiB (the last try uses 2 MiB) the directory is given up as
    // empty.
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE || buffer.size() > (1u << 20))
            return "";
        buffer.resize(buffer.size() * 2);
    }
    return std::string(buffer.data());
}

bool kgl_fs_dir_is_writable(const std::string &dir)
{
    if (dir.empty())
        return false;
    // mkstemp replaces the six X's with a unique suffix and creates the file exclusively, so no
    // existing file is opened; it needs a writable, null-terminated copy of the name.
    std::string name = dir + "/.ostrel_probe_XXXXXX";
    std::vector<char> path(name.begin(), name.end());
    path.push_back('\0');
    const int fd = mkstemp(path.data());
    if (fd < 0)
        return false;
    close(fd);
    // Writable means both the creation and the removal succeeded.
    return unlink(path.data()) == 0;
}

std::string kgl_fs_home_dir()
{
    // HOMEDRIVE and HOMEPATH are tried first and joined with no separator between them.
    const char *drive = std::getenv("HOMEDRIVE");
    const char *path = std::getenv("HOMEPATH");
    if (drive != nullptr && path != nullptr)
        return std::string(drive) + path;
    const char *home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0')
        return home;
    const struct passwd *entry = getpwuid(getuid());
    if (entry != nullptr && entry->pw_dir != nullptr)
        return entry->pw_dir;
    return "";
}

std::string kgl_fs_size_text(const std::string &file)
{
    struct stat st;
    if (!kfl_file_is_readable(file) || stat(file.c_str(), &st) != 0)
        return "0 KB";
    const long long size = (long long)st.st_size;
    char text[64];
    // Example: 5000000 bytes gives 5000000 / 1048576 = 4 in integer division, printed "    4.0 MB"
    // since %7.1lf pads to seven characters.
    if (size < 1024)
        std::snprintf(text, sizeof text, "%4.2lf KB", (double)(size / 1024));
    else if (size < 1048576)
        std::snprintf(text, sizeof text, "%3.1lf KB", (double)(size / 1024));
    else
        std::snprintf(text, sizeof text, "%7.1lf MB", (double)(size / 1048576));
    return text;
}
