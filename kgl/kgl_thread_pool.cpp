/*
 * kgl_thread_pool.cpp -- the program-wide worker pool.  One run at a time: the starting
 * thread publishes the task under the lock, bumps the generation and does worker 0's
 * share itself; each waiting worker wakes on the new generation, does its share and
 * counts itself off.  A std::bad_alloc in a share, on any worker, is kept and thrown
 * again on the starting thread once every worker has counted itself off; the library's
 * own refusals throw there too (KGL_OutOfMemoryThrows over every share of a run with
 * workers).  The pool object is this file's process-wide state; its destructor stops
 * and joins the workers at program end.
 */
#include "kgl_thread_pool.h"

#include <sched.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <new>
#include <system_error>
#include <vector>

#include "kgl_alloc.h"
#include "kgl_headroom.h"
#include "kgl_signal_hold.h"
#include "kgl_thread.h"
#include "kgl_thread_start.h"

namespace {

struct Pool {
    std::mutex lock;
    std::condition_variable start;
    std::condition_variable done;
    std::vector<KGL_Thread> threads;
    const std::function<void(int, int)> *task = nullptr;
    int blocks = 0;
    int active = 0;       /* workers of the current run, the starting thread included */
    int pending = 0;      /* workers of the current run other than 0 still busy */
    long long generation = 0;
    /* The std::bad_alloc that a share of the current run met, of the lowest worker that
     * met one (its sized line, when it came from the library, is the one printed). */
    std::exception_ptr out_of_memory;
    int failed_worker = 0;
    bool stop = false;
    int count = 0;        /* worker count of later runs; 0 until first asked */
    bool busy = false;    /* a run is under way (read and written by the starting thread) */

    ~Pool()
    {
        {
            std::lock_guard<std::mutex> hold(lock);
            stop = true;
        }
        start.notify_all();
        for (KGL_Thread &t : threads)
            t.join();
    }
};

Pool &pool()
{
    static Pool p;
    return p;
}

/* The share of worker w out of k over n blocks. */
void run_share(const std::function<void(int, int)> &f, int n, int k, int w)
{
    const int first = (int)((long long)n * w / k);
    const int last = (int)((long long)n * (w + 1) / k);
    for (int b = first; b < last; b++)
        f(b, w);
}

/* Under the lock: worker w's share met the std::bad_alloc failure. */
void keep_failure(Pool &p, int w, std::exception_ptr failure)
{
    if (failure && (!p.out_of_memory || w < p.failed_worker)) {
        p.out_of_memory = failure;
        p.failed_worker = w;
    }
}

void worker_loop(Pool &p, int w)
{
    const KGL_OutOfMemoryThrows throws; /* a thread of the project's */
    long long seen = 0;
    bool first = true;
    for (;;) {
        const std::function<void(int, int)> *task;
        int n, k;
        {
            std::unique_lock<std::mutex> hold(p.lock);
            p.start.wait(hold, [&] { return p.stop || p.generation != seen; });
            if (p.stop)
                return;
            seen = p.generation;
            task = p.task;
            n = p.blocks;
            k = p.active;
        }
        if (w >= k)
            continue;
        std::exception_ptr failure;
        try {
            if (first) {
                first = false;
                kgl_thread_alloc_check(KGL_THREAD_POOL_WORKER);
            }
            run_share(*task, n, k, w);
        } catch (const std::bad_alloc &) {
            failure = std::current_exception(); /* thrown by the starting thread */
        }
        std::lock_guard<std::mutex> hold(p.lock);
        keep_failure(p, w, failure);
        if (--p.pending == 0)
            p.done.notify_one();
    }
}

/* Starts the thread of worker w; false when the system refuses the thread (a process or
 * cgroup limit), which KGL_Thread reports by throwing, as the test hook does. */
bool start_worker(Pool &p, int w)
{
    try {
        kgl_thread_start_check(KGL_THREAD_POOL_WORKER);
        const KGL_SignalHold hold; /* the thread inherits the hold, kgl_signal_hold.h */
        p.threads.emplace_back([&p, w] { worker_loop(p, w); });
    } catch (const std::system_error &) {
        return false;
    }
    return true;
}

/* True on the thread that starts the runs (only that thread may release the workers). */
thread_local bool starts_runs = false;

/* The workers' stacks are unmapped as they are joined (kgl_thread.h): the room is the
 * process's again at once. */
bool release_idle_workers_of(Pool &p)
{
    if (!starts_runs || p.busy || p.threads.empty())
        return false;
    {
        std::lock_guard<std::mutex> hold(p.lock);
        p.stop = true;
    }
    p.start.notify_all();
    for (KGL_Thread &t : p.threads)
        t.join();
    p.threads.clear();
    p.threads.shrink_to_fit();
    p.stop = false;
    p.count = 1;
    return true;
}

/* Strict decimal int of the whole text, blanks around it allowed. */
bool parse_count(const char *text, long long &value)
{
    while (*text == ' ' || *text == '\t')
        text++;
    if (!isdigit((unsigned char)*text) && *text != '+' && *text != '-')
        return false;
    char *end = nullptr;
    errno = 0;
    value = strtoll(text, &end, 10);
    if (end == text || errno != 0)
        return false;
    while (*end == ' ' || *end == '\t')
        end++;
    return *end == '\0';
}

} // namespace

int kgl_thread_count_available()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return 1;
    const int count = CPU_COUNT(&set);
    return count > 0 ? count : 1;
}

bool kgl_thread_count_parse(const char *text, int &count)
{
    long long parsed = 0;
    if (!parse_count(text, parsed) || parsed < KGL_THREADS_MIN || parsed > KGL_THREADS_MAX)
        return false;
    count = (int)parsed;
    return true;
}

void kgl_thread_pool_set_threads(int count)
{
    pool().count = count < 1 ? 1 : count;
}

int kgl_thread_pool_threads()
{
    Pool &p = pool();
    if (p.count == 0)
        p.count = kgl_thread_count_available();
    return p.count;
}

bool kgl_thread_pool_release_workers()
{
    return release_idle_workers_of(pool());
}

void kgl_thread_pool_run(int n, const std::function<void(int block, int worker)> &f)
{
    if (n <= 0)
        return;
    const int threads = kgl_thread_pool_threads();
    int k = n < threads ? n : threads;
    if (k <= 1) {
        run_share(f, n, 1, 0);
        return;
    }
    Pool &p = pool();
    starts_runs = true;
    p.busy = true;
    struct Busy {
        bool &busy;
        ~Busy() { busy = false; }
    } const during{p.busy};
    if (p.threads.empty() && kgl_headroom_limited())
        kgl_alloc_set_release(kgl_thread_pool_release_workers);
    {
        std::lock_guard<std::mutex> hold(p.lock);
        /* A thread that cannot be started leaves fewer workers, down to this one alone
         * (k = 1: no other worker takes part); the shares follow the count, and the
         * blocks' results do not depend on it. */
        while ((int)p.threads.size() < k - 1) {
            if (!start_worker(p, (int)p.threads.size() + 1)) {
                k = (int)p.threads.size() + 1;
                break;
            }
        }
        p.task = &f;
        p.blocks = n;
        p.active = k;
        p.pending = k - 1;
        p.out_of_memory = nullptr;
        p.failed_worker = 0;
        p.generation++;
    }
    p.start.notify_all();
    /* No exception leaves while the other workers still run f over the caller's data,
     * nor does the library end the process meanwhile: its refusals throw here too. */
    std::exception_ptr failure;
    try {
        const KGL_OutOfMemoryThrows throws(k > 1);
        run_share(f, n, k, 0);
    } catch (const std::bad_alloc &) {
        failure = std::current_exception();
    }
    std::unique_lock<std::mutex> hold(p.lock);
    p.done.wait(hold, [&] { return p.pending == 0; });
    keep_failure(p, 0, failure);
    if (p.out_of_memory) {
        failure = p.out_of_memory;
        p.out_of_memory = nullptr;
        hold.unlock();
        std::rethrow_exception(failure);
    }
}
