/*
 * bench_mesh_read.cpp -- the cost of reading a large mesh file as calmor reads it, check
 * included: the unit cube in n x n x n cells of six tetrahedra (one body group "body",
 * the six sides as the face groups "x0", "x1", "y0", "y1", "z0" and "z1"; n = 70 gives
 * 2,058,000 tetrahedra, about 90 MB), with a problem file that names two body groups, so
 * calmor reads the problem and the mesh and stops at once with "data in files do not
 * match".  Per size and program one line: nodes, tetrahedra, the file's size, then over
 * the runs the least and the median processor time (user plus system) and peak resident
 * memory (the maximum resident set, as /usr/bin/time -v reports it) of the calmor
 * process, and its exit code.  The in-process line gives the processor time of
 * kfl_mesh_read_for_solver alone in this process.
 * Usage: bench_mesh_read [--runs R] [--keep DIR] [--program PATH ...] [n ...]; defaults
 * 5 runs, n = 70, the calmor built beside this benchmark.  --program may be given more
 * than once (e.g. the build of another commit) to compare programs on one written case;
 * the programs' runs alternate so that a change of load hits each alike.  Run by hand on
 * a Release build, on a quiet machine.
 */
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "bench_support.h"
#include "kfl_mesh_kmsh.h"

namespace {

/* The cube of n cells a side with its six sides as face groups. */
KFL_Mesh cube_mesh(int n)
{
    CaseMesh c = case_slab(n, n, n, 1.0, 1.0, 1.0);
    c.face_groups.clear();
    c.faces.clear();
    auto id = [n](int i, int j, int k) { return i + (n + 1) * (j + (n + 1) * k); };
    const char *const names[6] = {"x0", "x1", "y0", "y1", "z0", "z1"};
    for (int axis = 0; axis < 3; axis++)
        for (int side = 0; side < 2; side++) {
            CaseGroup group{names[2 * axis + side], {}, 0.0};
            for (int u = 0; u < n; u++)
                for (int v = 0; v < n; v++) {
                    int p[4];
                    const int du[4] = {0, 1, 1, 0}, dv[4] = {0, 0, 1, 1};
                    for (int q = 0; q < 4; q++) {
                        int ijk[3];
                        ijk[axis] = side * n;
                        ijk[(axis + 1) % 3] = u + du[q];
                        ijk[(axis + 2) % 3] = v + dv[q];
                        p[q] = id(ijk[0], ijk[1], ijk[2]);
                    }
                    const int tri[2][3] = {{p[0], p[1], p[2]}, {p[0], p[2], p[3]}};
                    for (const auto &t : tri) {
                        group.members.push_back((int)c.faces.size() / 3);
                        c.faces.insert(c.faces.end(), t, t + 3);
                    }
                }
            c.face_groups.push_back(group);
        }
    return case_build_mesh(c);
}

/* Writes dir/cube.kmsh and a problem file of two body groups (the mesh has one). */
bool write_case(const std::string &dir, int n, long long &bytes)
{
    KFL_Mesh mesh = cube_mesh(n);
    KFL_Mesh two_bodies;
    kgl_integer_matrix_resize(two_bodies.face_groups, mesh.face_groups.rows, 3);
    kgl_integer_matrix_resize(two_bodies.body_groups, 2, 3);
    KFL_Problem problem = case_problem(two_bodies);
    case_set_solid(problem, 'b', 0, 1.0);
    case_set_solid(problem, 'b', 1, 1.0);
    if (!case_write(dir, "cube", mesh, problem))
        return false;
    struct stat st {};
    bytes = stat((dir + "/cube.kmsh").c_str(), &st) == 0 ? (long long)st.st_size : -1;
    return true;
}

struct ChildRun {
    double cpu = 0.0, peak_mb = 0.0;
    int exit_code = -1;
};

ChildRun run_program(const std::string &program, const std::string &dir)
{
    ChildRun r;
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0)
            _exit(127);
        const int fd = open("/dev/null", O_WRONLY);
        dup2(fd, 1);
        dup2(fd, 2);
        execl(program.c_str(), program.c_str(), "--kprj", "cube", (char *)nullptr);
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.cpu = usage_cpu_seconds(usage);
    r.peak_mb = usage_peak_mb(usage);
    return r;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

double least(const std::vector<double> &v)
{
    return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
}

double process_cpu_seconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

/* Processor seconds of the library read as calmor calls it, least of runs. */
double in_process_read(const std::string &dir, int runs, int &code)
{
    std::vector<double> times;
    for (int r = 0; r < runs; r++) {
        KFL_Mesh mesh;
        std::string fault;
        const double start = process_cpu_seconds();
        code = kfl_mesh_read_for_solver(mesh, dir + "/cube.kmsh", fault);
        times.push_back(process_cpu_seconds() - start);
    }
    return least(times);
}

} // namespace

int main(int argc, char **argv)
{
    int runs = 5;
    std::string keep;
    std::vector<std::string> programs;
    std::vector<int> sizes;
    for (int a = 1; a < argc; a++) {
        const std::string option = argv[a];
        if (option == "--runs" && a + 1 < argc)
            runs = std::max(1, atoi(argv[++a]));
        else if (option == "--keep" && a + 1 < argc)
            keep = argv[++a];
        else if (option == "--program" && a + 1 < argc)
            programs.push_back(argv[++a]);
        else
            sizes.push_back(atoi(argv[a]));
    }
    if (programs.empty())
        programs.push_back(CALMOR_PROGRAM);
    if (sizes.empty())
        sizes.push_back(70);
    printf("%5s %9s %10s %8s  %-40s %9s %9s %9s %9s %4s\n", "n", "nodes", "tetrahedra", "MB",
           "program", "cpu min", "cpu med", "MiB min", "MiB med", "exit");
    for (int n : sizes) {
        char made[] = "/tmp/bench_mesh_read_XXXXXX";
        std::string dir;
        if (keep.empty()) {
            if (!mkdtemp(made))
                return 1;
            dir = made;
        } else {
            mkdir(keep.c_str(), 0755);
            dir = keep + "/cube" + std::to_string(n);
            mkdir(dir.c_str(), 0755);
        }
        long long bytes = 0;
        if (!write_case(dir, n, bytes)) {
            fprintf(stderr, "bench_mesh_read: the case of n = %d does not write\n", n);
            return 1;
        }
        std::vector<std::vector<double>> cpu(programs.size()), peak(programs.size());
        std::vector<int> exits(programs.size(), -1);
        for (int r = 0; r < runs; r++)
            for (size_t p = 0; p < programs.size(); p++) {
                const ChildRun run = run_program(programs[p], dir);
                cpu[p].push_back(run.cpu);
                peak[p].push_back(run.peak_mb);
                exits[p] = run.exit_code;
            }
        const long long nodes = (long long)(n + 1) * (n + 1) * (n + 1);
        for (size_t p = 0; p < programs.size(); p++) {
            std::string shown = programs[p];
            if (shown.size() > 40)
                shown = "..." + shown.substr(shown.size() - 37);
            printf("%5d %9lld %10lld %8.1f  %-40s %9.3f %9.3f %9.1f %9.1f %4d\n", n, nodes,
                   6LL * n * n * n, bytes / 1e6, shown.c_str(), least(cpu[p]), median(cpu[p]),
                   least(peak[p]), median(peak[p]), exits[p]);
        }
        int code = -1;
        const double read = in_process_read(dir, runs, code);
        printf("%5d %9lld %10lld %8.1f  %-40s %9.3f %9s %9s %9s %4d\n", n, nodes,
               6LL * n * n * n, bytes / 1e6, "in-process kfl_mesh_read_for_solver", read, "",
               "", "", code);
        fflush(stdout);
        if (keep.empty()) {
            for (const char *name : {"cube.kmsh", "cube.kprb", "cube.kres", "cube.klog"})
                unlink((dir + "/" + name).c_str());
            rmdir(dir.c_str());
        }
    }
    return 0;
}
