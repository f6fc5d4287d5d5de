/*
 * calmor_memory_fit_test.cpp -- the refusals of a run that does not fit in memory, reached
 * in process through the memory limit override: the conduction system at
 * initialisation, the patch system and the hemicube resolution of the radiation set-up
 * (the patch system also at initialisation), and the LU factors of the solve.  Each is
 * one exact line, and the run stops there.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "calmor_case_builders.h"
#include "calmor_initialize.h"
#include "calmor_radiation_builders.h"
#include "calmor_radiation_setup.h"
#include "calmor_solve.h"
#include "calmor_solver_files.h"
#include "capture.h"
#include "kfl_log.h"
#include "kfl_solver.h"
#include "kfl_test_files.h"
#include "kgl_hemicube.h"
#include "memory_limit.h"

namespace {

/* A slab of cells x cells x cells unit cubes between 300 and 400 K, written to dir, with
 * the given matrix solver; the solver is pointed at the files, not initialised. */
void write_slab(const std::string &dir, int cells, int matrix_solver, KFL_Solver &solver)
{
    CaseHeldSlab slab = case_held_slab(cells, cells, cells, 300.0, 400.0);
    kfl_problem_set_matrix_solver(slab.problem, matrix_solver);
    ASSERT_TRUE(case_write(dir, "c", slab.mesh, slab.problem));
    case_point_solver(solver, dir, "c");
    kfl_log_set_output(kfl_log_global(), KFL_OUTPUT_SCREEN);
}

/* Initialises with the output captured; out and err receive it. */
bool initialize(KFL_Solver &solver, std::string &out, std::string &err)
{
    OutputCapture capture;
    const bool ok = kfl_solver_initialize(solver);
    capture.stop();
    kfl_log_set_output(kfl_log_global(), KFL_OUTPUT_SCREEN);
    out = capture.out();
    err = capture.err();
    return ok;
}

bool ends_with(const std::string &text, const std::string &tail)
{
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

/* The conduction system (9 unknowns of 25 slots: 225 * 12 + 9 * 16 + 27 nodes * 48 =
 * 4140 bytes) is refused one byte short of its size and initialised at its size. */
TEST(CalmorMemoryFit, ConductionSystemAtInitialisation)
{
    struct Case { const char *name; long long limit; bool ok; };
    static const Case cases[] = {{"one byte short", 4139, false}, {"exactly its size", 4140, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = make_temp_dir();
        KFL_Solver solver;
        write_slab(dir, 2, 1, solver);
        ScopedMemoryLimit limit(c.limit);
        std::string out, err;
        EXPECT_EQ(initialize(solver, out, err), c.ok);
        EXPECT_EQ(ends_with(out, "Calmor: the conduction system of 9 unknowns with 25 slots "
                                 "per row (225 entries, 0 MB) does not fit in memory\n"),
                  !c.ok)
            << out;
        EXPECT_EQ(err, "");
    }
}

/* The patch system: refused one byte short, allocated at its size; a slot count past the
 * int index limit is refused whatever the memory. */
TEST(CalmorMemoryFit, PatchSystemOfTheRadiationSetUp)
{
    struct Case { const char *name; int patches, width; long long limit; const char *says; };
    static const Case cases[] = {
        {"one byte short", 1000, 1000, 12000000 - 1,
         "Calmor: the radiation system of 1000 rows of 1000 slots needs 11.4 MB, more than "
         "this machine can hold\n"},
        {"exactly its size", 1000, 1000, 12000000, ""},
        {"more slots than an int indexes", 50000, 50000, LLONG_MAX,
         "Calmor: the radiation system of 50000 rows of 50000 slots needs 28610.2 MB, more "
         "than this machine can hold\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KFL_Solver solver;
        solver.patch_count = c.patches;
        solver.radiation_width = c.width;
        kfl_log_set_output(kfl_log_global(), KFL_OUTPUT_SCREEN);
        ScopedMemoryLimit limit(c.limit);
        OutputCapture capture;
        const bool ok = kfl_solver_allocate_radiation(solver);
        capture.stop();
        EXPECT_EQ(ok, c.says[0] == '\0');
        EXPECT_EQ(capture.out(), c.says);
        EXPECT_EQ(solver.radiation_matrix.rows, ok ? c.patches : 0);
    }
}

/* The patch system at initialisation, the view factors read from the file that a first
 * run left (48 free patches of 29 slots: 48 * 29 * 12 = 16704 bytes, the conduction
 * system less): refused one byte short of its size with its one line after the
 * allocation step, and the run stops there with neither system allocated; initialised
 * at its size. */
TEST(CalmorMemoryFit, PatchSystemAtInitialisation)
{
    const std::string dir = make_temp_dir();
    KFL_Mesh mesh = case_build_mesh(radiation_open_box(2));
    KFL_Problem problem = radiation_open_box_problem(mesh, 1e-6, 8);
    ASSERT_TRUE(case_write(dir, "c", mesh, problem));
    {
        KFL_Solver first;
        case_point_solver(first, dir, "c");
        std::string out, err;
        ASSERT_TRUE(initialize(first, out, err)) << out;
    }
    struct Case { const char *name; long long limit; bool ok; };
    static const Case cases[] = {{"one byte short", 16703, false},
                                 {"exactly its size", 16704, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KFL_Solver solver;
        case_point_solver(solver, dir, "c");
        ScopedMemoryLimit limit(c.limit);
        std::string out, err;
        EXPECT_EQ(initialize(solver, out, err), c.ok);
        EXPECT_EQ(ends_with(out, "  -> Allocating memmory\n"
                                 "Calmor: the radiation system of 48 rows of 29 slots needs "
                                 "0.0 MB, more than this machine can hold\n"),
                  !c.ok)
            << out;
        EXPECT_EQ(err, "");
        EXPECT_TRUE(solver.view_factors.computed);
        EXPECT_EQ(solver.radiation_matrix.rows, c.ok ? 48 : 0);
        EXPECT_EQ(solver.matrix.rows, c.ok ? 54 : 0);
    }
}

/* The largest hemicube resolution allowed is the one whose hemicube takes at most half
 * of the memory: the problem's 48 is refused with 47 named, and nothing is computed. */
TEST(CalmorMemoryFit, HemicubeResolutionOfTheRadiationSetUp)
{
    const std::string dir = make_temp_dir();
    KFL_Mesh mesh = case_build_mesh(radiation_open_box(2));
    KFL_Problem problem = radiation_open_box_problem(mesh, 1e-6, 48);
    ASSERT_TRUE(case_write(dir, "c", mesh, problem));
    KFL_Solver solver;
    case_point_solver(solver, dir, "c");
    ScopedMemoryLimit limit(2 * kgl_hemicube_bytes(47) + 1);
    std::string out, err;
    EXPECT_FALSE(initialize(solver, out, err));
    EXPECT_TRUE(ends_with(out, "Calmor: the problem file \"" + dir + "/c.kprb\" is not valid: "
                               "HC_RESOLUTION 48 is out of range; allowed: 8 to 47 (a hemicube "
                               "of 3 r^2 cells within the int range and half of the memory)\n"))
        << out;
    EXPECT_EQ(err, "");
    EXPECT_FALSE(solver.view_factors.computed);
}

/* MATRIX_SOLVER 2 with factors beyond the limit: the factorisation's line on standard
 * error (the profile LU's for a small system, the sparse factors' for a large one), the
 * run's line on standard output, and the solve fails. */
TEST(CalmorMemoryFit, LuFactorsOfTheSolve)
{
    struct Case {
        const char *name;
        int cells;
        long long limit;
        const char *err_head; /* the factorisation's line begins so */
        int unknowns;
    };
    static const Case cases[] = {
        {"profile LU", 2, 100, "ERROR: LU profile of ", 9},
        {"sparse factors", 10, 1000, "ERROR: sparse factors of ", 1089},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = make_temp_dir();
        KFL_Solver solver;
        write_slab(dir, c.cells, 2, solver);
        std::string out, err;
        ASSERT_TRUE(initialize(solver, out, err)) << out;
        ScopedMemoryLimit limit(c.limit);
        OutputCapture capture;
        EXPECT_FALSE(kfl_solver_solve(solver, 1));
        capture.stop();
        kfl_log_set_output(kfl_log_global(), KFL_OUTPUT_SCREEN);
        EXPECT_TRUE(ends_with(capture.out(), "Calmor: the LU factors of the " +
                                                 std::to_string(c.unknowns) +
                                                 " unknowns do not fit in memory; the conjugate "
                                                 "gradient (MATRIX_SOLVER 1) needs no factors\n"))
            << capture.out();
        const std::string line = capture.err();
        EXPECT_EQ(line.rfind(c.err_head, 0), 0u) << line;
        EXPECT_TRUE(ends_with(line, " bytes, more than the " + std::to_string(c.limit) +
                                        " bytes of memory\n"))
            << line;
        EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
    }
}

} // namespace
