/*
 * kfl_boundary_condition.cpp -- the boundary-condition type table with its masks, and
 * the record operations on top of the shared condition part (kfl_condition.cpp).
 */
#include "kfl_boundary_condition.h"

#include "kfl_variable_type.h"

/* Indexed by type code. */
static const KFL_ConditionType kBcTypes[] = {
    {"No Boundary Condition", 0, {0, 0, 0, 0}, {0, 0, 0, 0}},
    {"Temperature", 1, {KFL_VARIABLE_TEMPERATURE, 0, 0, 0}, {0, 0, 0, 0}},
    {"Convection", 2, {KFL_VARIABLE_CONVECTION_COEFFICIENT, KFL_VARIABLE_TEMPERATURE, 0, 0},
     {0, 0, 0, 0}},
    {"Heat Flux", 1, {KFL_VARIABLE_HEAT_FLUX, 0, 0, 0}, {0, 0, 0, 0}},
    {"Displacement", 3,
     {KFL_VARIABLE_DISPLACEMENT_X, KFL_VARIABLE_DISPLACEMENT_Y, KFL_VARIABLE_DISPLACEMENT_Z, 0},
     {1, 1, 1, 0}},
    {"Force", 3, {KFL_VARIABLE_FORCE_X, KFL_VARIABLE_FORCE_Y, KFL_VARIABLE_FORCE_Z, 0},
     {0, 0, 0, 0}},
    {"Traction", 3,
     {KFL_VARIABLE_TRACTION_X, KFL_VARIABLE_TRACTION_Y, KFL_VARIABLE_TRACTION_Z, 0},
     {0, 0, 0, 0}},
    {"Pressure", 1, {KFL_VARIABLE_PRESSURE, 0, 0, 0}, {0, 0, 0, 0}},
    {"Velocity", 4,
     {KFL_VARIABLE_VELOCITY_X, KFL_VARIABLE_VELOCITY_Y, KFL_VARIABLE_VELOCITY_Z,
      KFL_VARIABLE_PRESSURE},
     {0, 0, 0, 1}},
    {"Normal Velocity (Inflow/Outflow)", 2, {KFL_VARIABLE_VELOCITY, KFL_VARIABLE_PRESSURE, 0, 0},
     {0, 1, 0, 0}},
    {"Mass-Flow (Inflow/Outflow)", 2, {KFL_VARIABLE_MASS_FLOW, KFL_VARIABLE_PRESSURE, 0, 0},
     {0, 1, 0, 0}},
    {"Stress", 3, {KFL_VARIABLE_STRESS_X, KFL_VARIABLE_STRESS_Y, KFL_VARIABLE_STRESS_Z, 0},
     {0, 0, 0, 0}},
    {"Normal Stress", 1, {KFL_VARIABLE_STRESS, 0, 0, 0}, {0, 0, 0, 0}},
    {"Wall", 1, {KFL_VARIABLE_PRESSURE, 0, 0, 0}, {1, 0, 0, 0}},
};

// The count comes from the table, and the assertion ties it to KFL_BC_TYPE_WALL + 1, which is 14.
// A row added without a type code, or a code without a row, stops the build, and kBcMasks is sized
// by the same count.
static const int kBcTypeCount = (int)(sizeof(kBcTypes) / sizeof(kBcTypes[0]));
static_assert(sizeof(kBcTypes) / sizeof(kBcTypes[0]) == KFL_BC_TYPE_WALL + 1,
              "one table row per boundary-condition type code");

/* Applicability mask per type code. */
static const int kBcMasks[kBcTypeCount] = {23, 23, 7, 23, 23, 23, 6, 23, 23, 4, 5, 23, 4, 23};

// Block keywords are this prefix, then TYPE:, values: or includ:, then the caller's suffix.
static const char *const kBcPrefix = "KCND_BC_";

KFL_BoundaryCondition::KFL_BoundaryCondition()
{
    // Going through kfl_bc_set_type gives a new record its name, count, variables and mask from
    // table row 0, so the mask is kBcMasks[0], which is 23.
    kfl_bc_set_type(*this, KFL_BC_TYPE_NONE);
}

KFL_BoundaryCondition::KFL_BoundaryCondition(const KFL_BoundaryCondition &other)
{
    // The members start empty with mask 0, so the copy follows the same rules as operator= and is
    // not made member by member.
    kfl_bc_assign(*this, other);
}

KFL_BoundaryCondition &KFL_BoundaryCondition::operator=(const KFL_BoundaryCondition &other)
{
    return kfl_bc_assign(*this, other);
}

KFL_BoundaryCondition kfl_bc_init()
{
    return KFL_BoundaryCondition();
}

KFL_BoundaryCondition kfl_bc_copy(const KFL_BoundaryCondition &other)
{
    return KFL_BoundaryCondition(other);
}

KFL_BoundaryCondition &kfl_bc_assign(KFL_BoundaryCondition &bc,
                                     const KFL_BoundaryCondition &other)
{
    /* The source is taken first, so that assigning a record to itself still reads its
     * values from before the type change. */
    KFL_Condition source = other.condition;
    // Setting the type puts every value back to its default, so the values are taken afterwards.
    // From a Convection source with coefficient 10 and temperature 300, bc becomes type 2 with
    // defaults and then takes 10 and 300.
    kfl_bc_set_type(bc, source.type);
    kfl_condition_take_values(bc.condition, source);
    return bc;
}

void kfl_bc_destroy(KFL_BoundaryCondition &bc)
{
    // A default condition replaces the type, name and lists; mask lives outside the condition, so
    // it is cleared separately.
    bc.condition = KFL_Condition();
    bc.mask = 0;
}

void kfl_bc_set_type(KFL_BoundaryCondition &bc, int type)
{
    // The mask follows only a type the table knows: type 9 gives kBcMasks[9], which is 4. Type 14
    // or -1 makes kfl_condition_set_type return false, and the old mask stays with the old type.
    if (kfl_condition_set_type(bc.condition, kBcTypes, kBcTypeCount, type))
        bc.mask = kBcMasks[type];
}

int kfl_bc_get_type(const KFL_BoundaryCondition &bc)
{
    return bc.condition.type;
}

int kfl_bc_get_count(const KFL_BoundaryCondition &bc)
{
    return bc.condition.count;
}

std::string kfl_bc_get_name(const KFL_BoundaryCondition &bc)
{
    return bc.condition.name;
}

KGL_IntegerVector kfl_bc_get_variables(const KFL_BoundaryCondition &bc)
{
    return bc.condition.variables;
}

double kfl_bc_get_value(const KFL_BoundaryCondition &bc, int code)
{
    return kfl_condition_get_value(bc.condition, code);
}

void kfl_bc_set_value(KFL_BoundaryCondition &bc, int code, double value)
{
    kfl_condition_set_value(bc.condition, code, value);
}

bool kfl_bc_get_flag(const KFL_BoundaryCondition &bc, int code)
{
    return kfl_condition_get_flag(bc.condition, code);
}

bool kfl_bc_is_included(const KFL_BoundaryCondition &bc, int code)
{
    return kfl_condition_is_included(bc.condition, code);
}

void kfl_bc_set_included(KFL_BoundaryCondition &bc, int code, bool included)
{
    kfl_condition_set_included(bc.condition, code, included);
}

std::string kfl_bc_get_variable_name(const KFL_BoundaryCondition &bc, int code)
{
    return kfl_condition_get_variable_name(bc.condition, code);
}

std::string kfl_bc_get_unit(const KFL_BoundaryCondition &bc, int code)
{
    return kfl_condition_get_unit(bc.condition, code);
}

void kfl_bc_resize(KFL_BoundaryCondition &bc, int n)
{
    kfl_condition_resize(bc.condition, n);
}

bool kfl_bc_has_mask_bits(const KFL_BoundaryCondition &bc, int bits)
{
    // Any shared bit is enough: mask 23 is 16 + 4 + 2 + 1, so bits 8 gives false and bits 6 gives
    // true.
    return (bits & bc.mask) != 0;
}

int kfl_bc_write_block(const KFL_BoundaryCondition &bc, const std::string &suffix,
                       char mode, const std::string &file)
{
    // The condition writer reports nothing back, so 0 is returned whatever happened to the file.
    kfl_condition_write_block(bc.condition, kBcPrefix, suffix, mode, file);
    return 0;
}

int kfl_bc_read_block(KFL_BoundaryCondition &bc, const std::string &suffix,
                      const std::string &file)
{
    // With all three offsets 0, every keyword is searched from the start of file.
    static const int kFromStart[3] = {0, 0, 0};
    return kfl_bc_read_block_at(bc, suffix, file, kFromStart);
}

int kfl_bc_read_block_at(KFL_BoundaryCondition &bc, const std::string &suffix,
                         const std::string &file, const int offsets[3])
{
    // The type is read and applied before the lists. kfl_bc_set_type fixes count, which sets how
    // many values and include flags are read, and it resets the values to defaults, so lists read
    // first would be lost.
    kfl_condition_read_block_type_at(bc.condition, kBcPrefix, suffix, file, offsets[0]);
    kfl_bc_set_type(bc, bc.condition.type);
    kfl_condition_read_block_lists_at(bc.condition, kBcPrefix, suffix, file, offsets[1],
                                      offsets[2]);
    return 0;
}
