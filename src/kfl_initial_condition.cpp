/*
 * kfl_initial_condition.cpp -- the initial-condition type table and the record
 * operations on top of the shared condition part (kfl_condition.cpp).  The display
 * names are the record's own, spelling included.
 */
#include "kfl_initial_condition.h"

#include "kfl_variable_type.h"

/* Indexed by type code; no variable carries its include flag through copies. */
static const KFL_ConditionType kIcTypes[] = {
    {"No Initial Condition", 0, {0, 0, 0, 0}, {0, 0, 0, 0}},
    {"Temperature", 1, {KFL_VARIABLE_TEMPERATURE, 0, 0, 0}, {0, 0, 0, 0}},
    {"Displacement", 3,
     {KFL_VARIABLE_DISPLACEMENT_X, KFL_VARIABLE_DISPLACEMENT_Y, KFL_VARIABLE_DISPLACEMENT_Z, 0},
     {0, 0, 0, 0}},
    {"Displacement &amp; Temperature", 4,
     {KFL_VARIABLE_DISPLACEMENT_X, KFL_VARIABLE_DISPLACEMENT_Y, KFL_VARIABLE_DISPLACEMENT_Z,
      KFL_VARIABLE_TEMPERATURE},
     {0, 0, 0, 0}},
    {"Presure", 1, {KFL_VARIABLE_PRESSURE, 0, 0, 0}, {0, 0, 0, 0}},
    {"Velocity and Presure", 4,
     {KFL_VARIABLE_VELOCITY_X, KFL_VARIABLE_VELOCITY_Y, KFL_VARIABLE_VELOCITY_Z,
      KFL_VARIABLE_PRESSURE},
     {0, 0, 0, 0}},
};

// The row count handed to the shared condition code, which uses it to tell a valid type code from
// one outside the table.
static const int kIcTypeCount = (int)(sizeof(kIcTypes) / sizeof(kIcTypes[0]));
// A new type code without its own row, or a row without a code, stops the build here instead of
// indexing past the table.
static_assert(sizeof(kIcTypes) / sizeof(kIcTypes[0]) == KFL_IC_TYPE_VELOCITY_PRESSURE + 1,
              "one table row per initial-condition type code");

static const char *const kIcPrefix = "KCND_IC_";

KFL_InitialCondition::KFL_InitialCondition()
{
    // The table lookup fills the type, the display name "No Initial Condition" and a count of 0,
    // so a new record has no variables.
    kfl_ic_set_type(*this, KFL_IC_TYPE_NONE);
}

KFL_InitialCondition::KFL_InitialCondition(const KFL_InitialCondition &other)
{
    // Members start default-constructed; the assignment then builds the whole record from other.
    kfl_ic_assign(*this, other);
}

KFL_InitialCondition &KFL_InitialCondition::operator=(const KFL_InitialCondition &other)
{
    return kfl_ic_assign(*this, other);
}

KFL_InitialCondition kfl_ic_init()
{
    return KFL_InitialCondition();
}

KFL_InitialCondition kfl_ic_copy(const KFL_InitialCondition &other)
{
    return KFL_InitialCondition(other);
}

KFL_InitialCondition &kfl_ic_assign(KFL_InitialCondition &ic,
                                    const KFL_InitialCondition &other)
{
    /* Taken first: assigning a record to itself reads the values it had. */
    KFL_Condition source = other.condition;
    // The type is set before the values are taken because every type change puts the values back
    // to their defaults. For example, with other of type 2 and a displacement value of 0.5, ic
    // first gets type 2 with default values and then takes the 0.5. In the opposite order the
    // copied values would be lost.
    kfl_ic_set_type(ic, source.type);
    kfl_condition_take_values(ic.condition, source);
    return ic;
}

void kfl_ic_destroy(KFL_InitialCondition &ic)
{
    // This does not go through the type table, so the record ends up with an empty name and no
    // variables rather than the type-0 row.
    ic.condition = KFL_Condition();
}

void kfl_ic_set_type(KFL_InitialCondition &ic, int type)
{
    // Passing the table and its count lets the shared code keep the current type for a code
    // outside 0 to 5.
    kfl_condition_set_type(ic.condition, kIcTypes, kIcTypeCount, type);
}

int kfl_ic_get_type(const KFL_InitialCondition &ic)
{
    return ic.condition.type;
}

int kfl_ic_get_count(const KFL_InitialCondition &ic)
{
    return ic.condition.count;
}

std::string kfl_ic_get_name(const KFL_InitialCondition &ic)
{
    return ic.condition.name;
}

KGL_IntegerVector kfl_ic_get_variables(const KFL_InitialCondition &ic)
{
    return ic.condition.variables;
}

double kfl_ic_get_value(const KFL_InitialCondition &ic, int code)
{
    return kfl_condition_get_value(ic.condition, code);
}

void kfl_ic_set_value(KFL_InitialCondition &ic, int code, double value)
{
    kfl_condition_set_value(ic.condition, code, value);
}

bool kfl_ic_get_flag(const KFL_InitialCondition &ic, int code)
{
    return kfl_condition_get_flag(ic.condition, code);
}

bool kfl_ic_is_included(const KFL_InitialCondition &ic, int code)
{
    return kfl_condition_is_included(ic.condition, code);
}

void kfl_ic_set_included(KFL_InitialCondition &ic, int code, bool included)
{
    kfl_condition_set_included(ic.condition, code, included);
}

std::string kfl_ic_get_variable_name(const KFL_InitialCondition &ic, int code)
{
    return kfl_condition_get_variable_name(ic.condition, code);
}

std::string kfl_ic_get_unit(const KFL_InitialCondition &ic, int code)
{
    return kfl_condition_get_unit(ic.condition, code);
}

void kfl_ic_resize(KFL_InitialCondition &ic, int n)
{
    kfl_condition_resize(ic.condition, n);
}

int kfl_ic_write_block(const KFL_InitialCondition &ic, const std::string &suffix,
                       char mode, const std::string &file)
{
    // The shared writer's outcome is not passed on, so callers always get 0.
    kfl_condition_write_block(ic.condition, kIcPrefix, suffix, mode, file);
    return 0;
}

int kfl_ic_read_block(KFL_InitialCondition &ic, const std::string &suffix,
                      const std::string &file)
{
    // An offset of 0 makes each of the three keywords be searched from the start of the file.
    static const int kFromStart[3] = {0, 0, 0};
    return kfl_ic_read_block_at(ic, suffix, file, kFromStart);
}

int kfl_ic_read_block_at(KFL_InitialCondition &ic, const std::string &suffix,
                         const std::string &file, const int offsets[3])
{
    kfl_condition_read_block_type_at(ic.condition, kIcPrefix, suffix, file, offsets[0]);
    // Reapplying the type rebuilds the count and the variable list from the table, and the list
    // read depends on that count. When the type keyword is missing, the existing type is
    // reapplied, so its values still return to their defaults.
    kfl_ic_set_type(ic, ic.condition.type);
    // Values and include flags are read after the type is fixed, so each list has the type's count
    // of entries.
    kfl_condition_read_block_lists_at(ic.condition, kIcPrefix, suffix, file, offsets[1],
                                      offsets[2]);
    return 0;
}
