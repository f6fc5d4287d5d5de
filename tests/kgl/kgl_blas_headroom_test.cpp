/*
 * kgl_blas_headroom_test.cpp -- the headroom under the process's limits and the one
 * reservation of the BLAS's work buffer, each in a child process whose data limit is set
 * a given room above what it maps (the limits of the test process stay as they are):
 * the headroom is that room, a buffer that does not fit ends the child with the
 * out-of-memory line instead of a BLAS call that never returns, one that fits is mapped
 * once and not asked for again, and it is the size the library maps.  Where the counts
 * cannot be read the reservation tries the room instead of counting the limit whole.
 * A BLAS left to map a buffer that does not fit tries again for ever: every child has a
 * time limit of its own (death_test_deadline.h), so that such a fault fails its test.
 */
#include "kgl_blas_headroom.h"
#include "kgl_headroom.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/resource.h>
#include <unistd.h>

#include "data_limit.h"
#include "death_test_deadline.h"

namespace {

const long long kMiB = 1LL << 20;

/* Exit code 0 when the headroom is the room set, to a few pages of what the call
 * itself maps. */
void headroom_is_the_room(long long room)
{
    death_test_deadline();
    if (!limit_data_to_room(room))
        exit(2);
    const long long got = kgl_headroom_bytes();
    exit(got <= room && got > room - kMiB ? 0 : 3);
}

/* Reserves the buffer and bytes beside it, then, the buffer being mapped, asks again
 * for far more than the limit leaves: that second call must return too. */
void reserve_twice(long long room, long long bytes)
{
    death_test_deadline();
    if (!limit_data_to_room(room))
        exit(2);
    kgl_blas_headroom_reserve(bytes);
    const long long left = kgl_headroom_bytes();
    if (left > room - KGL_BLAS_BUFFER_BYTES)
        exit(4); /* the buffer was not mapped */
    kgl_blas_headroom_reserve(LLONG_MAX / 4);
    exit(0);
}

/* The address space the process maps (VmSize), read apart from the code under test. */
long long vm_size()
{
    FILE *f = fopen("/proc/self/status", "r");
    char line[256];
    long long kb = -1;
    while (f && fgets(line, sizeof line, f))
        if (strncmp(line, "VmSize:", 7) == 0)
            kb = atoll(line + 7);
    if (f)
        fclose(f);
    return kb * 1024;
}

/* Exit code 0 when the reservation made the address space grow by what the linked
 * library maps: an OpenBLAS exactly KGL_BLAS_BUFFER_BYTES, any other BLAS nothing. */
void reservation_grows_by_the_buffer()
{
    death_test_deadline();
    if (!limit_data_to_room(KGL_BLAS_BUFFER_BYTES + 64 * kMiB))
        exit(2);
    const long long expect = dlsym(RTLD_DEFAULT, "openblas_get_config") ? KGL_BLAS_BUFFER_BYTES : 0;
    const long long before = vm_size();
    kgl_blas_headroom_reserve(0);
    exit(vm_size() - before == expect ? 0 : 3);
}

/* With the counts unreadable (a file that is not there): the headroom counts the limit
 * whole, as the pre-initialiser has it, while the reservation of the buffer and bytes
 * beside it exits 0 only where they fit. */
void reserve_unread(long long room, long long bytes)
{
    death_test_deadline();
    if (!limit_data_to_room(room))
        exit(2);
    kgl_headroom_status_path("/nonexistent/status");
    struct rlimit data;
    if (getrlimit(RLIMIT_DATA, &data) != 0 || kgl_headroom_bytes() != (long long)data.rlim_cur)
        exit(5);
    kgl_blas_headroom_reserve(bytes);
    exit(0);
}

/* Each death test runs in a child of its own: a forked one would inherit what earlier
 * tests left in this process (the pool's workers, which do not exist in it; the BLAS's
 * mapped buffer). */
class KglBlasHeadroom : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

} // namespace

TEST_F(KglBlasHeadroom, NoLimitLeavesAllRoom)
{
    struct rlimit as, data;
    ASSERT_EQ(0, getrlimit(RLIMIT_AS, &as));
    ASSERT_EQ(0, getrlimit(RLIMIT_DATA, &data));
    if (as.rlim_cur == RLIM_INFINITY && data.rlim_cur == RLIM_INFINITY) {
        EXPECT_EQ(LLONG_MAX, kgl_headroom_bytes());
    }
    EXPECT_EXIT(headroom_is_the_room(64 * kMiB), testing::ExitedWithCode(0), "");
}

TEST_F(KglBlasHeadroom, BufferThatDoesNotFitEndsWithTheOutOfMemoryLine)
{
    /* 128 MiB and 1 MiB beside it, in doubles. */
    EXPECT_EXIT(reserve_twice(100 * kMiB, kMiB), testing::ExitedWithCode(1),
                "ERROR: out of memory: cannot allocate 16908288 elements of 8 bytes\n$");
    EXPECT_EXIT(reserve_twice(KGL_BLAS_BUFFER_BYTES + 16 * kMiB, 32 * kMiB),
                testing::ExitedWithCode(1),
                "ERROR: out of memory: cannot allocate 20971520 elements of 8 bytes\n$");
}

TEST_F(KglBlasHeadroom, BufferThatFitsIsMappedOnce)
{
    EXPECT_EXIT(reserve_twice(KGL_BLAS_BUFFER_BYTES + 64 * kMiB, 32 * kMiB),
                testing::ExitedWithCode(0), "");
}

TEST_F(KglBlasHeadroom, ReservingCallMapsTheBuffer)
{
    EXPECT_EXIT(reservation_grows_by_the_buffer(), testing::ExitedWithCode(0), "");
}

TEST_F(KglBlasHeadroom, UnreadableCountsAreTriedNotCountedWhole)
{
    EXPECT_EXIT(reserve_unread(100 * kMiB, kMiB), testing::ExitedWithCode(1),
                "ERROR: out of memory: cannot allocate 16908288 elements of 8 bytes\n$");
    EXPECT_EXIT(reserve_unread(KGL_BLAS_BUFFER_BYTES + 64 * kMiB, 32 * kMiB),
                testing::ExitedWithCode(0), "");
}
