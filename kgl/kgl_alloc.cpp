/*
 * kgl_alloc.cpp -- the library's allocation failure path and zeroed allocation.
 */
#include "kgl_alloc.h"

#include <cstdio>
#include <cstdlib>

#include "kgl_console.h"

void kgl_out_of_memory(long long n, long long size)
{
    kgl_console_err("ERROR: out of memory: cannot allocate %lld elements of %lld bytes\n", n,
                    size);
    exit(1);
}

void *kgl_calloc(long long n, long long size)
{
    if (n <= 0)
        return nullptr;
    void *p = calloc((size_t)n, (size_t)size);
    if (!p)
        kgl_out_of_memory(n, size);
    return p;
}
