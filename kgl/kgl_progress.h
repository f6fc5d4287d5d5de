/*
 * kgl_progress.h -- the library progress meter: a bar of "#" ticks for a loop over a
 * known number of items, one tick each time the item's share of the total passes the
 * next multiple of 10 percent, and " [done]" at the end.  Process-wide state, one bar
 * at a time.  This is not the base services' percentage indicator, whose tick rules
 * differ.  Both mark the calling thread's progress line open while it stands without its
 * line end, so that a message printed meanwhile can end it first.
 */
#ifndef KGL_PROGRESS_H
#define KGL_PROGRESS_H

#include <cstdio>
#include <string>

/* Starts a bar for total items on standard output; the first tick comes at 10 %.
 * Prints nothing itself and keeps the last item of the previous bar. */
void kgl_progress_start(int total);

/* Reports item number item: the stream is flushed first for item 0; writes one "#"
 * (at most one per call) when item * 100 / total (floating point) has reached the
 * next threshold, which then grows by 10.  Nothing while the stream is null. */
void kgl_progress_update(int item);

/* Updates every item from the last reported one + 1 below the total, then writes
 * " [done]\n" and flushes.  Nothing while the stream is null. */
void kgl_progress_finish();

/* The text a whole bar over total items writes: the ticks that start(total) and
 * update(1) .. update(total) write, then " [done]\n".  Touches no meter state, so that
 * a bar's text can be made away from the thread that prints it. */
std::string kgl_progress_bar_text(int total);

/* Sets the output stream (borrowed); null silences update and finish until the next
 * start. */
void kgl_progress_set_stream(FILE *stream);

/* The current output stream (null until the first start). */
FILE *kgl_progress_stream();

/* True while a progress line of the calling thread stands open on standard output: from
 * the start of a bar (this meter on standard output, or the base services' indicator,
 * whose callers print the line's label first) and after each of its ticks, until its
 * finish writes the line end or kgl_progress_line_ended says another writer ended it. */
bool kgl_progress_line_open();

/* Marks the calling thread's progress line open (for an indicator that prints its own
 * ticks on standard output). */
void kgl_progress_line_opened();

/* Marks the calling thread's progress line ended: by its finish, or by a writer that put
 * a line end behind it.  Ticks that follow open it again. */
void kgl_progress_line_ended();

/* For a writer of a message on standard output or standard error: when the calling
 * thread's progress line stands open, writes its line end to standard output, flushes it
 * and marks the line ended, so that the message starts a line of its own where both
 * streams meet (a terminal, a batch system's log).  Nothing otherwise. */
void kgl_progress_end_open_line();

#endif
