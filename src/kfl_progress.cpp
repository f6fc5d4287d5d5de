/*
 * kfl_progress.cpp -- the console progress indicator, printed through the console
 * channel and flushed after every output so it shows while the loop runs and stays in program order.
 * From its start to its finish it marks the line open (kgl_progress.h): its caller has
 * printed the line's label, and a message printed meanwhile ends the line first.
 */
#include "kfl_progress.h"

#include <string>

#include "kfl_console.h"
#include "kgl_progress.h"

KFL_Progress::KFL_Progress()
    : active(false), current(0), step(0), total(0), percent(false), tick('\0'),
      next_threshold(0)
{
}

KFL_Progress kfl_progress_init()
{
    return KFL_Progress();
}

void kfl_progress_destroy(KFL_Progress &progress)
{
    (void)progress;
}

void kfl_progress_start(KFL_Progress &progress, int total, int step, bool percent, char tick)
{
    progress.total = total;
    progress.step = step;
    progress.percent = percent;
    progress.tick = tick;
    progress.active = true;
    progress.current = 0;
    progress.next_threshold = 0;
    kgl_progress_line_opened();
}

/* A total of 0 gives an infinite or undefined percentage, as the IEEE division does. */
static void report(KFL_Progress &progress, int item)
{
    progress.current = item;
    const double x = (double)item * 100.0 / (double)progress.total;
    if (x < (double)progress.next_threshold)
        return;
    if (progress.percent) {
        kfl_console_flush();
        if (progress.next_threshold != 0)
            kfl_console_print("\b\b\b\b\b");
        kfl_console_print("%3.0f %%", x);
    } else {
        kfl_console_write(std::string(1, progress.tick));
    }
    kfl_console_flush();
    kgl_progress_line_opened();
    progress.next_threshold += progress.step;
}

void kfl_progress_update(KFL_Progress &progress, int item)
{
    report(progress, item);
}

void kfl_progress_finish(KFL_Progress &progress)
{
    report(progress, progress.total - 1);
    progress.active = false;
    kfl_console_print(" [done]\n");
    kfl_console_flush();
    kgl_progress_line_ended();
}
