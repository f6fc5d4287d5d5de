/*
 * kgl_blas_headroom.cpp -- the headroom under the process's limits, read from the
 * kernel's own counts, the BLAS held to one thread before it starts, and the one
 * reservation of the BLAS's work buffer, measured as it is mapped.
 */
#include "kgl_blas_headroom.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kgl_alloc.h"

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
 * as RLIMIT_AS.  The reference BLAS maps nothing, and the check is then only stricter
 * than it needs to be.  No compile-time check can hold the figure to the library: the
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
 * ever.  A user's own value is replaced: calmor calls the BLAS from one thread only and
 * bounds its threads by CALMOR_THREADS, and a pin alone keeps a run's results those of
 * the serial build. */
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

/* The file the counts are read from (kgl_headroom_status_path). */
std::atomic<const char *> status_path("/proc/self/status");
/* The soft limit of resource, LLONG_MAX when there is none. */
long long soft_limit(int resource)
{
    struct rlimit r;
    if (getrlimit(resource, &r) != 0 || r.rlim_cur == RLIM_INFINITY ||
        r.rlim_cur > (rlim_t)LLONG_MAX)
        return LLONG_MAX;
    return (long long)r.rlim_cur;
}

/* The value in bytes of the "<key>:\t<n> kB" line of text; -1 when there is none. */
long long status_bytes(const char *text, const char *key)
{
    const char *at = std::strstr(text, key);
    if (!at)
        return -1;
    at += std::strlen(key);
    while (*at == ' ' || *at == '\t')
        at++;
    long long kb = 0;
    bool digits = false;
    for (; *at >= '0' && *at <= '9' && kb < LLONG_MAX / 10240; at++, digits = true)
        kb = kb * 10 + (*at - '0');
    return digits ? kb * 1024 : -1;
}

/* /proc/self/status into buffer (null-terminated); false when it cannot be read.  Plain
 * system calls: no allocation, which may be what has run short. */
bool read_status(char *buffer, size_t size)
{
    const int fd = open(status_path.load(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    size_t used = 0;
    ssize_t got;
    while (used + 1 < size && (got = read(fd, buffer + used, size - 1 - used)) > 0)
        used += (size_t)got;
    close(fd);
    buffer[used] = '\0';
    return used > 0;
}

/* limit less used, 0 below nothing; used < 0 (not known) leaves the limit whole. */
long long room(long long limit, long long used)
{
    if (limit == LLONG_MAX)
        return LLONG_MAX;
    if (used < 0)
        return limit;
    return used >= limit ? 0 : limit - used;
}

/* The kernel's counts for the two limits, in bytes. */
struct Counts {
    bool read = false;
    long long size = -1; /* VmSize */
    long long data = -1; /* VmData */
};

Counts read_counts()
{
    /* The kernel compares a new mapping with these very counts (total_vm and data_vm in
     * pages); the status file is a few hundred bytes. */
    char text[8192];
    Counts c;
    if (!read_status(text, sizeof text))
        return c;
    c.size = status_bytes(text, "\nVmSize:");
    c.data = status_bytes(text, "\nVmData:");
    c.read = c.size >= 0 && c.data >= 0;
    return c;
}

/* Where the counts cannot be read: whether a private writable mapping of bytes, which
 * counts against both limits as the buffer does, is granted now (it is taken back at
 * once; nothing of it is touched). */
bool mapping_fits(long long bytes)
{
    void *at = mmap(nullptr, (size_t)bytes, PROT_READ | PROT_WRITE,
                    MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (at == MAP_FAILED)
        return false;
    munmap(at, (size_t)bytes);
    return true;
}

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

/* Runs the program again with env less its entries named as the pins, and the pins.
 * Returns only when that fails. */
void run_again(char **argv, char **env)
{
    size_t n = 0;
    while (env && env[n])
        n++;
    char **again = (char **)std::malloc((n + 3) * sizeof(char *));
    if (!again)
        return;
    size_t k = 0;
    for (size_t i = 0; i < n; i++)
        if (!named_as(env[i], ONE_BLAS_THREAD) && !named_as(env[i], ONE_OMP_THREAD))
            again[k++] = env[i];
    again[k++] = (char *)ONE_BLAS_THREAD;
    again[k++] = (char *)ONE_OMP_THREAD;
    again[k] = nullptr;
    execve("/proc/self/exe", argv, again);
    std::free(again);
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

/* Under a limit, after the reserving calls (grew: the growth of the address space they
 * made, -1 when not known): one warning line on standard error naming a BLAS or LAPACK
 * that is none of the known builds, or that mapped what is neither nothing nor the
 * buffer.  Either way the reservation may not cover what the library maps later. */
void warn_of_an_unknown_blas(long long grew)
{
    char blas[PATH_MAX + 64], lapack[PATH_MAX + 64], line[2 * PATH_MAX + 512];
    const bool blas_found = library_of("dtrsm_", blas, sizeof blas);
    const bool lapack_found = library_of("dgetrf_", lapack, sizeof lapack);
    const bool known = blas_found && in_one_of(blas, KNOWN_BLAS_DIRS) && lapack_found &&
                       in_one_of(lapack, KNOWN_LAPACK_DIRS);
    const bool sized = grew <= 0 || (grew >= KGL_BLAS_BUFFER_BYTES &&
                                     grew - KGL_BLAS_BUFFER_BYTES < (1LL << 20));
    int length = 0;
    if (!known)
        length = std::snprintf(line, sizeof line,
                               "WARNING: the BLAS %s and the LAPACK %s are none of the builds "
                               "calmor is known to end with under a memory limit (Debian's "
                               "OpenBLAS, reference BLAS and reference LAPACK): the run may "
                               "not end where memory runs short\n",
                               blas, lapack);
    else if (!sized)
        length = std::snprintf(line, sizeof line,
                               "WARNING: the BLAS %s mapped %lld bytes at its first call, not "
                               "the %lld calmor reserves for it: the run may not end where "
                               "memory runs short\n",
                               blas, grew, KGL_BLAS_BUFFER_BYTES);
    if (length > 0 && write(2, line, (size_t)length < sizeof line ? (size_t)length
                                                                  : sizeof line - 1) < 0)
        return;
}

/* Has the BLAS and LAPACK map their buffer; the growth of the address space that made
 * (-1 when the counts cannot be read or measure is false). */
long long map_the_buffer(bool measure)
{
    const long long before = measure ? read_counts().size : -1;
    const int one = 1;
    double a = 1.0, b = 1.0;
    int pivot = 0, info = 0;
    dgetrf_(&one, &one, &a, &one, &pivot, &info);
    long long after = before >= 0 ? read_counts().size : -1;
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
        after = before >= 0 ? read_counts().size : -1;
    }
    return before >= 0 && after >= 0 ? after - before : -1;
}

} // namespace

long long kgl_headroom_bytes()
{
    const long long as = soft_limit(RLIMIT_AS), data = soft_limit(RLIMIT_DATA);
    if (as == LLONG_MAX && data == LLONG_MAX)
        return LLONG_MAX;
    const Counts c = read_counts();
    const long long a = room(as, c.size), d = room(data, c.data);
    return a < d ? a : d;
}

long long kgl_blas_start_on_one_thread(char **argv, char **envp)
{
    /* OpenBLAS tells its build; the call reads a constant, nothing of the library's own
     * initialiser (which has not run) is needed. */
    void *get_parallel = dlsym(RTLD_DEFAULT, "openblas_get_parallel");
    const int parallel = get_parallel ? ((int (*)())get_parallel)() : 0;
    if (parallel == 0)
        return 0;
    /* The environment cannot be changed here: the C library's own initialiser, which
     * runs after this, sets it to the process's envp again (a setenv here was lost), and
     * envp has no room for an entry more.  So the program starts again with the pins,
     * once: a few milliseconds, on the threaded builds only. */
    if (!holds(envp, ONE_BLAS_THREAD) || !holds(envp, ONE_OMP_THREAD)) {
        run_again(argv, envp);
        return LLONG_MAX / 4;
    }
    /* Measured with OMP_NUM_THREADS=1: the OpenMP build's initialiser maps one buffer
     * (for its one thread, at load) and its first call one more; the pthread build
     * starts no thread and maps nothing before its first call. */
    return parallel == 2 ? KGL_BLAS_BUFFER_BYTES : 0;
}

void kgl_blas_headroom_reserve(long long bytes)
{
    if (buffer_mapped.load(std::memory_order_acquire))
        return;
    const long long need = bytes > LLONG_MAX - KGL_BLAS_BUFFER_BYTES
                               ? LLONG_MAX
                               : KGL_BLAS_BUFFER_BYTES + (bytes > 0 ? bytes : 0);
    const long long as = soft_limit(RLIMIT_AS), data = soft_limit(RLIMIT_DATA);
    const bool limited = as != LLONG_MAX || data != LLONG_MAX;
    if (limited) {
        /* Where the counts cannot be read, a limit counted whole would pass a buffer
         * that does not fit; the room is tried by mapping it instead. */
        const Counts c = read_counts();
        const bool fits = c.read ? need <= room(as, c.size) && need <= room(data, c.data)
                                 : need < LLONG_MAX && mapping_fits(need);
        if (!fits)
            kgl_out_of_memory(need / 8 + (need % 8 != 0), 8);
    }
    /* The buffer is mapped here, where it is known to fit, rather than somewhere inside
     * the route once the route's own arrays have taken the room. */
    const long long grew = map_the_buffer(limited);
    if (limited)
        warn_of_an_unknown_blas(grew);
    buffer_mapped.store(true, std::memory_order_release);
}

void kgl_headroom_status_path(const char *path)
{
    status_path.store(path ? path : "/proc/self/status");
}
