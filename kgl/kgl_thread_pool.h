/*
 * kgl_thread_pool.h -- the program-wide pool of worker threads: runs f(block, worker)
 * for every block in [0, n) on k workers, the calling thread being worker 0.  Worker w
 * takes the contiguous blocks [n w / k, n (w + 1) / k), so a caller that keeps one
 * result per block and combines them in block order gets the same numbers for every
 * worker count.  A run returns when every block is done; runs do not nest (f must not
 * start a run) and only one thread starts runs.  Workers are created at the first run
 * that needs them and live until the program ends or they are released
 * (kgl_thread_pool_release_workers).  The count of workers is the CPUs the
 * process may run on until the program sets another (kgl_thread_pool_set_threads); this
 * layer reads no environment.  Starts threads: see docs/threads.md.
 */
#ifndef KGL_THREAD_POOL_H
#define KGL_THREAD_POOL_H

#include <functional>

/* Bounds of a worker count a program may be given. */
const int KGL_THREADS_MIN = 1;
const int KGL_THREADS_MAX = 1024;

/* The number of CPUs the process may run on (its affinity mask); 1 when it cannot be
 * read. */
int kgl_thread_count_available();

/* A worker count given as text: true with count set when text is a decimal integer within
 * KGL_THREADS_MIN .. KGL_THREADS_MAX (blanks around it allowed); false, count untouched,
 * for anything else, the empty text included. */
bool kgl_thread_count_parse(const char *text, int &count);

/* Sets the worker count of later runs; counts below 1 count as 1.  Until the first call
 * the count is kgl_thread_count_available(). */
void kgl_thread_pool_set_threads(int count);

/* The worker count of the next run. */
int kgl_thread_pool_threads();

/* Stops and joins the workers and unmaps their stacks, so that later runs take the
 * calling thread alone; true when there were workers to stop.  Only on the thread that
 * starts the runs and between runs: false on any other thread and during a run (from
 * f).  Under an address-space or data limit the pool hands this to kgl_alloc_set_release
 * as it starts its first worker, so that an allocation of that thread refused between
 * runs gets the workers' room back and is tried again: a run that started workers never
 * has less room than one that could not start them, and the results do not depend on
 * the worker count.  kgl_thread_pool_set_threads sets a count again. */
bool kgl_thread_pool_release_workers();

/* Calls f(block, worker) once for every block in [0, n), on min(n, threads) workers as
 * the file comment says; nothing for n <= 0.  Returns when all calls have returned.
 * Where the system refuses a worker's thread (a process or cgroup limit), the run takes
 * the workers that could start, down to the calling thread alone (a test makes a start
 * fail with kgl_thread_start_refuse, site KGL_THREAD_POOL_WORKER).  A std::bad_alloc
 * from f on any worker is thrown again here once every worker's calls have ended (the
 * other blocks' calls may have run or not; a test makes a worker's thread fail with
 * kgl_thread_alloc_refuse); of several, the lowest worker's.  In a run on more than one
 * worker, an array the library is refused (kgl_alloc.h) throws KGL_OutOfMemory, on the
 * calling thread too, instead of ending the process; f must not reach such a refusal
 * inside a C library's callback. */
void kgl_thread_pool_run(int n, const std::function<void(int block, int worker)> &f);

#endif
