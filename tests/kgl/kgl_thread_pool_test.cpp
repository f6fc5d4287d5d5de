#include "kgl_thread_pool.h"
#include "kgl_alloc.h"
#include "kgl_headroom.h"
#include "kgl_thread_start.h"
#include "death_test_deadline.h"
#include "thread_stack.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <new>
#include <thread>
#include <vector>

namespace {

/* Restores the worker count and lifts the refused-thread hook after a test. */
struct PoolSettings {
    int threads = kgl_thread_pool_threads();
    ~PoolSettings()
    {
        kgl_thread_pool_set_threads(threads);
        kgl_thread_start_refuse(KGL_THREAD_POOL_WORKER, -1);
    }
};

} // namespace

TEST(KglThreadPool, EveryBlockOnceOnContiguousShares)
{
    PoolSettings keep;
    struct Case { const char *name; int threads; int blocks; };
    static const Case kCases[] = {
        {"one thread", 1, 10},      {"more threads than blocks", 8, 3},
        {"even split", 4, 8},       {"uneven split", 3, 10},
        {"no blocks", 4, 0},        {"many blocks", 8, 1000},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        kgl_thread_pool_set_threads(c.threads);
        std::vector<int> calls((size_t)c.blocks, 0), worker((size_t)c.blocks, -1);
        kgl_thread_pool_run(c.blocks, [&](int b, int w) {
            calls[(size_t)b]++;
            worker[(size_t)b] = w;
        });
        const int k = c.blocks < c.threads ? c.blocks : c.threads;
        for (int b = 0; b < c.blocks; b++) {
            EXPECT_EQ(calls[(size_t)b], 1) << "block " << b;
            /* Worker w owns [n w / k, n (w + 1) / k). */
            const int w = worker[(size_t)b];
            EXPECT_GE(b, (int)((long long)c.blocks * w / k));
            EXPECT_LT(b, (int)((long long)c.blocks * (w + 1) / k));
        }
    }
}

/* A SIGINT, SIGTERM or SIGHUP sent to the process goes to the calling thread, never to a
 * worker: the ordering library of the sparse Cholesky traps SIGTERM on the calling
 * thread alone, under a hold that only a worker could break (kgl_signal_hold.h). */
TEST(KglThreadPool, WorkersLeaveTheStopSignalsToTheCallingThread)
{
    PoolSettings keep;
    kgl_thread_pool_set_threads(4);
    std::vector<int> held(4, -1);
    kgl_thread_pool_run(4, [&](int b, int) {
        sigset_t now;
        pthread_sigmask(SIG_SETMASK, nullptr, &now);
        held[(size_t)b] = sigismember(&now, SIGINT) == 1 && sigismember(&now, SIGTERM) == 1 &&
                          sigismember(&now, SIGHUP) == 1;
    });
    EXPECT_EQ(held[0], 0) << "the calling thread's block";
    for (int b = 1; b < 4; b++)
        EXPECT_EQ(held[(size_t)b], 1) << "block " << b << " on a worker";
}

TEST(KglThreadPool, RepeatedRunsWithChangingCounts)
{
    PoolSettings keep;
    long long total = 0;
    for (int round = 0; round < 200; round++) {
        kgl_thread_pool_set_threads(1 + round % 5);
        std::vector<long long> part(64, 0);
        kgl_thread_pool_run(64, [&](int b, int) { part[(size_t)b] = b + round; });
        for (long long v : part)
            total += v;
    }
    /* sum over rounds of (0 + ... + 63) + 64 round */
    EXPECT_EQ(total, 200LL * 2016 + 64LL * (199LL * 200 / 2));
}

/* The pool reads no environment: in a fresh process, whatever CALMOR_THREADS says, the
 * count is the CPUs' until the program sets one. */
TEST(KglThreadPool, CountIsTheCpusUntilSet)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char *other = kgl_thread_count_available() == 1 ? "2" : "1";
    EXPECT_EXIT(
        {
            death_test_deadline();
            setenv("CALMOR_THREADS", other, 1);
            _exit(kgl_thread_pool_threads() == kgl_thread_count_available() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(KglThreadPool, RefusedThreadsMeanFewerWorkers)
{
    /* A process or cgroup limit makes std::thread throw; the run then goes on with the
     * workers it has, down to the calling thread alone.  The pool keeps the workers that
     * earlier runs of this process started, so the counts are taken against the first
     * run, which may start none and asks for more workers than any run had. */
    PoolSettings keep;
    struct Case { const char *name; int starts; int workers; /* beyond the first run's */ };
    static const Case kCases[] = {
        {"no thread may start", 0, 0},
        {"one more thread may start", 1, 1},
        {"two more threads may start", 2, 3},
        {"no limit", -1, 4},
    };
    const int blocks = 2 * KGL_THREADS_MAX;
    kgl_thread_pool_set_threads(KGL_THREADS_MAX);
    int base = -1;
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        kgl_thread_start_refuse(KGL_THREAD_POOL_WORKER, c.starts);
        std::vector<int> calls((size_t)blocks, 0), worker((size_t)blocks, -1);
        kgl_thread_pool_run(blocks, [&](int b, int w) {
            calls[(size_t)b]++;
            worker[(size_t)b] = w;
        });
        int k = 0;
        for (int w : worker)
            k = w + 1 > k ? w + 1 : k;
        if (base < 0) {
            base = k; /* the workers the pool had, and the calling thread */
            kgl_thread_pool_set_threads(base + 4);
        }
        EXPECT_EQ(k, base + c.workers);
        for (int b = 0; b < blocks; b++) {
            EXPECT_EQ(calls[(size_t)b], 1) << "block " << b;
            const int w = worker[(size_t)b];
            EXPECT_GE(b, (int)((long long)blocks * w / k));
            EXPECT_LT(b, (int)((long long)blocks * (w + 1) / k));
        }
    }
}

/* An array the library is refused (here a size no system grants, which the library
 * refuses before it asks) in a block on a worker or on the calling thread while workers
 * run does not end the process there: kgl_thread_pool_run throws it on the calling
 * thread, with its size, once every worker's blocks are done, and the pool serves the
 * next run.  Without that, the worker's ending of the process ran the pool's destructor
 * on that worker, which joined its own thread: std::terminate ("Resource deadlock
 * avoided"), SIGABRT.  On one worker, nothing runs beside the calling thread, and the
 * refusal ends the process with the out-of-memory line as everywhere else. */
TEST(KglThreadPool, AnArrayRefusedInAnyBlockIsThrownOnTheCallingThread)
{
    PoolSettings keep;
    const long long REFUSED = 1LL << 62; /* elements of 8 bytes: never granted */
    struct Case {
        const char *name;
        unsigned refused; /* bit w: worker w's block asks for REFUSED + w elements */
        int thrown;       /* the worker whose size is thrown, -1 for none */
    };
    static const Case kCases[] = {
        {"worker 1", 1u << 1, 1},
        {"the calling thread", 1u << 0, 0},
        {"workers 3 and 2: the lowest one's", (1u << 3) | (1u << 2), 2},
        {"every worker", 0xfu, 0},
        {"none", 0u, -1},
    };
    kgl_thread_pool_set_threads(4);
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<int> done(4, 0);
        int thrown = -1;
        long long size = 0;
        try {
            kgl_thread_pool_run(4, [&](int b, int w) {
                if (c.refused & (1u << w))
                    free(kgl_calloc(REFUSED + w, 8));
                done[(size_t)b] = 1;
            });
        } catch (const KGL_OutOfMemory &e) {
            thrown = (int)(e.n - REFUSED);
            size = e.size;
        }
        EXPECT_EQ(thrown, c.thrown);
        if (c.thrown >= 0) {
            EXPECT_EQ(size, 8);
        }
        for (int b = 0; b < 4; b++)
            EXPECT_EQ(done[(size_t)b], (c.refused & (1u << b)) ? 0 : 1) << "block " << b;
        EXPECT_FALSE(kgl_out_of_memory_throws()) << "left on the calling thread";
    }
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            death_test_deadline();
            kgl_thread_pool_set_threads(1);
            kgl_thread_pool_run(4, [&](int b, int) {
                if (b == 1)
                    free(kgl_calloc(REFUSED, 8));
            });
            _exit(0);
        },
        testing::ExitedWithCode(1),
        "ERROR: out of memory: cannot allocate 4611686018427387904 elements of 8 bytes");
}

/* Releasing the workers (what an allocation refused under a memory limit does between
 * runs) stops them and unmaps their stacks, on the thread that starts the runs only and
 * never during a run; later runs take that thread alone, block for block as before,
 * until a count is set again. */
TEST(KglThreadPool, ReleasedWorkersGiveTheirRoomBack)
{
    PoolSettings keep;
    kgl_thread_pool_set_threads(4);
    std::vector<int> worker(8, -1);
    const auto run = [&worker] {
        kgl_thread_pool_run(8, [&worker](int b, int w) { worker[(size_t)b] = w; });
    };
    run();
    EXPECT_EQ(3, worker[7]);

    bool during_a_run = true, elsewhere = true;
    kgl_thread_pool_run(4, [&during_a_run](int b, int) {
        if (b == 0)
            during_a_run = kgl_thread_pool_release_workers();
    });
    std::thread([&elsewhere] { elsewhere = kgl_thread_pool_release_workers(); }).join();
    EXPECT_FALSE(during_a_run);
    EXPECT_FALSE(elsewhere);

    /* Each worker's own stack, asked of the kernel: the process's whole address space
     * is no measure, the C library keeping an arena mapped for each thread that
     * allocated. */
    std::vector<ThreadStack> stacks(4);
    kgl_thread_pool_run(8, [&stacks](int, int w) {
        if (w > 0)
            stacks[(size_t)w] = thread_stack_own();
    });
    const long long page = sysconf(_SC_PAGESIZE);
    for (int w = 1; w < 4; w++)
        EXPECT_EQ(kgl_headroom_thread_stack_bytes() / page, thread_stack_mapped_pages(stacks[(size_t)w]))
            << "worker " << w;
    ASSERT_TRUE(kgl_thread_pool_release_workers());
    for (int w = 1; w < 4; w++)
        EXPECT_EQ(0, thread_stack_mapped_pages(stacks[(size_t)w])) << "worker " << w;
    EXPECT_EQ(1, kgl_thread_pool_threads());
    EXPECT_FALSE(kgl_thread_pool_release_workers());
    run();
    for (int w : worker)
        EXPECT_EQ(0, w);

    kgl_thread_pool_set_threads(4);
    run();
    EXPECT_EQ(3, worker[7]);
}
