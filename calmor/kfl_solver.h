/*
 * kfl_solver.h -- KFL_Solver, the one object of a calmor run, and every operation of the
 * run: command line, initialisation, numbering and row widths, the problem report, the
 * solve of one time step, results writing, the per-group condition and material
 * look-ups, the element kinds (point, line, triangle, tetrahedron) and radiation.
 * Node, element, group and patch numbers are 0-based; a fixed node or patch carries -1
 * in node_equation / patch_equation, a free one its dense equation number, ascending
 * with the node or patch number.  A node that no element of a group holds is out of the
 * system as a fixed node is (-1), and is held at ATEMP or its restart value.  Units: K, W, m, s.  The object is never copied; it
 * owns everything it holds.  The entry function and the boxed report rows live in
 * calmor_entry.h.
 */
#ifndef KFL_SOLVER_H
#define KFL_SOLVER_H

#include <string>
#include <vector>

#include "kfl_link.h"
#include "kfl_mesh.h"
#include "kfl_problem.h"
#include "kfl_results.h"
#include "kfl_viewfactor_matrix.h"
#include "kgl_matrix.h"
#include "kgl_timer.h"
#include "kgl_vector.h"

struct KGL_List;
struct KGL_SolverProgress;

struct KFL_Solver {
    KGL_Timer timer;          /* stopwatch of the phases */
    int load_time;            /* whole seconds of the loading phase */
    int assembly_time;        /* whole seconds of the element assembly */
    int computation_time;     /* whole seconds of the conduction solve */
    int recovery_time;        /* whole seconds of the heat-flux recovery */
    int radiation_time;       /* whole seconds of the radiation iteration */
    int first_step;           /* time step of the restart results; 0 without restart */
    int fixed_node_count;     /* nodes out of the system: prescribed or in no element */
    int unused_node_count;    /* nodes that no element of a group holds */
    int fixed_patch_count;    /* patches with prescribed temperature */
    int node_count;           /* mesh nodes */
    int point_count;          /* point elements */
    int line_count;           /* line elements */
    int face_count;           /* triangle elements */
    int body_count;           /* tetrahedron elements */
    int point_group_count;
    int line_group_count;
    int face_group_count;
    int body_group_count;
    int patch_count;          /* radiation patches */
    int conduction_width;     /* (column, value) slots per row of matrix */
    int radiation_width;      /* slots per row of radiation_matrix */
    KGL_Vector link_displacement_x; /* nodal values of link variable 9 (m) */
    KGL_Vector link_displacement_y; /* link variable 10 (m) */
    KGL_Vector link_displacement_z; /* link variable 11 (m) */
    bool restart;             /* the problem's RESTART flag */
    std::string restart_file; /* the problem's RESTART_FILE; empty without restart */
    bool link_read;           /* a link file is given and its values are taken */
    bool link_write;          /* the nodal temperature is written into the link file */
    std::string link_file;    /* link file name */
    KFL_Link link;            /* values exchanged through the link file */
    KFL_Problem problem;      /* the problem; holds the problem file name */
    KFL_Mesh mesh;            /* the mesh; holds the mesh file name */
    KFL_Results results;      /* result variables, write list and nodal values */
    std::string results_file; /* results file name */
    bool radiation;           /* the problem's RADIATION flag */
    bool radiation_solved;    /* the radiation iteration has run */
    KGL_IntegerVector patch_equation; /* per patch: radiation equation, -1 when fixed */
    KFL_ViewFactorMatrix view_factors;  /* patch-to-patch view factors */
    bool view_factors_calculated;       /* this run computed them (else loaded) */
    KGL_IntegerVector face_patch;       /* per face: its patch */
    KGL_IntegerVector patch_face_count; /* per patch: number of faces */
    KGL_IntegerVector patch_node_count; /* per patch: number of distinct nodes */
    std::vector<KGL_IntegerVector> patch_faces; /* per patch: its face numbers, ascending */
    std::vector<KGL_IntegerVector> patch_nodes; /* per patch: its node numbers, ascending */
    KGL_Vector radiation_solution;   /* patch temperature increments (K) */
    KGL_Matrix radiation_matrix;     /* sparse, radiation_width slots per row */
    KGL_Vector radiation_rhs;
    KGL_Vector patch_temperature;    /* per patch (K) */
    KGL_Vector patch_heat_flux;      /* prescribed heat flux per patch (W/m2) */
    KGL_Vector patch_radiative_load; /* radiative load per patch (W/m2) */
    KGL_IntegerVector node_equation; /* per node: conduction equation, -1 when fixed */
    KGL_IntegerVector node_in_element; /* per node: 1 when an element of a group holds it */
    KGL_Vector solution;             /* free-node temperatures by equation number (K) */
    KGL_Vector temperature;          /* nodal temperature (K) */
    KGL_Vector flux_x;               /* nodal heat flux (W/m2) */
    KGL_Vector flux_y;
    KGL_Vector flux_z;
    KGL_Vector radiative_flux;       /* nodal radiative heat flux (W/m2) */
    KGL_Vector convective_flux;      /* nodal convective heat flux (W/m2) */
    KGL_Vector rhs;                  /* right-hand side of the conduction system */
    KGL_Matrix matrix;               /* sparse, conduction_width slots per row */
    bool wait_on_exit;        /* wait for ENTER after the exit banner */
    bool stop;                /* the command line asks to end with exit code 0 */

    /* kfl_solver_create. */
    KFL_Solver();
    /* kfl_solver_destroy. */
    ~KFL_Solver();
    KFL_Solver(const KFL_Solver &) = delete;
    KFL_Solver &operator=(const KFL_Solver &) = delete;
};

/* ---- object -------------------------------------------------------------------------- */

/* Puts the object in its constructed state: counts 0, flags false, names empty, records
 * and vectors default. */
void kfl_solver_create(KFL_Solver &solver);

/* Releases the per-patch lists, then every other member in reverse declaration order;
 * the object ends as constructed. */
void kfl_solver_destroy(KFL_Solver &solver);

/* The problem's transient flag (TIME_SOLVER). */
bool kfl_solver_is_transient(const KFL_Solver &solver);

/* The problem's NTS. */
int kfl_solver_time_step_count(const KFL_Solver &solver);

/* True when the mesh's point, line, face and body group counts equal the problem's NP,
 * NL, NF and NB; compared in that order, false at the first difference. */
bool kfl_solver_check_group_counts(const KFL_Solver &solver);

/* Progress callback of the radiation system's iterative solves: prints nothing, 0. */
int kfl_solver_quiet_progress(KGL_SolverProgress *progress);

/* ---- command line, initialisation, report -------------------------------------------- */

/* Reads the program's arguments (argv[0] is the program path) into file names and
 * flags; prints its own errors on standard error.  True when the run goes on; false
 * ends the program, with exit code 0 when solver.stop is set, else 1. */
bool calmor_parse_command_line(KFL_Solver &solver, int argc, const char *const *argv);

/* Reads the problem, mesh and results files, sets up the log file, the write list,
 * counts, numbering, widths, systems, link values and initial temperatures.  Every
 * failure is logged at level 1 as "Calmor: ..." naming the file and the fault; false
 * then ends the run with exit code 1. */
bool kfl_solver_initialize(KFL_Solver &solver);

/* Node, element and group counts from the mesh. */
void kfl_solver_compute_problem_size(KFL_Solver &solver);

/* node_in_element and unused_node_count from the group members; node_equation and
 * fixed_node_count from the Temperature boundary conditions and the unused nodes. */
void kfl_solver_compute_bc_nodes(KFL_Solver &solver);

/* patch_equation and fixed_patch_count (radiation only). */
void kfl_solver_compute_bc_patches(KFL_Solver &solver);

/* conduction_width (at least the distinct columns of every row over all element kinds,
 * at least 1) and radiation_width (0 without radiation). */
void kfl_solver_compute_matrix_width(KFL_Solver &solver);

/* kfl_solver_compute_matrix_width, then the free nodes' equations renumbered in a
 * bandwidth-reducing order (reverse Cuthill-McKee over the element couplings, one
 * coupling graph for both), so that each row's columns lie close to it: a narrow LU
 * profile and local memory reads in the iterative solves.  Fixed nodes keep -1; the
 * equation numbers stay 0 .. unknowns - 1.  Nothing printed or written depends on the
 * order. */
void calmor_compute_matrix_width_and_order(KFL_Solver &solver);

/* Logs the boxed "Problem information" report at level 3. */
void kfl_solver_print_problem_info(const KFL_Solver &solver);

/* ---- solve and results ---------------------------------------------------------------- */

/* Computes time step `step`: radiation once per run, assembly, linear solve, fluxes,
 * results record and link file, summary.  False, with a message and nothing stored or
 * written, when a linear system could not be solved (LU factors beyond memory), an
 * iterative solve broke down, or a temperature or heat flux is not finite.  link_written
 * is false (with a message) when the link file was due and could not be written; the
 * results are complete all the same. */
bool kfl_solver_solve(KFL_Solver &solver, int step, bool &link_written);

/* kfl_solver_solve without the link outcome, which is reported all the same. */
bool kfl_solver_solve(KFL_Solver &solver, int step);

/* Progress callback of the conduction solve: prints the method and iteration lines at
 * the problem's OFREQ_SOLVER; returns 0. */
int kfl_solver_iteration_progress(KGL_SolverProgress *progress);

/* Writes the whole results file for step 0, the per-step file of a listed step
 * otherwise (nothing for an unlisted step).  False when the writer failed. */
bool kfl_solver_write_results(KFL_Solver &solver, int step);

/* Step 0: as kfl_solver_write_results.  A listed step: brings the step list of its
 * existing per-step file up to date.  True when it ends. */
bool kfl_solver_write_step_results(KFL_Solver &solver, int step);

/* ---- group condition look-ups (0-based group row; W, K, W/(m2 K)) --------------------- */

/* Prescribed temperature: variable 1 of a Temperature boundary condition, else 0. */
double kfl_solver_point_temperature(const KFL_Solver &solver, int group);
double kfl_solver_line_temperature(const KFL_Solver &solver, int group);
double kfl_solver_face_temperature(const KFL_Solver &solver, int group);
double kfl_solver_body_temperature(const KFL_Solver &solver, int group);

/* Convection coefficient: variable 2 of a Convection boundary condition, else 0. */
double kfl_solver_point_convection_coefficient(const KFL_Solver &solver, int group);
double kfl_solver_line_convection_coefficient(const KFL_Solver &solver, int group);
double kfl_solver_face_convection_coefficient(const KFL_Solver &solver, int group);
double kfl_solver_body_convection_coefficient(const KFL_Solver &solver, int group);

/* Ambient temperature: variable 1 of a Convection boundary condition, else 0. */
double kfl_solver_point_ambient_temperature(const KFL_Solver &solver, int group);
double kfl_solver_line_ambient_temperature(const KFL_Solver &solver, int group);
double kfl_solver_face_ambient_temperature(const KFL_Solver &solver, int group);
double kfl_solver_body_ambient_temperature(const KFL_Solver &solver, int group);

/* Heat flux of a Heat Flux boundary condition (variable 6), else 0: per point of the
 * group, per unit length of a line group, per unit area of a face group, per unit
 * volume of a body group (not divided; 0 when the absolute volumes of its tetrahedra
 * sum to 0). */
double kfl_solver_point_heat_flux(const KFL_Solver &solver, int group);
double kfl_solver_line_heat_flux(const KFL_Solver &solver, int group);
double kfl_solver_face_heat_flux(const KFL_Solver &solver, int group);
double kfl_solver_body_heat_flux(const KFL_Solver &solver, int group);

/* Initial temperature: variable 1 of a Temperature initial condition, else ATEMP. */
double kfl_solver_point_initial_temperature(const KFL_Solver &solver, int group);
double kfl_solver_line_initial_temperature(const KFL_Solver &solver, int group);
double kfl_solver_face_initial_temperature(const KFL_Solver &solver, int group);
double kfl_solver_body_initial_temperature(const KFL_Solver &solver, int group);

/* ---- material look-ups: the group material's property value, 0 when absent ------------ */

double kfl_solver_body_heat_capacity(const KFL_Solver &solver, int group);  /* J/(kg K) */
double kfl_solver_face_heat_capacity(const KFL_Solver &solver, int group);
double kfl_solver_line_heat_capacity(const KFL_Solver &solver, int group);
double kfl_solver_point_heat_capacity(const KFL_Solver &solver, int group);
double kfl_solver_face_emissivity(const KFL_Solver &solver, int group);     /* 1 */
double kfl_solver_body_density(const KFL_Solver &solver, int group);        /* kg/m3 */
double kfl_solver_face_density(const KFL_Solver &solver, int group);
double kfl_solver_line_density(const KFL_Solver &solver, int group);
double kfl_solver_point_density(const KFL_Solver &solver, int group);
double kfl_solver_body_conductivity(const KFL_Solver &solver, int group);   /* W/(m K) */
double kfl_solver_face_conductivity(const KFL_Solver &solver, int group);
double kfl_solver_line_conductivity(const KFL_Solver &solver, int group);
double kfl_solver_point_conductivity(const KFL_Solver &solver, int group);

/* ---- element geometry ----------------------------------------------------------------- */

/* 3 x 3 rotation from global to element coordinates of a segment (2 x 3 coordinates);
 * first row along node 0 -> 1; the zero matrix for a segment of length 0. */
KGL_Matrix kfl_segment_frame(const KGL_Matrix &coordinates);

/* 3 x 3 rotation of a triangle (3 x 3 coordinates): rows e1, e2, unit normal. */
KGL_Matrix kfl_triangle_frame(const KGL_Matrix &coordinates);

/* coordinates times frame-transposed: row k is the frame applied to node k. */
KGL_Matrix kfl_frame_apply(const KGL_Matrix &frame, const KGL_Matrix &coordinates);

/* 2 x 1 local x of a segment's nodes; inverse_frame receives the frame's inverse. */
KGL_Matrix kfl_segment_local_coordinates(const KGL_Matrix &coordinates,
                                         KGL_Matrix &inverse_frame);

/* 3 x 2 local x, y of a triangle's nodes; inverse_frame receives the frame's inverse. */
KGL_Matrix kfl_triangle_local_coordinates(const KGL_Matrix &coordinates,
                                          KGL_Matrix &inverse_frame);

/* Area of a triangle (3 x 3 or 3 x 2 coordinates) by Heron's formula (m2). */
double kfl_triangle_area(const KGL_Matrix &coordinates);

/* ---- elements: assembly adds into matrix and rhs; recovery adds into the nodal flux
 * accumulators and counts contributions in counter (node_count entries); all return 1 */

int kfl_point_assemble(KFL_Solver &solver);
int kfl_point_recover_convective_flux(KFL_Solver &solver);
int kfl_line_assemble(KFL_Solver &solver);
int kfl_line_recover_flux(KFL_Solver &solver, KGL_IntegerVector &counter);
int kfl_triangle_assemble(KFL_Solver &solver);
int kfl_triangle_recover_flux(KFL_Solver &solver, KGL_IntegerVector &counter);
int kfl_tetrahedra_assemble(KFL_Solver &solver);
int kfl_tetrahedra_recover_flux(KFL_Solver &solver, KGL_IntegerVector &counter);

/* ---- radiation ------------------------------------------------------------------------- */

/* View factors computed (and stored) or read, face_patch, patch_count and the
 * per-patch lists.  False, with a message at level 1, when the run cannot go on: no
 * faces, a view-factor path naming one of the run's own files, or a computation that
 * failed (an unusable HC_RESOLUTION, a size that cannot fit in memory). */
bool kfl_solver_init_radiation(KFL_Solver &solver);

/* patch_face_count and patch_faces from face_patch. */
void kfl_radiation_build_patch_faces(KFL_Solver &solver);

/* patch_node_count and patch_nodes from patch_faces and the triangle table. */
void kfl_radiation_build_patch_nodes(KFL_Solver &solver);

/* Adds one Newton system of the patch balance into radiation_matrix and radiation_rhs;
 * returns 1. */
int kfl_radiation_assemble_patches(KFL_Solver &solver);

/* Patch radiative loads and, when requested, the nodal radiative flux; returns 1. */
int kfl_radiation_recover_flux(KFL_Solver &solver);

/* Process-wide patch work vectors shared by the radiation assembly and load step. */
KGL_Vector &calmor_patch_areas();
KGL_Vector &calmor_patch_convection_coefficients();
KGL_Vector &calmor_patch_ambient_temperatures();

/* ---- surface ---------------------------------------------------------------------------- */

/* Replaces list by the face elements as facets of kind 3, one per face, in face order. */
void kfl_solver_surface_triangles(const KFL_Solver &solver, KGL_List &list);

#endif
