/*
 * calmor_case_builders.h -- builders of solver cases for the calmor tests and the
 * benchmark: a mesh from flat node and element lists with named groups, structured
 * slabs of tetrahedra (six per cell, conforming), a problem sized to a mesh with
 * conditions and materials set per group, the case files written through the
 * project's own writers, and a run of the calmor program in a directory with its
 * output captured (program_run.h, so a test that uses it links kls_test_support).
 * Header-only; group kinds are 'p', 'l', 'f', 'b'.
 */
#ifndef KLS_TEST_CALMOR_CASE_BUILDERS_H
#define KLS_TEST_CALMOR_CASE_BUILDERS_H

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "kfl_boundary_condition.h"
#include "kfl_initial_condition.h"
#include "kfl_material.h"
#include "kfl_mesh.h"
#include "kfl_mesh_kmsh.h"
#include "kfl_problem.h"
#include "kfl_problem_kprb.h"
#include "kfl_problem_type.h"
#include "kfl_results.h"
#include "program_run.h"

struct CaseGroup {
    std::string name;
    std::vector<int> members;  /* element rows of the group's kind */
    double section = 0.0;      /* point volume, cross-section area or thickness */
};

/* A mesh as flat lists: xyz three numbers per node, element lists of node ids. */
struct CaseMesh {
    std::vector<double> xyz;
    std::vector<int> points, lines, faces, bodies;
    std::vector<CaseGroup> point_groups, line_groups, face_groups, body_groups;
};

inline void case_fill_table(KGL_IntegerMatrix &table, const std::vector<int> &ids, int width)
{
    const int rows = (int)ids.size() / width;
    kgl_integer_matrix_resize(table, rows, width);
    for (int r = 0; r < rows; r++)
        for (int c = 0; c < width; c++)
            table(r, c) = ids[(size_t)(r * width + c)];
}

inline void case_fill_groups(KGL_IntegerMatrix &table, KGL_StringVector &names,
                             KGL_Vector *sections, const std::vector<CaseGroup> &groups)
{
    size_t widest = 0;
    for (const CaseGroup &g : groups)
        widest = std::max(widest, g.members.size());
    kgl_integer_matrix_resize(table, (int)groups.size(), (int)widest + 2);
    names = KGL_StringVector((int)groups.size());
    if (sections != nullptr)
        sections->resize((int)groups.size());
    for (size_t i = 0; i < groups.size(); i++) {
        const int r = (int)i;
        for (int c = 0; c < table.cols; c++)
            table(r, c) = -1;
        table(r, 0) = r + 1;
        table(r, 1) = (int)groups[i].members.size();
        for (size_t k = 0; k < groups[i].members.size(); k++)
            table(r, (int)k + 2) = groups[i].members[k];
        names[r] = groups[i].name;
        if (sections != nullptr)
            (*sections)[r] = groups[i].section;
    }
}

inline KFL_Mesh case_build_mesh(const CaseMesh &c)
{
    KFL_Mesh m;
    m.title = "case";
    m.comment = "generated";
    const int n = (int)c.xyz.size() / 3;
    kgl_matrix_resize(m.nodes, n, 3);
    for (int i = 0; i < n; i++)
        for (int k = 0; k < 3; k++)
            m.nodes(i, k) = c.xyz[(size_t)(3 * i + k)];
    case_fill_table(m.points_all, c.points, 1);
    case_fill_table(m.lines_all, c.lines, 2);
    case_fill_table(m.faces_all, c.faces, 3);
    case_fill_table(m.bodies_all, c.bodies, 4);
    case_fill_groups(m.point_groups, m.points_names, &m.points_volume, c.point_groups);
    case_fill_groups(m.line_groups, m.lines_names, &m.lines_carea, c.line_groups);
    case_fill_groups(m.face_groups, m.faces_names, &m.faces_thickness, c.face_groups);
    case_fill_groups(m.body_groups, m.bodies_names, nullptr, c.body_groups);
    return m;
}

/* A structured box [0,lx] x [0,ly] x [0,lz] of nx x ny x nz cells, six tetrahedra per
 * cell around its main diagonal; one body group "body" and the face groups "left"
 * (x = 0) and "right" (x = lx), two triangles per cell side, thickness 0. */
inline CaseMesh case_slab(int nx, int ny, int nz, double lx, double ly, double lz)
{
    CaseMesh c;
    auto id = [&](int i, int j, int k) { return i + (nx + 1) * (j + (ny + 1) * k); };
    for (int k = 0; k <= nz; k++)
        for (int j = 0; j <= ny; j++)
            for (int i = 0; i <= nx; i++) {
                c.xyz.push_back(lx * i / nx);
                c.xyz.push_back(ly * j / ny);
                c.xyz.push_back(lz * k / nz);
            }
    static const int kTets[6][4] = {{0, 1, 3, 7}, {0, 1, 5, 7}, {0, 2, 3, 7},
                                    {0, 2, 6, 7}, {0, 4, 5, 7}, {0, 4, 6, 7}};
    CaseGroup body{"body", {}, 0.0};
    for (int k = 0; k < nz; k++)
        for (int j = 0; j < ny; j++)
            for (int i = 0; i < nx; i++) {
                int v[8];
                for (int b = 0; b < 8; b++)
                    v[b] = id(i + (b & 1), j + ((b >> 1) & 1), k + ((b >> 2) & 1));
                for (const auto &t : kTets) {
                    body.members.push_back((int)c.bodies.size() / 4);
                    for (int q = 0; q < 4; q++)
                        c.bodies.push_back(v[t[q]]);
                }
            }
    c.body_groups.push_back(body);
    CaseGroup left{"left", {}, 0.0}, right{"right", {}, 0.0};
    for (int k = 0; k < nz; k++)
        for (int j = 0; j < ny; j++) {
            const int a0 = id(0, j, k), a2 = id(0, j + 1, k), a4 = id(0, j, k + 1),
                      a6 = id(0, j + 1, k + 1);
            const int tri[2][3] = {{a0, a2, a6}, {a0, a4, a6}};
            for (const auto &t : tri) {
                left.members.push_back((int)c.faces.size() / 3);
                c.faces.insert(c.faces.end(), t, t + 3);
            }
            const int b1 = id(nx, j, k), b3 = id(nx, j + 1, k), b5 = id(nx, j, k + 1),
                      b7 = id(nx, j + 1, k + 1);
            const int trb[2][3] = {{b1, b3, b7}, {b1, b5, b7}};
            for (const auto &t : trb) {
                right.members.push_back((int)c.faces.size() / 3);
                c.faces.insert(c.faces.end(), t, t + 3);
            }
        }
    c.face_groups.push_back(left);
    c.face_groups.push_back(right);
    return c;
}

/* A heat-transfer problem sized to the mesh's groups: steady, LU unless changed, no log
 * file, every group without condition and with a material "none" without properties
 * (the type's default material brings properties of its own). */
inline KFL_Problem case_problem(const KFL_Mesh &mesh)
{
    KFL_Problem p;
    kfl_problem_set_type(p, 0);
    kfl_problem_set_np(p, mesh.point_groups.rows);
    kfl_problem_set_nl(p, mesh.line_groups.rows);
    kfl_problem_set_nf(p, mesh.face_groups.rows);
    kfl_problem_set_nb(p, mesh.body_groups.rows);
    kfl_problem_set_matrix_solver(p, 2);
    kfl_problem_set_nouter(p, 5000);
    kfl_problem_set_cval(p, 1e-12);
    kfl_problem_set_log_write(p, false);
    KFL_Material none;
    kfl_material_set_name(none, "none");
    for (int g = 0; g < mesh.point_groups.rows; g++)
        kfl_problem_set_point_material(p, g, none);
    for (int g = 0; g < mesh.line_groups.rows; g++)
        kfl_problem_set_line_material(p, g, none);
    for (int g = 0; g < mesh.face_groups.rows; g++)
        kfl_problem_set_face_material(p, g, none);
    for (int g = 0; g < mesh.body_groups.rows; g++)
        kfl_problem_set_body_material(p, g, none);
    return p;
}

/* Boundary condition of group g of a kind: type with (code, value) pairs. */
inline void case_set_bc(KFL_Problem &p, char kind, int g, int type,
                        const std::vector<std::pair<int, double>> &values)
{
    KFL_BoundaryCondition bc;
    kfl_bc_set_type(bc, type);
    for (const auto &v : values)
        kfl_bc_set_value(bc, v.first, v.second);
    switch (kind) {
    case 'p': kfl_problem_set_point_bc(p, g, bc); break;
    case 'l': kfl_problem_set_line_bc(p, g, bc); break;
    case 'f': kfl_problem_set_face_bc(p, g, bc); break;
    default: kfl_problem_set_body_bc(p, g, bc); break;
    }
}

inline void case_set_temperature(KFL_Problem &p, char kind, int g, double t)
{
    case_set_bc(p, kind, g, 1, {{1, t}});
}

inline void case_set_convection(KFL_Problem &p, char kind, int g, double h, double tinf)
{
    case_set_bc(p, kind, g, 2, {{2, h}, {1, tinf}});
}

inline void case_set_heat_flux(KFL_Problem &p, char kind, int g, double q)
{
    case_set_bc(p, kind, g, 3, {{6, q}});
}

inline void case_set_initial(KFL_Problem &p, char kind, int g, double t)
{
    KFL_InitialCondition ic;
    kfl_ic_set_type(ic, 1);
    kfl_ic_set_value(ic, 1, t);
    switch (kind) {
    case 'p': kfl_problem_set_point_ic(p, g, ic); break;
    case 'l': kfl_problem_set_line_ic(p, g, ic); break;
    case 'f': kfl_problem_set_face_ic(p, g, ic); break;
    default: kfl_problem_set_body_ic(p, g, ic); break;
    }
}

/* Material of group g: a name and (property, value) pairs in order. */
inline void case_set_material(KFL_Problem &p, char kind, int g, const std::string &name,
                              const std::vector<std::pair<std::string, double>> &props)
{
    KFL_Material m;
    kfl_material_set_name(m, name);
    for (const auto &v : props)
        kfl_material_add_property(m, v.first, v.second, "-");
    switch (kind) {
    case 'p': kfl_problem_set_point_material(p, g, m); break;
    case 'l': kfl_problem_set_line_material(p, g, m); break;
    case 'f': kfl_problem_set_face_material(p, g, m); break;
    default: kfl_problem_set_body_material(p, g, m); break;
    }
}

/* The conductivity k, density rho and heat capacity c of a solid. */
inline void case_set_solid(KFL_Problem &p, char kind, int g, double k, double rho = 1.0,
                           double c = 1.0)
{
    case_set_material(p, kind, g, "solid",
                      {{"Thermal Conductivity", k}, {"Density", rho}, {"Heat Capacity", c}});
}

/* A slab case ready to write: the shape it was built from, kept for tests that change it
 * before writing, its mesh and its problem. */
struct CaseHeldSlab {
    CaseMesh shape;
    KFL_Mesh mesh;
    KFL_Problem problem;
};

/* The unit box of case_slab with nx x ny x nz cells, a solid of k = 1 (rho = c = 1),
 * held at t_left on "left" (x = 0) and t_right on "right" (x = 1): T = t_left +
 * (t_right - t_left) x. */
inline CaseHeldSlab case_held_slab(int nx, int ny, int nz, double t_left, double t_right)
{
    CaseHeldSlab c;
    c.shape = case_slab(nx, ny, nz, 1.0, 1.0, 1.0);
    c.mesh = case_build_mesh(c.shape);
    c.problem = case_problem(c.mesh);
    case_set_solid(c.problem, 'b', 0, 1.0);
    case_set_temperature(c.problem, 'f', 0, t_left);
    case_set_temperature(c.problem, 'f', 1, t_right);
    return c;
}

/* Writes dir/<stem>.kmsh, .kprb and .kres (the results record as given); true when all
 * three writers succeeded. */
inline bool case_write(const std::string &dir, const std::string &stem, KFL_Mesh &mesh,
                       KFL_Problem &problem, const KFL_Results &results = KFL_Results())
{
    const std::string base = dir + "/" + stem;
    kfl_problem_set_file_name(problem, base + ".kprb");
    return kfl_mesh_write(mesh, base + ".kmsh") == 0 && kfl_problem_write(problem) == 0 &&
           kfl_results_write(results, base + ".kres") == 1;
}

struct ProgramRun {
    int exit_code = -1;
    std::string out;
    std::string err;
    bool timed_out = false;
};

inline std::string case_read_text(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

/* Runs program with the arguments in directory dir, standard input empty, standard
 * output and error kept, ended after timeout_seconds; no shell is involved. */
inline ProgramRun case_run(const std::string &program, const std::vector<std::string> &args,
                           const std::string &dir,
                           int timeout_seconds = ProgramCall().timeout_seconds)
{
    ProgramCall call;
    call.program = program;
    call.args = args;
    call.dir = dir;
    call.timeout_seconds = timeout_seconds;
    const ProgramResult result = program_run(call);
    ProgramRun run;
    run.exit_code = result.status;
    run.out = result.out;
    run.err = result.err;
    run.timed_out = result.timed_out;
    return run;
}

/* Splits the one body group of a case_slab into the groups "layer1", "layer2", ... by
 * the x of each tetrahedron's centroid: layer i holds those below cuts[i] and not below
 * cuts[i - 1].  cuts ascend and the last lies beyond the slab, so every tetrahedron
 * lands in one layer; the face groups stay as they are. */
inline void case_slab_layers(CaseMesh &c, const std::vector<double> &cuts)
{
    std::vector<CaseGroup> layers(cuts.size());
    for (size_t i = 0; i < cuts.size(); i++)
        layers[i].name = "layer" + std::to_string(i + 1);
    for (int e : c.body_groups[0].members) {
        double x = 0.0;
        for (int q = 0; q < 4; q++)
            x += c.xyz[(size_t)(3 * c.bodies[(size_t)(4 * e + q)])];
        size_t i = 0;
        while (i + 1 < cuts.size() && x / 4 >= cuts[i])
            i++;
        layers[i].members.push_back(e);
    }
    c.body_groups = layers;
}

/* Regroups the tetrahedra of a case_slab of nx x ny x nz cells by cell: group_of(i, j, k)
 * gives the index into names of the group of cell (i, j, k) (case_slab makes six
 * tetrahedra per cell, cells in order of i, then j, then k).  The face groups stay. */
template <typename GroupOf>
void case_slab_cell_groups(CaseMesh &c, int nx, int ny, int nz,
                           const std::vector<std::string> &names, GroupOf group_of)
{
    std::vector<CaseGroup> groups(names.size());
    for (size_t g = 0; g < names.size(); g++)
        groups[g].name = names[g];
    for (int k = 0; k < nz; k++)
        for (int j = 0; j < ny; j++)
            for (int i = 0; i < nx; i++) {
                const int cell = i + nx * (j + ny * k);
                CaseGroup &g = groups[(size_t)group_of(i, j, k)];
                for (int t = 0; t < 6; t++)
                    g.members.push_back(6 * cell + t);
            }
    c.body_groups = groups;
}

/* Replaces the face groups of a case_slab of nx x ny x nz cells (and lz high) by "bottom"
 * (z = 0) and "top" (z = lz), two triangles per cell side, conforming with the
 * tetrahedra, thickness 0. */
inline void case_slab_z_sides(CaseMesh &c, int nx, int ny, int nz)
{
    auto id = [&](int i, int j, int k) { return i + (nx + 1) * (j + (ny + 1) * k); };
    c.faces.clear();
    CaseGroup bottom{"bottom", {}, 0.0}, top{"top", {}, 0.0};
    for (int j = 0; j < ny; j++)
        for (int i = 0; i < nx; i++)
            for (int side = 0; side < 2; side++) {
                const int k = side * nz;
                const int v0 = id(i, j, k), v1 = id(i + 1, j, k), v2 = id(i, j + 1, k),
                          v3 = id(i + 1, j + 1, k);
                const int tri[2][3] = {{v0, v1, v3}, {v0, v2, v3}};
                for (const auto &t : tri) {
                    (side == 0 ? bottom : top).members.push_back((int)c.faces.size() / 3);
                    c.faces.insert(c.faces.end(), t, t + 3);
                }
            }
    c.face_groups = {bottom, top};
}

/* Parts whose conduction the iterative solves and their error check find hard, as
 * CaseHeldSlab cases (the problem at case_problem's solver settings: LU, CVAL 1e-12,
 * NOUTER 5000).
 *
 * The gasket bar: a copper bar 1.0 x 0.08 x 0.08 m of 100 x 8 x 8 cells of 10 mm whose
 * cells 10, 20, ..., 90 along x are gaskets of k 4e-4 W/(m K) (body group "gaskets"),
 * the ten copper pieces of k 400 between them one body group ("copper", first); "left"
 * (x = 0) held at 400 K, "right" (x = 1) at 300 K. */
inline CaseHeldSlab case_gasket_bar()
{
    CaseHeldSlab c;
    c.shape = case_slab(100, 8, 8, 1.0, 0.08, 0.08);
    case_slab_cell_groups(c.shape, 100, 8, 8, {"copper", "gaskets"},
                          [](int i, int, int) { return i > 0 && i % 10 == 0 ? 1 : 0; });
    c.mesh = case_build_mesh(c.shape);
    c.problem = case_problem(c.mesh);
    case_set_solid(c.problem, 'b', 0, 400.0);
    case_set_solid(c.problem, 'b', 1, 4e-4);
    case_set_temperature(c.problem, 'f', 0, 400.0);
    case_set_temperature(c.problem, 'f', 1, 300.0);
    return c;
}

/* The laminations: 20 steel laminations of k 50, each two cells of 0.25 mm high (body
 * group "steel", first, heated by 1e5 W/m3), with 19 varnish layers of k 5e-4 of one
 * 0.25 mm cell between them ("varnish"): 59 cells along z, 14.75 mm, and 10 x 10 cells of
 * 2 mm across; "bottom" (z = 0) held at 350 K, "top" convecting h 50 to 300 K. */
inline CaseHeldSlab case_laminations()
{
    CaseHeldSlab c;
    c.shape = case_slab(10, 10, 59, 0.02, 0.02, 59 * 0.25e-3);
    case_slab_z_sides(c.shape, 10, 10, 59);
    case_slab_cell_groups(c.shape, 10, 10, 59, {"steel", "varnish"},
                          [](int, int, int k) { return k % 3 == 2 ? 1 : 0; });
    c.mesh = case_build_mesh(c.shape);
    c.problem = case_problem(c.mesh);
    case_set_solid(c.problem, 'b', 0, 50.0);
    case_set_heat_flux(c.problem, 'b', 0, 1e5);
    case_set_solid(c.problem, 'b', 1, 5e-4);
    case_set_temperature(c.problem, 'f', 0, 350.0);
    case_set_convection(c.problem, 'f', 1, 50.0, 300.0);
    return c;
}

/* A bar lx x side x side of nx x n x n cells in a 3-D checkerboard of blocks of block
 * cells a side, two body groups: "soft" of k 1 (the block at the origin and every
 * other) and "hard" of k_hard; no condition set. */
inline CaseHeldSlab case_checkerboard_blocks(int nx, int n, int block, double lx, double side,
                                             double k_hard)
{
    CaseHeldSlab c;
    c.shape = case_slab(nx, n, n, lx, side, side);
    case_slab_cell_groups(c.shape, nx, n, n, {"soft", "hard"}, [block](int i, int j, int k) {
        return (i / block + j / block + k / block) % 2;
    });
    c.mesh = case_build_mesh(c.shape);
    c.problem = case_problem(c.mesh);
    case_set_solid(c.problem, 'b', 0, 1.0);
    case_set_solid(c.problem, 'b', 1, k_hard);
    return c;
}

/* The checkerboard: a bar 1 x 0.1 x 0.1 m of 120 x 12 x 12 cells in blocks of 6 cells
 * (case_checkerboard_blocks), "hard" of k 1000; "left" (x = 0) held at 400 K, "right"
 * convecting h 50 to 300 K. */
inline CaseHeldSlab case_checkerboard()
{
    CaseHeldSlab c = case_checkerboard_blocks(120, 12, 6, 1.0, 0.1, 1000.0);
    case_set_temperature(c.problem, 'f', 0, 400.0);
    case_set_convection(c.problem, 'f', 1, 50.0, 300.0);
    return c;
}

/* The flat plate: one Crank-Nicolson step of 1e5 s on a plate 1 m x 1 m x 1 mm of
 * 40 x 40 x 4 cells (cells 100 times wider than high) of the problem type's default
 * material, from 300 K; "left" (x = 0) held at 400 K, "right" convecting h 10 to 300 K. */
inline CaseHeldSlab case_flat_plate()
{
    CaseHeldSlab c;
    c.shape = case_slab(40, 40, 4, 1.0, 1.0, 1e-3);
    c.mesh = case_build_mesh(c.shape);
    c.problem = case_problem(c.mesh);
    kfl_problem_set_body_material(c.problem, 0, kfl_problem_get_default_material(c.problem));
    case_set_initial(c.problem, 'b', 0, 300.0);
    case_set_temperature(c.problem, 'f', 0, 400.0);
    case_set_convection(c.problem, 'f', 1, 10.0, 300.0);
    kfl_problem_set_transient(c.problem, true);
    kfl_problem_set_time_step(c.problem, 1e5);
    kfl_problem_set_nts(c.problem, 1);
    kfl_problem_set_wfreq(c.problem, 1);
    return c;
}

/* A straight bar on the x axis: nx line elements of equal length over [0, lx] in the
 * line group "bar" of cross-section area (m2), and the point groups "start" (the node at
 * x = 0) and "end" (x = lx) of volume end_volume (m3) each, so a condition can be set on
 * either end.  Nodes are numbered from x = 0. */
inline CaseMesh case_line_bar(int nx, double lx, double area, double end_volume)
{
    CaseMesh c;
    CaseGroup bar{"bar", {}, area};
    for (int i = 0; i <= nx; i++) {
        c.xyz.insert(c.xyz.end(), {lx * i / nx, 0.0, 0.0});
        if (i > 0) {
            bar.members.push_back(i - 1);
            c.lines.insert(c.lines.end(), {i - 1, i});
        }
    }
    c.line_groups.push_back(bar);
    c.points = {0, nx};
    c.point_groups.push_back({"start", {0}, end_volume});
    c.point_groups.push_back({"end", {1}, end_volume});
    return c;
}

#endif
