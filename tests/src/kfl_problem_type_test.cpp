/*
 * kfl_problem_type_test.cpp -- the defaults that each problem type installs (allowed
 * condition types, default material, material lists, time and solver set-up), what a
 * type change leaves alone, an unknown type, and the solver defaults by solver code.
 */
#include <gtest/gtest.h>

#include <string>

#include "kfl_problem.h"
#include "kfl_problem_type.h"

/* "a,b,c" from a list of codes. */
static std::string join_codes(const KGL_IntegerVector &codes)
{
    std::string text;
    // Each entry after the first gets a leading comma: codes 0, 4, 5 join to "0,4,5".
    for (int i = 0; i < codes.count; i++)
        text += (i ? "," : "") + std::to_string(codes[i]);
    return text;
}

/* "a|b|c" from a list of texts. */
static std::string join_texts(const KGL_StringVector &texts)
{
    std::string text;
    // Same scheme with "|", so names that contain commas, like "Inflow, Outflow velocity", stay
    // apart.
    for (int i = 0; i < texts.count; i++)
        text += (i ? "|" : "") + texts[i];
    return text;
}

/* "name=value unit;..." from the properties of a material; ten significant digits
 * tell the written decimals apart. */
static std::string join_properties(const KFL_Material &m)
{
    std::string text;
    for (int i = 0; i < kfl_material_get_count(m); i++) {
        char value[32];
        // "%.10g" prints the table's decimals as written: 7876 stays "7876" and 1.18e-05 stays
        // "1.18e-05", so the expected strings can be matched literally.
        snprintf(value, sizeof value, "%.10g", kfl_material_get_value(m, i));
        text += kfl_material_get_property_name(m, i) + "=" + value + " " +
                kfl_material_get_unit(m, i) + ";";
    }
    return text;
}

namespace {

// Expected defaults of one problem type; the list fields hold texts in the forms that join_codes,
// join_texts and join_properties build.
struct TypeCase {
    int type;
    const char *name;
    bool type_flag;
    bool nonlinear;
    double tssize;
    int nts;
    int matrix_solver;
    int ninner;
    int nouter;
    int nliner;
    const char *bc_codes;
    const char *bc_names;
    const char *ic_codes;
    const char *ic_names;
    const char *properties;
};

} // namespace

// One row each for types 0 to 3; the initial condition codes of type 1, "0,2,1,3", are expected in
// that order, not sorted.
static const TypeCase kTypeCases[] = {
    {0, "Heat Transfer", true, false, 0.01, 1000, 1, 0, 100, 10, "0,1,2,3",
     "No Boundary Condition|Temperature|Convection|Heat Flux", "0,1",
     "No Initial Condition|Temperature",
     "Density=7876 kg/(m*m*m);Heat Capacity=449 J/(kg*K);"
     "Thermal Conductivity=80.2 W/(m*K);Emissivity=0.8 N/A;"},
    {1, "Stress Strain", false, false, 0.001, 1000, 1, 0, 100, 100, "0,4,5,6,7",
     "No Boundary Condition|Displacement|Force|Traction|Pressure", "0,2,1,3",
     "No Initial Condition|Displacement|Temperature|Displacement & Temperature",
     "Density=7870 kg/(m*m*m);Modulus of Elasticity=211000 MPa;"
     "Poisson Ratio=0.29 N/A;"
     "Thermal Expansion Coefficient=1.18e-05 1/K;"},
    {2, "Flow through porous media", true, false, 3600.0, 100, 1, 0, 100, 100, "0,7,9",
     "No Boundary Condition|Pressure|Inflow, Outflow velocity", "0,4",
     "No Initial Condition|Pressure",
     "Permeability=1e-09 m*m;Viscosity=0.00089 Pa*s;"
     "Density=7870 kg/(m*m*m);"},
    {3, "Incompressible Flow", true, true, 0.001, 1000, 0, 10, 10, 100, "0,7,9,8,10,13",
     "No Boundary Condition|Pressure|Normal Velocity|Velocity|Mass-Flow|Wall", "0,5",
     "No Initial Condition|Velocity and Pressure",
     "Density=997.78 kg/(m*m*m);Dynamic Viscosity=0.0009772 kg/(m*s);"},
};

TEST(KflProblemType, EachTypeInstallsItsDefaults)
{
    for (const TypeCase &c : kTypeCases) {
        SCOPED_TRACE(c.name);
        KFL_Problem p;
        /* Settings made before the change are all overwritten by it. */
        kfl_problem_set_type(p, 3 - c.type);
        kfl_problem_set_name(p, "mine");
        kfl_problem_set_transient(p, true);
        kfl_problem_set_start_time(p, 5.0);
        kfl_problem_set_restart(p, true);
        kfl_problem_set_restart_file(p, "r.kres");
        kfl_problem_set_wfreq(p, 7);
        kfl_problem_set_ofreq_solver(p, 3);
        kfl_problem_set_log_write(p, false);
        kfl_problem_set_cval(p, 0.5);
        // The vendor is the one default material field set before the change that is expected to
        // survive it.
        kfl_material_set_vendor(p.material, "ACME");
        kfl_problem_set_type(p, c.type);

        EXPECT_EQ(c.type, kfl_problem_get_type(p));
        EXPECT_EQ(c.name, kfl_problem_get_name(p));
        EXPECT_EQ(c.type_flag, kfl_problem_get_type_flag(p));
        EXPECT_EQ(c.nonlinear, p.nonlinear);
        EXPECT_EQ(c.tssize, kfl_problem_get_time_step(p));
        EXPECT_EQ(c.nts, kfl_problem_get_nts(p));
        // Start time, transient, restart, the write and output frequencies, cval and log writing
        // are expected to reset to the same values for every type.
        EXPECT_EQ(0.0, kfl_problem_get_start_time(p));
        EXPECT_FALSE(kfl_problem_is_transient(p));
        EXPECT_FALSE(kfl_problem_get_restart(p));
        EXPECT_EQ("", kfl_problem_get_restart_file(p));
        EXPECT_EQ(1, kfl_problem_get_wfreq(p));
        EXPECT_EQ(10, kfl_problem_get_ofreq_solver(p));
        EXPECT_EQ(c.matrix_solver, kfl_problem_get_matrix_solver(p));
        EXPECT_EQ(c.ninner, kfl_problem_get_ninner(p));
        EXPECT_EQ(c.nouter, kfl_problem_get_nouter(p));
        EXPECT_EQ(c.nliner, kfl_problem_get_nliner(p));
        EXPECT_EQ(1e-6, kfl_problem_get_cval(p));
        EXPECT_TRUE(kfl_problem_get_log_write(p));
        EXPECT_EQ(c.bc_codes, join_codes(kfl_problem_get_bc_type_codes(p)));
        EXPECT_EQ(c.bc_names, join_texts(kfl_problem_get_bc_type_names(p)));
        EXPECT_EQ(c.ic_codes, join_codes(kfl_problem_get_ic_type_codes(p)));
        EXPECT_EQ(c.ic_names, join_texts(kfl_problem_get_ic_type_names(p)));

        KFL_Material m = kfl_problem_get_default_material(p);
        EXPECT_EQ("User defined", kfl_material_get_name(m));
        EXPECT_EQ("User defined material", kfl_material_get_comment(m));
        EXPECT_EQ("", kfl_material_get_type(m));
        EXPECT_EQ("", kfl_material_get_file_name(m));
        EXPECT_EQ("ACME", kfl_material_get_vendor(m));
        EXPECT_EQ(c.properties, join_properties(m));
        // The material file and name lists are expected to be the same for every type.
        EXPECT_EQ("nomat.kmat|u1.kmat", join_texts(kfl_problem_get_material_files(p)));
        EXPECT_EQ("No Material|User defined", join_texts(kfl_problem_get_material_names(p)));
    }
}

TEST(KflProblemType, ChangeReplacesGroupMaterialsButNotConditions)
{
    KFL_Problem p;
    kfl_problem_set_nf(p, 2);
    kfl_problem_set_nb(p, 1);
    KFL_Material odd;
    kfl_material_set_name(odd, "odd");
    kfl_problem_set_face_material(p, 0, odd);
    kfl_problem_set_face_material(p, 1, odd);
    KFL_BoundaryCondition convection;
    kfl_bc_set_type(convection, 2);
    kfl_problem_set_face_bc(p, 1, convection);
    KFL_InitialCondition temperature;
    kfl_ic_set_type(temperature, 1);
    kfl_problem_set_body_ic(p, 0, temperature);
    kfl_problem_set_radiation(p, true);
    kfl_problem_set_visibility(p, false);
    kfl_problem_set_hc_resolution(p, 50);
    kfl_problem_set_vf_file(p, "vf.kvfm");
    kfl_problem_set_file_name(p, "p.kprb");
    p.atemp = 300.0;
    KGL_Vector sizes(2);
    sizes[0] = 0.5;
    sizes[1] = 0.25;
    kfl_problem_set_patch_sizes(p, sizes);

    // The switch to type 1 replaces every group material, face and body alike, by a copy of the
    // new default material, which is read here as the expected value.
    kfl_problem_set_type(p, 1);
    std::string stress_material = join_properties(p.material);
    for (int i = 0; i < 2; i++) {
        KFL_Material m = kfl_problem_get_face_material(p, i);
        EXPECT_EQ("User defined", kfl_material_get_name(m));
        EXPECT_EQ(stress_material, join_properties(m));
    }
    EXPECT_EQ(stress_material, join_properties(kfl_problem_get_body_material(p, 0)));
    // Face 1 keeps condition type 2 even though 2 is not among type 1's codes "0,4,5,6,7":
    // conditions are not checked against the new type.
    EXPECT_EQ(2, kfl_bc_get_type(kfl_problem_get_face_bc(p, 1)));
    EXPECT_EQ(0, kfl_bc_get_type(kfl_problem_get_face_bc(p, 0)));
    EXPECT_EQ(1, kfl_ic_get_type(kfl_problem_get_body_ic(p, 0)));
    EXPECT_EQ(2, kfl_problem_get_nf(p));
    EXPECT_EQ(1, kfl_problem_get_nb(p));
    // Radiation, the view factor settings, the file name, the ambient temperature, the patch sizes
    // and gravity are all expected to pass through the type change untouched.
    EXPECT_TRUE(kfl_problem_get_radiation(p));
    EXPECT_FALSE(kfl_problem_get_visibility(p));
    EXPECT_EQ(50, kfl_problem_get_hc_resolution(p));
    EXPECT_EQ("vf.kvfm", kfl_problem_get_vf_file(p));
    EXPECT_EQ("p.kprb", kfl_problem_get_file_name(p));
    EXPECT_EQ(300.0, p.atemp);
    EXPECT_EQ(0.25, kfl_problem_get_patch_sizes(p)[1]);
    EXPECT_EQ(-9.81, p.gravity[2]);
}

TEST(KflProblemType, UnknownTypeOnlyEmptiesTheDefaultMaterial)
{
    KFL_Problem p;
    kfl_problem_set_nf(p, 1);
    kfl_problem_set_nts(p, 5);
    kfl_material_set_vendor(p.material, "ACME");
    std::string heat_material = join_properties(p.material);
    // An unknown code leaves type 0, its name, nts and the allowed codes in place; only the
    // default material loses its name, comment and properties, keeping its vendor.
    kfl_problem_set_type(p, 7);
    EXPECT_EQ(0, kfl_problem_get_type(p));
    EXPECT_EQ("Heat Transfer", kfl_problem_get_name(p));
    EXPECT_EQ(5, kfl_problem_get_nts(p));
    EXPECT_EQ(0, kfl_material_get_count(p.material));
    EXPECT_EQ("", kfl_material_get_name(p.material));
    EXPECT_EQ("", kfl_material_get_comment(p.material));
    EXPECT_EQ("ACME", kfl_material_get_vendor(p.material));
    EXPECT_EQ("0,1,2,3", join_codes(kfl_problem_get_bc_type_codes(p)));
    // The face material made earlier from the type 0 default is not touched by the unknown type.
    EXPECT_EQ(heat_material, join_properties(kfl_problem_get_face_material(p, 0)));
}

namespace {

// Expected solver defaults and name for one matrix solver code.
struct SolverCase {
    int code;
    int ninner;
    int nouter;
    double cval;
    int ofreq;
    const char *name;
};

} // namespace

// Codes 0 to 2 are known; 3, 5 and -1 fall to "Unknown" with zero iterations and cval but an
// output frequency of 10, whereas LU's frequency is 0.
static const SolverCase kSolverCases[] = {
    {0, 10, 10, 1e-6, 10, "Generalized Minimal Residual"},
    {1, 0, 100, 1e-6, 10, "Conjugate Gradient"},
    {2, 0, 0, 0.0, 0, "LU"},
    {3, 0, 0, 0.0, 10, "Unknown"},
    {5, 0, 0, 0.0, 10, "Unknown"},
    {-1, 0, 0, 0.0, 10, "Unknown"},
};

TEST(KflProblemType, SolverDefaultsByMatrixSolverCode)
{
    for (const SolverCase &c : kSolverCases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(c.ninner, kfl_default_ninner(c.code));
        EXPECT_EQ(c.nouter, kfl_default_nouter(c.code));
        EXPECT_EQ(c.cval, kfl_default_cval(c.code));
        EXPECT_EQ(c.ofreq, kfl_default_ofreq_solver(c.code));
        EXPECT_EQ(c.name, kfl_matrix_solver_name(c.code));
    }
}
