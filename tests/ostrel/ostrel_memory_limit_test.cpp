/*
 * ostrel_memory_limit_test.cpp -- the viewer under an address-space limit (RLIMIT_AS) too
 * tight for the toolkit, the fonts and the software GL to start: it ends with the
 * out-of-memory line and exit code 1 before any of them starts, where it crashed inside
 * them or ended on an X error.  The program run is OSTREL_LIMIT_PROGRAM, a viewer built
 * without the sanitizers, whose shadow memory alone is beyond any such limit.
 */
#include <string>

#include <gtest/gtest.h>

#include "kfl_test_files.h"
#include "program_run.h"

TEST(OstrelMemoryLimit, LimitTooTightToStartEndsWithTheOutOfMemoryLine)
{
    const std::string line = "ERROR: out of memory: cannot allocate the memory the run needs\n";
    /* Limits below the least under which the window ever opened on one CPU (325 MiB). */
    for (const long long mib : {200LL, 280LL}) {
        SCOPED_TRACE(std::to_string(mib) + " MiB");
        const std::string home = make_temp_dir();
        ProgramCall call;
        call.program = OSTREL_LIMIT_PROGRAM;
        call.dir = home;
        /* No display: the check comes before the toolkit looks for one. */
        call.env = {"HOME=" + home, "DISPLAY", "LIBGL_ALWAYS_SOFTWARE=1"};
        call.timeout_seconds = 60;
        call.address_space_bytes = mib << 20;
        const ProgramResult r = program_run(call);
        ASSERT_FALSE(r.timed_out);
        EXPECT_EQ(0, r.signal);
        EXPECT_EQ(1, r.status);
        ASSERT_GE(r.err.size(), line.size()) << r.err;
        EXPECT_EQ(line, r.err.substr(r.err.size() - line.size())) << r.err;
        EXPECT_EQ(std::string::npos, r.err.find("cannot open the display")) << r.err;
    }
}
