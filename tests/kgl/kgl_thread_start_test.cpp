/*
 * kgl_thread_start_test.cpp -- the refused-thread hook: which starts it refuses, at
 * which site, by the exception a refusing system gives, and its count of refusals.
 */
#include "kgl_thread_start.h"

#include <system_error>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

/* True when a start at site went on, false when the hook refused it as the system does. */
bool starts(KGL_ThreadSite site)
{
    try {
        kgl_thread_start_check(site);
    } catch (const std::system_error &e) {
        EXPECT_EQ(e.code(), std::make_error_code(std::errc::resource_unavailable_try_again));
        return false;
    }
    return true;
}

} // namespace

TEST(KglThreadStart, RefusesTheChosenStartsOfTheChosenSite)
{
    struct Case {
        const char *name;
        int starts;         /* given to the hook for the writer's site */
        const char *writer; /* the next five starts there: 1 went on, 0 refused */
    };
    static const Case kCases[] = {
        {"lifted", -1, "11111"},
        {"the first start refused", 0, "00000"},
        {"the third start refused", 2, "11000"},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        kgl_thread_start_refuse(KGL_THREAD_KVFM_WRITER, c.starts);
        int refused = 0;
        for (int k = 0; k < 5; k++) {
            EXPECT_EQ(starts(KGL_THREAD_KVFM_WRITER), c.writer[k] == '1') << "start " << k;
            refused += c.writer[k] == '0';
            /* every other site goes on */
            EXPECT_TRUE(starts(KGL_THREAD_POOL_WORKER));
            EXPECT_TRUE(starts(KGL_THREAD_NEIGHBOR_SEARCH));
        }
        EXPECT_EQ(kgl_thread_start_refusals(), refused);
    }
    kgl_thread_start_refuse(KGL_THREAD_KVFM_WRITER, -1);
    EXPECT_EQ(kgl_thread_start_refusals(), 0);
}

TEST(KglThreadStart, StartsOnSeveralThreadsAreEachCountedOnce)
{
    /* Threads start threads (the second view-factor worker starts the others): of 8
     * threads making 100 starts each, exactly the starts past the first 300 are refused. */
    kgl_thread_start_refuse(KGL_THREAD_VIEW_FACTOR_FURTHER, 300);
    std::vector<int> went_on(8, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; t++)
        threads.emplace_back([&went_on, t] {
            for (int k = 0; k < 100; k++)
                went_on[(size_t)t] += starts(KGL_THREAD_VIEW_FACTOR_FURTHER);
        });
    for (std::thread &t : threads)
        t.join();
    int total = 0;
    for (int n : went_on)
        total += n;
    EXPECT_EQ(total, 300);
    EXPECT_EQ(kgl_thread_start_refusals(), 500);
    kgl_thread_start_refuse(KGL_THREAD_VIEW_FACTOR_FURTHER, -1);
}
