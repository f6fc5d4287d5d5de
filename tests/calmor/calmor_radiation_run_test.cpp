/*
 * calmor_radiation_run_test.cpp -- calmor runs with radiation as a program: view
 * factors computed, stored and the problem file's VISIBILITY cleared on the first run,
 * loaded on the next; a damaged or foreign view-factor file recomputed, its count
 * faults named in one form; an unusable hemicube resolution refused with nothing
 * written; the patch balance checked against its own root; a problem file kept as the
 * user wrote it.
 */
#include <cmath>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "calmor_case_builders.h"
#include "calmor_problem_visibility.h"
#include "capture.h"
#include "kfl_kvfm.h"
#include "kfl_problem.h"
#include "kfl_problem_kprb.h"
#include "kfl_results.h"
#include "kfl_test_files.h"
#include "kfl_viewfactor_matrix.h"
#include "kvfm_bytes.h"
#include "kvfm_count_faults.h"

namespace {

const double kSigma = 5.67e-8;

/* A hot square plate (2 triangles, normal down) at z = 1 over three separate small
 * receiver triangles (normal up) at z = 0: one under the plate's centre, one near its
 * edge, one beside it. */
CaseMesh plate_over_receivers()
{
    CaseMesh c;
    c.xyz = {-0.5, -0.5, 1.0, 1.5, -0.5, 1.0, 1.5, 1.5, 1.0, -0.5, 1.5, 1.0};
    c.faces = {0, 2, 1, 0, 3, 2};
    const double corners[3][2] = {{0.45, 0.45}, {1.2, 0.3}, {2.2, 0.5}};
    for (const auto &xy : corners) {
        const int n = (int)c.xyz.size() / 3;
        const double x = xy[0], y = xy[1];
        c.xyz.insert(c.xyz.end(), {x, y, 0.0, x + 0.1, y, 0.0, x, y + 0.1, 0.0});
        c.faces.insert(c.faces.end(), {n, n + 1, n + 2});
    }
    c.face_groups.push_back({"hot", {0, 1}, 0.01});
    c.face_groups.push_back({"receivers", {2, 3, 4}, 0.01});
    return c;
}

struct Settings {
    double hot = 1000.0;    /* K, prescribed on the plate */
    double atemp = 300.0;   /* K */
    double ambient = 300.0; /* K, convection of the receivers */
    double h = 10.0;        /* W/(m2 K) */
    int solver = 2;
    int resolution = 48;
    std::string vf_file = "VIEW_FACTORS_DEFAULT_FILE";
};

KFL_Problem radiation_problem(const KFL_Mesh &mesh, const Settings &s)
{
    KFL_Problem p = case_problem(mesh);
    kfl_problem_set_radiation(p, true);
    kfl_problem_set_visibility(p, true);
    kfl_problem_set_hc_resolution(p, s.resolution);
    kfl_problem_set_vf_file(p, s.vf_file);
    kfl_problem_set_emitters(p, numbers<int>({1, 1}));
    kfl_problem_set_receivers(p, numbers<int>({0, 1}));
    kfl_problem_set_patch_sizes(p, numbers<double>({10.0, 1e-6}));
    kfl_problem_set_patch_angles(p, numbers<double>({45.0, 45.0}));
    kfl_problem_set_matrix_solver(p, s.solver);
    kfl_problem_set_nliner(p, 50);
    kfl_problem_set_ninner(p, 20);
    kfl_problem_set_nouter(p, 200);
    kfl_problem_set_cval(p, 1e-12);
    p.atemp = s.atemp;
    case_set_temperature(p, 'f', 0, s.hot);
    case_set_convection(p, 'f', 1, s.h, s.ambient);
    for (int g = 0; g < 2; g++)
        case_set_material(p, 'f', g, "black",
                          {{"Thermal Conductivity", 1.0}, {"Emissivity", 1.0},
                           {"Density", 1.0}, {"Heat Capacity", 1.0}});
    return p;
}

KFL_Results wanted_results()
{
    KFL_Results r;
    kfl_results_set_computed_variable(r, 1, true);
    kfl_results_set_computed_variable(r, 8, true);
    return r;
}

/* Writes the case into dir as case.kmsh, case.kprb and case.kres. */
void write_case(const std::string &dir, const Settings &s)
{
    KFL_Mesh mesh = case_build_mesh(plate_over_receivers());
    KFL_Problem problem = radiation_problem(mesh, s);
    ASSERT_TRUE(case_write(dir, "case", mesh, problem, wanted_results()));
}

ProgramRun run_case(const std::string &dir, const std::string &prefix = "")
{
    return case_run(CALMOR_PROGRAM,
                    {"--kprb", prefix + "case.kprb", "--kmsh", prefix + "case.kmsh", "--kres",
                     prefix + "case.kres"},
                    dir);
}

KFL_Results read_results(const std::string &path)
{
    KFL_Results r;
    kfl_results_read(r, path);
    return r;
}

bool contains(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

/* A row of the 77-wide report box with the text from column 2. */
std::string box_row(const std::string &text)
{
    return " | " + text + std::string(73 - text.size(), ' ') + "|\n";
}

const char *const kTableHead =
    " +--------------------------------------------------------------------------+\n"
    " |                 RADIATIVE HEAT-TRANSFER EQUATION SYSTEM                  |\n"
    " +-------------+----------------------------------+-------------------------+\n"
    " |  iteration  |            TEMPERATURE           |       CONVERGENCE       |\n"
    " | curr   max  |   Average    Minimum    Maximum  |    error       trend    |\n"
    " +-------------+----------------------------------+-------------------------+\n"
    " |   1 of 50   | ";

/* The root of a black receiver's balance h (a - T) - sigma T^4 + sigma sum F Th^4 +
 * (1 - s) sigma Ta^4 = 0, by bisection. */
double receiver_root(double h, double a, double F, double Th, double Ta)
{
    double lo = 0.0, hi = 5000.0;
    for (int i = 0; i < 200; i++) {
        const double T = 0.5 * (lo + hi);
        const double r = h * (a - T) - kSigma * T * T * T * T + kSigma * F * std::pow(Th, 4) +
                         (1.0 - F) * kSigma * std::pow(Ta, 4);
        (r > 0 ? lo : hi) = T;
    }
    return 0.5 * (lo + hi);
}

} // namespace

/* First run computes, stores and clears VISIBILITY; the second loads and gives the same
 * numbers. */
TEST(CalmorRadiationRun, FirstRunComputesNextRunLoads)
{
    const std::string dir = make_temp_dir();
    Settings s;
    s.solver = 0;
    write_case(dir, s);
    const std::string problem_before = read_file_bytes(dir + "/case.kprb");

    const ProgramRun first = run_case(dir);
    ASSERT_EQ(0, first.exit_code) << first.out << first.err;
    EXPECT_TRUE(contains(first.out, box_row("Radiation:        yes") +
                                        box_row("View-factor file: case.kvfm") +
                                        box_row("                  calculated")))
        << first.out;
    EXPECT_TRUE(contains(first.out, box_row("Number of patches:        5") + box_row("")));
    EXPECT_TRUE(contains(first.out, kTableHead)) << first.out;
    EXPECT_TRUE(contains(first.out, " Saving view-factor matrix file: ")) << first.out;
    EXPECT_TRUE(contains(first.out, "RADIATIVE HEAT-TRANSFER EQUATION SYSTEM"));
    ASSERT_FALSE(read_file_bytes(dir + "/case.kvfm").empty());
    EXPECT_EQ(calmor_problem_text_set_visibility(problem_before, 0),
              read_file_bytes(dir + "/case.kprb"));
    const KGL_Vector t1 = kfl_results_get_values(read_results(dir + "/case.kres"), 1);

    const std::string kvfm = read_file_bytes(dir + "/case.kvfm");
    const ProgramRun second = run_case(dir);
    ASSERT_EQ(0, second.exit_code) << second.out << second.err;
    EXPECT_TRUE(contains(second.out, box_row("View-factor file: case.kvfm") +
                                         box_row("                  loaded")))
        << second.out;
    EXPECT_TRUE(contains(second.out, " Loading view factors from file \"case.kvfm\"\n"))
        << second.out;
    EXPECT_FALSE(contains(second.out, "VIEW-FACTOR CALCULATION"));
    EXPECT_EQ(kvfm, read_file_bytes(dir + "/case.kvfm"));
    const KGL_Vector t2 = kfl_results_get_values(read_results(dir + "/case.kres"), 1);
    ASSERT_EQ(t1.count, t2.count);
    for (int i = 0; i < t1.count; i++)
        EXPECT_EQ(t1[i], t2[i]) << "node " << i;
}

/* A view-factor file that is damaged or belongs to another mesh is reported and the
 * factors are computed anew, as with VISIBILITY 1.  (A file of another kind, whose first
 * count no .kvfm starts with, ends the run: calmor_view_factor_file_test.cpp.) */
TEST(CalmorRadiationRun, BadViewFactorFileIsComputedAnew)
{
    struct Case { const char *name; std::string bytes; const char *says; };
    std::string foreign;
    {
        /* One patch, no rows, four faces: the mesh has five. */
        KFL_KvfmRows rows;
        kfl_kvfm_rows_reset(rows, 1);
        const std::string path = make_temp_dir() + "/foreign.kvfm";
        ASSERT_EQ(0, kfl_kvfm_write(path, 1, rows, 4, numbers<int>({0, 0, 0, 0})));
        foreign = read_file_bytes(path);
    }
    /* Five patches, one per face, with row 0 as given. */
    auto five_patches = [](const KvfmBytes &row0) {
        KvfmBytes b;
        b.i32(5);
        b.data += row0.data;
        b.i32(0).i32(0).i32(0).i32(0);
        b.i32(5).i32(0).i32(1).i32(2).i32(3).i32(4);
        return b.data;
    };
    KvfmBytes many_rows; /* more patches than the mesh has faces, rows damaged after it */
    many_rows.i32(6).i32(-1).i32(0).i32(0).i32(0).i32(0).i32(0).i32(0);
    KvfmBytes empty_rows; /* a valid layout of more patches than faces */
    empty_rows.i32(6).i32(0).i32(0).i32(0).i32(0).i32(0).i32(0);
    empty_rows.i32(5).i32(0).i32(1).i32(2).i32(3).i32(4);
    const Case cases[] = {
        {"truncated in its first row",
         std::string("\x01\x00\x00\x00\x05\x00\x00\x00\x01", 9),
         "case.kvfm: not a view-factor file (or a damaged one): row 0: entry count 5 exceeds "
         "what the file holds); computing the view factors anew\n"},
        {"empty", std::string(), "cannot be used"},
        {"other mesh", foreign, "does not match the mesh"},
        {"negative factor", five_patches(KvfmBytes().i32(1).i32(1).f64(-0.9)),
         "case.kvfm: row 0: factor 0 is -0.9, outside 0 .. 1); computing the view factors anew"},
        {"factor of 1e300", five_patches(KvfmBytes().i32(1).i32(1).f64(1e300)),
         "case.kvfm: row 0: factor 0 is 1e+300, outside 0 .. 1)"},
        {"row sum above 1", five_patches(KvfmBytes().i32(2).i32(1).i32(2).f64(0.6).f64(0.5)),
         "case.kvfm: row 0: its factors sum to 1.1, above 1)"},
        {"more patches than faces, read no further", many_rows.data,
         "case.kvfm: not a view-factor file (or a damaged one): patch count 6 is above the 5 "
         "faces of the mesh)"},
        {"more patches than faces, valid layout", empty_rows.data,
         "case.kvfm: not a view-factor file (or a damaged one): patch count 6 is above the 5 "
         "faces of the mesh)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = make_temp_dir();
        Settings s;
        write_case(dir, s);
        std::string fault;
        ASSERT_TRUE(calmor_problem_file_set_visibility(dir + "/case.kprb", 0, fault) == 0);
        ASSERT_TRUE(write_file_bytes(dir + "/case.kvfm", c.bytes));
        const ProgramRun run = run_case(dir);
        ASSERT_EQ(0, run.exit_code) << run.out << run.err;
        EXPECT_TRUE(contains(run.out, c.says)) << run.out;
        EXPECT_TRUE(contains(run.out, "calculated")) << run.out;
        KFL_ViewFactorMatrix back;
        EXPECT_EQ(0, kfl_view_factor_matrix_read(back, dir + "/case.kvfm"));
        EXPECT_EQ(5, back.facet_count);
    }
}

/* Every count fault of a view-factor file (kvfm_count_faults.h, one table with the
 * viewer's test) is reported in one form, and the factors are computed anew; a patch
 * count that no .kvfm starts with (negative, or beyond the file) ends the run instead,
 * the file kept as it was. */
TEST(CalmorRadiationRun, CountFaultsOfTheViewFactorFileHaveOneForm)
{
    for (const KvfmCountFault &c : kvfm_count_faults()) {
        SCOPED_TRACE(c.name);
        const std::string dir = make_temp_dir();
        write_case(dir, Settings());
        std::string fault;
        ASSERT_TRUE(calmor_problem_file_set_visibility(dir + "/case.kprb", 0, fault) == 0);
        ASSERT_TRUE(write_file_bytes(dir + "/case.kvfm", c.bytes));
        const ProgramRun run = run_case(dir);
        if (!c.mesh_bound && contains(c.fault, "patch count")) {
            EXPECT_EQ(1, run.exit_code) << run.out << run.err;
            EXPECT_TRUE(contains(run.out + run.err,
                                 "Calmor: the view-factor file \"case.kvfm\" exists and is not a "
                                 "view-factor file; name another file or remove it\n"))
                << run.out << run.err;
            EXPECT_EQ(c.bytes, read_file_bytes(dir + "/case.kvfm"));
            continue;
        }
        ASSERT_EQ(0, run.exit_code) << run.out << run.err;
        EXPECT_TRUE(contains(run.out, "view-factor file \"case.kvfm\" cannot be used (case.kvfm: " +
                                          c.fault + "); computing the view factors anew\n"))
            << run.out;
        KFL_ViewFactorMatrix back;
        EXPECT_EQ(0, kfl_view_factor_matrix_read(back, dir + "/case.kvfm"));
        EXPECT_EQ(5, back.facet_count);
    }
}

/* An unusable hemicube resolution ends the run with code 1 before anything is
 * written; a view-factor path naming a file of the run is refused the same way, and so
 * is a CALMOR_THREADS that is not a thread count when the factors are to be computed. */
TEST(CalmorRadiationRun, RefusedSetUpTouchesNoFile)
{
    struct Case {
        const char *name;
        int resolution;
        std::string vf_file;
        const char *says;
        const char *threads; /* CALMOR_THREADS, null: unset */
    };
    const Case cases[] = {
        {"resolution 12", 12, "VIEW_FACTORS_DEFAULT_FILE",
         "HC_RESOLUTION 12 is out of range; allowed: a multiple of 8 or of 20, from 8 to ",
         nullptr},
        {"view factors over the mesh", 48, "case.kmsh", "is the run's mesh file", nullptr},
        {"view factors over the results", 48, "case.kres", "is the run's results file",
         nullptr},
        {"CALMOR_THREADS not a count", 48, "VIEW_FACTORS_DEFAULT_FILE",
         "Calmor: the environment variable CALMOR_THREADS is \"none\"; allowed are the whole "
         "numbers 1 to 1024\n",
         "none"},
    };
    const char *saved = getenv("CALMOR_THREADS");
    const std::string old = saved ? saved : "";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.threads)
            setenv("CALMOR_THREADS", c.threads, 1);
        else
            unsetenv("CALMOR_THREADS");
        const std::string dir = make_temp_dir();
        Settings s;
        s.resolution = c.resolution;
        s.vf_file = c.vf_file;
        write_case(dir, s);
        /* The log file, when the problem asks for one, records the refusal. */
        auto data_files = [&dir]() {
            std::vector<std::string> names;
            for (const std::string &n : sorted_entries(dir))
                if (n.size() < 5 || n.compare(n.size() - 5, 5, ".klog") != 0)
                    names.push_back(n);
            return names;
        };
        const std::vector<std::string> before_names = data_files();
        std::vector<std::string> before;
        for (const std::string &n : before_names)
            before.push_back(read_file_bytes(dir + "/" + n));
        const ProgramRun run = run_case(dir);
        EXPECT_EQ(1, run.exit_code);
        EXPECT_TRUE(contains(run.out + run.err, c.says)) << run.out << run.err;
        EXPECT_FALSE(c.threads && contains(run.out + run.err, "HC_RESOLUTION"))
            << run.out << run.err;
        ASSERT_EQ(before_names, data_files());
        for (size_t i = 0; i < before.size(); i++)
            EXPECT_EQ(before[i], read_file_bytes(dir + "/" + before_names[i])) << before_names[i];
    }
    if (saved)
        setenv("CALMOR_THREADS", old.c_str(), 1);
    else
        unsetenv("CALMOR_THREADS");
}

/* A view-factor file that cannot be written costs the run one warning, on one thread
 * as on several (where the file is written while the rows are computed): the run goes
 * on, the problem file keeps VISIBILITY 1 and no file is left behind. */
TEST(CalmorRadiationRun, UnwritableViewFactorFileLetsTheRunGoOn)
{
    const char *saved = getenv("CALMOR_THREADS");
    const std::string old = saved ? saved : "";
    for (const char *threads : {"1", "2"}) {
        SCOPED_TRACE(threads);
        setenv("CALMOR_THREADS", threads, 1);
        const std::string dir = make_temp_dir();
        Settings s;
        s.vf_file = "missing/vf.kvfm";
        write_case(dir, s);
        const std::string problem = read_file_bytes(dir + "/case.kprb");
        const std::vector<std::string> names = sorted_entries(dir);
        const ProgramRun run = run_case(dir);
        EXPECT_EQ(0, run.exit_code) << run.out << run.err;
        const std::string says = "Calmor: warning: view-factor file \"missing/vf.kvfm\" could "
                                 "not be written (";
        EXPECT_TRUE(contains(run.out + run.err, says)) << run.out << run.err;
        EXPECT_TRUE(contains(run.out + run.err, "); the next run computes them again\n"));
        EXPECT_TRUE(contains(run.out, "has exited")) << run.out;
        EXPECT_EQ(problem, read_file_bytes(dir + "/case.kprb"));
        EXPECT_EQ(names, sorted_entries(dir));
    }
    if (saved)
        setenv("CALMOR_THREADS", old.c_str(), 1);
    else
        unsetenv("CALMOR_THREADS");
}

/* Each receiver ends at the root of its own balance with the view factors the run
 * stored, its shell's nodes at its patch temperature; its radiative flux is its area
 * times its load; nothing heated stays at 300 K. */
TEST(CalmorRadiationRun, ReceiversBalanceTheirOwnExchange)
{
    struct Case { const char *name; double hot; double atemp; double ambient; };
    const Case cases[] = {{"hot plate", 1000.0, 300.0, 300.0},
                          {"nothing heated", 300.0, 300.0, 300.0},
                          {"cold surroundings", 800.0, 250.0, 290.0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = make_temp_dir();
        Settings s;
        s.hot = c.hot;
        s.atemp = c.atemp;
        s.ambient = c.ambient;
        write_case(dir, s);
        const ProgramRun run = run_case(dir);
        ASSERT_EQ(0, run.exit_code) << run.out << run.err;

        KFL_ViewFactorMatrix vf;
        ASSERT_EQ(0, kfl_view_factor_matrix_read(vf, dir + "/case.kvfm"));
        const KFL_Results results = read_results(dir + "/case.kres");
        const KGL_Vector T = kfl_results_get_values(results, 1);
        const KGL_Vector Q = kfl_results_get_values(results, 8);
        ASSERT_EQ(13, T.count);
        const int hot0 = vf.facet_patch[0], hot1 = vf.facet_patch[1];
        double low = c.hot, high = c.hot;
        for (int r = 0; r < 3; r++) {
            const int p = vf.facet_patch[2 + r];
            const double F = kfl_view_factor_matrix_get(vf, p, hot0) +
                             kfl_view_factor_matrix_get(vf, p, hot1);
            EXPECT_NEAR(F, kfl_view_factor_matrix_row_sum(vf, p), 1e-15);
            if (r < 2) {
                EXPECT_GT(F, 0.1);
            }
            const double root = receiver_root(s.h, c.ambient, F, c.hot, c.atemp);
            low = std::min(low, root);
            high = std::max(high, root);
            const double area = 0.5 * 0.1 * 0.1;
            for (int k = 0; k < 3; k++) {
                const int node = 4 + 3 * r + k;
                /* The shell's integration weights and the results file carry 7 digits. */
                EXPECT_NEAR(root, T[node], 1e-6 * root) << "receiver " << r << " node " << k;
                EXPECT_NEAR(area * (root - c.ambient) * s.h, Q[node], 1e-6 * std::max(1.0, std::fabs(Q[node])));
            }
            if (c.hot == 300.0) {
                EXPECT_NEAR(300.0, T[4 + 3 * r], 3e-4);
            }
        }
        for (int node = 0; node < 4; node++)
            EXPECT_EQ(c.hot, T[node]);

        /* The table's last row shows the converged patch temperatures. */
        const size_t table = run.out.find(" | curr   max  |");
        ASSERT_NE(std::string::npos, table);
        const size_t end = run.out.find(
            " +-------------+----------------------------------+-------------------------+\n",
            table + 160);
        ASSERT_NE(std::string::npos, end);
        const size_t last = run.out.rfind('\n', end - 2) + 1;
        double average, min, max, error;
        int pass, passes;
        ASSERT_EQ(6, std::sscanf(run.out.c_str() + last, " |%d of %d | %lf %lf %lf | %lf", &pass,
                                 &passes, &average, &min, &max, &error));
        EXPECT_EQ(50, passes);
        EXPECT_NEAR(low, min, 1e-3 * low);
        EXPECT_NEAR(high, max, 1e-3 * high);
        EXPECT_LT(error, 1e-12);
        EXPECT_FALSE(contains(run.out, "did not converge"));
    }
}

/* The problem file after the first run differs from the user's only in its VISIBILITY
 * value; a relative VF_FILE in a sub-directory is found again from another working
 * directory. */
TEST(CalmorRadiationRun, UserProblemFileKeptAndCacheFoundFromElsewhere)
{
    const std::string top = make_temp_dir();
    const std::string dir = top + "/case";
    ASSERT_EQ(0, mkdir(dir.c_str(), 0755));
    ASSERT_EQ(0, mkdir((dir + "/cache").c_str(), 0755));
    Settings s;
    s.vf_file = "cache/vf.kvfm";
    write_case(dir, s);
    /* The user's own text: comments, 12-digit values, no VISIBILITY line; its ATEMP line
     * stands first, in place of the writer's. */
    std::string user = read_file_bytes(dir + "/case.kprb");
    for (const std::string keyword : {"VISIBILITY:", "ATEMP:"}) {
        const size_t at = user.find(keyword);
        ASSERT_NE(std::string::npos, at) << keyword;
        const size_t eol = user.find('\n', at);
        user.erase(at, eol + 1 - at);
    }
    user = "# radiation case, written by hand\n# ATEMP below has 12 digits\n"
           "ATEMP: 300.000000000001\n" + user;
    ASSERT_TRUE(write_file_bytes(dir + "/case.kprb", user));

    const ProgramRun first = run_case(dir);
    ASSERT_EQ(0, first.exit_code) << first.out << first.err;
    EXPECT_TRUE(contains(first.out, "calculated"));
    EXPECT_FALSE(read_file_bytes(dir + "/cache/vf.kvfm").empty());
    EXPECT_EQ(calmor_problem_text_set_visibility(user, 0), read_file_bytes(dir + "/case.kprb"));

    const ProgramRun second = run_case(top, "case/");
    ASSERT_EQ(0, second.exit_code) << second.out << second.err;
    EXPECT_TRUE(contains(second.out, "loaded")) << second.out;
    EXPECT_TRUE(contains(second.out, "\"case/cache/vf.kvfm\"")) << second.out;
}

/* The problem record that the reader reads from path. */
KFL_Problem read_problem_file(const std::string &path)
{
    KFL_Problem p = kfl_problem_init();
    kfl_problem_set_file_name(p, path);
    EXPECT_EQ(0, kfl_problem_read(p));
    return p;
}

/* The run's VISIBILITY rewrite, on layouts a user may write: the reader then takes
 * VISIBILITY as 0 and every other setting exactly as before, and the next run loads the
 * stored view factors with radiation on. */
TEST(CalmorRadiationRun, RewriteChangesOnlyVisibility)
{
    struct Case {
        const char *name;
        const char *from; /* replaced in the writer's text */
        const char *to;
        bool crlf;
    };
    static const Case cases[] = {
        {"RADIATION value on the next line, no VISIBILITY", "RADIATION: 1\nVISIBILITY: 1\n",
         "RADIATION:\n1\n", false},
        {"value on the next line", "VISIBILITY: 1\n", "VISIBILITY:\n  1\n", false},
        {"comment between keyword and value", "VISIBILITY: 1\n",
         "VISIBILITY: # computed once\n# then 0\n\n1\n", false},
        {"\\r\\n line ends", "VISIBILITY: 1\n", "VISIBILITY: 1\n", true},
        {"\\r\\n line ends, no VISIBILITY", "VISIBILITY: 1\n", "", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = make_temp_dir();
        write_case(dir, Settings());
        const std::string path = dir + "/case.kprb";
        std::string text = read_file_bytes(path);
        const size_t at = text.find(c.from);
        ASSERT_NE(std::string::npos, at);
        text.replace(at, std::string(c.from).size(), c.to);
        if (c.crlf)
            text = crlf(text);
        ASSERT_TRUE(write_file_bytes(path, text));
        KFL_Problem before = read_problem_file(path);
        ASSERT_TRUE(kfl_problem_get_radiation(before));

        const ProgramRun first = run_case(dir);
        ASSERT_EQ(0, first.exit_code) << first.out << first.err;
        EXPECT_FALSE(contains(first.out, "warning")) << first.out;
        const KFL_Problem after = read_problem_file(path);
        EXPECT_FALSE(kfl_problem_get_visibility(after));
        kfl_problem_set_visibility(before, false);
        EXPECT_EQ("", calmor_problem_difference(before, after));
        const std::string rewritten = read_file_bytes(path);
        for (size_t k = 0; c.crlf && k < rewritten.size(); k++)
            if (rewritten[k] == '\n') {
                ASSERT_TRUE(k > 0 && rewritten[k - 1] == '\r') << "a bare line end at " << k;
            }

        const ProgramRun second = run_case(dir);
        ASSERT_EQ(0, second.exit_code) << second.out << second.err;
        EXPECT_TRUE(contains(second.out, box_row("                  loaded"))) << second.out;
        EXPECT_TRUE(contains(second.out, "RADIATIVE HEAT-TRANSFER EQUATION SYSTEM"));
    }
}

/* case.kprb -> shared/p.kprb: after the run the link is still a link and the shared file
 * holds VISIBILITY 0. */
TEST(CalmorRadiationRun, LinkedProblemFileStaysALink)
{
    const std::string dir = make_temp_dir();
    write_case(dir, Settings());
    ASSERT_EQ(0, mkdir((dir + "/shared").c_str(), 0755));
    ASSERT_EQ(0, rename((dir + "/case.kprb").c_str(), (dir + "/shared/p.kprb").c_str()));
    ASSERT_EQ(0, symlink("shared/p.kprb", (dir + "/case.kprb").c_str()));
    const ProgramRun run = run_case(dir);
    ASSERT_EQ(0, run.exit_code) << run.out << run.err;
    struct stat st;
    ASSERT_EQ(0, lstat((dir + "/case.kprb").c_str(), &st));
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_FALSE(kfl_problem_get_visibility(read_problem_file(dir + "/shared/p.kprb")));
    EXPECT_EQ(std::vector<std::string>{"p.kprb"}, sorted_entries(dir + "/shared"));
}

/* Warnings of the set-up and the iteration: the run goes on and writes its results. */
TEST(CalmorRadiationRun, WarningsLetTheRunGoOn)
{
    struct Case {
        const char *name;
        void (*edit)(KFL_Problem &p);
        const char *says;
        int rows; /* rows of the radiation table; 0: not checked */
    };
    const Case cases[] = {
        {"receivers without emissivity",
         [](KFL_Problem &p) { case_set_material(p, 'f', 1, "bare", {{"Thermal Conductivity", 1.0}}); },
         "Calmor: warning: face group \"receivers\": its material \"bare\" has no Emissivity, "
         "which reads 0: its patches re-radiate all they receive and the group gets no "
         "radiative heat\n",
         0},
        {"grey hot plate of two patches warns once",
         [](KFL_Problem &p) {
             case_set_material(p, 'f', 0, "grey",
                               {{"Thermal Conductivity", 1.0}, {"Emissivity", 0.5}});
             kfl_problem_set_patch_sizes(p, numbers<double>({1e-6, 1e-6}));
         },
         "Calmor: warning: group \"hot\": 2 patches held at a fixed temperature with "
         "emissivity 0.5 radiate as black bodies\n",
         0},
        {"one pass is not enough",
         [](KFL_Problem &p) {
             kfl_problem_set_nliner(p, 1);
             kfl_problem_set_cval(p, 1e-30);
         },
         "Calmor: warning: the radiation iteration did not converge in 1 passes", 1},
        {"no pass asked for runs one",
         [](KFL_Problem &p) {
             kfl_problem_set_nliner(p, 0);
             kfl_problem_set_cval(p, 1e-30);
         },
         "did not converge in 1 passes", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = make_temp_dir();
        KFL_Mesh mesh = case_build_mesh(plate_over_receivers());
        KFL_Problem problem = radiation_problem(mesh, Settings());
        c.edit(problem);
        ASSERT_TRUE(case_write(dir, "case", mesh, problem, wanted_results()));
        const ProgramRun run = run_case(dir);
        ASSERT_EQ(0, run.exit_code) << run.out << run.err;
        EXPECT_TRUE(contains(run.out, c.says)) << run.out;
        EXPECT_EQ(run.out.find("radiate as black bodies"), run.out.rfind("radiate as black bodies"));
        EXPECT_TRUE(contains(run.out, "has exited")) << run.out;
        if (c.rows > 0) {
            EXPECT_TRUE(contains(run.out, " |   1 of 1    | ")) << run.out;
            EXPECT_FALSE(contains(run.out, " |   2 of ")) << run.out;
        }
    }
}

/* A block held at 1000 K through its body group: the patches of its faces are fixed at
 * 1000 K and a receiver facing it balances against that temperature. */
TEST(CalmorRadiationRun, BodyHeldPatchesRadiateAtTheirTemperature)
{
    CaseMesh shape = case_slab(1, 1, 1, 1.0, 1.0, 1.0);
    const int n = (int)shape.xyz.size() / 3;
    shape.xyz.insert(shape.xyz.end(), {2.0, 0.45, 0.45, 2.0, 0.55, 0.45, 2.0, 0.45, 0.55});
    const int face = (int)shape.faces.size() / 3;
    shape.faces.insert(shape.faces.end(), {n, n + 2, n + 1}); /* normal -x, towards the block */
    shape.face_groups.push_back({"receiver", {face}, 0.01});
    KFL_Mesh mesh = case_build_mesh(shape);
    KFL_Problem p = case_problem(mesh);
    kfl_problem_set_radiation(p, true);
    kfl_problem_set_visibility(p, true);
    kfl_problem_set_hc_resolution(p, 48);
    kfl_problem_set_emitters(p, numbers<int>({1, 1, 0}));
    kfl_problem_set_receivers(p, numbers<int>({0, 0, 1}));
    kfl_problem_set_patch_sizes(p, numbers<double>({10.0, 10.0, 1e-6}));
    kfl_problem_set_patch_angles(p, numbers<double>({45.0, 45.0, 45.0}));
    kfl_problem_set_nliner(p, 50);
    kfl_problem_set_cval(p, 1e-12);
    p.atemp = 300.0;
    case_set_temperature(p, 'b', 0, 1000.0);
    case_set_solid(p, 'b', 0, 1.0);
    for (int g = 0; g < 3; g++)
        case_set_material(p, 'f', g, "black", {{"Thermal Conductivity", 1.0}, {"Emissivity", 1.0}});
    case_set_convection(p, 'f', 2, 10.0, 300.0);
    const std::string dir = make_temp_dir();
    ASSERT_TRUE(case_write(dir, "case", mesh, p, wanted_results()));
    const ProgramRun run = run_case(dir);
    ASSERT_EQ(0, run.exit_code) << run.out << run.err;

    KFL_ViewFactorMatrix vf;
    ASSERT_EQ(0, kfl_view_factor_matrix_read(vf, dir + "/case.kvfm"));
    const int receiver = vf.facet_patch[face];
    const double F = kfl_view_factor_matrix_row_sum(vf, receiver);
    EXPECT_GT(F, 0.05);
    const double root = receiver_root(10.0, 300.0, F, 1000.0, 300.0);
    EXPECT_GT(root, 400.0);
    const KGL_Vector T = kfl_results_get_values(read_results(dir + "/case.kres"), 1);
    for (int k = 0; k < 3; k++)
        EXPECT_NEAR(root, T[n + k], 1e-6 * root) << "node " << k;
}
