/*
 * bench_calmor.cpp -- steady conduction in unit cubes of n x n x n cells of six
 * tetrahedra (conductivity 1, 0 K at x = 0 and 1 K at x = 1, exact field T = x),
 * solved by conjugate gradient, or with --direct by the sparse direct solve
 * (MATRIX_SOLVER 2).  Per size one line: nodes, tetrahedra, the phases of an
 * in-process run (read and set-up, assembly, linear solve, flux recovery, results
 * write), then the whole calmor program as a child process (wall time, processor time,
 * peak memory), its iterations and the largest nodal error against T = x.
 * Usage: bench_calmor [--direct] [--shell | --lattice | --plate] [--program]
 * [--against DIR] [--keep DIR] [CVAL] [n ...]; defaults 1e-9 and 21 46 76 99 (about 10^4,
 * 10^5, 4.6 10^5 and 10^6 nodes).  With --shell each n is the cell count along a side of
 * the stiffened shell of bench_support.h instead (default 160); with --lattice the beads
 * along x and y of the lattice of beads below (n + n / 5 along z; default 10, 1,018,240
 * nodes; 16 gives 4,149,888); with --plate the cells along a side of the insulated plate
 * below (default 400, 964,806 nodes).  These have no exact field: their error column is
 * the largest nodal difference to the results of the same case kept by an earlier run in
 * DIR (--against DIR, e.g. a --direct run), else left out.  With --program only the
 * calmor program runs (no in-process phases, for the large cases).  With --keep each
 * size's case stays in DIR/<case><n> (input, results and console text, files named
 * cube.*) for comparing builds and for profiling calmor on it.  Run by hand on a Release
 * build.
 *
 * The lattice of beads: copper beads (k 400, one body group) of 8^3 cells of 5 mm, each
 * joined to its neighbours along x, y and z by a neck of 1 x 1 cell and 12 cells long at
 * the middle of their faces; the x = 0 sides of the first column of beads held at 400 K,
 * the far x sides of the last column cooled by h 50 W/(m2 K) to 300 K.  Long weak links
 * through a solid that is one group: the error check's pieces must follow them.
 * The insulated plate: 4 x 4 m of n x n cells (10 mm at 400) by 5 cells of 2.5 mm, copper
 * (k 400) with its middle cell layer of k 0.04 but for a copper hole of 2 x 2 cells at its
 * centre; z = 0 takes 1e3 W/m2, z = top is cooled by h 50 to 300 K, x = 0 is held at
 * 300 K, ATEMP 300.  Flat cells and a layer that nearly parts two sheets.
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

enum class Shape { CUBE, SHELL, LATTICE, PLATE };

/* Cells of a box grid, each empty (-1) or of a body group; node coordinates along each
 * axis. */
struct Voxels {
    std::vector<double> x, y, z; /* cells + 1 each */
    std::vector<signed char> group;
    int nx() const { return (int)x.size() - 1; }
    int ny() const { return (int)y.size() - 1; }
    int nz() const { return (int)z.size() - 1; }
    size_t cell(int i, int j, int k) const
    {
        return (size_t)i + (size_t)nx() * ((size_t)j + (size_t)ny() * (size_t)k);
    }
};

/* A side of a cell: axis 0, 1 or 2 and high (1) or low (0). */
struct CellSide {
    int axis, high;
};

/* The corners (bit 1 x, 2 y, 4 z) of the two triangles of a cell's side, split by the
 * diagonal through corner 0 or 7 as the six tetrahedra around the main diagonal are. */
const int *side_triangles(CellSide s)
{
    static const int tri[3][2][6] = {{{0, 2, 6, 0, 4, 6}, {1, 3, 7, 1, 5, 7}},
                                     {{0, 1, 5, 0, 4, 5}, {2, 3, 7, 2, 6, 7}},
                                     {{0, 1, 3, 0, 2, 3}, {4, 5, 7, 4, 6, 7}}};
    return tri[s.axis][s.high];
}

/* The mesh of the non-empty cells, six tetrahedra each (case_slab's), body groups named
 * by names, and a face group per entry of sides: the given side of every non-empty cell
 * on the grid's boundary there.  Only corners of cells are nodes, numbered in grid
 * order. */
CaseMesh voxel_mesh(const Voxels &v, const std::vector<std::string> &names,
                    const std::vector<std::pair<std::string, CellSide>> &sides)
{
    const int nx = v.nx(), ny = v.ny(), nz = v.nz();
    const auto corner = [&](int i, int j, int k) {
        return (size_t)i + (size_t)(nx + 1) * ((size_t)j + (size_t)(ny + 1) * (size_t)k);
    };
    std::vector<int> id(corner(nx, ny, nz) + 1, -1);
    for (int k = 0; k < nz; k++)
        for (int j = 0; j < ny; j++)
            for (int i = 0; i < nx; i++)
                if (v.group[v.cell(i, j, k)] >= 0)
                    for (int b = 0; b < 8; b++)
                        id[corner(i + (b & 1), j + (b >> 1 & 1), k + (b >> 2 & 1))] = 0;
    CaseMesh c;
    int nodes = 0;
    for (int k = 0; k <= nz; k++)
        for (int j = 0; j <= ny; j++)
            for (int i = 0; i <= nx; i++)
                if (id[corner(i, j, k)] == 0) {
                    id[corner(i, j, k)] = nodes++;
                    c.xyz.insert(c.xyz.end(), {v.x[(size_t)i], v.y[(size_t)j], v.z[(size_t)k]});
                } else {
                    id[corner(i, j, k)] = -1;
                }
    static const int kTets[6][4] = {{0, 1, 3, 7}, {0, 1, 5, 7}, {0, 2, 3, 7},
                                    {0, 2, 6, 7}, {0, 4, 5, 7}, {0, 4, 6, 7}};
    for (const std::string &name : names)
        c.body_groups.push_back(CaseGroup{name, {}, 0.0});
    for (const auto &s : sides)
        c.face_groups.push_back(CaseGroup{s.first, {}, 0.0});
    const int last[3] = {nx - 1, ny - 1, nz - 1};
    for (int k = 0; k < nz; k++)
        for (int j = 0; j < ny; j++)
            for (int i = 0; i < nx; i++) {
                const int g = v.group[v.cell(i, j, k)];
                if (g < 0)
                    continue;
                int at[8];
                for (int b = 0; b < 8; b++)
                    at[b] = id[corner(i + (b & 1), j + (b >> 1 & 1), k + (b >> 2 & 1))];
                for (const auto &t : kTets) {
                    c.body_groups[(size_t)g].members.push_back((int)c.bodies.size() / 4);
                    for (int q = 0; q < 4; q++)
                        c.bodies.push_back(at[t[q]]);
                }
                const int ijk[3] = {i, j, k};
                for (size_t f = 0; f < sides.size(); f++) {
                    const CellSide s = sides[f].second;
                    if (ijk[s.axis] != (s.high ? last[s.axis] : 0))
                        continue;
                    const int *tri = side_triangles(s);
                    for (int t = 0; t < 2; t++) {
                        c.face_groups[f].members.push_back((int)c.faces.size() / 3);
                        for (int q = 0; q < 3; q++)
                            c.faces.push_back(at[tri[3 * t + q]]);
                    }
                }
            }
    return c;
}

/* Node coordinates of cells of size h from 0. */
std::vector<double> even_axis(int cells, double h)
{
    std::vector<double> a((size_t)cells + 1);
    for (int i = 0; i <= cells; i++)
        a[(size_t)i] = h * i;
    return a;
}

/* The lattice of beads (file comment), beads x beads x (beads + beads / 5). */
void lattice_case(int beads, KFL_Mesh &mesh, KFL_Problem &p)
{
    const int bead = 8, neck = 12, period = bead + neck, middle = bead / 2;
    const int count[3] = {beads, beads, beads + beads / 5};
    Voxels v;
    std::vector<double> *axes[3] = {&v.x, &v.y, &v.z};
    for (int a = 0; a < 3; a++)
        *axes[a] = even_axis(count[a] * period - neck, 0.005);
    v.group.assign(v.cell(v.nx() - 1, v.ny() - 1, v.nz() - 1) + 1, -1);
    /* Per axis: the cell's place in its period; in a bead, or on a neck's line. */
    const auto in_bead = [&](int c) { return c % period < bead; };
    const auto on_line = [&](int c) { return c % period == middle; };
    for (int k = 0; k < v.nz(); k++)
        for (int j = 0; j < v.ny(); j++)
            for (int i = 0; i < v.nx(); i++) {
                const bool b[3] = {in_bead(i), in_bead(j), in_bead(k)};
                const bool l[3] = {on_line(i), on_line(j), on_line(k)};
                const bool solid = (b[0] && b[1] && b[2]) || (l[1] && l[2] && b[1] && b[2]) ||
                                   (l[0] && l[2] && b[0] && b[2]) || (l[0] && l[1] && b[0] && b[1]);
                if (solid)
                    v.group[v.cell(i, j, k)] = 0;
            }
    const CaseMesh c = voxel_mesh(v, {"copper"}, {{"first", {0, 0}}, {"last", {0, 1}}});
    mesh = case_build_mesh(c);
    p = case_problem(mesh);
    case_set_solid(p, 'b', 0, 400.0);
    case_set_temperature(p, 'f', 0, 400.0);
    case_set_convection(p, 'f', 1, 50.0, 300.0);
}

/* The insulated plate (file comment) of n x n cells. */
void plate_case(int n, KFL_Mesh &mesh, KFL_Problem &p)
{
    const int layers = 5, insulated = 2;
    Voxels v;
    v.x = even_axis(n, 4.0 / n);
    v.y = even_axis(n, 4.0 / n);
    v.z = even_axis(layers, 0.0025);
    v.group.assign(v.cell(n - 1, n - 1, layers - 1) + 1, 0);
    for (int j = 0; j < n; j++)
        for (int i = 0; i < n; i++) {
            const bool hole = (i == n / 2 - 1 || i == n / 2) && (j == n / 2 - 1 || j == n / 2);
            if (!hole)
                v.group[v.cell(i, j, insulated)] = 1;
        }
    const CaseMesh c = voxel_mesh(
        v, {"copper", "insulation"}, {{"bottom", {2, 0}}, {"top", {2, 1}}, {"held", {0, 0}}});
    mesh = case_build_mesh(c);
    p = case_problem(mesh);
    case_set_solid(p, 'b', 0, 400.0);
    case_set_solid(p, 'b', 1, 0.04);
    case_set_heat_flux(p, 'f', 0, 1e3);
    case_set_convection(p, 'f', 1, 50.0, 300.0);
    case_set_temperature(p, 'f', 2, 300.0);
    p.atemp = 300.0;
}

const char *shape_name(Shape shape)
{
    switch (shape) {
    case Shape::SHELL: return "shell";
    case Shape::LATTICE: return "lattice";
    case Shape::PLATE: return "plate";
    default: return "cube";
    }
}

void write_case(const std::string &dir, Shape shape, int n, double cval, int matrix_solver)
{
    KFL_Mesh mesh;
    KFL_Problem p;
    if (shape == Shape::SHELL)
        bench_stiffened_shell_case(n, cval, mesh, p);
    else if (shape == Shape::LATTICE)
        lattice_case(n, mesh, p);
    else if (shape == Shape::PLATE)
        plate_case(n, mesh, p);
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

/* The largest nodal difference of the temperatures in dir/cube.kres to those in
 * reference/cube.kres; NaN where either is missing or they differ in length. */
double largest_difference(const std::string &dir, const std::string &reference)
{
    KFL_Results a, b;
    if (kfl_results_read(a, dir + "/cube.kres") != 1 ||
        kfl_results_read(b, reference + "/cube.kres") != 1)
        return NAN;
    const KGL_Vector t = kfl_results_get_values(a, 1), u = kfl_results_get_values(b, 1);
    if (t.count != u.count || t.count == 0)
        return NAN;
    double worst = 0.0;
    for (int i = 0; i < t.count; i++)
        worst = std::max(worst, std::fabs(t[i] - u[i]));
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
    std::string keep, against;
    Shape shape = Shape::CUBE;
    bool phases = true;
    int first = 1;
    bench_set_threads();
    for (; argc > first && std::string(argv[first]).compare(0, 2, "--") == 0; first++) {
        const std::string option = argv[first];
        if (option == "--direct")
            matrix_solver = 2;
        else if (option == "--shell")
            shape = Shape::SHELL;
        else if (option == "--lattice")
            shape = Shape::LATTICE;
        else if (option == "--plate")
            shape = Shape::PLATE;
        else if (option == "--program")
            phases = false;
        else if (option == "--keep" && argc > first + 1)
            keep = argv[++first];
        else if (option == "--against" && argc > first + 1)
            against = argv[++first];
        else {
            fprintf(stderr, "bench_calmor: unknown option %s\n", option.c_str());
            return 1;
        }
    }
    if (argc > first)
        cval = atof(argv[first]);
    for (int i = first + 1; i < argc; i++)
        sizes.push_back(atoi(argv[i]));
    if (sizes.empty())
        sizes = shape == Shape::SHELL     ? std::vector<int>{160}
                : shape == Shape::LATTICE ? std::vector<int>{10}
                : shape == Shape::PLATE   ? std::vector<int>{400}
                                          : std::vector<int>{21, 46, 76, 99};
    kfl_log_set_output(kfl_log_global(), KFL_OUTPUT_SCREEN);
    printf("%-6s %9s %9s | %7s %7s %7s %7s %7s | %7s %7s %8s %6s %9s  (CVAL %g, MATRIX_SOLVER %d)\n", "cells",
           "nodes", "tets", "read", "assem", "solve", "recov", "write", "wall", "cpu",
           "peak MB", "iter", "max err", cval, matrix_solver);
    for (int n : sizes) {
        std::string dir = make_case_dir();
        if (!keep.empty()) {
            rmdir(dir.c_str());
            dir = keep + "/" + shape_name(shape) + std::to_string(n);
            mkdir(keep.c_str(), 0755);
            mkdir(dir.c_str(), 0755);
        }
        write_case(dir, shape, n, cval, matrix_solver);
        const Phases ph = phases ? run_in_process(dir) : Phases{};
        /* The program starts from the same files: a fresh empty results record. */
        kfl_results_write(KFL_Results(), dir + "/cube.kres");
        const ChildRun child = run_program(dir);
        const std::string reference = against + "/" + shape_name(shape) + std::to_string(n);
        const double err = shape == Shape::CUBE ? largest_error(dir)
                           : against.empty()    ? NAN
                                                : largest_difference(dir, reference);
        KFL_Mesh mesh;
        kfl_mesh_read(mesh, dir + "/cube.kmsh");
        const int nodes = mesh.nodes.rows;
        /* Tetrahedra, or on the shell its triangles. */
        const int elements = mesh.bodies_all.rows > 0 ? mesh.bodies_all.rows : mesh.faces_all.rows;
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
