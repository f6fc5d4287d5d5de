/*
 * calmor_blas_start_test.cpp -- how the plain calmor starts on each threaded OpenBLAS
 * build (unpacked into CALMOR_BLAS_BUILDS_DIR, tests/CMakeLists.txt) and how it holds the
 * library to one thread: without a limit it is not started again and holds the library
 * at its first BLAS call, so its results are the serial build's bit for bit and the
 * OpenMP build never waits for a team it does not get; under a limit it starts once more
 * with the two variables pinned, under the name it was started by, from the same file;
 * where it cannot, it ends with one line that names the remedy.  What happens at the
 * start is seen through a preloaded library (CALMOR_EXEC_SHIM) that logs each image's
 * start, each execve and each hold.  The case is a cube of 12^3 cells by the sparse
 * Cholesky, whose supernodal factorisation calls the BLAS.
 */
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "calmor_case_builders.h"
#include "capture.h"
#include "kfl_test_files.h"
#include "program_run.h"

namespace {

const long long kMiB = 1LL << 20;
/* A run takes a fraction of a second; one that waits for a team never ends. */
const int kTimeLimit = 60;
const char kLoader[] = "/lib64/ld-linux-x86-64.so.2";

/* The library path of builds, directories under CALMOR_BLAS_BUILDS_DIR apart by ':'. */
std::string build_dir(const std::string &builds)
{
    std::string path;
    size_t from = 0;
    for (size_t to; (to = builds.find(':', from)) != std::string::npos; from = to + 1)
        path += std::string(CALMOR_BLAS_BUILDS_DIR) + "/" + builds.substr(from, to - from) + ":";
    return path + CALMOR_BLAS_BUILDS_DIR + "/" + builds.substr(from);
}

/* The cube written once into a directory of its own, with its files before a run and
 * the results of a run on the serial build, the reference. */
struct Cube {
    std::string dir;
    std::map<std::string, std::string> before;
    std::string reference;
};

/* What starts the program: itself, the dynamic loader by hand, or valgrind. */
enum Runner { DIRECT, LOADER, VALGRIND };
const char kValgrind[] = "/usr/bin/valgrind";

/* How a start is made: the build first in the library path (through the loader's own
 * option when it runs the program), the environment changes, the limit of the address
 * space (-1: none), what starts the program and the argv[0] it is given (null: its
 * path). */
struct Start {
    const char *build;
    std::vector<std::string> env;
    long long address_space = -1;
    Runner runner = DIRECT;
    const char *argv0 = nullptr;
};

/* What a start gave: the run and the log of the preloaded library. */
struct Started {
    ProgramResult run;
    std::string log;
    std::string results;
    bool files_unchanged = false;
};

/* A run of the program (empty: CALMOR_LIMIT_PROGRAM) on the cube, its files put back
 * first. */
Started start(const Cube &cube, const Start &s, const std::string &program_path = "")
{
    for (const std::string &name : sorted_entries(cube.dir))
        if (cube.before.count(name) == 0)
            unlink((cube.dir + "/" + name).c_str());
    for (const auto &f : cube.before)
        write_file_bytes(cube.dir + "/" + f.first, f.second);
    const std::string log = make_temp_dir() + "/shim.log";
    const std::string program = program_path.empty() ? CALMOR_LIMIT_PROGRAM : program_path;
    ProgramCall call;
    call.dir = cube.dir;
    call.timeout_seconds = kTimeLimit;
    call.address_space_bytes = s.address_space;
    call.env = {"OPENBLAS_NUM_THREADS", "GOTO_NUM_THREADS", "OMP_NUM_THREADS",
                "CALMOR_THREADS=1", std::string("LD_PRELOAD=") + CALMOR_EXEC_SHIM,
                "KLS_SHIM_LOG=" + log};
    if (s.runner == LOADER) {
        call.program = kLoader;
        call.args = {"--library-path", build_dir(s.build), program};
        call.env.push_back("LD_LIBRARY_PATH");
    } else {
        call.program = s.runner == VALGRIND ? kValgrind : program;
        if (s.runner == VALGRIND)
            call.args = {"-q", "--tool=none", program};
        call.env.push_back("LD_LIBRARY_PATH=" + build_dir(s.build));
        call.named_as = s.argv0 != nullptr;
        call.argv0 = s.argv0 ? s.argv0 : "";
    }
    call.env.insert(call.env.end(), s.env.begin(), s.env.end());
    call.args.insert(call.args.end(), {"--kprj", "c"});
    Started got;
    got.run = program_run(call);
    got.log = read_file_bytes(log);
    got.results = read_file_bytes(cube.dir + "/c.kres");
    got.files_unchanged = directory_files(cube.dir) == cube.before;
    return got;
}

/* The cube, its reference from the serial build; a failure naming the script where the
 * builds are not unpacked. */
bool make_cube(Cube &cube)
{
    for (const char *b : {"openblas-serial", "openblas-pthread", "openblas-openmp", "blas"})
        if (access((build_dir(b) + "/libblas.so.3").c_str(), R_OK) != 0) {
            ADD_FAILURE() << build_dir(b) << " is missing: run scripts/install-deps.sh "
                          << "--tests, then build calmor_tests again to unpack it";
            return false;
        }
    cube.dir = make_temp_dir();
    CaseHeldSlab s = case_held_slab(12, 12, 12, 0.0, 1.0);
    kfl_problem_set_matrix_solver(s.problem, 2);
    if (!case_write(cube.dir, "c", s.mesh, s.problem))
        return false;
    cube.before = directory_files(cube.dir);
    const Started serial = start(cube, {"openblas-serial", {}});
    EXPECT_EQ(0, serial.run.status) << serial.run.err;
    EXPECT_EQ(std::string::npos, serial.log.find("execve")) << serial.log;
    cube.reference = serial.results;
    return serial.run.status == 0 && !cube.reference.empty();
}

int count_of(const std::string &text, const std::string &what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        n++;
    return n;
}

std::string told(const Started &s)
{
    return "exit " + std::to_string(s.run.status) + ", signal " + std::to_string(s.run.signal) +
           (s.run.timed_out ? ", timed out" : "") + "\nlog:\n" + s.log + "stderr:\n" + s.run.err;
}

const long long kLimit = 2000 * kMiB;

/* Starts that end with the reference results. */
struct PassingStart {
    const char *name;
    Start start;
    int restarts;         /* execve calls the program makes */
    const char *started;  /* the last image's start line: its name and the two pins */
};

const PassingStart kPassingStarts[] = {
    {"pthread build, no limit, OMP_NUM_THREADS=4",
     {"openblas-pthread", {"OMP_NUM_THREADS=4"}},
     0,
     "start calmor - 4\n"},
    {"pthread build, no limit, OPENBLAS_NUM_THREADS=4",
     {"openblas-pthread", {"OPENBLAS_NUM_THREADS=4"}},
     0,
     "start calmor 4 -\n"},
    /* Held only by the library's one-thread regions, this build waited for ever. */
    {"OpenMP build, no limit, OMP_NUM_THREADS=4",
     {"openblas-openmp", {"OMP_NUM_THREADS=4"}},
     0,
     "start calmor - 4\n"},
    {"pthread build, under a limit", {"openblas-pthread", {}, kLimit}, 1, "start calmor 1 1\n"},
    {"OpenMP build, under a limit, OMP_NUM_THREADS=4",
     {"openblas-openmp", {"OMP_NUM_THREADS=4"}, kLimit},
     1,
     "start calmor 1 1\n"},
    /* The OpenMP build reads only OMP_NUM_THREADS: a pin of the other one alone leaves it
     * a thread and a buffer per CPU. */
    {"OpenMP build, under a limit, OPENBLAS_NUM_THREADS=1 alone",
     {"openblas-openmp", {"OPENBLAS_NUM_THREADS=1"}, kLimit},
     1,
     "start calmor 1 1\n"},
    {"pthread build, under a limit, both pinned by the user",
     {"openblas-pthread", {"OPENBLAS_NUM_THREADS=1", "OMP_NUM_THREADS=1"}, kLimit},
     0,
     "start calmor 1 1\n"},
    {"pthread build, through the loader by hand, no limit",
     {"openblas-pthread", {}, -1, LOADER},
     0,
     "start ld-linux-x86-64 - -\n"},
    {"serial build, under a limit", {"openblas-serial", {}, kLimit}, 0, "start calmor - -\n"},
};

} // namespace

TEST(CalmorBlasStart, EveryStartHoldsTheBlasAndGivesTheSerialResults)
{
    Cube cube;
    ASSERT_TRUE(make_cube(cube));
    for (const PassingStart &c : kPassingStarts) {
        SCOPED_TRACE(c.name);
        const Started s = start(cube, c.start);
        ASSERT_FALSE(s.run.timed_out) << told(s);
        EXPECT_EQ(0, s.run.status) << told(s);
        EXPECT_TRUE(s.results == cube.reference) << "results differ from the serial build's";
        EXPECT_EQ(c.restarts, count_of(s.log, "execve /proc/self/exe\n")) << told(s);
        EXPECT_EQ(c.restarts, count_of(s.log, "execve ")) << told(s);
        /* One image starts (the first never reaches its libraries' constructors when it
         * starts again), and it holds the BLAS at its first call. */
        EXPECT_EQ(1, count_of(s.log, "start ")) << told(s);
        EXPECT_NE(std::string::npos, s.log.find(c.started)) << told(s);
        EXPECT_NE(std::string::npos, s.log.find("hold 1 ")) << told(s);
    }
}

/* Under a limit a process started again keeps the name it was started by, here a link
 * of another name, and runs the file it was started from, also once that file is gone. */
TEST(CalmorBlasStart, StartedAgainUnderItsNameFromItsFile)
{
    Cube cube;
    ASSERT_TRUE(make_cube(cube));
    const std::string dir = make_temp_dir();
    const std::string link = dir + "/heat-run";
    ASSERT_EQ(0, symlink(CALMOR_LIMIT_PROGRAM, link.c_str()));
    const Started linked = start(cube, {"openblas-pthread", {}, kLimit}, link);
    EXPECT_EQ(0, linked.run.status) << told(linked);
    EXPECT_NE(std::string::npos, linked.log.find("start heat-run 1 1\n")) << told(linked);

    const std::string copy = dir + "/calmor";
    write_file_bytes(copy, read_file_bytes(CALMOR_LIMIT_PROGRAM));
    ASSERT_EQ(0, chmod(copy.c_str(), 0700));
    const Started removed =
        start(cube, {"openblas-openmp", {"KLS_SHIM_UNLINK=" + copy}, kLimit}, copy);
    EXPECT_NE(0, access(copy.c_str(), F_OK)) << "the copy was not removed";
    EXPECT_EQ(0, removed.run.status) << told(removed);
    EXPECT_TRUE(removed.results == cube.reference);
    EXPECT_NE(std::string::npos, removed.log.find("start calmor 1 1\n")) << told(removed);
}

/* Where argv[0] gives no name (empty, ending in '/', or the "exe" a restart is named),
 * the process started again is named after the file it runs, as the kernel names it
 * without a limit; it was named "exe". */
TEST(CalmorBlasStart, StartedAgainWithoutANameTakesTheFilesName)
{
    Cube cube;
    ASSERT_TRUE(make_cube(cube));
    static const struct {
        const char *name;
        const char *argv0;
    } kCases[] = {
        {"empty argv[0]", ""},
        {"argv[0] ending in a slash", "/usr/local/bin/"},
        {"argv[0] exe", "exe"},
        {"argv[0] a path ending in exe", "/proc/self/exe"},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.name);
        for (const long long limit : {-1LL, kLimit}) {
            SCOPED_TRACE(limit < 0 ? "no limit" : "under a limit");
            Start s{"openblas-pthread", {}, limit};
            s.argv0 = c.argv0;
            const Started run = start(cube, s);
            EXPECT_EQ(0, run.run.status) << told(run);
            EXPECT_EQ(limit < 0 ? 0 : 1, count_of(run.log, "execve ")) << told(run);
            EXPECT_NE(std::string::npos, run.log.find("start calmor ")) << told(run);
        }
    }
}

/* Where it cannot start again under a limit, it ends with one line that names the
 * remedy, not the out-of-memory line, and writes nothing. */
TEST(CalmorBlasStart, NoRestartPossibleEndsWithTheRemedy)
{
    Cube cube;
    ASSERT_TRUE(make_cube(cube));
    const struct {
        const char *name;
        Start start;
        const char *cause;
    } cases[] = {
        {"pthread build, execve refused",
         {"openblas-pthread", {"KLS_SHIM_EXECVE=refuse"}, kLimit},
         "could not be started again through /proc/self/exe (Operation not permitted)"},
        {"OpenMP build, execve refused",
         {"openblas-openmp", {"KLS_SHIM_EXECVE=refuse"}, kLimit},
         "could not be started again through /proc/self/exe (Operation not permitted)"},
        {"pthread build, through the loader by hand",
         {"openblas-pthread", {}, kLimit, LOADER},
         "started through the dynamic loader by hand"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Started s = start(cube, c.start);
        ASSERT_FALSE(s.run.timed_out) << told(s);
        EXPECT_EQ(0, s.run.signal) << told(s);
        EXPECT_EQ(1, s.run.status) << told(s);
        EXPECT_EQ(1, count_of(s.run.err, "\n")) << told(s);
        EXPECT_EQ(0u, s.run.err.rfind("ERROR: ", 0)) << told(s);
        EXPECT_NE(std::string::npos, s.run.err.find(c.cause)) << told(s);
        EXPECT_NE(std::string::npos,
                  s.run.err.find("OPENBLAS_NUM_THREADS=1 OMP_NUM_THREADS=1 in the environment"))
            << told(s);
        EXPECT_EQ(std::string::npos, s.run.err.find("out of memory")) << told(s);
        EXPECT_TRUE(s.run.out.empty()) << s.run.out;
        EXPECT_TRUE(s.files_unchanged);
    }
}

/* The reference BLAS and LAPACK map no work buffer, so none is counted for them: a run
 * passes under a limit that leaves, at its first BLAS call, room for its factors but not
 * for a buffer beside them. */
TEST(CalmorBlasStart, ReferenceBlasPassesWithoutRoomForABuffer)
{
    Cube cube;
    ASSERT_TRUE(make_cube(cube));
    const char *reference = "lapack:blas";
    const Started free = start(cube, {reference, {}});
    ASSERT_EQ(0, free.run.status) << told(free);
    const size_t at = free.log.find("hold 1 ");
    ASSERT_NE(std::string::npos, at) << free.log;
    const long long mapped = std::atoll(free.log.c_str() + at + 7);
    ASSERT_GT(mapped, 0);
    /* The cube's factors take a few MiB. */
    const long long limit = mapped + 64 * kMiB;
    const Started limited = start(cube, {reference, {}, limit});
    EXPECT_EQ(0, limited.run.status) << limit / kMiB << " MiB: " << told(limited);
    EXPECT_TRUE(limited.results == free.results);
    std::printf("[ limits   ] reference BLAS: %lld MiB mapped at its first call, passed at "
                "%lld MiB\n", mapped / kMiB, limit / kMiB);
}

/* valgrind runs the program itself: without a limit it runs it as it is; under one the
 * program cannot start again there and says so. */
TEST(CalmorBlasStart, UnderValgrind)
{
    if (access(kValgrind, X_OK) != 0)
        GTEST_SKIP() << kValgrind << " is not installed";
    Cube cube;
    ASSERT_TRUE(make_cube(cube));
    const Started free = start(cube, {"openblas-pthread", {}, -1, VALGRIND});
    ASSERT_FALSE(free.run.timed_out) << told(free);
    EXPECT_EQ(0, free.run.status) << told(free);
    EXPECT_TRUE(free.results == cube.reference);
    const Started limited = start(cube, {"openblas-pthread", {}, 4 * kLimit, VALGRIND});
    EXPECT_EQ(1, limited.run.status) << told(limited);
    EXPECT_NE(std::string::npos,
              limited.run.err.find("the program runs under valgrind, which cannot start it "
                                   "again; run it with OPENBLAS_NUM_THREADS=1"))
        << told(limited);
    EXPECT_TRUE(limited.files_unchanged);
}
