/*
 * memory_limit.h -- sets the process's memory limit (kgl_memory_set_limit) for one
 * scope, so a test reaches the refusals of a size check without a machine that small;
 * the machine's own memory is the limit again when the scope ends.
 */
#ifndef TESTS_MEMORY_LIMIT_H
#define TESTS_MEMORY_LIMIT_H

#include "kgl_memory_fit.h"

struct ScopedMemoryLimit {
    explicit ScopedMemoryLimit(long long bytes) { kgl_memory_set_limit(bytes); }
    ~ScopedMemoryLimit() { kgl_memory_set_limit(-1); }
    ScopedMemoryLimit(const ScopedMemoryLimit &) = delete;
    ScopedMemoryLimit &operator=(const ScopedMemoryLimit &) = delete;
};

#endif
