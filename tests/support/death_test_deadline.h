/*
 * death_test_deadline.h -- the time limit of a death test's child (EXPECT_EXIT,
 * EXPECT_DEATH): the test framework waits for that child without one.  Called first in
 * the statement, in the child, it has the system end the child by SIGALRM once the limit
 * has passed, so a child that hangs fails its test ("Terminated by signal 14") instead of
 * holding up the whole run.  The limit is far above what any death test of the tree
 * takes under the sanitizers.  The programs never set an alarm, so nothing under test
 * meets this one.  Only for tests; children started by program_run have their own limit.
 */
#ifndef KLS_TEST_DEATH_TEST_DEADLINE_H
#define KLS_TEST_DEATH_TEST_DEADLINE_H

#include <unistd.h>

/* Seconds a death test's child may run. */
const unsigned KLS_DEATH_TEST_SECONDS = 60;

/* Ends the calling process by SIGALRM after seconds (a fresh limit replaces an earlier
 * one).  For the first line of a death test's statement. */
inline void death_test_deadline(unsigned seconds = KLS_DEATH_TEST_SECONDS)
{
    alarm(seconds);
}

#endif
