/*
 * kgl_alloc.cpp -- the library's allocation failure path, zeroed and plain allocation.
 */
#include "kgl_alloc.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "kgl_console.h"

void kgl_out_of_memory(long long n, long long size)
{
    kgl_console_err("ERROR: out of memory: cannot allocate %lld elements of %lld bytes\n", n,
                    size);
    exit(1);
}

/* Arrays from this size on are the systems, meshes and work vectors of large runs. */
static const long long HUGE_PAGE_THRESHOLD = 8LL << 20;

/* A large array is touched page by page when it is first written; asking for huge pages
 * makes that 512 times fewer page faults.  Only advice: where the system does not give
 * them, nothing changes. */
static void advise_huge_pages(void *p, long long bytes)
{
#ifdef MADV_HUGEPAGE
    if (bytes < HUGE_PAGE_THRESHOLD)
        return;
    const uintptr_t page = 4096;
    const uintptr_t first = ((uintptr_t)p + page - 1) & ~(page - 1);
    const uintptr_t last = ((uintptr_t)p + (uintptr_t)bytes) & ~(page - 1);
    if (last > first)
        (void)madvise((void *)first, last - first, MADV_HUGEPAGE);
#else
    (void)p;
    (void)bytes;
#endif
}

void *kgl_calloc(long long n, long long size)
{
    if (n <= 0)
        return nullptr;
    void *p = calloc((size_t)n, (size_t)size);
    if (!p)
        kgl_out_of_memory(n, size);
    advise_huge_pages(p, n * size);
    return p;
}

void *kgl_malloc(long long n, long long size)
{
    if (n <= 0)
        return nullptr;
    if (size > 0 && n > (long long)(SIZE_MAX / 2) / size)
        kgl_out_of_memory(n, size);
    void *p = malloc((size_t)n * (size_t)size);
    if (!p)
        kgl_out_of_memory(n, size);
    advise_huge_pages(p, n * size);
    return p;
}
