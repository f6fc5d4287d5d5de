/*
 * ostrel_random.h -- the viewer's 15-bit pseudo-random numbers (0 to 32767), the source
 * of the patch and face-group colours.  The sequence is fixed: every process draws the
 * same numbers in the same order on every platform, so two runs on the same files show
 * the same colours.  The process-wide sequence starts at OSTREL_RANDOM_START and is never
 * reseeded; its state is the one piece of state of this module.
 */
#ifndef OSTREL_RANDOM_H
#define OSTREL_RANDOM_H

#include <cstdint>

/* The largest number drawn. */
const int OSTREL_RANDOM_MAX = 32767;

/* The state every process-wide sequence starts from. */
const std::uint32_t OSTREL_RANDOM_START = 1;

/* The next number, 0 to OSTREL_RANDOM_MAX, of the sequence whose state is state; the
 * state moves on by one step.  A pure function of the state. */
int ostrel_random_next(std::uint32_t &state);

/* The next number of the process-wide sequence. */
int ostrel_random();

#endif
