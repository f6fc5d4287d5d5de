/*
 * kfl_file_replace.cpp -- temporary files beside a target and their rename over it.
 */
#include "kfl_file_replace.h"

#include "kfl_error.h"
#include "kfl_file_replace_steps.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

/* ---- names of temporary files ------------------------------------------------------- */

/* This machine's name as it goes into a file name: no "/" in it, never empty. */
static std::string host_name()
{
    char name[256] = {0};
    if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0')
        return "unknown-host";
    std::string host(name);
    for (char &c : host)
        if (c == '/')
            c = '_';
    return host;
}

static void split_path(const std::string &target, std::string &directory, std::string &name)
{
    const size_t slash = target.rfind('/');
    directory = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    name = slash == std::string::npos ? target : target.substr(slash + 1);
}

/* The largest pid_max a Linux system allows: no pid goes above it. */
static const long PID_CEILING = 4194304;

/* The pid of a temporary-file name of target's name written on host, spelled as this
 * writer spells it (decimal, no leading zero, 1 to PID_CEILING), or -1 when the name is
 * no such temporary. */
static long writer_pid(const std::string &entry, const std::string &name, const std::string &host)
{
    const std::string prefix = "." + name + "." + host + ".";
    const std::string suffix = ".tmp";
    if (entry.size() <= prefix.size() + suffix.size() || entry.compare(0, prefix.size(), prefix) != 0 ||
        entry.compare(entry.size() - suffix.size(), suffix.size(), suffix) != 0)
        return -1;
    const std::string digits =
        entry.substr(prefix.size(), entry.size() - prefix.size() - suffix.size());
    if (digits.empty() || digits.size() > 7 || digits[0] == '0' ||
        digits.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    const long pid = std::atol(digits.c_str());
    return pid <= PID_CEILING ? pid : -1;
}

/* True when path is what a writer of this user leaves: a regular file (a link is not
 * followed) of the running user with no other name.  Anything else at such a name is
 * someone's data. */
static bool is_own_leftover(const std::string &path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
           st.st_nlink == 1;
}

/* Removes the temporary files of target left by writers on this host that no longer
 * run.  A writer on another host may share the directory and is never judged; a pid
 * that answers anything but "no such process" (EPERM too) may be a live writer. */
static void remove_dead_writers_files(const std::string &directory, const std::string &name,
                                      const std::string &host)
{
    DIR *dir = opendir(directory.empty() ? "." : directory.c_str());
    if (dir == nullptr)
        return;
    std::vector<std::string> dead;
    while (const struct dirent *entry = readdir(dir)) {
        const long pid = writer_pid(entry->d_name, name, host);
        if (pid > 0 && pid != (long)getpid() && is_own_leftover(directory + entry->d_name) &&
            kill((pid_t)pid, 0) != 0 && errno == ESRCH)
            dead.push_back(entry->d_name);
    }
    closedir(dir);
    for (const std::string &entry : dead)
        (void)unlink((directory + entry).c_str());
}

/* The temporary file of the file name in directory ("" or ending in "/") for this process
 * on host. */
static std::string temp_name(const std::string &directory, const std::string &name,
                             const std::string &host)
{
    return directory + "." + name + "." + host + "." + std::to_string((long)getpid()) + ".tmp";
}

/* Set by tests only. */
static void (*g_create_hook)(const std::string &temp) = nullptr;

void kfl_file_replace_set_create_hook(void (*hook)(const std::string &temp))
{
    g_create_hook = hook;
}

/* Creates temp, new and empty, with the permissions of target when that is a regular
 * file; its descriptor, or -1 when it cannot be made. */
static int create_temp(const std::string &target, const std::string &temp)
{
    for (int attempt = 0; attempt < 2; attempt++) {
        const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            if (g_create_hook)
                g_create_hook(temp);
            struct stat st;
            if (stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode))
                (void)fchmod(fd, st.st_mode & 07777);
            return fd;
        }
        /* The name carries this process's pid: what is there was left by an earlier
         * process that had the same pid, since no write of this one is still open. */
        if (errno != EEXIST || unlink(temp.c_str()) != 0)
            return -1;
    }
    return -1;
}

FILE *kfl_file_open_fresh(const std::string &temp)
{
    const int fd = open(temp.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    FILE *file = fdopen(fd, "wb");
    if (!file)
        close(fd);
    return file;
}

int kfl_file_replace_with_temp(const std::string &temp, const std::string &target, int code)
{
    if (code == KFL_ERROR_NONE && std::rename(temp.c_str(), target.c_str()) != 0)
        code = KFL_ERROR_FILE_WRITE;
    if (code != KFL_ERROR_NONE)
        std::remove(temp.c_str());
    return code;
}

bool kfl_file_follow_links(const std::string &target, std::string &final)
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

/* ---- signals during a write ---------------------------------------------------------- */

/* The temporary file being written, for the signal handler (which may only call
 * async-signal-safe functions, so the path sits in a fixed buffer). */
static char g_temp_path[PATH_MAX + 1];
static volatile sig_atomic_t g_temp_active = 0;
/* Held by one write at a time: the .kvfm is written on a thread of its own, and a write
 * inside a write keeps the outer guard. */
static std::atomic<bool> g_guarded(false);
/* Which of SIGINT and SIGTERM the guard took over (not those the process ignored). */
static bool g_int_taken = false, g_term_taken = false;
static struct sigaction g_previous_int, g_previous_term, g_previous_xfsz;

/* Removes the temporary file, then lets the signal do what it did before the write. */
static void remove_temp_on_signal(int sig)
{
    if (g_temp_active)
        (void)unlink(g_temp_path);
    g_temp_active = 0;
    (void)sigaction(sig, sig == SIGINT ? &g_previous_int : &g_previous_term, nullptr);
    (void)raise(sig);
}

/* Installs action for sig unless the process ignores sig, which then stays ignored (a
 * shell's background job ignores SIGINT, and the run must go on whole); true when
 * installed, with the disposition before in previous. */
static bool take_signal(int sig, const struct sigaction &action, struct sigaction &previous)
{
    struct sigaction now;
    if (sigaction(sig, nullptr, &now) != 0 ||
        ((now.sa_flags & SA_SIGINFO) == 0 && now.sa_handler == SIG_IGN))
        return false;
    return sigaction(sig, &action, &previous) == 0;
}

/* While a write runs: SIGINT and SIGTERM remove its temporary file, and a file-size
 * limit fails the write (SIGXFSZ ignored) instead of killing the process, so the normal
 * failure path removes the temporary.  Armed before temp is created, so that no moment
 * of its life goes unguarded; a signal before the create unlinks a name that is not
 * there yet, or what an earlier process of this pid left.  False (nothing changed) when
 * another write holds the guard or temp does not fit the buffer; the write then goes on
 * unguarded. */
static bool guard_write(const std::string &temp)
{
    if (temp.size() > PATH_MAX || g_guarded.exchange(true))
        return false;
    std::memcpy(g_temp_path, temp.c_str(), temp.size() + 1);
    g_temp_active = 1;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    sigemptyset(&action.sa_mask);
    action.sa_handler = remove_temp_on_signal;
    g_int_taken = take_signal(SIGINT, action, g_previous_int);
    g_term_taken = take_signal(SIGTERM, action, g_previous_term);
    action.sa_handler = SIG_IGN;
    (void)sigaction(SIGXFSZ, &action, &g_previous_xfsz);
    return true;
}

static void unguard_write()
{
    g_temp_active = 0;
    if (g_int_taken)
        (void)sigaction(SIGINT, &g_previous_int, nullptr);
    if (g_term_taken)
        (void)sigaction(SIGTERM, &g_previous_term, nullptr);
    (void)sigaction(SIGXFSZ, &g_previous_xfsz, nullptr);
    g_guarded = false;
}

/* True when temp still names the file created as fd.  fd stays open until the rename, so
 * the inode number cannot go to another file meanwhile. */
static bool still_created_file(const std::string &temp, int fd)
{
    struct stat named, held;
    return lstat(temp.c_str(), &named) == 0 && fstat(fd, &held) == 0 &&
           named.st_dev == held.st_dev && named.st_ino == held.st_ino;
}

int kfl_file_write_safely(const std::string &target,
                          const std::function<int(const std::string &file)> &write)
{
    std::string file, directory, name;
    if (target.empty() || !kfl_file_follow_links(target, file) || !may_replace(file))
        return KFL_ERROR_FILE_WRITE;
    split_path(file, directory, name);
    const std::string host = host_name();
    remove_dead_writers_files(directory, name, host);
    const std::string temp = temp_name(directory, name, host);
    const bool guarded = guard_write(temp);
    const int fd = create_temp(file, temp);
    int code = KFL_ERROR_FILE_WRITE;
    if (fd >= 0) {
        code = write(temp);
        /* A name removed (a signal's guard) and made again by a writer that opens it by
         * name holds the tail of the content only: it must not replace the target. */
        if (code == KFL_ERROR_NONE && !still_created_file(temp, fd))
            code = KFL_ERROR_FILE_WRITE;
        code = kfl_file_replace_with_temp(temp, file, code);
        close(fd);
    }
    if (guarded)
        unguard_write();
    return code;
}
