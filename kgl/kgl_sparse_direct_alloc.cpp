/*
 * kgl_sparse_direct_alloc.cpp -- the libraries' allocation hooks with the per-thread
 * state of their page requests.  The hooks are process-wide (SuiteSparse_config is one
 * record); the state is per thread, so factorisations on several threads ask only for
 * the pages of their own arrays.
 */
#include "kgl_sparse_direct_alloc.h"

#include <SuiteSparse_config.h>

#include <cstdint>
#include <cstdlib>

#include "kgl_alloc.h"

namespace {

/* The arrays of this thread's running supernodal factorisation whose pages are asked
 * for ahead on another thread (kgl_pages_ahead_start), known by their byte sizes from
 * the symbolic factor: the factor's values, cleared supernode by supernode just before
 * their arithmetic, and the largest update matrix, which the updates fill from its
 * front as they grow.  Both are written whole, front first.  A request never outlives
 * its array: the library frees and moves arrays only through library_free and
 * library_realloc, which end the request over an array before it goes, so the request
 * thread touches only memory the library still holds.
 * Gain unproven: medians -19 % to +9 % under load, 40^3 cube's solve (bench_calmor.md). */
struct AheadArrays {
    size_t bytes[2];
    void *at[2];              /* the array of a running request */
    KGL_PagesAhead *ahead[2]; /* null once ended */
    bool started[2];          /* one request per array kind and factorisation */
};
thread_local AheadArrays t_ahead = {{0, 0}, {nullptr, nullptr}, {nullptr, nullptr}, {false, false}};

/* p, a new array of bytes: its pages are asked for ahead when it is one of them. */
void *ask_ahead(void *p, size_t bytes)
{
    for (int k = 0; k < 2 && p; k++)
        if (bytes != 0 && bytes == t_ahead.bytes[k] && !t_ahead.started[k]) {
            t_ahead.ahead[k] = kgl_pages_ahead_start(p, (long long)bytes);
            t_ahead.started[k] = t_ahead.ahead[k] != nullptr;
            t_ahead.at[k] = t_ahead.ahead[k] ? p : nullptr;
            break;
        }
    return p;
}

/* Ends the request over p, if one runs: the library is about to free or move p. */
void end_ahead(void *p)
{
    for (int k = 0; k < 2 && p; k++)
        if (t_ahead.at[k] == p) {
            kgl_pages_ahead_finish(t_ahead.ahead[k]);
            t_ahead.ahead[k] = nullptr;
            t_ahead.at[k] = nullptr;
        }
}

void *library_malloc(size_t bytes)
{
    return ask_ahead(kgl_alloc_or_null(bytes, false), bytes);
}

void *library_calloc(size_t count, size_t size)
{
    if (size != 0 && count > SIZE_MAX / size)
        return nullptr;
    return kgl_alloc_or_null(count * size, true);
}

/* CHOLMOD makes its dense and sparse work arrays (the update matrix of the supernodal
 * factorisation among them) by reallocating from null: those are new arrays too. */
void *library_realloc(void *p, size_t bytes)
{
    if (!p)
        return ask_ahead(kgl_alloc_or_null(bytes, false), bytes);
    end_ahead(p);
    return realloc(p, bytes);
}

void library_free(void *p)
{
    end_ahead(p);
    free(p);
}

/* Large arrays of the libraries on huge pages; growing and freeing stay the C
 * library's, which take what kgl_alloc_or_null gives, after any page request over the
 * array has ended.  Set once, before the first solve; nothing else in the program sets
 * the libraries' configuration. */
bool use_library_allocation()
{
    SuiteSparse_config.malloc_func = library_malloc;
    SuiteSparse_config.calloc_func = library_calloc;
    SuiteSparse_config.realloc_func = library_realloc;
    SuiteSparse_config.free_func = library_free;
    return true;
}

} // namespace

void kgl_sparse_direct_use_library_allocation()
{
    static const bool configured = use_library_allocation();
    (void)configured;
}

void kgl_sparse_direct_pages_ahead_expect(size_t values_bytes, size_t update_bytes)
{
    t_ahead.bytes[0] = values_bytes;
    t_ahead.bytes[1] = update_bytes;
}

void kgl_sparse_direct_pages_ahead_end()
{
    for (int k = 0; k < 2; k++)
        kgl_pages_ahead_finish(t_ahead.ahead[k]);
    t_ahead = AheadArrays{{0, 0}, {nullptr, nullptr}, {nullptr, nullptr}, {false, false}};
}
