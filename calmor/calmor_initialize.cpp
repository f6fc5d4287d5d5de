/*
 * calmor_initialize.cpp -- the initialisation of a run: problem, log file, mesh and
 * results files, write list, mesh checks, size, numbering, row widths, allocation,
 * link values and initial temperatures.  Every failure is logged at level 1 as
 * "Calmor: ..." with the file and the fault, and makes the operation return false.
 * The mesh checks (calmor_mesh_validation.h) run before anything is allocated.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "calmor_conditions.h"
#include "calmor_entry.h"
#include "calmor_group_kind.h"
#include "calmor_initialize.h"
#include "calmor_mesh_validation.h"
#include "calmor_messages.h"
#include "calmor_numbering.h"
#include "calmor_radiation_setup.h"
#include "calmor_run_files.h"
#include "kfl_boundary_condition.h"
#include "kfl_log.h"
#include "kfl_mesh_kmsh.h"
#include "kfl_problem.h"
#include "kfl_problem_kprb.h"
#include "kfl_path.h"
#include "kfl_solver.h"
#include "kfl_variable_type.h"
#include "kgl_memory_fit.h"

namespace {

void progress(const char *text)
{
    kfl_log_message(kfl_log_global(), 3, text);
}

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
    const int code = kfl_mesh_read_for_solver(solver.mesh, file, fault);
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
    const char *kinds[CALMOR_GROUP_KINDS] = {"point", "line", "face", "body"};
    const int in_mesh[CALMOR_GROUP_KINDS] = {mesh.point_groups.rows, mesh.line_groups.rows,
                                             mesh.face_groups.rows, mesh.body_groups.rows};
    const int in_problem[CALMOR_GROUP_KINDS] = {
        kfl_problem_get_np(problem), kfl_problem_get_nl(problem), kfl_problem_get_nf(problem),
        kfl_problem_get_nb(problem)};
    for (int k = POINT_GROUP; k <= BODY_GROUP; k++)
        if (in_mesh[k] != in_problem[k]) {
            calmor_error("the problem file \"%s\" has %d %s groups, the mesh file \"%s\" "
                         "has %d\n", kfl_problem_get_file_name(problem).c_str(), in_problem[k],
                         kinds[k], mesh.file_name.c_str(), in_mesh[k]);
            break;
        }
    return false;
}

/* The sparse conduction system must fit in memory before it is allocated. */
bool check_system_size(const KFL_Solver &solver)
{
    const long long n = (long long)solver.node_count - solver.fixed_node_count;
    bool overflow = false;
    const long long slots = kgl_memory_product(n, solver.conduction_width, overflow);
    long long bytes = kgl_memory_product(slots, sizeof(double) + sizeof(int), overflow);
    bytes = kgl_memory_sum(bytes, kgl_memory_product(n, 2 * sizeof(double), overflow), overflow);
    bytes = kgl_memory_sum(
        bytes, kgl_memory_product(solver.node_count, 6 * sizeof(double), overflow), overflow);
    if (!overflow && kgl_memory_indexable(slots) && kgl_memory_fits(bytes, kgl_memory_limit()))
        return true;
    calmor_error("the conduction system of %lld unknowns with %d slots per row (%lld entries, "
                 "%.0f MB) does not fit in memory\n",
                 n, solver.conduction_width, slots, (double)bytes / 1048576.0);
    return false;
}

/* v as n zeros: a vector of a new length comes cleared from the allocator already. */
void resize_clear(KGL_Vector &v, int n)
{
    if (v.count == n)
        v.zero();
    else
        v.resize(n);
}

void allocate(KFL_Solver &solver)
{
    const int n = solver.node_count - solver.fixed_node_count;
    const int slots = solver.conduction_slots > 0 ? solver.conduction_slots
                                                  : solver.conduction_width;
    /* A resize to a new size leaves every slot free and every value 0 already. */
    const bool same_size = solver.matrix.rows == n && solver.matrix.cols == n &&
                           solver.matrix.sparse && solver.matrix.bandwidth == slots;
    solver.matrix.set_sparse(slots);
    solver.matrix.resize(n, n);
    if (same_size)
        solver.matrix.zero();
    resize_clear(solver.rhs, n);
    resize_clear(solver.solution, n);
    /* The first assembly finds the system clear: it need not clear it again. */
    solver.matrix_clear = true;
}

void allocate_nodal(KFL_Solver &solver)
{
    KGL_Vector *vectors[6] = {&solver.temperature, &solver.flux_x, &solver.flux_y,
                              &solver.flux_z, &solver.convective_flux, &solver.radiative_flux};
    for (KGL_Vector *v : vectors)
        resize_clear(*v, solver.node_count);
}

bool read_restart(const KFL_Solver &solver, KGL_Vector &values, int &first_step)
{
    KFL_Results restart;
    if (kfl_results_read(restart, solver.restart_file) != 1) {
        calmor_error("Failed to open the restart file !!!\n");
        calmor_error("the restart file \"%s\" does not read\n", solver.restart_file.c_str());
        return false;
    }
    values = kfl_results_get_values(restart, KFL_VARIABLE_TEMPERATURE);
    first_step = kfl_results_get_timestep(restart);
    if (values.count != solver.node_count) {
        calmor_error("Restart file is not correct !!!\n");
        calmor_error("the restart file \"%s\" holds %d temperatures for %d nodes\n",
                     solver.restart_file.c_str(), values.count, solver.node_count);
        return false;
    }
    return true;
}

/* True when group g of a kind has a Temperature condition. */
bool prescribes_temperature(const KFL_Solver &solver, GroupKind kind, int g)
{
    KFL_Problem &problem = const_cast<KFL_Problem &>(solver.problem);
    int type = 0;
    switch (kind) {
    case POINT_GROUP: type = kfl_bc_get_type(kfl_problem_point_bc(problem, g)); break;
    case LINE_GROUP: type = kfl_bc_get_type(kfl_problem_get_line_bc(problem, g)); break;
    case FACE_GROUP: type = kfl_bc_get_type(kfl_problem_get_face_bc(problem, g)); break;
    case BODY_GROUP: type = kfl_bc_get_type(kfl_problem_get_body_bc(problem, g)); break;
    }
    return type == KFL_BC_TYPE_TEMPERATURE;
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
                          prescribes_temperature(solver, POINT_GROUP, g),
                          kfl_solver_point_temperature(solver, g), restart_values, set);
    for (int g = 0; g < solver.line_group_count; g++)
        set_group_initial(solver, mesh.line_groups, mesh.lines_all, g,
                          kfl_solver_line_initial_temperature(solver, g),
                          prescribes_temperature(solver, LINE_GROUP, g),
                          kfl_solver_line_temperature(solver, g), restart_values, set);
    for (int g = 0; g < solver.face_group_count; g++)
        set_group_initial(solver, mesh.face_groups, mesh.faces_all, g,
                          kfl_solver_face_initial_temperature(solver, g),
                          prescribes_temperature(solver, FACE_GROUP, g),
                          kfl_solver_face_temperature(solver, g), restart_values, set);
    for (int g = 0; g < solver.body_group_count; g++)
        set_group_initial(solver, mesh.body_groups, mesh.bodies_all, g,
                          kfl_solver_body_initial_temperature(solver, g),
                          prescribes_temperature(solver, BODY_GROUP, g),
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
    if (!calmor_validate_mesh(solver))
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
    if (!calmor_check_steady_anchoring(solver))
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
