/*
 * kfl_variable_type.cpp -- the variable table and the component-triple look-ups.
 * One row per code keeps name, unit and default value side by side; the default rule
 * is the table's third column.
 */
#include "kfl_variable_type.h"

/* Number of variable codes, 0 to 37. */
static const int kVariableCount = KFL_VARIABLE_PRESSURE + 1;

namespace {

struct VariableRow {
    const char *name;
    const char *unit;
    double default_value;
};

struct TripleRow {
    int first; /* the X code; Y and Z follow it */
    const char *name;
    const char *unit;
};

} /* namespace */

/* Indexed by code; row 0 is the empty variable. */
static const VariableRow kVariables[kVariableCount] = {
    {"", "", 0.0},
    {"Temperature", "K", 273.15},
    {"Convection coefficient", "W/(m*m*K)", 100.0},
    {"Heat flux in X direction", "W", 1000.0},
    {"Heat flux in Y direction", "W", 1000.0},
    {"Heat flux in Z direction", "W", 1000.0},
    {"Heat flux", "W", 1000.0},
    {"Convective Heat flux", "W", 1000.0},
    {"Radiative Heat flux", "W", 1000.0},
    {"Displacement in X direction", "mm", 0.0},
    {"Displacement in Y direction", "mm", 0.0},
    {"Displacement in Z direction", "mm", 0.0},
    {"Displacement", "mm", 0.0},
    {"Force in X direction", "N", 0.0},
    {"Force in Y direction", "N", 0.0},
    {"Force in Z direction", "N", 0.0},
    {"Traction in X direction", "N/(mm*mm)", 0.0},
    {"Traction in Y direction", "N/(mm*mm)", 0.0},
    {"Traction in Z direction", "N/(mm*mm)", 0.0},
    {"Force", "N", 1.0},
    {"Velocity in X direction", "m/s", 0.0},
    {"Velocity in Y direction", "m/s", 0.0},
    {"Velocity in Z direction", "m/s", 0.0},
    {"Velocity", "m/s", 1.0},
    {"Mass Flow rate in X direction", "kg/s", 0.0},
    {"Mass Flow rate in Y direction", "kg/s", 0.0},
    {"Mass Flow rate in Z direction", "kg/s", 0.0},
    {"Mass Flow rate", "kg/s", 0.0},
    {"Particle concentration", "N/A", 1.0},
    {"Stress in X direction", "N/(mm*mm)", 0.0},
    {"Stress in Y direction", "N/(mm*mm)", 0.0},
    {"Stress in Z direction", "N/(mm*mm)", 0.0},
    {"Stress in XY plane", "N/(mm*mm)", 0.0},
    {"Stress in XZ plane", "N/(mm*mm)", 0.0},
    {"Stress in YZ plane", "N/(mm*mm)", 0.0},
    {"Stress", "N/(mm*mm)", 1.0},
    {"Von Misses Stress", "N/(mm*mm)", 0.0},
    {"Pressure", "MPa", 1.0},
};

static const TripleRow kTriples[] = {
    {KFL_VARIABLE_HEAT_FLUX_X, "Heat flux", "W"},
    {KFL_VARIABLE_DISPLACEMENT_X, "Displacement", "mm"},
    {KFL_VARIABLE_FORCE_X, "Force", "N"},
    {KFL_VARIABLE_TRACTION_X, "Traction", "N/(mm*mm)"},
    {KFL_VARIABLE_VELOCITY_X, "Velocity", "m/s"},
    {KFL_VARIABLE_MASS_FLOW_X, "Mass flow rate", "kg/s"},
    {KFL_VARIABLE_STRESS_X, "Normal stress", "N/(mm*mm)"},
    {KFL_VARIABLE_STRESS_XY, "Shear stress", "N/(mm*mm)"},
};

static const int kTripleCount = (int)(sizeof(kTriples) / sizeof(kTriples[0]));

/* The table row of a code; codes outside the table read as the empty variable. */
static const VariableRow &variable_row(int code)
{
    if (code < 0 || code >= kVariableCount)
        return kVariables[0];
    return kVariables[code];
}

/* The triple whose X, Y, Z codes are exactly (first, second, third); null otherwise. */
static const TripleRow *find_triple(int first, int second, int third)
{
    for (int i = 0; i < kTripleCount; i++) {
        int x = kTriples[i].first;
        if (first == x && second == x + 1 && third == x + 2)
            return &kTriples[i];
    }
    return nullptr;
}

/* The triple that accepts (first, second) by the pair rule; null otherwise.  The
 * triples do not overlap, so at most one accepts. */
static const TripleRow *find_pair(int first, int second)
{
    for (int i = 0; i < kTripleCount; i++) {
        int x = kTriples[i].first;
        if ((first == x || first == x + 1) && (second == x + 1 || second == x + 2))
            return &kTriples[i];
    }
    return nullptr;
}

std::string kfl_variable_name(int code)
{
    return variable_row(code).name;
}

std::string kfl_variable_unit(int code)
{
    return variable_row(code).unit;
}

double kfl_variable_default_value(int code)
{
    return variable_row(code).default_value;
}

std::string kfl_variable_vector3_name(int first, int second, int third)
{
    const TripleRow *t = find_triple(first, second, third);
    return t ? t->name : "Vector(3)";
}

std::string kfl_variable_vector3_unit(int first, int second, int third)
{
    const TripleRow *t = find_triple(first, second, third);
    return t ? t->unit : "unknown";
}

std::string kfl_variable_vector2_name(int first, int second)
{
    const TripleRow *t = find_pair(first, second);
    return t ? t->name : "Vector(2)";
}

std::string kfl_variable_vector2_unit(int first, int second)
{
    const TripleRow *t = find_pair(first, second);
    return t ? t->unit : "Vector(2)";
}
