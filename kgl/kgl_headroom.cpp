/*
 * kgl_headroom.cpp -- the headroom under the process's limits, read from the kernel's
 * own counts: the same VmSize and VmData the kernel compares a new mapping with.
 */
#include "kgl_headroom.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstring>

namespace {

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

/* /proc/self/status into buffer (null-terminated); false when it cannot be read. */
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

/* Whether a private writable mapping of bytes, which counts against both limits, is
 * granted now. */
bool mapping_fits(long long bytes)
{
    if (bytes <= 0)
        return true;
    void *at = mmap(nullptr, (size_t)bytes, PROT_READ | PROT_WRITE,
                    MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (at == MAP_FAILED)
        return false;
    munmap(at, (size_t)bytes);
    return true;
}

} // namespace

bool kgl_headroom_limited()
{
    return soft_limit(RLIMIT_AS) != LLONG_MAX || soft_limit(RLIMIT_DATA) != LLONG_MAX;
}

long long kgl_headroom_bytes()
{
    const long long as = soft_limit(RLIMIT_AS), data = soft_limit(RLIMIT_DATA);
    if (as == LLONG_MAX && data == LLONG_MAX)
        return LLONG_MAX;
    const Counts c = read_counts();
    const long long a = room(as, c.size), d = room(data, c.data);
    return a < d ? a : d;
}

long long kgl_headroom_address_space_bytes()
{
    const long long as = soft_limit(RLIMIT_AS);
    return as == LLONG_MAX ? LLONG_MAX : room(as, read_counts().size);
}

long long kgl_headroom_data_bytes()
{
    const long long data = soft_limit(RLIMIT_DATA);
    return data == LLONG_MAX ? LLONG_MAX : room(data, read_counts().data);
}

bool kgl_headroom_fits(long long bytes)
{
    const long long as = soft_limit(RLIMIT_AS), data = soft_limit(RLIMIT_DATA);
    if (as == LLONG_MAX && data == LLONG_MAX)
        return true;
    /* Where the counts cannot be read, a limit counted whole would pass a mapping that
     * does not fit; the room is tried instead. */
    const Counts c = read_counts();
    if (c.read)
        return bytes <= room(as, c.size) && bytes <= room(data, c.data);
    return bytes < LLONG_MAX && mapping_fits(bytes);
}

long long kgl_headroom_thread_stack_bytes()
{
    long long stack = 8LL << 20;
    pthread_attr_t attr;
    if (pthread_getattr_default_np(&attr) == 0) {
        size_t size = 0;
        if (pthread_attr_getstacksize(&attr, &size) == 0 && size > 0)
            stack = (long long)size;
        pthread_attr_destroy(&attr);
    }
    const long long page = sysconf(_SC_PAGESIZE);
    return stack + (page > 0 ? page : 4096);
}

long long kgl_headroom_mapped_bytes()
{
    return read_counts().size;
}

void kgl_headroom_status_path(const char *path)
{
    status_path.store(path ? path : "/proc/self/status");
}
