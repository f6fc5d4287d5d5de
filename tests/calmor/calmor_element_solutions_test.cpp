/*
 * calmor_element_solutions_test.cpp -- assembled and solved systems of each element
 * kind against exact solutions, with the element conventions as they are: a bar fin
 * with perimeter sqrt(A) and a shell fin convecting on one side against the cosh
 * profile, point elements against the lumped balance (steady and one Crank-Nicolson
 * step), and a tetrahedral slab with a heat source against the parabola.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "calmor_case_builders.h"
#include "calmor_element_fixture.h"

namespace {

/* Fin temperature of an insulated-tip fin of length len: Tinf + (T0 - Tinf) cosh(m (len
 * - x)) / cosh(m len). */
double fin_profile(double x, double len, double m, double t0, double tinf)
{
    return tinf + (t0 - tinf) * std::cosh(m * (len - x)) / std::cosh(m * len);
}

/* n line elements along x from 0 to len in one group "fin" of cross-section area. */
CaseMesh straight_bar(int n, double len, double area)
{
    CaseMesh bar;
    CaseGroup lines{"fin", {}, area};
    for (int i = 0; i <= n; i++)
        bar.xyz.insert(bar.xyz.end(), {len * i / n, 0.0, 0.0});
    for (int i = 0; i < n; i++) {
        bar.lines.insert(bar.lines.end(), {i, i + 1});
        lines.members.push_back(i);
    }
    bar.line_groups = {lines};
    return bar;
}

/* A len x width strip in the plane z = 0 of nx x ny cells, two triangles each, in one
 * face group "fin" of the thickness; node (i, j) is i + (nx + 1) j. */
CaseMesh flat_strip(int nx, int ny, double len, double width, double thickness)
{
    CaseMesh strip;
    auto id = [&](int i, int j) { return i + (nx + 1) * j; };
    for (int j = 0; j <= ny; j++)
        for (int i = 0; i <= nx; i++)
            strip.xyz.insert(strip.xyz.end(), {len * i / nx, width * j / ny, 0.0});
    CaseGroup faces{"fin", {}, thickness};
    for (int j = 0; j < ny; j++)
        for (int i = 0; i < nx; i++) {
            const int tri[2][3] = {{id(i, j), id(i + 1, j), id(i + 1, j + 1)},
                                   {id(i, j), id(i + 1, j + 1), id(i, j + 1)}};
            for (const auto &tr : tri) {
                faces.members.push_back((int)strip.faces.size() / 3);
                strip.faces.insert(strip.faces.end(), tr, tr + 3);
            }
        }
    strip.face_groups = {faces};
    return strip;
}

} // namespace

TEST(CalmorElementSolutions, BarFinFollowsTheCoshProfile)
{
    /* m^2 = h P / (k A) with P = sqrt(A). */
    const int n = 40;
    const double len = 0.1, area = 1e-4, k = 200, h = 100, t0 = 400, tinf = 300;
    CaseMesh bar = straight_bar(n, len, area);
    bar.points = {0};
    bar.point_groups = {{"base", {0}, 0.0}};
    KFL_Problem problem = case_problem(case_build_mesh(bar));
    case_set_solid(problem, 'l', 0, k);
    case_set_convection(problem, 'l', 0, h, tinf);
    case_set_temperature(problem, 'p', 0, t0);
    KFL_Solver solver;
    element_prepare(solver, bar, problem, t0);
    element_solve(solver);
    const double m = std::sqrt(h * std::sqrt(area) / (k * area));
    for (int i = 0; i <= n; i++)
        EXPECT_NEAR(fin_profile(len * i / n, len, m, t0, tinf), solver.temperature[i], 0.01)
            << "node " << i;
}

TEST(CalmorElementSolutions, ShellFinConvectsOnOneSide)
{
    /* A strip of triangles: m^2 = h / (k t), not 2 h / (k t). */
    const int nx = 40, ny = 2;
    const double len = 0.1, width = 0.02, t = 0.002, k = 200, h = 100, t0 = 400, tinf = 300;
    CaseMesh strip = flat_strip(nx, ny, len, width, t);
    auto id = [&](int i, int j) { return i + (nx + 1) * j; };
    CaseGroup base{"base", {}, 0.0};
    for (int j = 0; j <= ny; j++) {
        base.members.push_back(j);
        strip.points.push_back(id(0, j));
    }
    strip.point_groups = {base};
    KFL_Problem problem = case_problem(case_build_mesh(strip));
    case_set_solid(problem, 'f', 0, k);
    case_set_convection(problem, 'f', 0, h, tinf);
    case_set_temperature(problem, 'p', 0, t0);
    KFL_Solver solver;
    element_prepare(solver, strip, problem, t0);
    element_solve(solver);
    const double m = std::sqrt(h / (k * t));
    for (int j = 0; j <= ny; j++)
        for (int i = 0; i <= nx; i++)
            EXPECT_NEAR(fin_profile(len * i / nx, len, m, t0, tinf), solver.temperature[id(i, j)],
                        0.1)
                << "node " << i << "," << j;
}

TEST(CalmorElementSolutions, PointElementsMatchTheLumpedBalance)
{
    /* Two lumps of V 8 (surface V^(2/3) = 4) convecting with h 2 to 300 K, rho c 3; a
     * second group of volume 0 on the same nodes brings a heat flux of 80 (40 each). */
    const double hs = 2 * 4.0, q = 40, cp = 8 * 1.5 * 2, dt = 2;
    struct Case {
        const char *name;
        bool transient;
        double expect;
    };
    const Case cases[] = {
        {"steady: Tinf + q / (h S)", false, 300 + q / hs},
        {"one Crank-Nicolson step from 350 K", true,
         ((cp - dt / 2 * hs) * 350 + dt * (hs * 300 + q)) / (cp + dt / 2 * hs)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CaseMesh lumps;
        lumps.xyz = {0, 0, 0, 1, 0, 0};
        lumps.points = {0, 1, 0, 1};
        lumps.point_groups = {{"lumps", {0, 1}, 8.0}, {"heater", {2, 3}, 0.0}};
        KFL_Problem problem = case_problem(case_build_mesh(lumps));
        kfl_problem_set_transient(problem, c.transient);
        kfl_problem_set_time_step(problem, dt);
        case_set_solid(problem, 'p', 0, 0.0, 1.5, 2.0);
        case_set_convection(problem, 'p', 0, 2.0, 300.0);
        case_set_heat_flux(problem, 'p', 1, 80.0);
        KFL_Solver solver;
        element_prepare(solver, lumps, problem, 0.0, 350.0);
        element_solve(solver);
        EXPECT_NEAR(c.expect, solver.temperature[0], 1e-12);
        EXPECT_NEAR(c.expect, solver.temperature[1], 1e-12);
    }
}

TEST(CalmorElementSolutions, SlabWithSourceFollowsTheParabola)
{
    /* Both ends at 0 K, source q, conductivity k: T = q x (L - x) / (2 k).  On this
     * structured slab the nodal values are exact up to the rule's 7-digit weights. */
    const double len = 2.0, q = 500.0, k = 4.0;
    for (const bool inside_out : {false, true}) {
        SCOPED_TRACE(inside_out ? "inside-out tetrahedra" : "outward tetrahedra");
        CaseMesh slab = case_slab(8, 1, 1, len, 0.25, 0.25);
        if (inside_out)
            for (size_t b = 0; b < slab.bodies.size(); b += 4)
                std::swap(slab.bodies[b], slab.bodies[b + 3]);
        KFL_Problem problem = case_problem(case_build_mesh(slab));
        case_set_solid(problem, 'b', 0, k);
        case_set_heat_flux(problem, 'b', 0, q);
        case_set_temperature(problem, 'f', 0, 0.0);
        case_set_temperature(problem, 'f', 1, 0.0);
        KFL_Solver solver;
        element_prepare(solver, slab, problem);
        element_solve(solver);
        for (int i = 0; i < solver.node_count; i++) {
            const double x = solver.mesh.nodes(i, 0);
            const double exact = q * x * (len - x) / (2 * k);
            EXPECT_NEAR(exact, solver.temperature[i], 1e-5 * 62.5) << "node " << i;
        }
    }
}

TEST(CalmorElementSolutions, OneStepOfUniformHeatingInEveryKind)
{
    /* No condition but a heat input Q over the group, uniform start at 250 K: one step of
     * dt raises every node by dt Q / (rho c times the group's volume). */
    struct Case {
        const char *name;
        CaseMesh shape;
        char kind;
        double volume; /* of the whole group */
    };
    CaseMesh lumps;
    lumps.xyz = {0, 0, 0, 1, 0, 0};
    lumps.points = {0, 1};
    lumps.point_groups = {{"lumps", {0, 1}, 2.0}};
    const Case cases[] = {
        {"tetrahedra", case_slab(3, 2, 1, 1.5, 1.0, 0.5), 'b', 0.75},
        {"triangles", flat_strip(4, 2, 0.4, 0.2, 0.01), 'f', 0.4 * 0.2 * 0.01},
        {"lines", straight_bar(5, 0.5, 1e-4), 'l', 0.5 * 1e-4},
        {"points", lumps, 'p', 2 * 2.0},
    };
    const double heat = 80.0, rho = 2.0, c = 5.0, dt = 3.0, t0 = 250.0;
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        KFL_Problem problem = case_problem(case_build_mesh(k.shape));
        kfl_problem_set_transient(problem, true);
        kfl_problem_set_time_step(problem, dt);
        case_set_solid(problem, k.kind, 0, 7.0, rho, c);
        /* A body's flux is per unit volume; the other kinds spread the group's total. */
        case_set_heat_flux(problem, k.kind, 0, k.kind == 'b' ? heat / k.volume : heat);
        KFL_Solver solver;
        element_prepare(solver, k.shape, problem, 0.0, t0);
        element_solve(solver);
        const double expect = t0 + dt * heat / (rho * c * k.volume);
        for (int i = 0; i < solver.node_count; i++)
            EXPECT_NEAR(expect, solver.temperature[i], 1e-9 * expect) << "node " << i;
    }
}
