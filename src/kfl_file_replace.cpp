/*
 * kfl_file_replace.cpp -- temporary files beside a target and their rename over it.
 */
#include "kfl_file_replace.h"

#include "kfl_error.h"

#include <cerrno>
#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool kfl_file_create_temp_beside(const std::string &target, std::string &temp)
{
    for (int attempt = 0; attempt < 100; attempt++) {
        temp = target + ".tmp" + std::to_string((long)getpid()) + "_" + std::to_string(attempt);
        const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
        if (fd >= 0) {
            struct stat st;
            if (stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode))
                (void)fchmod(fd, st.st_mode & 07777);
            close(fd);
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

int kfl_file_replace_with_temp(const std::string &temp, const std::string &target, int code)
{
    if (code == KFL_ERROR_NONE && std::rename(temp.c_str(), target.c_str()) != 0)
        code = KFL_ERROR_FILE_WRITE;
    if (code != KFL_ERROR_NONE)
        std::remove(temp.c_str());
    return code;
}

/* The file target names once its symbolic links are followed, in final; a relative link
 * is taken from the directory of the link.  False for a loop or chain of links too long
 * to be meant. */
static bool follow_links(const std::string &target, std::string &final)
{
    std::string path = target;
    for (int hops = 0; hops < 40; hops++) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            final = path;
            return true;
        }
        std::vector<char> buffer((size_t)st.st_size + 256);
        const ssize_t length = readlink(path.c_str(), buffer.data(), buffer.size());
        if (length < 0 || (size_t)length >= buffer.size())
            return false;
        const std::string link(buffer.data(), (size_t)length);
        /* The file system separates with "/" alone: a backslash is part of a name here. */
        const size_t slash = path.rfind('/');
        if ((!link.empty() && link[0] == '/') || slash == std::string::npos)
            path = link;
        else
            path = path.substr(0, slash + 1) + link;
    }
    return false;
}

/* True when a file at path may be replaced: none is there, or a regular file the
 * process may write. */
static bool may_replace(const std::string &path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return errno == ENOENT;
    return S_ISREG(st.st_mode) && access(path.c_str(), W_OK) == 0;
}

int kfl_file_write_safely(const std::string &target,
                          const std::function<int(const std::string &file)> &write)
{
    std::string file, temp;
    if (target.empty() || !follow_links(target, file) || !may_replace(file))
        return KFL_ERROR_FILE_WRITE;
    if (!kfl_file_create_temp_beside(file, temp))
        return KFL_ERROR_FILE_WRITE;
    return kfl_file_replace_with_temp(temp, file, write(temp));
}
