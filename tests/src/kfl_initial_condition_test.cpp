/*
 * kfl_initial_condition_test.cpp -- the initial-condition type table (names as the
 * record spells them, variables, defaults), assignment that never carries include
 * flags, and the KCND_IC_ block.
 */
#include <gtest/gtest.h>

#include <string>

#include "capture.h"
#include "kfl_initial_condition.h"
#include "kfl_variable_type.h"

namespace {

// One row of the type table: the type code, the name kfl_ic_get_name must return for it, how many
// variables the type has, their codes in order and the default value of each; entries at and
// beyond count stay zero and are never read.
struct IcTypeCase {
    int type;
    const char *name;
    int count;
    int variables[4];
    double defaults[4];
};

} // namespace

// Types 0 to 5 with their names compared byte for byte, so each name stands exactly as the record
// returns it. Type 0 has no variables, and type 3 lists the three displacement codes before the
// temperature code, so the order in variables matters.
static const IcTypeCase kIcTypeCases[] = {
    {0, "No Initial Condition", 0, {}, {}},
    {1, "Temperature", 1, {1}, {273.15}},
    {2, "Displacement", 3, {9, 10, 11}, {0.0, 0.0, 0.0}},
    {3, "Displacement &amp; Temperature", 4, {9, 10, 11, 1}, {0.0, 0.0, 0.0, 273.15}},
    {4, "Presure", 1, {37}, {1.0}},
    {5, "Velocity and Presure", 4, {20, 21, 22, 37}, {0.0, 0.0, 0.0, 1.0}},
};

TEST(KflInitialCondition, TypeTableGivesVariablesAndDefaults)
{
    for (const IcTypeCase &c : kIcTypeCases) {
        SCOPED_TRACE(c.name);
        KFL_InitialCondition ic;
        // Setting type 5 first leaves four variables and their values in the record, so the second
        // call must replace them. Going from type 5 to type 1, for example, the count must drop
        // from 4 to 1.
        kfl_ic_set_type(ic, 5);
        kfl_ic_set_type(ic, c.type);
        EXPECT_EQ(c.type, kfl_ic_get_type(ic));
        EXPECT_EQ(c.name, kfl_ic_get_name(ic));
        // An ASSERT and not an EXPECT, because the loop below indexes variables and the case
        // arrays up to c.count.
        ASSERT_EQ(c.count, kfl_ic_get_count(ic));
        KGL_IntegerVector variables = kfl_ic_get_variables(ic);
        ASSERT_EQ(c.count, variables.count);
        for (int i = 0; i < c.count; i++) {
            int code = c.variables[i];
            EXPECT_EQ(code, variables[i]);
            EXPECT_EQ(c.defaults[i], kfl_ic_get_value(ic, code));
            // A fresh type sets every variable's flag to false and its include mark to true.
            EXPECT_FALSE(kfl_ic_get_flag(ic, code));
            EXPECT_TRUE(kfl_ic_is_included(ic, code));
            // Names and units are not stored per record; they must agree with the shared variable
            // table in kfl_variable_type.h for the same code.
            EXPECT_EQ(kfl_variable_name(code), kfl_ic_get_variable_name(ic, code));
            EXPECT_EQ(kfl_variable_unit(code), kfl_ic_get_unit(ic, code));
        }
    }
}

TEST(KflInitialCondition, NewRecordIsTypeZero)
{
    // kfl_ic_init gives type 0. Asking for variable 1, which a type-0 record does not hold, yields
    // 0.0 and the name "empty" and not an error.
    KFL_InitialCondition ic = kfl_ic_init();
    EXPECT_EQ(0, kfl_ic_get_type(ic));
    EXPECT_EQ("No Initial Condition", kfl_ic_get_name(ic));
    EXPECT_EQ(0.0, kfl_ic_get_value(ic, 1));
    EXPECT_EQ("empty", kfl_ic_get_variable_name(ic, 1));
}

TEST(KflInitialCondition, UnknownTypeKeepsTypeAndResetsValues)
{
    KFL_InitialCondition ic;
    kfl_ic_set_type(ic, 1);
    kfl_ic_set_value(ic, 1, 500.0);
    // Type 6 is beyond the table, so the type stays 1, but the values still go back to their
    // defaults: the 500.0 set above reads back as 273.15.
    kfl_ic_set_type(ic, 6);
    EXPECT_EQ(1, kfl_ic_get_type(ic));
    EXPECT_EQ("Temperature", kfl_ic_get_name(ic));
    EXPECT_EQ(273.15, kfl_ic_get_value(ic, 1));
}

TEST(KflInitialCondition, AssignmentCarriesValuesButNeverIncludeFlags)
{
    KFL_InitialCondition source;
    kfl_ic_set_type(source, 3);
    kfl_ic_set_value(source, 9, 0.5);
    kfl_ic_set_value(source, 1, 350.0);
    // Both variables are marked as excluded on the source only, so the checks below can see
    // whether the marks travel.
    kfl_ic_set_included(source, 9, false);
    kfl_ic_set_included(source, 1, false);

    KFL_InitialCondition assigned;
    // The target starts as type 4 with a single pressure variable, so the assignment must replace
    // the type and the variable list as well as the values.
    kfl_ic_set_type(assigned, 4);
    kfl_ic_assign(assigned, source);
    KFL_InitialCondition copied = kfl_ic_copy(source);
    // Assignment into an existing record and copy into a new one must behave the same: type and
    // values come across, and every include mark comes back true.
    for (const KFL_InitialCondition *ic : {&assigned, &copied}) {
        EXPECT_EQ(3, kfl_ic_get_type(*ic));
        EXPECT_EQ(0.5, kfl_ic_get_value(*ic, 9));
        EXPECT_EQ(350.0, kfl_ic_get_value(*ic, 1));
        EXPECT_TRUE(kfl_ic_is_included(*ic, 9));
        EXPECT_TRUE(kfl_ic_is_included(*ic, 1));
    }
}

TEST(KflInitialCondition, BlockTextIsExactAndReadsBack)
{
    // make_temp_dir gives a fresh directory, so the 'w' write below starts from an empty file.
    std::string file = make_temp_dir() + "/ic.kprb";
    KFL_InitialCondition none;
    KFL_InitialCondition velocity;
    kfl_ic_set_type(velocity, 5);
    kfl_ic_set_value(velocity, 21, -3.0);
    // Variable 22 is the third of the four velocity-and-pressure variables, so the include list
    // written below reads 1, 1, 0, 1.
    kfl_ic_set_included(velocity, 22, false);
    // 'w' creates or truncates the file and 'a' appends, so both blocks end up in one file, each
    // tagged with its own label.
    EXPECT_EQ(0, kfl_ic_write_block(none, "BODY_0:", 'w', file));
    EXPECT_EQ(0, kfl_ic_write_block(velocity, "BODY_1:", 'a', file));
    // Each block has a TYPE line with the type number, then a values header with one value per
    // line in six-digit exponent form, then an includ header with one 0 or 1 per line. Type 0 has
    // no variables, so its two lists are empty.
    EXPECT_EQ("KCND_IC_TYPE:BODY_0: 0\nKCND_IC_values:BODY_0:\nKCND_IC_includ:BODY_0:\n"
              "KCND_IC_TYPE:BODY_1: 5\nKCND_IC_values:BODY_1:\n0.000000e+00\n"
              "-3.000000e+00\n0.000000e+00\n1.000000e+00\nKCND_IC_includ:BODY_1:\n"
              "1\n1\n0\n1\n",
              read_file_bytes(file));

    KFL_InitialCondition read;
    // The target starts as type 1, so the read must replace the type and the count, not only the
    // values.
    kfl_ic_set_type(read, 1);
    EXPECT_EQ(0, kfl_ic_read_block(read, "BODY_1:", file));
    EXPECT_EQ(5, kfl_ic_get_type(read));
    EXPECT_EQ(-3.0, kfl_ic_get_value(read, 21));
    EXPECT_EQ(1.0, kfl_ic_get_value(read, 37));
    EXPECT_FALSE(kfl_ic_is_included(read, 22));
    EXPECT_TRUE(kfl_ic_is_included(read, 37));
    // Reading BODY_0 after BODY_1 shows that each block is found by its label wherever it stands.
    // A type-0 block leaves a count of 0.
    EXPECT_EQ(0, kfl_ic_read_block(read, "BODY_0:", file));
    EXPECT_EQ(0, kfl_ic_get_type(read));
    EXPECT_EQ(0, kfl_ic_get_count(read));
}
