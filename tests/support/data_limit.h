/*
 * data_limit.h -- for tests that run in a child process of their own: sets that
 * process's data limit (RLIMIT_DATA, soft and hard) a given room above the private
 * writable mappings it has now.  The address space is left unlimited: the sanitizers'
 * shadow memory takes far more than any such limit.
 */
#ifndef TESTS_DATA_LIMIT_H
#define TESTS_DATA_LIMIT_H

#include <climits>

#include <sys/resource.h>

#include "kgl_headroom.h"

/* The limit set room bytes above what the process maps privately and writably now;
 * false when it cannot be set. */
inline bool limit_data_to_room(long long room)
{
    /* With no limit the counts are not read; a limit far above gives them. */
    struct rlimit far = {(rlim_t)LLONG_MAX / 2, (rlim_t)LLONG_MAX / 2};
    if (setrlimit(RLIMIT_DATA, &far) != 0)
        return false;
    const long long used = LLONG_MAX / 2 - kgl_headroom_data_bytes();
    struct rlimit r = {(rlim_t)(used + room), (rlim_t)(used + room)};
    return setrlimit(RLIMIT_DATA, &r) == 0;
}

#endif
