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
