/*
 * kfl_progress.h -- KFL_Progress, the console progress indicator of a counted loop: a
 * row of tick characters, or a percentage rewritten in place with backspaces, then
 * " [done]" and a line end, all on standard output.  Call start once, update for every
 * item in increasing order (items count from 0) and finish once after the loop.  The
 * indicator owns nothing.
 */
#ifndef KFL_PROGRESS_H
#define KFL_PROGRESS_H

struct KFL_Progress {
    bool active;         /* set by start, cleared by finish */
    int current;         /* the last item reported */
    int step;            /* distance between two outputs, in percent */
    int total;           /* number of items of the loop */
    bool percent;        /* true: percentage mode; false: tick mode */
    char tick;           /* character printed per step in tick mode */
    int next_threshold;  /* percentage at which the next output is due */

    /* kfl_progress_init: inactive; the other members are 0 until start. */
    KFL_Progress();
};

/* kfl_progress_init as a function: an inactive indicator. */
KFL_Progress kfl_progress_init();

/* Nothing to release. */
void kfl_progress_destroy(KFL_Progress &progress);

/* Stores the loop's total, the step in percent, the mode and the tick; becomes active
 * with current item 0 and next threshold 0.  Prints nothing. */
void kfl_progress_start(KFL_Progress &progress, int total, int step, bool percent, char tick);

/* Reports item i: with x = i * 100 / total, prints when x reaches the next threshold
 * (the tick, or "%3.0f %%" after five backspaces except at the first output), and then
 * raises the threshold by the step, once per output. */
void kfl_progress_update(KFL_Progress &progress, int item);

/* Reports item total - 1, becomes inactive and prints " [done]" and a line end. */
void kfl_progress_finish(KFL_Progress &progress);

#endif
