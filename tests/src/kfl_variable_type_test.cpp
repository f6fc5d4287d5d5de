/*
 * kfl_variable_type_test.cpp -- the variable table (name, unit, default of every code,
 * the empty variable outside 0 to 37) and the pair and triple look-ups.
 */
#include <gtest/gtest.h>

#include "kfl_variable_type.h"

namespace {

// One expected row of the table: name, unit and default for a code.
struct VariableCase {
    int code;
    const char *name;
    const char *unit;
    double default_value;
};

} // namespace

// Codes -1, 0, 38 and 1000 all expect the empty variable: an empty name and unit and a default of
// 0. Only 1 to 37 carry a real entry. The names are compared with the spelling the library
// returns.
static const VariableCase kVariableCases[] = {
    {-1, "", "", 0.0},
    {0, "", "", 0.0},
    {1, "Temperature", "K", 273.15},
    {2, "Convection coefficient", "W/(m*m*K)", 100.0},
    {3, "Heat flux in X direction", "W", 1000.0},
    {4, "Heat flux in Y direction", "W", 1000.0},
    {5, "Heat flux in Z direction", "W", 1000.0},
    {6, "Heat flux", "W", 1000.0},
    {7, "Convective Heat flux", "W", 1000.0},
    {8, "Radiative Heat flux", "W", 1000.0},
    {9, "Displacement in X direction", "mm", 0.0},
    {10, "Displacement in Y direction", "mm", 0.0},
    {11, "Displacement in Z direction", "mm", 0.0},
    {12, "Displacement", "mm", 0.0},
    {13, "Force in X direction", "N", 0.0},
    {14, "Force in Y direction", "N", 0.0},
    {15, "Force in Z direction", "N", 0.0},
    {16, "Traction in X direction", "N/(mm*mm)", 0.0},
    {17, "Traction in Y direction", "N/(mm*mm)", 0.0},
    {18, "Traction in Z direction", "N/(mm*mm)", 0.0},
    {19, "Force", "N", 1.0},
    {20, "Velocity in X direction", "m/s", 0.0},
    {21, "Velocity in Y direction", "m/s", 0.0},
    {22, "Velocity in Z direction", "m/s", 0.0},
    {23, "Velocity", "m/s", 1.0},
    {24, "Mass Flow rate in X direction", "kg/s", 0.0},
    {25, "Mass Flow rate in Y direction", "kg/s", 0.0},
    {26, "Mass Flow rate in Z direction", "kg/s", 0.0},
    {27, "Mass Flow rate", "kg/s", 0.0},
    {28, "Particle concentration", "N/A", 1.0},
    {29, "Stress in X direction", "N/(mm*mm)", 0.0},
    {30, "Stress in Y direction", "N/(mm*mm)", 0.0},
    {31, "Stress in Z direction", "N/(mm*mm)", 0.0},
    {32, "Stress in XY plane", "N/(mm*mm)", 0.0},
    {33, "Stress in XZ plane", "N/(mm*mm)", 0.0},
    {34, "Stress in YZ plane", "N/(mm*mm)", 0.0},
    {35, "Stress", "N/(mm*mm)", 1.0},
    {36, "Von Misses Stress", "N/(mm*mm)", 0.0},
    {37, "Pressure", "MPa", 1.0},
    {38, "", "", 0.0},
    {1000, "", "", 0.0},
};

// Name, unit and default are checked for each code, including the codes outside the table.
TEST(KflVariableType, EveryCodeHasItsNameUnitAndDefault)
{
    for (const VariableCase &c : kVariableCases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(c.name, kfl_variable_name(c.code));
        EXPECT_EQ(c.unit, kfl_variable_unit(c.code));
        /* Exact: the defaults are the doubles nearest to the written decimals. */
        EXPECT_EQ(c.default_value, kfl_variable_default_value(c.code));
    }
}

namespace {

// A triple of codes with the name and unit expected for the vector they form.
struct TripleCase {
    const char *name;
    int first, second, third;
    const char *expect_name;
    const char *expect_unit;
};

} // namespace

// Only three codes of one quantity in X, Y, Z order name a vector. Reversed (5, 4, 3), shifted (4,
// 5, 6) or straddling (30, 31, 32) triples, and three empty codes, all fall back to "Vector(3)"
// with unit "unknown". The vector names differ from the single names: "Mass flow rate", and
// "Normal stress" (29 to 31) beside "Shear stress" (32 to 34).
static const TripleCase kTripleCases[] = {
    {"heat flux", 3, 4, 5, "Heat flux", "W"},
    {"displacement", 9, 10, 11, "Displacement", "mm"},
    {"force", 13, 14, 15, "Force", "N"},
    {"traction", 16, 17, 18, "Traction", "N/(mm*mm)"},
    {"velocity", 20, 21, 22, "Velocity", "m/s"},
    {"mass flow", 24, 25, 26, "Mass flow rate", "kg/s"},
    {"normal stress", 29, 30, 31, "Normal stress", "N/(mm*mm)"},
    {"shear stress", 32, 33, 34, "Shear stress", "N/(mm*mm)"},
    {"reversed", 5, 4, 3, "Vector(3)", "unknown"},
    {"shifted", 4, 5, 6, "Vector(3)", "unknown"},
    {"stress across triples", 30, 31, 32, "Vector(3)", "unknown"},
    {"empty codes", 0, 0, 0, "Vector(3)", "unknown"},
};

// Name and unit come from separate calls, so both are checked for each triple.
TEST(KflVariableType, TripleLookupNeedsExactXYZOrder)
{
    for (const TripleCase &c : kTripleCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expect_name, kfl_variable_vector3_name(c.first, c.second, c.third));
        EXPECT_EQ(c.expect_unit, kfl_variable_vector3_unit(c.first, c.second, c.third));
    }
}

namespace {

// A pair of codes with the name and unit expected for the two-component vector they form.
struct PairCase {
    const char *name;
    int first, second;
    const char *expect_name;
    const char *expect_unit;
};

} // namespace

// Two ascending components of one quantity (x and y, x and z, y and z) name it. 4, 4 is expected
// to name heat flux, while 3, 3, 5, 5, a reversed pair, a pair crossing normal and shear stress,
// and codes outside the table fall back to "Vector(2)". Unlike triples, the fallback unit is
// "Vector(2)" as well.
static const PairCase kPairCases[] = {
    {"x and y", 3, 4, "Heat flux", "W"},
    {"x and z", 9, 11, "Displacement", "mm"},
    {"y and z", 14, 15, "Force", "N"},
    {"y twice", 4, 4, "Heat flux", "W"},
    {"x twice", 3, 3, "Vector(2)", "Vector(2)"},
    {"z twice", 5, 5, "Vector(2)", "Vector(2)"},
    {"reversed", 4, 3, "Vector(2)", "Vector(2)"},
    {"mass flow", 24, 25, "Mass flow rate", "kg/s"},
    {"shear stress", 33, 34, "Shear stress", "N/(mm*mm)"},
    {"normal then shear", 31, 32, "Vector(2)", "Vector(2)"},
    {"outside the table", 40, 41, "Vector(2)", "Vector(2)"},
};

// Pairs are looked up like triples, name and unit separately.
TEST(KflVariableType, PairLookupAcceptsTwoComponentsInOrder)
{
    for (const PairCase &c : kPairCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expect_name, kfl_variable_vector2_name(c.first, c.second));
        EXPECT_EQ(c.expect_unit, kfl_variable_vector2_unit(c.first, c.second));
    }
}
