/*
 * kfl_thread_count.h -- how many threads a computation may run: the CPUs this process
 * may run on (its affinity mask, which a container or taskset narrows), or the count
 * the environment variable CALMOR_THREADS sets.  Counting only; the pools live with
 * their computations.
 */
#ifndef KFL_THREAD_COUNT_H
#define KFL_THREAD_COUNT_H

#include <string>

/* Largest count CALMOR_THREADS may set. */
const int KFL_THREAD_COUNT_MAX = 256;

/* The thread count from a CALMOR_THREADS value: a whole number 1 .. KFL_THREAD_COUNT_MAX
 * in decimal digits (surrounding blanks allowed).  Returns it, or 0 with fault set to
 * the one line that refuses it (naming the variable, the value and the range). */
int kfl_thread_count_parse(const std::string &value, std::string &fault);

/* CALMOR_THREADS when set (0 with fault set when it does not parse), else the number
 * of CPUs in this process's affinity mask (1 when it cannot be read). */
int kfl_thread_count(std::string &fault);

#endif
