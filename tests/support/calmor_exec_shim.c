/*
 * calmor_exec_shim.c -- test helper library, preloaded (LD_PRELOAD) into a run of the
 * plain calmor, that shows how the program starts: it appends one line to the file that
 * KLS_SHIM_LOG names for each of these events, and changes nothing else unless asked.
 *   "start <comm> <OPENBLAS_NUM_THREADS> <OMP_NUM_THREADS>"  as each program image
 *       starts (after the program's pre-initialiser): its process name and the two
 *       variables ("-" where unset);
 *   "execve <path>"  each execve the program makes; with KLS_SHIM_EXECVE=refuse it then
 *       fails with EPERM, as a sandbox refuses it; with KLS_SHIM_UNLINK=<file> that file
 *       is removed first, so that the program's file is gone when it starts again;
 *   "hold <n> <bytes>"  each openblas_set_num_threads(n), which a run calls just before
 *       it checks the room for its first BLAS call, with the address space mapped then
 *       (VmSize); passed on to the BLAS when it has the call.
 * Built without the sanitizers: the programs it goes into have none.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

/* The value of name in env, else in the process's environment.  A program's
 * pre-initialiser runs before the C library has set up its environment, so an execve
 * made there is judged by the environment it passes on. */
static const char *setting(const char *name, char *const env[])
{
    const size_t n = strlen(name);
    for (; env && *env; env++)
        if (strncmp(*env, name, n) == 0 && (*env)[n] == '=')
            return *env + n + 1;
    return getenv(name);
}

/* Appends line to the log that env (or the environment) names, in one write
 * (O_APPEND: the lines of the images stay whole). */
static void log_line_in(const char *line, char *const env[])
{
    const char *path = setting("KLS_SHIM_LOG", env);
    if (!path)
        return;
    int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    ssize_t written = write(fd, line, strlen(line));
    (void)written;
    close(fd);
}

static void log_line(const char *line)
{
    log_line_in(line, NULL);
}

static const char *value_of(const char *name)
{
    const char *v = getenv(name);
    return v ? v : "-";
}

__attribute__((constructor)) static void log_start(void)
{
    char comm[64] = "?";
    int fd = open("/proc/self/comm", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ssize_t got = read(fd, comm, sizeof comm - 1);
        comm[got > 0 ? got : 0] = '\0';
        close(fd);
        char *end = strchr(comm, '\n');
        if (end)
            *end = '\0';
    }
    char line[256];
    snprintf(line, sizeof line, "start %s %s %s\n", comm, value_of("OPENBLAS_NUM_THREADS"),
             value_of("OMP_NUM_THREADS"));
    log_line(line);
}

/* The value in bytes of the "<key>" line of /proc/self/status; -1 when not read. */
static long long status_bytes(const char *key)
{
    char text[8192];
    int fd = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    ssize_t got = read(fd, text, sizeof text - 1);
    close(fd);
    text[got > 0 ? got : 0] = '\0';
    const char *at = strstr(text, key);
    return at ? atoll(at + strlen(key)) * 1024 : -1;
}

int execve(const char *path, char *const argv[], char *const envp[])
{
    char line[4200];
    snprintf(line, sizeof line, "execve %s\n", path);
    log_line_in(line, envp);
    const char *mode = setting("KLS_SHIM_EXECVE", envp);
    if (mode && strcmp(mode, "refuse") == 0) {
        errno = EPERM;
        return -1;
    }
    const char *gone = setting("KLS_SHIM_UNLINK", envp);
    if (gone)
        unlink(gone);
    int (*real)(const char *, char *const[], char *const[]) =
        (int (*)(const char *, char *const[], char *const[]))dlsym(RTLD_NEXT, "execve");
    if (!real) {
        errno = ENOSYS;
        return -1;
    }
    return real(path, argv, envp);
}

void openblas_set_num_threads(int n)
{
    char line[64];
    snprintf(line, sizeof line, "hold %d %lld\n", n, status_bytes("\nVmSize:"));
    log_line(line);
    void (*real)(int) = (void (*)(int))dlsym(RTLD_NEXT, "openblas_set_num_threads");
    if (real)
        real(n);
}
