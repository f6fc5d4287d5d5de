/*
 * calmor_report_test.cpp -- the "Problem information" box as exact text for a small
 * problem of every group kind (expected file in tests/data/calmor/), and its variable
 * parts: transient mode, solver names and the result rows.
 */
#include <gtest/gtest.h>

#include <string>

#include "calmor_case_builders.h"
#include "calmor_numbering.h"
#include "calmor_report.h"
#include "capture.h"
#include "kfl_log.h"
#include "kfl_solver.h"

namespace {

/* A tetrahedron with a face, a line and a point, each in a named group. */
void small_problem(KFL_Solver &s)
{
    // xyz holds flat x, y, z triples for five nodes: the four corners of a unit tetrahedron and
    // node 4 at (2, 0, 0). The tetrahedron uses four nodes, the face three and the line two, and
    // the point uses one. The line joins node 1 to node 4, which lies off the tetrahedron.
    CaseMesh c;
    c.xyz = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 2, 0, 0};
    c.bodies = {0, 1, 2, 3};
    c.faces = {0, 1, 2};
    c.lines = {1, 4};
    c.points = {4};
    // Each group gives a name, its member element indices and a third number. The run tests pass a
    // shell thickness, a bar section or a point volume in that third place.
    c.body_groups = {{"core", {0}, 0.0}};
    c.face_groups = {{"base", {0}, 0.0}};
    c.line_groups = {{"pin", {0}, 1.0}};
    c.point_groups = {{"mass", {0}, 1.0}};
    s.mesh = case_build_mesh(c);
    s.mesh.file_name = "cases/small.kmsh";
    s.problem = case_problem(s.mesh);
    kfl_problem_set_file_name(s.problem, "cases/small.kprb");
    s.results_file = "cases/small.kres";
    // The letter picks the group kind and 0 picks its first group. So each of the four groups gets
    // a condition, and every kind appears in the box.
    case_set_temperature(s.problem, 'f', 0, 300.0);
    case_set_convection(s.problem, 'l', 0, 5.0, 290.0);
    case_set_heat_flux(s.problem, 'p', 0, 2.0);
    case_set_initial(s.problem, 'b', 0, 310.0);
    case_set_solid(s.problem, 'b', 0, 1.0);
    case_set_material(s.problem, 'l', 0, "copper", {{"Thermal Conductivity", 400.0}});
    kfl_solver_compute_problem_size(s);
    kfl_solver_compute_bc_nodes(s);
}

std::string report(const KFL_Solver &s)
{
    // Screen output sends the print to standard output, where OutputCapture records it until
    // stop().
    kfl_log_set_output(kfl_log_global(), KFL_OUTPUT_SCREEN);
    OutputCapture capture;
    kfl_solver_print_problem_info(s);
    capture.stop();
    return capture.out();
}

TEST(CalmorReport, ProblemInformationAsExactText)
{
    KFL_Solver s;
    small_problem(s);
    const std::string want =
        read_file_bytes(std::string(KLS_TEST_DATA_DIR) + "/calmor/problem_info_small.txt");
    // A missing or empty expected file fails here, not later as a text mismatch.
    ASSERT_FALSE(want.empty());
    EXPECT_EQ(want, report(s));
}

TEST(CalmorReport, VariableRows)
{
    struct Case {
        const char *name;
        bool transient;
        int matrix_solver;
        std::vector<int> uncomputed;
        std::vector<std::string> present, absent;
    };
    // Matrix solver code 7 has no name and prints Unknown. The Results heading is padded with 66
    // spaces to its right border. It is followed by a Temperature row when codes 3, 4, 5, 7 and 8
    // are cleared, and straight by the closing border when 1 is cleared too.
    const Case cases[] = {
        {"transient GMRES", true, 0, {},
         {" | Steady state:     no ", " | Matrix solver:    Generalized Minimal Residual "},
         {"View-factor", "patches"}},
        {"conjugate gradient", false, 1, {}, {" | Matrix solver:    Conjugate Gradient "}, {}},
        {"unknown solver", false, 7, {}, {" | Matrix solver:    Unknown "}, {}},
        {"only temperature", false, 2, {3, 4, 5, 7, 8},
         {" | Results" + std::string(66, ' ') + "|\n |   Temperature"},
         {"Heat flux in X"}},
        {"no result", false, 2, {1, 3, 4, 5, 7, 8},
         {" | Results" + std::string(66, ' ') + "|\n +---"}, {"Temperature" + std::string(60, ' ')}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each row builds its own solver, so no setting carries over to the next row.
        KFL_Solver s;
        small_problem(s);
        kfl_problem_set_transient(s.problem, c.transient);
        kfl_problem_set_matrix_solver(s.problem, c.matrix_solver);
        for (int code : c.uncomputed)
            kfl_results_set_computed_variable(s.results, code, false);
        const std::string text = report(s);
        for (const std::string &p : c.present)
            EXPECT_NE(std::string::npos, text.find(p)) << p << "\n" << text;
        for (const std::string &a : c.absent)
            EXPECT_EQ(std::string::npos, text.find(a)) << a;
    }
}

} // namespace
