#include "kgl_thread.h"
#include "kgl_headroom.h"

#include <gtest/gtest.h>

#include <pthread.h>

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
 * of up to 40 MiB of them mapped, room that a run under a limit no longer had. */
TEST(KglThread, JoinedThreadsLeaveNothingMapped)
{
    const long long before = kgl_headroom_mapped_bytes();
    ASSERT_GT(before, 0);
    std::vector<KGL_Thread> threads;
    std::atomic<int> ran{0};
    for (int k = 0; k < 6; k++)
        threads.emplace_back([&ran] { ran++; });
    EXPECT_GE(kgl_headroom_mapped_bytes(), before + 6 * kgl_headroom_thread_stack_bytes());
    for (KGL_Thread &t : threads)
        t.join();
    EXPECT_EQ(6, ran.load());
    EXPECT_LT(kgl_headroom_mapped_bytes(), before + kgl_headroom_thread_stack_bytes());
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
