/*
 * kgl_thread_start.cpp -- the refused-thread hook: its setting is this file's
 * process-wide state, under one lock since threads start threads too.
 */
#include "kgl_thread_start.h"

#include <mutex>
#include <system_error>

namespace {

struct Hook {
    std::mutex lock;
    KGL_ThreadSite site = KGL_THREAD_POOL_WORKER;
    int starts = -1; /* further starts at site that go on; negative: lifted */
    int refusals = 0;
};

Hook &hook()
{
    static Hook h;
    return h;
}

} // namespace

void kgl_thread_start_check(KGL_ThreadSite site)
{
    Hook &h = hook();
    {
        std::lock_guard<std::mutex> hold(h.lock);
        if (h.starts < 0 || h.site != site)
            return;
        if (h.starts > 0) {
            h.starts--;
            return;
        }
        h.refusals++;
    }
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
}

void kgl_thread_start_refuse(KGL_ThreadSite site, int starts)
{
    Hook &h = hook();
    std::lock_guard<std::mutex> hold(h.lock);
    h.site = site;
    h.starts = starts < 0 ? -1 : starts;
    h.refusals = 0;
}

int kgl_thread_start_refusals()
{
    Hook &h = hook();
    std::lock_guard<std::mutex> hold(h.lock);
    return h.refusals;
}
