/*
 * kgl_sparse_direct_alloc.h -- the allocation of the sparse direct libraries (CHOLMOD and
 * UMFPACK): the process-wide hooks that SuiteSparse_config's malloc, calloc, realloc and
 * free are set to, and the calling thread's page requests over the two largest arrays of
 * a supernodal factorisation.  New arrays come from kgl_alloc_or_null (huge pages for
 * large ones); growing and freeing stay the C library's.  A page request runs on a
 * thread of its own: see docs/threads.md.  The solves live in kgl_sparse_direct.h.
 */
#ifndef KGL_SPARSE_DIRECT_ALLOC_H
#define KGL_SPARSE_DIRECT_ALLOC_H

#include <cstddef>

/* Sets the libraries' allocation to these hooks on the first call; later calls, from any
 * thread, do nothing.  Called before the first factorisation. */
void kgl_sparse_direct_use_library_allocation();

/* Before a supernodal factorisation on the calling thread: the byte sizes of its factor's
 * values and of its largest update matrix.  The first new array of the libraries of
 * either size that this thread asks for then gets its pages asked for ahead
 * (kgl_pages_ahead_start); 0 asks for none. */
void kgl_sparse_direct_pages_ahead_expect(size_t values_bytes, size_t update_bytes);

/* After a factorisation on the calling thread: ends the page requests still running and
 * forgets the sizes. */
void kgl_sparse_direct_pages_ahead_end();

#endif
