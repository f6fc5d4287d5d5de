/*
 * kfl_solver.cpp -- construction and destruction of the solver object and its small
 * queries.  Every other operation lives in the calmor source file of its phase.
 */
#include "kfl_solver.h"

#include "kgl_iterative.h"

// Every count and time starts at 0 and every flag at false; the vectors, matrices, records,
// strings and the timer take their default constructors.
KFL_Solver::KFL_Solver()
    : load_time(0), assembly_time(0), computation_time(0), recovery_time(0),
      radiation_time(0), first_step(0), fixed_node_count(0), unused_node_count(0),
      fixed_patch_count(0),
      node_count(0), point_count(0), line_count(0), face_count(0), body_count(0),
      point_group_count(0), line_group_count(0), face_group_count(0), body_group_count(0),
      patch_count(0), conduction_width(0), conduction_slots(0), radiation_width(0),
      restart(false),
      link_read(false), link_write(false), radiation(false), radiation_solved(false),
      view_factors_calculated(false), matrix_clear(false), wait_on_exit(false), stop(false)
{
}

// The per-patch lists are emptied here in the body; every member, these included, is then
// destroyed by the language in reverse declaration order.
KFL_Solver::~KFL_Solver()
{
    /* The per-patch lists go first; the members follow in reverse declaration order. */
    patch_faces.clear();
    patch_nodes.clear();
}

// Creation is a full reset through kfl_solver_destroy, so it may also be called on an object that
// already holds a run.
void kfl_solver_create(KFL_Solver &solver)
{
    kfl_solver_destroy(solver);
}

// Each member is given a fresh default value rather than being destroyed, so the object stays
// usable and a later run can fill it again.
void kfl_solver_destroy(KFL_Solver &solver)
{
    solver.patch_faces.clear();
    solver.patch_nodes.clear();
    solver.matrix = KGL_Matrix();
    solver.rhs = KGL_Vector();
    solver.matrix_clear = false;
    solver.convective_flux = KGL_Vector();
    solver.radiative_flux = KGL_Vector();
    solver.flux_z = KGL_Vector();
    solver.flux_y = KGL_Vector();
    solver.flux_x = KGL_Vector();
    solver.temperature = KGL_Vector();
    solver.solution = KGL_Vector();
    solver.node_in_element = KGL_IntegerVector();
    solver.node_equation = KGL_IntegerVector();
    solver.patch_radiative_load = KGL_Vector();
    solver.patch_heat_flux = KGL_Vector();
    solver.patch_temperature = KGL_Vector();
    solver.radiation_rhs = KGL_Vector();
    solver.radiation_matrix = KGL_Matrix();
    solver.radiation_solution = KGL_Vector();
    solver.patch_node_count = KGL_IntegerVector();
    solver.patch_face_count = KGL_IntegerVector();
    solver.face_patch = KGL_IntegerVector();
    // The view-factor matrix is reset through its own init function rather than a default
    // assignment, and its calculated flag goes back to false with it.
    kfl_view_factor_matrix_init(solver.view_factors);
    solver.view_factors_calculated = false;
    solver.patch_equation = KGL_IntegerVector();
    solver.results_file.clear();
    solver.results = KFL_Results();
    solver.mesh = KFL_Mesh();
    solver.problem = KFL_Problem();
    solver.link = KFL_Link();
    solver.link_file.clear();
    solver.restart_file.clear();
    solver.link_displacement_z = KGL_Vector();
    solver.link_displacement_y = KGL_Vector();
    solver.link_displacement_x = KGL_Vector();
    solver.timer = KGL_Timer();
    // The counts and flags are reset after the containers, to the same values the constructor
    // gives them.
    solver.load_time = solver.assembly_time = solver.computation_time = 0;
    solver.recovery_time = solver.radiation_time = solver.first_step = 0;
    solver.fixed_node_count = solver.fixed_patch_count = solver.node_count = 0;
    solver.unused_node_count = 0;
    solver.point_count = solver.line_count = solver.face_count = solver.body_count = 0;
    solver.point_group_count = solver.line_group_count = 0;
    solver.face_group_count = solver.body_group_count = 0;
    solver.patch_count = solver.conduction_width = solver.radiation_width = 0;
    solver.conduction_slots = 0;
    solver.matrix_clear = false;
    solver.restart = solver.link_read = solver.link_write = false;
    solver.radiation = solver.radiation_solved = false;
    solver.wait_on_exit = solver.stop = false;
}

// This query and the next read only the problem record, so their answers follow whatever problem
// was loaded into solver.problem.
bool kfl_solver_is_transient(const KFL_Solver &solver)
{
    return kfl_problem_is_transient(solver.problem);
}

int kfl_solver_time_step_count(const KFL_Solver &solver)
{
    return kfl_problem_get_nts(solver.problem);
}

bool kfl_solver_check_group_counts(const KFL_Solver &solver)
{
    const KFL_Mesh &mesh = solver.mesh;
    const KFL_Problem &problem = solver.problem;
    // The row count of each mesh group table is compared with the problem's count of the same
    // kind; e.g. three face groups in the mesh against NF 2 return false before the body groups
    // are checked.
    if (mesh.point_groups.rows != kfl_problem_get_np(problem))
        return false;
    if (mesh.line_groups.rows != kfl_problem_get_nl(problem))
        return false;
    if (mesh.face_groups.rows != kfl_problem_get_nf(problem))
        return false;
    return mesh.body_groups.rows == kfl_problem_get_nb(problem);
}

int kfl_solver_quiet_progress(KGL_SolverProgress *progress)
{
    (void)progress;
    return 0;
}
