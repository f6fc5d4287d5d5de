/*
 * kgl_blas_restart.cpp -- the program started once more with a threaded OpenBLAS pinned
 * to one thread, under a limit, before the libraries start: the environment read and
 * written as the kernel hands it over, the execve, and the name the process takes back.
 */
#include "kgl_blas_restart.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/auxv.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "kgl_blas_headroom.h"
#include "kgl_headroom.h"

namespace {

/* The pins that hold every OpenBLAS build to one thread: the pthread build reads the
 * first (and, without it, GOTO_NUM_THREADS, then OMP_NUM_THREADS), the OpenMP build only
 * the second, through the OpenMP runtime.  Both are read by the libraries' initialisers:
 * a pthread build without them starts one thread per CPU as it loads, each mapping a
 * buffer at once (seven threads and 896 MiB of address space on 8 CPUs, before any code
 * of the program's), and the OpenMP build maps a buffer for each of its threads (eight,
 * 1 GiB) -- under a limit they do not fit, a thread or the initialiser tries again for
 * ever.  The environment cannot be changed before those initialisers run (a setenv in
 * the pre-initialiser was lost: the C library's own initialiser, which runs after it,
 * sets the environment to the process's envp again, and envp has no room for an entry
 * more), so under a limit the program starts again with the pins.  Without a limit it
 * does not: the threads and buffers then cost address space and idle threads only, and
 * the library is held to one thread at its first call (kgl_blas_hold_to_one_thread).
 * Starting again renames the process after the file it runs ("exe", taken back from
 * argv[0]), cannot run under a debugger or valgrind that runs the program itself, and
 * loses the dynamic loader's own options where the loader was started by hand: a cost
 * paid only under a limit.  A user's own value is replaced: calmor calls the BLAS from
 * one thread only and bounds its threads by CALMOR_THREADS, and a pin alone keeps a run's
 * results those of the serial build. */
const char ONE_BLAS_THREAD[] = "OPENBLAS_NUM_THREADS=1";
const char ONE_OMP_THREAD[] = "OMP_NUM_THREADS=1";

/* The name execve gives a process started through /proc/self/exe. */
const char RESTARTED_NAME[] = "exe";

/* True when the environment entry sets the variable that pin ("NAME=value") sets. */
bool named_as(const char *entry, const char *pin)
{
    const size_t name = (size_t)(std::strchr(pin, '=') - pin) + 1;
    return std::strncmp(entry, pin, name) == 0;
}

/* True when the first entry of env named as pin is pin itself. */
bool holds(char **env, const char *pin)
{
    for (; env && *env; env++)
        if (named_as(*env, pin))
            return std::strcmp(*env, pin) == 0;
    return false;
}

/* Appends text to the line of size bytes that holds length of them (cut at its end). */
void append(char *line, size_t size, size_t &length, const char *text)
{
    for (; *text && length + 1 < size; text++)
        line[length++] = *text;
    line[length] = '\0';
}

/* Ends the process where the BLAS cannot be held to one thread under a limit: one line
 * on standard error naming the cause (and the system's reason, error, when not 0) and the
 * remedy, exit code 1.  System calls only: the libraries are not set up yet. */
[[noreturn]] void refuse_to_start(const char *cause, int error)
{
    char line[512];
    size_t length = 0;
    append(line, sizeof line, length,
           "ERROR: a threaded OpenBLAS is loaded and a memory limit is set, but the BLAS "
           "cannot be held to one thread: ");
    append(line, sizeof line, length, cause);
    if (error != 0) {
        const char *reason = strerrordesc_np(error);
        append(line, sizeof line, length, " (");
        append(line, sizeof line, length, reason ? reason : "unknown error");
        append(line, sizeof line, length, ")");
    }
    append(line, sizeof line, length,
           "; run it with OPENBLAS_NUM_THREADS=1 OMP_NUM_THREADS=1 in the environment\n");
    ssize_t written = write(2, line, length);
    (void)written;
    _exit(1);
}

/* Runs the program again, the same file (/proc/self/exe: even where its path now names
 * another file or none), with the same arguments and env less its entries named as the
 * pins, and the pins.  Ends the process with the refusal line where it cannot. */
[[noreturn]] void run_again(char **argv, char **env)
{
    /* Started through the dynamic loader by hand, the process's file is the loader, and
     * the loader's own options (its library path) are gone from argv. */
    if (getauxval(AT_BASE) == 0)
        refuse_to_start("the program was started through the dynamic loader by hand", 0);
    /* valgrind runs its tool in the process and ends it on an execve of the program's
     * own file, with lines of its own; its core is preloaded into what it runs. */
    for (char **e = env; e && *e; e++)
        if (std::strncmp(*e, "LD_PRELOAD=", 11) == 0 && std::strstr(*e, "/vgpreload_"))
            refuse_to_start("the program runs under valgrind, which cannot start it again", 0);
    size_t n = 0;
    while (env && env[n])
        n++;
    const size_t bytes = (n + 3) * sizeof(char *);
    void *room = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (room == MAP_FAILED)
        refuse_to_start("no memory to start the program again", errno);
    char **again = (char **)room;
    size_t k = 0;
    for (size_t i = 0; i < n; i++)
        if (!named_as(env[i], ONE_BLAS_THREAD) && !named_as(env[i], ONE_OMP_THREAD))
            again[k++] = env[i];
    again[k++] = (char *)ONE_BLAS_THREAD;
    again[k++] = (char *)ONE_OMP_THREAD;
    again[k] = nullptr;
    execve("/proc/self/exe", argv, again);
    refuse_to_start("the program could not be started again through /proc/self/exe", errno);
}

/* The last part of path (after its last '/'). */
const char *last_part(const char *path)
{
    const char *slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

/* Names the process after the file it runs, the target of /proc/self/exe, as the kernel
 * names a program started by its path; " (deleted)" dropped where the file is gone.
 * Nothing where the link cannot be read. */
void name_after_the_file()
{
    char path[PATH_MAX + 1];
    const ssize_t got = readlink("/proc/self/exe", path, sizeof path - 1);
    if (got <= 0)
        return;
    path[got] = '\0';
    const char deleted[] = " (deleted)";
    const size_t length = (size_t)got, tail = sizeof deleted - 1;
    if (length > tail && std::strcmp(path + length - tail, deleted) == 0)
        path[length - tail] = '\0';
    prctl(PR_SET_NAME, last_part(path), 0, 0, 0);
}

/* In the program started again: execve named the process after the file it ran,
 * "exe"; it takes the name it was started by again, argv[0]'s last part, so that ps, top
 * and pgrep find it, or, where that part is empty or itself "exe", the name of the file.
 * Nothing where the name is another. */
void name_after(char **argv)
{
    char comm[32];
    const int fd = open("/proc/self/comm", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    const ssize_t got = read(fd, comm, sizeof comm - 1);
    close(fd);
    const size_t restarted = sizeof RESTARTED_NAME - 1;
    if (got != (ssize_t)restarted + 1 || std::memcmp(comm, RESTARTED_NAME, restarted) != 0 ||
        comm[restarted] != '\n')
        return;
    const char *name = argv && argv[0] ? last_part(argv[0]) : "";
    if (*name && std::strcmp(name, RESTARTED_NAME) != 0)
        prctl(PR_SET_NAME, name, 0, 0, 0);
    else
        name_after_the_file();
}

} // namespace

long long kgl_blas_start_on_one_thread(char **argv, char **envp)
{
    /* OpenBLAS tells its build; the call reads a constant, nothing of the library's own
     * initialiser (which has not run) is needed. */
    void *get_parallel = dlsym(RTLD_DEFAULT, "openblas_get_parallel");
    const int parallel = get_parallel ? ((int (*)())get_parallel)() : 0;
    if (parallel == 0 || !kgl_headroom_limited())
        return 0;
    if (!holds(envp, ONE_BLAS_THREAD) || !holds(envp, ONE_OMP_THREAD))
        run_again(argv, envp); /* returns only where it could not */
    name_after(argv);
    /* Measured with OMP_NUM_THREADS=1: the OpenMP build's initialiser maps one buffer
     * (for its one thread, at load) and its first call one more; the pthread build
     * starts no thread and maps nothing before its first call. */
    return parallel == 2 ? KGL_BLAS_BUFFER_BYTES : 0;
}
