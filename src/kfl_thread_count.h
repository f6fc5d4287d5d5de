/*
 * kfl_thread_count.h -- the worker count a program takes from its environment: the
 * variable KFL_THREADS_VARIABLE, else the CPUs of the process's affinity mask.  Each
 * program reads it once in its own entry and hands it to the worker pool
 * (kgl_thread_pool_set_threads); the computations below take the pool's count and read
 * no environment (docs/threads.md).  Counting only; the pools live with their
 * computations.
 */
#ifndef KFL_THREAD_COUNT_H
#define KFL_THREAD_COUNT_H

#include <string>

#include "kgl_thread_pool.h"

/* The environment variable that sets the worker count of a run of the programs. */
extern const char *const KFL_THREADS_VARIABLE; /* "CALMOR_THREADS" */

/* Largest count CALMOR_THREADS may set. */
const int KFL_THREAD_COUNT_MAX = KGL_THREADS_MAX;

/* The worker count the environment asks for: true with count set to the value of
 * KFL_THREADS_VARIABLE when it is a decimal integer within KGL_THREADS_MIN ..
 * KGL_THREADS_MAX (blanks around it allowed), or to kgl_thread_count_available() when
 * the variable is not set or empty.  False when it is set to anything else: text then
 * holds the value as given, count is untouched. */
bool kfl_thread_count_from_environment(int &count, std::string &text);

/* The thread count from a CALMOR_THREADS value (kgl_thread_count_parse).  Returns it, or
 * 0 with fault set to the one line that refuses it, which a program prints after its
 * name: "the environment variable CALMOR_THREADS is "<value>"; allowed are the whole
 * numbers 1 to 1024" and a newline. */
int kfl_thread_count_parse(const std::string &value, std::string &fault);

/* CALMOR_THREADS when set and not empty (0 with fault set when it does not parse), else
 * the number of CPUs in this process's affinity mask (1 when it cannot be read). */
int kfl_thread_count(std::string &fault);

#endif
