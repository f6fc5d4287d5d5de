/*
 * kfl_file_replace.cpp -- temporary files beside a target and their rename over it.
 */
#include "kfl_file_replace.h"

#include "kfl_error.h"
#include "kfl_file_replace_steps.h"

#include <algorithm>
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

/* The pid of a temporary-file name that starts with stem (temp_stem of the target's
 * name on this host), spelled as this writer spells it (decimal, no leading zero, 1 to
 * PID_CEILING), or -1 when the name is no such temporary. */
static long writer_pid(const std::string &entry, const std::string &stem)
{
    const std::string suffix = ".tmp";
    if (entry.size() <= stem.size() + suffix.size() || entry.compare(0, stem.size(), stem) != 0 ||
        entry.compare(entry.size() - suffix.size(), suffix.size(), suffix) != 0)
        return -1;
    const std::string digits =
        entry.substr(stem.size(), entry.size() - stem.size() - suffix.size());
    if (digits.empty() || digits.size() > 7 || digits[0] == '0' ||
        digits.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    const long pid = std::atol(digits.c_str());
    return pid <= PID_CEILING ? pid : -1;
}

/* The longest file name the file system of directory ("" or ending in "/") takes;
 * NAME_MAX where it cannot be asked. */
static size_t name_limit(const std::string &directory)
{
    const long limit = pathconf(directory.empty() ? "." : directory.c_str(), _PC_NAME_MAX);
    return limit > 0 ? (size_t)limit : (size_t)NAME_MAX;
}

/* 16 hexadecimal digits of the 64-bit FNV-1a hash of text. */
static std::string hash_hex(const std::string &text)
{
    unsigned long long h = 14695981039346656037ULL;
    for (const unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ULL;
    }
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", h);
    return digits;
}

/* What every temporary name of the file name on host begins with, before the pid and
 * ".tmp": ".<name>.<host>." where that fits limit with the longest pid, else the name
 * cut (never inside a UTF-8 character) and "~" and the hash of the whole name in its
 * place, as long as fits.  So a temporary name fits whenever the file's own name does,
 * and it depends on the name, the host and the directory's file system alone, never on
 * the pid: the scan finds the files of dead writers of the same file by it. */
static std::string temp_stem(const std::string &name, const std::string &host, size_t limit)
{
    /* ".", ".", "." around name and host, the longest pid, ".tmp". */
    const size_t fixed = 3 + std::to_string(PID_CEILING).size() + 4;
    if (name.size() + host.size() + fixed <= limit)
        return "." + name + "." + host + ".";
    const std::string hash = "~" + hash_hex(name);
    const size_t room = limit > fixed + host.size() + hash.size()
                            ? limit - fixed - host.size() - hash.size()
                            : 0;
    size_t cut = std::min(room, name.size());
    while (cut > 0 && cut < name.size() && ((unsigned char)name[cut] & 0xC0) == 0x80)
        cut--;
    return "." + name.substr(0, cut) + hash + "." + host + ".";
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
static void remove_dead_writers_files(const std::string &directory, const std::string &stem)
{
    DIR *dir = opendir(directory.empty() ? "." : directory.c_str());
    if (dir == nullptr)
        return;
    std::vector<std::string> dead;
    while (const struct dirent *entry = readdir(dir)) {
        const long pid = writer_pid(entry->d_name, stem);
        if (pid > 0 && pid != (long)getpid() && is_own_leftover(directory + entry->d_name) &&
            kill((pid_t)pid, 0) != 0 && errno == ESRCH)
            dead.push_back(entry->d_name);
    }
    closedir(dir);
    for (const std::string &entry : dead)
        (void)unlink((directory + entry).c_str());
}

/* The temporary file of this process for the file whose temp_stem is stem in directory
 * ("" or ending in "/"). */
static std::string temp_name(const std::string &directory, const std::string &stem)
{
    return directory + stem + std::to_string((long)getpid()) + ".tmp";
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
    if (code != KFL_ERROR_NONE) {
        const int reason = errno;
        std::remove(temp.c_str());
        errno = reason;
    }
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

/* 0 when a file at path may be replaced (none is there, or a regular file the process
 * may write); otherwise the system's reason (errno), or -1 where it gave none. */
static int replace_refusal(const std::string &path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return errno == ENOENT ? 0 : errno;
    if (S_ISDIR(st.st_mode))
        return EISDIR;
    if (!S_ISREG(st.st_mode))
        return -1;
    return access(path.c_str(), W_OK) == 0 ? 0 : errno;
}

/* The reason of the calling thread's last failed write (kfl_file_write_errno). */
static thread_local int t_write_errno = 0;

int kfl_file_write_errno()
{
    return t_write_errno;
}

/* ---- signals during a write ---------------------------------------------------------- */

/* The signals that end a run from outside (an interrupt, a kill, a closed terminal or
 * dropped remote login), which remove the temporary file while a write runs. */
static const int GUARDED_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};
static const int GUARDED_COUNT = (int)(sizeof GUARDED_SIGNALS / sizeof GUARDED_SIGNALS[0]);

/* The temporary file being written, for the signal handler (which may only call
 * async-signal-safe functions, so the path sits in a fixed buffer). */
static char g_temp_path[PATH_MAX + 1];
static volatile sig_atomic_t g_temp_active = 0;
/* Held by one write at a time: the .kvfm is written on a thread of its own, and a write
 * inside a write keeps the outer guard. */
static std::atomic<bool> g_guarded(false);
/* Which of the guarded signals the guard took over (not those the process ignored), and
 * their dispositions before. */
static bool g_taken[GUARDED_COUNT];
static struct sigaction g_previous[GUARDED_COUNT];
static struct sigaction g_previous_xfsz;

/* Removes the temporary file, then lets the signal do what it did before the write. */
static void remove_temp_on_signal(int sig)
{
    if (g_temp_active)
        (void)unlink(g_temp_path);
    g_temp_active = 0;
    for (int k = 0; k < GUARDED_COUNT; k++)
        if (GUARDED_SIGNALS[k] == sig)
            (void)sigaction(sig, &g_previous[k], nullptr);
    (void)raise(sig);
}

/* Installs action for sig unless the process ignores sig, which then stays ignored (a
 * shell's background job ignores SIGINT, nohup SIGHUP, and the run must go on whole);
 * true when installed, with the disposition before in previous. */
static bool take_signal(int sig, const struct sigaction &action, struct sigaction &previous)
{
    struct sigaction now;
    if (sigaction(sig, nullptr, &now) != 0 ||
        ((now.sa_flags & SA_SIGINFO) == 0 && now.sa_handler == SIG_IGN))
        return false;
    return sigaction(sig, &action, &previous) == 0;
}

/* While a write runs: SIGINT, SIGTERM and SIGHUP remove its temporary file, and a
 * file-size limit fails the write (SIGXFSZ ignored) instead of killing the process, so
 * the normal failure path removes the temporary.  Armed before temp is created, so that
 * no moment of its life goes unguarded; a signal before the create unlinks a name that
 * is not there yet, or what an earlier process of this pid left.  False (nothing
 * changed) when another write holds the guard or temp does not fit the buffer; the
 * write then goes on unguarded. */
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
    for (int k = 0; k < GUARDED_COUNT; k++)
        g_taken[k] = take_signal(GUARDED_SIGNALS[k], action, g_previous[k]);
    action.sa_handler = SIG_IGN;
    (void)sigaction(SIGXFSZ, &action, &g_previous_xfsz);
    return true;
}

static void unguard_write()
{
    g_temp_active = 0;
    for (int k = 0; k < GUARDED_COUNT; k++)
        if (g_taken[k])
            (void)sigaction(GUARDED_SIGNALS[k], &g_previous[k], nullptr);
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

namespace {

/* What a write holds from its guard on, let go of on every way out of
 * kfl_file_write_safely, an exception from the writer (a std::bad_alloc) too: the
 * temporary file is removed unless the last step has renamed or removed it, then closed,
 * then the signal dispositions are put back. */
struct HeldWrite {
    const std::string &temp;
    bool guarded = false;
    int fd = -1;
    bool finished = false; /* the last step has run: temp is renamed or removed */

    explicit HeldWrite(const std::string &path) : temp(path) {}
    HeldWrite(const HeldWrite &) = delete;
    HeldWrite &operator=(const HeldWrite &) = delete;
    ~HeldWrite()
    {
        if (fd >= 0) {
            if (!finished)
                (void)unlink(temp.c_str());
            close(fd);
        }
        if (guarded)
            unguard_write();
    }
};

} // namespace

/* The reason (errno) of a failed step, kept for kfl_file_write_errno; returns code. */
static int failed(int code, int reason)
{
    t_write_errno = reason > 0 ? reason : 0;
    return code;
}

int kfl_file_write_safely(const std::string &target,
                          const std::function<int(const std::string &file)> &write)
{
    t_write_errno = 0;
    std::string file, directory, name;
    if (target.empty())
        return KFL_ERROR_FILE_WRITE;
    if (!kfl_file_follow_links(target, file))
        return failed(KFL_ERROR_FILE_WRITE, ELOOP);
    const int refusal = replace_refusal(file);
    if (refusal != 0)
        return failed(KFL_ERROR_FILE_WRITE, refusal);
    split_path(file, directory, name);
    const std::string stem = temp_stem(name, host_name(), name_limit(directory));
    remove_dead_writers_files(directory, stem);
    const std::string temp = temp_name(directory, stem);
    HeldWrite held(temp);
    held.guarded = guard_write(temp);
    held.fd = create_temp(file, temp);
    if (held.fd < 0)
        return failed(KFL_ERROR_FILE_WRITE, errno);
    if (g_create_hook)
        g_create_hook(temp);
    errno = 0;
    int code = write(temp);
    int reason = code == KFL_ERROR_FILE_WRITE ? errno : 0;
    /* A name removed (a signal's guard) and made again by a writer that opens it by
     * name holds the tail of the content only: it must not replace the target. */
    if (code == KFL_ERROR_NONE && !still_created_file(temp, held.fd))
        code = KFL_ERROR_FILE_WRITE;
    const int before = code;
    code = kfl_file_replace_with_temp(temp, file, code);
    held.finished = true;
    if (before == KFL_ERROR_NONE && code != KFL_ERROR_NONE)
        reason = errno; /* the rename's */
    return failed(code, code == KFL_ERROR_NONE ? 0 : reason);
}
