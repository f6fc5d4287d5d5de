/*
 * kfl_problem.h -- KFL_Problem, one problem: its type, time, solver and radiation
 * settings, the group counts of its mesh and, per point, line, face and body group, one
 * boundary condition, one initial condition and one material; plus the choices a front
 * end offers for the problem type.  Group indices are 0-based and unchecked.  Changing
 * a group count remakes that kind's records from defaults, never carrying one over.
 * The defaults of each problem type are kfl_problem_type.h; the record starts as a
 * heat-transfer problem (type 0) without groups.  Fields are public for the problem
 * file, which reads and writes them; other code goes through the functions below.
 */
#ifndef KFL_PROBLEM_H
#define KFL_PROBLEM_H

#include <string>

#include "kfl_boundary_condition.h"
#include "kfl_initial_condition.h"
#include "kfl_material.h"
#include "kgl_vector.h"

/* The records of one group kind: count entries each, no arrays when count <= 0. */
struct KFL_ProblemGroups {
    int count = 0;
    KFL_BoundaryCondition *bc = nullptr;
    KFL_InitialCondition *ic = nullptr;
    KFL_Material *material = nullptr;

    KFL_ProblemGroups() = default;
    KFL_ProblemGroups(const KFL_ProblemGroups &) = delete;
    KFL_ProblemGroups &operator=(const KFL_ProblemGroups &) = delete;
};

struct KFL_Problem {
    KFL_Material material;          /* the default material of the type */
    KFL_ProblemGroups point;        /* NP groups */
    KFL_ProblemGroups line;         /* NL groups */
    KFL_ProblemGroups face;         /* NF groups */
    KFL_ProblemGroups body;         /* NB groups */
    int type = 0;                   /* PROBLEM_TYPE, 0 to 3 (a file may bring others) */
    std::string name;               /* PROBLEM_NAME, the type's name after a type change */
    std::string file_name;          /* path of the problem file */
    KGL_IntegerVector type_codes;   /* 0, 1, 2, 3 */
    KGL_StringVector type_names;    /* their names, in code order */
    bool type_flag = false;
    bool time_solver = false;       /* TIME_SOLVER: true transient, false steady state */
    bool nonlinear = false;         /* set by type 3 and by switching radiation on */
    int nts = 0;                    /* NTS, number of time steps */
    double tssize = 0.0;            /* TSSIZE, time-step size (s) */
    double start_time = 0.0;        /* START_TIME (s) */
    bool restart = false;           /* RESTART from the values of a results file */
    std::string restart_file;       /* RESTART_FILE; empty when none */
    int wfreq = 0;                  /* WFREQ, results written every this many steps */
    int ofreq_solver = 0;           /* OFREQ_SOLVER, solver progress every this many */
    int matrix_solver = 0;          /* MATRIX_SOLVER: 0 GMRES, 1 CG, 2 LU */
    int ninner = 0;                 /* NINNER, inner (restart) iterations */
    int nouter = 0;                 /* NOUTER, outer iterations */
    int nliner = 0;                 /* NLINER, most nonlinear (radiation) iterations */
    double cval = 0.0;              /* CVAL, convergence value */
    bool log_write = false;         /* LOG_WRITE, messages also into a log file */
    double atemp = 0.0;             /* ATEMP, ambient temperature (K) */
    KGL_Vector gravity;             /* gravity vector x, y, z */
    KGL_IntegerVector bc_type_codes;
    KGL_StringVector bc_type_names;
    KGL_IntegerVector ic_type_codes;
    KGL_StringVector ic_type_names;
    KGL_StringVector material_files;
    KGL_StringVector material_names;
    bool radiation = false;         /* RADIATION between surface patches */
    bool visibility = false;        /* VISIBILITY: view factors still to be computed */
    int hc_resolution = 0;          /* HC_RESOLUTION of the hemicube */
    std::string vf_file;            /* VF_FILE, the view-factor file */
    KGL_IntegerVector emitters;     /* per face group: 1 emits, 0 does not */
    KGL_IntegerVector receivers;    /* per face group: 1 receives, 0 does not */
    KGL_Vector patch_size;          /* per face group: target patch area */
    KGL_Vector patch_angle;         /* per face group: normal-angle limit (degrees) */

    /* A heat-transfer problem (type 0) without groups. */
    KFL_Problem();
    /* See kfl_problem_copy. */
    KFL_Problem(const KFL_Problem &other);
    /* See kfl_problem_assign. */
    KFL_Problem &operator=(const KFL_Problem &other);
    /* Releases the group records, point groups first. */
    ~KFL_Problem();
};

/* A new problem: type 0 with its defaults, no groups, RADIATION off, VISIBILITY on,
 * HC_RESOLUTION 200, VF_FILE "VIEW_FACTORS_DEFAULT_FILE", ATEMP 273.15, gravity
 * (0, 0, -9.81), file name empty. */
KFL_Problem kfl_problem_init();

/* A new problem with other's type (and so that type's name and default material),
 * other's settings, counts, per-face-group lists and file name, and copies of other's
 * group records.  The nonlinear flag is the type's, or true when RADIATION is on.  A
 * type outside 0 to 3 is taken over as it is, with an empty name and an empty default
 * material (no type gives them). */
KFL_Problem kfl_problem_copy(const KFL_Problem &other);

/* problem takes other's counts (remaking the records of a kind whose count changes),
 * other's type (a type outside 0 to 3 leaves problem's type and name), then other's
 * settings and group records as kfl_problem_copy.  Type codes and names stay.
 * Assigning a problem to itself changes nothing.  Returns problem. */
KFL_Problem &kfl_problem_assign(KFL_Problem &problem, const KFL_Problem &other);

/* Releases the group records and empties every member. */
void kfl_problem_destroy(KFL_Problem &problem);

/* Group counts.  A count equal to the current one changes nothing.  Otherwise every
 * record of that kind is dropped, and n > 0 new groups get a type-0 boundary condition,
 * a type-0 initial condition and the default material.  kfl_problem_set_nf also makes
 * emitters and receivers NF entries of 1, patch sizes NF entries of 0.0 and patch
 * angles NF entries of 45.0. */
void kfl_problem_set_np(KFL_Problem &problem, int n);
void kfl_problem_set_nl(KFL_Problem &problem, int n);
void kfl_problem_set_nf(KFL_Problem &problem, int n);
void kfl_problem_set_nb(KFL_Problem &problem, int n);
int kfl_problem_get_np(const KFL_Problem &problem);
int kfl_problem_get_nl(const KFL_Problem &problem);
int kfl_problem_get_nf(const KFL_Problem &problem);
int kfl_problem_get_nb(const KFL_Problem &problem);

/* Settings: each getter returns the field, each setter stores its argument unchanged
 * (no limits).  The problem type's setter, kfl_problem_set_type, is kfl_problem_type.h. */
int kfl_problem_get_type(const KFL_Problem &problem);
bool kfl_problem_get_type_flag(const KFL_Problem &problem);
void kfl_problem_set_type_flag(KFL_Problem &problem, bool value);
bool kfl_problem_is_transient(const KFL_Problem &problem);
void kfl_problem_set_transient(KFL_Problem &problem, bool value);
int kfl_problem_get_nts(const KFL_Problem &problem);
void kfl_problem_set_nts(KFL_Problem &problem, int value);
double kfl_problem_get_time_step(const KFL_Problem &problem);          /* s */
void kfl_problem_set_time_step(KFL_Problem &problem, double value);    /* s */
double kfl_problem_get_start_time(const KFL_Problem &problem);         /* s */
void kfl_problem_set_start_time(KFL_Problem &problem, double value);   /* s */
bool kfl_problem_get_restart(const KFL_Problem &problem);
void kfl_problem_set_restart(KFL_Problem &problem, bool value);
int kfl_problem_get_wfreq(const KFL_Problem &problem);
void kfl_problem_set_wfreq(KFL_Problem &problem, int value);
int kfl_problem_get_ofreq_solver(const KFL_Problem &problem);
void kfl_problem_set_ofreq_solver(KFL_Problem &problem, int value);
int kfl_problem_get_matrix_solver(const KFL_Problem &problem);
void kfl_problem_set_matrix_solver(KFL_Problem &problem, int value);
int kfl_problem_get_ninner(const KFL_Problem &problem);
void kfl_problem_set_ninner(KFL_Problem &problem, int value);
int kfl_problem_get_nouter(const KFL_Problem &problem);
void kfl_problem_set_nouter(KFL_Problem &problem, int value);
int kfl_problem_get_nliner(const KFL_Problem &problem);
void kfl_problem_set_nliner(KFL_Problem &problem, int value);
double kfl_problem_get_cval(const KFL_Problem &problem);
void kfl_problem_set_cval(KFL_Problem &problem, double value);
bool kfl_problem_get_log_write(const KFL_Problem &problem);
void kfl_problem_set_log_write(KFL_Problem &problem, bool value);
bool kfl_problem_get_radiation(const KFL_Problem &problem);
/* Also sets the nonlinear flag when value is true; false leaves the flag as it is. */
void kfl_problem_set_radiation(KFL_Problem &problem, bool value);
bool kfl_problem_get_visibility(const KFL_Problem &problem);
void kfl_problem_set_visibility(KFL_Problem &problem, bool value);
int kfl_problem_get_hc_resolution(const KFL_Problem &problem);
void kfl_problem_set_hc_resolution(KFL_Problem &problem, int value);

/* Texts: getters return copies, setters store copies. */
std::string kfl_problem_get_file_name(const KFL_Problem &problem);
void kfl_problem_set_file_name(KFL_Problem &problem, const std::string &text);
std::string kfl_problem_get_name(const KFL_Problem &problem);
void kfl_problem_set_name(KFL_Problem &problem, const std::string &text);
std::string kfl_problem_get_vf_file(const KFL_Problem &problem);
void kfl_problem_set_vf_file(KFL_Problem &problem, const std::string &text);
std::string kfl_problem_get_restart_file(const KFL_Problem &problem);
void kfl_problem_set_restart_file(KFL_Problem &problem, const std::string &text);

/* Per-face-group lists: getters return copies; setters store copies with the
 * argument's length, not compared with NF. */
KGL_IntegerVector kfl_problem_get_emitters(const KFL_Problem &problem);
void kfl_problem_set_emitters(KFL_Problem &problem, const KGL_IntegerVector &list);
KGL_IntegerVector kfl_problem_get_receivers(const KFL_Problem &problem);
void kfl_problem_set_receivers(KFL_Problem &problem, const KGL_IntegerVector &list);
KGL_Vector kfl_problem_get_patch_sizes(const KFL_Problem &problem);
void kfl_problem_set_patch_sizes(KFL_Problem &problem, const KGL_Vector &list);
KGL_Vector kfl_problem_get_patch_angles(const KFL_Problem &problem);  /* degrees */
void kfl_problem_set_patch_angles(KFL_Problem &problem, const KGL_Vector &list);

/* Copies of the lists a front end offers, and of the default material. */
KGL_IntegerVector kfl_problem_get_type_codes(const KFL_Problem &problem);
KGL_StringVector kfl_problem_get_type_names(const KFL_Problem &problem);
KGL_IntegerVector kfl_problem_get_bc_type_codes(const KFL_Problem &problem);
KGL_StringVector kfl_problem_get_bc_type_names(const KFL_Problem &problem);
KGL_IntegerVector kfl_problem_get_ic_type_codes(const KFL_Problem &problem);
KGL_StringVector kfl_problem_get_ic_type_names(const KFL_Problem &problem);
KGL_StringVector kfl_problem_get_material_files(const KFL_Problem &problem);
KGL_StringVector kfl_problem_get_material_names(const KFL_Problem &problem);
KFL_Material kfl_problem_get_default_material(const KFL_Problem &problem);

/* Per-group records of group i.  The point boundary condition is handed out as the
 * stored record itself; every other getter returns a copy.  Every setter assigns its
 * argument to the stored record with the record's own assignment and returns it. */
KFL_BoundaryCondition &kfl_problem_point_bc(KFL_Problem &problem, int i);
KFL_BoundaryCondition kfl_problem_get_line_bc(const KFL_Problem &problem, int i);
KFL_BoundaryCondition kfl_problem_get_face_bc(const KFL_Problem &problem, int i);
KFL_BoundaryCondition kfl_problem_get_body_bc(const KFL_Problem &problem, int i);
KFL_BoundaryCondition &kfl_problem_set_point_bc(KFL_Problem &problem, int i,
                                                const KFL_BoundaryCondition &bc);
KFL_BoundaryCondition &kfl_problem_set_line_bc(KFL_Problem &problem, int i,
                                               const KFL_BoundaryCondition &bc);
KFL_BoundaryCondition &kfl_problem_set_face_bc(KFL_Problem &problem, int i,
                                               const KFL_BoundaryCondition &bc);
KFL_BoundaryCondition &kfl_problem_set_body_bc(KFL_Problem &problem, int i,
                                               const KFL_BoundaryCondition &bc);

KFL_InitialCondition kfl_problem_get_point_ic(const KFL_Problem &problem, int i);
KFL_InitialCondition kfl_problem_get_line_ic(const KFL_Problem &problem, int i);
KFL_InitialCondition kfl_problem_get_face_ic(const KFL_Problem &problem, int i);
KFL_InitialCondition kfl_problem_get_body_ic(const KFL_Problem &problem, int i);
KFL_InitialCondition &kfl_problem_set_point_ic(KFL_Problem &problem, int i,
                                               const KFL_InitialCondition &ic);
KFL_InitialCondition &kfl_problem_set_line_ic(KFL_Problem &problem, int i,
                                              const KFL_InitialCondition &ic);
KFL_InitialCondition &kfl_problem_set_face_ic(KFL_Problem &problem, int i,
                                              const KFL_InitialCondition &ic);
KFL_InitialCondition &kfl_problem_set_body_ic(KFL_Problem &problem, int i,
                                              const KFL_InitialCondition &ic);

KFL_Material kfl_problem_get_point_material(const KFL_Problem &problem, int i);
KFL_Material kfl_problem_get_line_material(const KFL_Problem &problem, int i);
KFL_Material kfl_problem_get_face_material(const KFL_Problem &problem, int i);
KFL_Material kfl_problem_get_body_material(const KFL_Problem &problem, int i);
KFL_Material &kfl_problem_set_point_material(KFL_Problem &problem, int i,
                                             const KFL_Material &material);
KFL_Material &kfl_problem_set_line_material(KFL_Problem &problem, int i,
                                            const KFL_Material &material);
KFL_Material &kfl_problem_set_face_material(KFL_Problem &problem, int i,
                                            const KFL_Material &material);
KFL_Material &kfl_problem_set_body_material(KFL_Problem &problem, int i,
                                            const KFL_Material &material);

#endif
