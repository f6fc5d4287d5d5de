/*
 * kgl_thread.h -- a thread of the project's, started and joined as a std::thread is, on a
 * stack the class maps itself and unmaps when the thread is joined.  The C library keeps
 * the stacks of joined threads for reuse (up to 40 MiB of them): under an address-space
 * or data limit that room stayed taken after the threads had ended, so a run that
 * started threads had less room left than one that could not start them.  The stack has
 * the size a thread started without a size of its own gets (kgl_headroom.h) and a guard
 * page below it.  What may run on the thread and who joins it: docs/threads.md.
 */
#ifndef KGL_THREAD_H
#define KGL_THREAD_H

#include <pthread.h>

#include <cstddef>
#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

class KGL_Thread {
public:
    KGL_Thread() = default;
    /* Starts f(args...) on a new thread, the arguments copied as std::thread copies
     * them.  Throws std::system_error (std::errc::resource_unavailable_try_again where
     * the stack cannot be mapped) when the system refuses the thread, and
     * std::bad_alloc where the call's state cannot be allocated; nothing is left
     * started then. */
    template <class F, class... Args>
    explicit KGL_Thread(F &&f, Args &&...args)
    {
        start(std::function<void()>(
            [fn = std::decay_t<F>(std::forward<F>(f)),
             held = std::make_tuple(std::decay_t<Args>(std::forward<Args>(args))...)]() mutable {
                std::apply(fn, std::move(held));
            }));
    }
    KGL_Thread(KGL_Thread &&other) noexcept;
    /* Ends the program (std::terminate) where this thread is still joinable. */
    KGL_Thread &operator=(KGL_Thread &&other) noexcept;
    KGL_Thread(const KGL_Thread &) = delete;
    KGL_Thread &operator=(const KGL_Thread &) = delete;
    /* Ends the program (std::terminate) where the thread was not joined. */
    ~KGL_Thread();

    /* True from the start until join. */
    bool joinable() const { return stack_ != nullptr; }
    /* Waits for the thread to end and unmaps its stack; only where joinable. */
    void join();

private:
    void start(std::function<void()> call);
    pthread_t id_{};
    void *stack_ = nullptr; /* the mapping, guard page included */
    size_t stack_bytes_ = 0;
};

#endif
