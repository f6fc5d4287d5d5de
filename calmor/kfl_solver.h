/*
 * kfl_solver.h -- KFL_Solver, the one object of a calmor run, with its construction,
 * destruction and small queries.  The operations of each phase are declared in that
 * phase's header: calmor_command_line.h, calmor_initialize.h, calmor_mesh_validation.h,
 * calmor_numbering.h, calmor_radiation_setup.h, calmor_report.h, calmor_solve.h,
 * calmor_radiation.h, calmor_results.h, the element kinds (calmor_point_elements.h and
 * its neighbours), the look-ups (calmor_conditions.h, calmor_materials.h) and
 * calmor_surface_triangles.h.
 * Node, element, group and patch numbers are 0-based; a fixed node or patch carries -1
 * in node_equation / patch_equation, a free one its dense equation number, ascending
 * with the node or patch number.  A node that no element of a group holds is out of the
 * system as a fixed node is (-1), and is held at ATEMP or its restart value.  Units: K,
 * W, m, s.  The object is never copied; it owns everything it holds.  The entry function
 * and the boxed report rows live in calmor_entry.h.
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
    int conduction_width;     /* (column, value) slots per row the system size is checked for */
    int conduction_slots;     /* slots per row matrix is allocated with: the widest row of
                               * the couplings, at most conduction_width; 0 until computed */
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
    KGL_Matrix matrix;               /* sparse, conduction_slots slots per row */
    bool matrix_clear;               /* matrix and rhs hold nothing yet since allocation */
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

#endif
