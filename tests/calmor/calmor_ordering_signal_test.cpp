/*
 * calmor_ordering_signal_test.cpp -- a SIGTERM or SIGINT that reaches calmor while the
 * sparse Cholesky's ordering library has its own SIGTERM handler in place ends the run by
 * that signal, as in every other phase, with the case's files as they were: the library
 * must neither take it for one of its own errors (and go on with another ordering) nor
 * run its handler on a thread of the project's.  The signal is sent by a helper program
 * (calmor_ordering_signal_run) from a thread of its own the moment the library's handler
 * is in place (docs/threads.md, "Signals the libraries trap").
 */
#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <string>

#include "calmor_case_builders.h"
#include "capture.h"
#include "kfl_test_files.h"

namespace {

/* A solid cube of 24 x 24 x 24 cells held at 300 and 400 K on two sides, solved by the
 * sparse Cholesky (MATRIX_SOLVER 2): its 15,625 rows fill enough under the minimum
 * degree ordering that the library also tries METIS.  Writes c.kmsh, c.kprb and c.kres
 * into dir. */
bool write_case(const std::string &dir)
{
    CaseHeldSlab c = case_held_slab(24, 24, 24, 300.0, 400.0);
    return case_write(dir, "c", c.mesh, c.problem);
}

} // namespace

TEST(CalmorOrderingSignal, SignalDuringTheOrderingEndsTheRun)
{
    struct Case {
        const char *name;
        int sig;
        int workers; /* pool workers living beside the solve, the calling thread's share
                      * included; 1: none */
    };
    static const Case kCases[] = {
        /* the library's handler would take it for one of its own errors */
        {"SIGTERM to the calling thread alone", SIGTERM, 1},
        /* none of the pool's workers may take it in the calling thread's stead */
        {"SIGTERM beside the pool's workers", SIGTERM, 4},
        /* not trapped by the library, held with SIGTERM all the same */
        {"SIGINT beside the pool's workers", SIGINT, 4},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string dir = make_temp_dir();
        ASSERT_TRUE(write_case(dir));
        const std::map<std::string, std::string> before = directory_files(dir);
        ProgramCall call;
        call.program = CALMOR_ORDERING_SIGNAL_PROGRAM;
        call.args = {std::to_string(c.sig), std::to_string(c.workers), "--kprj", "c"};
        call.dir = dir;
        call.env = {"CALMOR_THREADS=" + std::to_string(c.workers)};
        call.timeout_seconds = 120;
        const ProgramResult run = program_run(call);
        /* the workers, the calling thread and the helper's watcher */
        const std::string sent = "signal sent with " + std::to_string(c.workers + 1) + " threads";
        ASSERT_NE(run.err.find(sent), std::string::npos)
            << "the signal was not sent while the ordering library ran beside the workers\n"
            << run.err;
        EXPECT_FALSE(run.timed_out);
        EXPECT_EQ(run.signal, c.sig) << "exit status " << run.status << "\n" << run.err;
        EXPECT_TRUE(directory_files(dir) == before) << "the case's files changed";
    }
}
