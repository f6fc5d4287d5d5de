/*
 * calmor_element_assembly_test.cpp -- the rules every element kind shares, through the
 * element operations of the solver object: scatter order and sparse slots, fixed
 * nodes, the group line with its progress bar, orientation, linked displacements, the
 * radiative-load hook, and the flux and convective recoveries with their counters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "calmor_case_builders.h"
#include "calmor_element_fixture.h"
#include "calmor_element_assembly.h"
#include "calmor_line_elements.h"
#include "calmor_point_elements.h"
#include "calmor_tetrahedron_elements.h"
#include "calmor_triangle_elements.h"
#include "capture.h"
#include "kfl_solver.h"

namespace {

const double UNIT_TET[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};

CaseMesh one_tetrahedron(const std::vector<int> &order = {0, 1, 2, 3})
{
    CaseMesh c;
    c.xyz.assign(UNIT_TET, UNIT_TET + 12);
    c.bodies = order;
    c.body_groups = {{"body", {0}, 0.0}};
    return c;
}

std::vector<int> row_columns(const KGL_Matrix &m, int row)
{
    const KGL_IntegerVector cols = kgl_matrix_row_columns(m, row);
    return std::vector<int>(cols.elements, cols.elements + cols.count);
}

TEST(CalmorElementAssembly, ScatterOrderDecidesTheSlots)
{
    /* The unit tetrahedron's couplings (1,2), (1,3), (2,3) are exactly 0: a new column
     * takes over a preceding slot that holds 0, so the write order shows in the rows. */
    KFL_Solver solver;
    KFL_Problem problem = case_problem(case_build_mesh(one_tetrahedron()));
    case_set_solid(problem, 'b', 0, 6.0);
    element_prepare(solver, one_tetrahedron(), problem);
    ASSERT_EQ(4, solver.conduction_width);
    element_assemble_all(solver);
    const std::vector<int> expect[4] = {{0, 1, 2, 3}, {1, 0, 3}, {2, 0, 3}, {3, 0, 2}};
    for (int r = 0; r < 4; r++)
        EXPECT_EQ(expect[r], row_columns(solver.matrix, r)) << "row " << r;
    EXPECT_DOUBLE_EQ(3.0, solver.matrix(0, 0));
    EXPECT_DOUBLE_EQ(-1.0, solver.matrix(3, 0));
}

/* A row's stored entries (column, value): in slot order for a sparse matrix, the
 * non-zero ones in column order for a dense one. */
using StoredRow = std::vector<std::pair<int, double>>;

StoredRow stored_row(const KGL_Matrix &m, int row)
{
    StoredRow entries;
    if (!m.sparse) {
        for (int c = 0; c < m.cols; c++)
            if (m.values[row * m.cols + c] != 0.0)
                entries.push_back({c, m.values[row * m.cols + c]});
        return entries;
    }
    for (int s = row * m.bandwidth; s < (row + 1) * m.bandwidth; s++)
        if (m.slot_columns[s] != -1)
            entries.push_back({m.slot_columns[s], m.values[s]});
    return entries;
}

} // namespace

/* Element after element into one system of 4 equations (nodes 0 .. 3; nodes 4 and above
 * fixed at 300 + 7 v K), element m with a[i][j] = 100 m + 10 (i + 1) + (j + 1) and
 * b[i] = 100 m + i + 1: the rows hold what the scatter's order and the slot rules give,
 * worked out by hand (diagonals with their right-hand sides first, then (i, j) before
 * (j, i); a new column takes the next free slot or relabels a preceding slot that holds
 * 0; a full row loses the write). */
TEST(CalmorElementAssembly, ScatterFillsTheSlotsInItsOrder)
{
    struct Case {
        const char *name;
        int slots;
        std::vector<std::vector<int>> elements;
        std::vector<std::pair<int, int>> zeros; /* (i, j) of a[i][j] set to 0 */
        StoredRow rows[4];
        double rhs[4];
    };
    const Case cases[] = {
        {"a triangle: diagonals, then (i, j) before (j, i)", 3, {{2, 0, 1}}, {},
         {{{0, 22}, {2, 21}, {1, 23}},
          {{1, 33}, {2, 31}, {0, 32}},
          {{2, 11}, {0, 12}, {1, 13}},
          {}},
         {2, 3, 1, 0}},
        {"dense storage: slots as many as columns", 4, {{2, 0, 1}}, {},
         {{{0, 22}, {1, 23}, {2, 21}},
          {{0, 32}, {1, 33}, {2, 31}},
          {{0, 12}, {1, 13}, {2, 11}},
          {}},
         {2, 3, 1, 0}},
        {"a zero coupling's slot goes to the next new column", 3, {{0, 1, 2}}, {{0, 1}},
         {{{0, 11}, {2, 13}}, {{1, 22}, {0, 21}, {2, 23}}, {{2, 33}, {0, 31}, {1, 32}}, {}},
         {1, 2, 3, 0}},
        {"a full row loses its further writes", 2, {{0, 1, 2}}, {},
         {{{0, 11}, {1, 12}}, {{1, 22}, {0, 21}}, {{2, 33}, {0, 31}}, {}},
         {1, 2, 3, 0}},
        {"a fixed node moves into the right-hand side", 3, {{0, 1, 5}}, {},
         {{{0, 11}, {1, 12}}, {{1, 22}, {0, 21}}, {}, {}},
         {1 - 335.0 * 13, 2 - 335.0 * 23, 0, 0}},
        {"elements add up", 3, {{0, 1}, {1, 2}}, {},
         {{{0, 11}, {1, 12}}, {{1, 133}, {0, 21}, {2, 112}}, {{2, 122}, {1, 121}}, {}},
         {1, 103, 102, 0}},
        {"a degenerate line on one node twice", 3, {{1, 1}}, {},
         {{}, {{1, 66}}, {}, {}},
         {0, 3, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KGL_IntegerVector node_equation(10);
        KGL_Vector temperature(10);
        for (int v = 0; v < 10; v++) {
            node_equation[v] = v < 4 ? v : -1;
            temperature[v] = 300.0 + 7.0 * v;
        }
        KGL_Matrix matrix(4, 4, c.slots);
        KGL_Vector rhs(4);
        for (size_t m = 0; m < c.elements.size(); m++) {
            const int n = (int)c.elements[m].size();
            int nodes[4] = {0, 0, 0, 0};
            CalmorElementArrays e{};
            for (int i = 0; i < n; i++) {
                nodes[i] = c.elements[m][(size_t)i];
                e.b[i] = 100.0 * (double)m + i + 1;
                for (int j = 0; j < n; j++)
                    e.a[i][j] = 100.0 * (double)m + 10 * (i + 1) + (j + 1);
            }
            for (const std::pair<int, int> &z : c.zeros)
                e.a[z.first][z.second] = 0.0;
            calmor_element_scatter(n, nodes, node_equation, temperature, e, matrix, rhs);
        }
        for (int r = 0; r < 4; r++) {
            EXPECT_EQ(c.rows[r], stored_row(matrix, r)) << "row " << r;
            EXPECT_EQ(c.rhs[r], rhs[r]) << "row " << r;
        }
    }
}

TEST(CalmorElementAssembly, FixedNodesMoveIntoTheRightHandSide)
{
    struct Case {
        const char *name;
        std::vector<int> fixed_nodes; /* nodes of a point group fixed at 400 K */
        std::vector<int> equations;
        std::vector<double> rhs;
    };
    /* K of the unit tetrahedron with k 6: row 0 (3, -1, -1, -1), rows i (-1, 1 at i). */
    const Case cases[] = {
        {"node 0 fixed", {0}, {-1, 0, 1, 2}, {400, 400, 400}},
        {"nodes 0 and 1 fixed", {0, 1}, {-1, -1, 0, 1}, {400, 400}},
        {"all fixed adds nothing", {0, 1, 2, 3}, {-1, -1, -1, -1}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CaseMesh shape = one_tetrahedron();
        shape.points = c.fixed_nodes;
        CaseGroup lumps{"fixed", {}, 1.0};
        for (size_t k = 0; k < c.fixed_nodes.size(); k++)
            lumps.members.push_back((int)k);
        shape.point_groups = {lumps};
        KFL_Problem problem = case_problem(case_build_mesh(shape));
        case_set_solid(problem, 'b', 0, 6.0);
        case_set_temperature(problem, 'p', 0, 400.0);
        KFL_Solver solver;
        element_prepare(solver, shape, problem, 400.0);
        element_assemble_all(solver);
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(c.equations[(size_t)i], solver.node_equation[i]) << i;
        ASSERT_EQ((int)c.rhs.size(), solver.rhs.count);
        for (int e = 0; e < solver.rhs.count; e++) {
            EXPECT_NEAR(c.rhs[(size_t)e], solver.rhs[e], 1e-10) << e;
            EXPECT_NEAR(1.0, solver.matrix(e, e), 1e-14) << e;
        }
    }
}

TEST(CalmorElementAssembly, GroupLinesAndProgressBars)
{
    CaseMesh shape = case_slab(1, 1, 1, 1.0, 1.0, 1.0);  /* six tetrahedra */
    shape.body_groups.push_back({"empty", {}, 0.0});
    shape.points = {0};
    shape.point_groups = {{"lump", {0}, 1.0}};
    KFL_Problem problem = case_problem(case_build_mesh(shape));
    KFL_Solver solver;
    element_prepare(solver, shape, problem);
    EXPECT_EQ("     group   1 of 1: # [done]\n"
              "     group   1 of 2: ### [done]\n"
              "     group   2 of 2: ### [done]\n"
              "     group   1 of 2: ####### [done]\n"
              "     group   2 of 2:  [done]\n",
              element_assemble_all(solver));
}

TEST(CalmorElementAssembly, InsideOutTetrahedraGiveTheSameSystem)
{
    /* Each body's nodes 1 and 2 swapped: negative Jacobians everywhere.  Conduction,
     * capacity and the heat source (whose group volume is then negative) all stay. */
    CaseMesh outward = case_slab(2, 2, 1, 1.0, 1.0, 0.5);
    CaseMesh inside_out = outward;
    for (size_t b = 0; b < inside_out.bodies.size(); b += 4)
        std::swap(inside_out.bodies[b + 1], inside_out.bodies[b + 2]);
    KFL_Problem problem = case_problem(case_build_mesh(outward));
    kfl_problem_set_transient(problem, true);
    kfl_problem_set_time_step(problem, 2.0);
    case_set_solid(problem, 'b', 0, 3.0, 2.0, 5.0);
    case_set_heat_flux(problem, 'b', 0, 1000.0);
    KFL_Solver a, b;
    element_prepare(a, outward, problem, 0.0, 300.0);
    element_prepare(b, inside_out, problem, 0.0, 300.0);
    element_assemble_all(a);
    element_assemble_all(b);
    const int n = a.rhs.count;
    ASSERT_EQ(n, b.rhs.count);
    double source = 0.0;
    for (int i = 0; i < n; i++) {
        EXPECT_NEAR(a.rhs[i], b.rhs[i], 1e-9 * std::fabs(a.rhs[i])) << i;
        for (int j = 0; j < n; j++) {
            const double x = kgl_matrix_value(a.matrix, i, j);
            EXPECT_NEAR(x, kgl_matrix_value(b.matrix, i, j), 1e-12 * (1 + std::fabs(x))) << i << "," << j;
        }
        source += b.rhs[i];
    }
    /* One step of dt: the capacity part (rho c V T0 = 10 * 0.5 * 300) plus dt q V. */
    EXPECT_NEAR(10 * 0.5 * 300 + 2.0 * 1000 * 0.5, source, 1e-2);
}

TEST(CalmorElementAssembly, LinkedDisplacementsMoveTheAssemblyNotTheRecovery)
{
    /* Displacements equal to the positions double the tetrahedron: conduction k V |grad|^2
     * doubles.  The recovery keeps the stored nodes: the gradient of T = x stays 1. */
    KFL_Problem problem = case_problem(case_build_mesh(one_tetrahedron()));
    case_set_solid(problem, 'b', 0, 6.0);
    KFL_Solver plain, moved;
    element_prepare(plain, one_tetrahedron(), problem);
    element_prepare(moved, one_tetrahedron(), problem);
    moved.link_read = true;
    moved.link_displacement_x = KGL_Vector(4);
    moved.link_displacement_y = KGL_Vector(4);
    moved.link_displacement_z = KGL_Vector(4);
    for (int i = 0; i < 4; i++) {
        moved.link_displacement_x[i] = UNIT_TET[3 * i];
        moved.link_displacement_y[i] = UNIT_TET[3 * i + 1];
        moved.link_displacement_z[i] = UNIT_TET[3 * i + 2];
        moved.temperature[i] = UNIT_TET[3 * i];
    }
    element_assemble_all(plain);
    element_assemble_all(moved);
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            EXPECT_NEAR(2 * kgl_matrix_value(plain.matrix, i, j), kgl_matrix_value(moved.matrix, i, j),
                        1e-13);
    KGL_IntegerVector counter(4);
    counter.zero();
    OutputCapture capture;
    kfl_tetrahedra_recover_flux(moved, counter);
    capture.stop();
    EXPECT_NEAR(6.0, moved.flux_x[0], 1e-12);  /* k dT/dx of the stored element */
    EXPECT_NEAR(0.0, moved.flux_y[0], 1e-12);
}

TEST(CalmorElementAssembly, RadiativeLoadEntersEveryFaceWhileRadiationIsOn)
{
    CaseMesh shape;
    shape.xyz = {0, 0, 0, 2, 0, 0, 0, 3, 0};
    shape.faces = {0, 1, 2};
    shape.face_groups = {{"plate", {0}, 0.0}};
    KFL_Problem problem = case_problem(case_build_mesh(shape));
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on ? "radiation on" : "radiation off");
        KFL_Solver solver;
        element_prepare(solver, shape, problem);
        solver.radiation = on;
        solver.face_patch = KGL_IntegerVector(1);
        solver.face_patch[0] = 0;
        solver.patch_radiative_load = KGL_Vector(1);
        solver.patch_radiative_load[0] = 60.0;
        element_assemble_all(solver);
        for (int i = 0; i < 3; i++)  /* area 3, one third each */
            EXPECT_NEAR(on ? 60.0 : 0.0, solver.rhs[i], 1e-4) << i;
    }
}

TEST(CalmorElementAssembly, FluxCountersCountAnyNonZeroComponent)
{
    struct Case {
        const char *name;
        double gradient[3]; /* T = gradient . x + 300 */
        int count;          /* contributions counted per node */
    };
    static const Case cases[] = {
        {"heat along (1, -1, 0): components sum to 0 but count", {1, -1, 0}, 1},
        {"uniform temperature does not count", {0, 0, 0}, 0},
        {"along z", {0, 0, 2}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KFL_Problem problem = case_problem(case_build_mesh(one_tetrahedron()));
        case_set_solid(problem, 'b', 0, 2.0);
        KFL_Solver solver;
        element_prepare(solver, one_tetrahedron(), problem);
        for (int i = 0; i < 4; i++)
            solver.temperature[i] = 300 + c.gradient[0] * UNIT_TET[3 * i] +
                                    c.gradient[1] * UNIT_TET[3 * i + 1] +
                                    c.gradient[2] * UNIT_TET[3 * i + 2];
        KGL_IntegerVector counter(4);
        counter.zero();
        OutputCapture capture;
        kfl_tetrahedra_recover_flux(solver, counter);
        capture.stop();
        for (int i = 0; i < 4; i++) {
            EXPECT_EQ(c.count, counter[i]) << i;
            EXPECT_NEAR(2 * c.gradient[0], solver.flux_x[i], 1e-12);
            EXPECT_NEAR(2 * c.gradient[1], solver.flux_y[i], 1e-12);
            EXPECT_NEAR(2 * c.gradient[2], solver.flux_z[i], 1e-12);
        }
    }
}

TEST(CalmorElementAssembly, ConvectiveFlowIsAveragedPerNode)
{
    /* Two points on node 0 (V 1, so S 1) and one triangle of area 1/2 over nodes 0-2;
     * h 2 against 300 K.  Node temperatures 310, 320, 330, 340. */
    CaseMesh shape;
    shape.xyz = {0, 0, 0, 1, 0, 0, 0, 1, 0, 5, 5, 5};
    shape.points = {0, 0, 3};
    shape.point_groups = {{"lumps", {0, 1}, 1.0}, {"still", {2}, 1.0}};
    shape.faces = {0, 1, 2};
    shape.face_groups = {{"wall", {0}, 0.0}};
    shape.lines = {2, 3};
    shape.line_groups = {{"pin", {0}, 4.0}};
    KFL_Problem problem = case_problem(case_build_mesh(shape));
    case_set_convection(problem, 'p', 0, 2.0, 300.0);
    case_set_convection(problem, 'f', 0, 2.0, 300.0);
    case_set_convection(problem, 'l', 0, 2.0, 300.0);
    case_set_solid(problem, 'l', 0, 1.0);
    KFL_Solver solver;
    element_prepare(solver, shape, problem);
    for (int i = 0; i < 4; i++)
        solver.temperature[i] = 310 + 10 * i;
    KGL_IntegerVector counter(4);
    counter.zero();
    OutputCapture capture;
    kfl_point_recover_convective_flux(solver);
    kfl_line_recover_flux(solver, counter);
    kfl_triangle_recover_flux(solver, counter);
    capture.stop();
    const double face = (320 - 300) * 0.5 * 2;                    /* mean 320, area 1/2 */
    const double pin = (335 - 300) * 2 * std::sqrt(66.0) * 2;     /* L sqrt(66), P 2 */
    EXPECT_NEAR(-(10 * 2) - face, solver.convective_flux[0], 1e-9); /* mean of 2 points */
    EXPECT_NEAR(-face, solver.convective_flux[1], 1e-9);
    EXPECT_NEAR(-pin - face, solver.convective_flux[2], 1e-9);
    EXPECT_NEAR(-pin, solver.convective_flux[3], 1e-9);     /* its point group has h 0 */
    /* The face with thickness 0 conducts nothing and counts nowhere; the pin counts. */
    const int expect[4] = {0, 0, 1, 1};
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(expect[i], counter[i]) << i;
}
