/*
 * kfl_problem_type.cpp -- the per-type tables (allowed condition types, default
 * material properties, time and solver set-up) and the type switch that installs them.
 */
#include "kfl_problem_type.h"

#include "kfl_boundary_condition.h"
#include "kfl_initial_condition.h"
#include "kfl_problem.h"
#include "kgl_iterative.h"

namespace {

// One default material property, passed as name, value and unit to kfl_material_add_property when
// a type is installed.
struct PropertyRow {
    const char *name;
    double value;
    const char *unit;
};

/* Everything a problem type installs.  Lists end at their counts. */
struct ProblemTypeRow {
    // Only the first bc_count entries of bc_codes and bc_names are used, and the two arrays pair
    // up by index. The same holds for ic_count and property_count with their arrays.
    int bc_count;
    int bc_codes[6];
    const char *bc_names[6];
    int ic_count;
    int ic_codes[4];
    const char *ic_names[4];
    int property_count;
    PropertyRow properties[4];
    double tssize;       /* s */
    int nts;
    // This matrix-solver code picks the solver defaults through kfl_default_ninner,
    // kfl_default_nouter and kfl_default_cval. The rows use 1 for types 0 to 2 and 0 for type 3.
    int matrix_solver;
    int nliner;
    bool type_flag;
    bool nonlinear;
};

} /* namespace */

// The row index is the problem type, so the order must match the range check in
// kfl_problem_set_type. Example: type 3 uses solver code 0, which gives ninner 10, nouter 10 and
// cval 1e-6.
static const ProblemTypeRow kProblemTypes[4] = {
    {4, {KFL_BC_TYPE_NONE, KFL_BC_TYPE_TEMPERATURE, KFL_BC_TYPE_CONVECTION, KFL_BC_TYPE_HEAT_FLUX},
     {"No Boundary Condition", "Temperature", "Convection", "Heat Flux"},
     2, {KFL_IC_TYPE_NONE, KFL_IC_TYPE_TEMPERATURE}, {"No Initial Condition", "Temperature"},
     4, {{"Density", 7876.0, "kg/(m*m*m)"}, {"Heat Capacity", 449.0, "J/(kg*K)"},
         {"Thermal Conductivity", 80.2, "W/(m*K)"}, {"Emissivity", 0.8, "N/A"}},
     0.01, 1000, 1, 10, true, false},
    {5,
     {KFL_BC_TYPE_NONE, KFL_BC_TYPE_DISPLACEMENT, KFL_BC_TYPE_FORCE, KFL_BC_TYPE_TRACTION,
      KFL_BC_TYPE_PRESSURE},
     {"No Boundary Condition", "Displacement", "Force", "Traction", "Pressure"},
     4,
     {KFL_IC_TYPE_NONE, KFL_IC_TYPE_DISPLACEMENT, KFL_IC_TYPE_TEMPERATURE,
      KFL_IC_TYPE_DISPLACEMENT_TEMPERATURE},
     {"No Initial Condition", "Displacement", "Temperature", "Displacement & Temperature"},
     4, {{"Density", 7870.0, "kg/(m*m*m)"}, {"Modulus of Elasticity", 211000.0, "MPa"},
         {"Poisson Ratio", 0.29, "N/A"}, {"Thermal Expansion Coefficient", 1.18e-05, "1/K"}},
     0.001, 1000, 1, 100, false, false},
    {3, {KFL_BC_TYPE_NONE, KFL_BC_TYPE_PRESSURE, KFL_BC_TYPE_NORMAL_VELOCITY},
     {"No Boundary Condition", "Pressure", "Inflow, Outflow velocity"},
     2, {KFL_IC_TYPE_NONE, KFL_IC_TYPE_PRESSURE}, {"No Initial Condition", "Pressure"},
     3, {{"Permeability", 1e-09, "m*m"}, {"Viscosity", 0.00089, "Pa*s"},
         {"Density", 7870.0, "kg/(m*m*m)"}},
     3600.0, 100, 1, 100, true, false},
    {6,
     {KFL_BC_TYPE_NONE, KFL_BC_TYPE_PRESSURE, KFL_BC_TYPE_NORMAL_VELOCITY, KFL_BC_TYPE_VELOCITY,
      KFL_BC_TYPE_MASS_FLOW, KFL_BC_TYPE_WALL},
     {"No Boundary Condition", "Pressure", "Normal Velocity", "Velocity", "Mass-Flow", "Wall"},
     2, {KFL_IC_TYPE_NONE, KFL_IC_TYPE_VELOCITY_PRESSURE},
     {"No Initial Condition", "Velocity and Pressure"},
     2, {{"Density", 997.78, "kg/(m*m*m)"}, {"Dynamic Viscosity", 0.0009772, "kg/(m*s)"}},
     0.001, 1000, 0, 100, true, true},
};

/* A list of n codes, and one of their n names. */
static void set_code_list(KGL_IntegerVector &codes, KGL_StringVector &names, int n,
                          const int *code_row, const char *const *name_row)
{
    // Both vectors are replaced at size n, so a type with fewer codes does not keep entries left
    // over from an earlier type. n must not exceed the row's array lengths.
    codes = KGL_IntegerVector(n);
    names = KGL_StringVector(n);
    for (int i = 0; i < n; i++) {
        codes[i] = code_row[i];
        names[i] = name_row[i];
    }
}

/* The default material of the type, then every group's material := it. */
static void install_materials(KFL_Problem &problem, const ProblemTypeRow &row)
{
    // Properties are added to the problem's own material. kfl_problem_set_type empties it first,
    // so repeated calls do not pile up properties.
    KFL_Material &material = problem.material;
    material.name = "User defined";
    material.comment = "User defined material";
    for (int i = 0; i < row.property_count; i++)
        kfl_material_add_property(material, row.properties[i].name, row.properties[i].value,
                                  row.properties[i].unit);
    // Files and names pair up by index. Index 1 pairs "u1.kmat" with the user-defined material
    // installed above.
    problem.material_files = KGL_StringVector(2);
    problem.material_files[0] = "nomat.kmat";
    problem.material_files[1] = "u1.kmat";
    problem.material_names = KGL_StringVector(2);
    problem.material_names[0] = "No Material";
    problem.material_names[1] = material.name;
    // Points, lines, faces and bodies all receive the default material, one assignment per group
    // up to each kind's count.
    KFL_ProblemGroups *kinds[4] = {&problem.point, &problem.line, &problem.face, &problem.body};
    for (KFL_ProblemGroups *groups : kinds)
        for (int i = 0; i < groups->count; i++)
            kfl_material_assign(groups->material[i], material);
}

/* Time and solver set-up of the type. */
static void install_time_and_solver(KFL_Problem &problem, const ProblemTypeRow &row)
{
    problem.tssize = row.tssize;
    problem.type_flag = row.type_flag;
    // Time stepping and restart are reset on every type change, whatever the previous problem
    // held.
    problem.time_solver = false;
    problem.nts = row.nts;
    problem.start_time = 0.0;
    problem.restart = false;
    problem.restart_file.clear();
    problem.wfreq = 1;
    problem.ofreq_solver = 10;
    problem.matrix_solver = row.matrix_solver;
    // The inner and outer counts and the tolerance come from the row's solver code. For example,
    // code 1 gives ninner 0, nouter 100 and cval 1e-6.
    problem.ninner = kfl_default_ninner(row.matrix_solver);
    problem.nouter = kfl_default_nouter(row.matrix_solver);
    problem.nliner = row.nliner;
    problem.cval = kfl_default_cval(row.matrix_solver);
    problem.log_write = true;
}

void kfl_problem_set_type(KFL_Problem &problem, int type)
{
    // The material is emptied before the range check, so an out-of-range type still leaves the
    // default material empty.
    kfl_material_clear(problem.material);
    if (type < 0 || type > 3)
        return;
    const ProblemTypeRow &row = kProblemTypes[type];
    problem.nonlinear = row.nonlinear;
    set_code_list(problem.bc_type_codes, problem.bc_type_names, row.bc_count, row.bc_codes,
                  row.bc_names);
    set_code_list(problem.ic_type_codes, problem.ic_type_names, row.ic_count, row.ic_codes,
                  row.ic_names);
    install_materials(problem, row);
    install_time_and_solver(problem, row);
    /* Type and name come from the record's own lists of type codes and names. */
    problem.type = type < problem.type_codes.count ? problem.type_codes[type] : type;
    if (type < problem.type_names.count)
        problem.name = problem.type_names[type];
}

int kfl_default_ninner(int code)
{
    // Only code 0 has inner iterations; codes 1, 2 and any unknown code give 0.
    return code == 0 ? 10 : 0;
}

int kfl_default_nouter(int code)
{
    // For example, code 0 gives 10, code 1 gives 100, and code 2 gives 0.
    if (code == 0)
        return 10;
    return code == 1 ? 100 : 0;
}

double kfl_default_cval(int code)
{
    return code == 0 || code == 1 ? 1e-6 : 0.0;
}

int kfl_default_ofreq_solver(int code)
{
    // Only code 2 turns solver output off; every other code, unknown ones included, gives 10.
    return code == 2 ? 0 : 10;
}

std::string kfl_matrix_solver_name(int code)
{
    /* The numerical library's method ids of GMRES, conjugate gradient and LU. */
    static const int kMethodIds[3] = {9, 5, 0};
    // The range check keeps the index inside kMethodIds, whose three entries map codes 0, 1 and 2
    // in order.
    if (code < 0 || code > 2)
        return "Unknown";
    return kgl_iterative_solver_method_name(kMethodIds[code]);
}
