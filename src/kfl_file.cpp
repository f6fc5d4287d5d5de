/*
 * kfl_file.cpp -- readability and writability tests by opening without blocking.
 */
#include "kfl_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

/* Opens with the given flags without blocking and tells whether a regular file is open;
 * closes it again. */
static bool opens_as_regular_file(const std::string &file_name, int flags)
{
    const int fd = open(file_name.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    struct stat st;
    const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    close(fd);
    return regular;
}

bool kfl_file_is_readable(std::string file_name)
{
    return opens_as_regular_file(file_name, O_RDONLY);
}

bool kfl_file_is_writable(std::string file_name)
{
    struct stat st;
    if (stat(file_name.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return false;
    return opens_as_regular_file(file_name, O_WRONLY | O_APPEND | O_CREAT);
}
