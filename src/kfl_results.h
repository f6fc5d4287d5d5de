/*
 * kfl_results.h -- KFL_Results, the nodal results of one analysis: the variable codes its
 * result type offers (kfl_variable_type.h), which of them are to be computed, and once
 * computed one value per variable and node with each variable's minimum and maximum;
 * plus the results file (.kres) and the per-time-step files of the same format.
 * Node indices are 0-based and unchecked.  A variable is addressed by its code: the
 * first entry of the code list that matches; an absent code selects row 0 where a
 * getter says so.  Nothing here prints.
 */
#ifndef KFL_RESULTS_H
#define KFL_RESULTS_H

#include <string>

#include "kgl_matrix.h"
#include "kgl_vector.h"

struct KFL_Results {
    bool computed;                /* the record holds computed values ("COMPUTED:") */
    int type;                     /* result type: problem type 0 to 3, -1 none ("TYPE:") */
    int nvars;                    /* entries of variables */
    int ncomputed;                /* entries of cvalues equal to 1 */
    int nnodes;                   /* mesh nodes ("NODES:") */
    int ntimesteps;               /* number of time steps ("NTIMESTEPS:") */
    int timestep;                 /* current time-step number ("TIMESTEP:") */
    double time;                  /* current time, s ("TIME:") */
    KGL_IntegerVector timesteps;  /* time-step numbers ("timesteps:") */
    KGL_IntegerVector variables;  /* the type's variable codes, nvars entries */
    KGL_IntegerVector cvalues;    /* per variable: 1 computed and written, else not */
    KGL_Matrix values;            /* nvars x nnodes, dense: row i holds variables[i];
                                   * empty when every value is 0 (a file read that
                                   * carries no values), sized when one is stored */
    KGL_Matrix minmax;            /* nvars x 2: minimum, maximum of each row */

    /* See kfl_results_init. */
    KFL_Results();
    /* See kfl_results_copy. */
    KFL_Results(const KFL_Results &other);
    /* See kfl_results_assign. */
    KFL_Results &operator=(const KFL_Results &other);
    ~KFL_Results();
};

/* A new record: not computed, every count, the time step and the time 0, type 0 with
 * its six variables all flagged, no nodes. */
KFL_Results kfl_results_init();

/* A new record made from type -1 and counts 0 by kfl_results_assign from other: it
 * holds other's type, flags, counts and times and the node values of the flagged
 * variables only (when other is computed). */
KFL_Results kfl_results_copy(const KFL_Results &other);

/* results takes other's computed flag and type (kfl_results_set_type; a type without a
 * list of its own, neither -1 nor 0 to 3, brings other's variable list along), node
 * count, time-step data and flags, and the node values of the variables that are
 * flagged in both, when computed.  Rows of unflagged variables are not copied.
 * Returns results. */
KFL_Results &kfl_results_assign(KFL_Results &results, const KFL_Results &other);

/* Empties every list and matrix and sets every count to 0. */
void kfl_results_destroy(KFL_Results &results);

/* Type 0 (6 variables: 1, 3, 4, 5, 7, 8), 1 (13: 9, 10, 11, 36, 29 to 34, 13, 14, 15),
 * 2 (7: 37, 20, 21, 22, 24, 25, 26) or 3 (7: 37, 20, 21, 22, 29, 30, 31): the type's
 * variable list with every flag 1, values nvars x nnodes and minmax nvars x 2 (a
 * matrix keeps its values when its size is unchanged, otherwise it is zero-filled).
 * -1: no variables and empty matrices.  Any other type changes the type alone. */
void kfl_results_set_type(KFL_Results &results, int type);
/* The result type. */
int kfl_results_get_type(const KFL_Results &results);

/* Plain fields: each getter returns the field, each setter stores its argument. */
bool kfl_results_get_computed(const KFL_Results &results);
void kfl_results_set_computed(KFL_Results &results, bool value);
int kfl_results_get_nvars(const KFL_Results &results);
int kfl_results_get_ncomputed(const KFL_Results &results);

/* The node count. */
int kfl_results_get_nnodes(const KFL_Results &results);
/* A different n: nnodes := n and values becomes nvars x n keeping the overlapping part
 * (new entries 0).  minmax is not touched. */
void kfl_results_set_nnodes(KFL_Results &results, int n);

/* The number of time steps. */
int kfl_results_get_ntimesteps(const KFL_Results &results);
/* ntimesteps := n; timesteps gets n entries, zeros unless n is its present count. */
void kfl_results_set_ntimesteps(KFL_Results &results, int n);
/* The current step number and time: plain fields. */
int kfl_results_get_timestep(const KFL_Results &results);
void kfl_results_set_timestep(KFL_Results &results, int step);
double kfl_results_get_time(const KFL_Results &results);          /* s */
void kfl_results_set_time(KFL_Results &results, double time);     /* s */
/* A copy of the time-step numbers. */
KGL_IntegerVector kfl_results_get_timesteps(const KFL_Results &results);
/* timesteps := a copy of list, with the list's count; ntimesteps is not changed. */
void kfl_results_set_timesteps(KFL_Results &results, const KGL_IntegerVector &list);
/* A copy of the variable codes. */
KGL_IntegerVector kfl_results_get_variables(const KFL_Results &results);

/* True when the code is in the list and its flag is 1, whatever computed says. */
bool kfl_results_is_computed(const KFL_Results &results, int code);
/* For a code in the list: its flag := 1 when flag is true, else 0, and ncomputed is
 * recounted.  An absent code changes nothing. */
void kfl_results_set_computed_variable(KFL_Results &results, int code, bool flag);

/* The nnodes values of the code's row (row 0 for an absent code) when the record holds
 * node values (a row it holds may be zeros); an empty vector when it has no variables or
 * holds no values (a file that carried none), whatever nnodes says. */
KGL_Vector kfl_results_get_values(const KFL_Results &results, int code);
/* Only while computed is true and for a code in the list whose flag is 1: its row :=
 * the first nnodes values of v (v must hold that many), and its minimum and maximum
 * are taken over them (both 0 when there are no nodes).  Otherwise nothing. */
void kfl_results_set_values(KFL_Results &results, int code, const KGL_Vector &v);
/* 0 for code 0, for a record without variables or held values and for a node outside
 * 0 .. nnodes - 1; else the value at node of the code's row (row 0 for an absent code). */
double kfl_results_get_value(const KFL_Results &results, int code, int node);
/* Under the conditions of kfl_results_set_values: the value at node := x, and the
 * row's minimum and maximum are taken anew over all its nodes. */
void kfl_results_set_value(KFL_Results &results, int code, int node, double x);
/* Two values: the minimum and the maximum of the code's row (row 0 for an absent
 * code); 0 and 0 for a record without variables. */
KGL_Vector kfl_results_get_min_max(const KFL_Results &results, int code);

/* The display name / unit text of the code (kfl_variable_type.h); "empty" for a code
 * that is not in the list. */
std::string kfl_results_variable_name(const KFL_Results &results, int code);
std::string kfl_results_variable_unit(const KFL_Results &results, int code);

/* Writes the results file: "!VERSION:" "1.0.0", the comment line "--== Orvix Software -
 * Results File ==--", a blank line, "TYPE:", "COMPUTED:" (0 or 1) and "cvalues:"; when
 * computed also "TIMESTEP:", "TIME:", "NTIMESTEPS:", "NODES:", "timesteps:" and
 * "values:" with the rows of the flagged variables only, in list order.  The file is
 * written through kfl_file_write_safely (kfl_file_replace.h).  Returns 1 when every
 * line was written and the file replaced, 0 otherwise (then the file named is as it
 * was).  The record is not changed. */
int kfl_results_write(const KFL_Results &results, const std::string &file);

/* Reads a results file: "TYPE:" sets the type (kfl_results_set_type, with the record's
 * own type when the keyword is missing), "COMPUTED:" (non-zero is true), the flags of
 * "cvalues:"; when computed also "TIMESTEP:", "TIME:", "NTIMESTEPS:", "NODES:",
 * "timesteps:" and the flagged rows of "values:" (unflagged rows become 0), then the
 * minimum and maximum of every row.  A missing scalar keyword or missing "cvalues:"
 * keeps the record's value.  Returns 1 on success; 0 when the file cannot be read or
 * is not a valid results file: a value that does not parse, a negative count, a node
 * count for which the nvars x NODES value matrix would exceed the int element count, a
 * list or matrix shorter than its counts, "timesteps:" or "values:" missing where
 * entries are due.  On 0 the record is unchanged. */
int kfl_results_read(KFL_Results &results, const std::string &file);

/* The file of a time step: the path's directory, "/", its stem, "-", the step formatted
 * with "%5d" and blanks as "0" (7 gives 00007), ".", its extension ("dir/run.kres" and
 * 42 give "dir/run-00042.kres"; no directory gives "run-00042.kres"; no extension
 * leaves the name ending in ".").  Then as kfl_results_write / kfl_results_read. */
int kfl_results_write_step(const KFL_Results &results, int step, const std::string &path);
int kfl_results_read_step(KFL_Results &results, int step, const std::string &path);

#endif
