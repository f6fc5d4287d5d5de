/*
 * kfl_file.cpp -- readability and writability tests by opening without blocking, and the
 * whole-file byte read.
 */
#include "kfl_file.h"

#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kgl_alloc.h"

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
    if (stat(file_name.c_str(), &st) == 0)
        return S_ISREG(st.st_mode) && opens_as_regular_file(file_name, O_WRONLY | O_APPEND);
    /* Nothing there yet: create it exclusively to learn whether it can be created, then
     * remove it again, so a write that fails afterwards leaves no file behind.  A
     * dangling symbolic link fails the exclusive create and answers false. */
    const int fd = open(file_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NONBLOCK | O_CLOEXEC,
                        0666);
    if (fd < 0)
        return false;
    close(fd);
    return unlink(file_name.c_str()) == 0;
}

bool kfl_file_read_bytes(const std::string &file_name, std::string &bytes)
{
    if (!kfl_file_is_readable(file_name))
        return false;
    FILE *in = std::fopen(file_name.c_str(), "rb");
    if (in == nullptr)
        return false;
    /* The length the file tells read at once into storage of that size, with huge pages
     * asked for: a mesh of millions of elements is tens of megabytes, and a read that
     * grows the string piece by piece copies it several times over into fresh pages, each
     * first touch a fault (dear on a virtual machine, see kgl_alloc.h; 65 MB took 0.8 s
     * there on 4 KiB pages).  Bytes beyond that length, when the file grew, are
     * appended. */
    const size_t at = bytes.size();
    struct stat st;
    if (fstat(fileno(in), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
        const size_t size = (size_t)st.st_size;
        bytes.reserve(at + size);
        (void)kgl_advise_huge_pages(bytes.data() + at, (long long)size);
        bytes.resize(at + size);
        bytes.resize(at + std::fread(bytes.data() + at, 1, size, in));
    }
    std::vector<char> buffer(1 << 16);
    size_t got;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), in)) > 0)
        bytes.append(buffer.data(), got);
    const bool ok = !std::ferror(in);
    std::fclose(in);
    return ok;
}
