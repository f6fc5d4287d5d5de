/*
 * kgl_thread_start.cpp -- the refused-thread and failed-thread hooks: their settings are
 * this file's process-wide state, each under its own lock since threads start threads
 * too.
 */
#include "kgl_thread_start.h"

#include <mutex>
#include <new>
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

/* The allocation hook: the same fields, counting threads' entries. */
Hook &alloc_hook()
{
    static Hook h;
    return h;
}

/* True when the hook h fails this event at site (counted), false when it goes on. */
bool hooked(Hook &h, KGL_ThreadSite site)
{
    std::lock_guard<std::mutex> hold(h.lock);
    if (h.starts < 0 || h.site != site)
        return false;
    if (h.starts > 0) {
        h.starts--;
        return false;
    }
    h.refusals++;
    return true;
}

void set(Hook &h, KGL_ThreadSite site, int starts)
{
    std::lock_guard<std::mutex> hold(h.lock);
    h.site = site;
    h.starts = starts < 0 ? -1 : starts;
    h.refusals = 0;
}

int refusals(Hook &h)
{
    std::lock_guard<std::mutex> hold(h.lock);
    return h.refusals;
}

} // namespace

void kgl_thread_start_check(KGL_ThreadSite site)
{
    if (hooked(hook(), site))
        throw std::system_error(
            std::make_error_code(std::errc::resource_unavailable_try_again));
}

void kgl_thread_start_refuse(KGL_ThreadSite site, int starts)
{
    set(hook(), site, starts);
}

int kgl_thread_start_refusals()
{
    return refusals(hook());
}

void kgl_thread_alloc_check(KGL_ThreadSite site)
{
    if (hooked(alloc_hook(), site))
        throw std::bad_alloc();
}

void kgl_thread_alloc_refuse(KGL_ThreadSite site, int entries)
{
    set(alloc_hook(), site, entries);
}

int kgl_thread_alloc_refusals()
{
    return refusals(alloc_hook());
}
