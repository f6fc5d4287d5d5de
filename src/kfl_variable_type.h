/*
 * kfl_variable_type.h -- the physical-variable codes (KFL_VariableType, 0 to 37) with
 * their display names, unit texts and default values, and the look-ups on the X, Y, Z
 * component triples.  Files store the codes, never the names, so the numbering is part
 * of every file that carries variables.  Code 0 and every code outside 0 to 37 are the
 * empty variable: empty name, empty unit, default 0.  Pure functions on constant data.
 */
#ifndef KFL_VARIABLE_TYPE_H
#define KFL_VARIABLE_TYPE_H

#include <string>

/* A physical-variable code, 0 to 37. */
typedef int KFL_VariableType;

/* The codes by name, in table order; code 0 is the empty variable.  The values are
 * stored in files and must not change. */
const KFL_VariableType KFL_VARIABLE_NONE                   = 0;
const KFL_VariableType KFL_VARIABLE_TEMPERATURE            = 1;
const KFL_VariableType KFL_VARIABLE_CONVECTION_COEFFICIENT = 2;
const KFL_VariableType KFL_VARIABLE_HEAT_FLUX_X            = 3;
const KFL_VariableType KFL_VARIABLE_HEAT_FLUX_Y            = 4;
const KFL_VariableType KFL_VARIABLE_HEAT_FLUX_Z            = 5;
const KFL_VariableType KFL_VARIABLE_HEAT_FLUX              = 6;
const KFL_VariableType KFL_VARIABLE_CONVECTIVE_HEAT_FLUX   = 7;
const KFL_VariableType KFL_VARIABLE_RADIATIVE_HEAT_FLUX    = 8;
const KFL_VariableType KFL_VARIABLE_DISPLACEMENT_X         = 9;
const KFL_VariableType KFL_VARIABLE_DISPLACEMENT_Y         = 10;
const KFL_VariableType KFL_VARIABLE_DISPLACEMENT_Z         = 11;
const KFL_VariableType KFL_VARIABLE_DISPLACEMENT           = 12;
const KFL_VariableType KFL_VARIABLE_FORCE_X                = 13;
const KFL_VariableType KFL_VARIABLE_FORCE_Y                = 14;
const KFL_VariableType KFL_VARIABLE_FORCE_Z                = 15;
const KFL_VariableType KFL_VARIABLE_TRACTION_X             = 16;
const KFL_VariableType KFL_VARIABLE_TRACTION_Y             = 17;
const KFL_VariableType KFL_VARIABLE_TRACTION_Z             = 18;
const KFL_VariableType KFL_VARIABLE_FORCE                  = 19;
const KFL_VariableType KFL_VARIABLE_VELOCITY_X             = 20;
const KFL_VariableType KFL_VARIABLE_VELOCITY_Y             = 21;
const KFL_VariableType KFL_VARIABLE_VELOCITY_Z             = 22;
const KFL_VariableType KFL_VARIABLE_VELOCITY               = 23;
const KFL_VariableType KFL_VARIABLE_MASS_FLOW_X            = 24;
const KFL_VariableType KFL_VARIABLE_MASS_FLOW_Y            = 25;
const KFL_VariableType KFL_VARIABLE_MASS_FLOW_Z            = 26;
const KFL_VariableType KFL_VARIABLE_MASS_FLOW              = 27;
const KFL_VariableType KFL_VARIABLE_PARTICLE_CONCENTRATION = 28;
const KFL_VariableType KFL_VARIABLE_STRESS_X               = 29;
const KFL_VariableType KFL_VARIABLE_STRESS_Y               = 30;
const KFL_VariableType KFL_VARIABLE_STRESS_Z               = 31;
const KFL_VariableType KFL_VARIABLE_STRESS_XY              = 32;
const KFL_VariableType KFL_VARIABLE_STRESS_XZ              = 33;
const KFL_VariableType KFL_VARIABLE_STRESS_YZ              = 34;
const KFL_VariableType KFL_VARIABLE_STRESS                 = 35;
const KFL_VariableType KFL_VARIABLE_VON_MISES_STRESS       = 36;
const KFL_VariableType KFL_VARIABLE_PRESSURE               = 37;

/* The display name of the code ("Temperature" for 1, ...); empty for code 0 and for
 * any code outside 0 to 37. */
std::string kfl_variable_name(int code);

/* The unit text of the code ("K" for 1, "W/(m*m*K)" for 2, ...); empty for code 0 and
 * for any code outside 0 to 37. */
std::string kfl_variable_unit(int code);

/* The default value of the code: 273.15 for 1, 100 for 2, 1000 for 3 to 8, 1 for 19,
 * 23, 28, 35 and 37, 0 for every other code, also outside 0 to 37. */
double kfl_variable_default_value(int code);

/* The common name of a component triple given as (X, Y, Z) codes in this order, such
 * as "Heat flux" for (3, 4, 5); "Vector(3)" for any other three codes. */
std::string kfl_variable_vector3_name(int first, int second, int third);

/* The common unit of a component triple under the test of kfl_variable_vector3_name;
 * "unknown" for any other three codes. */
std::string kfl_variable_vector3_unit(int first, int second, int third);

/* The common name of the triple that a pair of its codes belongs to: with x the
 * triple's X code, first is x or x+1 and second is x+1 or x+2.  "Vector(2)" for any
 * other pair. */
std::string kfl_variable_vector2_name(int first, int second);

/* The common unit of the triple under the pair test of kfl_variable_vector2_name;
 * "Vector(2)" for any other pair. */
std::string kfl_variable_vector2_unit(int first, int second);

#endif
