/*
 * kgl_iterative_test.cpp -- the iterative solver object: names, limits, the program-wide
 * callback and its default text, the solve dispatch, conjugate gradient and restarted
 * GMRES (stopping rules, reports, results against LU, the matrix left untouched, the
 * backward error over its kept rows), norms.
 */
#include "kgl_iterative.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "capture.h"
#include "kgl_backward_error.h"
#include "kgl_builders.h"
#include "kgl_compressed_rows.h"
#include "kgl_laplacian.h"
#include "kgl_lu.h"
#include "kgl_operators.h"
#include "kgl_thread_pool.h"

namespace {

/* Every report of a solve, copied as the callback sees it. */
std::vector<KGL_SolverProgress> g_reports;

// The recording callback installed by run_solve; it stores each report in g_reports, which
// run_solve clears first, so after a solve it holds that solve's reports alone.
int record_progress(KGL_SolverProgress *p)
{
    // Copies the struct by value, so later changes the solver makes to its progress record do not
    // alter what was recorded.
    g_reports.push_back(*p);
    return 7; /* ignored by the methods */
}

/* The 1-D Laplacian scale * tridiag(-1, 2, -1) in sparse storage, diagonal slot first. */
KGL_Matrix laplacian_1d(int n, double scale = 1.0)
{
    // Three slots per row cover the diagonal and two neighbours; entries are added with +=,
    // starting from the zero of a new slot.
    KGL_Matrix a = sparse(n, n, 3);
    for (int i = 0; i < n; i++) {
        a(i, i) += 2.0 * scale;
        if (i > 0)
            a(i, i - 1) += -scale;
        if (i + 1 < n)
            a(i, i + 1) += -scale;
    }
    return a;
}

/* Slots and values of A as they are stored, for "unchanged" checks. */
struct Snapshot {
    std::vector<int> columns;
    std::vector<double> values;
};

// Copies the raw slot columns and values, stored zeros and unused slots included, so any write
// into A shows up in the comparison.
Snapshot snapshot(const KGL_Matrix &a)
{
    Snapshot s;
    s.columns.assign(a.slot_columns.elements, a.slot_columns.elements + a.slot_columns.count);
    s.values.assign(a.values.elements, a.values.elements + a.values.count);
    return s;
}

void expect_same_storage(const Snapshot &before, const KGL_Matrix &a)
{
    const Snapshot after = snapshot(a);
    EXPECT_EQ(before.columns, after.columns);
    EXPECT_EQ(before.values, after.values);
}

/* Runs one solve with the recording callback installed. */
void run_solve(KGL_IterativeSolver &solver, int method, int outer, int inner, double tol,
               const KGL_Preconditioner &P, const KGL_Matrix &A, const KGL_Vector &b,
               KGL_Vector &x)
{
    g_reports.clear();
    // The setters run in this order before every solve; the callback is set each time because
    // constructing any solver object puts back the printing one.
    kgl_iterative_solver_set_method(solver, method);
    kgl_iterative_solver_set_limits(solver, outer, inner, tol);
    kgl_iterative_solver_set_callback(solver, record_progress);
    kgl_iterative_solver_solve(solver, P, A, b, x);
}

/* The errors and trends of the reports, in order. */
std::vector<float> reported(const std::vector<KGL_SolverProgress> &reports)
{
    // Error and trend alternate as floats, so two runs can be compared exactly with one EXPECT_EQ.
    std::vector<float> out;
    for (const KGL_SolverProgress &p : reports) {
        out.push_back(p.error);
        out.push_back(p.trend);
    }
    return out;
}


/* ---- object, names, callback --------------------------------------------------------- */

struct MethodNameCase { int id; const char *name; bool valid; };
// Ids 0 to 11 are named and valid; anything else, the integer limits included, is named No and is
// invalid.
static const MethodNameCase kMethodNames[] = {
    {0, "LU", true},
    {1, "Jacobi", true},
    {2, "Gauss-Seidl", true},
    {3, "Successive Overrelaxation", true},
    {4, "Symmetric Successive Overrelaxation", true},
    {5, "Conjugate Gradient", true},
    {6, "Conjugate Gradient Squared", true},
    {7, "BiConjugate Gradient", true},
    {8, "BiConjugate Gradient Stabilized", true},
    {9, "Generalized Minimal Residual", true},
    {10, "Quasi-Minimal Residual", true},
    {11, "Chebyshev", true},
    {12, "No", false},
    {-1, "No", false},
    {INT_MIN, "No", false},
    {INT_MAX, "No", false},
};

TEST(KglIterative, MethodNamesAndValidity)
{
    for (const MethodNameCase &c : kMethodNames) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(kgl_iterative_solver_method_name(c.id), c.name);
        EXPECT_EQ(kgl_iterative_solver_is_valid_method(c.id), c.valid);
    }
}

TEST(KglIterative, ConstructionClearsEverythingAndLimitsKeepTheirOrder)
{
    KGL_IterativeSolver s;
    EXPECT_EQ(s.method, 0);
    EXPECT_EQ(s.inner, 0);
    EXPECT_EQ(s.outer, 0);
    EXPECT_EQ(s.tolerance, 0.0);
    EXPECT_EQ(s.preconditioner, nullptr);
    EXPECT_EQ(s.matrix, nullptr);
    EXPECT_EQ(s.rhs, nullptr);
    EXPECT_EQ(s.solution, nullptr);
    EXPECT_EQ(s.progress.name, "");
    EXPECT_EQ(s.progress.iteration, 0);
    EXPECT_FALSE(s.progress.converged);

    // The setter stores 42 without checking it.
    kgl_iterative_solver_set_method(s, 42);
    EXPECT_EQ(kgl_iterative_solver_get_method(s), 42);
    // Argument order is outer count, inner count, tolerance.
    kgl_iterative_solver_set_limits(s, 100, 20, 1e-6);
    EXPECT_EQ(s.outer, 100);
    EXPECT_EQ(s.inner, 20);
    int outer = 0, inner = 0;
    double tol = 0.0;
    kgl_iterative_solver_get_limits(s, outer, inner, tol);
    EXPECT_EQ(outer, 100);
    EXPECT_EQ(inner, 20);
    EXPECT_EQ(tol, 1e-6);

    // Reset clears the method and all three limits back to zero.
    kgl_iterative_solver_reset(s);
    EXPECT_EQ(s.method, 0);
    EXPECT_EQ(s.outer, 0);
    EXPECT_EQ(s.inner, 0);
    EXPECT_EQ(s.tolerance, 0.0);
}

struct PrintCase { const char *name; int iteration, maximum; float error, trend; const char *text; };
// The name line comes only with iteration 1; numbers show three decimals in exponent form, a space
// standing where a minus sign would go; four-digit iteration counts widen the bracket instead of
// being cut.
static const PrintCase kPrintCases[] = {
    {"first line carries the name", 1, 5, 4.0f, 4.0f,
     "Generalized Minimal Residual\n"
     " iteration: [  1 of 5  ]   |   error =  4.000e+00   |   trend =  4.000e+00\n"},
    {"later line without name", 2, 5, 0.0f, -4.0f,
     " iteration: [  2 of 5  ]   |   error =  0.000e+00   |   trend = -4.000e+00\n"},
    {"wide numbers", 1234, 1000, 1.5e-12f, -2.25e+30f,
     " iteration: [1234 of 1000]   |   error =  1.500e-12   |   trend = -2.250e+30\n"},
    {"iteration 0 prints no name", 0, 0, 0.125f, 0.0f,
     " iteration: [  0 of 0  ]   |   error =  1.250e-01   |   trend =  0.000e+00\n"},
};

TEST(KglIterative, DefaultCallbackText)
{
    for (const PrintCase &c : kPrintCases) {
        SCOPED_TRACE(c.name);
        KGL_SolverProgress p;
        p.name = "Generalized Minimal Residual";
        p.iteration = c.iteration;
        p.maximum = c.maximum;
        p.error = c.error;
        p.trend = c.trend;
        p.converged = false;
        OutputCapture cap;
        // The default callback returns 0 and writes only to stdout.
        const int rc = kgl_iterative_solver_print_progress(&p);
        cap.stop();
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(cap.out(), c.text);
        EXPECT_EQ(cap.err(), "");
    }
}

TEST(KglIterative, DefaultCallbackDuringSolvePrintsNameOncePerSolve)
{
    /* 2 x = 4: the first cycle finds x = 2, the second reports residual 0. */
    KGL_Matrix a = sparse(1, 1, 1);
    a(0, 0) = 2.0;
    const KGL_Vector b = vec({4.0});
    KGL_Vector x;
    KGL_Preconditioner P;
    KGL_IterativeSolver s;
    kgl_iterative_solver_set_method(s, KGL_SOLVER_GMRES);
    // The first report has error ||b|| = 4 and trend 4 - 0; the second has error 0 and trend -4,
    // and 0 is below the tolerance, so the solve stops.
    kgl_iterative_solver_set_limits(s, 5, 3, 1e-6);
    const std::string one =
        "Generalized Minimal Residual\n"
        " iteration: [  1 of 5  ]   |   error =  4.000e+00   |   trend =  4.000e+00\n"
        " iteration: [  2 of 5  ]   |   error =  0.000e+00   |   trend = -4.000e+00\n";
    OutputCapture cap;
    kgl_iterative_solver_solve(s, P, a, b, x);
    kgl_iterative_solver_solve(s, P, a, b, x);
    cap.stop();
    // Two solves print the name twice: it comes with each solve's first iteration.
    EXPECT_EQ(cap.out(), one + one);
    // GMRES starts from zero, so the one step lands on 2 exactly.
    EXPECT_EQ(x[0], 2.0);
}

TEST(KglIterative, EveryConstructionRestoresTheDefaultCallback)
{
    KGL_Matrix a = sparse(1, 1, 1);
    a(0, 0) = 2.0;
    const KGL_Vector b = vec({4.0});
    KGL_Vector x;
    KGL_Preconditioner P;

    KGL_IterativeSolver first;
    kgl_iterative_solver_set_method(first, KGL_SOLVER_GMRES);
    // outer 1 gives exactly one report per solve.
    kgl_iterative_solver_set_limits(first, 1, 1, 0.0);
    kgl_iterative_solver_set_callback(first, record_progress);
    {
        /* Another object's construction puts the printing callback back for both. */
        KGL_IterativeSolver second;
        g_reports.clear();
        OutputCapture cap;
        kgl_iterative_solver_solve(first, P, a, b, x);
        cap.stop();
        // second's construction replaced the callback set on first, so nothing reached
        // record_progress and the text went to stdout.
        EXPECT_TRUE(g_reports.empty());
        EXPECT_EQ(cap.out(),
                  "Generalized Minimal Residual\n"
                  " iteration: [  1 of 1  ]   |   error =  4.000e+00   |   trend =  4.000e+00\n");

        /* Setting it on one object sets it for all; destroying one leaves it. */
        kgl_iterative_solver_set_callback(second, record_progress);
    }
    g_reports.clear();
    OutputCapture cap;
    kgl_iterative_solver_solve(first, P, a, b, x);
    cap.stop();
    EXPECT_EQ(cap.out(), "");
    // The recording callback set through second still applies to first after second is gone.
    ASSERT_EQ(g_reports.size(), 1u);

    /* A re-initialisation is a construction too. */
    kgl_iterative_solver_init(first);
    kgl_iterative_solver_set_method(first, KGL_SOLVER_GMRES);
    kgl_iterative_solver_set_limits(first, 1, 1, 0.0);
    OutputCapture cap2;
    kgl_iterative_solver_solve(first, P, a, b, x);
    cap2.stop();
    // init puts the printing callback back, so output appears again.
    EXPECT_NE(cap2.out(), "");
}

/* ---- solve dispatch ------------------------------------------------------------------ */

struct DispatchCase { const char *name; int method; int x_count; const char *progress_name; };
// Method ids without a solving routine: LU (0), Chebyshev (11) and unknown ids. An x of the wrong
// length comes back resized to 3 zeros.
static const DispatchCase kDispatchCases[] = {
    {"LU keeps x of the right length", 0, 3, "LU"},
    {"Chebyshev keeps x", 11, 3, "Chebyshev"},
    {"id 12 is named No", 12, 3, "No"},
    {"negative id", -3, 3, "No"},
    {"LU with a longer x gives zeros", 0, 5, "LU"},
    {"LU with an empty x gives zeros", 0, 0, "LU"},
};

TEST(KglIterative, MethodsWithoutRoutineComputeNothing)
{
    const KGL_Matrix a = laplacian_1d(3);
    const KGL_Vector b = vec({1.0, 2.0, 3.0});
    KGL_Preconditioner P;
    for (const DispatchCase &c : kDispatchCases) {
        SCOPED_TRACE(c.name);
        KGL_IterativeSolver s;
        // Preset values that no dispatch sets, to show the routine leaves them alone.
        s.progress.iteration = 99;
        s.progress.error = 0.5f;
        s.matrix_norm = 8.0;
        KGL_Vector x(c.x_count);
        for (int i = 0; i < c.x_count; i++)
            x[i] = 7.0 + i;
        run_solve(s, c.method, 17, 4, 0.0, P, a, b, x);
        EXPECT_TRUE(g_reports.empty());
        EXPECT_EQ(s.progress.name, c.progress_name);
        // maximum takes the outer count 17 even though no iteration runs.
        EXPECT_EQ(s.progress.maximum, 17);
        EXPECT_EQ(s.progress.iteration, 99);
        EXPECT_EQ(s.progress.error, 0.5f);
        EXPECT_EQ(s.matrix_norm, 8.0);
        // The solver records the addresses of the objects passed in.
        EXPECT_EQ(s.matrix, &a);
        EXPECT_EQ(s.rhs, &b);
        EXPECT_EQ(s.solution, &x);
        EXPECT_EQ(s.preconditioner, &P);
        // An x of the right length keeps 7, 8, 9; any other length comes back as three zeros.
        ASSERT_EQ(x.count, 3);
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(x[i], c.x_count == 3 ? 7.0 + i : 0.0);
    }
}

TEST(KglIterative, OuterCountZeroMakesNoReport)
{
    const KGL_Matrix a = laplacian_1d(3);
    const KGL_Vector b = vec({1.0, 2.0, 3.0});
    KGL_Preconditioner P;
    kgl_precond_set_type(P, KGL_PRECOND_POINT_JACOBI);
    kgl_precond_setup(P, a);
    KGL_IterativeSolver s;

    KGL_Vector x = vec({1.0, -1.0, 5.0});
    // outer 0: CG makes no report and leaves x as given.
    run_solve(s, KGL_SOLVER_CG, 0, 5, 0.0, P, a, b, x);
    EXPECT_TRUE(g_reports.empty());
    EXPECT_EQ(x[0], 1.0);
    EXPECT_EQ(x[1], -1.0);
    EXPECT_EQ(x[2], 5.0);

    // GMRES with outer 0 reports nothing but still zeroes x: it starts from zero whatever x holds.
    run_solve(s, KGL_SOLVER_GMRES, 0, 5, 0.0, P, a, b, x);
    EXPECT_TRUE(g_reports.empty());
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(x[i], 0.0);
}

/* ---- conjugate gradient -------------------------------------------------------------- */

TEST(KglIterative, CgFromExactSolutionStopsAtOnceWhateverTheTolerance)
{
    const KGL_Matrix a = laplacian_1d(4);
    const KGL_Vector xs = vec({1.0, 2.0, 3.0, 4.0});
    // Row by row: 2 - 2 = 0, -1 + 4 - 3 = 0, -2 + 6 - 4 = 0, -3 + 8 = 5.
    const KGL_Vector b = vec({0.0, 0.0, 0.0, 5.0}); /* A xs exactly */
    KGL_Preconditioner P;
    kgl_precond_set_type(P, KGL_PRECOND_POINT_JACOBI);
    kgl_precond_setup(P, a);
    KGL_IterativeSolver s;
    KGL_Vector x = xs;
    // With r = 0, rho and p.Ap are both 0 and 0/0 counts as 0, so alpha is 0 and x is untouched;
    // error 0 and trend 0 then stop the first iteration as converged, despite tolerance 0.
    run_solve(s, KGL_SOLVER_CG, 10, 0, 0.0, P, a, b, x);
    ASSERT_EQ(g_reports.size(), 1u);
    EXPECT_EQ(g_reports[0].name, "Conjugate Gradient");
    EXPECT_EQ(g_reports[0].iteration, 1);
    EXPECT_EQ(g_reports[0].maximum, 10);
    EXPECT_EQ(g_reports[0].error, 0.0f);
    EXPECT_EQ(g_reports[0].trend, 0.0f);
    EXPECT_TRUE(g_reports[0].converged);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(x[i], xs[i]);
    /* Norms: Frobenius of the stored entries, ||b||, ||x||, running ||r||. */
    EXPECT_DOUBLE_EQ(s.matrix_norm, std::sqrt(4 * 4.0 + 6 * 1.0));
    // Four diagonal 2s and six off-diagonal -1s give sqrt(22); ||b|| = 5; ||xs|| = sqrt(1 + 4 + 9
    // + 16).
    EXPECT_DOUBLE_EQ(s.rhs_norm, 5.0);
    EXPECT_DOUBLE_EQ(s.solution_norm, std::sqrt(30.0));
    EXPECT_EQ(s.residual_norm, 0.0);
}

TEST(KglIterative, CgOnDiagonalSystemWithJacobiConvergesInOneIteration)
{
    // Two slots per row, though only the diagonal is set.
    KGL_Matrix a = sparse(4, 4, 2);
    const double d[4] = {2.0, 5.0, 0.5, 8.0};
    for (int i = 0; i < 4; i++)
        a(i, i) = d[i];
    const KGL_Vector b = vec({1.0, 2.0, 3.0, 4.0});
    KGL_Preconditioner P;
    kgl_precond_set_type(P, KGL_PRECOND_POINT_JACOBI);
    kgl_precond_setup(P, a);
    KGL_IterativeSolver s;
    KGL_Vector x(4);
    // With point Jacobi the preconditioned residual b_i / d_i is already the exact answer: alpha =
    // rho / rho = 1, r becomes 0, and the tolerance stops the first iteration.
    run_solve(s, KGL_SOLVER_CG, 10, 0, 1e-6, P, a, b, x);
    ASSERT_EQ(g_reports.size(), 1u);
    EXPECT_TRUE(g_reports[0].converged);
    for (int i = 0; i < 4; i++)
        EXPECT_NEAR(x[i], b[i] / d[i], 1e-14);
}

TEST(KglIterative, CgFirstReportHasTrendEqualToError)
{
    const KGL_Matrix a = laplacian_1d(10);
    KGL_Vector b(10);
    for (int i = 0; i < 10; i++)
        b[i] = 1.0;
    KGL_Preconditioner P;
    kgl_precond_set_type(P, KGL_PRECOND_POINT_JACOBI);
    kgl_precond_setup(P, a);
    KGL_IterativeSolver s;
    KGL_Vector x(10);
    // Tolerance 0 and outer 3: three reports, none converged.
    run_solve(s, KGL_SOLVER_CG, 3, 0, 0.0, P, a, b, x);
    ASSERT_EQ(g_reports.size(), 3u);
    // The previous error starts at 0, so the first trend equals the first error.
    EXPECT_EQ(g_reports[0].trend, g_reports[0].error);
    EXPECT_GT(g_reports[0].error, 0.0f);
    for (int k = 0; k < 3; k++) {
        EXPECT_EQ(g_reports[k].iteration, k + 1);
        EXPECT_FALSE(g_reports[k].converged);
    }
    /* The last report's error is the running residual over the norms. */
    EXPECT_FLOAT_EQ(g_reports[2].error,
                    (float)(s.residual_norm / (s.solution_norm * s.matrix_norm + s.rhs_norm)));
}

TEST(KglIterative, CgWithNamedOnlyPreconditionerRunsAsWithout)
{
    /* Types 3 to 5 build nothing of their own: they must iterate exactly as type 0, not
     * stop on a zero trend with x untouched. */
    const KGL_Matrix a = laplacian_1d(5);
    const KGL_Vector b = vec({1.0, 0.0, 0.0, 0.0, 1.0});
    KGL_Preconditioner none;
    kgl_precond_set_type(none, KGL_PRECOND_NONE);
    kgl_precond_setup(none, a);
    KGL_IterativeSolver s;
    KGL_Vector x_none(5);
    run_solve(s, KGL_SOLVER_CG, 10, 0, 1e-12, none, a, b, x_none);
    // The reports and solution with type NONE are the reference for the three named-only types
    // below.
    const std::vector<float> expected = reported(g_reports);
    ASSERT_TRUE(g_reports.back().converged);
    for (int i = 0; i < 5; i++)
        EXPECT_NEAR(x_none[i], 1.0, 1e-12);

    for (int type : {KGL_PRECOND_SSOR, KGL_PRECOND_ILU, KGL_PRECOND_DILU}) {
        SCOPED_TRACE(type);
        KGL_Preconditioner P;
        kgl_precond_set_type(P, type);
        OutputCapture cap;
        kgl_precond_setup(P, a);
        cap.stop();
        // Setup warns once on stderr for each of these types.
        EXPECT_EQ(cap.err(), "WARNING: Preconditioner " + kgl_precond_name(type) +
                                 " is not available => acting as no preconditioner\n");
        KGL_Vector x(5);
        run_solve(s, KGL_SOLVER_CG, 10, 0, 1e-12, P, a, b, x);
        // Same floats in the same order: the named-only types take exactly the unpreconditioned
        // path.
        EXPECT_EQ(reported(g_reports), expected);
        for (int i = 0; i < 5; i++)
            EXPECT_EQ(x[i], x_none[i]);
    }
}

TEST(KglIterative, CgConvergesWhateverTheUnits)
{
    /* A cube of tetrahedra with conductivity 1 has rho and p.Ap far below 1e-10 long
     * before a tight tolerance is met; multiplied by 1e6 or 1e-6 it is the same problem.
     * All three must converge in about the same number of iterations to the same
     * answer, the exact linear field. */
    const double scales[] = {1.0, 1e6, 1e-6};
    // Iteration counts of the three scales; the other two must lie within 3 of the first.
    int iterations[3] = {0, 0, 0};
    for (int t = 0; t < 3; t++) {
        SCOPED_TRACE(scales[t]);
        const TetLaplacian sys = tet_laplacian(8, scales[t]);
        KGL_Preconditioner P;
        kgl_precond_set_type(P, KGL_PRECOND_POINT_JACOBI);
        kgl_precond_setup(P, sys.A);
        KGL_IterativeSolver s;
        KGL_Vector x(sys.b.count);
        run_solve(s, KGL_SOLVER_CG, 2000, 0, 1e-13, P, sys.A, sys.b, x);
        ASSERT_FALSE(g_reports.empty());
        EXPECT_TRUE(g_reports.back().converged);
        // Converged below the tight tolerance, with x equal to the linear field within 1e-10 at
        // every scale.
        EXPECT_LT(g_reports.back().error, 1e-13f);
        iterations[t] = g_reports.back().iteration;
        for (int i = 0; i < x.count; i++)
            ASSERT_NEAR(x[i], sys.x_of[(size_t)i], 1e-10) << i;
    }
    EXPECT_NEAR(iterations[1], iterations[0], 3);
    EXPECT_NEAR(iterations[2], iterations[0], 3);
}

struct BreakdownCase {
    const char *name;
    double d0, d1, b0, b1; /* diagonal system diag(d0, d1) x = (b0, b1) */
    int reports;           /* reports made before the breakdown */
    const char *message;
};
static const BreakdownCase kBreakdowns[] = {
    /* p = r = (1, 1) and A p = (1, -1): p.Ap is exactly 0 in the first iteration. */
    {"indefinite system gives p.Ap = 0", 1.0, -1.0, 1.0, 1.0, 0,
     "WARNING: Conjugate Gradient breaks down in iteration 1: p.Ap = 0, not converged\n"},
    {"infinite entry gives p.Ap = inf", kInf, 1.0, 1.0, 1.0, 0,
     "WARNING: Conjugate Gradient breaks down in iteration 1: p.Ap = inf, not converged\n"},
    /* The first step overflows x, so the error's J is infinite. */
    {"overflowing solution gives J = inf", 1e-160, 1e-160, 1e150, 1e150, 0,
     "WARNING: Conjugate Gradient breaks down in iteration 1: J = inf, not converged\n"},
};

TEST(KglIterative, CgBreakdownStopsUnconvergedWithOneLine)
{
    for (const BreakdownCase &c : kBreakdowns) {
        SCOPED_TRACE(c.name);
        // Diagonal only, two slots per row; with no preconditioner z = r.
        KGL_Matrix a = sparse(2, 2, 2);
        a(0, 0) = c.d0;
        a(1, 1) = c.d1;
        const KGL_Vector b = vec({c.b0, c.b1});
        KGL_Preconditioner P;
        kgl_precond_set_type(P, KGL_PRECOND_NONE);
        kgl_precond_setup(P, a);
        KGL_IterativeSolver s;
        KGL_Vector x(2);
        OutputCapture cap;
        run_solve(s, KGL_SOLVER_CG, 50, 0, 1e-6, P, a, b, x);
        cap.stop();
        // Exactly one warning line names the iteration and the quantity that failed.
        EXPECT_EQ(cap.err(), c.message);
        // The breakdown comes before the first report, so none is made and the solve ends not
        // converged.
        EXPECT_EQ((int)g_reports.size(), c.reports);
        EXPECT_FALSE(s.progress.converged);
    }
}

TEST(KglIterative, CgStartsFromZerosWhenTheSolutionChangesLength)
{
    const KGL_Matrix a = laplacian_1d(6);
    const KGL_Vector b = vec({1.0, -2.0, 3.0, 0.5, 0.0, 2.0});
    KGL_Preconditioner P;
    kgl_precond_set_type(P, KGL_PRECOND_POINT_JACOBI);
    kgl_precond_setup(P, a);

    KGL_IterativeSolver s;
    // Reference run from an all-zero x of the right length, two iterations.
    KGL_Vector zero_start(6);
    run_solve(s, KGL_SOLVER_CG, 2, 0, 0.0, P, a, b, zero_start);
    const std::vector<KGL_SolverProgress> expected = g_reports;

    // Lengths 0, 3 and 9 all mismatch n = 6; the 1e300 entries would wreck the run if any were
    // used.
    for (int len : {0, 3, 9}) {
        SCOPED_TRACE(len);
        KGL_Vector x(len);
        for (int i = 0; i < len; i++)
            x[i] = 1e300;
        run_solve(s, KGL_SOLVER_CG, 2, 0, 0.0, P, a, b, x);
        // x is resized to 6 and holds the numbers of the zero-start run.
        ASSERT_EQ(x.count, 6);
        for (int i = 0; i < 6; i++)
            EXPECT_EQ(x[i], zero_start[i]);
        ASSERT_EQ(g_reports.size(), expected.size());
        for (size_t k = 0; k < expected.size(); k++)
            EXPECT_EQ(g_reports[k].error, expected[k].error);
    }
}

TEST(KglIterative, CgOnDenseMatrixMatchesSparse)
{
    /* Columns enter each sparse row in ascending order, so both walks add the same terms
     * in the same order and the results agree to the last bit. */
    KGL_Matrix sp = sparse(7, 7, 3);
    // Slots are taken in ascending column order: i - 1, i, i + 1.
    for (int i = 0; i < 7; i++) {
        if (i > 0)
            sp(i, i - 1) = -1.0;
        sp(i, i) = 2.0 + 0.1 * i;
        if (i < 6)
            sp(i, i + 1) = -1.0;
    }
    // The dense copy holds the same values, with zeros everywhere no slot was stored.
    KGL_Matrix dn(7, 7);
    for (int i = 0; i < 7; i++)
        for (int j = 0; j < 7; j++)
            dn(i, j) = kgl_matrix_value(sp, i, j);
    const KGL_Vector b = vec({1.0, 2.0, 0.0, -1.0, 4.0, 0.5, 3.0});
    KGL_Preconditioner P;
    kgl_precond_set_type(P, KGL_PRECOND_POINT_JACOBI);
    kgl_precond_setup(P, sp);
    KGL_IterativeSolver s;
    KGL_Vector xs(7), xd(7);
    run_solve(s, KGL_SOLVER_CG, 20, 0, 1e-12, P, sp, b, xs);
    const size_t reports = g_reports.size();
    const double norm_sparse = s.matrix_norm;
    run_solve(s, KGL_SOLVER_CG, 20, 0, 1e-12, P, dn, b, xd);
    EXPECT_EQ(g_reports.size(), reports);
    // The Frobenius norm of the dense matrix only adds zeros, so it equals the sparse one exactly.
    EXPECT_EQ(s.matrix_norm, norm_sparse);
    // Exact equality of the solutions, as well as equal report counts.
    for (int i = 0; i < 7; i++)
        EXPECT_EQ(xd[i], xs[i]);
}

/* ---- GMRES --------------------------------------------------------------------------- */

TEST(KglIterative, GmresOneByOneSolvesInFirstCycle)
{
    KGL_Matrix a = sparse(1, 1, 1);
    a(0, 0) = 2.0;
    const KGL_Vector b = vec({4.0});
    KGL_Preconditioner P;
    KGL_IterativeSolver s;
    // The 123 is discarded: GMRES starts from zero.
    KGL_Vector x = vec({123.0});
    run_solve(s, KGL_SOLVER_GMRES, 1, 5, 0.0, P, a, b, x);
    ASSERT_EQ(g_reports.size(), 1u);
    // The report comes before the cycle: error |4 - 2*0| = 4, trend 4 - 0, not converged since
    // tolerance 0 is not above 4; the cycle then sets x to 2, and outer 1 ends the solve.
    EXPECT_EQ(g_reports[0].error, 4.0f);
    EXPECT_EQ(g_reports[0].trend, 4.0f);
    EXPECT_FALSE(g_reports[0].converged);
    EXPECT_EQ(x[0], 2.0);
}

struct GmresStopCase {
    const char *name;
    int outer;
    double tolerance;
    size_t reports;
    bool last_converged;
    bool x_zero;
};
/* b = (3, 4): the first report's error is ||b|| = 5. */
static const GmresStopCase kGmresStops[] = {
    {"tolerance above ||b|| stops at once with x = 0", 10, 5.5, 1, true, true},
    {"tolerance equal to the error does not stop", 1, 5.0, 1, false, false},
    {"outer count reached without convergence", 3, 0.0, 3, false, false},
};

// The tolerance must lie strictly above the error: 5.5 stops before any cycle, leaving x = 0 and
// marking convergence; 5.0 does not stop, so the one cycle runs and changes x; with tolerance 0
// the run ends at the outer count, its last iteration equal to maximum.
TEST(KglIterative, GmresStoppingRules)
{
    /* Restart length 1 on the Laplacian: every cycle improves but none converges. */
    KGL_Matrix a = laplacian_1d(2);
    const KGL_Vector b = vec({3.0, 4.0});
    KGL_Preconditioner P;
    for (const GmresStopCase &c : kGmresStops) {
        SCOPED_TRACE(c.name);
        KGL_IterativeSolver s;
        // Preset values that GMRES must leave alone.
        s.matrix_norm = 3.5;
        s.residual_norm = -1.0;
        KGL_Vector x(2);
        run_solve(s, KGL_SOLVER_GMRES, c.outer, 1, c.tolerance, P, a, b, x);
        ASSERT_EQ(g_reports.size(), c.reports);
        EXPECT_EQ(g_reports[0].error, 5.0f);
        EXPECT_EQ(g_reports[0].trend, 5.0f);
        EXPECT_EQ(g_reports[0].name, "Generalized Minimal Residual");
        const KGL_SolverProgress &last = g_reports.back();
        EXPECT_EQ(last.iteration, (int)c.reports);
        EXPECT_EQ(last.converged, c.last_converged);
        if (!c.last_converged) {
            EXPECT_EQ(last.iteration, last.maximum);
        }
        // x stays zero only when the solve stopped before the first cycle.
        EXPECT_EQ(x[0] == 0.0 && x[1] == 0.0, c.x_zero);
        /* GMRES writes none of the norms. */
        EXPECT_EQ(s.matrix_norm, 3.5);
        EXPECT_EQ(s.residual_norm, -1.0);
    }
}

TEST(KglIterative, GmresInnerCountBelowOneActsAsOne)
{
    const KGL_Matrix a = laplacian_1d(8);
    KGL_Vector b(8);
    for (int i = 0; i < 8; i++)
        b[i] = 1.0 + i;
    KGL_Preconditioner P;
    KGL_IterativeSolver s;
    KGL_Vector ref(8);
    // Restart length 1 is the reference for the out-of-range inner counts below.
    run_solve(s, KGL_SOLVER_GMRES, 4, 1, 0.0, P, a, b, ref);
    const std::vector<KGL_SolverProgress> expected = g_reports;
    for (int inner : {0, -1, INT_MIN}) {
        SCOPED_TRACE(inner);
        KGL_Vector x(8);
        // 0, -1 and INT_MIN must give exactly what inner = 1 gives: the same x and the same
        // errors.
        run_solve(s, KGL_SOLVER_GMRES, 4, inner, 0.0, P, a, b, x);
        for (int i = 0; i < 8; i++)
            EXPECT_EQ(x[i], ref[i]);
        ASSERT_EQ(g_reports.size(), expected.size());
        for (size_t k = 0; k < expected.size(); k++)
            EXPECT_EQ(g_reports[k].error, expected[k].error);
    }
}

TEST(KglIterative, GmresLeavesRowsWithoutDiagonalUntouched)
{
    /* Rows 0 and 1 hold no diagonal; the diagonal is read by value, so no slot is taken
     * and those components of the preconditioned basis are 0. */
    KGL_Matrix a = sparse(3, 3, 3);
    a(0, 1) = 1.0;
    a(1, 0) = 1.0;
    // Stores an explicit zero, which takes a slot that the snapshot includes.
    a(1, 2) = 0.0;
    a(2, 2) = 4.0;
    const Snapshot before = snapshot(a);
    const KGL_Vector b = vec({1.0, 1.0, 8.0});
    KGL_Preconditioner P;
    KGL_IterativeSolver s;
    KGL_Vector x(3);
    run_solve(s, KGL_SOLVER_GMRES, 3, 3, 0.0, P, a, b, x);
    expect_same_storage(before, a);
    // Rows 0 and 1 have zero diagonal, so their basis components are 0 and x[0], x[1] never move;
    // row 2 alone gives 8 / 4 = 2.
    EXPECT_EQ(x[0], 0.0);
    EXPECT_EQ(x[1], 0.0);
    EXPECT_DOUBLE_EQ(x[2], 2.0);
}

/* ---- against a literal implementation ------------------------------------------------ */

/* A quotient of the CG step as documented: the divisor as it stands; 0 / 0 is 0;
 * false (breakdown) for any other zero divisor and for a divisor that is not finite. */
bool cg_divide(double num, double den, double &q)
{
    // Examples: 1 / 0 and 1 / inf break down; 0 / 0 gives 0 and the step goes on.
    if (den != 0.0 && std::isfinite(den)) {
        q = num / den;
        return true;
    }
    if (den != 0.0 || num != 0.0)
        return false;
    q = 0.0;
    return true;
}

/* Stored slot k of row i as the slot walk sees it. */
double slot_value(const KGL_Matrix &a, int i, int k)
{
    // Values are laid out row by row with bandwidth slots per row, so slot k of row i sits at i *
    // bandwidth + k.
    return a.values[i * a.bandwidth + k];
}

/* sum a_i b_i over blocks of KGL_CG_BLOCK_ROWS (terms with a zero factor skipped), the
 * block sums added in block order. */
double blocked_dot(const KGL_Vector &a, const KGL_Vector &b)
{
    double total = 0.0;
    for (int first = 0; first < a.count; first += KGL_CG_BLOCK_ROWS) {
        double sum = 0.0;
        // Skipping zero factors keeps 0 * inf and 0 * NaN out of the sum.
        for (int i = first; i < a.count && i < first + KGL_CG_BLOCK_ROWS; i++)
            if (a[i] != 0.0 && b[i] != 0.0)
                sum += a[i] * b[i];
        // Block sums are added in block order; floating-point addition is not associative, so the
        // solver must group its sums the same way for the exact comparisons to hold.
        total += sum;
    }
    return total;
}

double blocked_norm(const KGL_Vector &a)
{
    double total = 0.0;
    for (int first = 0; first < a.count; first += KGL_CG_BLOCK_ROWS) {
        double sum = 0.0;
        // Unlike the dot product, every term enters, zero or not.
        for (int i = first; i < a.count && i < first + KGL_CG_BLOCK_ROWS; i++)
            sum += a[i] * a[i];
        total += sum;
    }
    return std::sqrt(total);
}

/* Conjugate gradient step by step as documented, one pass per operation, with dot
 * products and norms summed in blocks.  Returns the reported errors and trends. */
std::vector<float> literal_cg(const KGL_Matrix &a, const KGL_Vector &b, KGL_Vector &x,
                              const KGL_Preconditioner &P, int outer, double tol)
{
    const int n = a.rows;
    std::vector<float> out;
    KGL_Vector r(n), z(n), p(n), q(n);
    double mn = 0.0, bn = 0.0;
    // r = b - A x with zero products skipped, while mn sums the squares of all stored slots,
    // stored zeros included.
    for (int i = 0; i < n; i++) {
        r[i] = b[i];
        bn += b[i] * b[i];
        const KGL_IntegerVector cols = kgl_matrix_row_columns(a, i);
        for (int k = 0; k < cols.count; k++) {
            const double v = slot_value(a, i, k);
            mn += v * v;
            if (v != 0.0 && x[cols[k]] != 0.0)
                r[i] = r[i] - v * x[cols[k]];
        }
    }
    mn = std::sqrt(mn);
    bn = std::sqrt(bn);
    // prev at 0 makes the first trend equal the first error; rho_old is read only from the second
    // pass on.
    double rho_old = 0.0, prev = 0.0;
    for (int k = 0; k < outer; k++) {
        // z is cleared before the preconditioner writes into it.
        kgl_vector_zero(z);
        kgl_precond_apply(P, r, z);
        const double rho = blocked_dot(z, r);
        if (k == 0) {
            p = z;
        } else {
            double beta;
            // beta = rho / rho_old; a breakdown ends the loop without a report for this pass.
            if (!cg_divide(rho, rho_old, beta))
                break;
            for (int j = 0; j < n; j++)
                p[j] = beta * p[j] + z[j];
        }
        // q = A p over stored slots, skipping zero factors as the residual does.
        for (int i = 0; i < n; i++) {
            q[i] = 0.0;
            const KGL_IntegerVector cols = kgl_matrix_row_columns(a, i);
            for (int t = 0; t < cols.count; t++) {
                const double v = slot_value(a, i, t);
                if (v != 0.0 && p[cols[t]] != 0.0)
                    q[i] += v * p[cols[t]];
            }
        }
        double alpha;
        // alpha = rho / (p . q); a zero or non-finite p.Ap ends the loop before this pass reports.
        if (!cg_divide(rho, blocked_dot(p, q), alpha))
            break;
        // With alpha = 0 neither x nor r is touched, so no 0 * inf enters them.
        if (alpha != 0.0) {
            for (int j = 0; j < n; j++)
                x[j] = x[j] + alpha * p[j];
            for (int j = 0; j < n; j++)
                r[j] = r[j] - alpha * q[j];
        }
        rho_old = rho;
        double e;
        // Relative error ||r|| / (||x|| ||A|| + ||b||); with r, x and b all zero this is 0 / 0,
        // which counts as 0.
        if (!cg_divide(blocked_norm(r), blocked_norm(x) * mn + bn, e))
            break;
        const float error = (float)e, trend = (float)(e - prev);
        out.push_back(error);
        out.push_back(trend);
        // The tolerance is compared with the float-rounded error; a trend below 1e-20 in size also
        // stops the loop.
        if (tol > (double)error || std::fabs((double)trend) < 1e-20)
            break;
        prev = e;
    }
    return out;
}

/* Restarted GMRES step by step as documented (diagonal read by value). */
std::vector<float> literal_gmres(const KGL_Matrix &a, const KGL_Vector &b, KGL_Vector &x,
                                 int outer, int m, double tol)
{
    const int n = a.rows;
    std::vector<float> out;
    // x is replaced by n zeros: the GMRES path ignores any start it is given.
    x = KGL_Vector(n);
    // V holds m + 1 orthonormal basis vectors and Z the m diagonally scaled ones x is built from;
    // H is the (m + 1) x m Hessenberg matrix and g the rotated right-hand side.
    std::vector<KGL_Vector> V(m + 1, KGL_Vector(n)), Z(m, KGL_Vector(n));
    std::vector<std::vector<double>> H(m + 1, std::vector<double>(m));
    std::vector<double> g(m + 1), y(m), c(m), sn(m);
    KGL_Vector w(n), r(n);
    double prev = 0.0;
    for (int cyc = 0; cyc < outer; cyc++) {
        // H is cleared each cycle, since a short cycle rewrites only its first columns.
        for (auto &row : H)
            std::fill(row.begin(), row.end(), 0.0);
        // Unlike CG, this residual multiplies every stored slot, zero factors included.
        for (int i = 0; i < n; i++) {
            r[i] = b[i];
            const KGL_IntegerVector cols = kgl_matrix_row_columns(a, i);
            for (int k = 0; k < cols.count; k++)
                r[i] = r[i] - slot_value(a, i, k) * x[cols[k]];
        }
        const double beta = kgl_vector_norm(r);
        const float error = (float)beta, trend = (float)(beta - prev);
        out.push_back(error);
        out.push_back(trend);
        // The report precedes the cycle, so a stop here leaves x as the previous cycle made it;
        // the trend bound is 1e-10, not CG's 1e-20.
        if (tol > (double)error || std::fabs((double)trend) < 1e-10)
            break;
        prev = beta;
        // A zero residual gives a zero first basis vector instead of a division by zero.
        for (int k = 0; k < n; k++)
            V[0][k] = beta != 0.0 ? r[k] / beta : 0.0;
        std::fill(g.begin(), g.end(), 0.0);
        g[0] = beta;
        int steps = 0;
        for (int j = 0;; j++) {
            for (int k = 0; k < n; k++) {
                // The diagonal is read by value; a missing or zero diagonal scales that component
                // to 0.
                const double d = kgl_matrix_value(a, k, k);
                Z[j][k] = d != 0.0 ? V[j][k] / d : 0.0;
            }
            for (int i = 0; i < n; i++) {
                w[i] = 0.0;
                const KGL_IntegerVector cols = kgl_matrix_row_columns(a, i);
                for (int t = 0; t < cols.count; t++) {
                    const double v = slot_value(a, i, t);
                    if (v != 0.0 && Z[j][cols[t]] != 0.0)
                        w[i] += v * Z[j][cols[t]];
                }
            }
            // Modified Gram-Schmidt: each coefficient is taken against the partly orthogonalised
            // w.
            for (int l = 0; l <= j; l++) {
                H[l][j] = kgl_vector_dot(V[l], w);
                for (int t = 0; t < n; t++)
                    w[t] = w[t] - H[l][j] * V[l][t];
            }
            H[j + 1][j] = kgl_vector_norm(w);
            for (int t = 0; t < n; t++)
                V[j + 1][t] = H[j + 1][j] != 0.0 ? w[t] / H[j + 1][j] : 0.0;
            // The rotations of earlier steps are applied to the new column before its own rotation
            // is formed.
            for (int l = 1; l <= j; l++) {
                const double t = H[l - 1][j];
                H[l - 1][j] = c[l - 1] * t + sn[l - 1] * H[l][j];
                H[l][j] = c[l - 1] * H[l][j] - sn[l - 1] * t;
            }
            const double nu = std::sqrt(H[j][j] * H[j][j] + H[j + 1][j] * H[j + 1][j]);
            c[j] = nu != 0.0 ? H[j][j] / nu : 0.0;
            sn[j] = nu != 0.0 ? H[j + 1][j] / nu : 0.0;
            H[j][j] = nu;
            H[j + 1][j] = 0.0;
            // After the rotation |g[j + 1]| estimates the residual norm this cycle reaches after j
            // + 1 steps.
            g[j + 1] = -sn[j] * g[j];
            g[j] = c[j] * g[j];
            steps = j + 1;
            // A cycle ends early once that estimate falls below 1e-4 of the cycle's starting
            // residual, or after m steps.
            if (1e-4 * beta > std::fabs(g[j + 1]) || steps == m)
                break;
        }
        const int J = steps;
        // Back substitution on the upper triangle; a zero pivot gives a zero coefficient.
        y[J - 1] = H[J - 1][J - 1] != 0.0 ? g[J - 1] / H[J - 1][J - 1] : 0.0;
        for (int l = J - 2; l >= 0; l--) {
            double sum = 0.0;
            for (int t = J - 1; t > l; t--)
                sum += H[l][t] * y[t];
            g[l] = g[l] - sum;
            y[l] = H[l][l] != 0.0 ? g[l] / H[l][l] : 0.0;
        }
        for (int k = 0; k < n; k++) {
            double sum = 0.0;
            // x grows by Z y, the scaled basis combined with the solved coefficients.
            for (int l = 0; l < J; l++)
                sum += y[l] * Z[l][k];
            x[k] = x[k] + sum;
        }
    }
    return out;
}


/* A non-symmetric sparse test matrix: slots taken in scrambled column order, one stored
 * zero, and row 7 without a stored diagonal when asked. */
KGL_Matrix scrambled_matrix(int n, bool missing_diagonal)
{
    // Five slots cover the five entries a row can have.
    KGL_Matrix a = sparse(n, n, 5);
    for (int i = 0; i < n; i++) {
        // Slots are taken in the order i + 2, i, i - 1, i + 1, i - 4, so columns are not ascending
        // within a row; row 11's upper neighbour is stored as an explicit zero.
        if (i + 2 < n)
            a(i, i + 2) = 0.3 + 0.01 * i;
        if (i != 7 || !missing_diagonal)
            a(i, i) = 4.0 + std::sin(1.0 * i);
        if (i > 0)
            a(i, i - 1) = -1.2;
        if (i + 1 < n)
            a(i, i + 1) = i == 11 ? 0.0 : -0.7;
        if (i > 3)
            a(i, i - 4) = 0.05 * (i % 3);
    }
    return a;
}

TEST(KglIterative, MethodsMatchLiteralImplementation)
{
    const int n = 60;
    // Every fifth entry of b is 0.
    KGL_Vector b(n);
    for (int i = 0; i < n; i++)
        b[i] = (i % 5 == 0) ? 0.0 : std::cos(0.37 * i);

    /* CG on the unscaled Laplacian: rho and p.Ap fall far below 1e-10 on the way. */
    const KGL_Matrix lap = laplacian_1d(n);
    for (int type : {KGL_PRECOND_POINT_JACOBI, KGL_PRECOND_BLOCK_JACOBI, KGL_PRECOND_NONE}) {
        SCOPED_TRACE(kgl_precond_name(type));
        KGL_Preconditioner P;
        kgl_precond_set_type(P, type);
        kgl_precond_setup(P, lap);
        KGL_IterativeSolver s;
        KGL_Vector x(n), x_ref(n);
        // A start that is nonzero in every third entry, so the initial residual is not simply b.
        for (int i = 0; i < n; i += 3)
            x[i] = x_ref[i] = 0.5;
        // Tolerance 1e-30 never stops either run; both end on the trend, a breakdown or the 150
        // passes, and must agree bit for bit.
        run_solve(s, KGL_SOLVER_CG, 150, 0, 1e-30, P, lap, b, x);
        const std::vector<float> expect = literal_cg(lap, b, x_ref, P, 150, 1e-30);
        EXPECT_EQ(reported(g_reports), expect);
        for (int i = 0; i < n; i++)
            ASSERT_EQ(x[i], x_ref[i]) << i;
    }

    /* Without the diagonal of row 7 the residual stalls; with it, long cycles end early
     * on the 1e-4 reduction. */
    struct GmresRun { bool missing_diagonal; int inner; };
    for (const GmresRun &c : {GmresRun{true, 1}, GmresRun{true, 4}, GmresRun{true, 9},
                              GmresRun{false, 3}, GmresRun{false, 40}}) {
        SCOPED_TRACE(testing::Message() << c.missing_diagonal << " " << c.inner);
        const KGL_Matrix a = scrambled_matrix(n, c.missing_diagonal);
        const int inner = c.inner;
        KGL_Preconditioner P;
        KGL_IterativeSolver s;
        KGL_Vector x, x_ref;
        // x starts empty; the GMRES path sizes it.
        run_solve(s, KGL_SOLVER_GMRES, 12, inner, 1e-12, P, a, b, x);
        const std::vector<float> expect = literal_gmres(a, b, x_ref, 12, inner, 1e-12);
        EXPECT_EQ(reported(g_reports), expect);
        for (int i = 0; i < n; i++)
            ASSERT_EQ(x[i], x_ref[i]) << i;
    }
}

/* The 1-D Laplacian with every row also coupled to the row `reach` ahead (and back), a
 * stored zero in every fifth row: one worker forms the direction that far ahead of the
 * product, across block borders. */
KGL_Matrix long_coupled(int n, int reach)
{
    // Six slots: diagonal, the stored zero, two neighbours and the two couplings at distance
    // reach.
    KGL_Matrix a = sparse(n, n, 6);
    for (int i = 0; i < n; i++) {
        a(i, i) += 3.0;
        // An explicit zero at i + 2 in every fifth row, so zero skipping is exercised.
        if (i % 5 == 0 && i + 2 < n)
            a(i, i + 2) = 0.0;
        if (i > 0)
            a(i, i - 1) += -1.0;
        if (i + 1 < n)
            a(i, i + 1) += -1.0;
        if (i + reach < n)
            a(i, i + reach) += -0.5;
        if (i >= reach)
            a(i, i - reach) += -0.5;
    }
    return a;
}

TEST(KglIterative, CgSumsInBlocksAndGivesTheSameNumbersOnEveryWorkerCount)
{
    /* Two full blocks and a part: the block sums differ from one running sum. */
    const int n = 2 * KGL_CG_BLOCK_ROWS + 700;
    struct SystemCase { const char *name; KGL_Matrix a; };
    const SystemCase systems[] = {
        {"chain", laplacian_1d(n, 1e4)},
        {"couplings beyond a block", long_coupled(n, KGL_CG_BLOCK_ROWS + 900)},
    };
    KGL_Vector b(n);
    for (int i = 0; i < n; i++)
        b[i] = (i % 5 == 0) ? 0.0 : std::cos(0.37 * i);
    // The pool's worker count is saved here and restored after the loops.
    const int saved_threads = kgl_thread_pool_threads();
    for (const SystemCase &sys : systems)
        for (int type : {KGL_PRECOND_POINT_JACOBI, KGL_PRECOND_BLOCK_JACOBI, KGL_PRECOND_NONE}) {
            SCOPED_TRACE(testing::Message() << sys.name << ", " << kgl_precond_name(type));
            KGL_Preconditioner P;
            kgl_precond_set_type(P, type);
            kgl_precond_setup(P, sys.a);
            KGL_Vector x_ref(n);
            for (int i = 0; i < n; i += 3)
                x_ref[i] = 0.5;
            // Kept so that every worker count starts from the same x as the literal run.
            const KGL_Vector x0 = x_ref;
            // Tolerance 0 and 40 passes: the literal run fixes the numbers every worker count must
            // reproduce exactly.
            const std::vector<float> expect = literal_cg(sys.a, b, x_ref, P, 40, 0.0);
            for (int threads : {1, 2, 3, 8}) {
                SCOPED_TRACE(testing::Message() << threads << " threads");
                kgl_thread_pool_set_threads(threads);
                KGL_IterativeSolver s;
                KGL_Vector x = x0;
                run_solve(s, KGL_SOLVER_CG, 40, 0, 0.0, P, sys.a, b, x);
                EXPECT_EQ(reported(g_reports), expect);
                for (int i = 0; i < n; i++)
                    ASSERT_EQ(x[i], x_ref[i]) << i;
            }
        }
    kgl_thread_pool_set_threads(saved_threads);
}

/* ---- against LU ---------------------------------------------------------------------- */

TEST(KglIterative, LaplacianCgGmresAndLuAgree)
{
    /* The finite-difference Laplacian on n interior points of the unit interval; its
     * 1/h^2 scale keeps CG's inner products clear of the absolute 1e-10 clamps. */
    const int n = 200;
    // h = 1 / (n + 1), so the matrix carries the 1 / h^2 factor.
    const double scale = (n + 1.0) * (n + 1.0);
    KGL_Matrix a = laplacian_1d(n, scale);
    const Snapshot before = snapshot(a);
    /* A solution with smooth and rough parts; b = A xs. */
    KGL_Vector xs(n);
    for (int i = 0; i < n; i++)
        xs[i] = std::sin(3.0 * (i + 1) / n) + 0.25 * std::cos(1.7 * i);
    KGL_Vector b(n);
    // b = A xs computed directly, with the missing neighbours at both ends taken as 0.
    for (int i = 0; i < n; i++)
        b[i] = scale *
               (2.0 * xs[i] - (i > 0 ? xs[i - 1] : 0.0) - (i + 1 < n ? xs[i + 1] : 0.0));

    KGL_Vector x_lu;
    // LU must leave A's storage as it was, checked right after.
    kgl_lu_solve(a, b, x_lu);
    expect_same_storage(before, a);

    KGL_Preconditioner P;
    kgl_precond_set_type(P, KGL_PRECOND_POINT_JACOBI);
    kgl_precond_setup(P, a);
    KGL_IterativeSolver s;

    KGL_Vector x_cg(n);
    // Up to 5n passes to reach the relative tolerance 1e-13.
    run_solve(s, KGL_SOLVER_CG, 5 * n, 0, 1e-13, P, a, b, x_cg);
    expect_same_storage(before, a);
    ASSERT_FALSE(g_reports.empty());
    EXPECT_TRUE(g_reports.back().converged);

    KGL_Vector x_gm;
    // 50 cycles of restart length 60, tolerance 1e-6.
    run_solve(s, KGL_SOLVER_GMRES, 50, 60, 1e-6, P, a, b, x_gm);
    expect_same_storage(before, a);
    ASSERT_FALSE(g_reports.empty());
    EXPECT_TRUE(g_reports.back().converged);

    ASSERT_EQ(x_lu.count, n);
    for (int i = 0; i < n; i++) {
        SCOPED_TRACE(i);
        // LU must reach xs within 1e-6, and CG and GMRES must agree with LU's answer to the same
        // bound.
        EXPECT_NEAR(x_lu[i], xs[i], 1e-6);
        EXPECT_NEAR(x_cg[i], x_lu[i], 1e-6);
        EXPECT_NEAR(x_gm[i], x_lu[i], 1e-6);
    }
}

/* The radiosity system I - diag(1 - e) F of n patches: view factors F >= 0 with rows
 * summing below 1 and F_ii = 0, emissivities in (0.1, 0.9).  Diagonally dominant and
 * not symmetric.  Slots are taken in a scrambled column order. */
KGL_Matrix radiosity_matrix(int n)
{
    KGL_Matrix a = sparse(n, n, 7);
    for (int i = 0; i < n; i++) {
        // e = 0.1 + 0.8 (0.5 + 0.5 sin 1.7i) lies in [0.1, 0.9].
        const double e = 0.1 + 0.8 * (0.5 + 0.5 * std::sin(1.7 * i));
        // For n = 80 the offsets 5, 1, 11, -1, 3, 17 are distinct modulo n and never 0, so the
        // diagonal, added last, takes the seventh slot.
        const int cols[6] = {(i + 5) % n, (i + 1) % n, (i + 11) % n,
                             (i + n - 1) % n, (i + 3) % n, (i + 17) % n};
        const double f[6] = {0.05, 0.3, 0.1, 0.25, 0.15, 0.12}; /* sum 0.97 */
        // A row's off-diagonal sum stays at most 0.9 * 0.97 * 1.02, about 0.89, below the diagonal
        // 1.
        for (int k = 0; k < 6; k++)
            a(i, cols[k]) += -(1.0 - e) * f[k] * (1.0 + 0.01 * ((i + k) % 3));
        a(i, i) += 1.0;
    }
    return a;
}

/* Steady convection-diffusion on a line, upwind: tridiag(-1 - peclet, 2 + peclet, -1). */
KGL_Matrix upwind_matrix(int n, double peclet)
{
    KGL_Matrix a = sparse(n, n, 3);
    for (int i = 0; i < n; i++) {
        // Slot order upper, diagonal, lower; with peclet 3 each row is (-4, 5, -1), and interior
        // rows sum to 0.
        if (i + 1 < n)
            a(i, i + 1) = -1.0;
        a(i, i) = 2.0 + peclet;
        if (i > 0)
            a(i, i - 1) = -1.0 - peclet;
    }
    return a;
}

struct NonSymmetricCase {
    const char *name;
    KGL_Matrix (*make)();
    int inner;
};
// Captureless lambdas convert to the function pointer the table holds.
static const NonSymmetricCase kNonSymmetric[] = {
    {"radiosity I - diag(1 - e) F", [] { return radiosity_matrix(80); }, 10},
    {"radiosity, short restarts", [] { return radiosity_matrix(80); }, 2},
    {"upwind convection-diffusion", [] { return upwind_matrix(60, 3.0); }, 30},
    {"scrambled slots, stored zero", [] { return scrambled_matrix(60, false); }, 8},
};

TEST(KglIterative, GmresMatchesLuOnNonSymmetricSystems)
{
    for (const NonSymmetricCase &c : kNonSymmetric) {
        SCOPED_TRACE(c.name);
        const KGL_Matrix a = c.make();
        const int n = a.rows;
        /* Not symmetric, or the case proves nothing. */
        double asym = 0.0;
        for (int i = 0; i < n; i++)
            for (int j = 0; j < n; j++)
                asym = std::max(asym, std::fabs(a(i, j) - a(j, i)));
        ASSERT_GT(asym, 0.01);

        KGL_Vector b(n);
        // A smooth right-hand side with a jump of 3 at the last row.
        for (int i = 0; i < n; i++)
            b[i] = 1.0 + 0.5 * std::cos(0.9 * i) + (i == n - 1 ? 3.0 : 0.0);
        KGL_Vector x_lu;
        kgl_lu_solve(a, b, x_lu);

        KGL_Preconditioner P;
        KGL_IterativeSolver s;
        KGL_Vector x;
        // No preconditioner type is set; the GMRES path applies its own diagonal scaling.
        run_solve(s, KGL_SOLVER_GMRES, 200, c.inner, 1e-11, P, a, b, x);
        ASSERT_FALSE(g_reports.empty());
        EXPECT_TRUE(g_reports.back().converged);
        EXPECT_LT(g_reports.back().error, 1e-10f);
        // The bound is relative to the largest LU component.
        double scale = 0.0;
        for (int i = 0; i < n; i++)
            scale = std::max(scale, std::fabs(x_lu[i]));
        for (int i = 0; i < n; i++)
            ASSERT_NEAR(x[i], x_lu[i], 1e-9 * scale) << i;
        /* The residual of the answer, not only the reported one. */
        EXPECT_LT(kgl_residual_norm(a, b, x), 1e-10);
    }
}

/* One solver object keeps GMRES's storage from solve to solve.  A series of systems
 * through it, of one size, then smaller, larger and with other restart lengths, must
 * give every solution and report of a fresh object bit for bit. */
TEST(KglIterative, GmresKeptStorageGivesTheNumbersOfAFreshSolver)
{
    struct Step {
        const char *name;
        int n, inner;
        double skew; /* how far the system is from symmetric */
    };
    static const Step steps[] = {
        {"first system", 40, 6, 0.3},
        {"same size, other values", 40, 6, 0.7},
        {"same size again", 40, 6, 0.1},
        {"smaller", 17, 6, 0.5},
        {"larger", 90, 6, 0.2},
        {"larger, longer restart", 90, 25, 0.4},
        {"shorter restart", 90, 2, 0.6},
        {"one unknown", 1, 6, 0.0},
    };
    KGL_IterativeSolver kept;
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        KGL_Matrix a = laplacian_1d(step.n);
        for (int i = 1; i < step.n; i++)
            a(i, i - 1) += -step.skew * (1.0 + 0.1 * (i % 3));
        KGL_Vector b(step.n);
        for (int i = 0; i < step.n; i++)
            b[i] = 1.0 + std::sin(0.7 * i + step.skew);
        KGL_Preconditioner P;
        KGL_Vector x_kept, x_fresh;
        // The kept object carries its storage over from the previous step; the fresh one below
        // starts empty.
        run_solve(kept, KGL_SOLVER_GMRES, 40, step.inner, 1e-12, P, a, b, x_kept);
        // Copied now because the fresh run clears g_reports.
        const std::vector<float> kept_reports = reported(g_reports);
        {
            KGL_IterativeSolver fresh;
            // In its own scope so the fresh object is destroyed before the next step.
            run_solve(fresh, KGL_SOLVER_GMRES, 40, step.inner, 1e-12, P, a, b, x_fresh);
        }
        EXPECT_EQ(kept_reports, reported(g_reports));
        ASSERT_EQ(x_kept.count, x_fresh.count);
        // memcmp compares every bit, so -0.0 against 0.0 or differing NaNs would also fail.
        for (int i = 0; i < x_kept.count; i++)
            ASSERT_EQ(std::memcmp(&x_kept[i], &x_fresh[i], sizeof(double)), 0) << i;
    }
}

/* The backward error of a GMRES answer is taken over the rows the solve kept: those of
 * the latest system, and only while the object's latest solve was GMRES's. */
TEST(KglIterative, GmresBackwardErrorOverTheKeptRows)
{
    KGL_IterativeSolver s;
    // No solve yet, so there is no GMRES answer and the result is NaN.
    EXPECT_TRUE(std::isnan(kgl_gmres_backward_error(s, nullptr)));
    struct Step {
        const char *name;
        int n, outer, inner;
        double skew;
    };
    static const Step steps[] = {
        {"converged", 30, 40, 20, 0.4},
        {"cut short, larger", 60, 1, 1, 0.7},
        {"smaller", 12, 40, 20, 0.2},
    };
    KGL_Preconditioner P;
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        KGL_Matrix a = laplacian_1d(step.n);
        for (int i = 0; i < step.n; i++) {
            // Diagonal 4 with off-diagonals -1 and the skew: strongly dominant.
            a(i, i) += 2.0;
            if (i > 0)
                a(i, i - 1) += -step.skew;
        }
        KGL_Vector b(step.n), x0(step.n), x;
        for (int i = 0; i < step.n; i++) {
            b[i] = 1.0 + std::sin(0.7 * i);
            // A start far from the solution, used only as the start argument of the backward
            // error.
            x0[i] = 300.0 + i;
        }
        // The steps change n from 30 to 60 to 12, so the backward error must follow the rows of
        // the latest system.
        run_solve(s, KGL_SOLVER_GMRES, step.outer, step.inner, 1e-13, P, a, b, x);
        KGL_CompressedRows view;
        kgl_compressed_rows_build(a, view);
        // Both a null start and x0 must match the compressed-row routine on the same system bit
        // for bit.
        for (const double *start : {(const double *)nullptr, (const double *)x0.elements}) {
            const double want =
                kgl_compressed_rows_backward_error(view, b.elements, start, x.elements);
            const double got = kgl_gmres_backward_error(s, start);
            EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << got << " vs " << want;
            // Converged runs lie below 1e-13; a single one-step cycle from a null start leaves a
            // backward error above 1e-3.
            if (step.outer > 1) {
                EXPECT_LT(got, 1e-13);
            } else if (!start) {
                EXPECT_GT(got, 1e-3);
            }
        }
    }
    /* A conjugate-gradient solve through the same object leaves no GMRES answer. */
    KGL_Matrix a = laplacian_1d(12);
    KGL_Vector b(12), x;
    for (int i = 0; i < 12; i++)
        b[i] = 1.0;
    run_solve(s, KGL_SOLVER_CG, 40, 0, 1e-13, P, a, b, x);
    // After CG through the same object the result is NaN again.
    EXPECT_TRUE(std::isnan(kgl_gmres_backward_error(s, nullptr)));
}

/* A system of several row blocks: GMRES's product runs on the pool, and every worker
 * count gives the one worker's solution and reports bit for bit. */
TEST(KglIterative, GmresGivesTheSameNumbersOnEveryWorkerCount)
{
    // Three full row blocks and a part.
    const int n = 3 * KGL_CG_BLOCK_ROWS + 17;
    KGL_Matrix a = laplacian_1d(n);
    for (int i = 1; i < n; i++)
        a(i, i - 1) += -0.3 * (1.0 + 0.1 * (i % 5));
    KGL_Vector b(n);
    for (int i = 0; i < n; i++)
        b[i] = 1.0 + std::sin(0.01 * i);
    // Saved and restored so later tests see the original worker count.
    const int saved_threads = kgl_thread_pool_threads();
    std::vector<float> one_reports;
    KGL_Vector one;
    for (int threads : {1, 2, 3, 8}) {
        SCOPED_TRACE(threads);
        kgl_thread_pool_set_threads(threads);
        KGL_Preconditioner P;
        KGL_IterativeSolver s;
        KGL_Vector x;
        // Three cycles of 20 steps, tolerance 1e-12.
        run_solve(s, KGL_SOLVER_GMRES, 3, 20, 1e-12, P, a, b, x);
        // The one-worker run is the reference for the others.
        if (threads == 1) {
            one_reports = reported(g_reports);
            one = x;
            continue;
        }
        EXPECT_EQ(one_reports, reported(g_reports));
        ASSERT_EQ(x.count, one.count);
        for (int i = 0; i < n; i++)
            ASSERT_EQ(std::memcmp(&x[i], &one[i], sizeof(double)), 0) << i;
    }
    kgl_thread_pool_set_threads(saved_threads);
}

/* ---- norms --------------------------------------------------------------------------- */

TEST(KglIterative, Norms)
{
    EXPECT_EQ(kgl_vector_norm(KGL_Vector()), 0.0);
    // sqrt(9 + 16) = 5.
    EXPECT_EQ(kgl_vector_norm(vec({3.0, -4.0})), 5.0);

    KGL_Matrix a(2, 2);
    a(0, 0) = 1.0;
    a(0, 1) = 2.0;
    a(1, 0) = 3.0;
    a(1, 1) = 4.0;
    // sqrt(58) is the norm of the row sums (3, 7): 9 + 49, not the Frobenius norm sqrt(30).
    EXPECT_DOUBLE_EQ(kgl_matrix_norm_ones(a), std::sqrt(58.0));
    // A zero x gives 0 rather than 0 / 0.
    EXPECT_EQ(kgl_matrix_vector_norm_ratio(a, vec({0.0, 0.0})), 0.0);
    // A (1, 0) = (1, 3), of norm sqrt(10), over ||x|| = 1.
    EXPECT_DOUBLE_EQ(kgl_matrix_vector_norm_ratio(a, vec({1.0, 0.0})),
                     std::sqrt(10.0));
    /* A x = (5, 11); against b = (5, 8) the residual is 3. */
    EXPECT_DOUBLE_EQ(kgl_residual_norm(a, vec({5.0, 8.0}), vec({1.0, 2.0})),
                     3.0);

    /* A X - B with X = I and B = A + [[1, 0], [2, 2]]: norm 3. */
    KGL_Matrix id(2, 2);
    kgl_matrix_identity(id);
    KGL_Matrix bm = a;
    bm(0, 0) += 1.0;
    bm(1, 0) += 2.0;
    bm(1, 1) += 2.0;
    // A I - B = -[[1, 0], [2, 2]], whose Frobenius norm is sqrt(1 + 4 + 4) = 3.
    EXPECT_DOUBLE_EQ(kgl_matrix_residual_norm(a, bm, id), 3.0);
    EXPECT_EQ(kgl_matrix_residual_norm(a, a, id), 0.0);

    /* The sparse Laplacian's row sums are 1, 0, ..., 0, 1. */
    EXPECT_DOUBLE_EQ(kgl_matrix_norm_ones(laplacian_1d(5)), std::sqrt(2.0));
}

} // namespace
