/*
 * kfl_link_test.cpp -- the link record (values stored and fetched by code, defaults for
 * absent codes, the valid flag) and the link file: exact text, round trip, the exact
 * standard-error lines of its faults, bad and truncated files that leave the record
 * as it was, and failed writes that keep the old file.
 */
#include <gtest/gtest.h>

#include <string>

#include <unistd.h>

#include "capture.h"
#include "kfl_link.h"
#include "kfl_test_files.h"

// Root of the fixtures for this file. KLS_TEST_DATA_DIR comes from the build, so the tests find
// displacements.lnk and with_temperature.lnk wherever the build tree is placed.
static const std::string kDataDir = std::string(KLS_TEST_DATA_DIR) + "/kfl_link";

namespace {

// One bad file fed to kfl_link_read. Its standard error is compared only after the temporary path
// is replaced by "FILE" and the digits are masked, so one expected text holds for any directory
// and any number printed.
struct LinkFaultCase {
    const char *name;
    const char *text;     /* file content; null: the file does not exist */
    int record_nnodes;    /* node count set before the read */
    const char *message;  /* standard error with digits masked, "FILE" for the path */
};

} /* namespace */

/* Every field of a record in one text. */
static std::string describe(const KFL_Link &link)
{
    // A "%.9g" double with its leading blank fits easily in 64 bytes, even "-1.23456789e-308".
    char buf[64];
    // Two records print the same text exactly when the flag, both counts, the codes and every
    // value match to nine significant digits. The tests use it to compare a whole record in one
    // step.
    std::string text = "valid " + std::to_string(link.valid) + " nnodes " +
                       std::to_string(link.nnodes) + " nvars " + std::to_string(link.nvars);
    // The codes are walked by variables.count, not by nvars. A record whose list and count
    // disagree still prints both and so does not compare equal.
    for (int i = 0; i < link.variables.count; i++)
        text += " " + std::to_string(link.variables[i]);
    text += " |";
    // Rows are variables and columns are nodes: after kfl_link_set_nnodes(5), one
    // kfl_link_set_values gives 1 row and 5 columns.
    for (int i = 0; i < link.values.rows; i++)
        for (int j = 0; j < link.values.cols; j++) {
            snprintf(buf, sizeof buf, " %.9g", link.values(i, j));
            text += buf;
        }
    return text;
}

/* A record read completely from the fixture with codes 9, 10 and 11 for 3 nodes. */
static KFL_Link read_displacements()
{
    KFL_Link link = kfl_link_init();
    kfl_link_set_nnodes(link, 3);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
    // returning void. A failed read still returns the record and is reported.
    EXPECT_TRUE(kfl_link_read(link, kDataDir + "/displacements.lnk"));
    return link;
}

// Codes 9 and 11 are in the fixture and come back per node. Code 1 is not, so the call returns
// false, yet out still gets one default of 273.15 for each of the 3 nodes.
TEST(KflLink, ReadValuesAndDefaults)
{
    KFL_Link link = read_displacements();
    EXPECT_TRUE(link.valid);
    KGL_Vector out;
    EXPECT_TRUE(kfl_link_get_values(link, 9, out));
    ASSERT_EQ(3, out.count);
    EXPECT_DOUBLE_EQ(0.002, out[1]);
    EXPECT_TRUE(kfl_link_get_values(link, 11, out));
    EXPECT_DOUBLE_EQ(0.125, out[2]);
    EXPECT_FALSE(kfl_link_get_values(link, 1, out));
    ASSERT_EQ(3, out.count);
    for (int j = 0; j < 3; j++)
        EXPECT_DOUBLE_EQ(273.15, out[j]);
}

// A record that never read a file is not valid, so nothing is delivered, even for code 1 just
// stored. out keeps its old 3 entries, starting with 7, and no defaults are filled in.
TEST(KflLink, NewRecordDeliversNothing)
{
    KFL_Link link = kfl_link_init();
    kfl_link_set_nnodes(link, 3);
    kfl_link_set_values(link, 1, doubles({1, 2, 3}));
    KGL_Vector out = doubles({7, 8, 9});
    EXPECT_FALSE(kfl_link_get_values(link, 1, out));
    EXPECT_FALSE(kfl_link_get_values(link, 2, out));
    EXPECT_EQ(7.0, out[0]);
    EXPECT_EQ(3, out.count);
}

TEST(KflLink, SetValuesAppendsOrOverwrites)
{
    KFL_Link link = read_displacements();
    // Code 10 is already present, so its row is overwritten and nvars stays 3. Code 1 is new, so
    // it is appended as the fourth code. Code 9's values, such as 0.003 at node 2, stay untouched.
    kfl_link_set_values(link, 10, doubles({-1, -2, -3}));
    EXPECT_EQ(3, link.nvars);
    kfl_link_set_values(link, 1, doubles({300, 310, 320}));
    EXPECT_EQ(4, link.nvars);
    ASSERT_EQ(4, link.variables.count);
    EXPECT_EQ(1, link.variables[3]);
    KGL_Vector out;
    EXPECT_TRUE(kfl_link_get_values(link, 10, out));
    EXPECT_EQ(-2.0, out[1]);
    EXPECT_TRUE(kfl_link_get_values(link, 9, out));
    EXPECT_DOUBLE_EQ(0.003, out[2]);

    /* A new node count drops the variables, keeping the record consistent. */
    kfl_link_set_nnodes(link, 5);
    EXPECT_EQ(0, link.nvars);
    EXPECT_EQ(0, link.values.rows);
    // After the reset, a vector sized to the new node count of 5 makes the first row.
    kfl_link_set_values(link, 1, KGL_Vector(5));
    EXPECT_EQ(1, link.values.rows);
    EXPECT_EQ(5, link.values.cols);
}

// The written bytes must equal with_temperature.lnk, so that fixture fixes the exact format. A
// fresh record with no node count of its own takes the file's count on reading back, and neither
// call prints anything.
TEST(KflLink, WrittenFileIsExactAndReadsBack)
{
    KFL_Link link = read_displacements();
    kfl_link_set_values(link, 1, doubles({300, 310, 320}));
    const std::string dir = make_temp_dir();
    const std::string path = dir + "/out.lnk";
    OutputCapture capture;
    ASSERT_TRUE(kfl_link_write(link, path));
    EXPECT_EQ(read_file_bytes(kDataDir + "/with_temperature.lnk"), read_file_bytes(path));

    KFL_Link back = kfl_link_init();
    ASSERT_TRUE(kfl_link_read(back, path));
    EXPECT_EQ(describe(link), describe(back));
    EXPECT_EQ("", capture.err());
}

// A failed read of a missing file keeps the node count of 3, so code 1 can still be stored and
// written. The file then holds that one code, with each value in six-digit exponent form followed
// by a blank.
TEST(KflLink, UnreadFileWritesTheTemperatureAlone)
{
    const std::string dir = make_temp_dir();
    KFL_Link link = kfl_link_init();
    kfl_link_set_nnodes(link, 3);
    {
        OutputCapture capture;
        EXPECT_FALSE(kfl_link_read(link, dir + "/missing.lnk"));
    }
    kfl_link_set_values(link, 1, doubles({300, 310, 320}));
    ASSERT_TRUE(kfl_link_write(link, dir + "/t.lnk"));
    EXPECT_EQ("!VERSION: 1.0.0\nNNODES: 3\nNVARS: 1\nvariables: 1\n"
              "values: 3.000000e+02 3.100000e+02 3.200000e+02 \n",
              read_file_bytes(dir + "/t.lnk"));
}

// "node count mismatch" is the only case that keeps the record's own 3 nodes, which disagree with
// the file's 2. Huge counts are accepted as numbers and fail later on the codes or values actually
// present. "1.5" and "two" are rejected as a whole. The two value cases differ: 3 numbers for a
// 2-by-2 table give the count message, while 4 numbers spread over rows of 1, 2 and 1 give the
// per-row message.
static const LinkFaultCase kLinkFaultCases[] = {
    {"missing file", nullptr, 0,
     "Link: KFL: ERROR: FILE CAN NOT BE OPPENED FOR READING\n"},
    {"no node count", "!VERSION: 1.0.0\nNVARS: 0\nvariables:\nvalues:\n", 0,
     "Link: KFL: ERROR: FLAG CAN NOT BE FOUND\n"},
    {"no variable count", "NNODES: 2\nvariables:\nvalues:\n", 0,
     "KFL: ERROR: FLAG CAN NOT BE FOUND\n"},
    {"no codes", "NNODES: 2\nNVARS: 1\nvalues: 1 2\n", 0,
     "KFL: ERROR: FLAG CAN NOT BE FOUND\n"},
    {"no values", "NNODES: 2\nNVARS: 1\nvariables: 1\n", 0,
     "KFL: ERROR: FLAG CAN NOT BE FOUND\n"},
    {"node count mismatch", "NNODES: 2\nNVARS: 1\nvariables: 1\nvalues: 1 2\n", 3,
     "Link: KFL: ERROR: FILE CONTENT IS NOT VALID (FILE: NNODES: # instead of #)\n"},
    {"negative node count", "NNODES: -2\nNVARS: 0\nvariables:\nvalues:\n", 0,
     "Link: KFL: ERROR: FILE CONTENT IS NOT VALID (FILE: NNODES: \"-#\" is no count)\n"},
    {"node count not a number", "NNODES: two\nNVARS: 0\nvariables:\nvalues:\n", 0,
     "Link: KFL: ERROR: FILE CONTENT IS NOT VALID (FILE: NNODES: \"two\" is no count)\n"},
    {"negative variable count", "NNODES: 2\nNVARS: -1\nvariables:\nvalues:\n", 0,
     "KFL: ERROR: FILE CONTENT IS NOT VALID (FILE: NVARS: \"-#\" is no count)\n"},
    {"huge variable count", "NNODES: 2\nNVARS: 2000000000\nvariables: 1\nvalues: 1 2\n", 0,
     "KFL: ERROR: FILE CONTENT IS NOT VALID (FILE: variables: fewer than # codes)\n"},
    {"code not a number", "NNODES: 2\nNVARS: 2\nvariables:\n1\nx\nvalues:\n1 2\n3 4\n", 0,
     "KFL: ERROR: FILE CONTENT IS NOT VALID (FILE: variables: code # is not an integer)\n"},
    {"code beyond int", "NNODES: 1\nNVARS: 1\nvariables: 4294967297\nvalues: 1\n", 0,
     "KFL: ERROR: FILE CONTENT IS NOT VALID (FILE: variables: code # is not an integer)\n"},
    {"node count with a tail", "NNODES: 1.5\nNVARS: 1\nvariables: 1\nvalues: 1\n", 0,
     "Link: KFL: ERROR: FILE CONTENT IS NOT VALID (FILE: NNODES: \"#.#\" is no count)\n"},
    {"huge node count", "NNODES: 2000000000\nNVARS: 1\nvariables: 1\nvalues: 1 2\n", 0,
     "KFL: ERROR: FILE CONTENT IS NOT VALID (FILE: values: fewer than # values)\n"},
    {"truncated values", "NNODES: 2\nNVARS: 2\nvariables:\n1\n9\nvalues:\n1 2\n3\n", 0,
     "KFL: ERROR: FILE CONTENT IS NOT VALID (FILE: values: fewer than # values)\n"},
    {"short row", "NNODES: 2\nNVARS: 2\nvariables:\n1\n9\nvalues:\n1\n2 3\n4\n", 0,
     "KFL: ERROR: FILE CONTENT IS NOT VALID (FILE: values: value # of row # is missing or "
     "not a number)\n"},
    {"value not a number", "NNODES: 2\nNVARS: 1\nvariables: 1\nvalues: 1 hot\n", 0,
     "KFL: ERROR: FILE CONTENT IS NOT VALID (FILE: values: value # of row # is missing or "
     "not a number)\n"},
};

TEST(KflLink, FaultsPrintOneLineAndLeaveTheRecord)
{
    const std::string dir = make_temp_dir();
    const std::string path = dir + "/bad.lnk";
    for (const LinkFaultCase &c : kLinkFaultCases) {
        SCOPED_TRACE(c.name);
        // For the missing-file case, unlink's result is ignored, because the file may not exist
        // yet.
        if (c.text)
            ASSERT_TRUE(write_file_bytes(path, c.text));
        else
            unlink(path.c_str());
        // Each case starts from a complete, valid read of the fixture.
        KFL_Link link = read_displacements();
        // 3 keeps the fixture's count. Any other count, here 0, goes through kfl_link_set_nnodes,
        // which also drops all variables.
        if (c.record_nnodes != 3)
            kfl_link_set_nnodes(link, c.record_nnodes);
        // The flag is forced on, so the check below proves that the failed read itself cleared it.
        link.valid = true;
        // The expected state is the record as it was, with only the flag cleared. Any partial read
        // into counts, codes or values would make describe differ.
        KFL_Link before = link;
        before.valid = false;
        OutputCapture capture;
        EXPECT_FALSE(kfl_link_read(link, path));
        std::string err = capture.err();
        // Only the first occurrence of the path is replaced, which is enough for the single line
        // each fault prints.
        const size_t at = err.find(path);
        if (at != std::string::npos)
            err.replace(at, path.size(), "FILE");
        EXPECT_EQ(c.message, mask_digits(err));
        EXPECT_EQ(describe(before), describe(link));
        KGL_Vector out;
        // With the flag cleared, even code 9, read successfully before, is no longer delivered.
        EXPECT_FALSE(kfl_link_get_values(link, 9, out));
    }
}

/* A file without variables -- the writer makes one of a record that has none -- reads
 * back whatever its node count, unless the record has another node count of its own, and
 * delivers no values: nothing in it backs a row of that many nodes. */
TEST(KflLink, FileWithoutVariablesReadsBackAndDeliversNothing)
{
    // valid is both the expected result of kfl_link_read and whether standard error stays empty.
    struct Case { const char *name; int record_nnodes; int file_nnodes; bool valid; };
    static const Case cases[] = {
        {"no nodes into a new record", 0, 0, true},
        {"the record's node count", 4, 4, true},
        {"nodes into a new record", 0, 4, true},
        {"a huge node count into a new record", 0, 2000000000, true},
        {"another node count", 4, 5, false},
    };
    const std::string dir = make_temp_dir();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        /* Written by the program itself: a record with a node count and no variables. */
        KFL_Link written = kfl_link_init();
        kfl_link_set_nnodes(written, c.file_nnodes);
        ASSERT_TRUE(kfl_link_write(written, dir + "/empty.lnk"));
        EXPECT_EQ("!VERSION: 1.0.0\nNNODES: " + std::to_string(c.file_nnodes) +
                      "\nNVARS: 0\nvariables:\nvalues:\n",
                  read_file_bytes(dir + "/empty.lnk"));
        KFL_Link link = kfl_link_init();
        kfl_link_set_nnodes(link, c.record_nnodes);
        OutputCapture capture;
        EXPECT_EQ(c.valid, kfl_link_read(link, dir + "/empty.lnk"));
        EXPECT_EQ(c.valid, capture.err().empty()) << capture.err();
        if (c.valid) {
            EXPECT_EQ(c.file_nnodes, link.nnodes);
            EXPECT_EQ(0, link.nvars);
        }
        KGL_Vector out = doubles({7, 8});
        EXPECT_FALSE(kfl_link_get_values(link, 1, out));
        // A valid record without variables empties out to 0 entries. A record left invalid by the
        // mismatch keeps the caller's 2 entries.
        EXPECT_EQ(c.valid ? 0 : 2, out.count);
    }
}

TEST(KflLink, EveryTruncationOfAWrittenFileFails)
{
    const std::string dir = make_temp_dir();
    const std::string text = read_file_bytes(kDataDir + "/with_temperature.lnk");
    /* Cuts that leave at least one value out entirely (the last value with its blank
     * and line end is 14 bytes). */
    for (size_t cut = 0; cut + 14 < text.size(); cut += 5) {
        SCOPED_TRACE(cut);
        ASSERT_TRUE(write_file_bytes(dir + "/cut.lnk", text.substr(0, cut)));
        KFL_Link link = kfl_link_init();
        OutputCapture capture;
        EXPECT_FALSE(kfl_link_read(link, dir + "/cut.lnk"));
        EXPECT_FALSE(link.valid);
        EXPECT_EQ(0, link.nvars);
    }
}

TEST(KflLink, FailedWriteIsReportedAndKeepsTheOldFile)
{
    const std::string dir = make_temp_dir();
    KFL_Link link = read_displacements();
    const char *message = "KFL: ERROR: FILE CAN NOT BE OPPENED FOR WRITING\n";
    // A path under missing directories and an existing directory both fail to open, with the same
    // single line on standard error.
    for (const std::string &target : {dir + "/no/such/dir/x.lnk", dir}) {
        SCOPED_TRACE(target);
        OutputCapture capture;
        EXPECT_FALSE(kfl_link_write(link, target));
        EXPECT_EQ(message, capture.err());
    }

    const std::string path = dir + "/old.lnk";
    ASSERT_TRUE(kfl_link_write(link, path));
    const std::string old_text = read_file_bytes(path);
    KFL_Link big = kfl_link_init();
    // 20000 values of 13 bytes each ("0.000000e+00 ") need about 260000 bytes. That is far over
    // the 65536 allowed, so the write must fail part way.
    kfl_link_set_nnodes(big, 20000);
    kfl_link_set_values(big, 1, KGL_Vector(20000));
    bool written;
    std::string err;
    {
        FileSizeLimit limit(64 * 1024);
        OutputCapture capture;
        written = kfl_link_write(big, path);
        err = capture.err();
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(message, err);
    // The target still holds the earlier text byte for byte, so the failed write never replaced or
    // truncated it.
    EXPECT_EQ(old_text, read_file_bytes(path));
    EXPECT_EQ(1, entries_in(dir)); /* no temporary file is left */
}
