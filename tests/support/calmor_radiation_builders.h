/*
 * calmor_radiation_builders.h -- builders of radiation cases for the calmor tests, the
 * example and the benchmark: flat rectangular panels of n x m cells of two triangles
 * with a chosen normal, two parallel plates, and a heated plate over a cooler one inside
 * an open box, each with its face groups and a problem set up for radiation.
 * Header-only, on top of calmor_case_builders.h; lengths in m, temperatures in K.
 */
#ifndef KLS_TEST_CALMOR_RADIATION_BUILDERS_H
#define KLS_TEST_CALMOR_RADIATION_BUILDERS_H

#include <string>
#include <vector>

#include "calmor_case_builders.h"

/* Adds a panel origin + i/n u + j/m v (i <= n, j <= m) of n x m cells, two triangles
 * each, with its own nodes, as a new face group; the triangles' normal is u x v, or its
 * opposite when flip is set.  Returns the group's row. */
inline int radiation_add_panel(CaseMesh &c, const std::string &name, const double origin[3],
                               const double u[3], const double v[3], int n, int m, bool flip,
                               double thickness)
{
    const int first = (int)c.xyz.size() / 3;
    for (int j = 0; j <= m; j++)
        for (int i = 0; i <= n; i++)
            for (int d = 0; d < 3; d++)
                c.xyz.push_back(origin[d] + u[d] * i / n + v[d] * j / m);
    CaseGroup g{name, {}, thickness};
    auto id = [&](int i, int j) { return first + i + (n + 1) * j; };
    for (int j = 0; j < m; j++)
        for (int i = 0; i < n; i++) {
            const int a = id(i, j), b = id(i + 1, j), d = id(i + 1, j + 1), e = id(i, j + 1);
            const int tri[2][3] = {{a, b, d}, {a, d, e}};
            for (const auto &t : tri) {
                g.members.push_back((int)c.faces.size() / 3);
                if (flip)
                    c.faces.insert(c.faces.end(), {t[0], t[2], t[1]});
                else
                    c.faces.insert(c.faces.end(), {t[0], t[1], t[2]});
            }
        }
    c.face_groups.push_back(g);
    return (int)c.face_groups.size() - 1;
}

/* Two parallel unit squares one apart, n x m cells each: "lower" at z = 0 facing up,
 * "upper" at z = 1 facing down; thickness t. */
inline CaseMesh radiation_parallel_plates(int n, int m, double t = 0.01)
{
    CaseMesh c;
    const double lower[3] = {0, 0, 0}, upper[3] = {0, 0, 1};
    const double ex[3] = {1, 0, 0}, ey[3] = {0, 1, 0};
    radiation_add_panel(c, "lower", lower, ex, ey, n, m, false, t);
    radiation_add_panel(c, "upper", upper, ex, ey, n, m, true, t);
    return c;
}

/* An open unit box (floor and four walls, normals inward, no lid) holding a heated
 * plate (0.6 x 0.6 at z = 0.7, facing down) over a cooler one (at z = 0.3, facing up);
 * n x n cells per panel.  Groups: "heated", "cooler", "floor", "wall_x0", "wall_x1",
 * "wall_y0", "wall_y1". */
inline CaseMesh radiation_open_box(int n)
{
    CaseMesh c;
    const double ex[3] = {1, 0, 0}, ey[3] = {0, 1, 0}, ez[3] = {0, 0, 1};
    const double px[3] = {0.6, 0, 0}, py[3] = {0, 0.6, 0};
    const double heated[3] = {0.2, 0.2, 0.7}, cooler[3] = {0.2, 0.2, 0.3};
    radiation_add_panel(c, "heated", heated, px, py, n, n, true, 0.005);
    radiation_add_panel(c, "cooler", cooler, px, py, n, n, false, 0.005);
    const double o[3] = {0, 0, 0}, x1[3] = {1, 0, 0}, y1[3] = {0, 1, 0};
    radiation_add_panel(c, "floor", o, ex, ey, n, n, false, 0.005);
    radiation_add_panel(c, "wall_x0", o, ey, ez, n, n, false, 0.005);
    radiation_add_panel(c, "wall_x1", x1, ey, ez, n, n, true, 0.005);
    radiation_add_panel(c, "wall_y0", o, ex, ez, n, n, true, 0.005);
    radiation_add_panel(c, "wall_y1", y1, ex, ez, n, n, false, 0.005);
    return c;
}

/* Radiation settings on a problem sized to the mesh: every face group emits and
 * receives with the given patch size (m2) and 45 degrees, at resolution r, VISIBILITY
 * 1, GMRES, NLINER 50, CVAL 1e-10, ATEMP 300. */
inline void radiation_set_up(KFL_Problem &p, int groups, double patch_size, int resolution)
{
    kfl_problem_set_radiation(p, true);
    kfl_problem_set_visibility(p, true);
    kfl_problem_set_hc_resolution(p, resolution);
    KGL_IntegerVector ones(groups);
    KGL_Vector sizes(groups), angles(groups);
    for (int g = 0; g < groups; g++) {
        ones[g] = 1;
        sizes[g] = patch_size;
        angles[g] = 45.0;
    }
    kfl_problem_set_emitters(p, ones);
    kfl_problem_set_receivers(p, ones);
    kfl_problem_set_patch_sizes(p, sizes);
    kfl_problem_set_patch_angles(p, angles);
    kfl_problem_set_matrix_solver(p, 0);
    kfl_problem_set_nliner(p, 50);
    kfl_problem_set_ninner(p, 30);
    kfl_problem_set_nouter(p, 500);
    kfl_problem_set_cval(p, 1e-10);
    p.atemp = 300.0;
}

/* A grey shell material: conductivity k (W/(m K)), emissivity e. */
inline void radiation_set_shell(KFL_Problem &p, int g, const std::string &name, double k,
                                double e)
{
    case_set_material(p, 'f', g, name,
                      {{"Thermal Conductivity", k}, {"Density", 7800.0},
                       {"Heat Capacity", 500.0}, {"Emissivity", e}});
}

/* The open-box problem: heated plate held at 600 K (black), cooler plate (emissivity
 * 0.9) and box (0.8) convecting to 300 K with 5 and 10 W/(m2 K). */
inline KFL_Problem radiation_open_box_problem(const KFL_Mesh &mesh, double patch_size,
                                              int resolution)
{
    KFL_Problem p = case_problem(mesh);
    const int groups = mesh.face_groups.rows;
    radiation_set_up(p, groups, patch_size, resolution);
    case_set_temperature(p, 'f', 0, 600.0);
    radiation_set_shell(p, 0, "heater", 50.0, 1.0);
    case_set_convection(p, 'f', 1, 5.0, 300.0);
    radiation_set_shell(p, 1, "plate", 50.0, 0.9);
    for (int g = 2; g < groups; g++) {
        case_set_convection(p, 'f', g, 10.0, 300.0);
        radiation_set_shell(p, g, "steel", 15.0, 0.8);
    }
    return p;
}

#endif
