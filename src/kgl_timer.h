/*
 * kgl_timer.h -- KGL_Timer, the stopwatch that times the phases of a run on the
 * processor-time clock, read in ticks of 1/1000 second (milliseconds of processor time,
 * converted from the runtime's own tick rate).  A stopwatch can be stopped several times
 * after one start; each stop measures from that start.  The clock is process-wide and
 * can be replaced (tests do), see kgl_timer_set_clock.  The stopwatch owns nothing.
 */
#ifndef KGL_TIMER_H
#define KGL_TIMER_H

#include <cstdint>

struct KGL_Timer {
    long long start_reading;    /* clock at the last start, ms */
    long long last_reading;     /* clock read right after the current reading, ms */
    long long current_reading;  /* clock at the last start, stop or elapsed query, ms */
    int32_t elapsed_ticks;      /* current minus start reading, set by stop and elapsed */

    /* kgl_timer_construct: all readings and the elapsed ticks are 0. */
    KGL_Timer();
};

/* A clock: returns the processor time used by the process in milliseconds. */
typedef long long (*KGL_TimerClock)(void);

/* kgl_timer_construct as a function: all readings 0. */
KGL_Timer kgl_timer_construct();

/* Sets the three readings to 0; nothing to release. */
void kgl_timer_destroy(KGL_Timer &timer);

/* Sets the three readings to 0. */
void kgl_timer_clear(KGL_Timer &timer);

/* Reads the clock three times in a row, into the start, current and last readings. */
void kgl_timer_start(KGL_Timer &timer);

/* Reads the clock into the current and then the last reading; sets the elapsed ticks to
 * current minus start and seconds to the whole seconds of them (truncated); returns the
 * elapsed ticks.  Without a start it measures from reading 0. */
int kgl_timer_stop(KGL_Timer &timer, int &seconds);

/* As kgl_timer_stop without touching the last reading; the stopwatch keeps running from
 * the same start. */
int kgl_timer_elapsed(KGL_Timer &timer, int &seconds);

/* Replaces the clock of every stopwatch; a null clock restores the processor-time
 * clock. */
void kgl_timer_set_clock(KGL_TimerClock clock);

#endif
