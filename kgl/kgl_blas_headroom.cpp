/*
 * kgl_blas_headroom.cpp -- the BLAS held to one thread on each thread that calls it, and
 * the one reservation of its work buffer, measured as it is mapped.  The room under the
 * limits is read in kgl_headroom.cpp; the restart with the library pinned before it
 * starts is kgl_blas_restart.cpp.
 */
#include "kgl_blas_headroom.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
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

/* The directories Debian installs its builds in, each under its alternatives' choice:
 * the builds a run under a limit was tried with and ends with.  The BLAS is the library
 * that serves dtrsm_, the LAPACK the one that serves dgetrf_. */
const char *const KNOWN_BLAS_DIRS[] = {"openblas-serial", "openblas-pthread", "openblas-openmp",
                                       "blas", nullptr};
const char *const KNOWN_LAPACK_DIRS[] = {"openblas-serial", "openblas-pthread",
                                         "openblas-openmp", "lapack", nullptr};

/* True once the BLAS has its buffer: set after the reserving calls return. */
std::atomic<bool> buffer_mapped(false);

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
        if (!kgl_headroom_fits(need) && !(kgl_alloc_release() && kgl_headroom_fits(need)))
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
