/*
 * kgl_memory_fit.cpp -- the byte arithmetic of the size checks and the one memory-limit
 * override of the process (file-static, atomic because view factors are computed on
 * worker threads that read it).
 */
#include "kgl_memory_fit.h"

#include <atomic>
#include <unistd.h>

/* Negative: no override. */
static std::atomic<long long> limit_override(-1);

long long kgl_memory_product(long long count, long long element_bytes, bool &overflow)
{
    if (count < 0 || element_bytes < 0 ||
        (element_bytes > 0 && count > LLONG_MAX / element_bytes)) {
        overflow = true;
        return LLONG_MAX;
    }
    return count * element_bytes;
}

long long kgl_memory_sum(long long a, long long b, bool &overflow)
{
    if (a < 0 || b < 0 || a > LLONG_MAX - b) {
        overflow = true;
        return LLONG_MAX;
    }
    return a + b;
}

bool kgl_memory_indexable(long long count)
{
    return count <= KGL_INT_INDEX_LIMIT;
}

bool kgl_memory_fits(long long bytes, long long limit)
{
    return bytes <= limit;
}

bool kgl_memory_estimate_fits(double bytes, long long limit)
{
    return !(bytes > (double)limit);
}

static long long physical_memory()
{
    const long long pages = sysconf(_SC_PHYS_PAGES);
    const long long page = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || page <= 0)
        return LLONG_MAX;
    bool overflow = false;
    return kgl_memory_product(pages, page, overflow);
}

long long kgl_memory_limit()
{
    const long long limit = limit_override.load();
    return limit >= 0 ? limit : physical_memory();
}

void kgl_memory_set_limit(long long bytes)
{
    limit_override.store(bytes >= 0 ? bytes : -1);
}
