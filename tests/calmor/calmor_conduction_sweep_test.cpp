/*
 * calmor_conduction_sweep_test.cpp -- the error check after an iterative conduction
 * solve, swept over where the solve stops.  Cases whose error the conjugate gradient
 * removes slowly (a bar of layers whose conductivities span five decades, a bar of random
 * layers, a weakly cooled bar in degrees C, a long bar of line elements) run through the
 * calmor program with the conjugate gradient stopped by NOUTER (CVAL 1e-300) from 1 to
 * NEAR_CROSSING past the last iterate beyond the bound: at every NOUTER within
 * NEAR_CROSSING of that crossing, where the error and the bound are of a size and a
 * check is weakest, and away from it at every 5th (the weakly cooled bar), 10th (the
 * bars of layers) or 150th (the long bar), where the error is several times the bound,
 * the estimate has it in sight and refuses, and one stop stands for its neighbours; then
 * at CVAL 1e-6 to 1e-12, and with GMRES,
 * each against the LU (MATRIX_SOLVER 2) of the same files.  A run may exit 0 with a field
 * within twice its bound of the LU's, or exit 1 naming its solver with its directory as it
 * was, if its field is at least half its bound from the LU's.  The bound is 1e-3 of the LU
 * field's range, the range counting as at least 1e-3 of the largest magnitude among that
 * field and the temperatures the solve starts from.
 *
 * Parts made as users make them, of thin layers grouped by material (a copper bar of ten
 * pieces between one-cell gaskets, laminations between varnish layers) and of flat cells
 * (a plate's transient step), run the same way at the NOUTER or CVAL where they are hard
 * to judge; there every run at a CVAL must exit 0 within the bound itself, and no refusal
 * may advise a CVAL that is not ten times below the one it ran with.
 *
 * A refused run writes no field, so its error is taken from a replica: the test reads the
 * same files in process (kfl_solver_initialize), assembles them with the element walks in
 * the order of the program's assembly and solves as solve_iteratively in calmor_solve.cpp
 * does (point-Jacobi preconditioner, the NOUTER, NINNER and CVAL read back from the run's
 * problem file).  Solves are deterministic and their numbers do not depend on the worker
 * count, so the replica's field is the program's; every run that exits 0 checks that, its
 * results file holding the replica's field digit for digit, and a change to the program's
 * solve that the replica does not follow fails there.  A conjugate gradient stopped after
 * k iterations holds its k-th iterate, so one replica solve, watched through the progress
 * callback after each update, gives the fields of every NOUTER.
 *
 * The program runs eight at a time on threads, one worker each and without the leak check
 * at exit, while this thread solves the replicas; only the starts of the children are
 * serialised, as program_start keeps its temporary directories in a shared list.  Each
 * case prints its runs, exits 0 and 1, misses (exit 0 beyond twice the bound), false
 * refusals (exit 1 below half the bound), the refusals whose estimate did not settle and
 * those advising a CVAL not ten times below their own, the estimate of the refusal lines
 * over the true error, and each run at a CVAL or with GMRES.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "calmor_case_builders.h"
#include "calmor_initialize.h"
#include "calmor_line_elements.h"
#include "calmor_point_elements.h"
#include "calmor_solver_files.h"
#include "calmor_tetrahedron_elements.h"
#include "calmor_triangle_elements.h"
#include "capture.h"
#include "kfl_log.h"
#include "kfl_results.h"
#include "kfl_solver.h"
#include "kfl_test_files.h"
#include "kgl_iterative.h"
#include "kgl_preconditioner.h"
#include "kgl_sparse_direct.h"

namespace {

const int CG = 1, GMRES = 0, LU = 2;

/* Which NOUTER a case sweeps: from 1 to NEAR_CROSSING past the crossing (the first
 * iterate within the bound for good), every stride-th and each within NEAR_CROSSING of
 * the crossing; every one from first to last; or none. */
enum Stops { STOPS_AROUND_CROSSING, STOPS_GIVEN, STOPS_NONE };

/* How far on either side of the crossing every NOUTER runs: the misses of an estimate
 * whose pieces straddled the gasket bar's gaskets lay 3 to 6 before its crossing. */
const int NEAR_CROSSING = 12;

/* A case as the sweep writes it: its shape, its problem, how its NOUTER are swept and
 * what else it runs. */
struct Case {
    const char *name;
    CaseMesh shape;
    KFL_Problem problem;
    Stops stops = STOPS_AROUND_CROSSING;
    int stride = 1;   /* 1: every NOUTER; else every stride-th and each near the crossing */
    int first = 0, last = 0; /* the NOUTER of STOPS_GIVEN */
    int most = 3000;  /* most conjugate-gradient iterations the replica looks at */
    int gmres_outer = 2000; /* NOUTER of the GMRES run at NINNER 50 and CVAL 1e-12; 0: no
                             * GMRES runs */
    std::vector<double> cvals{1e-12, 1e-10, 1e-8, 1e-6}; /* conjugate gradient, NOUTER 1e5 */
    /* Parts a user meets as they are: every run at a CVAL exits 0 within the bound, and
     * no refusal advises a CVAL that is not ten times below the one it ran with. */
    bool accepted = false;
    std::string about; /* what the summary adds, such as the drawn layers */
};

/* The slab of case_slab with its body in layers of the given cell counts and
 * conductivities (W/(m K)). */
Case layered_bar(const char *name, double lx, double side, const std::vector<int> &cells,
                 const std::vector<double> &k)
{
    int nx = 0;
    for (int n : cells)
        nx += n;
    Case c;
    c.name = name;
    c.shape = case_slab(nx, 2, 2, lx, side, side);
    std::vector<double> cuts;
    int below = 0;
    for (int n : cells) {
        below += n;
        cuts.push_back(lx * (below == nx ? 2.0 : (double)below / nx));
    }
    case_slab_layers(c.shape, cuts);
    c.problem = case_problem(case_build_mesh(c.shape));
    for (size_t g = 0; g < k.size(); g++)
        case_set_solid(c.problem, 'b', (int)g, k[g]);
    return c;
}

/* 1.2 x 0.05 x 0.05 m of 240 x 2 x 2 cells in eight layers of 30 cells, conductivities
 * from 0.01 to 1000, held at 400 K at x = 0 and at 300 K at x = 1.2 m. */
Case eight_layer_bar()
{
    Case c = layered_bar("eight layers, k 0.01 to 1000, held at both ends", 1.2, 0.05,
                         std::vector<int>(8, 30), {1, 100, 0.1, 1000, 10, 0.01, 400, 5});
    c.stride = 10;
    case_set_temperature(c.problem, 'f', 0, 400.0);
    case_set_temperature(c.problem, 'f', 1, 300.0);
    return c;
}

/* 1 x 0.05 x 0.05 m of 200 x 2 x 2 cells in six layers of drawn widths, conductivities
 * log-uniform between 0.011 and 310 (a fixed seed; the generator's numbers are the same
 * everywhere, the library's distributions are not, so the draws are made here), held at
 * 400 K at x = 0 and convecting h 10 to 300 K at x = 1 m. */
Case random_layer_bar()
{
    std::mt19937 draw(20261215u);
    auto uniform = [&draw] { return (double)draw() / 4294967296.0; };
    std::vector<double> weight(6), k(6);
    double total = 0.0;
    for (int i = 0; i < 6; i++) {
        weight[(size_t)i] = 1.0 + uniform();
        total += weight[(size_t)i];
        k[(size_t)i] = 0.011 * std::pow(310.0 / 0.011, uniform());
    }
    std::vector<int> cells(6);
    int given = 0;
    for (int i = 0; i < 5; i++) {
        cells[(size_t)i] = (int)std::lround(200.0 * weight[(size_t)i] / total);
        given += cells[(size_t)i];
    }
    cells[5] = 200 - given;
    Case c = layered_bar("six random layers, held and convecting", 1.0, 0.05, cells, k);
    c.stride = 10;
    case_set_temperature(c.problem, 'f', 0, 400.0);
    case_set_convection(c.problem, 'f', 1, 10.0, 300.0);
    char text[64];
    for (int i = 0; i < 6; i++) {
        std::snprintf(text, sizeof text, "%s%d cells of k %.4g", i ? ", " : "layers: ",
                      cells[(size_t)i], k[(size_t)i]);
        c.about += text;
    }
    return c;
}

/* A steel bar 1 x 0.2 x 0.2 m of 40 x 2 x 2 cells, in degrees C: 1 W in at x = 0 (a face
 * group's heat flux is the heat it takes in, spread over its area: 25 W/m2 here), cooled
 * only by h 0.01 to 0 C over the 0.04 m2 at x = 1 m, so it settles near 2,500 C from its
 * ATEMP of 20 C with 0.3 K along it. */
Case weakly_cooled_bar()
{
    Case c;
    c.name = "weakly cooled steel bar in degrees C";
    c.shape = case_slab(40, 2, 2, 1.0, 0.2, 0.2);
    c.problem = case_problem(case_build_mesh(c.shape));
    case_set_solid(c.problem, 'b', 0, 80.2);
    case_set_heat_flux(c.problem, 'f', 0, 1.0);
    case_set_convection(c.problem, 'f', 1, 0.01, 0.0);
    c.problem.atemp = 20.0;
    c.stride = 5;
    return c;
}

/* A copper bar of 1 cm2 and 3 m in 3,000 line elements, held at 400 K at x = 0 and
 * convecting h 50 to 300 K at x = 3 m through its end point (1 cm2 of surface).  The
 * conjugate gradient needs about one iteration per element to carry x = 0's temperature
 * along.  GMRES restarts 200 times: 2,000 cycles of 50 on 3,000 unknowns would take
 * minutes in the sanitizer build, twice (the program and the replica), and end no nearer
 * CVAL 1e-12 of the residual norm. */
Case long_line_bar()
{
    Case c;
    c.name = "long bar of 3,000 line elements";
    c.shape = case_line_bar(3000, 3.0, 1e-4, 1e-6);
    c.problem = case_problem(case_build_mesh(c.shape));
    case_set_solid(c.problem, 'l', 0, 400.0);
    case_set_temperature(c.problem, 'p', 0, 400.0);
    case_set_convection(c.problem, 'p', 1, 50.0, 300.0);
    c.stride = 150;
    c.most = 6000;
    c.gmres_outer = 200;
    return c;
}

/* ---- parts as they are made --------------------------------------------------------- */

/* A case of calmor_case_builders.h, checked as a part a user makes: no GMRES runs and no
 * runs at the sweep's CVAL unless given. */
Case made_part(const char *name, const CaseHeldSlab &made)
{
    Case c;
    c.name = name;
    c.shape = made.shape;
    c.problem = made.problem;
    c.gmres_outer = 0;
    c.cvals.clear();
    c.accepted = true;
    return c;
}

/* The gasket bar (case_gasket_bar): ten copper pieces of one group, each one-cell gasket
 * of k 4e-4 a layer with no node of its own.  Stopped by NOUTER at every count from 12
 * below 542-545, where an estimate whose coarse pieces straddled the gaskets passed
 * fields up to 28 times the bound off, to 12 past the crossing at iterate 548 (every
 * stop from 512 to 575 gave the same verdicts when it was mended). */
Case gasket_bar()
{
    Case c = made_part("gasket bar, the ten copper pieces one group", case_gasket_bar());
    c.stops = STOPS_GIVEN;
    c.first = 530;
    c.last = 560;
    c.most = 600;
    return c;
}

/* The laminations (case_laminations): 20 steel laminations of one group between 19
 * varnish layers of one cell; the conjugate gradient meets CVAL 5e-11 to 2e-12 in some
 * 1,700 iterations, each field well within the bound. */
Case laminations()
{
    Case c = made_part("laminations, the steel one group", case_laminations());
    c.stops = STOPS_NONE;
    c.cvals = {5e-11, 2e-11, 1e-11, 5e-12, 2e-12};
    c.most = 2000;
    return c;
}

/* The flat plate (case_flat_plate): one Crank-Nicolson step of 1e5 s on cells 100 times
 * wider than high; the conjugate gradient meets CVAL 1e-12 in some 400 iterations with a
 * field within the bound. */
Case flat_plate()
{
    Case c = made_part("flat plate, one transient step", case_flat_plate());
    c.stops = STOPS_NONE;
    c.cvals = {1e-12};
    c.most = 600;
    return c;
}

/* ---- the replica ------------------------------------------------------------------- */

/* A case's conduction system as the program assembles it from the case's files, the
 * nodal temperatures initialisation gives (prescribed ones and the start of the free
 * ones), the LU's field in process and the bound of the sweep. */
struct System {
    KGL_Matrix matrix;
    KGL_Vector rhs;
    KGL_Vector start;            /* the solve's start, by equation */
    std::vector<double> initial; /* nodal temperatures before the solve */
    std::vector<int> node_of;    /* node of each equation */
    std::vector<double> lu;      /* the LU's nodal field */
    double bound = 0.0;          /* K */
};

/* The nodal field of a solution by equation: the initial temperatures elsewhere. */
std::vector<double> nodal(const System &s, const double *x)
{
    std::vector<double> t = s.initial;
    for (size_t eq = 0; eq < s.node_of.size(); eq++)
        t[(size_t)s.node_of[eq]] = x[eq];
    return t;
}

double largest_difference(const std::vector<double> &a, const std::vector<double> &b)
{
    double worst = 0.0;
    for (size_t i = 0; i < a.size() && i < b.size(); i++)
        worst = std::fmax(worst, std::fabs(a[i] - b[i]));
    return a.size() == b.size() ? worst : INFINITY;
}

/* 1e-3 of the LU field's range, the range counting as at least 1e-3 of the largest
 * magnitude among that field and the temperatures the solve starts from. */
double sweep_bound(const std::vector<double> &lu, const std::vector<double> &initial)
{
    double low = lu.empty() ? 0.0 : lu[0], high = low, largest = 0.0;
    for (double t : lu) {
        low = std::fmin(low, t);
        high = std::fmax(high, t);
        largest = std::fmax(largest, std::fabs(t));
    }
    for (double t : initial)
        largest = std::fmax(largest, std::fabs(t));
    return 1e-3 * std::fmax(high - low, 1e-3 * largest);
}

/* Reads the case written in dir as the program does and assembles it with the element
 * walks in the order of the program's assembly; false when it does not initialise or the
 * LU does not solve it. */
bool read_system(const std::string &dir, System &s)
{
    KFL_Solver solver;
    case_point_solver(solver, dir, "c");
    kfl_log_set_output(kfl_log_global(), KFL_OUTPUT_SCREEN);
    OutputCapture quiet;
    if (!kfl_solver_initialize(solver))
        return false;
    if (!solver.matrix_clear) {
        solver.matrix.zero();
        solver.rhs.zero();
    }
    kfl_point_assemble(solver);
    kfl_line_assemble(solver);
    kfl_triangle_assemble(solver);
    kfl_tetrahedra_assemble(solver);
    s.matrix = solver.matrix;
    s.rhs = solver.rhs;
    s.start = solver.solution;
    s.initial.assign(solver.temperature.elements,
                     solver.temperature.elements + solver.temperature.count);
    s.node_of.assign((size_t)solver.rhs.count, -1);
    for (int node = 0; node < solver.node_count; node++)
        if (solver.node_equation[node] != -1)
            s.node_of[(size_t)solver.node_equation[node]] = node;
    KGL_Vector x;
    int row = -1;
    const KGL_SparseDirectMethod method = kgl_sparse_direct_solve_system(s.matrix, s.rhs, x, row);
    if (method == KGL_SPARSE_DIRECT_REFUSED || method == KGL_SPARSE_DIRECT_SINGULAR)
        return false;
    s.lu = nodal(s, x.elements);
    s.bound = sweep_bound(s.lu, s.initial);
    return true;
}

/* The true error of a solution by equation: the nodes out of the system hold the LU's
 * values already. */
double equation_error(const System &s, const double *x)
{
    double worst = 0.0;
    for (size_t eq = 0; eq < s.node_of.size(); eq++)
        worst = std::fmax(worst, std::fabs(x[eq] - s.lu[(size_t)s.node_of[eq]]));
    return worst;
}

/* What to do with each iterate of a watched solve: its 1-based number and its solution
 * by equation. */
typedef std::function<void(int, const double *)> Iterate;

/* What the progress callback looks at while a replica solve runs: the solution vector
 * the solver borrowed. */
struct Watch {
    const KGL_Vector *x = nullptr;
    Iterate iterate;
};
Watch g_watch;

int watch_progress(KGL_SolverProgress *progress)
{
    if (g_watch.iterate)
        g_watch.iterate(progress->iteration, g_watch.x->elements);
    return 0;
}

/* The replica of the program's iterative solve (solve_iteratively in calmor_solve.cpp):
 * the nodal field it ends with; iterate, when given, sees every conjugate-gradient
 * iterate.  The number of iterations or restart cycles it ran lands in ran. */
std::vector<double> replica_solve(const System &s, int matrix_solver, int outer, int inner,
                                  double cval, int &ran, Iterate iterate = nullptr)
{
    KGL_Preconditioner preconditioner;
    kgl_precond_set_type(preconditioner, KGL_PRECOND_POINT_JACOBI);
    kgl_precond_setup(preconditioner, s.matrix);
    KGL_IterativeSolver iterative;
    KGL_Vector x = s.start;
    g_watch.x = &x;
    g_watch.iterate = iterate;
    kgl_iterative_solver_set_callback(iterative, watch_progress);
    kgl_iterative_solver_set_method(iterative,
                                    matrix_solver == GMRES ? KGL_SOLVER_GMRES : KGL_SOLVER_CG);
    kgl_iterative_solver_set_limits(iterative, outer, inner, cval);
    {
        OutputCapture quiet;
        kgl_iterative_solver_solve(iterative, preconditioner, s.matrix, s.rhs, x);
    }
    ran = iterative.progress.iteration;
    g_watch = Watch();
    kgl_precond_destroy(preconditioner);
    kgl_iterative_solver_destroy(iterative);
    return nodal(s, x.elements);
}

/* ---- the runs ---------------------------------------------------------------------- */

/* One run of the program and what the sweep makes of it. */
struct Run {
    std::string label;   /* "CG NOUTER 812", "GMRES NINNER 50 NOUTER 2000 CVAL 1e-12" */
    int matrix_solver = CG;
    int nouter = 0;      /* NOUTER of a sweep run; 0 for the others */
    double cval = 0.0;   /* CVAL as the run's problem file gives it to the program */
    std::string dir;
    std::string kres_before;
    std::vector<std::string> entries_before;
    ProgramResult result;
    double error = -1.0; /* the true error of the field the solve ended with (K) */
};

/* Removes the line of a keyword from the problem file, so the reader's default holds. */
bool drop_keyword(const std::string &path, const std::string &keyword)
{
    std::string text = read_file_bytes(path);
    const size_t at = text.find("\n" + keyword);
    if (at == std::string::npos)
        return false;
    text.erase(at + 1, text.find('\n', at + 1) - at);
    return write_file_bytes(path, text);
}

/* Writes a run's files beside the case's mesh in base: its problem with the run's
 * solver settings (a keyword in drop left out) and the empty results file. */
bool write_run(const Case &c, const std::string &base, int matrix_solver, int nouter,
               int ninner, double cval, const char *drop, Run &run)
{
    run.matrix_solver = matrix_solver;
    run.dir = make_temp_dir();
    KFL_Problem p = c.problem;
    kfl_problem_set_matrix_solver(p, matrix_solver);
    kfl_problem_set_nouter(p, nouter);
    kfl_problem_set_ninner(p, ninner);
    kfl_problem_set_cval(p, cval);
    kfl_problem_set_file_name(p, run.dir + "/c.kprb");
    if (kfl_problem_write(p) != 0 || (drop != nullptr && !drop_keyword(run.dir + "/c.kprb", drop)))
        return false;
    run.kres_before = read_file_bytes(base + "/c.kres");
    if (!write_file_bytes(run.dir + "/c.kres", run.kres_before) ||
        symlink((base + "/c.kmsh").c_str(), (run.dir + "/c.kmsh").c_str()) != 0)
        return false;
    run.entries_before = sorted_entries(run.dir);
    KFL_Problem written;
    kfl_problem_set_file_name(written, run.dir + "/c.kprb");
    if (kfl_problem_read(written) != 0)
        return false;
    run.cval = kfl_problem_get_cval(written);
    return true;
}

/* Runs every run's program on a few threads, one worker each and no leak check at exit:
 * the runs of calmor_run_test.cpp and calmor_conduction_check_test.cpp check the same
 * paths for leaks, and here the check would take a third of every run's time. */
void run_all(std::vector<Run> &runs)
{
    static std::mutex starting;
    std::atomic<size_t> next(0);
    const char *asan = std::getenv("ASAN_OPTIONS");
    const std::string options = std::string("ASAN_OPTIONS=") +
                                (asan != nullptr && *asan != '\0' ? asan + std::string(":") : "") +
                                "detect_leaks=0";
    auto work = [&runs, &next, &options] {
        for (size_t i = next++; i < runs.size(); i = next++) {
            ProgramCall call;
            call.program = CALMOR_PROGRAM;
            call.args = {"--link", "c.klnk", "--kprj", "c"};
            call.dir = runs[i].dir;
            call.env = {"CALMOR_THREADS=1", options};
            ProgramChild child;
            bool started;
            {
                std::lock_guard<std::mutex> hold(starting);
                started = program_start(call, child);
            }
            if (started)
                runs[i].result = program_finish(child);
        }
    };
    const unsigned count = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < count; t++)
        threads.emplace_back(work);
    for (std::thread &t : threads)
        t.join();
}

/* The number that follows lead in text; negative when there is none. */
double number_after(const std::string &text, const std::string &lead)
{
    const size_t at = text.find(lead);
    if (at == std::string::npos)
        return -1.0;
    const char *from = text.c_str() + at + lead.size();
    char *end = nullptr;
    const double e = std::strtod(from, &end);
    return end == from ? -1.0 : e;
}

/* The estimate of a refusal line, "estimated error of [at least about ]<e> K" or, when
 * the estimate did not settle, "steps (<e> K so far"; negative when the line holds none. */
double stated_estimate(const std::string &text)
{
    if (text.find("estimated error of at least about ") != std::string::npos)
        return number_after(text, "estimated error of at least about ");
    if (text.find("estimated error of ") != std::string::npos)
        return number_after(text, "estimated error of ");
    const size_t at = text.find("did not settle in ");
    return at == std::string::npos ? -1.0 : number_after(text.substr(at), "steps (");
}

/* The temperatures of a run's results file; empty when it does not read. */
std::vector<double> results_field(const std::string &dir)
{
    KFL_Results r;
    if (kfl_results_read(r, dir + "/c.kres") != 1)
        return {};
    const KGL_Vector t = kfl_results_get_values(r, 1);
    return std::vector<double>(t.elements, t.elements + t.count);
}

/* True when a results file holds the field digit for digit ("%.6e", as it is written). */
bool same_digits(const std::vector<double> &written, const std::vector<double> &field)
{
    if (written.size() != field.size())
        return false;
    char a[32], b[32];
    for (size_t i = 0; i < field.size(); i++) {
        std::snprintf(a, sizeof a, "%.6e", written[i]);
        std::snprintf(b, sizeof b, "%.6e", field[i]);
        if (std::string(a) != b)
            return false;
    }
    return true;
}

/* The tally of a case. */
struct Tally {
    int runs = 0, passed = 0, refused = 0, misses = 0, false_refusals = 0, other = 0;
    int unlike_replica = 0; /* exits 0 whose results are not the replica's field */
    int changed = 0;        /* refusals that changed their directory */
    int unsettled = 0;      /* refusals whose estimate did not settle */
    int raising = 0;        /* refusals advising a CVAL not ten times below their own */
    int unaccepted = 0;     /* runs at a CVAL of an accepted case not exiting 0 within
                             * the bound */
    std::vector<double> ratios; /* estimate over true error of the refusals */
    std::vector<int> missed;    /* NOUTER of the sweep's misses, ascending */
    std::vector<std::string> faults;
    double worst_miss = 0.0;    /* largest true error over bound of an exit 0 */
};

void fault(Tally &t, const std::string &text)
{
    if (t.faults.size() < 12)
        t.faults.push_back(text);
}

std::string describe(const Run &r, double bound)
{
    char text[160];
    std::snprintf(text, sizeof text, "%s: exit %d, true error %.3g K = %.3g x bound %.3g K",
                  r.label.c_str(), r.result.status, r.error, r.error / bound, bound);
    return text;
}

/* The verdict on one run whose true error is known.  A refusal is the check's line,
 * whatever it found (an estimate above its allowance, one that did not settle, one that
 * is not a number): each is judged by the run's true error alone.  The runs at a CVAL of
 * an accepted case must exit 0 within the bound, and its refusals may not advise a CVAL
 * that is not ten times below the one they ran with; other cases count such advice. */
void judge(const Case &c, const Run &r, const System &s, Tally &t)
{
    t.runs++;
    const std::string solver = r.matrix_solver == GMRES ? "GMRES" : "conjugate gradient";
    const std::string out = r.result.out + r.result.err;
    if (c.accepted && r.nouter == 0 && (r.result.status != 0 || r.error > s.bound)) {
        t.unaccepted++;
        fault(t, "not accepted " + describe(r, s.bound));
    }
    if (r.result.status == 0) {
        t.passed++;
        if (r.error > 2.0 * s.bound) {
            t.misses++;
            t.worst_miss = std::fmax(t.worst_miss, r.error / s.bound);
            if (r.nouter > 0)
                t.missed.push_back(r.nouter);
            fault(t, "miss " + describe(r, s.bound));
        }
    } else if (r.result.status == 1 &&
               out.find("Calmor: the " + solver + " solve of the conduction system ended "
                        "with an ") != std::string::npos) {
        t.refused++;
        const bool unsettled = out.find("did not settle") != std::string::npos;
        t.unsettled += unsettled;
        if (r.error < 0.5 * s.bound) {
            t.false_refusals++;
            fault(t, std::string(unsettled ? "false refusal (did not settle) "
                                           : "false refusal ") + describe(r, s.bound));
        }
        /* The advice is printed to one digit: 1e-13 read back times ten may miss 1e-12
         * by a rounding. */
        const double advised = number_after(out, "lower CVAL to ");
        if (advised >= 0.0 && advised > 0.1 * r.cval * (1.0 + 1e-9)) {
            t.raising++;
            if (c.accepted) {
                char text[96];
                std::snprintf(text, sizeof text, ": advises CVAL %g after a run at %g",
                              advised, r.cval);
                fault(t, r.label + text);
            }
        }
        const double e = stated_estimate(out);
        if (e >= 0.0 && r.error > 0.0)
            t.ratios.push_back(e / r.error);
        if (read_file_bytes(r.dir + "/c.kres") != r.kres_before ||
            sorted_entries(r.dir) != r.entries_before) {
            t.changed++;
            fault(t, r.label + ": the refused run changed its directory");
        }
    } else {
        t.other++;
        fault(t, r.label + ": exit " + std::to_string(r.result.status) + "\n" + out);
    }
}

/* Ascending numbers as ranges: "102-105, 113, 121". */
std::string ranges(const std::vector<int> &numbers)
{
    std::string text;
    for (size_t i = 0; i < numbers.size(); i++) {
        size_t j = i;
        while (j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1)
            j++;
        text += (i ? ", " : "") + std::to_string(numbers[i]);
        if (j > i)
            text += "-" + std::to_string(numbers[j]);
        i = j;
    }
    return text;
}

void print_tally(const Case &c, const System &s, const Tally &t, int crossing, double seconds,
                 const std::vector<Run> &runs)
{
    std::printf("[ sweep    ] %s: bound %.3g K, error within it from CG iteration %d; %d runs, "
                "%d exit 0, %d exit 1, %d misses (worst %.3g x bound), %d false refusals",
                c.name, s.bound, crossing, t.runs, t.passed, t.refused, t.misses, t.worst_miss,
                t.false_refusals);
    if (t.other > 0)
        std::printf(", %d other exits", t.other);
    if (t.unsettled > 0)
        std::printf(", %d refusals whose estimate did not settle", t.unsettled);
    if (t.raising > 0)
        std::printf(", %d refusals advising a CVAL not ten times below their own", t.raising);
    if (c.accepted)
        std::printf(", %d runs at a CVAL not exiting 0 within the bound", t.unaccepted);
    std::vector<double> r = t.ratios;
    std::sort(r.begin(), r.end());
    if (!r.empty())
        std::printf("; estimate over true error of %zu refusals: min %.3g, median %.3g, "
                    "max %.3g",
                    r.size(), r.front(), r[r.size() / 2], r.back());
    std::printf("; %.0f s\n", seconds);
    if (!t.missed.empty())
        std::printf("[ sweep    ]   misses at NOUTER %s\n", ranges(t.missed).c_str());
    if (!c.about.empty())
        std::printf("[ sweep    ]   %s\n", c.about.c_str());
    for (const Run &r : runs) {
        if (r.nouter > 0 || r.matrix_solver == LU)
            continue;
        std::printf("[ sweep    ]   %s: exit %d, true error %.3g x bound", r.label.c_str(),
                    r.result.status, r.error / s.bound);
        const double e = stated_estimate(r.result.out + r.result.err);
        if (r.result.status == 1 && e >= 0.0 && r.error > 0.0)
            std::printf(", estimate %.3g x true error", e / r.error);
        std::printf("\n");
    }
    std::fflush(stdout);
}

/* The true error of every iterate of the conjugate gradient at CVAL 1e-300 (the start's
 * at 0) up to the case's most iterations; last is the iterate it ended with.  A run
 * stopped after k iterations holds iterate min(k, last). */
std::vector<double> iterate_errors(const System &s, int most, int &last)
{
    std::vector<double> error(1, equation_error(s, s.start.elements));
    replica_solve(s, CG, most, 0, 1e-300, last, [&](int k, const double *x) {
        error.resize((size_t)k + 1);
        error[(size_t)k] = equation_error(s, x);
    });
    return error;
}

Run planned(const char *label, int nouter)
{
    Run r;
    r.label = label;
    r.nouter = nouter;
    return r;
}

/* The runs of a case, the LU's first, then the longest, so that the threads end
 * together: GMRES at NINNER 50, the conjugate gradient at each CVAL, GMRES at its
 * defaults, the sweep by descending NOUTER from end. */
bool plan_runs(const Case &c, const std::string &base, int crossing, int end,
               std::vector<Run> &runs)
{
    runs = {planned("LU", 0)};
    bool written = write_run(c, base, LU, 1, 1, 1e-12, nullptr, runs[0]);
    if (c.gmres_outer > 0) {
        const std::string gmres_long =
            "GMRES NINNER 50 NOUTER " + std::to_string(c.gmres_outer) + " CVAL 1e-12";
        runs.push_back(planned(gmres_long.c_str(), 0));
        written = written && write_run(c, base, GMRES, c.gmres_outer, 50, 1e-12, nullptr,
                                       runs.back());
    }
    for (double cval : c.cvals) {
        char label[64];
        std::snprintf(label, sizeof label, "CG CVAL %g", cval);
        runs.push_back(planned(label, 0));
        written = written && write_run(c, base, CG, 100000, 1, cval, nullptr, runs.back());
    }
    if (c.gmres_outer > 0) {
        runs.push_back(planned("GMRES NINNER 10 NOUTER 10, CVAL the reader's", 0));
        written = written && write_run(c, base, GMRES, 10, 10, 1e-12, "CVAL:", runs.back());
    }
    const int first = c.stops == STOPS_GIVEN ? c.first : 1;
    for (int k = end; k >= first && written; k--)
        if (c.stops == STOPS_GIVEN || c.stride == 1 || k == 1 || k % c.stride == 0 ||
            std::abs(k - crossing) <= NEAR_CROSSING) {
            runs.push_back(planned(("CG NOUTER " + std::to_string(k)).c_str(), k));
            written = write_run(c, base, CG, k, 1, 1e-300, nullptr, runs.back());
        }
    return written;
}

/* Runs the program on worker threads while this one solves the replicas of the runs at
 * a CVAL and with GMRES, at the settings read back from each problem file; their fields
 * by run (empty for the LU's and the sweep's). */
std::vector<std::vector<double>> run_with_replicas(const System &s, std::vector<Run> &runs)
{
    std::vector<std::vector<double>> replica(runs.size());
    std::thread runner([&runs] { run_all(runs); });
    for (size_t i = 1; i < runs.size(); i++) {
        if (runs[i].nouter > 0)
            continue;
        KFL_Problem p;
        kfl_problem_set_file_name(p, runs[i].dir + "/c.kprb");
        const bool read = kfl_problem_read(p) == 0;
        EXPECT_TRUE(read) << runs[i].label;
        int ran = 0;
        if (read)
            replica[i] = replica_solve(s, kfl_problem_get_matrix_solver(p),
                                       kfl_problem_get_nouter(p), kfl_problem_get_ninner(p),
                                       kfl_problem_get_cval(p), ran);
    }
    runner.join();
    return replica;
}

/* The true error of every run but the LU's from the replicas, the sweep's from one more
 * watched solve up to end.  Every run that exits 0 shows that the replica is the
 * program's, or counts in the tally. */
void take_errors(const System &s, int end, const std::vector<std::vector<double>> &replica,
                 std::vector<Run> &runs, Tally &tally)
{
    std::vector<std::vector<double>> written(runs.size());
    std::vector<int> sweep_run((size_t)end + 1, -1);
    for (size_t i = 1; i < runs.size(); i++) {
        if (runs[i].result.status == 0)
            written[i] = results_field(runs[i].dir);
        if (runs[i].nouter > 0)
            sweep_run[(size_t)runs[i].nouter] = (int)i;
    }
    auto check_replica = [&](size_t i, const std::vector<double> &field) {
        runs[i].error = largest_difference(field, s.lu);
        if (runs[i].result.status == 0 && !same_digits(written[i], field)) {
            tally.unlike_replica++;
            fault(tally, runs[i].label + ": the results differ from the replica's field");
        }
    };
    int ran = 0;
    if (end >= 1)
        replica_solve(s, CG, end, 0, 1e-300, ran, [&](int k, const double *x) {
            if (k <= end && sweep_run[(size_t)k] >= 0)
                check_replica((size_t)sweep_run[(size_t)k], nodal(s, x));
        });
    for (size_t i = 1; i < runs.size(); i++)
        if (runs[i].nouter == 0)
            check_replica(i, replica[i]);
}

/* Sweeps one case: the LU's field and the replica's error of every iterate in process,
 * the program's runs, their errors and verdicts, the summary. */
void sweep(const Case &c)
{
    const auto began = std::chrono::steady_clock::now();
    const std::string base = make_temp_dir();
    KFL_Mesh mesh = case_build_mesh(c.shape);
    KFL_Problem lu_problem = c.problem;
    ASSERT_TRUE(case_write(base, "c", mesh, lu_problem));
    System s;
    ASSERT_TRUE(read_system(base, s));
    int last = 0;
    const std::vector<double> error = iterate_errors(s, c.most, last);
    int above = 0; /* the last iterate beyond the bound */
    for (int k = 1; k <= last; k++)
        if (error[(size_t)k] > s.bound)
            above = k;
    const int crossing = above + 1;
    const int end = c.stops == STOPS_GIVEN ? c.last
                    : c.stops == STOPS_NONE ? 0
                                            : std::min(last, crossing + NEAR_CROSSING);
    std::vector<Run> runs;
    ASSERT_TRUE(plan_runs(c, base, crossing, end, runs));
    const std::vector<std::vector<double>> replica = run_with_replicas(s, runs);
    ASSERT_EQ(0, runs[0].result.status) << runs[0].result.out << runs[0].result.err;
    EXPECT_TRUE(same_digits(results_field(runs[0].dir), s.lu));
    Tally tally;
    take_errors(s, end, replica, runs, tally);
    /* The runs at a CVAL and with GMRES, then the sweep by ascending NOUTER. */
    for (size_t i = 1; i < runs.size(); i++)
        if (runs[i].nouter == 0)
            judge(c, runs[i], s, tally);
    for (size_t i = runs.size() - 1; i > 0; i--)
        if (runs[i].nouter > 0)
            judge(c, runs[i], s, tally);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    print_tally(c, s, tally, crossing, seconds, runs);
    std::string faults;
    for (const std::string &f : tally.faults)
        faults += "  " + f + "\n";
    EXPECT_EQ(0, tally.misses) << faults;
    EXPECT_EQ(0, tally.false_refusals) << faults;
    EXPECT_EQ(0, tally.other) << faults;
    EXPECT_EQ(0, tally.changed) << faults;
    EXPECT_EQ(0, tally.unlike_replica) << faults;
    if (c.accepted) {
        EXPECT_EQ(0, tally.unaccepted) << faults;
        EXPECT_EQ(0, tally.raising) << faults;
    }
}

TEST(CalmorConductionSweep, EveryStopOfSlowSolvesIsRefusedOrRight)
{
    const std::function<Case()> cases[] = {eight_layer_bar, random_layer_bar,
                                           weakly_cooled_bar, long_line_bar};
    for (const auto &make : cases) {
        const Case c = make();
        SCOPED_TRACE(c.name);
        sweep(c);
    }
}

/* Layers of one group with layers of another between them, and cells far wider than
 * high: every stop of the gasket bar refused or right, the laminations and the plate's
 * step accepted within the bound, and no refusal advising a CVAL it did not go below. */
TEST(CalmorConductionSweep, PartsOfThinLayersAreAcceptedOrRefusedRightly)
{
    const std::function<Case()> cases[] = {gasket_bar, laminations, flat_plate};
    for (const auto &make : cases) {
        const Case c = make();
        SCOPED_TRACE(c.name);
        sweep(c);
    }
}

} // namespace
