/*
 * kgl_timer.cpp -- the stopwatch and its process-wide clock.
 */
#include "kgl_timer.h"

#include <ctime>

/* Processor time of the process in milliseconds; 0 when the runtime cannot tell. */
static long long processor_clock(void)
{
    const clock_t ticks = clock();
    if (ticks == (clock_t)-1)
        return 0;
    return (long long)ticks * 1000 / (long long)CLOCKS_PER_SEC;
}

/* The clock every stopwatch reads; replaced only by kgl_timer_set_clock. */
static KGL_TimerClock s_clock = processor_clock;

KGL_Timer::KGL_Timer() : start_reading(0), last_reading(0), current_reading(0), elapsed_ticks(0)
{
}

KGL_Timer kgl_timer_construct()
{
    return KGL_Timer();
}

void kgl_timer_destroy(KGL_Timer &timer)
{
    kgl_timer_clear(timer);
}

void kgl_timer_clear(KGL_Timer &timer)
{
    timer.start_reading = 0;
    timer.last_reading = 0;
    timer.current_reading = 0;
}

void kgl_timer_start(KGL_Timer &timer)
{
    timer.start_reading = s_clock();
    timer.current_reading = s_clock();
    timer.last_reading = s_clock();
}

/* Elapsed ticks and whole seconds from the current reading. */
static int measure(KGL_Timer &timer, int &seconds)
{
    timer.elapsed_ticks = (int32_t)(timer.current_reading - timer.start_reading);
    seconds = timer.elapsed_ticks / 1000;
    return timer.elapsed_ticks;
}

int kgl_timer_stop(KGL_Timer &timer, int &seconds)
{
    seconds = 0;
    timer.current_reading = s_clock();
    timer.last_reading = s_clock();
    return measure(timer, seconds);
}

int kgl_timer_elapsed(KGL_Timer &timer, int &seconds)
{
    seconds = 0;
    timer.current_reading = s_clock();
    return measure(timer, seconds);
}

void kgl_timer_set_clock(KGL_TimerClock clock)
{
    s_clock = clock ? clock : processor_clock;
}
