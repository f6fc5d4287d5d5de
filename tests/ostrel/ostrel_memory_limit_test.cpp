/*
 * ostrel_memory_limit_test.cpp -- the viewer under an address-space (RLIMIT_AS) or data
 * (RLIMIT_DATA) limit too tight for the toolkit, the fonts and the GL to start: it ends
 * with the out-of-memory line and exit code 1 before any of them starts, where it
 * crashed inside them or ended on an X error.  Where the software rasteriser does not
 * load (indirect GLX) only the toolkit's lower floors apply: above them the run goes on
 * to the toolkit, which finds no display.  The program run is OSTREL_LIMIT_PROGRAM, a
 * viewer built without the sanitizers, whose shadow memory alone is beyond any such
 * limit.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kfl_test_files.h"
#include "program_run.h"

namespace {

const char *const kOutOfMemory =
    "ERROR: out of memory: cannot allocate the memory the run needs\n";
const char *const kNoDisplay = "Ostrel: cannot open the display.\n";

struct LimitCase {
    std::string name;
    std::vector<std::string> env; /* the GL's variables */
    long long address_space_mib;  /* -1: none */
    long long data_mib;           /* -1: none */
    bool refused;
};

/* The rows: limits below the floors (ostrel_start_floor.cpp), with the software
 * rasteriser and with indirect GLX.  With the rasteriser the floors are 315 MiB of
 * address space and 88 MiB of data on one CPU and 16 MiB more for each further rendering
 * thread: 330 MiB on two CPUs is below, where every run died by a signal (GLib's
 * SIGTRAP) once the allocation arenas were capped.  The data rows run with the
 * rasteriser's threads of two CPUs and with those of every CPU the test may use (two at
 * least on the machines the tests run on).  With indirect GLX the toolkit's floors are
 * 90 MiB and 56 MiB: 30 MiB of data and 60 MiB of address space died by SIGTRAP. */
std::vector<LimitCase> limit_cases()
{
    const std::vector<std::string> software = {"LIBGL_ALWAYS_SOFTWARE=1",
                                               "LIBGL_ALWAYS_INDIRECT", "LP_NUM_THREADS"};
    const std::vector<std::string> two_cpus = {"LIBGL_ALWAYS_SOFTWARE=1",
                                               "LIBGL_ALWAYS_INDIRECT", "LP_NUM_THREADS=2"};
    const std::vector<std::string> indirect = {"LIBGL_ALWAYS_SOFTWARE",
                                               "LIBGL_ALWAYS_INDIRECT=1", "LP_NUM_THREADS"};
    std::vector<LimitCase> cases;
    for (const long long mib : {200LL, 250LL, 280LL})
        cases.push_back({"software, address space " + std::to_string(mib) + " MiB", software,
                         mib, -1, true});
    cases.push_back({"software, address space 330 MiB, two CPUs", two_cpus, 330, -1, true});
    for (long long mib = 30; mib <= 90; mib += 10) {
        cases.push_back({"software, data " + std::to_string(mib) + " MiB, every CPU", software,
                         -1, mib, true});
        cases.push_back({"software, data " + std::to_string(mib) + " MiB, two CPUs", two_cpus,
                         -1, mib, true});
    }
    cases.push_back({"indirect, address space 250 MiB", indirect, 250, -1, false});
    cases.push_back({"indirect, data 90 MiB", indirect, -1, 90, false});
    cases.push_back({"indirect, address space 60 MiB", indirect, 60, -1, true});
    cases.push_back({"indirect, data 30 MiB", indirect, -1, 30, true});
    cases.push_back({"indirect and software, address space 250 MiB",
                     {"LIBGL_ALWAYS_SOFTWARE=1", "LIBGL_ALWAYS_INDIRECT=yes", "LP_NUM_THREADS"},
                     250, -1, false});
    return cases;
}

} // namespace

TEST(OstrelMemoryLimit, LimitBelowAFloorEndsWithTheOutOfMemoryLine)
{
    for (const LimitCase &c : limit_cases()) {
        SCOPED_TRACE(c.name);
        const std::string home = make_temp_dir();
        ProgramCall call;
        call.program = OSTREL_LIMIT_PROGRAM;
        call.dir = home;
        /* No display: the check comes before the toolkit looks for one. */
        call.env = {"HOME=" + home, "DISPLAY"};
        call.env.insert(call.env.end(), c.env.begin(), c.env.end());
        call.timeout_seconds = 60;
        call.address_space_bytes = c.address_space_mib < 0 ? -1 : c.address_space_mib << 20;
        call.data_bytes = c.data_mib < 0 ? -1 : c.data_mib << 20;
        const ProgramResult r = program_run(call);
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(0, r.signal) << r.err;
        EXPECT_EQ(1, r.status) << r.err;
        const std::string last = c.refused ? kOutOfMemory : kNoDisplay;
        const std::string other = c.refused ? kNoDisplay : kOutOfMemory;
        const size_t from = r.err.size() > last.size() ? r.err.size() - last.size() : 0;
        EXPECT_EQ(last, r.err.substr(from)) << r.err;
        EXPECT_EQ(std::string::npos, r.err.find(other)) << r.err;
    }
}
