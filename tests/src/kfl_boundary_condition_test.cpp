/*
 * kfl_boundary_condition_test.cpp -- the boundary-condition type table (names,
 * variables, copy flags, masks, defaults), look-ups of absent codes, what assignment
 * copies, and the three-line keyword block written and read back.
 */
#include <gtest/gtest.h>

#include <string>

#include "capture.h"
#include "kfl_boundary_condition.h"
#include "kfl_variable_type.h"

namespace {

// One row per boundary-condition type: its name, how many variables it holds, their codes in list
// order, each code's copy flag and the mask; slots past count stay zero and are never read.
struct BcTypeCase {
    int type;
    const char *name;
    int count;
    int variables[4];
    int flags[4];
    int mask;
};

} // namespace

// Types 0 to 13 in code order, shared by the table test and the mask test. The masks split into
// bits as 23 = 16 + 4 + 2 + 1, 7 = 4 + 2 + 1, 6 = 4 + 2 and 5 = 4 + 1, so bit 4 is in every mask,
// bit 16 only in 23 and bit 8 in none.
static const BcTypeCase kBcTypeCases[] = {
    {0, "No Boundary Condition", 0, {}, {}, 23},
    {1, "Temperature", 1, {1}, {0}, 23},
    {2, "Convection", 2, {2, 1}, {0, 0}, 7},
    {3, "Heat Flux", 1, {6}, {0}, 23},
    {4, "Displacement", 3, {9, 10, 11}, {1, 1, 1}, 23},
    {5, "Force", 3, {13, 14, 15}, {0, 0, 0}, 23},
    {6, "Traction", 3, {16, 17, 18}, {0, 0, 0}, 6},
    {7, "Pressure", 1, {37}, {0}, 23},
    {8, "Velocity", 4, {20, 21, 22, 37}, {0, 0, 0, 1}, 23},
    {9, "Normal Velocity (Inflow/Outflow)", 2, {23, 37}, {0, 1}, 4},
    {10, "Mass-Flow (Inflow/Outflow)", 2, {27, 37}, {0, 1}, 5},
    {11, "Stress", 3, {29, 30, 31}, {0, 0, 0}, 23},
    {12, "Normal Stress", 1, {35}, {0}, 4},
    {13, "Wall", 1, {37}, {1}, 23},
};

// For each row the record must give the row's name, mask, count and codes, and each code must
// start included with the variable table's default value, name and unit.
TEST(KflBoundaryCondition, TypeTableGivesVariablesFlagsMaskAndDefaults)
{
    for (const BcTypeCase &c : kBcTypeCases) {
        SCOPED_TRACE(c.name);
        KFL_BoundaryCondition bc;
        // Setting type 4 first means every field the row's own type needs must be overwritten, not
        // left from the record's initial state.
        kfl_bc_set_type(bc, 4); /* a different type first, so every field must change */
        kfl_bc_set_type(bc, c.type);
        EXPECT_EQ(c.type, kfl_bc_get_type(bc));
        EXPECT_EQ(c.name, kfl_bc_get_name(bc));
        EXPECT_EQ(c.mask, bc.mask);
        ASSERT_EQ(c.count, kfl_bc_get_count(bc));
        KGL_IntegerVector variables = kfl_bc_get_variables(bc);
        // ASSERT rather than EXPECT, since on a count mismatch the loop below would index past the
        // returned vector.
        ASSERT_EQ(c.count, variables.count);
        for (int i = 0; i < c.count; i++) {
            int code = c.variables[i];
            EXPECT_EQ(code, variables[i]);
            EXPECT_EQ(c.flags[i] != 0, kfl_bc_get_flag(bc, code));
            EXPECT_TRUE(kfl_bc_is_included(bc, code));
            EXPECT_EQ(kfl_variable_default_value(code), kfl_bc_get_value(bc, code));
            EXPECT_EQ(kfl_variable_name(code), kfl_bc_get_variable_name(bc, code));
            EXPECT_EQ(kfl_variable_unit(code), kfl_bc_get_unit(bc, code));
        }
    }
}

TEST(KflBoundaryCondition, NewRecordIsTypeZeroWithNoVariables)
{
    KFL_BoundaryCondition bc = kfl_bc_init();
    EXPECT_EQ(0, kfl_bc_get_type(bc));
    EXPECT_EQ(0, kfl_bc_get_count(bc));
    EXPECT_EQ(23, bc.mask);
    EXPECT_EQ(0.0, kfl_bc_get_value(bc, 1));
    EXPECT_EQ("empty", kfl_bc_get_variable_name(bc, 1));
    EXPECT_EQ("empty", kfl_bc_get_unit(bc, 1));
}

// Convection holds codes 2 and 1 only, so both setters ignore code 6 and its getters answer 0.0,
// false and "empty"; the defaults 100.0 and 273.15 and the includes of 2 and 1 show no other
// position was touched.
TEST(KflBoundaryCondition, AbsentCodeAnswersZeroAndSettersChangeNothing)
{
    KFL_BoundaryCondition bc;
    kfl_bc_set_type(bc, 2);
    kfl_bc_set_value(bc, 6, 5.0);
    kfl_bc_set_included(bc, 6, false);
    EXPECT_EQ(0.0, kfl_bc_get_value(bc, 6));
    EXPECT_FALSE(kfl_bc_is_included(bc, 6));
    EXPECT_FALSE(kfl_bc_get_flag(bc, 6));
    EXPECT_EQ("empty", kfl_bc_get_variable_name(bc, 6));
    EXPECT_EQ("empty", kfl_bc_get_unit(bc, 6));
    EXPECT_EQ(100.0, kfl_bc_get_value(bc, 2));
    EXPECT_EQ(273.15, kfl_bc_get_value(bc, 1));
    EXPECT_TRUE(kfl_bc_is_included(bc, 2));
    EXPECT_TRUE(kfl_bc_is_included(bc, 1));
}

TEST(KflBoundaryCondition, SettingAnyTypeResetsValuesUnknownTypeKeepsTheRest)
{
    // 2 is the record's own type, while 14 and -1 lie outside the table's 0 to 13; each keeps type
    // 2, its name, count and mask 7, yet the values 7.0 and 300.0 return to their defaults.
    static const int kTypes[] = {2, 14, -1};
    for (int type : kTypes) {
        SCOPED_TRACE(type);
        KFL_BoundaryCondition bc;
        kfl_bc_set_type(bc, 2);
        kfl_bc_set_value(bc, 2, 7.0);
        kfl_bc_set_value(bc, 1, 300.0);
        kfl_bc_set_included(bc, 1, false);
        kfl_bc_set_type(bc, type);
        EXPECT_EQ(2, kfl_bc_get_type(bc));
        EXPECT_EQ("Convection", kfl_bc_get_name(bc));
        EXPECT_EQ(2, kfl_bc_get_count(bc));
        EXPECT_EQ(7, bc.mask);
        EXPECT_EQ(100.0, kfl_bc_get_value(bc, 2));
        EXPECT_EQ(273.15, kfl_bc_get_value(bc, 1));
        /* Only a known type resets the include flags. */
        EXPECT_EQ(type == 2, kfl_bc_is_included(bc, 1));
    }
}

namespace {

// One assignment case: the source's type, the codes cleared on the source, and the codes checked
// on the result with the include flag each must have.
struct AssignCase {
    const char *name;
    int type;
    int excluded[4];  /* codes whose include flag the source clears; 0 ends */
    int codes[4];     /* codes to check, 0 ends */
    bool expect[4];   /* include flags of the assigned record */
};

} // namespace

// Displacement flags all three codes, so the cleared 10 stays cleared; Temperature's flag is 0, so
// its cleared 1 comes out included; Velocity flags only 37, Normal Velocity 37 but not 23.
static const AssignCase kAssignCases[] = {
    {"displacement keeps its flags", 4, {10}, {9, 10, 11}, {true, false, true}},
    {"temperature does not", 1, {1}, {1}, {true}},
    {"velocity keeps the pressure's only", 8, {20, 21, 22, 37}, {20, 21, 22, 37},
     {true, true, true, false}},
    {"wall keeps the pressure's", 13, {37}, {37}, {false}},
    {"normal velocity", 9, {23, 37}, {23, 37}, {true, false}},
};

// The source's values are 10, 11, ... in list order and the target starts as type 3, unlike every
// case, so the type must switch; kfl_bc_copy must give the same values, mask and includes.
TEST(KflBoundaryCondition, AssignmentCopiesValuesAndOnlyFlaggedIncludes)
{
    for (const AssignCase &c : kAssignCases) {
        SCOPED_TRACE(c.name);
        KFL_BoundaryCondition source;
        kfl_bc_set_type(source, c.type);
        KGL_IntegerVector variables = kfl_bc_get_variables(source);
        for (int i = 0; i < variables.count; i++)
            kfl_bc_set_value(source, variables[i], 10.0 + i);
        for (int i = 0; i < 4 && c.excluded[i] != 0; i++)
            kfl_bc_set_included(source, c.excluded[i], false);

        KFL_BoundaryCondition assigned;
        kfl_bc_set_type(assigned, 3);
        kfl_bc_assign(assigned, source);
        KFL_BoundaryCondition copied = kfl_bc_copy(source);
        for (const KFL_BoundaryCondition *bc : {&assigned, &copied}) {
            EXPECT_EQ(c.type, kfl_bc_get_type(*bc));
            EXPECT_EQ(source.mask, bc->mask);
            for (int i = 0; i < variables.count; i++)
                EXPECT_EQ(10.0 + i, kfl_bc_get_value(*bc, variables[i]));
            for (int i = 0; i < 4 && c.codes[i] != 0; i++)
                EXPECT_EQ(c.expect[i], kfl_bc_is_included(*bc, c.codes[i])) << c.codes[i];
        }
    }
}

// Assignment to itself through a reference keeps the value 1.5 of code 9 and the cleared include
// of code 11, which Displacement flags for copying.
TEST(KflBoundaryCondition, SelfAssignmentKeepsValuesAndFlaggedIncludes)
{
    KFL_BoundaryCondition bc;
    kfl_bc_set_type(bc, 4);
    kfl_bc_set_value(bc, 9, 1.5);
    kfl_bc_set_included(bc, 11, false);
    KFL_BoundaryCondition &same = bc;
    bc = same;
    EXPECT_EQ(1.5, kfl_bc_get_value(bc, 9));
    EXPECT_FALSE(kfl_bc_is_included(bc, 11));
}

TEST(KflBoundaryCondition, MaskBitsByType)
{
    for (const BcTypeCase &c : kBcTypeCases) {
        SCOPED_TRACE(c.name);
        KFL_BoundaryCondition bc;
        kfl_bc_set_type(bc, c.type);
        // The types whose masks (7, 6, 4, 5, 4) lack bit 16.
        bool without_16 = c.type == 2 || c.type == 6 || c.type == 9 || c.type == 10 ||
                          c.type == 12;
        // Together these show that a true answer needs any bit of the argument in the mask, not
        // all: 31 contains bit 8, set in no mask, yet is true for every type, and mask 4 passes on
        // bit 4 alone.
        EXPECT_FALSE(kfl_bc_has_mask_bits(bc, 8));
        EXPECT_EQ(!without_16, kfl_bc_has_mask_bits(bc, 16));
        EXPECT_TRUE(kfl_bc_has_mask_bits(bc, 4));
        EXPECT_TRUE(kfl_bc_has_mask_bits(bc, 31));
    }
}

namespace {

struct BlockCase {
    const char *name;
    int type;
    const char *suffix;
    const char *text;
};

} // namespace

static const BlockCase kBlockCases[] = {
    {"no condition", 0, "POINT_0:",
     "KCND_BC_TYPE:POINT_0: 0\nKCND_BC_values:POINT_0:\nKCND_BC_includ:POINT_0:\n"},
    {"one variable on the keyword line", 1, "LINE_3:",
     "KCND_BC_TYPE:LINE_3: 1\nKCND_BC_values:LINE_3: 2.731500e+02\n"
     "KCND_BC_includ:LINE_3: 1\n"},
    {"convection", 2, "FACE_0:",
     "KCND_BC_TYPE:FACE_0: 2\nKCND_BC_values:FACE_0:\n1.000000e+02\n2.731500e+02\n"
     "KCND_BC_includ:FACE_0:\n1\n1\n"},
};

TEST(KflBoundaryCondition, BlockTextIsExact)
{
    std::string dir = make_temp_dir();
    for (const BlockCase &c : kBlockCases) {
        SCOPED_TRACE(c.name);
        std::string file = dir + "/block.kprb";
        KFL_BoundaryCondition bc;
        kfl_bc_set_type(bc, c.type);
        EXPECT_EQ(0, kfl_bc_write_block(bc, c.suffix, 'w', file));
        EXPECT_EQ(c.text, read_file_bytes(file));
    }
}

// The second block is appended with 'a' and each read finds its block by suffix alone; the
// never-set code 10 reads back 0.0 with its cleared include, and mask 7 follows from the type
// read.
TEST(KflBoundaryCondition, BlockAppendsAndReadsBackByItsSuffix)
{
    std::string file = make_temp_dir() + "/blocks.kprb";
    KFL_BoundaryCondition first;
    kfl_bc_set_type(first, 4);
    kfl_bc_set_value(first, 9, -2.5);
    kfl_bc_set_value(first, 11, 0.125);
    kfl_bc_set_included(first, 10, false);
    KFL_BoundaryCondition second;
    kfl_bc_set_type(second, 2);
    kfl_bc_set_value(second, 2, 12.5);
    kfl_bc_write_block(first, "FACE_0:", 'w', file);
    kfl_bc_write_block(second, "FACE_1:", 'a', file);

    KFL_BoundaryCondition read0;
    KFL_BoundaryCondition read1;
    EXPECT_EQ(0, kfl_bc_read_block(read0, "FACE_0:", file));
    EXPECT_EQ(0, kfl_bc_read_block(read1, "FACE_1:", file));
    EXPECT_EQ(4, kfl_bc_get_type(read0));
    EXPECT_EQ(-2.5, kfl_bc_get_value(read0, 9));
    EXPECT_EQ(0.0, kfl_bc_get_value(read0, 10));
    EXPECT_EQ(0.125, kfl_bc_get_value(read0, 11));
    EXPECT_TRUE(kfl_bc_is_included(read0, 9));
    EXPECT_FALSE(kfl_bc_is_included(read0, 10));
    EXPECT_EQ(2, kfl_bc_get_type(read1));
    EXPECT_EQ(7, read1.mask);
    EXPECT_EQ(12.5, kfl_bc_get_value(read1, 2));
    EXPECT_EQ(273.15, kfl_bc_get_value(read1, 1));
}

// The block uses CRLF line ends; an include read as 2 stays 2 and counts as included, a copy
// stores it as 1, and the values 1, 2, 3 land on codes 9, 10, 11 by position.
TEST(KflBoundaryCondition, IncludeReadAsTwoStaysTwoAndAssignsAsOne)
{
    std::string file = make_temp_dir() + "/two.kprb";
    ASSERT_TRUE(write_file_bytes(file, "KCND_BC_TYPE:X 4\r\nKCND_BC_values:X\r\n1\r\n2\r\n3\r\n"
                                       "KCND_BC_includ:X\r\n2\r\n0\r\n1\r\n"));
    KFL_BoundaryCondition bc;
    kfl_bc_read_block(bc, "X", file);
    EXPECT_EQ(2, bc.condition.include[0]);
    EXPECT_TRUE(kfl_bc_is_included(bc, 9));
    EXPECT_FALSE(kfl_bc_is_included(bc, 10));
    EXPECT_EQ(3.0, kfl_bc_get_value(bc, 11));
    KFL_BoundaryCondition copy(bc);
    EXPECT_EQ(1, copy.condition.include[0]);
    EXPECT_EQ(0, copy.condition.include[1]);
}

TEST(KflBoundaryCondition, MissingKeywordsLeaveTypeAndDefaults)
{
    std::string file = make_temp_dir() + "/partial.kprb";
    /* No type line: the type stays, its values go back to defaults, the includes are
     * read. */
    ASSERT_TRUE(write_file_bytes(file, "KCND_BC_includ:FACE_0:\n0\n1\n"));
    KFL_BoundaryCondition bc;
    kfl_bc_set_type(bc, 2);
    kfl_bc_set_value(bc, 2, 55.0);
    // The includes 0 and 1 go to codes 2 and 1 in list order.
    kfl_bc_read_block(bc, "FACE_0:", file);
    EXPECT_EQ(2, kfl_bc_get_type(bc));
    EXPECT_EQ(100.0, kfl_bc_get_value(bc, 2));
    EXPECT_FALSE(kfl_bc_is_included(bc, 2));
    EXPECT_TRUE(kfl_bc_is_included(bc, 1));

    /* A missing file changes nothing but the values, reset by the type step. */
    kfl_bc_set_value(bc, 1, 400.0);
    kfl_bc_read_block(bc, "FACE_0:", file + ".missing");
    EXPECT_EQ(2, kfl_bc_get_type(bc));
    EXPECT_EQ(273.15, kfl_bc_get_value(bc, 1));
}

// Type 14 is stored as read while name, mask and list stay Convection's, so 5 and 6 go to codes 2
// and 1 by position; code 1, the only code Temperature shares, later hands 6.0 to the target.
TEST(KflBoundaryCondition, UnknownTypeFromFileKeepsPreviousLists)
{
    std::string file = make_temp_dir() + "/unknown.kprb";
    ASSERT_TRUE(write_file_bytes(file, "KCND_BC_TYPE:B 14\nKCND_BC_values:B\n5\n6\n"
                                       "KCND_BC_includ:B\n1\n0\n"));
    KFL_BoundaryCondition bc;
    kfl_bc_set_type(bc, 2);
    kfl_bc_read_block(bc, "B", file);
    EXPECT_EQ(14, kfl_bc_get_type(bc));
    EXPECT_EQ("Convection", kfl_bc_get_name(bc));
    EXPECT_EQ(7, bc.mask);
    EXPECT_EQ(5.0, kfl_bc_get_value(bc, 2));
    EXPECT_EQ(6.0, kfl_bc_get_value(bc, 1));

    /* Assigned to a record of another type, it leaves that type and hands over the
     * values of the codes both have. */
    KFL_BoundaryCondition target;
    kfl_bc_set_type(target, 1);
    kfl_bc_assign(target, bc);
    EXPECT_EQ(1, kfl_bc_get_type(target));
    EXPECT_EQ(6.0, kfl_bc_get_value(target, 1));
}

// A resize to 1 leaves count 4 and type 8, but code 37 is then absent and answers 0.0 and "empty";
// type 99 changes nothing, the copy keeps type 8, and code 0 is found.
TEST(KflBoundaryCondition, ResizeBelowCountNeverReadsPastTheLists)
{
    KFL_BoundaryCondition bc;
    kfl_bc_set_type(bc, 8);
    kfl_bc_resize(bc, 1);
    EXPECT_EQ(4, kfl_bc_get_count(bc));
    EXPECT_EQ(8, kfl_bc_get_type(bc));
    EXPECT_EQ(0.0, kfl_bc_get_value(bc, 37));
    EXPECT_EQ("empty", kfl_bc_get_unit(bc, 37));
    kfl_bc_set_type(bc, 99);
    KFL_BoundaryCondition copy(bc);
    EXPECT_EQ(8, kfl_bc_get_type(copy));
    EXPECT_TRUE(kfl_bc_is_included(bc, 0));
}

TEST(KflBoundaryCondition, AssignmentTakesEachCodesValueFromItsFirstPosition)
{
    /* After a resize every code is 0, so the lists hold code 0 twice; a source of a type
     * outside the table keeps such lists in the target too. */
    KFL_BoundaryCondition source;
    kfl_bc_set_type(source, 2);
    kfl_bc_resize(source, 2);
    kfl_bc_set_value(source, 0, 5.0);
    source.condition.type = 14;
    KFL_BoundaryCondition target;
    kfl_bc_set_type(target, 2);
    kfl_bc_resize(target, 2);
    kfl_bc_assign(target, source);
    EXPECT_EQ(2, kfl_bc_get_type(target));
    EXPECT_EQ(5.0, kfl_bc_get_value(target, 0));
    // Code 0 sits at both positions; the first takes 5.0 from the source's first position, the
    // second stays 0.0.
    EXPECT_EQ(5.0, target.condition.values[0]);
    EXPECT_EQ(0.0, target.condition.values[1]);
}
