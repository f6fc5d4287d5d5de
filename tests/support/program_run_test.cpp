/*
 * program_run_test.cpp -- the time limits of the tests' children: a child that ends in
 * time is reaped with its status; one that hangs is killed at its limit, a plain fork
 * alone, a started program with everything it started, so that a hung child fails its
 * test instead of holding up the run.  The limits here are 0 s: the kill comes at once.
 */
#include "program_run.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>

#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "capture.h"

namespace {

/* True when pid names no process, or a process that has ended (a zombie not yet reaped by
 * its new parent); waits up to 10 s for that. */
bool gone(pid_t pid)
{
    const timespec step = {0, 10 * 1000 * 1000};
    for (int tick = 0; tick < 1000; tick++) {
        if (kill(pid, 0) != 0 && errno == ESRCH)
            return true;
        const std::string stat = read_file_bytes("/proc/" + std::to_string(pid) + "/stat");
        const size_t paren = stat.rfind(')');
        if (paren != std::string::npos && stat.compare(paren, 4, ") Z ") == 0)
            return true;
        nanosleep(&step, nullptr);
    }
    return false;
}

} // namespace

TEST(TestSupport, ForkedChildIsReapedOrKilledAtItsLimit)
{
    int status = 0;
    pid_t pid = fork();
    if (pid == 0)
        _exit(3);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(1, program_wait(pid, 60, status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << status;

    pid = fork();
    if (pid == 0) {
        pause();
        _exit(0);
    }
    ASSERT_GT(pid, 0);
    EXPECT_EQ(0, program_wait(pid, 0, status));
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

    EXPECT_EQ(-1, program_wait(getpid(), 0, status)) << "not a child";
}

TEST(TestSupport, ProgramPastItsLimitIsKilledWithWhatItStarted)
{
    ProgramCall call;
    call.program = "/bin/sh";
    call.args = {"-c", "sleep 1000 & echo $!; wait"};
    ProgramChild child;
    ASSERT_TRUE(program_start(call, child));
    /* The shell names the program it started once it runs. */
    std::string started;
    const timespec step = {0, 10 * 1000 * 1000};
    for (int tick = 0; tick < 1000 && started.find('\n') == std::string::npos; tick++) {
        nanosleep(&step, nullptr);
        started = read_file_bytes(child.out_path);
    }
    const pid_t sleeper = (pid_t)std::atol(started.c_str());
    child.timeout_seconds = 0;
    const ProgramResult result = program_finish(child);
    EXPECT_TRUE(result.timed_out);
    EXPECT_EQ(result.status, -1);
    EXPECT_EQ(result.signal, 0);
    ASSERT_GT(sleeper, 0) << "the shell printed \"" << started << "\"";
    EXPECT_TRUE(gone(sleeper)) << "the program's own child outlived the kill";
}
