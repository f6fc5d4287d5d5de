/*
 * kgl_headroom_test.cpp -- the room under the process's limits, each case in a child
 * process whose data limit is set a given room above the private writable mappings it
 * has (the limits of the test process stay as they are; the address space stays
 * unlimited, since the sanitizers' shadow memory takes far more than any limit): every
 * reader gives that room, and a mapping fits exactly where it is below it, by the
 * kernel's counts or, where they cannot be read, by trying it.
 */
#include "kgl_headroom.h"

#include <climits>
#include <cstdlib>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include "data_limit.h"
#include "death_test_deadline.h"

namespace {

const long long kMiB = 1LL << 20;

/* True when got is the room, to a few pages of what the process mapped since. */
bool about(long long room, long long got)
{
    return got <= room && got > room - kMiB;
}

/* Exit code 0 when, under a data limit room above what the process maps, every reader
 * agrees with it, with the counts read (unread: from a file that is not there). */
void readers_see_the_room(long long room, bool unread)
{
    if (!limit_data_to_room(room))
        exit(2);
    if (unread)
        kgl_headroom_status_path("/nonexistent/status");
    struct rlimit data;
    if (getrlimit(RLIMIT_DATA, &data) != 0)
        exit(2);
    if (!kgl_headroom_limited())
        exit(3);
    if (kgl_headroom_address_space_bytes() != LLONG_MAX)
        exit(4);
    /* Unread, the limit counts whole: a reader cannot tell the room. */
    const long long want = unread ? (long long)data.rlim_cur : room;
    if (!(unread ? kgl_headroom_data_bytes() == want : about(want, kgl_headroom_data_bytes())))
        exit(5);
    if (kgl_headroom_bytes() != kgl_headroom_data_bytes() &&
        !about(kgl_headroom_data_bytes(), kgl_headroom_bytes()))
        exit(6);
    /* The fit is judged alike either way: by the counts, or by trying the mapping. */
    if (!kgl_headroom_fits(room - 8 * kMiB) || !kgl_headroom_fits(0))
        exit(7);
    if (kgl_headroom_fits(room + 8 * kMiB) || kgl_headroom_fits(LLONG_MAX))
        exit(8);
    exit(0);
}

/* Each death test runs in a child of its own, started afresh. */
class KglHeadroom : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

} // namespace

TEST_F(KglHeadroom, ReadersAndFitAgreeWithTheDataLimit)
{
    const struct {
        const char *name;
        long long room;
        bool unread;
    } cases[] = {
        {"64 MiB, counts read", 64 * kMiB, false},
        {"64 MiB, counts unread", 64 * kMiB, true},
        {"512 MiB, counts read", 512 * kMiB, false},
        {"512 MiB, counts unread", 512 * kMiB, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT((death_test_deadline(), readers_see_the_room(c.room, c.unread)),
                    testing::ExitedWithCode(0), "");
    }
}

TEST_F(KglHeadroom, WithoutLimitsEverythingFits)
{
    struct rlimit as, data;
    ASSERT_EQ(0, getrlimit(RLIMIT_AS, &as));
    ASSERT_EQ(0, getrlimit(RLIMIT_DATA, &data));
    if (as.rlim_cur != RLIM_INFINITY || data.rlim_cur != RLIM_INFINITY)
        GTEST_SKIP() << "the test process runs under a limit";
    EXPECT_FALSE(kgl_headroom_limited());
    EXPECT_EQ(LLONG_MAX, kgl_headroom_bytes());
    EXPECT_EQ(LLONG_MAX, kgl_headroom_address_space_bytes());
    EXPECT_EQ(LLONG_MAX, kgl_headroom_data_bytes());
    EXPECT_TRUE(kgl_headroom_fits(LLONG_MAX));
}
