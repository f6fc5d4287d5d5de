/*
 * bench_radiation.cpp -- whole radiation runs of the solver, phase by phase: two
 * parallel unit squares one apart (the lower held at 1000 K, the upper free, black,
 * convecting to 300 K; one patch per face), an open box enclosure with a heated and a
 * cooler plate, and the closed unit box of bench_viewfactor (12 n^2 faces, one patch
 * per face; the floor held at 1000 K and black, the five other sides free, emissivity
 * 0.8, convecting to 300 K, each patch balancing what it sees), whose patch system is
 * nearly full, once with GMRES and once with the direct solve (MATRIX_SOLVER 2).  Each
 * case runs twice in a child process of its own (so that its peak
 * memory is its own): the first run computes and stores the view factors, the second
 * loads them.  Prints per run the wall-clock seconds of the initialisation (view
 * factors included), the radiation iteration, the conduction solve and the results
 * file, the processor seconds of the whole run, the radiation passes and the peak
 * resident memory.
 * The view factors run on CALMOR_THREADS threads (every CPU of the process when unset).
 * Usage: bench_radiation [plates-cells-x plates-cells-y [box-cells [resolution [keep
 * [closed-box-cells]]]]] (defaults 60 30 27 200 - 24: 7,200, 10,206 and 6,912 faces;
 * closed-box-cells 0 leaves the closed box out).  With keep, a directory ("-" for
 * none), each case's files stay in keep/<case> (no space in the name) for runs of the
 * program itself.
 */
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "bench_support.h"
#include "calmor_command_line.h"
#include "calmor_initialize.h"
#include "calmor_radiation.h"
#include "calmor_radiation_builders.h"
#include "calmor_results.h"
#include "calmor_solve.h"
#include "kfl_solver.h"
#include "kfl_viewfactor_builders.h"

namespace {

struct Phases {
    double init = 0, radiation = 0, conduction = 0, write = 0;
    int passes = 0;
    double cpu = 0;  /* processor seconds of the whole run */
    long peak_kb = 0;
    bool ok = false;
};

/* Rows of the radiation table in the run's output. */
int count_passes(const std::string &out)
{
    int passes = 0;
    size_t at = 0;
    while ((at = out.find(" of ", at)) != std::string::npos) {
        if (at >= 6 && out.compare(at - 6, 2, " |") == 0)
            passes++;
        at += 4;
    }
    return passes;
}

/* One run of the case dir/stem in this process, output into dir/run.out. */
Phases run_phases(const std::string &dir, const std::string &stem)
{
    Phases ph;
    fflush(stdout);
    const std::string out_path = dir + "/run.out";
    if (freopen(out_path.c_str(), "w", stdout) == nullptr)
        return ph;
    KFL_Solver solver;
    const std::string base = dir + "/" + stem;
    const std::string args[] = {"calmor", "--kprb", base + ".kprb", "--kmsh", base + ".kmsh",
                                "--kres", base + ".kres"};
    const char *argv[7];
    for (int i = 0; i < 7; i++)
        argv[i] = args[i].c_str();
    if (!calmor_parse_command_line(solver, 7, argv))
        return ph;
    auto t = std::chrono::steady_clock::now();
    if (!kfl_solver_initialize(solver))
        return ph;
    ph.init = seconds_since(t);
    t = std::chrono::steady_clock::now();
    if (!kfl_solver_solve_radiation(solver))
        return ph;
    ph.radiation = seconds_since(t);
    t = std::chrono::steady_clock::now();
    kfl_solver_solve(solver, 0);
    ph.conduction = seconds_since(t);
    t = std::chrono::steady_clock::now();
    kfl_solver_write_results(solver, 0);
    ph.write = seconds_since(t);
    fflush(stdout);
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    ph.peak_kb = usage.ru_maxrss;
    ph.cpu = usage_cpu_seconds(usage);
    std::ifstream in(out_path);
    std::stringstream text;
    text << in.rdbuf();
    ph.passes = count_passes(text.str());
    ph.ok = true;
    return ph;
}

/* run_phases in a child process; the numbers come back through a file. */
Phases run_child(const std::string &dir, const std::string &stem)
{
    const std::string numbers = dir + "/phases.txt";
    fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        const Phases ph = run_phases(dir, stem);
        FILE *f = std::fopen(numbers.c_str(), "w");
        if (f != nullptr) {
            std::fprintf(f, "%d %.6f %.6f %.6f %.6f %d %ld %.6f\n", ph.ok ? 1 : 0, ph.init,
                         ph.radiation, ph.conduction, ph.write, ph.passes, ph.peak_kb, ph.cpu);
            std::fclose(f);
        }
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    Phases ph;
    int ok = 0;
    FILE *f = std::fopen(numbers.c_str(), "r");
    if (f != nullptr) {
        if (std::fscanf(f, "%d %lf %lf %lf %lf %d %ld %lf", &ok, &ph.init, &ph.radiation,
                        &ph.conduction, &ph.write, &ph.passes, &ph.peak_kb, &ph.cpu) == 8)
            ph.ok = ok == 1;
        std::fclose(f);
    }
    return ph;
}

void report(const char *name, int faces, const char *run, const Phases &ph)
{
    if (!ph.ok) {
        std::printf("%-10s %6d faces  %-6s  FAILED\n", name, faces, run);
        return;
    }
    std::printf("%-10s %6d faces  %-6s  init %7.2f s  radiation %7.2f s (%2d passes)  "
                "conduction %6.2f s  results %5.2f s  total %7.2f s  (processor %7.2f s)  "
                "peak %7.1f MB\n",
                name, faces, run, ph.init, ph.radiation, ph.passes, ph.conduction, ph.write,
                ph.init + ph.radiation + ph.conduction + ph.write, ph.cpu, ph.peak_kb / 1024.0);
    std::fflush(stdout);
}

/* A fresh directory under the system's temporary directory. */
std::string temp_dir()
{
    const char *base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/bench_radiation_XXXXXX";
    if (mkdtemp(&pattern[0]) == nullptr)
        return "/tmp";
    return pattern;
}

void run_case(const char *name, KFL_Mesh &mesh, KFL_Problem &problem, const char *keep)
{
    std::string dir = temp_dir();
    if (keep != nullptr) {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
        std::string folder = name;
        for (char &c : folder)
            c = c == ' ' ? '_' : c;
        dir = std::string(keep) + "/" + folder;
        std::filesystem::create_directories(dir, ignored);
    }
    KFL_Results results;
    kfl_results_set_computed_variable(results, 1, true);
    kfl_results_set_computed_variable(results, 8, true);
    if (!case_write(dir, "case", mesh, problem, results)) {
        std::printf("%s: case files could not be written\n", name);
        return;
    }
    report(name, mesh.faces_all.rows, "first", run_child(dir, "case"));
    report(name, mesh.faces_all.rows, "second", run_child(dir, "case"));
    if (keep != nullptr)
        return;
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

/* The closed unit box of bench_viewfactor, n x n cells per side, normals inward: six
 * face groups of their own nodes, the floor (z = 0) first; shells 5 mm thick. */
KFL_Mesh closed_box(int n)
{
    KFL_Mesh mesh = plates_mesh({{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, n, n},
                                 {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}, n, n},
                                 {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, n, n},
                                 {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}, n, n},
                                 {{0, 0, 0}, {0, 1, 0}, {0, 0, 1}, n, n},
                                 {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}, n, n}});
    for (int g = 0; g < mesh.faces_thickness.count; g++)
        mesh.faces_thickness[g] = 0.005;
    return mesh;
}

} // namespace

int main(int argc, char **argv)
{
    const int nx = argc > 1 ? std::atoi(argv[1]) : 60;
    const int ny = argc > 2 ? std::atoi(argv[2]) : 30;
    const int box = argc > 3 ? std::atoi(argv[3]) : 27;
    const int resolution = argc > 4 ? std::atoi(argv[4]) : 200;
    const char *keep = argc > 5 && std::string(argv[5]) != "-" ? argv[5] : nullptr;
    const int closed = argc > 6 ? std::atoi(argv[6]) : 24;
    bench_set_threads();

    {
        KFL_Mesh mesh = case_build_mesh(radiation_parallel_plates(nx, ny));
        KFL_Problem p = case_problem(mesh);
        radiation_set_up(p, 2, 1e-9, resolution); /* one patch per face */
        case_set_temperature(p, 'f', 0, 1000.0);
        case_set_convection(p, 'f', 1, 10.0, 300.0);
        radiation_set_shell(p, 0, "black", 15.0, 1.0);
        radiation_set_shell(p, 1, "black", 15.0, 1.0);
        run_case("plates", mesh, p, keep);
    }
    {
        KFL_Mesh mesh = case_build_mesh(radiation_open_box(box));
        const double cell = 1.0 / box;
        KFL_Problem p = radiation_open_box_problem(mesh, 2.0 * cell * cell, resolution);
        run_case("open box", mesh, p, keep);
    }
    for (int matrix_solver : {0, 2}) {
        if (closed <= 0)
            break;
        KFL_Mesh mesh = closed_box(closed);
        KFL_Problem p = case_problem(mesh);
        radiation_set_up(p, mesh.face_groups.rows, 1e-9, resolution); /* one patch per face */
        kfl_problem_set_matrix_solver(p, matrix_solver);
        case_set_temperature(p, 'f', 0, 1000.0);
        radiation_set_shell(p, 0, "black", 15.0, 1.0);
        for (int g = 1; g < mesh.face_groups.rows; g++) {
            case_set_convection(p, 'f', g, 10.0, 300.0);
            radiation_set_shell(p, g, "steel", 15.0, 0.8);
        }
        run_case(matrix_solver == 2 ? "closed box LU" : "closed box GMRES", mesh, p, keep);
    }
    return 0;
}
