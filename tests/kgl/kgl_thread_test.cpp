#include "kgl_thread.h"
#include "kgl_headroom.h"
#include "thread_stack.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {

void append(std::string *to, std::string what, int times)
{
    for (int k = 0; k < times; k++)
        *to += what;
}

} // namespace

/* Arguments are copied at the start, references go through std::ref, and the thread
 * runs on a stack of the default size (with the guard page below it). */
TEST(KglThread, RunsItsCallWithCopiedArguments)
{
    std::string text, word = "ab";
    KGL_Thread t(append, &text, word, 3);
    word = "changed";
    ASSERT_TRUE(t.joinable());
    t.join();
    EXPECT_FALSE(t.joinable());
    EXPECT_EQ("ababab", text);

    size_t stack = 0;
    KGL_Thread s([&stack] {
        pthread_attr_t attr;
        if (pthread_getattr_np(pthread_self(), &attr) == 0) {
            pthread_attr_getstacksize(&attr, &stack);
            pthread_attr_destroy(&attr);
        }
    });
    s.join();
    EXPECT_EQ((long long)stack + 4096, kgl_headroom_thread_stack_bytes());
}

/* Joined threads give their stacks back at once: std::thread left the C library's cache
 * of up to 40 MiB of them mapped, room that a run under a limit no longer had.  Each
 * thread's own stack and guard page are asked of the kernel page by page: mapped while
 * the thread is joinable, none of them once it is joined.  (The process's whole address
 * space is no measure: the C library maps an arena for each new thread that allocates,
 * and keeps it.) */
TEST(KglThread, JoinedThreadsLeaveNothingMapped)
{
    const int kThreads = 6;
    std::vector<ThreadStack> stacks(kThreads);
    std::atomic<int> told{0};
    std::vector<KGL_Thread> threads;
    for (int k = 0; k < kThreads; k++)
        threads.emplace_back([&stacks, &told, k] {
            stacks[k] = thread_stack_own();
            told++;
        });
    /* Every thread has told its stack; none is joined yet. */
    while (told.load() < kThreads)
        std::this_thread::yield();
    const long long page = sysconf(_SC_PAGESIZE);
    for (int k = 0; k < kThreads; k++) {
        SCOPED_TRACE(k);
        ASSERT_NE(nullptr, stacks[k].begin);
        EXPECT_EQ(kgl_headroom_thread_stack_bytes(), stacks[k].end - stacks[k].begin);
        EXPECT_EQ(kgl_headroom_thread_stack_bytes() / page, thread_stack_mapped_pages(stacks[k]));
    }
    for (KGL_Thread &t : threads)
        t.join();
    for (int k = 0; k < kThreads; k++) {
        SCOPED_TRACE(k);
        EXPECT_EQ(0, thread_stack_mapped_pages(stacks[k]));
    }
}

/* Moving hands the thread over; a default thread is not joinable. */
TEST(KglThread, MovesHandTheThreadOver)
{
    KGL_Thread none;
    EXPECT_FALSE(none.joinable());
    std::atomic<bool> ran{false};
    KGL_Thread a([&ran] { ran = true; });
    KGL_Thread b(std::move(a));
    EXPECT_FALSE(a.joinable());
    ASSERT_TRUE(b.joinable());
    none = std::move(b);
    none.join();
    EXPECT_TRUE(ran.load());
    EXPECT_THROW(none.join(), std::system_error);
}
