/*
 * program_run.h -- runs a built program as a child process (fork, then exec at once) with
 * its standard output and error kept in files and standard input empty, for every test
 * that runs a whole program.  The child does nothing between fork and exec but set up its
 * descriptors and directory: the test process may hold threads (software GL starts some),
 * and a forked copy of such a process must not run its code.  The child leads its own
 * process group, so a run that outlives its time limit is killed with everything it
 * started.  Only for tests.
 */
#ifndef KLS_TEST_PROGRAM_RUN_H
#define KLS_TEST_PROGRAM_RUN_H

#include <string>
#include <vector>

#include <sys/types.h>

/* What to run.  argv[0] is the program path, or argv0 where named_as is set (an empty one
 * too); env changes this process's environment for the child: "NAME=value" sets NAME,
 * "NAME" alone removes it; dir empty keeps the current directory.  address_space_bytes and
 * data_bytes, when not negative, set the child's RLIMIT_AS and RLIMIT_DATA (soft and hard)
 * before it starts the program.  With one_output, standard error goes into standard
 * output's file, as `> file 2>&1` has it (ProgramResult::err is then empty). */
struct ProgramCall {
    std::string program;
    std::vector<std::string> args;
    std::string dir;
    std::vector<std::string> env;
    int timeout_seconds = 300;
    long long address_space_bytes = -1;
    long long data_bytes = -1;
    bool named_as = false;
    std::string argv0;
    bool one_output = false;
};

/* How a run ended: the exit code, or -1 when the program was killed by a signal (signal
 * names it), could not be started (exec failure gives 127) or ran past its time limit
 * (timed_out). */
struct ProgramResult {
    int status = -1;
    int signal = 0; /* the signal that ended the program within its time limit, else 0 */
    bool timed_out = false;
    std::string out;
    std::string err;
};

/* A started child, for tests that act on the program while it runs. */
struct ProgramChild {
    pid_t pid = -1;
    int timeout_seconds = 300;
    std::string out_path;
    std::string err_path;
};

/* Starts the call; false (child.pid -1) when no process could be made. */
bool program_start(const ProgramCall &call, ProgramChild &child);

/* True while the started child has not ended (it is not reaped). */
bool program_running(const ProgramChild &child);

/* Waits for the child up to its time limit (killing its process group after it), reaps it
 * and reads its output. */
ProgramResult program_finish(ProgramChild &child);

/* program_start, then program_finish. */
ProgramResult program_run(const ProgramCall &call);

/* The wait with a deadline of every child a test starts, also one forked without exec:
 * waits up to seconds for the child pid to end and reaps it.  1: it ended, its wait
 * status in status.  0: the limit passed; the child was killed (SIGKILL, its whole
 * process group where it leads one) and reaped.  -1: pid is no child of this process
 * that can be waited for. */
int program_wait(pid_t pid, int seconds, int &status);

#endif
