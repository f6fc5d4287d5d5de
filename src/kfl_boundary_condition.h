/*
 * kfl_boundary_condition.h -- KFL_BoundaryCondition, the boundary condition of one mesh
 * group: a type code 0 to 13 that fixes the prescribed variables, one value and include
 * flag per variable (addressed by variable code), and an applicability mask fixed per
 * type.  A value type: copies are deep.  A new record is type 0 ("No Boundary
 * Condition", no variables, mask 23).  Every type change puts the values back to their
 * defaults.  The problem record (kfl_problem.h) holds one per mesh group.
 */
#ifndef KFL_BOUNDARY_CONDITION_H
#define KFL_BOUNDARY_CONDITION_H

#include <string>

#include "kfl_condition.h"
#include "kgl_vector.h"

/* The type codes by name: the rows of the type table.  Problem files store the codes. */
const int KFL_BC_TYPE_NONE = 0;
const int KFL_BC_TYPE_TEMPERATURE = 1;
const int KFL_BC_TYPE_CONVECTION = 2;
const int KFL_BC_TYPE_HEAT_FLUX = 3;
const int KFL_BC_TYPE_DISPLACEMENT = 4;
const int KFL_BC_TYPE_FORCE = 5;
const int KFL_BC_TYPE_TRACTION = 6;
const int KFL_BC_TYPE_PRESSURE = 7;
const int KFL_BC_TYPE_VELOCITY = 8;
const int KFL_BC_TYPE_NORMAL_VELOCITY = 9;
const int KFL_BC_TYPE_MASS_FLOW = 10;
const int KFL_BC_TYPE_STRESS = 11;
const int KFL_BC_TYPE_NORMAL_STRESS = 12;
const int KFL_BC_TYPE_WALL = 13;

struct KFL_BoundaryCondition {
    KFL_Condition condition; /* type, count, name and the per-variable lists */
    int mask = 0;            /* applicability bits of the type (1, 2, 4 and 16 occur) */

    /* Type 0. */
    KFL_BoundaryCondition();
    /* Empty members, then the assignment from other. */
    KFL_BoundaryCondition(const KFL_BoundaryCondition &other);
    /* See kfl_bc_assign. */
    KFL_BoundaryCondition &operator=(const KFL_BoundaryCondition &other);
};

/* A new record of type 0. */
KFL_BoundaryCondition kfl_bc_init();

/* A new record: empty members, then assigned from other (see kfl_bc_assign). */
KFL_BoundaryCondition kfl_bc_copy(const KFL_BoundaryCondition &other);

/* bc takes other's type (kfl_bc_set_type), then, for each variable of other, its value
 * and, only where other's copy flag of that variable is set, its include flag as 1 or
 * 0.  Name, count, mask, names and units follow from the type.  When other's type lies
 * outside 0 to 13, bc keeps its own type and takes the values of the codes it shares.
 * Returns bc. */
KFL_BoundaryCondition &kfl_bc_assign(KFL_BoundaryCondition &bc,
                                     const KFL_BoundaryCondition &other);

/* Frees every member: no variables, empty name, type, count and mask 0. */
void kfl_bc_destroy(KFL_BoundaryCondition &bc);

/* For a type 0 to 13 sets type, name, count, mask and the variable list from the type
 * table, include flags 1; for any other number keeps all of these.  In both cases every
 * variable gets its name, unit and default value (kfl_variable_type.h) again. */
void kfl_bc_set_type(KFL_BoundaryCondition &bc, int type);

/* The type code. */
int kfl_bc_get_type(const KFL_BoundaryCondition &bc);

/* The number of variables. */
int kfl_bc_get_count(const KFL_BoundaryCondition &bc);

/* A copy of the type's display name. */
std::string kfl_bc_get_name(const KFL_BoundaryCondition &bc);

/* A copy of the variable codes. */
KGL_IntegerVector kfl_bc_get_variables(const KFL_BoundaryCondition &bc);

/* The value of variable code; 0 when the type has no such variable. */
double kfl_bc_get_value(const KFL_BoundaryCondition &bc, int code);

/* Stores the value of variable code; nothing when absent. */
void kfl_bc_set_value(KFL_BoundaryCondition &bc, int code, double value);

/* True when the include flag of code is carried by copies; false when absent. */
bool kfl_bc_get_flag(const KFL_BoundaryCondition &bc, int code);

/* True when the include flag of code is non-zero; false when absent. */
bool kfl_bc_is_included(const KFL_BoundaryCondition &bc, int code);

/* Stores 1 or 0 as the include flag of code; nothing when absent. */
void kfl_bc_set_included(KFL_BoundaryCondition &bc, int code, bool included);

/* The variable name stored for code when the type was set; "empty" when absent. */
std::string kfl_bc_get_variable_name(const KFL_BoundaryCondition &bc, int code);

/* The unit stored for code when the type was set; "empty" when absent. */
std::string kfl_bc_get_unit(const KFL_BoundaryCondition &bc, int code);

/* Gives the six per-variable lists n entries: copy flags 0, include flags 1, codes and
 * values 0, names and units empty.  Type, count, name and mask stay. */
void kfl_bc_resize(KFL_BoundaryCondition &bc, int n);

/* True when bits AND the mask is non-zero. */
bool kfl_bc_has_mask_bits(const KFL_BoundaryCondition &bc, int bits);

/* Writes the block "KCND_BC_TYPE:" + suffix (type, in mode 'w' or 'a'), then, appended,
 * "KCND_BC_values:" + suffix (the values) and "KCND_BC_includ:" + suffix (the include
 * flags) into file.  Always returns 0. */
int kfl_bc_write_block(const KFL_BoundaryCondition &bc, const std::string &suffix,
                       char mode, const std::string &file);

/* Reads the block with that suffix from file: the type straight into the record (kept
 * when missing), kfl_bc_set_type with it, then the values and include flags of the
 * type's count (each list left at its defaults when its keyword is missing).  Always
 * returns 0. */
int kfl_bc_read_block(KFL_BoundaryCondition &bc, const std::string &suffix,
                      const std::string &file);

/* As kfl_bc_read_block, with the offsets of "KCND_BC_TYPE:", "KCND_BC_values:" and
 * "KCND_BC_includ:" + suffix in offsets[0], [1] and [2]: -1 for a keyword known to be
 * absent, 0 for a search from the start, or a position in front of the keyword's first
 * occurrence (see kfl_condition_read_block_type_at).  Reads what kfl_bc_read_block
 * reads.  Always returns 0. */
int kfl_bc_read_block_at(KFL_BoundaryCondition &bc, const std::string &suffix,
                         const std::string &file, const int offsets[3]);

#endif
