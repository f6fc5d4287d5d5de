/*
 * bench_calmor.cpp -- steady conduction in unit cubes of n x n x n cells of six
 * tetrahedra (conductivity 1, 0 K at x = 0 and 1 K at x = 1, exact field T = x),
 * solved by conjugate gradient, or with --direct by the sparse direct solve
 * (MATRIX_SOLVER 2).  Per size one line: nodes, tetrahedra, the phases of an
 * in-process run (read and set-up, assembly, linear solve, flux recovery, results
 * write), then the whole calmor program as a child process (wall time, processor time,
 * peak memory), its iterations and the largest nodal error against T = x.
 * Usage: bench_calmor [--direct] [--shell] [--keep DIR] [CVAL] [n ...]; defaults 1e-9 and
 * 21 46 76 99 (about 10^4, 10^5, 4.6 10^5 and 10^6 nodes).  With --shell each n is the
 * cell count along a side of the stiffened shell of bench_support.h instead (default
 * 160), which has no exact field (its error column is left out).  With --keep each
 * size's case stays in DIR/cube<n> or DIR/shell<n> (input, results and console text,
 * files named cube.*) for comparing builds and for profiling calmor on it.  Run by hand
 * on a Release build.
 */
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "bench_support.h"
#include "calmor_initialize.h"
#include "calmor_results.h"
#include "calmor_solve.h"
#include "kfl_log.h"
#include "kfl_results.h"
#include "kfl_solver.h"
#include "kgl_timer.h"

namespace {

/* Processor time in microseconds: with it the solver's whole-second phase fields hold
 * milliseconds. */
long long microsecond_clock()
{
    struct timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return (long long)t.tv_sec * 1000000LL + t.tv_nsec / 1000;
}

void write_case(const std::string &dir, bool shell, int n, double cval, int matrix_solver)
{
    KFL_Mesh mesh;
    KFL_Problem p;
    if (shell)
        bench_stiffened_shell_case(n, cval, mesh, p);
    else
        bench_unit_cube_case(n, mesh, p);
    kfl_problem_set_matrix_solver(p, matrix_solver);
    kfl_problem_set_nouter(p, 100000);
    kfl_problem_set_cval(p, cval);
    kfl_problem_set_ofreq_solver(p, 1000000);
    case_write(dir, "cube", mesh, p);
}

struct Phases {
    double read, assembly, solve, recovery, write;
};

Phases run_in_process(const std::string &dir)
{
    Phases ph{};
    KFL_Solver solver;
    kfl_problem_set_file_name(solver.problem, dir + "/cube.kprb");
    solver.mesh.file_name = dir + "/cube.kmsh";
    solver.results_file = dir + "/cube.kres";
    QuietOutput quiet;
    auto t = std::chrono::steady_clock::now();
    if (!kfl_solver_initialize(solver))
        return ph;
    ph.read = seconds_since(t);
    kgl_timer_set_clock(microsecond_clock);
    kfl_solver_solve(solver, 0);
    kgl_timer_set_clock(nullptr);
    ph.assembly = solver.assembly_time / 1000.0;
    ph.solve = solver.computation_time / 1000.0;
    ph.recovery = solver.recovery_time / 1000.0;
    t = std::chrono::steady_clock::now();
    kfl_solver_write_results(solver, 0);
    ph.write = seconds_since(t);
    return ph;
}

struct ChildRun {
    double wall = 0.0, cpu = 0.0, peak_mb = 0.0;
    int iterations = 0;
    int exit_code = -1;
};

ChildRun run_program(const std::string &dir)
{
    ChildRun r;
    const std::string out = dir + "/calmor.out";
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0)
            _exit(127);
        const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 1);
        execl(CALMOR_PROGRAM, CALMOR_PROGRAM, "--kprj", "cube", (char *)nullptr);
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    r.wall = seconds_since(start);
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.cpu = usage_cpu_seconds(usage);
    r.peak_mb = usage_peak_mb(usage);
    const std::string text = case_read_text(out);
    const size_t at = text.rfind("iteration: [");
    if (at != std::string::npos)
        r.iterations = atoi(text.c_str() + at + 12);
    return r;
}

double largest_error(const std::string &dir)
{
    KFL_Results results;
    KFL_Mesh mesh;
    if (kfl_results_read(results, dir + "/cube.kres") != 1 ||
        kfl_mesh_read(mesh, dir + "/cube.kmsh") != 0)
        return NAN;
    const KGL_Vector t = kfl_results_get_values(results, 1);
    double worst = 0.0;
    for (int i = 0; i < t.count; i++)
        worst = std::max(worst, std::fabs(t[i] - mesh.nodes(i, 0)));
    return worst;
}

/* A fresh directory for one size; removed with its files by remove_case. */
std::string make_case_dir()
{
    char name[] = "/tmp/bench_calmor_XXXXXX";
    return mkdtemp(name) != nullptr ? name : "/tmp";
}

void remove_case(const std::string &dir)
{
    for (const char *f : {"cube.kmsh", "cube.kprb", "cube.kres", "calmor.out"})
        std::remove((dir + "/" + f).c_str());
    rmdir(dir.c_str());
}

} // namespace

int main(int argc, char **argv)
{
    double cval = 1e-9;
    int matrix_solver = 1;
    std::vector<int> sizes;
    std::string keep;
    bool shell = false;
    int first = 1;
    bench_set_threads();
    if (argc > first && std::string(argv[first]) == "--direct") {
        matrix_solver = 2;
        first++;
    }
    if (argc > first && std::string(argv[first]) == "--shell") {
        shell = true;
        first++;
    }
    if (argc > first + 1 && std::string(argv[first]) == "--keep") {
        keep = argv[first + 1];
        first += 2;
    }
    if (argc > first)
        cval = atof(argv[first]);
    for (int i = first + 1; i < argc; i++)
        sizes.push_back(atoi(argv[i]));
    if (sizes.empty() && shell)
        sizes = {160};
    else if (sizes.empty())
        sizes = {21, 46, 76, 99};
    kfl_log_set_output(kfl_log_global(), KFL_OUTPUT_SCREEN);
    printf("%-6s %9s %9s | %7s %7s %7s %7s %7s | %7s %7s %8s %6s %9s  (CVAL %g, MATRIX_SOLVER %d)\n", "cells",
           "nodes", "tets", "read", "assem", "solve", "recov", "write", "wall", "cpu",
           "peak MB", "iter", "max err", cval, matrix_solver);
    for (int n : sizes) {
        std::string dir = make_case_dir();
        if (!keep.empty()) {
            rmdir(dir.c_str());
            dir = keep + (shell ? "/shell" : "/cube") + std::to_string(n);
            mkdir(keep.c_str(), 0755);
            mkdir(dir.c_str(), 0755);
        }
        write_case(dir, shell, n, cval, matrix_solver);
        const Phases ph = run_in_process(dir);
        /* The program starts from the same files: a fresh empty results record. */
        kfl_results_write(KFL_Results(), dir + "/cube.kres");
        const ChildRun child = run_program(dir);
        const double err = shell ? NAN : largest_error(dir);
        const int nodes = shell ? (n + 1) * (n + 1) : (n + 1) * (n + 1) * (n + 1);
        const int elements = shell ? 2 * n * n : 6 * n * n * n;
        printf("%-6d %9d %9d | %7.2f %7.2f %7.2f %7.2f %7.2f | %7.2f %7.2f %8.1f %6d %9.2e%s\n", n,
               nodes, elements, ph.read, ph.assembly, ph.solve, ph.recovery, ph.write,
               child.wall, child.cpu, child.peak_mb, child.iterations, err,
               child.exit_code == 0 ? "" : "  (calmor failed)");
        fflush(stdout);
        if (keep.empty())
            remove_case(dir);
    }
    return 0;
}
