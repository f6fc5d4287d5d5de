/*
 * calmor_initialize.cpp -- the initialisation of a run: problem, log file, mesh and
 * results files, write list, mesh checks, size, numbering, row widths, allocation,
 * link values and initial temperatures.  Every failure is logged at level 1 as
 * "Calmor: ..." with the file and the fault, and makes the operation return false.
 * The checks of a mesh that would put non-finite values or a singular system into the
 * solve (degenerate elements, by a relative check and by the measure their assembly
 * computes, negative sections, an emissivity outside 0 to 1, a steady part with no fixed
 * temperature and no convection) run here, before anything is allocated.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "calmor_conditions.h"
#include "calmor_element_assembly.h"
#include "calmor_element_frame.h"
#include "calmor_entry.h"
#include "calmor_initialize.h"
#include "calmor_line_elements.h"
#include "calmor_materials.h"
#include "calmor_messages.h"
#include "calmor_numbering.h"
#include "calmor_radiation_setup.h"
#include "calmor_run_files.h"
#include "calmor_tetrahedron_elements.h"
#include "calmor_triangle_elements.h"
#include "kfl_boundary_condition.h"
#include "kfl_log.h"
#include "kfl_material.h"
#include "kfl_mesh_kmsh.h"
#include "kfl_problem.h"
#include "kfl_problem_kprb.h"
#include "kfl_path.h"
#include "kfl_solver.h"

namespace {

const int BC_TEMPERATURE = 1;

void progress(const char *text)
{
    kfl_log_message(kfl_log_global(), 3, text);
}

/* The memory refusal reports through the run's error line under this name. */
void (*const error)(const char *, ...) = calmor_error;

bool read_problem(KFL_Solver &solver)
{
    const std::string file = kfl_problem_get_file_name(solver.problem);
    std::string fault;
    const int code = kfl_problem_read(solver.problem, fault);
    if (code == 0)
        return true;
    if (code == 2)
        calmor_error("can not read the problem file \"%s\"\n", file.c_str());
    else if (!fault.empty())
        calmor_error("the problem file \"%s\" is not valid: %s\n", file.c_str(), fault.c_str());
    else
        calmor_error("the problem file \"%s\" is not valid: a group count or a material block "
                     "does not read\n", file.c_str());
    return false;
}

/* The log file is named after the results file: directory, "/", stem, ".klog". */
void set_up_log(const KFL_Solver &solver)
{
    KFL_Log &log = kfl_log_global();
    if (kfl_problem_get_log_write(solver.problem)) {
        kfl_log_set_file_name(log, calmor_log_file_name(solver.results_file));
        kfl_log_set_output(log, KFL_OUTPUT_BOTH);
        kfl_log_set_mode(log, KFL_OVERWRITE);
    } else {
        kfl_log_set_output(log, KFL_OUTPUT_SCREEN);
    }
}

bool read_mesh(KFL_Solver &solver)
{
    const std::string file = solver.mesh.file_name;
    std::string fault;
    const int code = kfl_mesh_read(solver.mesh, file, fault);
    if (code == 0)
        return true;
    if (code == 2)
        calmor_error("can not read the mesh file \"%s\"\n", file.c_str());
    else
        calmor_error("the mesh file \"%s\" is not valid: %s\n", file.c_str(), fault.c_str());
    return false;
}

int ceil_div(int a, int b)
{
    return static_cast<int>(std::ceil(static_cast<double>(a) / static_cast<double>(b)));
}

/* The list of steps to write and the results' step data. */
void build_write_list(KFL_Solver &solver)
{
    KFL_Results &results = solver.results;
    if (!kfl_solver_is_transient(solver)) {
        kfl_results_set_timestep(results, 0);
        kfl_results_set_time(results, 0.0);
        kfl_results_set_ntimesteps(results, 1);
        KGL_IntegerVector list(1);
        kfl_results_set_timesteps(results, list);
        return;
    }
    const int nts = kfl_problem_get_nts(solver.problem);
    int wfreq = kfl_problem_get_wfreq(solver.problem);
    if (wfreq < 1) {
        calmor_warning("WFREQ " + std::to_string(wfreq) + " is below 1 and is taken as 1\n");
        wfreq = 1;
    }
    std::vector<int> steps;
    if (!solver.restart) {
        int counter = 1;
        for (int s = 1; s <= nts; s++) {
            if (counter == wfreq || s == nts) {
                steps.push_back(s);
                counter = 1;
            } else {
                counter++;
            }
        }
    } else {
        const KGL_IntegerVector old = kfl_results_get_timesteps(results);
        const int current = kfl_results_get_timestep(results);
        int g = 0;
        for (int i = 0; i < old.count; i++)
            if (old[i] == current)
                g = i + 1;
        /* A list without the current step continues from its last entry (from the
         * current step when the list is empty). */
        int last = current;
        if (g == 0) {
            g = old.count;
            if (old.count > 0)
                last = old[old.count - 1];
        } else {
            last = old[g - 1];
        }
        for (int i = 0; i < g; i++)
            steps.push_back(old[i]);
        const int more = nts > 0 ? ceil_div(nts, wfreq) : 0;
        for (int i = 0; i < more; i++) {
            last += wfreq;
            steps.push_back(last);
        }
    }
    KGL_IntegerVector list(static_cast<int>(steps.size()));
    for (int i = 0; i < list.count; i++)
        list[i] = steps[static_cast<size_t>(i)];
    kfl_results_set_ntimesteps(results, list.count);
    kfl_results_set_timesteps(results, list);
}

bool check_group_counts(const KFL_Solver &solver)
{
    if (kfl_solver_check_group_counts(solver))
        return true;
    calmor_error("data in files do not match !!!\n");
    const KFL_Mesh &mesh = solver.mesh;
    const KFL_Problem &problem = solver.problem;
    const char *kinds[4] = {"point", "line", "face", "body"};
    const int in_mesh[4] = {mesh.point_groups.rows, mesh.line_groups.rows,
                            mesh.face_groups.rows, mesh.body_groups.rows};
    const int in_problem[4] = {kfl_problem_get_np(problem), kfl_problem_get_nl(problem),
                               kfl_problem_get_nf(problem), kfl_problem_get_nb(problem)};
    for (int k = 0; k < 4; k++)
        if (in_mesh[k] != in_problem[k]) {
            calmor_error("the problem file \"%s\" has %d %s groups, the mesh file \"%s\" "
                         "has %d\n", kfl_problem_get_file_name(problem).c_str(), in_problem[k],
                         kinds[k], mesh.file_name.c_str(), in_mesh[k]);
            break;
        }
    return false;
}

std::string group_name(const KGL_StringVector &names, int g)
{
    if (g >= 0 && g < names.count)
        return names[g];
    return "#" + std::to_string(g + 1);
}

/* An emissivity of a face group's material outside [0, 1], or not finite, would make
 * a surface emit more than a black body or absorb less than nothing. */
bool check_emissivities(const KFL_Solver &solver)
{
    const KFL_Mesh &mesh = solver.mesh;
    for (int g = 0; g < mesh.face_groups.rows; g++) {
        const double e = kfl_solver_face_emissivity(solver, g);
        if (e >= 0.0 && e <= 1.0)
            continue;
        const std::string material =
            kfl_material_get_name(kfl_problem_get_face_material(solver.problem, g));
        calmor_error("the problem file \"%s\" is not valid: the material \"%s\" of face group "
                     "\"%s\" has the Emissivity %g; allowed: 0 to 1\n",
                     kfl_problem_get_file_name(solver.problem).c_str(), material.c_str(),
                     group_name(mesh.faces_names, g).c_str(), e);
        return false;
    }
    return true;
}

/* A section value (point volume, cross-section area, thickness) that is negative or not
 * a number makes the mesh malformed. */
bool check_sections(const KFL_Solver &solver)
{
    const KFL_Mesh &mesh = solver.mesh;
    struct Section { const KGL_Vector *values; const KGL_StringVector *names; int groups;
                     const char *what; };
    const Section sections[3] = {
        {&mesh.points_volume, &mesh.points_names, mesh.point_groups.rows, "point volume"},
        {&mesh.lines_carea, &mesh.lines_names, mesh.line_groups.rows, "cross-section area"},
        {&mesh.faces_thickness, &mesh.faces_names, mesh.face_groups.rows, "thickness"}};
    for (const Section &s : sections) {
        const int n = std::min(s.values->count, s.groups);
        for (int g = 0; g < n; g++) {
            const double v = (*s.values)[g];
            if (v >= 0.0)
                continue;
            calmor_error("the mesh file \"%s\" is not valid: group \"%s\" has the %s %g\n",
                         mesh.file_name.c_str(), group_name(*s.names, g).c_str(), s.what, v);
            return false;
        }
    }
    return true;
}

double distance(const KGL_Matrix &nodes, int a, int b)
{
    const double dx = nodes(b, 0) - nodes(a, 0);
    const double dy = nodes(b, 1) - nodes(a, 1);
    const double dz = nodes(b, 2) - nodes(a, 2);
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

/* Lines of zero length, triangles of zero area and tetrahedra of zero volume (relative
 * to their edges, so rounding of a flat element counts as zero) make the mesh
 * malformed: their arrays would hold non-finite numbers. */
bool check_measures(const KFL_Solver &solver)
{
    const KFL_Mesh &mesh = solver.mesh;
    const KGL_Matrix &x = mesh.nodes;
    const char *file = mesh.file_name.c_str();
    for (int e = 0; e < mesh.lines_all.rows; e++) {
        const int a = mesh.lines_all(e, 0), b = mesh.lines_all(e, 1);
        if (!(distance(x, a, b) > 0.0)) {
            calmor_error("the mesh file \"%s\" is not valid: line element %d (nodes %d %d) has "
                         "zero length\n", file, e, a, b);
            return false;
        }
    }
    const double eps = 1e-12;
    for (int e = 0; e < mesh.faces_all.rows; e++) {
        const int a = mesh.faces_all(e, 0), b = mesh.faces_all(e, 1), c = mesh.faces_all(e, 2);
        const double u[3] = {x(b, 0) - x(a, 0), x(b, 1) - x(a, 1), x(b, 2) - x(a, 2)};
        const double v[3] = {x(c, 0) - x(a, 0), x(c, 1) - x(a, 1), x(c, 2) - x(a, 2)};
        const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                             u[0] * v[1] - u[1] * v[0]};
        const double cross = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        const double scale = distance(x, a, b) * distance(x, a, c);
        if (!(cross > eps * scale)) {
            calmor_error("the mesh file \"%s\" is not valid: face element %d (nodes %d %d "
                         "%d) has zero area\n", file, e, a, b, c);
            return false;
        }
    }
    for (int e = 0; e < mesh.bodies_all.rows; e++) {
        int p[4];
        for (int k = 0; k < 4; k++)
            p[k] = mesh.bodies_all(e, k);
        double d[3][3];
        for (int k = 0; k < 3; k++)
            for (int c = 0; c < 3; c++)
                d[k][c] = x(p[k + 1], c) - x(p[0], c);
        /* Six times the volume: the triple product of the edges from node 0. */
        const double volume = std::fabs(d[0][0] * (d[1][1] * d[2][2] - d[1][2] * d[2][1]) -
                                        d[0][1] * (d[1][0] * d[2][2] - d[1][2] * d[2][0]) +
                                        d[0][2] * (d[1][0] * d[2][1] - d[1][1] * d[2][0]));
        const double scale = distance(x, p[0], p[1]) * distance(x, p[0], p[2]) *
                             distance(x, p[0], p[3]);
        if (!(volume > eps * scale)) {
            calmor_error("the mesh file \"%s\" is not valid: body element %d (nodes %d %d "
                         "%d %d) has zero volume\n", file, e, p[0], p[1], p[2], p[3]);
            return false;
        }
    }
    return true;
}

struct GroupKind {
    const KGL_IntegerMatrix *groups;
    const KGL_IntegerMatrix *elements;
    const KGL_StringVector *names;
};

/* The measure of element e of a kind (1 line, 2 face, 3 body) as its assembly computes
 * it. */
double assembly_measure(const KFL_Solver &solver, int kind, int e,
                        const CalmorElementReference refs[4], const CalmorAxisFrames &axes)
{
    const KGL_IntegerMatrix *tables[4] = {&solver.mesh.points_all, &solver.mesh.lines_all,
                                          &solver.mesh.faces_all, &solver.mesh.bodies_all};
    int nodes[4];
    double x[4][3];
    calmor_element_nodes(*tables[kind], e, kind + 1, nodes);
    calmor_element_coordinates(solver, kind + 1, nodes, false, x);
    if (kind == 1) {
        const double xl[2][3] = {{x[0][0], x[0][1], x[0][2]}, {x[1][0], x[1][1], x[1][2]}};
        return calmor_line_length(axes, xl);
    }
    if (kind == 2) {
        const double xl[3][3] = {{x[0][0], x[0][1], x[0][2]}, {x[1][0], x[1][1], x[1][2]},
                                 {x[2][0], x[2][1], x[2][2]}};
        return calmor_triangle_measure(refs[2], xl);
    }
    return calmor_tetrahedron_volume(refs[3], x);
}

/* Every line, triangle and tetrahedron of a group has a positive, finite measure as its
 * assembly computes it (the element frame clears coordinates below 1e-10, so a needle
 * that passes the relative check can still have none there): otherwise its arrays hold
 * non-finite numbers. */
bool check_assembly_measures(const KFL_Solver &solver)
{
    const KFL_Mesh &mesh = solver.mesh;
    CalmorElementReference refs[4];
    calmor_element_reference("segment", refs[1]);
    calmor_element_reference("triangle", refs[2]);
    calmor_element_reference("tetrahedra", refs[3]);
    CalmorAxisFrames axes;
    calmor_axis_frames(axes);
    const GroupKind kinds[4] = {{&mesh.point_groups, &mesh.points_all, &mesh.points_names},
                                {&mesh.line_groups, &mesh.lines_all, &mesh.lines_names},
                                {&mesh.face_groups, &mesh.faces_all, &mesh.faces_names},
                                {&mesh.body_groups, &mesh.bodies_all, &mesh.bodies_names}};
    const char *what[4][2] = {{"", ""}, {"line", "length"}, {"face", "area"},
                              {"body", "volume"}};
    for (int k = 1; k < 4; k++) {
        const KGL_IntegerMatrix &groups = *kinds[k].groups;
        const KGL_IntegerMatrix &elements = *kinds[k].elements;
        for (int g = 0; g < groups.rows; g++) {
            for (int m = 0; m < groups(g, 1); m++) {
                const int e = groups(g, m + 2);
                const double measure = assembly_measure(solver, k, e, refs, axes);
                if (measure > 0.0 && std::isfinite(measure))
                    continue;
                std::string nodes;
                for (int c = 0; c < elements.cols; c++)
                    nodes += (c ? " " : "") + std::to_string(elements(e, c));
                calmor_error("the mesh file \"%s\" is not valid: %s element %d (nodes %s) of "
                             "group \"%s\" has the %s %g in its element frame (coordinates "
                             "below 1e-10 are cleared); allowed: above 0 and finite\n",
                             mesh.file_name.c_str(), what[k][0], e, nodes.c_str(),
                             group_name(*kinds[k].names, g).c_str(), what[k][1], measure);
                return false;
            }
        }
    }
    return true;
}

/* Union-find over nodes with path halving (no recursion). */
int find_root(std::vector<int> &parent, int i)
{
    while (parent[static_cast<size_t>(i)] != i) {
        parent[static_cast<size_t>(i)] = parent[static_cast<size_t>(parent[static_cast<size_t>(i)])];
        i = parent[static_cast<size_t>(i)];
    }
    return i;
}

void join(std::vector<int> &parent, int a, int b)
{
    a = find_root(parent, a);
    b = find_root(parent, b);
    if (a != b)
        parent[static_cast<size_t>(std::max(a, b))] = std::min(a, b);
}

/* True when the group's members exchange heat by convection with a non-zero
 * conductance (face, line or point groups). */
bool convects(const KFL_Solver &solver, int kind, int g)
{
    const KFL_Mesh &mesh = solver.mesh;
    switch (kind) {
    case 0:
        return kfl_solver_point_convection_coefficient(solver, g) != 0.0 &&
               g < mesh.points_volume.count && mesh.points_volume[g] > 0.0;
    case 1:
        return kfl_solver_line_convection_coefficient(solver, g) != 0.0 &&
               g < mesh.lines_carea.count && mesh.lines_carea[g] > 0.0;
    case 2:
        return kfl_solver_face_convection_coefficient(solver, g) != 0.0;
    default:
        return false;
    }
}

/* A steady problem needs, in every connected part of its elements, a prescribed
 * temperature or a convection; otherwise its system is singular. */
bool check_steady_anchoring(const KFL_Solver &solver)
{
    if (kfl_solver_is_transient(solver) || solver.node_count <= 0)
        return true;
    const KFL_Mesh &mesh = solver.mesh;
    const GroupKind kinds[4] = {{&mesh.point_groups, &mesh.points_all, &mesh.points_names},
                                {&mesh.line_groups, &mesh.lines_all, &mesh.lines_names},
                                {&mesh.face_groups, &mesh.faces_all, &mesh.faces_names},
                                {&mesh.body_groups, &mesh.bodies_all, &mesh.bodies_names}};
    const size_t n = static_cast<size_t>(solver.node_count);
    std::vector<int> parent(n);
    for (size_t i = 0; i < n; i++)
        parent[i] = static_cast<int>(i);
    std::vector<char> used(n, 0), anchored(n, 0);
    for (int k = 0; k < 4; k++) {
        const KGL_IntegerMatrix &groups = *kinds[k].groups;
        const KGL_IntegerMatrix &elements = *kinds[k].elements;
        for (int g = 0; g < groups.rows; g++) {
            const bool convection = convects(solver, k, g);
            for (int m = 0; m < groups(g, 1); m++) {
                const int e = groups(g, m + 2);
                for (int c = 0; c < elements.cols; c++) {
                    const int node = elements(e, c);
                    used[static_cast<size_t>(node)] = 1;
                    if (convection)
                        anchored[static_cast<size_t>(node)] = 1;
                    if (c > 0)
                        join(parent, elements(e, 0), node);
                }
            }
        }
    }
    std::vector<char> root_anchored(n, 0);
    for (size_t i = 0; i < n; i++)
        if (anchored[i] || solver.node_equation[static_cast<int>(i)] < 0)
            root_anchored[static_cast<size_t>(find_root(parent, static_cast<int>(i)))] = 1;
    /* Name the groups of each part that lacks an anchor, one line per part. */
    std::vector<char> reported(n, 0);
    bool ok = true;
    for (size_t i = 0; i < n; i++) {
        if (!used[i])
            continue;
        const size_t root = static_cast<size_t>(find_root(parent, static_cast<int>(i)));
        if (root_anchored[root] || reported[root])
            continue;
        reported[root] = 1;
        ok = false;
        std::string names;
        for (int k = 0; k < 4; k++) {
            const KGL_IntegerMatrix &groups = *kinds[k].groups;
            const KGL_IntegerMatrix &elements = *kinds[k].elements;
            for (int g = 0; g < groups.rows; g++) {
                bool touches = false;
                for (int m = 0; m < groups(g, 1) && !touches; m++)
                    touches = static_cast<size_t>(find_root(parent, elements(groups(g, m + 2), 0))) == root;
                if (touches)
                    names += (names.empty() ? "\"" : ", \"") + group_name(*kinds[k].names, g) + "\"";
            }
        }
        calmor_error("steady problem without a unique solution: the part of the mesh made of "
                     "the groups %s has no prescribed temperature and no convection (radiation "
                     "adds no stiffness)\n", names.c_str());
    }
    return ok;
}

/* The sparse conduction system must fit in memory before it is allocated. */
bool check_system_size(const KFL_Solver &solver)
{
    const long long n = (long long)solver.node_count - solver.fixed_node_count;
    const long long slots = n * (long long)solver.conduction_width;
    const long long bytes = slots * (long long)(sizeof(double) + sizeof(int)) +
                            n * 2LL * (long long)sizeof(double) +
                            (long long)solver.node_count * 6LL * (long long)sizeof(double);
    const long long pages = sysconf(_SC_PHYS_PAGES);
    const long long page_size = sysconf(_SC_PAGESIZE);
    const bool too_many = slots > 2147483647LL;
    const bool too_big = pages > 0 && page_size > 0 && bytes > pages * page_size;
    if (!too_many && !too_big)
        return true;
    error("the conduction system of %lld unknowns with %d slots per row (%lld entries, "
          "%.0f MB) does not fit in memory\n", n, solver.conduction_width, slots,
          (double)bytes / 1048576.0);
    return false;
}

void allocate(KFL_Solver &solver)
{
    const int n = solver.node_count - solver.fixed_node_count;
    /* A resize to a new size leaves every slot free and every value 0 already. */
    const bool same_size = solver.matrix.rows == n && solver.matrix.cols == n &&
                           solver.matrix.sparse && solver.matrix.bandwidth == solver.conduction_width;
    solver.matrix.set_sparse(solver.conduction_width);
    solver.matrix.resize(n, n);
    if (same_size)
        solver.matrix.zero();
    solver.rhs.resize(n);
    solver.rhs.zero();
    solver.solution.resize(n);
    solver.solution.zero();
}

void allocate_nodal(KFL_Solver &solver)
{
    KGL_Vector *vectors[6] = {&solver.temperature, &solver.flux_x, &solver.flux_y,
                              &solver.flux_z, &solver.convective_flux, &solver.radiative_flux};
    for (KGL_Vector *v : vectors) {
        v->resize(solver.node_count);
        v->zero();
    }
}

bool read_restart(const KFL_Solver &solver, KGL_Vector &values, int &first_step)
{
    KFL_Results restart;
    if (kfl_results_read(restart, solver.restart_file) != 1) {
        calmor_error("Failed to open the restart file !!!\n");
        calmor_error("the restart file \"%s\" does not read\n", solver.restart_file.c_str());
        return false;
    }
    values = kfl_results_get_values(restart, 1);
    first_step = kfl_results_get_timestep(restart);
    if (values.count != solver.node_count) {
        calmor_error("Restart file is not correct !!!\n");
        calmor_error("the restart file \"%s\" holds %d temperatures for %d nodes\n",
                     solver.restart_file.c_str(), values.count, solver.node_count);
        return false;
    }
    return true;
}

/* True when group g of a kind (0 point .. 3 body) has a Temperature condition. */
bool prescribes_temperature(const KFL_Solver &solver, int kind, int g)
{
    KFL_Problem &problem = const_cast<KFL_Problem &>(solver.problem);
    switch (kind) {
    case 0: return kfl_bc_get_type(kfl_problem_point_bc(problem, g)) == BC_TEMPERATURE;
    case 1: return kfl_bc_get_type(kfl_problem_get_line_bc(problem, g)) == BC_TEMPERATURE;
    case 2: return kfl_bc_get_type(kfl_problem_get_face_bc(problem, g)) == BC_TEMPERATURE;
    default: return kfl_bc_get_type(kfl_problem_get_body_bc(problem, g)) == BC_TEMPERATURE;
    }
}

/* One group's initial values at its nodes: a fixed node takes the prescribed
 * temperature of its first Temperature group and the larger one of each further group
 * (set marks the nodes that have one); free nodes take the restart value or the group's
 * initial temperature.  A group without a Temperature condition leaves fixed nodes
 * alone: its 0 is no prescribed value. */
void set_group_initial(KFL_Solver &solver, const KGL_IntegerMatrix &groups,
                       const KGL_IntegerMatrix &elements, int g, double t0, bool prescribes,
                       double tb, const KGL_Vector &restart_values, std::vector<char> &set)
{
    for (int m = 0; m < groups(g, 1); m++) {
        const int e = groups(g, m + 2);
        for (int c = 0; c < elements.cols; c++) {
            const int node = elements(e, c);
            const int eq = solver.node_equation[node];
            if (eq == -1) {
                if (!prescribes)
                    continue;
                const size_t k = static_cast<size_t>(node);
                solver.temperature[node] = set[k] ? std::max(solver.temperature[node], tb) : tb;
                set[k] = 1;
            } else {
                const double t = solver.restart ? restart_values[node] : t0;
                solver.temperature[node] = t;
                solver.solution[eq] = t;
            }
        }
    }
}

/* Nodes that no element holds keep ATEMP, or their restart value, and are named in one
 * warning line. */
void set_unused_nodes(KFL_Solver &solver, const KGL_Vector &restart_values)
{
    int first = -1;
    for (int node = 0; node < solver.node_count; node++) {
        if (solver.node_in_element[node])
            continue;
        if (first < 0)
            first = node;
        solver.temperature[node] = solver.restart ? restart_values[node] : solver.problem.atemp;
    }
    if (first < 0)
        return;
    calmor_warning(std::to_string(solver.unused_node_count) + " nodes of the mesh file \"" +
                   solver.mesh.file_name + "\" belong to no element of a group (the first is " +
                   "node " + std::to_string(first) + "); they are left out of the system and " +
                   "the summary and written at " +
                   (solver.restart ? "their restart temperature" : "ATEMP") +
                   " with heat flux 0\n");
}

void set_initial_values(KFL_Solver &solver, const KGL_Vector &restart_values)
{
    const KFL_Mesh &mesh = solver.mesh;
    std::vector<char> set(static_cast<size_t>(std::max(solver.node_count, 0)), 0);
    for (int g = 0; g < solver.point_group_count; g++)
        set_group_initial(solver, mesh.point_groups, mesh.points_all, g,
                          kfl_solver_point_initial_temperature(solver, g),
                          prescribes_temperature(solver, 0, g),
                          kfl_solver_point_temperature(solver, g), restart_values, set);
    for (int g = 0; g < solver.line_group_count; g++)
        set_group_initial(solver, mesh.line_groups, mesh.lines_all, g,
                          kfl_solver_line_initial_temperature(solver, g),
                          prescribes_temperature(solver, 1, g),
                          kfl_solver_line_temperature(solver, g), restart_values, set);
    for (int g = 0; g < solver.face_group_count; g++)
        set_group_initial(solver, mesh.face_groups, mesh.faces_all, g,
                          kfl_solver_face_initial_temperature(solver, g),
                          prescribes_temperature(solver, 2, g),
                          kfl_solver_face_temperature(solver, g), restart_values, set);
    for (int g = 0; g < solver.body_group_count; g++)
        set_group_initial(solver, mesh.body_groups, mesh.bodies_all, g,
                          kfl_solver_body_initial_temperature(solver, g),
                          prescribes_temperature(solver, 3, g),
                          kfl_solver_body_temperature(solver, g), restart_values, set);
    set_unused_nodes(solver, restart_values);
}

} // namespace

bool kfl_solver_initialize(KFL_Solver &solver)
{
    if (!read_problem(solver))
        return false;
    /* Before anything is written, the log included. */
    const std::string clash = calmor_run_files_clash(solver);
    if (!clash.empty()) {
        calmor_error("%s", clash.c_str());
        return false;
    }
    set_up_log(solver);
    kgl_timer_start(solver.timer);
    progress("Initializing ...\n");
    progress("  -> Loading mesh\n");
    if (!read_mesh(solver))
        return false;
    progress("  -> Loading initial results\n");
    /* An unreadable results file leaves the default record; only its type, flags and,
     * for a restart, its step list matter here.  Its nodal values are dropped. */
    (void)kfl_results_read(solver.results, solver.results_file);
    kfl_results_set_nnodes(solver.results, solver.node_count);
    kgl_timer_stop(solver.timer, solver.load_time);

    solver.restart = kfl_problem_get_restart(solver.problem);
    solver.restart_file = solver.restart ? kfl_problem_get_restart_file(solver.problem) : "";
    solver.first_step = 0;
    build_write_list(solver);
    if (kfl_solver_is_transient(solver) && kfl_problem_get_nts(solver.problem) > 1) {
        calmor_warning("NTS is %d; one step of TSSIZE (%g s) is computed\n",
                       kfl_problem_get_nts(solver.problem),
                       kfl_problem_get_time_step(solver.problem));
    }
    if (!check_group_counts(solver))
        return false;
    if (!check_sections(solver) || !check_measures(solver) ||
        !check_assembly_measures(solver) || !check_emissivities(solver))
        return false;

    progress("  -> Computing problem size\n");
    kfl_solver_compute_problem_size(solver);
    solver.radiation = kfl_problem_get_radiation(solver.problem);
    if (solver.radiation) {
        progress("  -> Initializing radiation\n");
        if (!kfl_solver_init_radiation(solver))
            return false;
    }
    progress("  -> Computing bc nodes\n");
    kfl_solver_compute_bc_nodes(solver);
    if (solver.radiation) {
        progress("  -> Computing bc patches\n");
        kfl_solver_compute_bc_patches(solver);
    }
    if (!check_steady_anchoring(solver))
        return false;
    progress("  -> Computing matrix width\n");
    calmor_compute_matrix_width_and_order(solver);
    if (!check_system_size(solver))
        return false;
    progress("  -> Allocating memmory\n");
    if (solver.radiation && !kfl_solver_allocate_radiation(solver))
        return false;
    allocate(solver);

    if (solver.link_read) {
        kfl_link_set_nnodes(solver.link, solver.node_count);
        /* The reader reports a file it cannot take (a node count that differs from the
         * mesh's included); the run goes on without linked values. */
        solver.link_read = kfl_link_read(solver.link, solver.link_file);
    }
    allocate_nodal(solver);
    progress("  -> Setting initial values\n");
    KGL_Vector restart_values;
    if (solver.restart && !read_restart(solver, restart_values, solver.first_step))
        return false;
    set_initial_values(solver, restart_values);
    if (solver.radiation && solver.patch_count > 0)
        kfl_radiation_init_patch_temperatures(solver);
    return true;
}
