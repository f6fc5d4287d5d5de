/*
 * kfl_thread_count.h -- how many threads a computation may run, with the refusal line of
 * the view-factor layer: the count and its rules (CALMOR_THREADS, else the CPUs of the
 * process's affinity mask) are the worker pool's (kgl_thread_pool.h).  Counting only;
 * the pools live with their computations.
 */
#ifndef KFL_THREAD_COUNT_H
#define KFL_THREAD_COUNT_H

#include <string>

#include "kgl_thread_pool.h"

/* Largest count CALMOR_THREADS may set. */
const int KFL_THREAD_COUNT_MAX = KGL_THREADS_MAX;

/* The thread count from a CALMOR_THREADS value (kgl_thread_count_parse).  Returns it, or
 * 0 with fault set to the one line that refuses it (naming the variable, the value and
 * the range). */
int kfl_thread_count_parse(const std::string &value, std::string &fault);

/* CALMOR_THREADS when set and not empty (0 with fault set when it does not parse), else
 * the number of CPUs in this process's affinity mask (1 when it cannot be read). */
int kfl_thread_count(std::string &fault);

#endif
