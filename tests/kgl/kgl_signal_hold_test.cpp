/*
 * kgl_signal_hold_test.cpp -- a held SIGINT, SIGTERM or SIGHUP waits for the end of the hold
 * that holds it and is taken then, neither earlier nor dropped; the end of a hold
 * leaves held what was held before it and the rest of the mask as it is then.  The
 * signals are raised on the test's own thread with a counting handler in place, so no
 * other thread of the process can take them.  That the project's threads start held is
 * tested where they start (kgl_thread_pool_test.cpp, calmor_ordering_signal_test.cpp).
 */
#include "kgl_signal_hold.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <csignal>

namespace {

volatile sig_atomic_t g_taken = 0;

void count_signal(int)
{
    g_taken = g_taken + 1;
}

/* Counts sig while it lives, then puts back the disposition and the thread's mask. */
struct CountedSignal {
    int sig;
    struct sigaction before;
    sigset_t mask;
    explicit CountedSignal(int s) : sig(s)
    {
        struct sigaction action = {};
        sigemptyset(&action.sa_mask);
        action.sa_handler = count_signal;
        sigaction(sig, &action, &before);
        pthread_sigmask(SIG_SETMASK, nullptr, &mask);
        g_taken = 0;
    }
    ~CountedSignal()
    {
        pthread_sigmask(SIG_SETMASK, &mask, nullptr);
        sigaction(sig, &before, nullptr);
    }
};

bool blocked(int sig)
{
    sigset_t now;
    pthread_sigmask(SIG_SETMASK, nullptr, &now);
    return sigismember(&now, sig) == 1;
}

} // namespace

TEST(KglSignalHold, HeldSignalIsTakenWhenItsHoldEnds)
{
    struct Case {
        const char *name;
        int sig;
        bool nested;        /* the signal is raised inside a second hold within the first */
        bool blocked_first; /* the thread blocks the signal itself before the holds */
    };
    static const Case kCases[] = {
        {"SIGTERM in one hold", SIGTERM, false, false},
        {"SIGINT in one hold", SIGINT, false, false},
        {"SIGHUP in one hold", SIGHUP, false, false},
        {"SIGTERM in an inner hold: the outer one still holds it", SIGTERM, true, false},
        {"SIGTERM the thread blocked before: it stays blocked", SIGTERM, false, true},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        CountedSignal counted(c.sig);
        sigset_t own;
        sigemptyset(&own);
        sigaddset(&own, c.sig);
        if (c.blocked_first)
            pthread_sigmask(SIG_BLOCK, &own, nullptr);
        {
            const KGL_SignalHold outer;
            EXPECT_TRUE(blocked(SIGINT) && blocked(SIGTERM) && blocked(SIGHUP));
            if (c.nested) {
                const KGL_SignalHold inner;
                raise(c.sig);
            } else {
                raise(c.sig);
            }
            EXPECT_EQ(g_taken, 0) << "taken inside the hold";
        }
        if (c.blocked_first) {
            EXPECT_EQ(g_taken, 0) << "taken though the thread had blocked it";
            EXPECT_TRUE(blocked(c.sig));
            pthread_sigmask(SIG_UNBLOCK, &own, nullptr);
        }
        EXPECT_EQ(g_taken, 1) << "not taken once released";
        EXPECT_FALSE(blocked(SIGINT) || blocked(SIGTERM) || blocked(SIGHUP));
    }
}

TEST(KglSignalHold, HoldLeavesOtherSignalsAsTheyWere)
{
    sigset_t before, usr;
    pthread_sigmask(SIG_SETMASK, nullptr, &before);
    sigemptyset(&usr);
    sigaddset(&usr, SIGUSR1);
    {
        const KGL_SignalHold hold;
        /* changed inside the hold: the hold's end must not undo it */
        pthread_sigmask(SIG_BLOCK, &usr, nullptr);
    }
    EXPECT_TRUE(blocked(SIGUSR1));
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}
