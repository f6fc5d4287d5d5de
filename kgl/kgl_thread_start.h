/*
 * kgl_thread_start.h -- the test hooks for threads that fail.  Where the system refuses
 * a thread (a process or cgroup limit), KGL_Thread throws std::system_error; every
 * place in the programs that starts a thread catches that and goes on with less (the
 * rule and each place's way: docs/threads.md).  Each such place calls
 * kgl_thread_start_check with its site just before the start, inside that try, and each
 * started thread calls kgl_thread_alloc_check at its entry, inside the try that catches
 * its std::bad_alloc, so that a test can make a chosen start or thread fail by the very
 * path a real failure takes.  Nothing here starts a thread; with the hooks lifted the
 * checks do nothing.
 */
#ifndef KGL_THREAD_START_H
#define KGL_THREAD_START_H

/* The places that start threads. */
enum KGL_ThreadSite {
    KGL_THREAD_POOL_WORKER,         /* a worker of kgl_thread_pool_run */
    KGL_THREAD_PAGE_REQUESTS,       /* kgl_pages_ahead_start */
    KGL_THREAD_VIEW_FACTOR_SECOND,  /* the second view-factor worker, by the calling thread */
    KGL_THREAD_VIEW_FACTOR_FURTHER, /* the third and later ones, by the second */
    KGL_THREAD_KVFM_WRITER,         /* kfl_kvfm_stream_start */
    KGL_THREAD_NEIGHBOR_SEARCH      /* the neighbour search of kfl_patches_create */
};

/* Counts a start at site and throws std::system_error with
 * std::errc::resource_unavailable_try_again, as KGL_Thread does on a refusal, when the
 * hook refuses it; returns otherwise.  Safe on any thread. */
void kgl_thread_start_check(KGL_ThreadSite site);

/* For tests: after `starts` more starts at site, every further start there is refused,
 * until the hook is set again; starts at other sites go on.  A negative count lifts the
 * hook (the default).  Sets the count of refusals to 0. */
void kgl_thread_start_refuse(KGL_ThreadSite site, int starts);

/* For tests: the starts refused since the hook was last set. */
int kgl_thread_start_refusals();

/* Counts a thread of site entering its work and throws std::bad_alloc, as a refused
 * allocation there does, when the allocation hook fails it; returns otherwise.  Called
 * by the thread itself, at its entry, inside the try that catches its std::bad_alloc.
 * Safe on any thread. */
void kgl_thread_alloc_check(KGL_ThreadSite site);

/* For tests: after `entries` more threads of site have entered their work, every further
 * one there throws std::bad_alloc at its entry, until the hook is set again; threads of
 * other sites go on.  A negative count lifts the hook (the default).  Independent of
 * kgl_thread_start_refuse.  Sets the count of failures to 0. */
void kgl_thread_alloc_refuse(KGL_ThreadSite site, int entries);

/* For tests: the threads failed by the allocation hook since it was last set. */
int kgl_thread_alloc_refusals();

#endif
