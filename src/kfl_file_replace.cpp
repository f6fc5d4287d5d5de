/*
 * kfl_file_replace.cpp -- temporary files beside a target and their rename over it.
 */
#include "kfl_file_replace.h"

#include "kfl_error.h"

#include <cerrno>
#include <cstdio>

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
