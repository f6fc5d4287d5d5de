/*
 * bench_support.h -- what the benchmarks share: standard output silenced while an
 * operation runs, wall-clock seconds since a start, processor seconds and peak resident
 * memory from a resource usage record, and the unit-cube conduction case (T = 0 at
 * x = 0, T = 1 at x = 1, conductivity 1) several benchmarks time, and the worker count
 * from CALMOR_THREADS as a program's entry sets it.  Header-only; it uses the case
 * builders of the tests (tests/support on the include path).
 */
#ifndef KLS_BENCH_SUPPORT_H
#define KLS_BENCH_SUPPORT_H

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include <string>

#include "calmor_case_builders.h"
#include "kfl_thread_count.h"

/* Standard output goes to /dev/null while one of these lives. */
struct QuietOutput {
    int saved;
    QuietOutput()
    {
        fflush(stdout);
        saved = dup(1);
        const int null_fd = open("/dev/null", O_WRONLY);
        dup2(null_fd, 1);
        close(null_fd);
    }
    ~QuietOutput()
    {
        fflush(stdout);
        dup2(saved, 1);
        close(saved);
    }
    QuietOutput(const QuietOutput &) = delete;
    QuietOutput &operator=(const QuietOutput &) = delete;
};

inline double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

/* User plus system processor seconds of a resource usage record. */
inline double usage_cpu_seconds(const struct rusage &usage)
{
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

/* Peak resident memory of a resource usage record in MB (Linux counts it in KB). */
inline double usage_peak_mb(const struct rusage &usage)
{
    return usage.ru_maxrss / 1024.0;
}

/* The worker pool's count from CALMOR_THREADS (the CPUs of the process when unset), set
 * once at the start of a benchmark program as the programs' entries set it; a value that
 * is no count gives one worker. */
inline void bench_set_threads()
{
    std::string fault;
    const int threads = kfl_thread_count(fault);
    kgl_thread_pool_set_threads(threads > 0 ? threads : 1);
}

/* Google Benchmark's own main, after the worker count is set as a program's entry sets
 * it: BENCHMARK_MAIN() with bench_set_threads() first. */
#define BENCH_MAIN_WITH_THREADS()                                                           \
    int main(int argc, char **argv)                                                         \
    {                                                                                       \
        bench_set_threads();                                                                \
        benchmark::Initialize(&argc, argv);                                                 \
        if (benchmark::ReportUnrecognizedArguments(argc, argv))                             \
            return 1;                                                                       \
        benchmark::RunSpecifiedBenchmarks();                                                \
        return 0;                                                                           \
    }

/* The unit cube of n x n x n cells of six tetrahedra, conductivity 1, 0 K on its
 * x = 0 side and 1 K on its x = 1 side: the exact field is T = x.  The problem is
 * built for the mesh as it is stored in mesh. */
inline void bench_unit_cube_case(int n, KFL_Mesh &mesh, KFL_Problem &problem)
{
    const CaseMesh shape = case_slab(n, n, n, 1.0, 1.0, 1.0);
    mesh = case_build_mesh(shape);
    problem = case_problem(mesh);
    case_set_solid(problem, 'b', 0, 1.0);
    case_set_temperature(problem, 'f', 0, 0.0);
    case_set_temperature(problem, 'f', 1, 1.0);
}

/* A stiffened shell: a flat square of side 1 m in the plane z = 0 of cells x cells
 * square cells, two triangles each, in the face group "shell" (2 mm thick, k 50,
 * convection h 10 W/(m2 K) to 300 K); line stiffeners along x on the node rows
 * 10, 30, ... below cells - 9 (8 rows at 160 cells) in the line group "stiffeners"
 * (area 1e-4 m2, k 400); the nodes of the x = 0 edge as points of the group "edge",
 * held at 400 K.  Conjugate gradient to cval. */
inline void bench_stiffened_shell_case(int cells, double cval, KFL_Mesh &mesh,
                                       KFL_Problem &problem)
{
    CaseMesh c;
    const int side = cells + 1;
    auto id = [side](int i, int j) { return i + side * j; };
    for (int j = 0; j <= cells; j++)
        for (int i = 0; i <= cells; i++)
            c.xyz.insert(c.xyz.end(), {(double)i / cells, (double)j / cells, 0.0});
    CaseGroup shell{"shell", {}, 0.002};
    for (int j = 0; j < cells; j++)
        for (int i = 0; i < cells; i++) {
            const int a = id(i, j), b = id(i + 1, j), d = id(i, j + 1), e = id(i + 1, j + 1);
            const int tri[2][3] = {{a, b, e}, {a, e, d}};
            for (const auto &t : tri) {
                shell.members.push_back((int)c.faces.size() / 3);
                c.faces.insert(c.faces.end(), t, t + 3);
            }
        }
    c.face_groups.push_back(shell);
    CaseGroup stiffeners{"stiffeners", {}, 1e-4};
    for (int j = 10; j < cells - 9; j += 20)
        for (int i = 0; i < cells; i++) {
            stiffeners.members.push_back((int)c.lines.size() / 2);
            c.lines.insert(c.lines.end(), {id(i, j), id(i + 1, j)});
        }
    c.line_groups.push_back(stiffeners);
    CaseGroup edge{"edge", {}, 0.0};
    for (int j = 0; j <= cells; j++) {
        edge.members.push_back((int)c.points.size());
        c.points.push_back(id(0, j));
    }
    c.point_groups.push_back(edge);
    mesh = case_build_mesh(c);
    problem = case_problem(mesh);
    case_set_solid(problem, 'f', 0, 50.0);
    case_set_convection(problem, 'f', 0, 10.0, 300.0);
    case_set_solid(problem, 'l', 0, 400.0);
    case_set_temperature(problem, 'p', 0, 400.0);
    kfl_problem_set_matrix_solver(problem, 1);
    kfl_problem_set_nouter(problem, 100000);
    kfl_problem_set_cval(problem, cval);
    kfl_problem_set_ofreq_solver(problem, 1000000);
}

#endif
