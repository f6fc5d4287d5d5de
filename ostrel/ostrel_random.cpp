/*
 * ostrel_random.cpp -- the viewer's 15-bit pseudo-random sequence: a 32-bit linear
 * congruential step whose bits 16 to 30 are the number drawn.
 */
#include "ostrel_random.h"

static std::uint32_t process_state = OSTREL_RANDOM_START;

int ostrel_random_next(std::uint32_t &state)
{
    /* Unsigned arithmetic wraps modulo 2^32 on every platform for a 32-bit type. */
    state = state * 1103515245u + 12345u;
    return (int)((state / 65536u) % 32768u);
}

int ostrel_random()
{
    return ostrel_random_next(process_state);
}
