/*
 * calmor_lookup_test.cpp -- the per-group condition and material look-ups: which
 * condition type carries which value, how a heat flux is spread over its group, the
 * initial temperature's fallback, and exact property-name matching.
 */
#include <gtest/gtest.h>

#include <string>

#include "calmor_case_builders.h"
#include "calmor_conditions.h"
#include "calmor_materials.h"
#include "kfl_solver.h"

namespace {

/* Two tetrahedra of volume 1/6 each (one inside out), two unit right triangles (area
 * 0.5 each), a bar of two lines of length 1, and four points. */
KFL_Solver *make_solver()
{
    // Node 4 at (2, 0, 0) ends the second line; the second body lists nodes 1 and 2 of the first
    // in swapped order.
    CaseMesh c;
    c.xyz = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 2, 0, 0};
    c.bodies = {0, 1, 2, 3, 0, 2, 1, 3};
    c.faces = {0, 1, 2, 0, 1, 3};
    c.lines = {0, 1, 1, 4};
    c.points = {0, 1, 2, 3};
    c.body_groups = {{"solid", {0}, 0.0}, {"inside out", {1}, 0.0}};
    c.face_groups = {{"skin", {0, 1}, 0.0}};
    // The empty bar has no lines, so its total length is 0.
    c.line_groups = {{"bar", {0, 1}, 1.0}, {"empty bar", {}, 1.0}};
    c.point_groups = {{"lumps", {0, 1, 2, 3}, 1.0}};
    KFL_Solver *s = new KFL_Solver;
    s->mesh = case_build_mesh(c);
    s->problem = case_problem(s->mesh);
    return s;
}

TEST(CalmorLookup, ConditionValues)
{
    KFL_Solver *s = make_solver();
    case_set_convection(s->problem, 'f', 0, 10.0, 300.0);
    // The bar's 50 is spread over its total length 2 to give 25; the empty bar's 50 is expected to
    // read 0.
    case_set_heat_flux(s->problem, 'l', 0, 50.0);
    case_set_heat_flux(s->problem, 'l', 1, 50.0);
    // The point group gets a heat flux and then a temperature; the later setting holds, so its
    // heat flux reads 0 until the flux is set again after the table.
    case_set_heat_flux(s->problem, 'p', 0, 8.0);
    // Body flux is per volume and read back as given: 100 for both groups, so the inside-out
    // orientation does not flip its sign.
    case_set_heat_flux(s->problem, 'b', 0, 100.0);
    case_set_heat_flux(s->problem, 'b', 1, 100.0);
    case_set_temperature(s->problem, 'p', 0, 0.0);
    // Setting the face group's initial temperature leaves its convection values in place; no body
    // group gets one, so the body falls back to atemp.
    case_set_initial(s->problem, 'f', 0, 350.0);
    s->problem.atemp = 290.0;
    struct Case { const char *name; double got, want; };
    const Case cases[] = {
        {"face convection coefficient", kfl_solver_face_convection_coefficient(*s, 0), 10.0},
        {"face ambient temperature", kfl_solver_face_ambient_temperature(*s, 0), 300.0},
        {"face heat flux of a convection group", kfl_solver_face_heat_flux(*s, 0), 0.0},
        {"face temperature of a convection group", kfl_solver_face_temperature(*s, 0), 0.0},
        {"line flux over length 2", kfl_solver_line_heat_flux(*s, 0), 25.0},
        {"line flux over length 0", kfl_solver_line_heat_flux(*s, 1), 0.0},
        {"line convection of a flux group", kfl_solver_line_convection_coefficient(*s, 0), 0.0},
        {"point flux of a Temperature group", kfl_solver_point_heat_flux(*s, 0), 0.0},
        {"body flux is per volume", kfl_solver_body_heat_flux(*s, 0), 100.0},
        {"body flux of inside-out tetrahedra", kfl_solver_body_heat_flux(*s, 1), 100.0},
        {"face initial temperature", kfl_solver_face_initial_temperature(*s, 0), 350.0},
        {"body initial temperature falls back to ATEMP",
         kfl_solver_body_initial_temperature(*s, 0), 290.0},
        {"line ambient of a flux group", kfl_solver_line_ambient_temperature(*s, 0), 0.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(c.want, c.got);
    }
    // Set again, the point flux of 8 is shared among the group's four points: 2 each.
    case_set_heat_flux(s->problem, 'p', 0, 8.0);
    EXPECT_DOUBLE_EQ(2.0, kfl_solver_point_heat_flux(*s, 0));
    delete s;
}

TEST(CalmorLookup, MaterialProperties)
{
    struct Case {
        const char *name;
        std::vector<std::pair<std::string, double>> props;
        double density, capacity, conductivity, emissivity;
    };
    // Names match exactly: a repeated name keeps its last value, and a name differing in case or
    // by a trailing blank is ignored, leaving 0.
    const Case cases[] = {
        {"no properties", {}, 0.0, 0.0, 0.0, 0.0},
        {"last of two wins", {{"Density", 7800.0}, {"Density", 2700.0}}, 2700.0, 0.0, 0.0, 0.0},
        {"case and blanks matter",
         {{"density", 1.0}, {"Density ", 2.0}, {"Heat capacity", 3.0}, {"emissivity", 0.5}},
         0.0, 0.0, 0.0, 0.0},
        {"all four", {{"Thermal Conductivity", 45.0}, {"Heat Capacity", 460.0},
                      {"Density", 7850.0}, {"Emissivity", 0.8}},
         7850.0, 460.0, 45.0, 0.8},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh solver per case, since the material is set on its problem.
        KFL_Solver *s = make_solver();
        // The same material goes on group 0 of points, lines, faces and bodies; emissivity is
        // checked on faces only.
        for (char kind : {'p', 'l', 'f', 'b'})
            case_set_material(s->problem, kind, 0, "m", c.props);
        EXPECT_EQ(c.density, kfl_solver_body_density(*s, 0));
        EXPECT_EQ(c.density, kfl_solver_face_density(*s, 0));
        EXPECT_EQ(c.density, kfl_solver_line_density(*s, 0));
        EXPECT_EQ(c.density, kfl_solver_point_density(*s, 0));
        EXPECT_EQ(c.capacity, kfl_solver_body_heat_capacity(*s, 0));
        EXPECT_EQ(c.capacity, kfl_solver_face_heat_capacity(*s, 0));
        EXPECT_EQ(c.capacity, kfl_solver_line_heat_capacity(*s, 0));
        EXPECT_EQ(c.capacity, kfl_solver_point_heat_capacity(*s, 0));
        EXPECT_EQ(c.conductivity, kfl_solver_body_conductivity(*s, 0));
        EXPECT_EQ(c.conductivity, kfl_solver_face_conductivity(*s, 0));
        EXPECT_EQ(c.conductivity, kfl_solver_line_conductivity(*s, 0));
        EXPECT_EQ(c.conductivity, kfl_solver_point_conductivity(*s, 0));
        EXPECT_EQ(c.emissivity, kfl_solver_face_emissivity(*s, 0));
        delete s;
    }
}

} // namespace
