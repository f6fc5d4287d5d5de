/*
 * kgl_blas_headroom.cpp -- the headroom under the process's limits, read from the
 * kernel's own counts, and the one reservation of the BLAS's work buffer.
 */
#include "kgl_blas_headroom.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstring>

#include "kgl_alloc.h"

extern "C" {
/* LAPACK's LU (Fortran calling convention: every argument by address). */
void dgetrf_(const int *m, const int *n, double *a, const int *lda, int *ipiv, int *info);
}

namespace {

/* Where KGL_BLAS_BUFFER_BYTES comes from: the library has no call that tells it, so it
 * was read off the installed library's behaviour.  Debian's libopenblas0-serial
 * (0.3.21) maps it at its first call that takes work space, dgetrf_ of a 1 x 1 matrix
 * among them, and keeps it to the end of the process, every later call reusing it:
 * strace shows one mmap(NULL, 134217728, PROT_READ|PROT_WRITE, MAP_PRIVATE|
 * MAP_ANONYMOUS) at the first call and none after, and the same call under a limit
 * below it failing without end (tens of thousands of tries a second) inside the library's
 * blas_memory_alloc.  The figure is the library's BUFFER_SIZE, a constant of its build
 * for x86-64 (32 << 22).  A private writable mapping counts against RLIMIT_DATA as well
 * as RLIMIT_AS.  A reference BLAS maps nothing, and the check is then only stricter
 * than it needs to be. */
static_assert(KGL_BLAS_BUFFER_BYTES == 134217728LL, "the mapping strace shows");

/* True once the BLAS has its buffer: set after the reserving call returns. */
std::atomic<bool> buffer_mapped(false);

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
    const int fd = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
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

} // namespace

long long kgl_headroom_bytes()
{
    const long long as = soft_limit(RLIMIT_AS), data = soft_limit(RLIMIT_DATA);
    if (as == LLONG_MAX && data == LLONG_MAX)
        return LLONG_MAX;
    /* The kernel compares a new mapping with these very counts (total_vm and data_vm in
     * pages); the status file is a few hundred bytes. */
    char text[8192];
    const bool read = read_status(text, sizeof text);
    const long long size = read ? status_bytes(text, "\nVmSize:") : -1;
    const long long data_used = read ? status_bytes(text, "\nVmData:") : -1;
    const long long a = room(as, size), d = room(data, data_used);
    return a < d ? a : d;
}

void kgl_blas_headroom_reserve(long long bytes)
{
    if (buffer_mapped.load(std::memory_order_acquire))
        return;
    const long long need = bytes > LLONG_MAX - KGL_BLAS_BUFFER_BYTES
                               ? LLONG_MAX
                               : KGL_BLAS_BUFFER_BYTES + (bytes > 0 ? bytes : 0);
    if (need > kgl_headroom_bytes())
        kgl_out_of_memory(need / 8 + (need % 8 != 0), 8);
    /* The buffer is mapped here, where it is known to fit, rather than somewhere inside
     * the route once the route's own arrays have taken the room. */
    const int one = 1;
    double a = 1.0;
    int pivot = 0, info = 0;
    dgetrf_(&one, &one, &a, &one, &pivot, &info);
    buffer_mapped.store(true, std::memory_order_release);
}
