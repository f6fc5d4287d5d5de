/*
 * kgl_signal_hold.h -- a scoped hold of the signals that stop the programs from outside,
 * SIGINT, SIGTERM and SIGHUP, on the calling thread.  A signal sent meanwhile waits and
 * is taken when the hold ends, by the disposition the process has then; nothing here
 * changes a disposition or drops a signal.  Two uses (docs/threads.md, "Signals the libraries
 * trap"): around a library call that installs its own handler for one of them for the
 * library's error recovery (the sparse Cholesky's ordering, kgl_sparse_direct.cpp), so
 * that a user's signal is not taken for one of the library's errors; and around every
 * start of a thread of the project's, which inherits the hold for its whole life, so
 * that only the threads that did not start so (the program's calling thread) take
 * these signals.
 */
#ifndef KGL_SIGNAL_HOLD_H
#define KGL_SIGNAL_HOLD_H

#include <signal.h>

/* Blocks SIGINT, SIGTERM and SIGHUP on the calling thread from its construction; its
 * destruction unblocks those of them that were not blocked before, so that a signal
 * that came meanwhile is taken then, unless an outer hold (or the thread's own mask)
 * still holds it.  The rest of the mask is left alone.  Holds nest; each ends on the
 * thread that made it.  A thread started while a hold is in place inherits the mask, so
 * it holds SIGINT, SIGTERM and SIGHUP for its whole life: every thread the project
 * starts (the worker pool, the view-factor workers, the page requests, the neighbor
 * search, the view-factor file's writer) starts so. */
class KGL_SignalHold {
public:
    KGL_SignalHold();
    ~KGL_SignalHold();
    KGL_SignalHold(const KGL_SignalHold &) = delete;
    KGL_SignalHold &operator=(const KGL_SignalHold &) = delete;

private:
    sigset_t released; /* what the hold blocked that was not blocked before */
};

#endif
