/*
 * calmor_memory_limit_test.cpp -- calmor under an address-space (RLIMIT_AS) or data
 * (RLIMIT_DATA) limit, from the least the program loads under to well above a case's
 * need: every run ends within its time limit, with exit code 0 and the results of a run
 * without a limit, or with exit code 1, the out-of-memory line last and every file as it
 * was.  The need is found at test time by bisection, and near it no two limits are
 * further apart than a quarter of the BLAS's work buffer, so a limit where the buffer
 * alone would not fit cannot fall between two of them.  The program run is
 * CALMOR_LIMIT_PROGRAM: a calmor built without AddressSanitizer, which reserves far more
 * address space than any such limit.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "calmor_radiation_builders.h"
#include "capture.h"
#include "kfl_results.h"
#include "kfl_test_files.h"

namespace {

const long long kMiB = 1LL << 20;
/* The BLAS's work buffer (kgl_blas_headroom.h): the band below a need as wide as it,
 * and more, is walked in quarters of it. */
const long long kBuffer = 128 * kMiB;
const long long kStep = kBuffer / 4;
/* The resolution of the bisection for the need. */
const long long kResolution = 8 * kMiB;
/* A run takes a second or two; one that spins never ends. */
const int kTimeLimit = 60;

enum LimitKind { ADDRESS_SPACE, DATA };

struct LimitRun {
    bool ended = false;   /* within the time limit, by exit */
    bool passed = false;  /* exit code 0, files as a run without a limit leaves them */
    bool refused = false; /* exit code 1, the out-of-memory line, every file as it was */
    std::string says;
};

/* A case written into its own directory: the files before a run and after one without
 * a limit, and the changes to the environment every run of it is made with. */
struct LimitCase {
    std::string dir;
    std::map<std::string, std::string> before, after;
    std::vector<std::string> env;
};

void restore(const LimitCase &c)
{
    for (const std::string &name : sorted_entries(c.dir))
        if (c.before.find(name) == c.before.end())
            unlink((c.dir + "/" + name).c_str());
    for (const auto &f : c.before)
        write_file_bytes(c.dir + "/" + f.first, f.second);
}

/* The values of a results file, row by row. */
KGL_Matrix results_values(const std::string &dir, const std::string &bytes)
{
    const std::string path = dir + "/results_bytes.kres";
    write_file_bytes(path, bytes);
    KFL_Results r;
    kfl_results_read(r, path);
    unlink(path.c_str());
    return r.values;
}

/* The files a run left are those of the run without a limit; the results agree to
 * 1e-6 of the largest magnitude of their variable: under a limit the sparse LU may work
 * with smaller fronts, which changes the last digits.  The other files are the same
 * bytes. */
bool same_results(const LimitCase &c, const std::map<std::string, std::string> &files)
{
    if (files.size() != c.after.size())
        return false;
    for (const auto &f : files) {
        const auto want = c.after.find(f.first);
        if (want == c.after.end())
            return false;
        if (f.first != "c.kres" && f.second != want->second)
            return false;
    }
    const KGL_Matrix got = results_values(c.dir, files.at("c.kres"));
    const KGL_Matrix wanted = results_values(c.dir, c.after.at("c.kres"));
    if (got.rows != wanted.rows || got.cols != wanted.cols || wanted.rows == 0)
        return false;
    for (int i = 0; i < wanted.rows; i++) {
        double high = 0.0;
        for (int j = 0; j < wanted.cols; j++)
            high = std::max(high, std::fabs(wanted(i, j)));
        for (int j = 0; j < wanted.cols; j++)
            if (!(std::fabs(got(i, j) - wanted(i, j)) <= 1e-6 * high))
                return false;
    }
    return true;
}

ProgramResult run_calmor(const std::string &dir, const std::vector<std::string> &env,
                         LimitKind kind, long long bytes)
{
    ProgramCall call;
    call.program = CALMOR_LIMIT_PROGRAM;
    call.args = {"--kprj", "c"};
    call.dir = dir;
    call.env = env;
    call.env.push_back("CALMOR_THREADS=1");
    call.timeout_seconds = kTimeLimit;
    (kind == ADDRESS_SPACE ? call.address_space_bytes : call.data_bytes) = bytes;
    return program_run(call);
}

/* One run of the case under the limit, judged; the case's files are put back first. */
LimitRun run_limited(const LimitCase &c, LimitKind kind, long long bytes)
{
    restore(c);
    const ProgramResult r = run_calmor(c.dir, c.env, kind, bytes);
    LimitRun run;
    run.ended = !r.timed_out && r.signal == 0;
    const std::string line = "ERROR: out of memory: cannot allocate ";
    const size_t at = r.err.rfind(line);
    const auto files = directory_files(c.dir);
    run.passed = run.ended && r.status == 0 && same_results(c, files);
    run.refused = run.ended && r.status == 1 && at != std::string::npos &&
                  r.err.find('\n', at) == r.err.size() - 1 && files == c.before;
    run.says = (r.timed_out ? std::string("timed out; ") : std::string()) + "exit " +
               std::to_string(r.status) + ", signal " + std::to_string(r.signal) + ", " +
               r.err.substr(r.err.size() - std::min<size_t>(r.err.size(), 200));
    if (files != c.after && files != c.before)
        for (const auto &f : files)
            if (c.after.count(f.first) == 0 || c.after.at(f.first) != f.second)
                run.says += " (" + f.first + " differs from a run without a limit)";
    return run;
}

/* The least limit under which the program reaches its own code at all: below it the
 * dynamic loader cannot map the libraries or set up the first thread, and ends the
 * process with its own line and exit code 127 (no program can mend that; just above,
 * the program refuses a limit its libraries' initialisers would not start under).
 * calmor without arguments only prints how to call it.  -1, and a failure, where such a
 * run never ends. */
long long load_floor(LimitKind kind, const std::vector<std::string> &env = {})
{
    long long lo = 0, hi = 256 * kMiB;
    const std::string dir = make_temp_dir();
    while (hi - lo > kMiB) {
        const long long mid = (lo + hi) / 2;
        ProgramCall call;
        call.program = CALMOR_LIMIT_PROGRAM;
        call.dir = dir;
        call.env = env;
        call.timeout_seconds = kTimeLimit;
        (kind == ADDRESS_SPACE ? call.address_space_bytes : call.data_bytes) = mid;
        const ProgramResult r = program_run(call);
        /* A library that cannot start under the limit and waits for ever (a threaded
         * BLAS's threads, each retrying the mapping of its buffer) is a fault, not the
         * floor. */
        if (r.timed_out) {
            ADD_FAILURE() << "calmor without arguments never ended under " << mid / kMiB
                          << " MiB";
            return -1;
        }
        if (r.signal == 0 && r.status != 127)
            hi = mid;
        else
            lo = mid;
    }
    return hi;
}

/* How much of the band a walk covers: from just above the load floor, or only around
 * the need, where the BLAS's buffer is reserved or not. */
enum WalkSpan { FROM_THE_FLOOR, AROUND_THE_NEED };

/* Runs the case from just above the load floor (or, AROUND_THE_NEED, from a buffer and
 * a half below its need) to well above its need, which bisection finds first; every run
 * is judged.  The need, the largest limit refused in the bisection and the least passed
 * and largest refused on the walk are printed for the record. */
void walk_limits(const LimitCase &c, LimitKind kind, WalkSpan span = FROM_THE_FLOOR)
{
    /* Just above the loader's floor the first array to fail can be a standard
     * container (the mesh reader's buffer): its failure too gives the line. */
    const long long floor = load_floor(kind, c.env);
    ASSERT_GT(floor, 0);
    /* Every build's need here is below 512 MiB. */
    long long lo = floor, hi = (span == FROM_THE_FLOOR ? 2048 : 1024) * kMiB;
    LimitRun top = run_limited(c, kind, hi);
    ASSERT_TRUE(top.passed) << top.says;
    while (hi - lo > kResolution) {
        const long long mid = (lo + hi) / 2;
        const LimitRun run = run_limited(c, kind, mid);
        ASSERT_TRUE(run.passed || run.refused) << mid / kMiB << " MiB: " << run.says;
        (run.passed ? hi : lo) = mid;
    }
    const long long need = hi;
    /* From the floor by the MiB for 16 MiB (where what fails first is the run's own
     * start: the readers, the first arrays), then in quarter buffers from a buffer and a
     * half below the need to two above, then twice the need and a buffer. */
    std::vector<long long> limits;
    for (long long m = 0; m < 16 && span == FROM_THE_FLOOR; m++)
        if (floor + m * kMiB < need)
            limits.push_back(floor + m * kMiB);
    for (long long k = -6; k <= 2; k++)
        if (need + k * kStep >= floor + (span == FROM_THE_FLOOR ? 16 * kMiB : 0))
            limits.push_back(need + k * kStep);
    if (span == FROM_THE_FLOOR)
        limits.push_back(2 * need + kBuffer);
    long long least_passed = -1, most_refused = -1;
    for (long long bytes : limits) {
        SCOPED_TRACE(std::to_string(bytes / kMiB) + " MiB");
        const LimitRun run = run_limited(c, kind, bytes);
        ASSERT_TRUE(run.passed || run.refused) << run.says;
        if (run.passed && least_passed < 0)
            least_passed = bytes;
        if (run.refused)
            most_refused = std::max(most_refused, bytes);
        /* The walk reaches both ends: refused at the floor, passed well above. */
        if (bytes == limits.front() && span == FROM_THE_FLOOR) {
            EXPECT_TRUE(run.refused) << run.says;
        }
        if (bytes == limits.back()) {
            EXPECT_TRUE(run.passed) << run.says;
        }
    }
    std::printf("need %lld MiB, refused at %lld MiB (walk from %lld MiB); on the walk: least "
                "passed %lld MiB, most refused %lld MiB\n",
                need / kMiB, lo / kMiB, floor / kMiB, least_passed / kMiB, most_refused / kMiB);
}

/* Writes the case as dir/c.*, runs it once without a limit (which, for radiation,
 * stores the view factors and clears VISIBILITY) and keeps the files before and after
 * a run. */
LimitCase prepared(KFL_Mesh &mesh, KFL_Problem &problem, const std::vector<std::string> &env)
{
    LimitCase c;
    c.dir = make_temp_dir();
    EXPECT_TRUE(case_write(c.dir, "c", mesh, problem));
    c.env = env;
    const ProgramResult first = run_calmor(c.dir, c.env, ADDRESS_SPACE, -1);
    EXPECT_EQ(0, first.status) << first.err;
    /* The results as a run leaves them: written once more over the first run's. */
    c.before = directory_files(c.dir);
    const ProgramResult second = run_calmor(c.dir, c.env, ADDRESS_SPACE, -1);
    EXPECT_EQ(0, second.status) << second.err;
    c.after = directory_files(c.dir);
    return c;
}

/* The unit box of n^3 cells held at 0 and 1 K on two sides (k = 1); env is that of
 * every run. */
LimitCase held_box(int n, int matrix_solver, double cval,
                   const std::vector<std::string> &env = {})
{
    CaseHeldSlab s = case_held_slab(n, n, n, 0.0, 1.0);
    kfl_problem_set_matrix_solver(s.problem, matrix_solver);
    kfl_problem_set_nouter(s.problem, 100000);
    kfl_problem_set_cval(s.problem, cval);
    return prepared(s.mesh, s.problem, env);
}

/* boxes closed boxes of 0.1 m, 4 x 4 cells a side, in a row 0.2 m apart, each of six
 * shell panels (normals inward) of one triangle a patch: their floors convecting to
 * 600 K, the other panels to 300 K, floors, walls and lids of emissivity 0.9, 0.8 and 0.5.
 * No patch sees a patch of another box, so the patch system is sparse, and its grey rows
 * make it no symmetric matrix: with MATRIX_SOLVER 2 and 4,000 patches or more the sparse
 * LU solves it (the conduction system of any valid case is symmetric and positive
 * definite, which the sparse Cholesky takes). */
LimitCase boxes_of_patches(int boxes, const std::vector<std::string> &env = {})
{
    CaseMesh shape;
    const double ex[3] = {0.1, 0, 0}, ey[3] = {0, 0.1, 0}, ez[3] = {0, 0, 0.1};
    for (int b = 0; b < boxes; b++) {
        const double x = 0.2 * b;
        const double o[3] = {x, 0, 0}, x1[3] = {x + 0.1, 0, 0}, y1[3] = {x, 0.1, 0},
                     z1[3] = {x, 0, 0.1};
        radiation_add_panel(shape, "floor", o, ex, ey, 4, 4, false, 0.005);
        radiation_add_panel(shape, "lid", z1, ex, ey, 4, 4, true, 0.005);
        radiation_add_panel(shape, "wall_x0", o, ey, ez, 4, 4, false, 0.005);
        radiation_add_panel(shape, "wall_x1", x1, ey, ez, 4, 4, true, 0.005);
        radiation_add_panel(shape, "wall_y0", o, ex, ez, 4, 4, true, 0.005);
        radiation_add_panel(shape, "wall_y1", y1, ex, ez, 4, 4, false, 0.005);
    }
    KFL_Mesh mesh = case_build_mesh(shape);
    const int groups = mesh.face_groups.rows;
    KFL_Problem p = case_problem(mesh);
    radiation_set_up(p, groups, 1e-6, 48);
    kfl_problem_set_matrix_solver(p, 2);
    /* Two passes, two factorisations: a run of seconds, its warning that the iteration
     * did not converge in them as any other line. */
    kfl_problem_set_nliner(p, 2);
    for (int g = 0; g < groups; g++) {
        const int panel = g % 6; /* floor, lid, then the four walls */
        case_set_convection(p, 'f', g, 10.0, panel == 0 ? 600.0 : 300.0);
        radiation_set_shell(p, g, "steel", 15.0, panel == 0 ? 0.9 : panel == 1 ? 0.5 : 0.8);
    }
    return prepared(mesh, p, env);
}

/* A closed unit box of six shell panels of n x n cells (5 mm thick), normals inward, in
 * the groups floor, lid and four walls. */
KFL_Mesh closed_box_mesh(int n)
{
    CaseMesh shape;
    const double ex[3] = {1, 0, 0}, ey[3] = {0, 1, 0}, ez[3] = {0, 0, 1};
    const double o[3] = {0, 0, 0}, x1[3] = {1, 0, 0}, y1[3] = {0, 1, 0}, z1[3] = {0, 0, 1};
    radiation_add_panel(shape, "floor", o, ex, ey, n, n, false, 0.005);
    radiation_add_panel(shape, "lid", z1, ex, ey, n, n, true, 0.005);
    radiation_add_panel(shape, "wall_x0", o, ey, ez, n, n, false, 0.005);
    radiation_add_panel(shape, "wall_x1", x1, ey, ez, n, n, true, 0.005);
    radiation_add_panel(shape, "wall_y0", o, ex, ez, n, n, true, 0.005);
    radiation_add_panel(shape, "wall_y1", y1, ex, ez, n, n, false, 0.005);
    KFL_Mesh mesh = case_build_mesh(shape);
    return mesh;
}

/* A closed unit box of six shell panels of n x n cells, normals inward, its floor held
 * at 600 K and the other panels cooled to 300 K; patches of patch_size: every patch
 * sees nearly every other, so the patch system is nearly full and, with MATRIX_SOLVER 2
 * and 100 patches or more, goes to the dense LU. */
LimitCase closed_box(int n, double patch_size)
{
    KFL_Mesh mesh = closed_box_mesh(n);
    KFL_Problem p = case_problem(mesh);
    radiation_set_up(p, 6, patch_size, 48);
    kfl_problem_set_matrix_solver(p, 2);
    case_set_temperature(p, 'f', 0, 600.0);
    radiation_set_shell(p, 0, "heater", 50.0, 1.0);
    for (int g = 1; g < 6; g++) {
        case_set_convection(p, 'f', g, 10.0, 300.0);
        radiation_set_shell(p, g, "steel", 15.0, 0.8);
    }
    return prepared(mesh, p, {});
}

/* The BLAS and LAPACK builds a Debian system may choose (its alternatives choose
 * libblas.so.3 and liblapack.so.3 apart), unpacked from their packages into the build
 * tree (tests/CMakeLists.txt): the directories, under CALMOR_BLAS_BUILDS_DIR, that go
 * first in the library path, and the name each one's libblas.so.3 and liblapack.so.3
 * resolve to there.  The thread counts are left as a user meets them: not set. */
struct BlasBuild {
    const char *name;
    const char *dirs[2];
    const char *blas, *lapack; /* directories of the two libraries */
};
const BlasBuild kBlasBuilds[] = {
    {"serial OpenBLAS", {"openblas-serial", nullptr}, "openblas-serial", "openblas-serial"},
    {"pthread OpenBLAS", {"openblas-pthread", nullptr}, "openblas-pthread", "openblas-pthread"},
    {"OpenMP OpenBLAS", {"openblas-openmp", nullptr}, "openblas-openmp", "openblas-openmp"},
    {"reference BLAS and LAPACK", {"lapack", "blas"}, "blas", "lapack"},
    {"reference LAPACK over the serial OpenBLAS",
     {"lapack", "openblas-serial"},
     "openblas-serial",
     "lapack"},
};

/* The environment changes of a run on build b. */
std::vector<std::string> blas_env(const BlasBuild &b)
{
    std::string path;
    for (const char *dir : b.dirs)
        if (dir)
            path += (path.empty() ? "" : ":") + std::string(CALMOR_BLAS_BUILDS_DIR) + "/" + dir;
    return {"LD_LIBRARY_PATH=" + path, "OPENBLAS_NUM_THREADS", "GOTO_NUM_THREADS",
            "OMP_NUM_THREADS"};
}

/* Calmor run on build b loads that build's libblas.so.3 and liblapack.so.3 (the dynamic
 * loader's own account of the libraries it initialises); a failure, and false, when the
 * build is not unpacked, naming what to run. */
bool build_loaded(const BlasBuild &b)
{
    const std::string dir = CALMOR_BLAS_BUILDS_DIR;
    const std::string blas = dir + "/" + b.blas + "/libblas.so.3";
    const std::string lapack = dir + "/" + b.lapack + "/liblapack.so.3";
    if (access(blas.c_str(), R_OK) != 0 || access(lapack.c_str(), R_OK) != 0) {
        ADD_FAILURE() << blas << " or " << lapack
        << " is missing: run scripts/install-deps.sh --tests (it downloads the packages "
           "into build/debs), then build calmor_tests again to unpack them";
        return false;
    }
    ProgramCall call;
    call.program = CALMOR_LIMIT_PROGRAM;
    call.env = blas_env(b);
    call.env.push_back("LD_DEBUG=libs");
    call.timeout_seconds = kTimeLimit;
    const ProgramResult r = program_run(call);
    EXPECT_NE(std::string::npos, r.err.find("calling init: " + blas + "\n")) << r.err;
    EXPECT_NE(std::string::npos, r.err.find("calling init: " + lapack + "\n")) << r.err;
    return true;
}

} // namespace

/* Conjugate gradient on 32^3 cells: its error check forms a coarse system of more than
 * 256 pieces, which the sparse library factorises. */
TEST(CalmorMemoryLimit, ConjugateGradientCheckEnds)
{
    const LimitCase c = held_box(32, 1, 1e-9);
    walk_limits(c, ADDRESS_SPACE);
}

TEST(CalmorMemoryLimit, SparseCholeskyEnds)
{
    const LimitCase c = held_box(20, 2, 1e-9);
    {
        SCOPED_TRACE("address space");
        walk_limits(c, ADDRESS_SPACE);
    }
    {
        SCOPED_TRACE("data");
        walk_limits(c, DATA);
    }
}

TEST(CalmorMemoryLimit, SparseLuEnds)
{
    const LimitCase c = boxes_of_patches(24);
    walk_limits(c, ADDRESS_SPACE);
}

/* The rows above once more on every BLAS and LAPACK build a system may choose, around
 * the need only: there the BLAS's buffer is reserved or refused.  A threaded OpenBLAS
 * starts its threads, each mapping a buffer of its own, as it loads; the reference
 * LAPACK calls no BLAS for a matrix of one row.  Either way a buffer left to be mapped
 * inside the factorisation, once the factors have taken the room, made the run wait for
 * it for ever. */
template <class Walk> void on_every_blas(Walk walk)
{
    for (const BlasBuild &b : kBlasBuilds) {
        SCOPED_TRACE(b.name);
        if (!build_loaded(b))
            return;
        std::printf("%s:\n", b.name);
        walk(blas_env(b));
    }
}

TEST(CalmorMemoryLimit, ConjugateGradientCheckEndsOnEveryBlas)
{
    on_every_blas([](const std::vector<std::string> &env) {
        const LimitCase c = held_box(32, 1, 1e-9, env);
        walk_limits(c, ADDRESS_SPACE, AROUND_THE_NEED);
    });
}

TEST(CalmorMemoryLimit, SparseCholeskyEndsOnEveryBlas)
{
    on_every_blas([](const std::vector<std::string> &env) {
        const LimitCase c = held_box(20, 2, 1e-9, env);
        {
            SCOPED_TRACE("address space");
            walk_limits(c, ADDRESS_SPACE, AROUND_THE_NEED);
        }
        {
            SCOPED_TRACE("data");
            walk_limits(c, DATA, AROUND_THE_NEED);
        }
    });
}

TEST(CalmorMemoryLimit, SparseLuEndsOnEveryBlas)
{
    on_every_blas([](const std::vector<std::string> &env) {
        const LimitCase c = boxes_of_patches(24, env);
        walk_limits(c, ADDRESS_SPACE, AROUND_THE_NEED);
    });
}

/* A BLAS that is none of the builds above is named in a warning under a limit (and only
 * there): the reference BLAS, copied into a directory of another name, stands for one. */
TEST(CalmorMemoryLimit, UnknownBlasIsNamedUnderALimit)
{
    const std::string dir = make_temp_dir() + "/elsewhere";
    ASSERT_EQ(0, mkdir(dir.c_str(), 0700));
    const std::string blas = dir + "/libblas.so.3";
    write_file_bytes(blas, read_file_bytes(std::string(CALMOR_BLAS_BUILDS_DIR) +
                                           "/blas/libblas.so.3"));
    const std::vector<std::string> env = {"LD_LIBRARY_PATH=" + dir + ":" +
                                          CALMOR_BLAS_BUILDS_DIR + "/lapack"};
    const LimitCase c = held_box(8, 2, 1e-9, env);
    const std::string warning = "WARNING: the BLAS " + blas + " and the LAPACK ";
    restore(c);
    const ProgramResult limited = run_calmor(c.dir, c.env, ADDRESS_SPACE, 1024 * kMiB);
    EXPECT_EQ(0, limited.status) << limited.err;
    EXPECT_NE(std::string::npos, limited.err.find(warning)) << limited.err;
    restore(c);
    const ProgramResult free = run_calmor(c.dir, c.env, ADDRESS_SPACE, -1);
    EXPECT_EQ(0, free.status) << free.err;
    EXPECT_EQ(std::string::npos, free.err.find("WARNING: the BLAS")) << free.err;
}

/* Just above the least limit under which the loader maps the libraries, their
 * initialisers run before any code of the program's own: the Fortran runtime's (under the
 * BLAS) asks the C library for its first heap, and refused, it called itself on its own
 * error until the stack ran out (SIGSEGV, nothing printed).  Every limit from 1 MiB below
 * that floor to 1 MiB above, page by page, ends with a line: the loader's own (exit 127),
 * or the program's (exit code 1), the out-of-memory one or its usage. */
TEST(CalmorMemoryLimit, LimitsAtTheLoadFloorEndWithALine)
{
    const long long floor = load_floor(ADDRESS_SPACE);
    ASSERT_GT(floor, 0);
    const std::string dir = make_temp_dir();
    int loader = 0, refused = 0, usage = 0;
    for (long long limit = floor - kMiB; limit <= floor + kMiB; limit += 4096) {
        ProgramCall call;
        call.program = CALMOR_LIMIT_PROGRAM;
        call.dir = dir;
        call.timeout_seconds = kTimeLimit;
        call.address_space_bytes = limit;
        const ProgramResult r = program_run(call);
        SCOPED_TRACE(::testing::Message() << "limit " << limit << " bytes, " << (limit - floor)
                                          << " from the floor: exit " << r.status << ", signal "
                                          << r.signal << ", " << r.err);
        ASSERT_FALSE(r.timed_out);
        ASSERT_EQ(0, r.signal);
        if (r.status == 127) {
            /* "error while loading shared libraries: ...", "cannot allocate TLS data
             * structures for initial thread" */
            EXPECT_FALSE(r.err.empty());
            loader++;
            continue;
        }
        ASSERT_EQ(1, r.status);
        if (r.err.rfind("ERROR: out of memory: cannot allocate ", 0) == 0 &&
            r.err.find('\n') == r.err.size() - 1)
            refused++;
        else if (r.err.find("no arguments") != std::string::npos)
            usage++;
        else
            ADD_FAILURE() << "neither the out-of-memory line nor the usage";
    }
    std::printf("[ limits   ] load floor %lld bytes: %d limits the loader refused, %d the "
                "program refused as out of memory, %d reached its usage\n",
                floor, loader, refused, usage);
    EXPECT_GT(loader, 0);
    EXPECT_GT(usage, 0);
}

TEST(CalmorMemoryLimit, DenseLuOfPatchesEnds)
{
    const LimitCase c = closed_box(10, 0.04);
    walk_limits(c, ADDRESS_SPACE);
}

namespace {

/* The view factors' walks: no two limits further apart than this. */
const long long kViewFactorStep = 8 * kMiB;

/* What a view-factor run under a limit may leave: the files of the run without a limit,
 * or those as written (refused before the view factors were stored), or those with the
 * view factors and the VISIBILITY 0 rewrite of the run without a limit but no results
 * (refused after they were stored). */
struct ViewFactorCase {
    LimitCase files;
    std::map<std::string, std::string> stored;
};

/* A closed unit box of six panels of n x n cells, normals inward, its floor held at
 * 600 K and the other panels cooled to 300 K, at resolution r with nothing stored: every
 * run computes the view factors (VISIBILITY 1), at 8 threads. */
ViewFactorCase view_factor_box(int n, double patch_size, int resolution)
{
    KFL_Mesh mesh = closed_box_mesh(n);
    KFL_Problem p = case_problem(mesh);
    radiation_set_up(p, 6, patch_size, resolution);
    case_set_temperature(p, 'f', 0, 600.0);
    radiation_set_shell(p, 0, "heater", 50.0, 1.0);
    for (int g = 1; g < 6; g++) {
        case_set_convection(p, 'f', g, 10.0, 300.0);
        radiation_set_shell(p, g, "steel", 15.0, 0.8);
    }
    ViewFactorCase c;
    c.files.dir = make_temp_dir();
    EXPECT_TRUE(case_write(c.files.dir, "c", mesh, p));
    c.files.before = directory_files(c.files.dir);
    return c;
}

/* A run at 8 threads with its standard output and error in one file, as a batch system
 * keeps its log: ProgramResult::out holds both. */
ProgramResult run_view_factors(const std::string &dir, LimitKind kind, long long bytes)
{
    ProgramCall call;
    call.program = CALMOR_LIMIT_PROGRAM;
    call.args = {"--kprj", "c"};
    call.dir = dir;
    call.env = {"CALMOR_THREADS=8"};
    call.timeout_seconds = kTimeLimit;
    call.one_output = true;
    (kind == ADDRESS_SPACE ? call.address_space_bytes : call.data_bytes) = bytes;
    return program_run(call);
}

/* The case run once without a limit: the files it leaves, and those a refusal after
 * the view factors were stored leaves. */
void run_unlimited(ViewFactorCase &c)
{
    restore(c.files);
    const ProgramResult r = run_view_factors(c.files.dir, ADDRESS_SPACE, -1);
    ASSERT_EQ(0, r.status) << r.out;
    c.files.after = directory_files(c.files.dir);
    ASSERT_EQ(1u, c.files.after.count("c.kvfm"));
    c.stored = c.files.before;
    c.stored["c.kvfm"] = c.files.after.at("c.kvfm");
    c.stored["c.kprb"] = c.files.after.at("c.kprb");
    restore(c.files);
}

/* How the runs of a walk ended; refused_computing counts the refusals that came once
 * the view factors' lines had started. */
struct ViewFactorCounts {
    int passed = 0, refused = 0, refused_computing = 0, signalled = 0, other = 0;
};

/* One run under the limit, judged: passed (exit 0, the files of the run without a
 * limit), refused (exit 1, the out-of-memory line the last line of the one log, the
 * files as written or with the view factors stored) or neither (a failure is added). */
void judge_view_factor_run(const ViewFactorCase &c, LimitKind kind, long long bytes,
                           ViewFactorCounts &counts)
{
    restore(c.files);
    const ProgramResult r = run_view_factors(c.files.dir, kind, bytes);
    const auto files = directory_files(c.files.dir);
    const std::string &log = r.out;
    const std::string line = "ERROR: out of memory: cannot allocate ";
    const size_t at = log.rfind(line);
    const bool ended = !r.timed_out && r.signal == 0;
    const bool line_last = at != std::string::npos && (at == 0 || log[at - 1] == '\n') &&
                           log.find('\n', at) == log.size() - 1;
    if (ended && r.status == 0 && files == c.files.after) {
        counts.passed++;
        return;
    }
    if (ended && r.status == 1 && line_last &&
        (files == c.files.before || files == c.stored)) {
        counts.refused++;
        if (log.find(" Computing view factors\n") < at)
            counts.refused_computing++;
        return;
    }
    (r.signal != 0 ? counts.signalled : counts.other)++;
    std::string left;
    for (const auto &f : files)
        if (c.files.after.count(f.first) == 0 || c.files.after.at(f.first) != f.second)
            left += " " + f.first;
    ADD_FAILURE() << (kind == ADDRESS_SPACE ? "address space " : "data ") << bytes / kMiB
                  << " MiB: " << (r.timed_out ? "timed out; " : "") << "exit " << r.status
                  << ", signal " << r.signal << ", files not as without a limit:" << left
                  << "; " << log.substr(log.size() - std::min<size_t>(log.size(), 300));
}

} // namespace

/* The view factors of a closed box of 438 patches at HC_RESOLUTION 300 on 8 workers,
 * nothing stored, under every address-space limit from the load floor to 600 MiB at
 * most 8 MiB apart, and under data limits from theirs to 192 MiB: every run ends within
 * its time limit, with the results or with the out-of-memory line last and the files
 * as the failure rule says (a refusal after the view factors were stored keeps them and
 * the VISIBILITY 0 rewrite).  Where one worker ran out of memory, the others went on
 * over what the calling thread had freed (SIGSEGV, a corrupted heap) or std::terminate
 * ended the run (SIGABRT), often with the .kvfm's temporary file left behind.  The
 * output goes to one file: the progress lines standard output still held followed the
 * line there, printed as the process ended. */
TEST(CalmorMemoryLimit, ViewFactorsOnEightWorkersEnd)
{
    ViewFactorCase c = view_factor_box(16, 0.016, 300); /* 438 patches */
    run_unlimited(c);
    if (HasFatalFailure())
        return;
    struct Walk {
        const char *name;
        LimitKind kind;
        long long top; /* from the load floor to this limit */
    };
    /* A data limit counts no library code: the runs pass from some 120 MiB on. */
    static const Walk kWalks[] = {{"address space", ADDRESS_SPACE, 600 * kMiB},
                                  {"data", DATA, 192 * kMiB}};
    for (const Walk &walk : kWalks) {
        SCOPED_TRACE(walk.name);
        const long long floor = load_floor(walk.kind);
        const int steps = (int)((walk.top - floor + kViewFactorStep - 1) / kViewFactorStep);
        ViewFactorCounts counts;
        for (int k = 0; k <= steps; k++)
            judge_view_factor_run(c, walk.kind, floor + (walk.top - floor) * k / steps, counts);
        std::printf("[ limits   ] %s, %d limits from %lld to %lld MiB: %d passed, %d refused "
                    "(%d once the view factors' lines had started), %d ended by a signal, %d "
                    "otherwise\n",
                    walk.name, steps + 1, floor / kMiB, walk.top / kMiB, counts.passed,
                    counts.refused, counts.refused_computing, counts.signalled, counts.other);
        EXPECT_GT(counts.passed, 0);
        EXPECT_GT(counts.refused_computing, 0);
    }
}

namespace {

/* What each further thread costs under an address-space limit (README, "Threads"): its
 * stack and what it maps beside it, the view factors' worker its hemicube. */
const long long kThreadCost = 10 * kMiB;
/* The steps of the one-thread floor and of the walk above it on eight threads, and the
 * walk's span. */
const long long kFloorStep = 8 * kMiB;
const long long kThreadsStep = 16 * kMiB;
const long long kThreadsSpan = 400 * kMiB;
const int kRunsAStep = 3;

/* The radiation example (examples/radiation) in a directory of its own on a BLAS build:
 * its files as bundled, and those a run without a limit leaves on one thread and on
 * eight (the view factors computed and stored, VISIBILITY 0, the results). */
struct ExampleCase {
    LimitCase files;
    std::map<std::string, std::string> after_one;
    std::map<std::string, std::string> stored; /* refused once the view factors are stored */
};

ProgramResult run_example(const ExampleCase &c, int threads, long long address_space)
{
    restore(c.files);
    ProgramCall call;
    call.program = CALMOR_LIMIT_PROGRAM;
    call.args = {"--kprb", "open_box.kprb", "--kmsh", "open_box.kmsh", "--kres", "open_box.kres"};
    call.dir = c.files.dir;
    call.env = c.files.env;
    call.env.push_back("CALMOR_THREADS=" + std::to_string(threads));
    call.timeout_seconds = kTimeLimit;
    call.one_output = true;
    call.address_space_bytes = address_space;
    return program_run(call);
}

bool example_case(const std::vector<std::string> &env, ExampleCase &c)
{
    c.files.dir = make_temp_dir();
    c.files.env = env;
    const std::string from = std::string(KLS_SOURCE_DIR) + "/examples/radiation/";
    for (const char *name : {"open_box.kmsh", "open_box.kprb", "open_box.kres"})
        c.files.before[name] = read_file_bytes(from + name);
    const ProgramResult one = run_example(c, 1, -1);
    c.after_one = directory_files(c.files.dir);
    const ProgramResult eight = run_example(c, 8, -1);
    c.files.after = directory_files(c.files.dir);
    EXPECT_EQ(0, one.status) << one.out;
    EXPECT_EQ(0, eight.status) << eight.out;
    if (one.status != 0 || eight.status != 0 || c.files.after.count("open_box.kvfm") != 1)
        return false;
    c.stored = c.files.before;
    for (const char *name : {"open_box.kvfm", "open_box.kprb"})
        c.stored[name] = c.files.after.at(name);
    return true;
}

/* The judgement of one limited run of c: true when it passed (exit 0, the files of the
 * run without a limit); a failure where it neither passed nor was refused with the
 * out-of-memory line last and the bundled files, or with the view factors stored, beside
 * the log file begun_log when the run writes one (LOG_WRITE 1). */
bool limited_run_passes(const ExampleCase &c, const ProgramResult &r, int threads,
                        long long bytes, const char *begun_log)
{
    auto files = directory_files(c.files.dir);
    const std::string line = "ERROR: out of memory: cannot allocate ";
    const size_t at = r.out.rfind(line);
    const bool ended = !r.timed_out && r.signal == 0;
    if (ended && r.status == 0 && files == (threads == 1 ? c.after_one : c.files.after))
        return true;
    if (begun_log)
        files.erase(begun_log);
    EXPECT_TRUE(ended && r.status == 1 && at != std::string::npos &&
                r.out.find('\n', at) == r.out.size() - 1 &&
                (files == c.files.before || files == c.stored))
        << threads << " threads, " << bytes / kMiB << " MiB: "
        << (r.timed_out ? "timed out; " : "") << "exit " << r.status << ", signal " << r.signal
        << "; " << r.out.substr(r.out.size() - std::min<size_t>(r.out.size(), 300));
    return false;
}

/* One run of the example under an address-space limit, judged by limited_run_passes. */
bool example_passes(const ExampleCase &c, int threads, long long bytes)
{
    return limited_run_passes(c, run_example(c, threads, bytes), threads, bytes,
                              "open_box.klog");
}

/* The least limit, a multiple of step from floor up, under which the example passes on
 * one thread, found by bisection; 0 where it does not pass at 1 GiB. */
long long least_passing_limit(const ExampleCase &c, long long floor, long long step)
{
    long long lo = floor / step * step, hi = 1024 * kMiB;
    if (!example_passes(c, 1, hi))
        return 0;
    while (hi - lo > step) {
        const long long mid = (lo + hi) / 2 / step * step;
        (example_passes(c, 1, mid) ? hi : lo) = mid;
    }
    return hi;
}

/* On the serial and the OpenMP OpenBLAS: the example prepared on the build and F1, the
 * least limit (a multiple of step) under which it passes on one thread, handed to walk. */
void walk_from_least_limit(long long step,
                           const std::function<void(const BlasBuild &, const ExampleCase &,
                                                    long long f1)> &walk)
{
    for (const BlasBuild &b : {kBlasBuilds[0], kBlasBuilds[2]}) {
        SCOPED_TRACE(b.name);
        if (!build_loaded(b))
            return;
        ExampleCase c;
        ASSERT_TRUE(example_case(blas_env(b), c));
        /* Below the load floor the loader ends the process. */
        const long long floor = load_floor(ADDRESS_SPACE, c.files.env);
        ASSERT_GT(floor, 0);
        const long long f1 = least_passing_limit(c, floor, step);
        ASSERT_GT(f1, 0);
        walk(b, c, f1);
    }
}

} // namespace

/* Each thread a run adds costs a stated amount of address space under a limit and no
 * more: F1, the least limit (in steps of 8 MiB) under which the radiation example passes
 * on one thread, found by bisection, and on eight threads every limit from F1 + 7c to
 * 400 MiB above it, 16 MiB apart, passes.  The C library gave each thread that allocated
 * an arena of its own, 64 MiB of address space (128 while it was aligned): on eight
 * threads the example was refused at limits scattered up to some 450 MiB on the serial
 * OpenBLAS and 490 MiB on the OpenMP one, changing from run to run. */
TEST(CalmorMemoryLimit, EachFurtherThreadCostsItsStatedAmount)
{
    walk_from_least_limit(kFloorStep, [](const BlasBuild &b, const ExampleCase &c, long long f1) {
        const long long from = f1 + 7 * kThreadCost;
        int refused = 0;
        for (long long limit = from; limit <= from + kThreadsSpan; limit += kThreadsStep)
            for (int run = 0; run < kRunsAStep; run++)
                if (!example_passes(c, 8, limit)) {
                    ADD_FAILURE() << "8 threads refused at " << limit / kMiB << " MiB";
                    refused++;
                }
        std::printf("[ limits   ] %s: F1 %lld MiB; on 8 threads from %lld MiB to %lld MiB, "
                    "%d runs a step: %d refused\n",
                    b.name, f1 / kMiB, from / kMiB, (from + kThreadsSpan) / kMiB, kRunsAStep,
                    refused);
    });
}

/* A larger limit never refuses what a smaller one passes, on one thread or on eight:
 * from F1 (found here in steps of 1 MiB) every limit 2 MiB apart up to F1 + 7c + 8 MiB
 * passes.  A thread that started took room that a later array of the run needed, where
 * one that could not start left it: on eight threads the example passed at 58 to 61 MiB
 * and was refused at 62 to 65, 73, 81, 89 and 97, where a further idle worker of the
 * pool or a joined thread's stack kept by the C library had fitted. */
TEST(CalmorMemoryLimit, LargerLimitNeverRefusesWhatASmallerOnePasses)
{
    walk_from_least_limit(kMiB, [](const BlasBuild &b, const ExampleCase &c, long long f1) {
        const long long to = f1 + 7 * kThreadCost + 8 * kMiB;
        int refused = 0;
        for (int threads : {1, 8})
            for (long long limit = f1; limit <= to; limit += 2 * kMiB)
                if (!example_passes(c, threads, limit)) {
                    ADD_FAILURE() << threads << " threads refused at " << limit / kMiB
                                  << " MiB, F1 " << f1 / kMiB << " MiB";
                    refused++;
                }
        std::printf("[ limits   ] %s: F1 %lld MiB; from there to %lld MiB on 1 and 8 "
                    "threads: %d refused\n",
                    b.name, f1 / kMiB, to / kMiB, refused);
    });
}

namespace {

/* The walk of the view-factor workers' row: its span above F1 and its step. */
const long long kWorkersSpan = 80 * kMiB;
const long long kWorkersStep = 4 * kMiB;

/* A closed unit box of six panels of 14 x 14 cells, two triangles a cell (2,352 faces),
 * a patch of each face, HC_RESOLUTION 200, GMRES, its floor held at 600 K and the other
 * panels cooled to 300 K, on a BLAS build: its files as written, and those a run without
 * a limit leaves on one thread and on eight (the view factors computed and stored,
 * VISIBILITY 0, the results). */
/* The box keeps the same three records as the example. */
using WorkerBoxCase = ExampleCase;

ProgramResult run_worker_box(const WorkerBoxCase &c, int threads, LimitKind kind,
                             long long bytes)
{
    restore(c.files);
    ProgramCall call;
    call.program = CALMOR_LIMIT_PROGRAM;
    call.args = {"--kprj", "c"};
    call.dir = c.files.dir;
    call.env = c.files.env;
    call.env.push_back("CALMOR_THREADS=" + std::to_string(threads));
    call.timeout_seconds = kTimeLimit;
    call.one_output = true;
    (kind == ADDRESS_SPACE ? call.address_space_bytes : call.data_bytes) = bytes;
    return program_run(call);
}

bool worker_box(const std::vector<std::string> &env, WorkerBoxCase &c)
{
    KFL_Mesh mesh = closed_box_mesh(14);
    KFL_Problem p = case_problem(mesh);
    radiation_set_up(p, 6, 1e-6, 200); /* one face a patch */
    case_set_temperature(p, 'f', 0, 600.0);
    radiation_set_shell(p, 0, "heater", 50.0, 1.0);
    for (int g = 1; g < 6; g++) {
        case_set_convection(p, 'f', g, 10.0, 300.0);
        radiation_set_shell(p, g, "steel", 15.0, 0.8);
    }
    c.files.dir = make_temp_dir();
    c.files.env = env;
    EXPECT_TRUE(case_write(c.files.dir, "c", mesh, p));
    c.files.before = directory_files(c.files.dir);
    const ProgramResult one = run_worker_box(c, 1, ADDRESS_SPACE, -1);
    c.after_one = directory_files(c.files.dir);
    const ProgramResult eight = run_worker_box(c, 8, ADDRESS_SPACE, -1);
    c.files.after = directory_files(c.files.dir);
    EXPECT_EQ(0, one.status) << one.out;
    EXPECT_EQ(0, eight.status) << eight.out;
    if (one.status != 0 || eight.status != 0 || c.files.after.count("c.kvfm") != 1)
        return false;
    /* The view factors and the results of one worker and of eight are the same bytes. */
    for (const char *name : {"c.kvfm", "c.kres"})
        EXPECT_EQ(c.after_one.at(name), c.files.after.at(name)) << name;
    c.stored = c.files.before;
    for (const char *name : {"c.kvfm", "c.kprb"})
        c.stored[name] = c.files.after.at(name);
    return true;
}

/* One run of the box under the limit: true when it passed (exit 0, the files of the run
 * without a limit); a failure where it neither passed nor was refused with the
 * out-of-memory line last and the files as written, or with the view factors stored. */
bool worker_box_passes(const WorkerBoxCase &c, int threads, LimitKind kind, long long bytes)
{
    return limited_run_passes(c, run_worker_box(c, threads, kind, bytes), threads, bytes,
                              nullptr);
}

/* View-factor workers that do not fit never refuse a run that fewer workers finish, on
 * one BLAS build (kBlasBuilds[b]) under one kind of limit: F1, the least limit (in MiB)
 * under which the closed box of 2,352 patches passes on eight threads twice (found from the
 * least one thread passes at, by bisection), and on eight threads every limit from F1 to
 * 80 MiB above it, 4 MiB apart, passes.  The further workers were weighed by their
 * hemicubes' cells, not by what the allocator maps for them (whole huge pages and the
 * alignment's slack), and one that did not fit refused the whole run: on the serial
 * OpenBLAS under an address-space limit the box passed at 187 MiB and was refused at 14
 * of the 41 limits from there to 267 MiB, 2 MiB apart, and on the OpenMP one under a data
 * limit at 16 of 41 from 262 MiB. */
void workers_never_refuse(int b, LimitKind kind)
{
    const BlasBuild &build = kBlasBuilds[b];
    const char *kind_name = kind == ADDRESS_SPACE ? "address space" : "data";
    SCOPED_TRACE(build.name);
    SCOPED_TRACE(kind_name);
    if (!build_loaded(build))
        return;
    WorkerBoxCase c;
    ASSERT_TRUE(worker_box(blas_env(build), c));
    const long long floor = load_floor(kind, c.files.env);
    ASSERT_GT(floor, 0);
    long long lo = floor / kMiB * kMiB, hi = 1024 * kMiB;
    ASSERT_TRUE(worker_box_passes(c, 1, kind, hi));
    while (hi - lo > kMiB) {
        const long long mid = (lo + hi) / 2 / kMiB * kMiB;
        (worker_box_passes(c, 1, kind, mid) ? hi : lo) = mid;
    }
    /* The least limit eight threads pass at, from there up by the MiB: the phases after
     * the view factors may take up to c a further thread more.  Right at that edge the
     * threads' timing decides a run, so F1 is the least limit that passes twice running;
     * the walk then goes on from the step above it. */
    long long f1 = hi;
    while (f1 <= hi + 7 * kThreadCost && !(worker_box_passes(c, 8, kind, f1) &&
                                             worker_box_passes(c, 8, kind, f1)))
        f1 += kMiB;
    ASSERT_LE(f1, hi + 7 * kThreadCost) << "8 threads never passed above " << hi / kMiB
                                        << " MiB";
    int refused = 0;
    for (long long limit = f1 + kWorkersStep; limit <= f1 + kWorkersSpan;
         limit += kWorkersStep)
        if (!worker_box_passes(c, 8, kind, limit)) {
            ADD_FAILURE() << "8 threads refused at " << limit / kMiB << " MiB, F1 " << f1 / kMiB
                          << " MiB";
            refused++;
        }
    std::printf("[ limits   ] %s, %s: F1 %lld MiB; on 8 threads from there to %lld MiB, every "
                "%lld MiB: %d refused\n",
                build.name, kind_name, f1 / kMiB, (f1 + kWorkersSpan) / kMiB,
                kWorkersStep / kMiB, refused);
}

} // namespace

/* The row of workers_never_refuse on the serial (kBlasBuilds[0]) and the OpenMP
 * (kBlasBuilds[2]) OpenBLAS, under each kind of limit: four tests, so that they run
 * side by side and each keeps within its time limit. */
TEST(CalmorMemoryLimit, WorkersThatDoNotFitNeverRefuseOnTheSerialBlasUnderAnAddressSpaceLimit)
{
    workers_never_refuse(0, ADDRESS_SPACE);
}

TEST(CalmorMemoryLimit, WorkersThatDoNotFitNeverRefuseOnTheSerialBlasUnderADataLimit)
{
    workers_never_refuse(0, DATA);
}

TEST(CalmorMemoryLimit, WorkersThatDoNotFitNeverRefuseOnTheOpenMpBlasUnderAnAddressSpaceLimit)
{
    workers_never_refuse(2, ADDRESS_SPACE);
}

TEST(CalmorMemoryLimit, WorkersThatDoNotFitNeverRefuseOnTheOpenMpBlasUnderADataLimit)
{
    workers_never_refuse(2, DATA);
}
