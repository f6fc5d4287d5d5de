/*
 * calmor_initialize.cpp -- the initialisation of a run: problem, log file, mesh, results
 * and restart files, write list, mesh and value checks, size, numbering, row widths,
 * allocation, link values and initial temperatures.  Every failure is logged at level 1
 * as "Calmor: ..." with the file and the fault, and makes the operation return false.
 * Every check of the files and values runs before the view factors are computed and
 * anything is allocated, so a refused run writes nothing but its log.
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
#include "calmor_materials.h"
#include "calmor_mesh_validation.h"
#include "calmor_messages.h"
#include "calmor_numbering.h"
#include "calmor_radiation_setup.h"
#include "calmor_run_files.h"
#include "kfl_boundary_condition.h"
#include "kfl_error.h"
#include "kfl_keyword_check.h"
#include "kfl_keyword_read.h"
#include "kfl_log.h"
#include "kfl_mesh_kmsh.h"
#include "kfl_problem.h"
#include "kfl_problem_check.h"
#include "kfl_problem_kprb.h"
#include "kfl_path.h"
#include "kfl_results_check.h"
#include "kfl_solver.h"
#include "kfl_variable_type.h"
#include "kgl_memory_fit.h"

namespace {

void progress(const char *text)
{
    kfl_log_message(kfl_log_global(), 3, text);
}

/* The problem file, checked strictly before it is read; warnings gets the check's
 * warning lines. */
bool read_problem(KFL_Solver &solver, std::vector<std::string> &warnings)
{
    const std::string file = kfl_problem_get_file_name(solver.problem);
    std::string fault;
    if (!kfl_problem_check_file(file, fault, warnings)) {
        calmor_error(fault + "\n");
        return false;
    }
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

/* A transient run takes NTS steps of TSSIZE: a step that is not above 0 and finite, or
 * no step, is no transient run. */
bool check_time_stepping(const KFL_Solver &solver)
{
    if (!kfl_solver_is_transient(solver))
        return true;
    const KFL_Problem &problem = solver.problem;
    const std::string file = kfl_problem_get_file_name(problem);
    const double step = kfl_problem_get_time_step(problem);
    if (!(step > 0.0 && std::isfinite(step))) {
        calmor_error("the problem file \"%s\" is not valid: TSSIZE %g is out of range; allowed "
                     "in a transient run: above 0 and finite\n", file.c_str(), step);
        return false;
    }
    const int nts = kfl_problem_get_nts(problem);
    if (nts < 1) {
        calmor_error("the problem file \"%s\" is not valid: NTS %d is out of range; allowed in "
                     "a transient run: 1 and above\n", file.c_str(), nts);
        return false;
    }
    return true;
}

/* The results type of a results file as its reader takes it: true with type when the
 * file holds a TYPE: whose word is an integer. */
bool results_type(const std::string &file, int &type)
{
    std::string word;
    return kfl_kw_read_string(file, "TYPE:", word) == KFL_ERROR_NONE &&
           kfl_kw_word_is_integer(word, type);
}

/* The record of the results file: which variables to compute.  A file whose numbers do
 * not read, or whose type is not heat transfer, is refused.  A file that does not read
 * as a results record leaves the default one (all six variables); its nodal values
 * are dropped. */
bool load_results(KFL_Solver &solver)
{
    const std::string &file = solver.results_file;
    std::string fault;
    if (!kfl_results_check_file("results", file, fault)) {
        calmor_error(fault + "\n");
        return false;
    }
    int type = 0;
    if (results_type(file, type) && type != 0) {
        calmor_error("the results file \"%s\" has TYPE: %d; calmor computes heat-transfer "
                     "results only (TYPE: 0)\n", file.c_str(), type);
        return false;
    }
    (void)kfl_results_read(solver.results, file);
    kfl_results_set_nnodes(solver.results, solver.node_count);
    return true;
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
    const int in_mesh[CALMOR_GROUP_KINDS] = {mesh.point_groups.rows, mesh.line_groups.rows,
                                             mesh.face_groups.rows, mesh.body_groups.rows};
    const int in_problem[CALMOR_GROUP_KINDS] = {
        kfl_problem_get_np(problem), kfl_problem_get_nl(problem), kfl_problem_get_nf(problem),
        kfl_problem_get_nb(problem)};
    for (int k = POINT_GROUP; k <= BODY_GROUP; k++)
        if (in_mesh[k] != in_problem[k]) {
            calmor_error("the problem file \"%s\" has %d %s groups, the mesh file \"%s\" "
                         "has %d\n", kfl_problem_get_file_name(problem).c_str(), in_problem[k],
                         CALMOR_GROUP_KIND_NAMES[k], mesh.file_name.c_str(), in_mesh[k]);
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

/* The temperatures of the restart file, one per mesh node, and its step.  A file whose
 * numbers do not read, that does not read as a results file, or that holds no computed
 * heat-transfer temperatures, or not one per node, is refused. */
bool read_restart(const KFL_Solver &solver, int nodes, KGL_Vector &values, int &first_step)
{
    const std::string &file = solver.restart_file;
    std::string fault;
    if (!kfl_results_check_file("restart", file, fault)) {
        calmor_error(fault + "\n");
        return false;
    }
    /* A file of another type holds no temperature row, whether its flags fill that
     * type's list or not. */
    int type = 0;
    const bool other_type = results_type(file, type) && type != 0;
    KFL_Results restart;
    if (!other_type && kfl_results_read(restart, file) != 1) {
        calmor_error("Failed to open the restart file !!!\n");
        calmor_error("the restart file \"%s\" does not read\n", file.c_str());
        return false;
    }
    if (other_type || !kfl_results_get_computed(restart) || restart.cvalues.count < 1 ||
        restart.cvalues[0] != 1) {
        calmor_error("the restart file \"%s\" holds no temperatures\n", file.c_str());
        return false;
    }
    values = kfl_results_get_values(restart, KFL_VARIABLE_TEMPERATURE);
    first_step = kfl_results_get_timestep(restart);
    if (values.count != nodes) {
        calmor_error("Restart file is not correct !!!\n");
        calmor_error("the restart file \"%s\" holds %d temperatures for %d nodes\n",
                     file.c_str(), values.count, nodes);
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

/* Elements that no group lists take no part in the problem: one warning line gives
 * their count, per kind. */
void warn_elements_in_no_group(const KFL_Solver &solver)
{
    const KFL_Mesh &mesh = solver.mesh;
    CalmorGroupTables tables[CALMOR_GROUP_KINDS];
    calmor_group_tables(mesh, tables);
    long long total = 0;
    std::string kinds;
    for (int k = POINT_GROUP; k <= BODY_GROUP; k++) {
        const int elements = tables[k].elements->rows;
        std::vector<char> listed(static_cast<size_t>(std::max(elements, 0)), 0);
        const KGL_IntegerMatrix &table = *tables[k].groups;
        for (int g = 0; g < table.rows; g++) {
            const int members = std::min(table(g, 1), table.cols - 2);
            for (int m = 0; m < members; m++) {
                const int e = table(g, m + 2);
                if (e >= 0 && e < elements)
                    listed[static_cast<size_t>(e)] = 1;
            }
        }
        const long long loose = std::count(listed.begin(), listed.end(), 0);
        if (loose == 0)
            continue;
        total += loose;
        kinds += (kinds.empty() ? "" : ", ") + std::to_string(loose) + " " +
                 CALMOR_GROUP_KIND_NAMES[k];
    }
    if (total == 0)
        return;
    calmor_warning("%lld elements of the mesh file \"%s\" belong to no group (%s); they are "
                   "not part of the problem\n", total, mesh.file_name.c_str(), kinds.c_str());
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
    warn_elements_in_no_group(solver);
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

/* The files of the run, in the order they are read: the problem file (before the log is
 * set up, so its faults reach the console only), then, logged, the mesh, the results
 * record and the restart temperatures (restart_values). */
bool read_files(KFL_Solver &solver, KGL_Vector &restart_values)
{
    /* The log is named after the results file: without one the run reads and writes
     * nothing, and says so on the console only. */
    if (solver.results_file.empty()) {
        calmor_error("no results file is named; give one with --kres <file>, or name the "
                     "case with --kprj <case>\n");
        return false;
    }
    std::vector<std::string> problem_warnings;
    if (!read_problem(solver, problem_warnings))
        return false;
    /* Before anything is written, the log included. */
    const std::string clash = calmor_run_files_clash(solver);
    if (!clash.empty()) {
        calmor_error("%s", clash.c_str());
        return false;
    }
    set_up_log(solver);
    for (const std::string &warning : problem_warnings)
        calmor_warning(warning + "\n");
    kgl_timer_start(solver.timer);
    progress("Initializing ...\n");
    if (!check_time_stepping(solver))
        return false;
    progress("  -> Loading mesh\n");
    if (!read_mesh(solver))
        return false;
    progress("  -> Loading initial results\n");
    if (!load_results(solver))
        return false;
    solver.restart = kfl_problem_get_restart(solver.problem);
    solver.restart_file = solver.restart ? kfl_problem_get_restart_file(solver.problem) : "";
    solver.first_step = 0;
    if (solver.restart &&
        !read_restart(solver, solver.mesh.nodes.rows, restart_values, solver.first_step))
        return false;
    kgl_timer_stop(solver.timer, solver.load_time);
    return true;
}

/* The checks of the case that need no numbering: group counts, the mesh and the
 * materials' values, the convection coefficients. */
bool check_case(const KFL_Solver &solver)
{
    if (!check_group_counts(solver))
        return false;
    calmor_warn_unread_properties(solver);
    calmor_warn_conditions_on_empty_groups(solver);
    return calmor_validate_mesh(solver) && calmor_check_heat_storage(solver) &&
           calmor_check_convection(solver);
}

} // namespace

bool kfl_solver_initialize(KFL_Solver &solver)
{
    KGL_Vector restart_values;
    if (!read_files(solver, restart_values))
        return false;
    build_write_list(solver);
    if (kfl_solver_is_transient(solver) && kfl_problem_get_nts(solver.problem) > 1) {
        calmor_warning("NTS is %d; one step of TSSIZE (%g s) is computed\n",
                       kfl_problem_get_nts(solver.problem),
                       kfl_problem_get_time_step(solver.problem));
    }
    if (!check_case(solver))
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
    if (!calmor_check_steady_anchoring(solver) || !calmor_check_tied_nodes(solver))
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
    set_initial_values(solver, restart_values);
    if (solver.radiation && solver.patch_count > 0)
        kfl_radiation_init_patch_temperatures(solver);
    return true;
}
