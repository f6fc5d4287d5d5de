/*
 * kfl_initial_condition.h -- KFL_InitialCondition, the initial condition of one mesh
 * group: a type code 0 to 5 that fixes a list of variables and one starting value and
 * include flag per variable, addressed by variable code.  The twin of the boundary
 * condition (kfl_boundary_condition.h) without its mask: no variable of any type has its
 * include flag carried by copies.  A value type; a new record is type 0 ("No Initial
 * Condition", no variables).  Every type change puts the values back to their defaults.
 */
#ifndef KFL_INITIAL_CONDITION_H
#define KFL_INITIAL_CONDITION_H

#include <string>

#include "kfl_condition.h"
#include "kgl_vector.h"

/* The type codes by name: the rows of the type table.  Problem files store the codes. */
const int KFL_IC_TYPE_NONE = 0;
const int KFL_IC_TYPE_TEMPERATURE = 1;
const int KFL_IC_TYPE_DISPLACEMENT = 2;
const int KFL_IC_TYPE_DISPLACEMENT_TEMPERATURE = 3;
const int KFL_IC_TYPE_PRESSURE = 4;
const int KFL_IC_TYPE_VELOCITY_PRESSURE = 5;

struct KFL_InitialCondition {
    KFL_Condition condition; /* type, count, name and the per-variable lists */

    /* Type 0. */
    KFL_InitialCondition();
    /* Empty members, then the assignment from other. */
    KFL_InitialCondition(const KFL_InitialCondition &other);
    /* See kfl_ic_assign. */
    KFL_InitialCondition &operator=(const KFL_InitialCondition &other);
};

/* A new record of type 0. */
KFL_InitialCondition kfl_ic_init();

/* A new record: empty members, then assigned from other (see kfl_ic_assign). */
KFL_InitialCondition kfl_ic_copy(const KFL_InitialCondition &other);

/* ic takes other's type (kfl_ic_set_type), then the value of each of other's
 * variables; the include flags stay the 1 that the type change gave them.  When other's
 * type lies outside 0 to 5, ic keeps its own type and takes the values of the codes it
 * shares.  Returns ic. */
KFL_InitialCondition &kfl_ic_assign(KFL_InitialCondition &ic,
                                    const KFL_InitialCondition &other);

/* Frees every member: no variables, empty name, type and count 0. */
void kfl_ic_destroy(KFL_InitialCondition &ic);

/* For a type 0 to 5 sets type, name, count and the variable list from the type table,
 * include flags 1; for any other number keeps all of these.  In both cases every
 * variable gets its name, unit and default value (kfl_variable_type.h) again. */
void kfl_ic_set_type(KFL_InitialCondition &ic, int type);

/* The type code. */
int kfl_ic_get_type(const KFL_InitialCondition &ic);

/* The number of variables. */
int kfl_ic_get_count(const KFL_InitialCondition &ic);

/* A copy of the type's display name. */
std::string kfl_ic_get_name(const KFL_InitialCondition &ic);

/* A copy of the variable codes. */
KGL_IntegerVector kfl_ic_get_variables(const KFL_InitialCondition &ic);

/* The value of variable code; 0 when the type has no such variable. */
double kfl_ic_get_value(const KFL_InitialCondition &ic, int code);

/* Stores the value of variable code; nothing when absent. */
void kfl_ic_set_value(KFL_InitialCondition &ic, int code, double value);

/* The copy flag of code, false for every variable of every type and when absent. */
bool kfl_ic_get_flag(const KFL_InitialCondition &ic, int code);

/* True when the include flag of code is non-zero; false when absent. */
bool kfl_ic_is_included(const KFL_InitialCondition &ic, int code);

/* Stores 1 or 0 as the include flag of code; nothing when absent. */
void kfl_ic_set_included(KFL_InitialCondition &ic, int code, bool included);

/* The variable name stored for code when the type was set; "empty" when absent. */
std::string kfl_ic_get_variable_name(const KFL_InitialCondition &ic, int code);

/* The unit stored for code when the type was set; "empty" when absent. */
std::string kfl_ic_get_unit(const KFL_InitialCondition &ic, int code);

/* Gives the six per-variable lists n entries: copy flags 0, include flags 1, codes and
 * values 0, names and units empty.  Type, count and name stay. */
void kfl_ic_resize(KFL_InitialCondition &ic, int n);

/* Writes the block "KCND_IC_TYPE:" + suffix (type, in mode 'w' or 'a'), then, appended,
 * "KCND_IC_values:" + suffix (the values) and "KCND_IC_includ:" + suffix (the include
 * flags) into file.  Always returns 0. */
int kfl_ic_write_block(const KFL_InitialCondition &ic, const std::string &suffix,
                       char mode, const std::string &file);

/* Reads the block with that suffix from file: the type straight into the record (kept
 * when missing), kfl_ic_set_type with it, then the values and include flags of the
 * type's count (each list left at its defaults when its keyword is missing).  Always
 * returns 0. */
int kfl_ic_read_block(KFL_InitialCondition &ic, const std::string &suffix,
                      const std::string &file);

/* As kfl_ic_read_block, with the offsets of "KCND_IC_TYPE:", "KCND_IC_values:" and
 * "KCND_IC_includ:" + suffix in offsets[0], [1] and [2]: -1 for a keyword known to be
 * absent, 0 for a search from the start, or a position in front of the keyword's first
 * occurrence (see kfl_condition_read_block_type_at).  Reads what kfl_ic_read_block
 * reads.  Always returns 0. */
int kfl_ic_read_block_at(KFL_InitialCondition &ic, const std::string &suffix,
                         const std::string &file, const int offsets[3]);

#endif
