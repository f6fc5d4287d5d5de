/*
 * calmor_numbering_test.cpp -- problem size, node and patch numbering, and the row
 * widths of the conduction matrix: enough slots for every distinct column of a row over
 * all element kinds, checked against the slot rule and against a dense assembly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "calmor_case_builders.h"
#include "calmor_line_elements.h"
#include "calmor_numbering.h"
#include "calmor_point_elements.h"
#include "calmor_radiation_setup.h"
#include "calmor_tetrahedron_elements.h"
#include "calmor_triangle_elements.h"
#include "capture.h"
#include "kfl_log.h"
#include "kfl_solver.h"

namespace {

void load(KFL_Solver &solver, const CaseMesh &shape)
{
    solver.mesh = case_build_mesh(shape);
    solver.problem = case_problem(solver.mesh);
    kfl_solver_compute_problem_size(solver);
}

/* One tetrahedron (nodes 0-3), a point element on node 4, a node 5 in no element. */
CaseMesh mixed_shape()
{
    CaseMesh c;
    c.xyz = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 2, 2, 2, 3, 3, 3};
    c.bodies = {0, 1, 2, 3};
    c.faces = {0, 1, 2};
    c.points = {4};
    c.body_groups = {{"body", {0}, 0.0}};
    c.face_groups = {{"base", {0}, 0.0}};
    c.point_groups = {{"lump", {0}, 1.0}};
    return c;
}

TEST(CalmorNumbering, ProblemSizeAndNodeNumbers)
{
    struct Case {
        const char *name;
        char kind;      /* group with a Temperature condition; 0 for none */
        int group;
        std::vector<int> equations;
        int fixed;
    };
    const Case cases[] = {
        {"all free, the unused node out of the system", 0, 0, {0, 1, 2, 3, 4, -1}, 1},
        {"face group fixes its three nodes", 'f', 0, {-1, -1, -1, 0, 1, -1}, 4},
        {"body group fixes a node shared with the face", 'b', 0, {-1, -1, -1, -1, 0, -1}, 5},
        {"point group fixes its node", 'p', 0, {0, 1, 2, 3, -1, -1}, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KFL_Solver solver;
        load(solver, mixed_shape());
        if (c.kind != 0)
            case_set_temperature(solver.problem, c.kind, c.group, 350.0);
        kfl_solver_compute_bc_nodes(solver);
        EXPECT_EQ(6, solver.node_count);
        EXPECT_EQ(1, solver.point_count);
        EXPECT_EQ(0, solver.line_count);
        EXPECT_EQ(1, solver.face_count);
        EXPECT_EQ(1, solver.body_count);
        EXPECT_EQ(1, solver.point_group_count);
        EXPECT_EQ(1, solver.face_group_count);
        EXPECT_EQ(1, solver.body_group_count);
        EXPECT_EQ(c.fixed, solver.fixed_node_count);
        EXPECT_EQ(1, solver.unused_node_count);
        EXPECT_EQ(std::vector<int>({1, 1, 1, 1, 1, 0}),
                  std::vector<int>(solver.node_in_element.elements,
                                   solver.node_in_element.elements + solver.node_in_element.count));
        ASSERT_EQ((int)c.equations.size(), solver.node_equation.count);
        for (int i = 0; i < solver.node_equation.count; i++)
            EXPECT_EQ(c.equations[(size_t)i], solver.node_equation[i]) << "node " << i;
    }
}

TEST(CalmorNumbering, PatchNumbers)
{
    KFL_Solver solver;
    CaseMesh shape = case_slab(1, 1, 1, 1.0, 1.0, 1.0);
    load(solver, shape);
    /* Faces 0, 2 are on the left, 1, 3 on the right; patch 1 mixes both sides. */
    solver.patch_count = 3;
    solver.face_patch = KGL_IntegerVector(4);
    const int patches[4] = {0, 1, 1, 2};
    for (int f = 0; f < 4; f++)
        solver.face_patch[f] = patches[f];
    case_set_temperature(solver.problem, 'f', 0, 300.0);
    kfl_solver_compute_bc_patches(solver);
    EXPECT_EQ(2, solver.fixed_patch_count);
    ASSERT_EQ(3, solver.patch_equation.count);
    EXPECT_EQ(-1, solver.patch_equation[0]);
    EXPECT_EQ(-1, solver.patch_equation[1]);
    EXPECT_EQ(0, solver.patch_equation[2]);
}

/* n tetrahedra fanned around node 0 on a circle, every one sharing node 0 and the apex
 * node 1; node 0 has n + 3 distinct columns (itself, the apex, n + 1 ring nodes). */
CaseMesh fan(int n)
{
    CaseMesh c;
    c.xyz = {0, 0, 0, 0, 0, 1};
    for (int k = 0; k < n + 1; k++) {
        const double a = 6.283185307179586 * k / (n + 1);
        c.xyz.insert(c.xyz.end(), {std::cos(a), std::sin(a), 0.0});
    }
    CaseGroup body{"fan", {}, 0.0};
    for (int k = 0; k < n; k++) {
        body.members.push_back(k);
        c.bodies.insert(c.bodies.end(), {0, 2 + k, 3 + k, 1});
    }
    c.body_groups.push_back(body);
    return c;
}

TEST(CalmorNumbering, RowWidths)
{
    struct Case {
        const char *name;
        CaseMesh shape;
        char fixed_kind;  /* group kind fixed at 300 K, 0 for none */
        int width;
        int slots;        /* the widest row: what the matrix is allocated with */
    };
    CaseMesh bar;
    bar.xyz = {0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0};
    bar.lines = {0, 1, 1, 2, 2, 3};
    bar.line_groups = {{"bar", {0, 1, 2}, 1.0}};
    CaseMesh points_only;
    points_only.xyz = {0, 0, 0, 1, 1, 1};
    points_only.points = {0, 1};
    points_only.point_groups = {{"lumps", {0, 1}, 1.0}};
    CaseMesh tet_with_fin = mixed_shape();
    tet_with_fin.lines = {0, 5};
    tet_with_fin.line_groups = {{"fin", {0}, 1.0}};
    const Case cases[] = {
        /* One tetrahedron couples all four nodes (the element-count rule gave 2). */
        {"one tetrahedron", mixed_shape(), 0, 4, 4},
        {"the count rule where it gives more", mixed_shape(), 'f', 2, 1},
        {"a line on a tetrahedron node adds its column", tet_with_fin, 0, 5, 5},
        {"bar of lines only", bar, 0, 3, 3},
        {"points only keep one slot", points_only, 0, 1, 1},
        /* 59 tetrahedra at node 0: the count rule gives 60, the row has 62 columns. */
        {"59 around a node", fan(59), 0, 62, 62},
        /* 60 at node 0: the count rule gives 51, the row has 63 columns. */
        {"60 around a node", fan(60), 0, 63, 63},
        /* 24 tetrahedra at an inner node with 15 columns: the count rule's 25 stays for
         * the size check, the matrix gets 15. */
        {"structured slab", case_slab(3, 3, 3, 1.0, 1.0, 1.0), 0, 25, 15},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KFL_Solver solver;
        load(solver, c.shape);
        if (c.fixed_kind != 0)
            case_set_temperature(solver.problem, c.fixed_kind, 0, 300.0);
        kfl_solver_compute_bc_nodes(solver);
        kfl_solver_compute_matrix_width(solver);
        EXPECT_EQ(c.width, solver.conduction_width);
        EXPECT_EQ(c.slots, solver.conduction_slots);
        EXPECT_EQ(0, solver.radiation_width);
    }
}

/* A slab whose assembly into the sparse matrix loses nothing: every entry equals the
 * entry of the same assembly into a matrix with a slot for every column. */
TEST(CalmorNumbering, SparseAssemblyLosesNoCoupling)
{
    CaseMesh shape = fan(60);
    shape.lines = {0, 2};
    shape.line_groups = {{"fin", {0}, 0.5}};
    /* A sheet and a lump that couple nodes the tetrahedra do not. */
    shape.faces = {2, 22, 42};
    shape.face_groups = {{"sheet", {0}, 0.01}};
    shape.points = {32};
    shape.point_groups = {{"lump", {0}, 0.001}};
    KFL_Solver solver;
    load(solver, shape);
    case_set_solid(solver.problem, 'b', 0, 3.0);
    case_set_solid(solver.problem, 'l', 0, 7.0);
    case_set_convection(solver.problem, 'l', 0, 2.0, 300.0);
    case_set_solid(solver.problem, 'f', 0, 5.0);
    case_set_convection(solver.problem, 'f', 0, 4.0, 310.0);
    case_set_convection(solver.problem, 'p', 0, 6.0, 320.0);
    kfl_log_set_output(kfl_log_global(), KFL_OUTPUT_SCREEN);
    OutputCapture capture;
    kfl_solver_compute_bc_nodes(solver);
    kfl_solver_compute_matrix_width(solver);
    const int n = solver.node_count;
    solver.temperature = KGL_Vector(n);
    solver.matrix.set_sparse(solver.conduction_width);
    solver.matrix.resize(n, n);
    solver.matrix.zero();
    solver.rhs = KGL_Vector(n);
    kfl_point_assemble(solver);
    kfl_line_assemble(solver);
    kfl_triangle_assemble(solver);
    kfl_tetrahedra_assemble(solver);
    const KGL_Matrix sparse = solver.matrix;
    solver.matrix = KGL_Matrix();
    solver.matrix.set_sparse(n);
    solver.matrix.resize(n, n);
    solver.matrix.zero();
    solver.rhs.zero();
    kfl_point_assemble(solver);
    kfl_line_assemble(solver);
    kfl_triangle_assemble(solver);
    kfl_tetrahedra_assemble(solver);
    capture.stop();
    int couplings = 0;
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) {
            const KGL_Matrix &full = solver.matrix;
            EXPECT_EQ(full(i, j), sparse(i, j)) << i << ", " << j;
            couplings += full(i, j) != 0.0;
        }
    EXPECT_GT(couplings, 3 * n);
}

} // namespace

namespace {

/* max |eq(a) - eq(b)| over the free node pairs of the tetrahedra. */
int equation_bandwidth(const KFL_Solver &s)
{
    int widest = 0;
    for (int e = 0; e < s.mesh.bodies_all.rows; e++)
        for (int a = 0; a < 4; a++)
            for (int b = 0; b < 4; b++) {
                const int ea = s.node_equation[s.mesh.bodies_all(e, a)];
                const int eb = s.node_equation[s.mesh.bodies_all(e, b)];
                if (ea >= 0 && eb >= 0)
                    widest = std::max(widest, std::abs(ea - eb));
            }
    return widest;
}

TEST(CalmorNumbering, BandwidthReducingOrderIsAPermutation)
{
    /* A slab whose node numbers are shuffled, as a mesher may leave them. */
    CaseMesh shape = case_slab(8, 4, 4, 2.0, 1.0, 1.0);
    const int n = (int)shape.xyz.size() / 3;
    std::vector<int> to(static_cast<size_t>(n));
    for (int i = 0; i < n; i++)
        to[static_cast<size_t>(i)] = (int)((i * 7919LL) % n);
    std::vector<double> xyz(shape.xyz.size());
    for (int i = 0; i < n; i++)
        for (int k = 0; k < 3; k++)
            xyz[static_cast<size_t>(3 * to[static_cast<size_t>(i)] + k)] = shape.xyz[static_cast<size_t>(3 * i + k)];
    shape.xyz = xyz;
    for (int &v : shape.bodies)
        v = to[static_cast<size_t>(v)];
    for (int &v : shape.faces)
        v = to[static_cast<size_t>(v)];
    KFL_Solver s;
    load(s, shape);
    case_set_temperature(s.problem, 'f', 0, 300.0);
    kfl_solver_compute_bc_nodes(s);
    const int ascending = equation_bandwidth(s);
    kfl_solver_compute_matrix_width(s);
    const int width = s.conduction_width;
    calmor_compute_matrix_width_and_order(s);
    EXPECT_EQ(width, s.conduction_width);
    std::vector<int> seen(static_cast<size_t>(n - s.fixed_node_count), 0);
    int fixed = 0;
    for (int i = 0; i < n; i++) {
        const int eq = s.node_equation[i];
        if (eq < 0) {
            fixed++;
            continue;
        }
        ASSERT_LT(eq, (int)seen.size());
        seen[static_cast<size_t>(eq)]++;
    }
    EXPECT_EQ(s.fixed_node_count, fixed);
    for (int count : seen)
        EXPECT_EQ(1, count);
    EXPECT_LT(4 * equation_bandwidth(s), ascending) << "ascending " << ascending;
}

} // namespace
