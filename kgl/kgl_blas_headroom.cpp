/*
 * kgl_blas_headroom.cpp -- the headroom under the process's limits, read from the
 * kernel's own counts, the BLAS held to one thread before it starts, and the one
 * reservation of the BLAS's work buffer, measured as it is mapped.
 */
#include "kgl_blas_headroom.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/auxv.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kgl_alloc.h"
#include "kgl_headroom.h"

extern "C" {
/* LAPACK's LU (Fortran calling convention: every argument by address). */
void dgetrf_(const int *m, const int *n, double *a, const int *lda, int *ipiv, int *info);
}

namespace {

/* Where KGL_BLAS_BUFFER_BYTES comes from: the library has no call that tells it, so it
 * was read off the libraries' behaviour, Debian 12's builds of OpenBLAS 0.3.21 (serial,
 * pthread and OpenMP).  Each maps it at its first call that takes work space (LAPACK's
 * dgetrf_ of a 1 x 1 matrix among them, and any level-3 BLAS call) and keeps it to the
 * end of the process, every later call reusing it: strace shows one mmap(NULL,
 * 134217728, PROT_READ|PROT_WRITE, MAP_PRIVATE|MAP_ANONYMOUS) at the first call and none
 * after, VmSize grows by exactly 131072 kB, and the same call under a limit below it
 * fails without end (tens of thousands of tries a second) inside the library's
 * blas_memory_alloc.  The figure is the library's BUFFER_SIZE, a constant of its build
 * for x86-64 (32 << 22).  A private writable mapping counts against RLIMIT_DATA as well
 * as RLIMIT_AS.  The reference BLAS maps nothing, and nothing is counted for it
 * (maps_a_buffer).  No compile-time check can hold the figure to the library: the
 * reservation measures what the library mapped and names it in a warning where that
 * differs (under a limit), and KglBlasHeadroom.ReservingCallMapsTheBuffer holds the
 * figure to the library the tests link. */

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

/* The directories Debian installs its builds in, each under its alternatives' choice:
 * the builds a run under a limit was tried with and ends with.  The BLAS is the library
 * that serves dtrsm_, the LAPACK the one that serves dgetrf_. */
const char *const KNOWN_BLAS_DIRS[] = {"openblas-serial", "openblas-pthread", "openblas-openmp",
                                       "blas", nullptr};
const char *const KNOWN_LAPACK_DIRS[] = {"openblas-serial", "openblas-pthread",
                                         "openblas-openmp", "lapack", nullptr};

/* True once the BLAS has its buffer: set after the reserving calls return. */
std::atomic<bool> buffer_mapped(false);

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

/* In the program started again: execve named the process after the file it ran,
 * "exe"; it takes the name it was started by again, from argv[0], so that ps, top and
 * pgrep find it.  Nothing where the name is another. */
void name_after(char **argv)
{
    char comm[32];
    const int fd = open("/proc/self/comm", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    const ssize_t got = read(fd, comm, sizeof comm - 1);
    close(fd);
    if (got != 4 || std::memcmp(comm, "exe\n", 4) != 0 || !argv || !argv[0])
        return;
    const char *name = std::strrchr(argv[0], '/');
    name = name ? name + 1 : argv[0];
    if (*name)
        prctl(PR_SET_NAME, name, 0, 0, 0);
}

/* The real path of the library that serves symbol, into path (size bytes); false, and
 * path the symbol's name, when there is none. */
bool library_of(const char *symbol, char *path, size_t size)
{
    Dl_info info;
    void *at = dlsym(RTLD_DEFAULT, symbol);
    char real[PATH_MAX];
    if (!at || !dladdr(at, &info) || !info.dli_fname || !realpath(info.dli_fname, real)) {
        std::snprintf(path, size, "(no library serves %s)", symbol);
        return false;
    }
    std::snprintf(path, size, "%s", real);
    return true;
}

/* True when the directory that holds path is named one of dirs. */
bool in_one_of(const char *path, const char *const *dirs)
{
    const char *file = std::strrchr(path, '/');
    if (!file || file == path)
        return false;
    const char *dir = file - 1;
    while (dir > path && *dir != '/')
        dir--;
    dir++;
    for (; *dirs; dirs++)
        if (std::strlen(*dirs) == (size_t)(file - dir) &&
            std::strncmp(dir, *dirs, (size_t)(file - dir)) == 0)
            return true;
    return false;
}

/* The libraries that serve the BLAS (dtrsm_) and LAPACK (dgetrf_), by their real paths. */
struct Libraries {
    char blas[PATH_MAX + 64];
    char lapack[PATH_MAX + 64];
    bool known; /* both are builds of KNOWN_BLAS_DIRS and KNOWN_LAPACK_DIRS */
};

void find_libraries(Libraries &l)
{
    const bool blas_found = library_of("dtrsm_", l.blas, sizeof l.blas);
    const bool lapack_found = library_of("dgetrf_", l.lapack, sizeof l.lapack);
    l.known = blas_found && in_one_of(l.blas, KNOWN_BLAS_DIRS) && lapack_found &&
              in_one_of(l.lapack, KNOWN_LAPACK_DIRS);
}

/* True when the loaded libraries map a work buffer at their first calls: any OpenBLAS
 * (under the reference LAPACK too), and, since nothing is known of it, any library that
 * is none of the known builds.  The reference BLAS and LAPACK map nothing. */
bool maps_a_buffer(const Libraries &l)
{
    return !l.known || dlsym(RTLD_DEFAULT, "openblas_get_config") != nullptr;
}

/* The bytes of a warning line: two library paths and the text. */
const size_t WARNING_BYTES = 2 * PATH_MAX + 512;

/* Writes line, which snprintf made length of (cut at WARNING_BYTES - 1), to standard
 * error; a failed write changes nothing. */
void warn(const char *line, int length)
{
    if (length > 0 && write(2, line, std::min((size_t)length, WARNING_BYTES - 1)) < 0)
        return;
}

/* Under a limit, before the reserving calls, which may not return with such a library:
 * one warning line on standard error naming a BLAS or LAPACK that is none of the known
 * builds. */
void warn_of_an_unknown_blas(const Libraries &l)
{
    char line[WARNING_BYTES];
    if (!l.known)
        warn(line, std::snprintf(line, sizeof line,
                                 "WARNING: the BLAS %s and the LAPACK %s are none of the "
                                 "builds calmor is known to end with under a memory limit "
                                 "(Debian's OpenBLAS, reference BLAS and reference LAPACK): "
                                 "the run may not end where memory runs short\n",
                                 l.blas, l.lapack));
}

/* Under a limit, after the reserving calls (grew: the growth of the address space they
 * made, -1 when not known): one warning line naming a library that mapped other than
 * what was charged for it (charged: the buffer or nothing), to within 1 MiB.  Nothing
 * mapped is no fault: the library may hold its buffer from an earlier call.  The
 * reservation may otherwise not cover what the library maps later. */
void warn_of_another_size(const Libraries &l, long long grew, long long charged)
{
    char line[WARNING_BYTES];
    if (grew > 0 && (grew < charged || grew - charged >= (1LL << 20)))
        warn(line, std::snprintf(line, sizeof line,
                                 "WARNING: the BLAS %s mapped %lld bytes at its first call, "
                                 "not the %lld calmor reserves for it: the run may not end "
                                 "where memory runs short\n",
                                 l.blas, grew, charged));
}

/* Has the BLAS and LAPACK map their buffer; the growth of the address space that made
 * (-1 when the counts cannot be read or measure is false). */
long long map_the_buffer(bool measure)
{
    const long long before = measure ? kgl_headroom_mapped_bytes() : -1;
    const int one = 1;
    double a = 1.0, b = 1.0;
    int pivot = 0, info = 0;
    dgetrf_(&one, &one, &a, &one, &pivot, &info);
    long long after = before >= 0 ? kgl_headroom_mapped_bytes() : -1;
    if (after < 0 || after - before < KGL_BLAS_BUFFER_BYTES) {
        /* The reference LAPACK solves one row with a level-1 call (idamax_) and maps
         * nothing, where the OpenBLAS beneath it would map the buffer at the first
         * level-3 call, inside the factorisation: measured, dgetrf_ 1 x 1 +0 kB, then
         * dtrsm_ 1 x 1 +131072 kB.  dtrsm_ has no small-matrix path that skips the
         * buffer (dgemm_ has, on some processors).  Looked up by name: the program links
         * LAPACK, which brings the BLAS. */
        typedef void Trsm(const char *, const char *, const char *, const char *, const int *,
                          const int *, const double *, const double *, const int *, double *,
                          const int *, size_t, size_t, size_t, size_t);
        Trsm *trsm = (Trsm *)dlsym(RTLD_DEFAULT, "dtrsm_");
        if (trsm)
            trsm("L", "L", "N", "N", &one, &one, &a, &a, &one, &b, &one, 1, 1, 1, 1);
        after = before >= 0 ? kgl_headroom_mapped_bytes() : -1;
    }
    return before >= 0 && after >= 0 ? after - before : -1;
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

void kgl_blas_hold_to_one_thread()
{
    thread_local bool held = false;
    if (held)
        return;
    held = true;
    /* The serial build has the call too (it does nothing there); the reference BLAS has
     * none and runs on the calling thread anyway. */
    void *set_threads = dlsym(RTLD_DEFAULT, "openblas_set_num_threads");
    if (set_threads)
        ((void (*)(int))set_threads)(1);
}

void kgl_blas_headroom_reserve(long long bytes)
{
    kgl_blas_hold_to_one_thread();
    if (buffer_mapped.load(std::memory_order_acquire))
        return;
    const bool limited = kgl_headroom_limited();
    Libraries libraries;
    long long buffer = KGL_BLAS_BUFFER_BYTES;
    if (limited) {
        find_libraries(libraries);
        if (!maps_a_buffer(libraries))
            buffer = 0;
        const long long need = bytes > LLONG_MAX - buffer ? LLONG_MAX
                                                          : buffer + (bytes > 0 ? bytes : 0);
        if (!kgl_headroom_fits(need))
            kgl_out_of_memory(need / 8 + (need % 8 != 0), 8);
        warn_of_an_unknown_blas(libraries);
    }
    /* The buffer is mapped here, where it is known to fit, rather than somewhere inside
     * the route once the route's own arrays have taken the room. */
    const long long grew = map_the_buffer(limited);
    if (limited)
        warn_of_another_size(libraries, grew, buffer);
    buffer_mapped.store(true, std::memory_order_release);
}
