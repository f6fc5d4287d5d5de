/*
 * kgl_signal_hold.cpp -- the hold of SIGINT, SIGTERM and SIGHUP: the calling thread's signal
 * mask, added to and taken back.
 */
#include "kgl_signal_hold.h"

#include <pthread.h>

#include <initializer_list>

KGL_SignalHold::KGL_SignalHold()
{
    sigset_t held, before;
    sigemptyset(&held);
    sigaddset(&held, SIGINT);
    sigaddset(&held, SIGTERM);
    sigaddset(&held, SIGHUP);
    /* Fails only for a bad argument: with these it cannot. */
    pthread_sigmask(SIG_BLOCK, &held, &before);
    /* Only what this hold blocked is released: an outer hold, or a mask the thread had,
     * stays as it was. */
    sigemptyset(&released);
    for (const int sig : {SIGINT, SIGTERM, SIGHUP})
        if (!sigismember(&before, sig))
            sigaddset(&released, sig);
}

KGL_SignalHold::~KGL_SignalHold()
{
    pthread_sigmask(SIG_UNBLOCK, &released, nullptr);
}
