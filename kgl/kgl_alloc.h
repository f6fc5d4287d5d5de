/*
 * kgl_alloc.h -- the one allocation path of the library: zeroed C arrays and default-
 * constructed C++ arrays, counts and byte sizes in 64 bits.  A failed allocation ends
 * the program with exit code 1 after the one out-of-memory line on standard error, except
 * on a thread that has threads of its own running or was started by the project
 * (KGL_OutOfMemoryThrows), where it throws KGL_OutOfMemory; no caller ever sees a null
 * array for a positive count.  Arrays from kgl_calloc and kgl_malloc go back with free(),
 * arrays from kgl_new_array with delete[].  kgl_pages_ahead_start starts a thread: see
 * docs/threads.md.  Under a memory limit a program's main caps the C library's arenas
 * (kgl_alloc_cap_arenas_under_a_limit).
 */
#ifndef KGL_ALLOC_H
#define KGL_ALLOC_H

#include <cstddef>
#include <cstdlib>
#include <new>

/* Writes "ERROR: out of memory: cannot allocate <n> elements of <size> bytes" to
 * standard error and ends the program with exit code 1.  Where a KGL_OutOfMemoryThrows
 * lives on the calling thread, it throws KGL_OutOfMemory{n, size} instead and prints
 * nothing: the program's entry prints the line once every thread is joined. */
[[noreturn]] void kgl_out_of_memory(long long n, long long size);

/* What kgl_out_of_memory throws: a std::bad_alloc that keeps the count and element size
 * of the array refused, for the line printed where it is caught
 * (kgl_out_of_memory(e.n, e.size) there, outside every KGL_OutOfMemoryThrows). */
struct KGL_OutOfMemory : std::bad_alloc {
    long long n;
    long long size;
    KGL_OutOfMemory(long long n, long long size) noexcept : n(n), size(size) {}
};

/* While one lives on a thread, kgl_out_of_memory there throws instead of ending the
 * process (ending it from there would run the exit handlers while other threads still
 * run, or leave the file a thread writes).  One is made at the entry of every thread the
 * project starts, and on a calling thread from the start of its threads to their join:
 * over a pool run with workers, the view-factor computation with workers, a .kvfm
 * writer's life and the neighbour search (docs/threads.md, "When a thread runs out of
 * memory").  Never around code that a C library calls back (its allocation hooks, a
 * qsort comparison): an exception must not cross its frames.  They nest; each ends on
 * the thread that made it. */
class KGL_OutOfMemoryThrows {
public:
    /* Counts only where living is true: a caller whose threads may or may not run makes
     * one either way. */
    explicit KGL_OutOfMemoryThrows(bool living = true);
    ~KGL_OutOfMemoryThrows();
    KGL_OutOfMemoryThrows(const KGL_OutOfMemoryThrows &) = delete;
    KGL_OutOfMemoryThrows &operator=(const KGL_OutOfMemoryThrows &) = delete;

private:
    bool living;
};

/* True when kgl_out_of_memory throws on the calling thread. */
bool kgl_out_of_memory_throws();

/* Refuses an allocation of n elements of size bytes by kgl_out_of_memory when the test
 * hook says so; returns otherwise.  Every allocation of the library calls it before it
 * asks the system (kgl_calloc, kgl_malloc, kgl_new_array, the .kvfm rows' block). */
void kgl_alloc_check(long long n, long long size);

/* For tests: refuse(n, size) is asked on the allocating thread at every kgl_alloc_check
 * from now on, which refuses the allocation when it returns true; null lifts the hook
 * (the default).  refuse must be safe on any thread. */
void kgl_alloc_set_refuse_hook(bool (*refuse)(long long n, long long size));

/* As kgl_out_of_memory where the size is not known (a standard container the system
 * refused): "ERROR: out of memory: cannot allocate the memory the run needs". */
[[noreturn]] void kgl_out_of_memory_unsized();

/* For a program's entry, which catches what its run threw outside every
 * KGL_OutOfMemoryThrows: ends the program with the out-of-memory line of failure, the
 * sized one of kgl_out_of_memory where it is a KGL_OutOfMemory, else the unsized one. */
[[noreturn]] void kgl_out_of_memory_caught(const std::bad_alloc &failure);

/* For code that runs before the libraries are set up (an executable's pre-initialiser,
 * refusing a limit they would not start under): "ERROR: out of memory: cannot allocate
 * the memory the libraries need to start", written by one system call, the process
 * ended with exit code 1 at once, no exit handler or destructor run (of libraries whose
 * constructors have not run yet). */
[[noreturn]] void kgl_out_of_memory_before_start();

/* Where the process has an address-space or data limit (kgl_headroom_limited), caps the
 * C library's allocation arenas at one, which every thread then shares (see
 * kgl_alloc.cpp for why), so that each further thread costs its stack and what the
 * program itself allocates on it, and no more.  Without a limit nothing changes.  For a
 * program's main, before any thread but the calling one allocates: the C library fixes
 * its count of arenas when the first thread needs one of its own.  True where the cap
 * was set. */
bool kgl_alloc_cap_arenas_under_a_limit();

/* Room the program can give back when an allocation fails: release frees what it can
 * and returns true when it gave some back (the worker pool's idle workers under a limit,
 * kgl_thread_pool.cpp).  A failed allocation of this file then calls it and tries once
 * more, and operator new does the same through a new handler, installed here where the
 * program has none, that throws std::bad_alloc once release gives nothing back.  Null
 * removes the function (the handler then throws at once). */
void kgl_alloc_set_release(bool (*release)());

/* Calls the function kgl_alloc_set_release set: true when it gave room back; false
 * without one. */
bool kgl_alloc_release();

/* n zeroed elements of size bytes; n <= 0 gives null.  Arrays of 1 MiB and more start
 * on a 2 MiB boundary, their size rounded up to whole 2 MiB pages, with huge pages asked
 * for (see kgl_alloc.cpp). */
void *kgl_calloc(long long n, long long size);

/* n elements of size bytes as kgl_calloc gives them, but not cleared: for arrays the caller writes whole
 * before it reads them (clearing would only add a pass over fresh memory).  n <= 0
 * gives null. */
void *kgl_malloc(long long n, long long size);

/* Asks the system for huge pages over the whole 4 KiB pages among the bytes from at, for
 * memory allocated elsewhere (kgl_calloc and kgl_malloc ask for their large arrays
 * themselves).  Only advice: true when it was taken; where the system gives no huge
 * pages, nothing changes. */
bool kgl_advise_huge_pages(void *at, long long bytes);

/* Asks the system to make every 4 KiB page that the bytes from at touch resident and
 * writable now, in one request, instead of faulting them one by one at their first
 * writes.  Only a request: the contents stay as they are; false when the system does not
 * take it (the pages then fault at their first writes, as they would). */
bool kgl_populate_pages(void *at, long long bytes);

/* The address space and data an array of bytes from this path maps, as the C library
 * maps it: an array from 1 MiB on its whole 2 MiB pages and the alignment's slack of one
 * more (posix_memalign keeps it), a smaller one its bytes and the heap's header; the
 * pages each mapping of its own takes are counted whole.  For the counts under a memory
 * limit, an upper bound; bytes <= 0 gives 0. */
long long kgl_alloc_mapped_bytes(long long bytes);

/* bytes from the same path as kgl_malloc (cleared when zeroed is set), but null when the
 * system has no memory or bytes is 0: for a library that handles a failed allocation
 * itself.  Goes back with free(). */
void *kgl_alloc_or_null(size_t bytes, bool zeroed);

/* A thread that asks the system for the pages of one array, front to back, while its
 * owner goes on (see kgl_pages_ahead_start). */
struct KGL_PagesAhead;

/* Starts asking for the pages of the bytes from at (a fresh array of this path, not yet
 * written) on a thread of its own, 2 MiB at a time from the front: for an array that
 * is written whole soon after, front first, while the caller computes, so that its first
 * writes find their pages ready instead of faulting them one by one.  Only advice: the
 * contents stay as they are (fresh pages read as 0), and where the system offers no such
 * request or no thread can start, nothing happens; nor does it for an array under 1 MiB
 * or not starting on a 4 KiB page.  Null when nothing was started; otherwise
 * kgl_pages_ahead_finish must end it before the array is freed. */
KGL_PagesAhead *kgl_pages_ahead_start(void *at, long long bytes);

/* Stops the thread where it is, waits for it and frees the handle; null is allowed. */
void kgl_pages_ahead_finish(KGL_PagesAhead *ahead);

/* For benchmarks: with on false, kgl_pages_ahead_start starts nothing from then on, as
 * where the system offers no such request, so that a run can be timed without the
 * requests; true (the default) lets it start them again.  Requests already running go
 * on until they are finished. */
void kgl_pages_ahead_set_enabled(bool on);

/* The deleter of a std::unique_ptr that owns an array from kgl_calloc or kgl_malloc. */
struct KGL_FreeArray {
    void operator()(void *p) const { free(p); }
};

/* n default-constructed elements from new[]; n <= 0 gives null. */
template <typename T>
inline T *kgl_new_array(long long n)
{
    if (n <= 0)
        return nullptr;
    kgl_alloc_check(n, (long long)sizeof(T));
    T *array = new (std::nothrow) T[(size_t)n];
    if (!array)
        kgl_out_of_memory(n, (long long)sizeof(T));
    return array;
}

#endif
