/*
 * kgl_thread.cpp -- threads on stacks of their own mapping: the mapping is made before
 * pthread_create and unmapped after pthread_join, when the thread no longer runs on it
 * (the C library's join returns once the kernel has marked the thread ended).
 */
#include "kgl_thread.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <memory>
#include <new>
#include <system_error>

#include "kgl_headroom.h"

static void *thread_entry(void *arg)
{
    std::unique_ptr<std::function<void()>> call((std::function<void()> *)arg);
    (*call)();
    return nullptr;
}

void KGL_Thread::start(std::function<void()> call)
{
    const long long page_size = sysconf(_SC_PAGESIZE);
    const size_t page = page_size > 0 ? (size_t)page_size : 4096;
    /* The default stack and its guard page, as the C library maps them. */
    const size_t bytes = (size_t)kgl_headroom_thread_stack_bytes();
    auto *held = new std::function<void()>(std::move(call));
    void *stack = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (stack == MAP_FAILED) {
        delete held;
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                                "a thread's stack");
    }
    int failed = mprotect(stack, page, PROT_NONE);
    pthread_attr_t attr;
    if (!failed)
        failed = pthread_attr_init(&attr);
    if (!failed) {
        failed = pthread_attr_setstack(&attr, (char *)stack + page, bytes - page);
        if (!failed)
            failed = pthread_create(&id_, &attr, thread_entry, held);
        pthread_attr_destroy(&attr);
    }
    if (failed) {
        munmap(stack, bytes);
        delete held;
        throw std::system_error(failed == -1 ? errno : failed, std::generic_category(),
                                "a thread");
    }
    stack_ = stack;
    stack_bytes_ = bytes;
}

KGL_Thread::KGL_Thread(KGL_Thread &&other) noexcept
    : id_(other.id_), stack_(other.stack_), stack_bytes_(other.stack_bytes_)
{
    other.stack_ = nullptr;
    other.stack_bytes_ = 0;
}

KGL_Thread &KGL_Thread::operator=(KGL_Thread &&other) noexcept
{
    if (joinable())
        std::terminate();
    id_ = other.id_;
    stack_ = other.stack_;
    stack_bytes_ = other.stack_bytes_;
    other.stack_ = nullptr;
    other.stack_bytes_ = 0;
    return *this;
}

KGL_Thread::~KGL_Thread()
{
    if (joinable())
        std::terminate();
}

void KGL_Thread::join()
{
    if (!joinable())
        throw std::system_error(std::make_error_code(std::errc::invalid_argument), "join");
    const int failed = pthread_join(id_, nullptr);
    if (failed)
        throw std::system_error(failed, std::generic_category(), "join");
    munmap(stack_, stack_bytes_);
    stack_ = nullptr;
    stack_bytes_ = 0;
}
