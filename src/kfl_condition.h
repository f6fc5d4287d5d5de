/*
 * kfl_condition.h -- the part that boundary and initial conditions share: a type code
 * that fixes a list of physical variables (codes of kfl_variable_type.h) and one value,
 * include flag and copy flag per variable, addressed by variable code.  The records
 * themselves are KFL_BoundaryCondition (kfl_boundary_condition.h) and
 * KFL_InitialCondition (kfl_initial_condition.h); each brings its own table of types.
 * Look-ups search the variable list from the first entry and take the first match; a
 * code that is not in the list is absent and answers 0, false or "empty".
 */
#ifndef KFL_CONDITION_H
#define KFL_CONDITION_H

#include <string>

#include "kgl_vector.h"

/* Most variables that one condition type lists. */
const int KFL_CONDITION_MAX_VARIABLES = 4;

/* One row of a condition type table. */
struct KFL_ConditionType {
    const char *name;                             /* display name of the type */
    int count;                                    /* number of variables */
    int variables[KFL_CONDITION_MAX_VARIABLES];   /* variable codes, in list order */
    int flags[KFL_CONDITION_MAX_VARIABLES];       /* 1: include flag carried by copies */
};

/* The shared state of a condition.  After a type change to a type of the table the six
 * per-variable lists hold count entries, entry i belonging to variables[i]. */
struct KFL_Condition {
    int type = 0;                 /* type code; may hold a code outside the table */
    int count = 0;                /* number of variables of the type */
    std::string name;             /* display name of the type */
    KGL_IntegerVector flags;      /* 1: the include flag is carried by copy/assignment */
    KGL_IntegerVector include;    /* include flag per variable, 1 after a type change */
    KGL_IntegerVector variables;  /* variable codes */
    KGL_StringVector names;       /* variable names, stored when the type was set */
    KGL_StringVector units;       /* variable units, stored when the type was set */
    KGL_Vector values;            /* one value per variable */
};

/* Sets the type from table (table_count rows, indexed by type code).  For a type of
 * the table: type, name, count and the variable list are taken from the row, flags
 * from the row, include flags 1.  For any other type nothing of that changes.  In both
 * cases every variable then gets its name, unit and default value again.  Returns true
 * when the type was found in the table. */
bool kfl_condition_set_type(KFL_Condition &c, const KFL_ConditionType *table,
                            int table_count, int type);

/* The position of code in the variable list, or -1 when it is absent. */
int kfl_condition_find(const KFL_Condition &c, int code);

/* The value of code; 0 when absent. */
double kfl_condition_get_value(const KFL_Condition &c, int code);

/* Stores value for code; nothing when absent. */
void kfl_condition_set_value(KFL_Condition &c, int code, double value);

/* True when the copy flag of code is non-zero; false when absent. */
bool kfl_condition_get_flag(const KFL_Condition &c, int code);

/* True when the include flag of code is non-zero; false when absent. */
bool kfl_condition_is_included(const KFL_Condition &c, int code);

/* Stores 1 or 0 as the include flag of code; nothing when absent. */
void kfl_condition_set_included(KFL_Condition &c, int code, bool included);

/* The stored variable name of code; "empty" when absent. */
std::string kfl_condition_get_variable_name(const KFL_Condition &c, int code);

/* The stored unit of code; "empty" when absent. */
std::string kfl_condition_get_unit(const KFL_Condition &c, int code);

/* Gives the six per-variable lists n entries: copy flags 0, include flags 1, variable
 * codes and values 0, names and units empty.  type, count and name stay. */
void kfl_condition_resize(KFL_Condition &c, int n);

/* The second half of an assignment, after the target's type was set from the source's:
 * for each variable of source, in order, its value is stored at the same code here,
 * and its include flag (as 1 or 0) too when its copy flag is set.  Codes absent here
 * are skipped.  source must not be c itself: callers pass a copy taken before the
 * type change. */
void kfl_condition_take_values(KFL_Condition &c, const KFL_Condition &source);

/* Writes the three block lines prefix + "TYPE:" + suffix (the type, in mode), prefix +
 * "values:" + suffix (the values) and prefix + "includ:" + suffix (the include flags),
 * the last two appended.  The codes of the keyword writers are not examined. */
void kfl_condition_write_block(const KFL_Condition &c, const std::string &prefix,
                               const std::string &suffix, char mode,
                               const std::string &file);

/* Reads the integer after prefix + "TYPE:" + suffix straight into type; kept when the
 * file cannot be read or the keyword is missing. */
void kfl_condition_read_block_type(KFL_Condition &c, const std::string &prefix,
                                   const std::string &suffix, const std::string &file);

/* Reads count values after prefix + "values:" + suffix and count include flags after
 * prefix + "includ:" + suffix; a missing keyword leaves its list as it was.  Include
 * flags are stored as read. */
void kfl_condition_read_block_lists(KFL_Condition &c, const std::string &prefix,
                                    const std::string &suffix, const std::string &file);

/* As the two readers above, each keyword searched from its own offset instead of the
 * start of the file.  An offset is -1 for a keyword known to be absent from the file
 * (nothing is read), 0 for a search from the start, or otherwise a stream position in
 * front of the keyword's first occurrence that does not split a word (such as the end
 * of the word before it); each of these reads exactly what a search from the start
 * reads, and a caller that found the positions of many keywords in one pass reads
 * every block without scanning the file again. */
void kfl_condition_read_block_type_at(KFL_Condition &c, const std::string &prefix,
                                      const std::string &suffix, const std::string &file,
                                      int type_offset);
void kfl_condition_read_block_lists_at(KFL_Condition &c, const std::string &prefix,
                                       const std::string &suffix, const std::string &file,
                                       int values_offset, int include_offset);

#endif
