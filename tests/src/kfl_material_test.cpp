/*
 * kfl_material_test.cpp -- the material record (properties added, removed, resized,
 * cleared, copied), the material block and the material file (.kmat) as exact text and
 * read back, the sort by name, texts that need the escaped form, the layouts of the
 * property table that read row by row and those refused, and bad files.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capture.h"
#include "kfl_error.h"
#include "kfl_material.h"
#include "kfl_test_files.h"

// Fixture files that the tests compare byte for byte, such as heat_transfer.kmat and
// unsorted.kmat, are read from this directory.
static const std::string kDataDir = std::string(KLS_TEST_DATA_DIR) + "/kfl_material";

/* The default material of a heat-transfer problem. */
static KFL_Material heat_transfer_material()
{
    // The properties are added out of name order, so a material file read back lists them
    // differently: Density, Emissivity, Heat Capacity, then Thermal Conductivity.
    KFL_Material m;
    kfl_material_set_name(m, "User defined");
    kfl_material_set_comment(m, "User defined material");
    kfl_material_add_property(m, "Density", 7876.0, "kg/(m*m*m)");
    kfl_material_add_property(m, "Heat Capacity", 449.0, "J/(kg*K)");
    kfl_material_add_property(m, "Thermal Conductivity", 80.2, "W/(m*K)");
    kfl_material_add_property(m, "Emissivity", 0.8, "N/A");
    return m;
}

/* The properties of m as "name|value|unit;" for one comparison. */
static std::string properties_of(const KFL_Material &m)
{
    // Name, value and unit of each index go into one string, so a single EXPECT_EQ checks that the
    // three lists agree row by row.
    std::string text;
    for (int i = 0; i < kfl_material_get_count(m); i++) {
        char value[32];
        // Six significant digits with %g drop trailing zeros, so 7876.0 prints as "7876", 1.0 as
        // "1" and 80.2 as "80.2", which keeps the expected strings short.
        snprintf(value, sizeof value, "%.6g", kfl_material_get_value(m, i));
        // The name and unit getters must give std::string here, since "|" is appended to their
        // result with operator+.
        text += kfl_material_get_property_name(m, i) + "|" + value + "|" +
                kfl_material_get_unit(m, i) + ";";
    }
    return text;
}

/* The names in a directory, sorted and joined by ",", without "." and "..". */
static std::string directory_entries(const std::string &dir)
{
    // The writer tests use this to check that a write left no other file in the directory.
    const std::vector<std::string> names = sorted_entries(dir);
    std::string text;
    for (size_t i = 0; i < names.size(); i++)
        text += (i ? "," : "") + names[i];
    return text;
}

// Removing, renaming and resizing are checked through properties_of, which reads every row by
// index, so a row whose name, value and unit went out of step would show up.
TEST(KflMaterial, AddRemoveAndResizeKeepTheListsTogether)
{
    // The material starts with no properties, and adding appends at the end.
    KFL_Material m = kfl_material_init();
    kfl_material_add_property(m, "a", 1.0, "u1");
    kfl_material_add_property(m, "b", 2.0, "u2");
    kfl_material_add_property(m, "c", 3.0, "u3");
    EXPECT_EQ("a|1|u1;b|2|u2;c|3|u3;", properties_of(m));

    // After index 1 ("b") is removed, "c" moves down to index 1.
    kfl_material_remove_property(m, 1);
    EXPECT_EQ("a|1|u1;c|3|u3;", properties_of(m));
    // The list now has two rows, so index 2 is one past the end and -1 is negative; the next
    // expectation shows that both calls change nothing.
    kfl_material_remove_property(m, 2);
    kfl_material_remove_property(m, -1);
    EXPECT_EQ("a|1|u1;c|3|u3;", properties_of(m));

    // Each setter takes the same index as the getters and changes only that row's entry in its own
    // list.
    kfl_material_set_property_name(m, 1, "d");
    kfl_material_set_value(m, 1, 4.0);
    kfl_material_set_unit(m, 1, "u4");
    EXPECT_EQ("a|1|u1;d|4|u4;", properties_of(m));

    // Resizing to the current count of 2 keeps the values 1 and 4 but empties every name and unit.
    kfl_material_resize(m, 2);
    EXPECT_EQ("|1|;|4|;", properties_of(m));
    // Growing from 2 to 3 resets every value to 0, the old ones included, and leaves all names and
    // units empty.
    kfl_material_resize(m, 3);
    EXPECT_EQ("|0|;|0|;|0|;", properties_of(m));
    // A resize to 0 leaves a material with no rows.
    kfl_material_resize(m, 0);
    EXPECT_EQ(0, kfl_material_get_count(m));
}

// The type, vendor and file name are set first so the test can show which fields clear empties.
TEST(KflMaterial, ClearKeepsOnlyTheVendor)
{
    KFL_Material m = heat_transfer_material();
    kfl_material_set_type(m, "steel");
    kfl_material_set_vendor(m, "ACME");
    kfl_material_set_file_name(m, "a.kmat");
    // Clear empties the properties, name, type, comment and file name but keeps the vendor.
    kfl_material_clear(m);
    EXPECT_EQ(0, kfl_material_get_count(m));
    EXPECT_EQ("", kfl_material_get_name(m));
    EXPECT_EQ("", kfl_material_get_type(m));
    EXPECT_EQ("", kfl_material_get_comment(m));
    EXPECT_EQ("", kfl_material_get_file_name(m));
    EXPECT_EQ("ACME", kfl_material_get_vendor(m));
    // Destroy goes further than clear and also empties the vendor.
    kfl_material_destroy(m);
    EXPECT_EQ("", kfl_material_get_vendor(m));
}

// Both copying and assignment are checked against the same source; changes made to the source
// afterwards must not reach either result.
TEST(KflMaterial, CopyAndAssignmentTakeEveryFieldIndependently)
{
    KFL_Material source = heat_transfer_material();
    kfl_material_set_type(source, "steel");
    kfl_material_set_vendor(source, "ACME");
    kfl_material_set_file_name(source, "s.kmat");
    // A copy is taken of a source whose every field is set, so a field the copy skipped would read
    // back empty.
    KFL_Material copy = kfl_material_copy(source);
    KFL_Material assigned;
    kfl_material_add_property(assigned, "x", 1.0, "y");
    // The target already holds a property "x"; after assigning it must hold only the source's four
    // rows.
    kfl_material_assign(assigned, source);
    // The source is changed only after the copy and the assignment, so each result must still show
    // the old value and name.
    kfl_material_set_value(source, 0, 1.0);
    kfl_material_set_name(source, "changed");
    for (const KFL_Material *m : {&copy, &assigned}) {
        EXPECT_EQ("User defined", kfl_material_get_name(*m));
        EXPECT_EQ("steel", kfl_material_get_type(*m));
        EXPECT_EQ("User defined material", kfl_material_get_comment(*m));
        EXPECT_EQ("ACME", kfl_material_get_vendor(*m));
        EXPECT_EQ("s.kmat", kfl_material_get_file_name(*m));
        EXPECT_EQ(properties_of(heat_transfer_material()), properties_of(*m));
    }
}

// A block holds only the name, the property count and the rows; each key is "KMAT_" plus the
// keyword plus the caller's prefix. Blanks inside names become underscores, so "Heat Capacity" is
// written as "Heat_Capacity".
TEST(KflMaterial, BlockTextIsExactAndReadsBack)
{
    // make_temp_dir gives each test a directory of its own, so tests do not share files.
    std::string file = make_temp_dir() + "/block.kprb";
    KFL_Material m = heat_transfer_material();
    // Mode 'w' starts the file anew; later tests use 'a' to append a second block to the same
    // file.
    EXPECT_EQ(0, kfl_material_write_block(m, "FACE_0:", 'w', file));
    // Each value is written in %e form with six decimals after a leading blank, and two blanks
    // separate the words of a row.
    EXPECT_EQ("KMAT_NAME:FACE_0: User_defined\n"
              "KMAT_NPROP:FACE_0: 4\n"
              "KMAT_properties:FACE_0: \n"
              "Density  7.876000e+03  kg/(m*m*m)\n"
              "Heat_Capacity  4.490000e+02  J/(kg*K)\n"
              "Thermal_Conductivity  8.020000e+01  W/(m*K)\n"
              "Emissivity  8.000000e-01  N/A\n",
              read_file_bytes(file));

    // A type and a vendor are set before reading because a block carries neither; the expectations
    // below show the block reader leaves them as they are.
    KFL_Material read;
    kfl_material_set_type(read, "kept type");
    kfl_material_set_vendor(read, "kept vendor");
    // Underscores in the written name are read back as blanks, which gives "User defined" again.
    EXPECT_EQ(0, kfl_material_read_block(read, "FACE_0:", file));
    EXPECT_EQ("User defined", kfl_material_get_name(read));
    EXPECT_EQ(properties_of(m), properties_of(read));
    EXPECT_EQ("kept type", kfl_material_get_type(read));
    EXPECT_EQ("kept vendor", kfl_material_get_vendor(read));
    // Unlike the file reader, the block reader does not record the path as the material's file
    // name.
    EXPECT_EQ("", kfl_material_get_file_name(read));
}

// An empty unit cannot be written as an empty word, so it is written as "NA". It reads back as
// "NA", not as an empty unit, and differs from the "N/A" stored by heat_transfer_material.
TEST(KflMaterial, EmptyUnitIsWrittenAsNAAndReadsBackAsNA)
{
    std::string file = make_temp_dir() + "/na.kprb";
    KFL_Material m;
    kfl_material_set_name(m, "m");
    kfl_material_add_property(m, "Heat Capacity", 449.0, "");
    kfl_material_write_block(m, "BODY_2:", 'w', file);
    EXPECT_EQ("KMAT_NAME:BODY_2: m\nKMAT_NPROP:BODY_2: 1\nKMAT_properties:BODY_2: \n"
              "Heat_Capacity  4.490000e+02  NA\n",
              read_file_bytes(file));
    KFL_Material read;
    kfl_material_read_block(read, "BODY_2:", file);
    EXPECT_EQ("Heat Capacity|449|NA;", properties_of(read));
}

// With a count of 0, the properties keyword line is still written, and no rows follow it.
TEST(KflMaterial, BlockWithoutPropertiesReadsBackEmpty)
{
    std::string file = make_temp_dir() + "/none.kprb";
    KFL_Material m;
    kfl_material_set_name(m, "nothing");
    EXPECT_EQ(0, kfl_material_write_block(m, "LINE_0:", 'w', file));
    EXPECT_EQ("KMAT_NAME:LINE_0: nothing\nKMAT_NPROP:LINE_0: 0\nKMAT_properties:LINE_0: \n",
              read_file_bytes(file));
    KFL_Material read = heat_transfer_material();
    // The target starts with four properties; reading a block with a count of 0 removes all of
    // them and takes the new name.
    EXPECT_EQ(0, kfl_material_read_block(read, "LINE_0:", file));
    EXPECT_EQ("nothing", kfl_material_get_name(read));
    EXPECT_EQ(0, kfl_material_get_count(read));
}

namespace {

// Each case holds a trace label, a value, and the exact row the writer must produce for property
// "g" with unit "u".
struct ValueCase {
    const char *name;
    double value;
    const char *line;
};

} // namespace

// A positive value or zero has a blank where a minus sign would go, so "g  0.0..." has two blanks
// and "g -9.8..." has one. A three-digit exponent only makes the field wider.
static const ValueCase kValueCases[] = {
    {"negative has no blank", -9.81, "g -9.810000e+00  u\n"},
    {"zero", 0.0, "g  0.000000e+00  u\n"},
    {"small", 1.18e-05, "g  1.180000e-05  u\n"},
    {"three exponent digits", 1e300, "g  1.000000e+300  u\n"},
};

// Every value must come back exactly, and EXPECT_DOUBLE_EQ checks this; with seven significant
// digits, 1.18e-05 and -9.81 survive the round trip.
TEST(KflMaterial, PropertyValuesAreFormattedWithASignBlank)
{
    std::string file = make_temp_dir() + "/values.kprb";
    // The prefix "X" has no colon, and the expected keys show the writer pastes the prefix
    // straight after "KMAT_NAME:" without adding one.
    std::string head = "KMAT_NAME:X m\nKMAT_NPROP:X 1\nKMAT_properties:X \n";
    for (const ValueCase &c : kValueCases) {
        SCOPED_TRACE(c.name);
        KFL_Material m;
        kfl_material_set_name(m, "m");
        kfl_material_add_property(m, "g", c.value, "u");
        // Mode 'w' replaces the previous case's block, so the file holds only the current case's
        // text.
        kfl_material_write_block(m, "X", 'w', file);
        EXPECT_EQ(head + c.line, read_file_bytes(file));
        KFL_Material read;
        kfl_material_read_block(read, "X", file);
        ASSERT_EQ(1, kfl_material_get_count(read));
        EXPECT_DOUBLE_EQ(c.value, kfl_material_get_value(read, 0));
    }
}

// The material file must match the fixture byte for byte even when a file already exists at the
// target path or next to it.
TEST(KflMaterial, FileTextIsExactAndLeavesNoTemporaryFile)
{
    std::string dir = make_temp_dir();
    std::string path = dir + "/steel.kmat";
    // An older file at the target path must be replaced completely, not appended to.
    ASSERT_TRUE(write_file_bytes(path, "an older file that is replaced\n"));
    /* A file that merely has the obvious temporary name belongs to somebody else. */
    ASSERT_TRUE(write_file_bytes(path + ".tmp", "not ours\n"));
    KFL_Material m = heat_transfer_material();
    // write_file takes its path as an argument; save, further down, uses the material's stored
    // file name instead.
    EXPECT_EQ(0, kfl_material_write_file(m, path));
    EXPECT_EQ(read_file_bytes(kDataDir + "/heat_transfer.kmat"), read_file_bytes(path));
    // A write that went through a temporary file with this exact name would have overwritten or
    // removed it.
    EXPECT_EQ("not ours\n", read_file_bytes(path + ".tmp"));

    kfl_material_set_file_name(m, dir + "/saved.kmat");
    // The saved file must equal steel.kmat byte for byte, so the content does not depend on the
    // path it is written to.
    EXPECT_EQ(0, kfl_material_save(m));
    EXPECT_EQ(read_file_bytes(path), read_file_bytes(dir + "/saved.kmat"));
    // Only the two material files and the pre-existing .tmp file may remain in the directory.
    EXPECT_EQ("saved.kmat,steel.kmat,steel.kmat.tmp", directory_entries(dir));
}

// The file reader sorts the properties by name and records the path it read as the material's file
// name.
TEST(KflMaterial, FileReadsBackSortedByName)
{
    std::string path = make_temp_dir() + "/steel.kmat";
    kfl_material_write_file(heat_transfer_material(), path);
    KFL_Material read;
    kfl_material_set_vendor(read, "old vendor");
    // The material heat_transfer_material builds has no type or vendor, so the file written from
    // it has none.
    EXPECT_EQ(0, kfl_material_read_file(read, path));
    EXPECT_EQ("User defined", kfl_material_get_name(read));
    EXPECT_EQ("", kfl_material_get_type(read));
    EXPECT_EQ("User defined material", kfl_material_get_comment(read));
    // The file reader replaces every field: the vendor set before reading is gone, unlike a block
    // read, which keeps it.
    EXPECT_EQ("", kfl_material_get_vendor(read));
    EXPECT_EQ(path, kfl_material_get_file_name(read));
    // Names are compared character by character, so "Emissivity" comes before "Heat Capacity".
    EXPECT_EQ("Density|7876|kg/(m*m*m);Emissivity|0.8|N/A;Heat Capacity|449|J/(kg*K);"
              "Thermal Conductivity|80.2|W/(m*K);",
              properties_of(read));
}

// The sort must be stable: the two Density rows keep the order they have in the file, 8000 before
// 7900.
TEST(KflMaterial, SortKeepsEqualNamesInFileOrder)
{
    static const char *const kExpect =
        "Density|8000|kg/(m*m*m);Density|7900|g/l;Emissivity|0.35|NA;"
        "Heat Capacity|500|J/(kg*K);Thermal Conductivity|16.2|W/(m*K);";
    std::string fixture = kDataDir + "/unsorted.kmat";
    std::string windows = make_temp_dir() + "/unsorted_crlf.kmat";
    // crlf turns every line end of the fixture into "\r\n"; the reader must give the same material
    // from both forms.
    ASSERT_TRUE(write_file_bytes(windows, crlf(read_file_bytes(fixture))));
    for (const std::string &path : {fixture, windows}) {
        SCOPED_TRACE(path);
        KFL_Material read;
        EXPECT_EQ(0, kfl_material_read_file(read, path));
        EXPECT_EQ("Stainless steel 304", kfl_material_get_name(read));
        EXPECT_EQ("metal", kfl_material_get_type(read));
        EXPECT_EQ("", kfl_material_get_comment(read));
        EXPECT_EQ("ACME Steel", kfl_material_get_vendor(read));
        EXPECT_EQ(kExpect, properties_of(read));
    }
}

namespace {

// One material's texts plus one property's name and unit; each must survive a write and a read
// unchanged.
struct TextCase {
    const char *name;
    const char *material_name;
    const char *type;
    const char *comment;
    const char *vendor;
    const char *property;
    const char *unit;
};

} // namespace

// Each case holds texts that a plain word form would lose or misread: empty strings, a leading '#'
// or backslash, blanks in units, and spellings such as "no type" and "no_comment" that must come
// back as written.
static const TextCase kTextCases[] = {
    {"plain", "Cast iron", "metal", "grey", "Foundry 7", "Heat Capacity", "J/(kg*K)"},
    {"empty name and property", "", "t", "c", "v", "", "u"},
    {"leading hash", "#1 steel", "#t", "# comment", "#v", "#x", "#u"},
    {"leading backslash", "\\x y", "\\t", "\\", "\\\\", "\\p", "\\u"},
    {"placeholders as text", "no type", "no type", "no_comment", "no vendor", "no type",
     "no_type"},
    {"unit with blanks", "m", "t", "c", "v", "p", "W per K"},
    {"unit with blanks and underscore", "m", "t", "c", "v", "p", "a_b c"},
};

// Each case is checked through both the material file and the block; the file check compares only
// the header fields and the row count, because the file reader changes the row order.
TEST(KflMaterial, TextsThatNeedEscapingReadBackUnchanged)
{
    std::string dir = make_temp_dir();
    for (const TextCase &c : kTextCases) {
        SCOPED_TRACE(c.name);
        KFL_Material m;
        kfl_material_set_name(m, c.material_name);
        kfl_material_set_type(m, c.type);
        kfl_material_set_comment(m, c.comment);
        kfl_material_set_vendor(m, c.vendor);
        // A second row follows the tested one, so a row read wrongly would also spoil the row
        // after it.
        kfl_material_add_property(m, c.property, 2.5, c.unit);
        kfl_material_add_property(m, "last", 1.0, "K");

        KFL_Material from_file;
        // ASSERT stops the case here if the file cannot be written, because reading it back would
        // then test nothing.
        ASSERT_EQ(0, kfl_material_write_file(m, dir + "/m.kmat"));
        EXPECT_EQ(0, kfl_material_read_file(from_file, dir + "/m.kmat"));
        EXPECT_EQ(c.material_name, kfl_material_get_name(from_file));
        EXPECT_EQ(c.type, kfl_material_get_type(from_file));
        EXPECT_EQ(c.comment, kfl_material_get_comment(from_file));
        EXPECT_EQ(c.vendor, kfl_material_get_vendor(from_file));
        ASSERT_EQ(2, kfl_material_get_count(from_file));

        KFL_Material from_block;
        // The second block is appended with 'a', so the reader must find the block named by its
        // prefix behind another block with the same keys.
        kfl_material_write_block(m, "POINT_0:", 'w', dir + "/m.kprb");
        kfl_material_write_block(m, "POINT_1:", 'a', dir + "/m.kprb");
        // The block keeps the rows in their written order, so its properties are compared with m's
        // directly.
        EXPECT_EQ(0, kfl_material_read_block(from_block, "POINT_1:", dir + "/m.kprb"));
        EXPECT_EQ(c.material_name, kfl_material_get_name(from_block));
        EXPECT_EQ(properties_of(m), properties_of(from_block));
    }
}

// Escaped words must still be single blank-free words: an empty name is written as a lone
// backslash, and "#x" and "W per K" get a leading backslash, with the blanks in the unit turned
// into underscores.
TEST(KflMaterial, EscapedFormsAreSingleWords)
{
    std::string file = make_temp_dir() + "/escaped.kprb";
    KFL_Material m;
    kfl_material_add_property(m, "#x", 1.0, "W per K");
    kfl_material_write_block(m, "X", 'w', file);
    // The name was never set, so this line shows the escaped form of an empty name.
    EXPECT_EQ("KMAT_NAME:X \\\nKMAT_NPROP:X 1\nKMAT_properties:X \n"
              "\\#x  1.000000e+00  \\W_per_K\n",
              read_file_bytes(file));
}

namespace {

// count_line is the property count line without the "KMAT_" prefix that block files need; expect
// is the error code both readers must return.
struct BadFileCase {
    const char *name;
    const char *count_line;
    int expect;
};

} // namespace

// The files below hold only two rows. A count that is negative, larger than the rows given, not a
// number, or too large for an int is a format error; a missing count line is reported as a missing
// flag.
static const BadFileCase kBadFileCases[] = {
    {"negative count", "NPROP: -1\n", KFL_ERROR_FILE_FORMAT},
    {"count beyond the file", "NPROP: 3\n", KFL_ERROR_FILE_FORMAT},
    {"huge count", "NPROP: 2000000000\n", KFL_ERROR_FILE_FORMAT},
    {"count not a number", "NPROP: two\n", KFL_ERROR_FILE_FORMAT},
    {"count too large for an int", "NPROP: 99999999999\n", KFL_ERROR_FILE_FORMAT},
    {"no count", "", KFL_ERROR_FLAG_NOT_FOUND},
};

// Each case is read both as a material file and as a block with the same lines, and the starting
// material's properties must stay unchanged.
TEST(KflMaterial, BadPropertyCountLeavesTheMaterialAsItWas)
{
    std::string dir = make_temp_dir();
    for (const BadFileCase &c : kBadFileCases) {
        SCOPED_TRACE(c.name);
        std::string path = dir + "/bad.kmat";
        ASSERT_TRUE(write_file_bytes(path, std::string("!VERSION: 1.0.0\nNAME: new_name\n") +
                                               c.count_line +
                                               "properties: \na  1.0  u\nb  2.0  v\n"));
        KFL_Material m = heat_transfer_material();
        EXPECT_EQ(c.expect, kfl_material_read_file(m, path));
        EXPECT_EQ(properties_of(heat_transfer_material()), properties_of(m));
        /* Only a missing count lets the rest of the file in. */
        bool read = c.expect == KFL_ERROR_FLAG_NOT_FOUND;
        // With a missing count, the name is taken from the file, with its underscore turned into a
        // blank, and the path becomes the file name; any other failure keeps the old name and
        // leaves the file name empty.
        EXPECT_EQ(read ? "new name" : "User defined", kfl_material_get_name(m));
        EXPECT_EQ(read ? path : "", kfl_material_get_file_name(m));

        std::string block = dir + "/bad.kprb";
        // For the "no count" case the count line stays empty, so the block has no count line at
        // all.
        std::string count = c.count_line[0] ? std::string("KMAT_") + c.count_line : "";
        ASSERT_TRUE(write_file_bytes(block, "KMAT_NAME: new_name\n" + count +
                                                "KMAT_properties: \na  1.0  u\nb  2.0  v\n"));
        KFL_Material b = heat_transfer_material();
        // An empty prefix makes the keys plain "KMAT_NAME:" and "KMAT_NPROP:", which matches the
        // lines written above.
        EXPECT_EQ(c.expect, kfl_material_read_block(b, "", block));
        EXPECT_EQ(properties_of(heat_transfer_material()), properties_of(b));
        EXPECT_EQ(read ? "new name" : "User defined", kfl_material_get_name(b));
    }
}

/* A count without its property list keeps the table whole: three lists of one length. */
TEST(KflMaterial, CountWithoutPropertyListKeepsTheTable)
{
    // Each count is written without any properties keyword: a count of 0 is reported as a missing
    // flag, and a count of 1 as a format error.
    const std::string dir = make_temp_dir();
    const char *counts[] = {"0", "1"};
    for (const char *count : counts) {
        SCOPED_TRACE(count);
        const std::string path = dir + "/no_list.kmat";
        ASSERT_TRUE(write_file_bytes(path, std::string("NAME: new_name\nNPROP: ") + count + "\n"));
        KFL_Material m = heat_transfer_material();
        const int code = kfl_material_read_file(m, path);
        const std::string block = dir + "/no_list.kprb";
        ASSERT_TRUE(write_file_bytes(block, std::string("KMAT_NAME:X new_name\nKMAT_NPROP:X ") +
                                                count + "\n"));
        KFL_Material b = heat_transfer_material();
        const int block_code = kfl_material_read_block(b, "X", block);
        if (count[0] == '0') {
            EXPECT_EQ(KFL_ERROR_FLAG_NOT_FOUND, code);
            EXPECT_EQ(KFL_ERROR_FLAG_NOT_FOUND, block_code);
        } else {
            EXPECT_EQ(KFL_ERROR_FILE_FORMAT, code);
            EXPECT_EQ(KFL_ERROR_FILE_FORMAT, block_code);
        }
        for (const KFL_Material *read : {&m, &b}) {
            // The three lists are checked one by one because properties_of goes through get_count
            // alone and would not show lists of different lengths.
            EXPECT_EQ(4, read->property_names.count);
            EXPECT_EQ(4, read->property_values.count);
            EXPECT_EQ(4, read->property_units.count);
            EXPECT_EQ(properties_of(heat_transfer_material()), properties_of(*read));
        }
    }
}

namespace {

/* A layout of the property table that a user gives the writer's table: text put behind
 * the keyword on its line, on lines between the keyword's line and the first row, on
 * lines between two rows and behind each row's unit; the separator put between the
 * words of each row instead of the writer's blanks; "\r\n" line ends. */
struct LayoutCase {
    const char *name;
    const char *keyword_line;
    const char *before_rows;
    const char *between_rows;
    const char *row_end;
    const char *separator; /* null: the writer's */
    // When set, the whole laid-out text, rows and header alike, is given "\r\n" line ends at the
    // end.
    bool crlf;
};

} // namespace

// Every layout must read to the same properties as the writer's own text, both as a block and as a
// material file.
static const LayoutCase kLayoutCases[] = {
    {"as written", "", "", "", "", nullptr, false},
    {"a blank line before the first row", "", "\n", "", "", nullptr, false},
    {"a comment line right behind the keyword", "", "# name value unit\n", "", "", nullptr,
     false},
    {"a comment behind the keyword on its line", "# rows follow", "", "", "", nullptr, false},
    {"two blank lines between rows", "", "", "\n\n", "", nullptr, false},
    {"a comment line between rows", "", "", "# next\n", "", nullptr, false},
    {"comment lines indented by a tab and by blanks", "", "\t# a\n", "   # b\n\t\n", "",
     nullptr, false},
    {"blank and comment lines anywhere, CRLF", "", "\n# a\n\n", "# b\n\n# c\n", "", nullptr,
     true},
    {"a comment behind each row", "", "", "", " # handbook", nullptr, false},
    {"a tab between the words", "", "", "", "", "\t", false},
    {"a vertical tab and a form feed between the words", "", "# x\n", "", "", "\v\f", false},
};

/* The text with every occurrence of from replaced by to. */
static std::string replaced(std::string text, const std::string &from, const std::string &to)
{
    // The search starts again behind the inserted text, so a replacement that contains from is not
    // scanned a second time.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

/* The writer's text of a block or file with its property table in the case's layout:
 * keyword is the properties keyword as the writer writes it, rows the table's lines. */
static std::string laid_out(const std::string &written, const std::string &keyword,
                            const LayoutCase &c)
{
    // line_end is the end of the keyword's line; keyword_line is added to that line before its
    // newline, and before_rows follows it.
    const size_t line_end = written.find('\n', written.find(keyword));
    std::string text = written.substr(0, line_end) + c.keyword_line + "\n" + c.before_rows;
    std::string rows = written.substr(line_end + 1);
    // The rows are the writer's lines, each ending in "\n"; at moves past each newline until the
    // text is used up.
    for (size_t at = 0, row = 0; at < rows.size(); row++) {
        const size_t end = rows.find('\n', at);
        std::string line = rows.substr(at, end - at);
        if (c.separator != nullptr)
            line = replaced(replaced(line, "  ", c.separator), " ", c.separator);
        // between_rows goes only before the second and later rows, because before_rows already
        // fills the gap after the keyword.
        text += (row > 0 ? c.between_rows : "") + line + c.row_end + "\n";
        at = end + 1;
    }
    return c.crlf ? crlf(text) : text;
}

/* The property table is read as one table, one row a line: blank and comment lines before
 * and between the rows and comments behind them are stepped over, and each row's name,
 * value and unit come from its own line, in the block as in the material file. */
TEST(KflMaterial, TableLayoutsReadRowByRow)
{
    // The rows are added out of name order, so the block, which keeps the order, and the file,
    // which sorts it, expect different sequences.
    const std::string dir = make_temp_dir();
    KFL_Material m;
    kfl_material_set_name(m, "steel");
    kfl_material_add_property(m, "Thermal Conductivity", 50.0, "W/(m*K)");
    kfl_material_add_property(m, "Density", 7800.0, "kg/(m*m*m)");
    kfl_material_add_property(m, "Heat Capacity", 460.0, "J/(kg*K)");
    const std::string block = dir + "/block.kprb", file = dir + "/steel.kmat";
    ASSERT_EQ(0, kfl_material_write_block(m, "BODY_0:", 'w', block));
    ASSERT_EQ(0, kfl_material_write_file(m, file));
    const std::string block_text = read_file_bytes(block), file_text = read_file_bytes(file);
    KFL_Material sorted;
    // The expected sorted properties are read once from the untouched file, before the loop writes
    // its laid-out versions over it.
    ASSERT_EQ(0, kfl_material_read_file(sorted, file));
    for (const LayoutCase &c : kLayoutCases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(write_file_bytes(block, laid_out(block_text, "KMAT_properties:BODY_0:", c)));
        ASSERT_TRUE(write_file_bytes(file, laid_out(file_text, "properties:", c)));
        // Both targets start with four other properties, so a read that kept or mixed in old rows
        // would fail the comparison.
        KFL_Material from_block = heat_transfer_material(), from_file = heat_transfer_material();
        // If the read fails, the laid-out text is printed after the failure message to show which
        // layout was refused.
        EXPECT_EQ(0, kfl_material_read_block(from_block, "BODY_0:", block)) << read_file_bytes(block);
        EXPECT_EQ(properties_of(m), properties_of(from_block));
        EXPECT_EQ(0, kfl_material_read_file(from_file, file)) << read_file_bytes(file);
        EXPECT_EQ(properties_of(sorted), properties_of(from_file));
    }
}

namespace {

// Each case names a table layout; table holds the lines after the properties keyword, and every
// file declares three properties.
struct UnreadTableCase {
    const char *name;
    const char *table; /* the lines behind the properties keyword's line; the count is 3 */
};

} // namespace

/* A table that cannot be read one row a line is refused (6) and the material is kept:
 * a name is never paired with another line's value or unit. */
static const UnreadTableCase kUnreadTableCases[] = {
    {"a value on the line below its name",
     "Density\n7800 kg/(m*m*m)\nHeat_Capacity 460 J/(kg*K)\nThermal_Conductivity 50 W/(m*K)\n"},
    {"a comment where the value stands",
     "Density # 7800\nHeat_Capacity 460 J/(kg*K)\nThermal_Conductivity 50 W/(m*K)\nx 1 u\n"},
    {"a unit joined to the value",
     "Density 7800kg/(m*m*m)\nHeat_Capacity 460 J/(kg*K)\nThermal_Conductivity 50 W/(m*K)\n"},
    {"a value that is no number",
     "Density 7,8e3 kg/(m*m*m)\nHeat_Capacity 460 J/(kg*K)\nThermal_Conductivity 50 W/(m*K)\n"},
    {"a row commented out, the next keyword in its place",
     "Density 7800 kg/(m*m*m)\n# Heat_Capacity 460 J/(kg*K)\nThermal_Conductivity 50 W/(m*K)\n"
     "NEXT: 1 u\n"},
    {"the file ends before the last row",
     "Density 7800 kg/(m*m*m)\n\n# Heat_Capacity 460 J/(kg*K)\n\nThermal_Conductivity 50 "
     "W/(m*K)\n"},
};

TEST(KflMaterial, TableThatDoesNotReadRowByRowIsRefused)
{
    const std::string dir = make_temp_dir();
    for (const UnreadTableCase &c : kUnreadTableCases) {
        SCOPED_TRACE(c.name);
        const std::string file = dir + "/m.kmat", block = dir + "/m.kprb";
        // These headers have no version line and no blank after "properties:", and both files
        // carry the same table lines.
        ASSERT_TRUE(write_file_bytes(file, std::string("NAME: new\nNPROP: 3\nproperties:\n") +
                                               c.table));
        ASSERT_TRUE(write_file_bytes(block, std::string("KMAT_NAME:X new\nKMAT_NPROP:X 3\n"
                                                        "KMAT_properties:X\n") +
                                                c.table));
        KFL_Material from_file = heat_transfer_material(), from_block = heat_transfer_material();
        // Both readers must return a format error, and the loop below checks that the name and the
        // four old properties are unchanged.
        EXPECT_EQ(KFL_ERROR_FILE_FORMAT, kfl_material_read_file(from_file, file));
        EXPECT_EQ(KFL_ERROR_FILE_FORMAT, kfl_material_read_block(from_block, "X", block));
        for (const KFL_Material *read : {&from_file, &from_block}) {
            EXPECT_EQ(properties_of(heat_transfer_material()), properties_of(*read));
            EXPECT_EQ("User defined", kfl_material_get_name(*read));
        }
    }
}

// A path in a directory that does not exist cannot be written; files that do not exist cannot be
// read. None of these failures may change the material or set its file name.
TEST(KflMaterial, UnreadableAndUnwritableFiles)
{
    std::string dir = make_temp_dir();
    KFL_Material m = heat_transfer_material();
    EXPECT_EQ(KFL_ERROR_FILE_WRITE, kfl_material_write_file(m, dir + "/no/such/dir/m.kmat"));
    EXPECT_EQ(KFL_ERROR_FILE_READ, kfl_material_read_file(m, dir + "/missing.kmat"));
    EXPECT_EQ(KFL_ERROR_FILE_READ, kfl_material_read_block(m, "X", dir + "/missing.kprb"));
    EXPECT_EQ("", kfl_material_get_file_name(m));
    EXPECT_EQ(properties_of(heat_transfer_material()), properties_of(m));
}

namespace {
// rows holds the lines after the properties keyword, for a declared count of 2.
struct BadValueCase {
    const char *name;
    const char *rows;
};
// "nan" is refused even though the C library's number parsing accepts that spelling; a missing
// second row is a format error, the same as a bad value.
const BadValueCase kBadValueCases[] = {
    {"not a number", "a  1.0  u\nb  x17  v\n"},
    {"missing row", "a  1.0  u\n"},
    {"nan", "a  nan  u\nb  2.0  v\n"},
};
} // namespace

// A bad row makes the read fail as a whole: unlike a missing count, it keeps the old name as well
// as the old properties.
TEST(KflMaterial, PropertyValueThatDoesNotReadLeavesTheMaterialAsItWas)
{
    std::string dir = make_temp_dir();
    for (const BadValueCase &c : kBadValueCases) {
        SCOPED_TRACE(c.name);
        std::string path = dir + "/bad.kmat";
        ASSERT_TRUE(write_file_bytes(path, std::string("!VERSION: 1.0.0\nNAME: new_name\n"
                                                       "NPROP: 2\nproperties: \n") +
                                               c.rows));
        KFL_Material m = heat_transfer_material();
        // The same rows are then read as a block with an empty prefix, and the block reader must
        // fail in the same way.
        EXPECT_EQ(KFL_ERROR_FILE_FORMAT, kfl_material_read_file(m, path));
        EXPECT_EQ(properties_of(heat_transfer_material()), properties_of(m));
        EXPECT_EQ("User defined", kfl_material_get_name(m));

        std::string block = dir + "/bad.kprb";
        ASSERT_TRUE(write_file_bytes(block, std::string("KMAT_NAME: new_name\nKMAT_NPROP: 2\n"
                                                        "KMAT_properties: \n") +
                                                c.rows));
        KFL_Material b = heat_transfer_material();
        EXPECT_EQ(KFL_ERROR_FILE_FORMAT, kfl_material_read_block(b, "", block));
        EXPECT_EQ(properties_of(heat_transfer_material()), properties_of(b));
        EXPECT_EQ("User defined", kfl_material_get_name(b));
    }
}
