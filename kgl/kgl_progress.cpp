/*
 * kgl_progress.cpp -- state and tick rule of the library progress meter, and the open-line
 * mark of the calling thread's progress line.
 */
#include "kgl_progress.h"

static const char KGL_PROGRESS_TICK = '#';
static const double KGL_PROGRESS_STEP = 10.0; /* percent */

static FILE *g_stream = nullptr;
static int g_total = 0;
static int g_last_item = 0;
static double g_threshold = 0.0; /* percent */
/* A progress line of this thread stands on standard output without its line end.  Per
 * thread: a thread that keeps its output for later (kfl_console_capture) never ends
 * another thread's line. */
static thread_local bool t_line_open = false;

/* The meter's output opens the line only where it goes to standard output. */
static void mark_open()
{
    if (g_stream == stdout)
        t_line_open = true;
}

/* The update rule without the null-stream test. */
static void tick(int item)
{
    if (item == 0) {
        fflush(g_stream);
    }
    g_last_item = item;
    /* A total of 0 gives an infinite ratio (tick) or NaN for item 0 (no tick). */
    double ratio = (double)item * 100.0 / (double)g_total;
    if (ratio >= g_threshold) {
        fputc(KGL_PROGRESS_TICK, g_stream);
        fflush(g_stream);
        mark_open();
        g_threshold += KGL_PROGRESS_STEP;
    }
}

void kgl_progress_start(int total)
{
    g_stream = stdout;
    g_total = total;
    g_threshold = KGL_PROGRESS_STEP;
    mark_open();
}

void kgl_progress_update(int item)
{
    if (g_stream) {
        tick(item);
    }
}

void kgl_progress_finish()
{
    if (!g_stream) {
        return;
    }
    for (long long i = (long long)g_last_item + 1; i < g_total; i++) {
        tick((int)i);
    }
    fputs(" [done]\n", g_stream);
    fflush(g_stream);
    if (g_stream == stdout)
        t_line_open = false;
}

std::string kgl_progress_bar_text(int total)
{
    std::string text;
    double threshold = KGL_PROGRESS_STEP;
    for (int item = 1; item <= total; item++) {
        /* the rule of tick(), the same arithmetic */
        double ratio = (double)item * 100.0 / (double)total;
        if (ratio >= threshold) {
            text += KGL_PROGRESS_TICK;
            threshold += KGL_PROGRESS_STEP;
        }
    }
    return text + " [done]\n";
}

void kgl_progress_set_stream(FILE *stream)
{
    g_stream = stream;
}

FILE *kgl_progress_stream()
{
    return g_stream;
}

bool kgl_progress_line_open()
{
    return t_line_open;
}

void kgl_progress_line_opened()
{
    t_line_open = true;
}

void kgl_progress_line_ended()
{
    t_line_open = false;
}

void kgl_progress_end_open_line()
{
    if (!t_line_open)
        return;
    fputc('\n', stdout);
    fflush(stdout);
    t_line_open = false;
}
