/*
 * capture.cpp -- file-descriptor level capture of standard output and standard error,
 * and small file helpers for tests.
 */
#include "capture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>
#include <ftw.h>
#include <unistd.h>

// Opens an anonymous temporary file: its name is unlinked at once, so the file lasts only while a
// descriptor refers to it and leaves nothing behind; -1 on failure.
static int open_temp_fd()
{
    char name[] = "/tmp/kls_capture_XXXXXX";
    int fd = mkstemp(name);
    if (fd >= 0)
        unlink(name);
    return fd;
}

// Pushes text still buffered by the C++ streams and by stdio to whatever fd 1 and 2 point at now,
// so it lands on the side of the switch it was written on.
static void flush_all()
{
    std::cout.flush();
    std::cerr.flush();
    std::clog.flush();
    fflush(stdout);
    fflush(stderr);
}

static std::string read_all(int fd)
{
    std::string text;
    if (fd < 0)
        return text;
    // After dup2, fd 1 or 2 shares this file's offset, so the captured writes left it at the end;
    // reading starts over from byte 0.
    lseek(fd, 0, SEEK_SET);
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0)
        text.append(buf, (size_t)n);
    return text;
}

OutputCapture::OutputCapture()
    : saved_out_(-1), saved_err_(-1), file_out_(-1), file_err_(-1), active_(false)
{
    flush_all();
    file_out_ = open_temp_fd();
    file_err_ = open_temp_fd();
    saved_out_ = dup(1);
    saved_err_ = dup(2);
    // If any descriptor failed, the capture stays inactive and nothing is redirected; stop() then
    // does nothing and both texts stay empty.
    if (file_out_ < 0 || file_err_ < 0 || saved_out_ < 0 || saved_err_ < 0)
        return;
    dup2(file_out_, 1);
    dup2(file_err_, 2);
    active_ = true;
}

OutputCapture::~OutputCapture()
{
    stop();
    if (file_out_ >= 0) close(file_out_);
    if (file_err_ >= 0) close(file_err_);
    if (saved_out_ >= 0) close(saved_out_);
    if (saved_err_ >= 0) close(saved_err_);
}

void OutputCapture::stop()
{
    if (!active_)
        return;
    flush_all();
    dup2(saved_out_, 1);
    dup2(saved_err_, 2);
    active_ = false;
    // The files are read only after fd 1 and 2 are restored, so nothing more can be written into
    // them.
    out_ = read_all(file_out_);
    err_ = read_all(file_err_);
}

const std::string &OutputCapture::out()
{
    stop();
    return out_;
}

const std::string &OutputCapture::err()
{
    stop();
    return err_;
}

std::string mask_digits(const std::string &text)
{
    std::string masked;
    bool in_digits = false;
    for (char c : text) {
        bool digit = c >= '0' && c <= '9';
        // Only the first digit of a run adds '#', and later digits add nothing: "0x7ff0" becomes
        // "#x#ff#".
        if (digit && !in_digits)
            masked += '#';
        else if (!digit)
            masked += c;
        in_digits = digit;
    }
    return masked;
}

std::string read_file_bytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::string();
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool write_file_bytes(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    out.write(bytes.data(), (std::streamsize)bytes.size());
    return (bool)out;
}

static int remove_entry(const char *path, const struct stat *, int, struct FTW *)
{
    return remove(path);
}

/* Directories made by make_temp_dir, removed with their contents when the test program
 * exits. */
static std::vector<std::string> &temp_dirs()
{
    static std::vector<std::string> dirs;
    return dirs;
}

static void remove_temp_dirs()
{
    // FTW_DEPTH removes each directory's contents before the directory itself; FTW_PHYS removes
    // symbolic links without following them.
    for (const std::string &dir : temp_dirs())
        nftw(dir.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

std::string make_temp_dir()
{
    const char *base = getenv("TMPDIR");
    std::string templ = std::string(base && *base ? base : "/tmp") + "/kls_test_XXXXXX";
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    // An empty string means the directory could not be made.
    if (!mkdtemp(buf.data()))
        return std::string();
    // The cleanup is registered only once, on the first directory made.
    if (temp_dirs().empty())
        atexit(remove_temp_dirs);
    temp_dirs().push_back(buf.data());
    return std::string(buf.data());
}
