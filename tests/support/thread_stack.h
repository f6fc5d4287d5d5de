/*
 * thread_stack.h -- the stack a thread runs on, with its guard page, and how many of its
 * pages are mapped, asked of the kernel page by page.  For tests that a joined or released
 * thread leaves nothing mapped: the process's whole address space is no measure of that,
 * since the C library maps an arena for each new thread that allocates, and keeps it.
 * Header-only; Linux.
 */
#ifndef KLS_TEST_THREAD_STACK_H
#define KLS_TEST_THREAD_STACK_H

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>

/* A thread's stack and the guard page below it: [begin, end). */
struct ThreadStack {
    char *begin = nullptr;
    char *end = nullptr;
};

/* The calling thread's stack and guard page; empty when the system does not tell. */
inline ThreadStack thread_stack_own()
{
    ThreadStack range;
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0)
        return range;
    void *base = nullptr;
    size_t size = 0;
    if (pthread_attr_getstack(&attr, &base, &size) == 0 && base != nullptr) {
        range.begin = (char *)base - sysconf(_SC_PAGESIZE);
        range.end = (char *)base + size;
    }
    pthread_attr_destroy(&attr);
    return range;
}

/* The number of pages of range that are mapped.  Nothing is allocated, which could map
 * something into a range just given back. */
inline long long thread_stack_mapped_pages(const ThreadStack &range)
{
    const long page = sysconf(_SC_PAGESIZE);
    long long mapped = 0;
    unsigned char resident;
    for (char *p = range.begin; p < range.end; p += page)
        if (mincore(p, (size_t)page, &resident) == 0)
            mapped++;
    return mapped;
}

#endif
