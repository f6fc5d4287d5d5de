/*
 * kfl_problem_check_test.cpp -- the check of a problem file for a run, on the hand-written
 * bar's problem file with one mistake a row: each mistake a user makes by hand is refused
 * with its line, keyword and word, or warned of, and what the writers write passes.
 */
#include "kfl_problem_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capture.h"
#include "kfl_problem.h"
#include "kfl_problem_kprb.h"

namespace {

// The hand-written bar problem file in the test-data directory that the build passes in as
// KLS_TEST_DATA_DIR; each row of the table edits a copy of its text.
const std::string kBar = std::string(KLS_TEST_DATA_DIR) + "/calmor/hand_written_case/bar.kprb";

// One hand-made edit of the bar's file, with the fault or warning that the check must answer it
// with.
struct MistakeCase {
    const char *name;
    const char *from; /* text replaced in the bar's file; empty: append `to` */
    const char *to;
    const char *fault;   /* a part of the fault; empty: the file passes */
    const char *warning; /* a part of the one warning; empty: none */
};

const MistakeCase kMistakes[] = {
    {"the bar as written", "", "", "", ""},
    {"word as temperature", "FACE_0: 400", "FACE_0: abc",
     "/bar.kprb\", line 17: KCND_BC_values:FACE_0: \"abc\" is not a number", ""},
    {"nan as temperature", "FACE_0: 400", "FACE_0: nan", "line 17: KCND_BC_values:FACE_0: \"nan\"", ""},
    {"comma decimal", "\n500\n", "\n5,0e2\n", "line 20: KCND_BC_values:FACE_1: \"5,0e2\" is not a number", ""},
    {"hexadecimal", "\n500\n", "\n0x1F4\n", "\"0x1F4\" is not a number", ""},
    {"two values on one line", "FACE_1:\n500\n300", "FACE_1: 500 300",
     "line 19: KCND_BC_values:FACE_1: \"500\" is followed by a second number \"300\"", ""},
    {"comment after the list keyword", "FACE_1:\n500\n300", "FACE_1:\n# h, then T\n500\n\n# ambient\n300", "", ""},
    {"time step with unit joined", "", "TSSIZE: 1ms\n", "line 29: TSSIZE: \"1ms\" is not a number", ""},
    {"time step twice on a line", "", "TSSIZE: 10 20\n", "TSSIZE: \"10\" is followed by a second number \"20\"", ""},
    {"unit as its own word", "", "TSSIZE: 10 s\n", "", ""},
    {"setting keyword alone before the next keyword", "RADIATION: 0", "RADIATION:",
     "line 10: RADIATION: has no value", ""},
    {"integer written with a point", "MATRIX_SOLVER: 2", "MATRIX_SOLVER: 2.0", "", ""},
    {"fractional group count", "NF: 2", "NF: 2.5", "line 14: NF: \"2.5\" is not an integer", ""},
    {"negative group count", "NL: 0", "NL: -1", "line 13: NL: -1 is no group count", ""},
    {"type beyond the table", "FACE_1: 2", "FACE_1: 20",
     "line 18: KCND_BC_TYPE:FACE_1: 20 is no boundary-condition type; the types are the codes 0 to 13", ""},
    {"negative type", "FACE_1: 2", "FACE_1: -1", "KCND_BC_TYPE:FACE_1: -1 is no boundary-condition type", ""},
    {"type as a word", "FACE_1: 2", "FACE_1: Convection",
     "KCND_BC_TYPE:FACE_1: \"Convection\" is not an integer; the boundary-condition types", ""},
    {"initial type beyond the table", "", "KCND_IC_TYPE:BODY_0: 6\n",
     "KCND_IC_TYPE:BODY_0: 6 is no initial-condition type; the types are the codes 0 to 5", ""},
    {"lower-case group", "KCND_BC_TYPE:FACE_1:", "KCND_BC_TYPE:face_1:",
     "line 18: \"KCND_BC_TYPE:face_1:\" does not name a group", ""},
    {"leading zero", "KCND_BC_TYPE:FACE_1:", "KCND_BC_TYPE:FACE_01:", "does not name a group", ""},
    {"colon missing", "KCND_BC_values:FACE_1:", "KCND_BC_values:FACE_1",
     "line 19: \"KCND_BC_values:FACE_1\" is no keyword; write \"KCND_BC_values:FACE_1:\"", ""},
    {"blank before the group", "KCND_BC_values:FACE_1:", "KCND_BC_values: FACE_1:",
     "\"KCND_BC_values:\" does not name a group", ""},
    {"misspelt block keyword", "KCND_BC_TYPE:FACE_1:", "KCND_BC_Type:FACE_1:",
     "\"KCND_BC_Type:FACE_1:\" is no keyword of a problem file", ""},
    {"group counted from 1", "KCND_BC_TYPE:FACE_1:", "KCND_BC_TYPE:FACE_2:",
     "KCND_BC_TYPE:FACE_2: names face group 2, which the file does not have (NF: 2; groups are "
     "counted from 0); this file has the groups FACE_0: to FACE_1: and BODY_0:", ""},
    {"property count misspelt", "KMAT_NPROP:BODY_0:", "KMAT_NPROPS:BODY_0:",
     "\"KMAT_NPROPS:BODY_0:\" is no keyword", ""},
    {"material without its count", "KMAT_NPROP:BODY_0: 3\n", "",
     "line 23: KMAT_NAME:BODY_0: stands without KMAT_NPROP:BODY_0:", ""},
    {"property value with a comma", "Thermal_Conductivity 50", "Thermal_Conductivity 5,0e1",
     "line 26: KMAT_properties:BODY_0: Thermal_Conductivity \"5,0e1\" is not a number", ""},
    {"property rows cut short", "KMAT_NPROP:BODY_0: 3", "KMAT_NPROP:BODY_0: 4",
     "KMAT_properties:BODY_0: holds 3 property rows; its KMAT_NPROP: asks for 4", ""},
    {"two comment lines between property rows", "Density 7800", "# a\n# b\nDensity 7800", "", ""},
    {"a corrected block appended", "", "KCND_BC_values:FACE_1:\n600\n300\n",
     "/bar.kprb\", lines 19 and 29: KCND_BC_values:FACE_1: is given twice", ""},
    {"a keyword in a comment", "KCND_BC_values:FACE_1:", "# old: KCND_BC_values:FACE_1: 250\nKCND_BC_values:FACE_1:", "", ""},
    {"unknown word", "", "atemp: 300\n", "",
     "/bar.kprb\", line 29: \"atemp:\" is no keyword of a problem file and is not read"},
    {"view-factor file on the next line", "RADIATION: 0", "RADIATION: 1\nVF_FILE:\nbar.kvfm",
     "line 11: VF_FILE: holds no file name on its line, and RADIATION: 1", ""},
    {"empty view-factor file without radiation", "", "VF_FILE:\n", "", ""},
    {"restart without its file", "", "RESTART: 1\nRESTART_FILE:\n",
     "line 30: RESTART_FILE: holds no file name on its line, and RESTART: 1", ""},
    {"blank before a keyword's colon", "TIME_SOLVER: 0", "TIME_SOLVER : 1",
     "line 7: \"TIME_SOLVER\" is no keyword; write \"TIME_SOLVER: 1\", the colon right behind "
     "the keyword and a blank behind the colon", ""},
    {"no blank behind a keyword's colon", "TIME_SOLVER: 0", "TIME_SOLVER:1",
     "line 7: \"TIME_SOLVER:1\" is no keyword; write \"TIME_SOLVER: 1\"", ""},
    {"blank before the colon, none behind it", "ATEMP: 300", "ATEMP :293.15 K",
     "line 11: \"ATEMP\" is no keyword; write \"ATEMP: 293.15 K\"", ""},
    {"keyword without its colon", "ATEMP: 300", "ATEMP 300",
     "line 11: \"ATEMP\" is no keyword; write \"ATEMP: 300\"", ""},
    {"list keyword apart from its colon, with its values", "", "patch_size :\n0.5\n0.5\n",
     "line 29: \"patch_size\" is no keyword; write \"patch_size:\"", ""},
    {"block keyword joined to its value", "KCND_BC_values:FACE_0: 400", "KCND_BC_values:FACE_0:400",
     "line 17: \"KCND_BC_values:FACE_0:400\" is no keyword; write \"KCND_BC_values:FACE_0: 400\"",
     ""},
    {"a value beyond its list's count", "FACE_1:\n500\n300", "FACE_1:\n500\n300\n250",
     "line 22: \"250\" is no keyword, no comment and no value of KCND_BC_values:FACE_1: (line "
     "19), which takes 2 values, one a line", ""},
    {"a second value line of a setting", "ATEMP: 300", "ATEMP: 300\n310",
     "line 12: \"310\" is no keyword, no comment and no value of ATEMP: (line 11), which takes "
     "one value", ""},
    {"values of a condition type that takes none", "KCND_BC_TYPE:BODY_0: 0",
     "KCND_BC_TYPE:BODY_0: 0\nKCND_BC_values:BODY_0: 300",
     "line 23: \"300\" is no keyword, no comment and no value of KCND_BC_values:BODY_0: (line "
     "23), which takes no value", ""},
    {"stray text", "", "the bar is steel\n",
     "line 29: \"the\" is no keyword, no comment and no value of KMAT_properties:BODY_0: (line "
     "25), which takes 3 values", ""},
    {"text in front of the first keyword", "!VERSION: 1.0.0", "bar case\n!VERSION: 1.0.0",
     "line 1: \"bar\" is no keyword, no comment and stands in front of the first keyword", ""},
    {"view-factor file on the next line, no radiation", "", "VF_FILE:\nbar.kvfm\n",
     "line 30: \"bar.kvfm\" is no keyword, no comment and no value of VF_FILE: (line 29), which "
     "takes no value", ""},
    {"tab-indented comment between values", "FACE_1:\n500\n300", "FACE_1:\n\t# h, then T\n500\n300",
     "", ""},
    {"comment naming a keyword behind a value", "KCND_BC_TYPE:FACE_0: 1",
     "KCND_BC_TYPE:FACE_0: 1   # tried before: KCND_BC_values:FACE_1: 250", "", ""},
    {"view-factor file a comment only", "RADIATION: 0", "RADIATION: 1\nVF_FILE: # later",
     "line 11: VF_FILE: holds no file name on its line, and RADIATION: 1", ""},
    {"vertical tab in a property row", "Density 7800", "Density\v7800", "", ""},
    {"a property named like a setting", "Density 7800", "gravity 7800", "", ""},
    {"no-break space in a number", "\n500\n", "\n500\xC2\xA0\n",
     "line 20: KCND_BC_values:FACE_1: \"500\xC2\xA0\" is not a number; it holds U+00A0 (a "
     "no-break space): write a plain blank", ""},
    {"no-break space beside a number", "\n500\n", "\n500 \xC2\xA0\n",
     "line 20: KCND_BC_values:FACE_1: \"500\" is followed by \"\xC2\xA0\"; it holds U+00A0", ""},
    {"Unicode minus in a number", "ATEMP: 300", "ATEMP: \xE2\x88\x92" "300",
     "line 11: ATEMP: \"\xE2\x88\x92" "300\" is not a number; it holds U+2212 (a minus sign): "
     "write the ASCII \"-\" instead", ""},
    {"other non-ASCII in a number", "ATEMP: 300", "ATEMP: 300\xC2\xB0",
     "ATEMP: \"300\xC2\xB0\" is not a number; it holds U+00B0, which is no ASCII", ""},
    {"byte-order mark at the start", "!VERSION:", "\xEF\xBB\xBF!VERSION:", "", ""},
    {"byte-order mark before a keyword", "ATEMP: 300", "\xEF\xBB\xBF" "ATEMP: 300",
     "line 11: a byte-order mark (U+FEFF, the bytes EF BB BF) stands in the line; remove it", ""},
};

// Builds a row's text: it appends c.to when c.from is empty, and otherwise replaces only the first
// place where c.from stands. A c.from that the text does not hold fails the test here and leaves
// the text unedited, so the row then checks the bar as written.
std::string replaced(const std::string &text, const MistakeCase &c)
{
    std::string out = text;
    if (std::string(c.from).empty())
        return out + c.to;
    // find stops at the first match, so a row whose c.from occurs twice edits only the earlier
    // occurrence.
    const size_t at = out.find(c.from);
    EXPECT_NE(std::string::npos, at) << c.from;
    if (at != std::string::npos)
        out.replace(at, std::string(c.from).size(), c.to);
    return out;
}

// Checks every mistake row against one file path in a fresh temporary directory. The path is
// rewritten for each row, so each check sees one edit only.
TEST(KflProblemCheck, HandWrittenMistakes)
{
    const std::string bar = read_file_bytes(kBar);
    // An empty read of the bar stops the test before any row runs, since every row would otherwise
    // check an edited empty text.
    ASSERT_FALSE(bar.empty());
    const std::string dir = make_temp_dir();
    for (const MistakeCase &c : kMistakes) {
        SCOPED_TRACE(c.name);
        // The name bar.kprb is kept in every row because the expected faults quote "/bar.kprb" and
        // must name the file.
        const std::string file = dir + "/bar.kprb";
        ASSERT_TRUE(write_file_bytes(file, replaced(bar, c)));
        // Declared inside the loop, so each row's check starts with an empty fault and no
        // warnings.
        std::string fault;
        std::vector<std::string> warnings;
        const bool ok = kfl_problem_check_file(file, fault, warnings);
        const std::string want = c.fault;
        // The check must return true exactly when the row expects no fault. The fault text is
        // printed when it does not.
        EXPECT_EQ(want.empty(), ok) << fault;
        if (!want.empty()) {
            // A refusal must hold the row's part and the file's name, so each fault tells the user
            // which file and line it comes from.
            EXPECT_NE(std::string::npos, fault.find(want)) << fault;
            EXPECT_NE(std::string::npos, fault.find("bar.kprb")) << fault;
        }
        // A row without a warning part demands an empty list. A row with one demands exactly one
        // warning that contains the part.
        if (std::string(c.warning).empty()) {
            EXPECT_TRUE(warnings.empty()) << (warnings.empty() ? "" : warnings[0]);
        } else {
            // ASSERT_EQ ends the whole test at this point and skips the later rows, so warnings[0]
            // is never read from an empty list.
            ASSERT_EQ(1u, warnings.size());
            EXPECT_NE(std::string::npos, warnings[0].find(c.warning)) << warnings[0];
        }
    }
}

/* What the problem writer writes passes, with every kind of group and a radiation set-up,
 * and with "\r\n" line ends. */
TEST(KflProblemCheck, WrittenFilesPass)
{
    // Writes a problem with one point group, two line groups, three face groups and one body group
    // through kfl_problem_write, and checks the file that results.
    const std::string dir = make_temp_dir();
    KFL_Problem problem;
    kfl_problem_set_file_name(problem, dir + "/written.kprb");
    kfl_problem_set_np(problem, 1);
    kfl_problem_set_nl(problem, 2);
    kfl_problem_set_nf(problem, 3);
    kfl_problem_set_nb(problem, 1);
    // Radiation and restart are set directly on the record, so the written file holds the
    // radiation and restart settings that the check must accept.
    problem.radiation = true;
    problem.restart = true;
    // A restart file name with a blank, so the check sees the writer's form of such a name.
    problem.restart_file = "old run.kres";
    ASSERT_EQ(0, kfl_problem_write(problem));
    std::string fault;
    std::vector<std::string> warnings;
    EXPECT_TRUE(kfl_problem_check_file(problem.file_name, fault, warnings)) << fault;
    EXPECT_TRUE(warnings.empty());
    // Rebuilds the file with '\r' put in front of every '\n', so "NP: 1\n" becomes "NP: 1\r\n".
    // The same file must still pass the check.
    std::string crlf;
    for (char ch : read_file_bytes(problem.file_name)) {
        if (ch == '\n')
            crlf += '\r';
        crlf += ch;
    }
    // The "\r\n" text overwrites the written file in place, so the second check reads the same
    // content with other line ends.
    ASSERT_TRUE(write_file_bytes(problem.file_name, crlf));
    EXPECT_TRUE(kfl_problem_check_file(problem.file_name, fault, warnings)) << fault;
}

} // namespace

namespace {

/* A mesh file given as the problem file is refused as a whole, not warned of line by
 * line. */
TEST(KflProblemCheck, MeshFileIsNoProblemFile)
{
    // A mesh file passed where a problem file is expected.
    const std::string mesh = std::string(KLS_TEST_DATA_DIR) + "/calmor/hand_written_case/bar.kmsh";
    std::string fault;
    std::vector<std::string> warnings;
    EXPECT_FALSE(kfl_problem_check_file(mesh, fault, warnings));
    // The whole fault is compared, not a part: it names the file and the three mesh keywords, and
    // points to the --kmsh and --kprb options.
    EXPECT_EQ("the problem file \"" + mesh + "\" holds the keywords of a mesh file (NODES:, "
              "BODIES_A:, FACES_A:) and none of a problem file; give the mesh with --kmsh and "
              "the problem file (.kprb) with --kprb", fault);
    // A refusal of the whole file comes without warnings line by line.
    EXPECT_TRUE(warnings.empty());
}

/* The bundled cases pass as they stand. */
TEST(KflProblemCheck, BundledCasesPass)
{
    // KLS_SOURCE_DIR is the source tree root given by the build, so the bundled files are checked
    // where they lie.
    const std::string root = KLS_SOURCE_DIR;
    for (const char *file : {"/examples/plate/plate.kprb", "/examples/radiation/open_box.kprb",
                             "/tests/data/calmor/hand_written_case/bar.kprb"}) {
        SCOPED_TRACE(file);
        std::string fault;
        std::vector<std::string> warnings;
        EXPECT_TRUE(kfl_problem_check_file(root + file, fault, warnings)) << fault;
        // The bundled files must pass with no warning at all, not merely without a fault.
        EXPECT_TRUE(warnings.empty()) << (warnings.empty() ? "" : warnings[0]);
    }
}

} // namespace
