/*
 * kgl_timer_test.cpp -- the stopwatch with a replaced clock: the order of the readings,
 * whole seconds, repeated stops, the elapsed query and the processor-time clock.
 */
#include <gtest/gtest.h>

#include "kgl_timer.h"

/* Types and helpers of this file stay local to it. */
namespace {

/* A scripted clock: hands out the readings in order, then repeats the last one. */
static const long long *s_readings;
static int s_count;
static int s_next;

static long long scripted_clock(void)
{
    const int i = s_next < s_count ? s_next++ : s_count - 1;
    return s_readings[i];
}

static void script(const long long *readings, int count)
{
    s_readings = readings;
    s_count = count;
    s_next = 0;
    kgl_timer_set_clock(scripted_clock);
}

class KglTimer : public ::testing::Test {
protected:
    void TearDown() override { kgl_timer_set_clock(nullptr); }
};

TEST_F(KglTimer, StartReadsThreeTimesAndStopTwice)
{
    const long long readings[] = {100, 101, 102, 2099, 2100, 3200};
    script(readings, 6);
    KGL_Timer t = kgl_timer_construct();
    kgl_timer_start(t);
    EXPECT_EQ(100, t.start_reading);
    EXPECT_EQ(101, t.current_reading);
    EXPECT_EQ(102, t.last_reading);
    int seconds = -1;
    EXPECT_EQ(1999, kgl_timer_stop(t, seconds));
    EXPECT_EQ(1, seconds);
    EXPECT_EQ(2099, t.current_reading);
    EXPECT_EQ(2100, t.last_reading);
    /* A second stop measures from the same start. */
    EXPECT_EQ(3100, kgl_timer_stop(t, seconds));
    EXPECT_EQ(3, seconds);
}

TEST_F(KglTimer, WholeSecondsTruncate)
{
    struct Case {
        long long start, stop;
        int ticks, seconds;
    };
    const Case cases[] = {{0, 999, 999, 0}, {0, 1999, 1999, 1}, {500, 1500, 1000, 1},
                          {10, 10, 0, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stop);
        const long long readings[] = {c.start, c.start, c.start, c.stop, c.stop};
        script(readings, 5);
        KGL_Timer t;
        kgl_timer_start(t);
        int seconds = -1;
        EXPECT_EQ(c.ticks, kgl_timer_stop(t, seconds));
        EXPECT_EQ(c.seconds, seconds);
        EXPECT_EQ(c.ticks, t.elapsed_ticks);
    }
}

TEST_F(KglTimer, ElapsedLeavesLastReading)
{
    const long long readings[] = {10, 10, 10, 1510, 2600};
    script(readings, 5);
    KGL_Timer t;
    kgl_timer_start(t);
    int seconds = -1;
    EXPECT_EQ(1500, kgl_timer_elapsed(t, seconds));
    EXPECT_EQ(1, seconds);
    EXPECT_EQ(10, t.last_reading);
    EXPECT_EQ(2590, kgl_timer_elapsed(t, seconds));
    EXPECT_EQ(2, seconds);
}

TEST_F(KglTimer, StopWithoutStartMeasuresFromZero)
{
    const long long readings[] = {4321};
    script(readings, 1);
    KGL_Timer t;
    int seconds = -1;
    EXPECT_EQ(4321, kgl_timer_stop(t, seconds));
    EXPECT_EQ(4, seconds);
    kgl_timer_clear(t);
    EXPECT_EQ(0, t.start_reading);
    EXPECT_EQ(0, t.current_reading);
    EXPECT_EQ(0, t.last_reading);
}

/* The real clock counts processor time in milliseconds: busy work moves it forward. */
TEST_F(KglTimer, ProcessorClockAdvances)
{
    KGL_Timer t;
    kgl_timer_start(t);
    volatile double sink = 0;
    int seconds = -1;
    for (long i = 0; kgl_timer_elapsed(t, seconds) < 20; i++)
        sink = sink + (double)i * 0.5;
    EXPECT_GE(t.elapsed_ticks, 20);
    EXPECT_LT(t.elapsed_ticks, 10000);
    EXPECT_EQ(0, seconds);
}

} // namespace
