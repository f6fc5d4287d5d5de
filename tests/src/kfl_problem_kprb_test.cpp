/*
 * kfl_problem_kprb_test.cpp -- the problem file: a hand-written file read into the
 * expected record, the writer's exact text and its read-back, the file-name texts
 * ("null", "%", empty VF_FILE), flags, per-face-group lists, absent keywords, foreign
 * types, bad group counts, failed writes and the view-factor path; and the reader,
 * which reads every keyword from a position found in one pass, against a reader that
 * searches each keyword from the start of the file.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "capture.h"
#include "kfl_error.h"
#include "kfl_keyword_read.h"
#include "kfl_problem.h"
#include "kfl_problem_kprb.h"
#include "kfl_problem_type.h"
#include "kfl_string.h"
#include "kfl_test_files.h"

// Directory of the fixtures, among them heat.kprb, the hand-written file that heat_problem()
// rebuilds through the API.
static const std::string kDataDir = std::string(KLS_TEST_DATA_DIR) + "/kfl_problem_kprb";

namespace {

// A file text, with the restart and view-factor file names that a record fresh from
// kfl_problem_init must hold after reading it.
struct FileNameCase {
    const char *name;
    const char *text;          /* the file */
    const char *restart_file;  /* after reading into a fresh record */
    const char *vf_file;
};

// One TIME_SOLVER text, the flag's value set before the read and the value expected after it.
struct FlagCase {
    const char *name;
    const char *text;
    bool before;
    bool expect;
};

// A text whose group counts the reader must refuse as a file-format error.
struct BadCountCase {
    const char *name;
    const char *text;
};

// The inputs to kfl_problem_vf_file_path and the vf_file that it must leave in the record.
struct VfPathCase {
    const char *name;
    const char *vf_file;
    const char *problem_file;
    const char *default_directory;
    const char *expect;
};

} /* namespace */

// Formats a double with %.9g, so described records compare doubles to nine significant digits. For
// example, 293.15 gives "293.15" and 1e-8 gives "1e-08".
static std::string number(double x)
{
    char buf[40];
    snprintf(buf, sizeof buf, "%.9g", x);
    return buf;
}

// Describes a condition as its type, then each of its variables as code=value/include flag.
static std::string describe_condition(const KFL_Condition &c)
{
    std::string text = " type " + std::to_string(c.type) + " [";
    for (int i = 0; i < c.variables.count; i++)
        text += " " + std::to_string(c.variables[i]) + "=" + number(c.values[i]) + "/" +
                std::to_string(c.include[i]);
    return text + " ]";
}

// Describes a material as its quoted name and comment, then each property as name=value unit.
static std::string describe_material(const KFL_Material &m)
{
    std::string text = " '" + m.name + "' '" + m.comment + "' [";
    for (int i = 0; i < kfl_material_get_count(m); i++)
        text += " " + kfl_material_get_property_name(m, i) + "=" +
                number(kfl_material_get_value(m, i)) + " " + kfl_material_get_unit(m, i);
    return text + " ]";
}

/* Every setting, list and group record of a problem (not its file name), one text. */
static std::string describe(const KFL_Problem &p)
{
    // Each section begins on its own line, so a failed EXPECT_EQ between two descriptions shows
    // which section differs.
    std::string t = "name '" + p.name + "' type " + std::to_string(p.type) + " flag " +
                    std::to_string(p.type_flag) + " nonlinear " + std::to_string(p.nonlinear);
    t += "\ntime " + std::to_string(p.time_solver) + " " + std::to_string(p.nts) + " " +
         number(p.tssize) + " " + number(p.start_time) + " " + std::to_string(p.restart) +
         " '" + p.restart_file + "' " + std::to_string(p.wfreq);
    t += "\nsolver " + std::to_string(p.ofreq_solver) + " " + std::to_string(p.matrix_solver) +
         " " + std::to_string(p.ninner) + " " + std::to_string(p.nouter) + " " +
         std::to_string(p.nliner) + " " + number(p.cval) + " " + std::to_string(p.log_write);
    t += "\ncounts " + std::to_string(p.point.count) + " " + std::to_string(p.line.count) +
         " " + std::to_string(p.face.count) + " " + std::to_string(p.body.count);
    t += "\nradiation " + std::to_string(p.radiation) + " " + std::to_string(p.visibility) +
         " " + std::to_string(p.hc_resolution) + " '" + p.vf_file + "'";
    // The letters e, r, s and a mark each per-face list, so lists of different lengths cannot run
    // together unnoticed.
    t += "\nfaces";
    for (int i = 0; i < p.emitters.count; i++)
        t += " e" + std::to_string(p.emitters[i]);
    for (int i = 0; i < p.receivers.count; i++)
        t += " r" + std::to_string(p.receivers[i]);
    for (int i = 0; i < p.patch_size.count; i++)
        t += " s" + number(p.patch_size[i]);
    for (int i = 0; i < p.patch_angle.count; i++)
        t += " a" + number(p.patch_angle[i]);
    t += "\natemp " + number(p.atemp) + " gravity";
    for (int i = 0; i < p.gravity.count; i++)
        t += " " + number(p.gravity[i]);
    t += "\ndefault material" + describe_material(p.material);
    // Groups are described in the order point, line, face, body, with each group's boundary
    // condition, initial condition and material.
    const KFL_ProblemGroups *kinds[4] = {&p.point, &p.line, &p.face, &p.body};
    const char *names[4] = {"point", "line", "face", "body"};
    for (int k = 0; k < 4; k++)
        for (int i = 0; i < kinds[k]->count; i++) {
            t += "\n" + std::string(names[k]) + " " + std::to_string(i) + " bc" +
                 describe_condition(kinds[k]->bc[i].condition) + " ic" +
                 describe_condition(kinds[k]->ic[i].condition) + " material" +
                 describe_material(kinds[k]->material[i]);
        }
    return t;
}

/* A material named name with the given properties. */
static KFL_Material material_of(const KFL_Problem &p, const char *name,
                                std::initializer_list<const char *> props,
                                std::initializer_list<double> values,
                                std::initializer_list<const char *> units)
{
    // Starts from the problem's default material, so fields that are not set here, such as its
    // comment, stay the default's.
    KFL_Material m = kfl_problem_get_default_material(p);
    kfl_material_set_name(m, name);
    // Drops the default's properties, so the material holds exactly the listed ones in the listed
    // order.
    kfl_material_resize(m, 0);
    // props, values and units are walked together: values and units must each hold at least as
    // many entries as props.
    const char *const *u = units.begin();
    const double *v = values.begin();
    for (const char *prop : props)
        kfl_material_add_property(m, prop, *v++, *u++);
    return m;
}

/* The problem that tests/data/kfl_problem_kprb/heat.kprb holds, built through the API. */
static KFL_Problem heat_problem()
{
    // The counts are set first, because they size the per-group records and the per-face lists
    // that the later calls fill.
    KFL_Problem p = kfl_problem_init();
    kfl_problem_set_np(p, 1);
    kfl_problem_set_nf(p, 2);
    kfl_problem_set_nb(p, 1);
    kfl_problem_set_transient(p, true);
    kfl_problem_set_nts(p, 50);
    kfl_problem_set_time_step(p, 0.25);
    kfl_problem_set_start_time(p, 10.0);
    kfl_problem_set_restart(p, true);
    kfl_problem_set_restart_file(p, "old run.kres");
    kfl_problem_set_wfreq(p, 5);
    kfl_problem_set_ofreq_solver(p, 20);
    kfl_problem_set_matrix_solver(p, 0);
    kfl_problem_set_ninner(p, 30);
    kfl_problem_set_nouter(p, 40);
    kfl_problem_set_nliner(p, 12);
    kfl_problem_set_cval(p, 1e-8);
    kfl_problem_set_log_write(p, false);
    p.radiation = true; /* the reader does not set the nonlinear flag */
    kfl_problem_set_visibility(p, false);
    kfl_problem_set_hc_resolution(p, 300);
    kfl_problem_set_vf_file(p, "view factors.kvfm");
    // Two entries each, to match the two face groups that kfl_problem_set_nf gave the problem.
    KGL_IntegerVector emitters(2), receivers(2);
    emitters[0] = 1;
    receivers[1] = 1;
    kfl_problem_set_emitters(p, emitters);
    kfl_problem_set_receivers(p, receivers);
    KGL_Vector sizes(2), angles(2);
    sizes[0] = 0.5;
    sizes[1] = 0.25;
    angles[0] = 30.0;
    angles[1] = 45.0;
    kfl_problem_set_patch_sizes(p, sizes);
    kfl_problem_set_patch_angles(p, angles);
    p.atemp = 293.15;
    // Writes the three gravity components by index; the record from kfl_problem_init already has
    // three, as the gravity lines of the written empty problem show.
    p.gravity[0] = 0.0;
    p.gravity[1] = -9.81;
    p.gravity[2] = 0.0;

    /* Set on the stored records: an assignment would not carry every include flag. */
    kfl_bc_set_type(p.point.bc[0], 1);
    kfl_bc_set_value(p.point.bc[0], 1, 350.0);
    kfl_bc_set_type(p.face.bc[0], 2);
    kfl_bc_set_value(p.face.bc[0], 2, 25.0);
    kfl_bc_set_value(p.face.bc[0], 1, 300.0);
    // Variable 1 of the face condition has a value but is excluded, so the round trip checks that
    // a false include flag survives.
    kfl_bc_set_included(p.face.bc[0], 1, false);
    kfl_bc_set_type(p.body.bc[0], 3);
    kfl_bc_set_value(p.body.bc[0], 6, 500.0);
    kfl_ic_set_type(p.body.ic[0], 1);
    kfl_ic_set_value(p.body.ic[0], 1, 300.0);

    // The face and body groups get whole new materials, while the point group keeps the default
    // material.
    kfl_problem_set_face_material(p, 0, material_of(p, "Steel plate", {"Emissivity", "Density"},
                                                    {0.3, 7800.0}, {"N/A", "kg/(m*m*m)"}));
    kfl_problem_set_body_material(
        p, 0, material_of(p, "Copper", {"Density", "Heat Capacity", "Thermal Conductivity"},
                          {8960.0, 385.0, 401.0}, {"kg/(m*m*m)", "J/(kg*K)", "W/(m*K)"}));
    return p;
}

/* A problem read from text written into dir. */
static int read_text(KFL_Problem &p, const std::string &dir, const std::string &text)
{
    // Every call writes to the same case.kprb, so nothing from an earlier text stays behind. A
    // failed write is only an EXPECT, so the read still runs and returns its own code.
    const std::string path = dir + "/case.kprb";
    EXPECT_TRUE(write_file_bytes(path, text));
    kfl_problem_set_file_name(p, path);
    return kfl_problem_read(p);
}

TEST(KflProblemKprb, HandWrittenFileReadsIntoTheExpectedRecord)
{
    // A fresh record, so everything compared below comes from the file or from the defaults of its
    // type.
    KFL_Problem p = kfl_problem_init();
    kfl_problem_set_file_name(p, kDataDir + "/heat.kprb");
    ASSERT_EQ(0, kfl_problem_read(p));
    // Compares every setting, list and group at once against the record built through the API.
    EXPECT_EQ(describe(heat_problem()), describe(p));
    /* A few fields spelled out, so the comparison itself is anchored. */
    EXPECT_EQ("Heat Transfer", p.name);
    EXPECT_EQ("old run.kres", p.restart_file);
    EXPECT_EQ("view factors.kvfm", p.vf_file);
    EXPECT_FALSE(p.nonlinear);
    EXPECT_EQ(0, p.line.count);
    EXPECT_EQ(350.0, kfl_bc_get_value(p.point.bc[0], 1));
    EXPECT_FALSE(kfl_bc_is_included(p.face.bc[0], 1));
    EXPECT_EQ(300.0, kfl_ic_get_value(p.body.ic[0], 1));
    EXPECT_EQ("Steel plate", p.face.material[0].name);
    EXPECT_EQ(8960.0, kfl_material_get_value(p.body.material[0], 0));
}

TEST(KflProblemKprb, WriterGivesTheExactFileThatReadsBackEqual)
{
    const std::string dir = make_temp_dir();
    KFL_Problem p = heat_problem();
    // A name other than the type's own, to see where PROBLEM_NAME ends up in the written text.
    kfl_problem_set_name(p, "my own name");
    kfl_problem_set_file_name(p, dir + "/heat.kprb");
    ASSERT_EQ(0, kfl_problem_write(p));
    std::string expect = read_file_bytes(kDataDir + "/heat.kprb");
    // The expected text is the fixture with only its PROBLEM_NAME line changed to the new name.
    const std::string type_name = "PROBLEM_NAME: Heat Transfer\n";
    expect.replace(expect.find(type_name), type_name.size(), "PROBLEM_NAME: my own name\n");
    EXPECT_EQ(expect, read_file_bytes(dir + "/heat.kprb"));
    // Exactly one entry in the directory: the write leaves no other file beside the problem file.
    EXPECT_EQ(1, entries_in(dir));
    EXPECT_EQ("my own name", p.name);
    // Writing keeps the record's name and view-factor file name as they were set, without turning
    // the name into a path.
    EXPECT_EQ("view factors.kvfm", p.vf_file);

    KFL_Problem back = kfl_problem_init();
    kfl_problem_set_file_name(back, dir + "/heat.kprb");
    ASSERT_EQ(0, kfl_problem_read(back));
    // The file says "my own name", yet the read record is expected to hold "Heat Transfer", the
    // name of type 0 in the fixture.
    EXPECT_EQ("Heat Transfer", back.name);
    // p takes the same name so the two records can be compared in full.
    kfl_problem_set_name(p, "Heat Transfer");
    EXPECT_EQ(describe(p), describe(back));

    /* Written again from the record it read, the file is the original fixture. */
    ASSERT_EQ(0, kfl_problem_write(back));
    EXPECT_EQ(read_file_bytes(kDataDir + "/heat.kprb"), read_file_bytes(dir + "/heat.kprb"));
}

TEST(KflProblemKprb, ClearedVisibilityReadsBackWithEverythingElse)
{
    const std::string dir = make_temp_dir();
    KFL_Problem p = kfl_problem_init();
    kfl_problem_set_file_name(p, kDataDir + "/heat.kprb");
    ASSERT_EQ(0, kfl_problem_read(p));
    // Writes visibility true, then false, into the same file; the second write must replace the
    // first.
    kfl_problem_set_visibility(p, true);
    kfl_problem_set_file_name(p, dir + "/run.kprb");
    ASSERT_EQ(0, kfl_problem_write(p));
    // The final false must reach the file and read back, along with every other field.
    kfl_problem_set_visibility(p, false);
    ASSERT_EQ(0, kfl_problem_write(p));
    KFL_Problem back = kfl_problem_init();
    kfl_problem_set_file_name(back, dir + "/run.kprb");
    ASSERT_EQ(0, kfl_problem_read(back));
    EXPECT_FALSE(back.visibility);
    EXPECT_EQ(describe(p), describe(back));
}

TEST(KflProblemKprb, ProblemWithoutGroupsEndsWithTheSectionTitles)
{
    const std::string dir = make_temp_dir();
    KFL_Problem p = kfl_problem_init();
    kfl_problem_set_file_name(p, dir + "/empty.kprb");
    ASSERT_EQ(0, kfl_problem_write(p));
    const std::string text = read_file_bytes(dir + "/empty.kprb");
    // With no groups, each of the three section headings stands between lines holding only a
    // blank. Values are written in %e form with six decimals: ATEMP 273.15 becomes "2.731500e+02",
    // and gravity is -9.81 on its third component.
    const std::string tail =
        "VF_FILE: VIEW_FACTORS_DEFAULT_FILE\nemitters:\nreceivers:\npatch_size:\npatch_angle:\n"
        "ATEMP: 2.731500e+02\ngravity:\n0.000000e+00\n0.000000e+00\n-9.810000e+00\n"
        " \n# BOUNDARY CONDITIONS\n \n \n# INITIAL CONDITIONS\n \n \n# MATERIALS\n \n";
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(tail, text.substr(text.size() - tail.size()));
    // find returning 0 means the file begins with this text: the version line, the title comment,
    // then the problem description with type 0 and its name, up to "TIME_SOLVER: 0".
    EXPECT_EQ(0u, text.find("!VERSION: 1.0.0\n# --== Orvix Software - Problem File ==--\n \n"
                            "# PROBLEM DESCRIPTION\nPROBLEM_NAME: Heat Transfer\n"
                            "PROBLEM_TYPE: 0\n \n# TIME SET-UP\n \nTIME_SOLVER: 0\n"));
    // An empty restart file name is written as "null".
    EXPECT_NE(std::string::npos, text.find("RESTART_FILE: null\n"));

    KFL_Problem back = kfl_problem_init();
    // NF is set to 3 before the read, so the equal descriptions show that the file's zero group
    // counts replace the record's.
    kfl_problem_set_nf(back, 3);
    kfl_problem_set_file_name(back, dir + "/empty.kprb");
    ASSERT_EQ(0, kfl_problem_read(back));
    EXPECT_EQ(describe(p), describe(back));
    // The per-face lists shrink to the file's zero face groups as well.
    EXPECT_EQ(0, back.emitters.count);
}

TEST(KflProblemKprb, OneFaceGroupPutsEachListOnItsKeywordLine)
{
    const std::string dir = make_temp_dir();
    KFL_Problem p = kfl_problem_init();
    kfl_problem_set_nf(p, 1);
    kfl_problem_set_file_name(p, dir + "/one.kprb");
    ASSERT_EQ(0, kfl_problem_write(p));
    // With one face group, each list's single value stands on its keyword line: emitters 1,
    // receivers 1, patch size 0 and patch angle 45 by default.
    EXPECT_NE(std::string::npos,
              read_file_bytes(dir + "/one.kprb")
                  .find("\nemitters: 1\nreceivers: 1\npatch_size: 0.000000e+00\n"
                        "patch_angle: 4.500000e+01\n"));
}

// "null" and "NULL" mean "no restart file", but VF_FILE keeps "null" as a name. A "%" reads as a
// blank, and only the first word behind the keyword is taken. An empty VF_FILE gives an empty
// name, also with "\r\n" line ends. When the keywords are absent, the fresh record keeps an empty
// restart file and the default view-factor name.
static const FileNameCase kFileNameCases[] = {
    {"upper-case NULL", "RESTART_FILE: NULL\nVF_FILE: a.kvfm\n", "", "a.kvfm"},
    {"lower-case null", "RESTART_FILE: null\nVF_FILE: null\n", "", "null"},
    {"percent signs", "RESTART_FILE: my%old%run.kres\nVF_FILE: %vf%\n", "my old run.kres",
     " vf "},
    {"first word only", "RESTART_FILE: a b\nVF_FILE: c d\n", "a", "c"},
    {"empty VF_FILE", "VF_FILE: \nemitters:\n", "", ""},
    {"empty VF_FILE, crlf", "VF_FILE:\r\nemitters:\r\n", "", ""},
    {"keywords absent", "NTS: 3\n", "", "VIEW_FACTORS_DEFAULT_FILE"},
};

TEST(KflProblemKprb, FileNameTexts)
{
    const std::string dir = make_temp_dir();
    for (const FileNameCase &c : kFileNameCases) {
        SCOPED_TRACE(c.name);
        KFL_Problem p = kfl_problem_init();
        ASSERT_EQ(0, read_text(p, dir, c.text));
        EXPECT_EQ(c.restart_file, p.restart_file);
        EXPECT_EQ(c.vf_file, p.vf_file);
    }

    /* Written and read back: blanks, a "%" of the name itself, the name null, empty. */
    const char *names[][2] = {{"old run.kres", "old run.kres"}, {"a%b", "a b"},
                              {"null", ""}, {"", ""}};
    // Writes each name into both fields and expects n[1] back. "a%b" returns as "a b" because the
    // reader turns every "%" into a blank, so a "%" in a name does not survive a write and a read.
    for (const auto &n : names) {
        SCOPED_TRACE(n[0]);
        KFL_Problem p = kfl_problem_init();
        kfl_problem_set_restart_file(p, n[0]);
        kfl_problem_set_vf_file(p, n[0]);
        kfl_problem_set_file_name(p, dir + "/names.kprb");
        ASSERT_EQ(0, kfl_problem_write(p));
        KFL_Problem back = kfl_problem_init();
        kfl_problem_set_file_name(back, dir + "/names.kprb");
        ASSERT_EQ(0, kfl_problem_read(back));
        EXPECT_EQ(n[1], back.restart_file);
        // "null" reads back as an empty restart name but as the view-factor name "null", as in the
        // table above; every other name reads back the same in both fields.
        EXPECT_EQ(std::string(n[0]) == "null" ? "null" : n[1], back.vf_file);
    }
}

// Only the value 1 sets the flag; 0, 2 and -1 clear it. A word that is not a number, or a missing
// keyword, leaves the value that the flag had before the read.
static const FlagCase kFlagCases[] = {
    {"one", "TIME_SOLVER: 1\n", false, true},
    {"zero", "TIME_SOLVER: 0\n", true, false},
    {"two", "TIME_SOLVER: 2\n", true, false},
    {"minus one", "TIME_SOLVER: -1\n", true, false},
    {"not a number keeps true", "TIME_SOLVER: yes\n", true, true},
    {"not a number keeps false", "TIME_SOLVER: yes\n", false, false},
    {"absent", "NTS: 4\n", true, true},
};

TEST(KflProblemKprb, FlagIsTrueExactlyForOne)
{
    const std::string dir = make_temp_dir();
    for (const FlagCase &c : kFlagCases) {
        SCOPED_TRACE(c.name);
        /* Without PROBLEM_TYPE the type's defaults come first: TIME_SOLVER false. */
        KFL_Problem p = kfl_problem_init();
        // PROBLEM_TYPE: 7 is appended so the record's type 0 is not applied again. That lets the
        // flag keep its "before" value when TIME_SOLVER gives none, as the "absent" row checks.
        const std::string text = std::string(c.text) + "PROBLEM_TYPE: 7\n";
        // Set after kfl_problem_init, so this is the value that the read starts from.
        p.time_solver = c.before;
        ASSERT_EQ(0, read_text(p, dir, text));
        EXPECT_EQ(c.expect, p.time_solver);
    }
}

TEST(KflProblemKprb, PerFaceGroupListsTakeNfEntries)
{
    const std::string dir = make_temp_dir();
    KFL_Problem p = kfl_problem_init();
    // NF comes first, so every list takes two entries. emitters gives four lines and only 0 and 1
    // are read; receivers gives one; patch_size gives 2.5 on its keyword line; patch_angle takes
    // 10 and 20 and leaves 30 unread.
    ASSERT_EQ(0, read_text(p, dir,
                           "NF: 2\nemitters:\n0\n1\n1\n1\nreceivers:\n0\n"
                           "patch_size: 2.5\npatch_angle:\n10\n20\n30\n"));
    // Exactly NF entries are kept even though the file offers four emitter values.
    ASSERT_EQ(2, p.emitters.count);
    EXPECT_EQ(0, p.emitters[0]);
    EXPECT_EQ(1, p.emitters[1]);
    /* An entry the file does not give keeps the value that NF gave it. */
    ASSERT_EQ(2, p.receivers.count);
    EXPECT_EQ(0, p.receivers[0]);
    EXPECT_EQ(1, p.receivers[1]);
    ASSERT_EQ(2, p.patch_size.count);
    EXPECT_EQ(2.5, p.patch_size[0]);
    EXPECT_EQ(0.0, p.patch_size[1]);
    EXPECT_EQ(20.0, p.patch_angle[1]);
}

TEST(KflProblemKprb, AbsentKeywordsKeepTheRecord)
{
    const std::string dir = make_temp_dir();
    KFL_Problem p = kfl_problem_init();
    kfl_problem_set_nl(p, 2);
    KFL_BoundaryCondition bc = kfl_bc_init();
    kfl_bc_set_type(bc, 3);
    kfl_problem_set_line_bc(p, 1, bc);
    kfl_problem_set_nts(p, 7);
    p.atemp = 300.0;
    // The file gives only NP and HC_RESOLUTION, so NL, the line condition and atemp must come from
    // the record.
    ASSERT_EQ(0, read_text(p, dir, "NP: 1\nHC_RESOLUTION: 64\n"));
    EXPECT_EQ(2, p.line.count);
    EXPECT_EQ(3, kfl_bc_get_type(p.line.bc[1]));
    EXPECT_EQ(1, p.point.count);
    EXPECT_EQ(64, p.hc_resolution);
    // atemp stays 300 even though type 0 is applied again, while nts is reset below.
    EXPECT_EQ(300.0, p.atemp);
    /* Without PROBLEM_TYPE the record's own type 0 is applied again. */
    EXPECT_EQ(1000, p.nts);
    EXPECT_EQ("User defined", p.line.material[0].name);
}

TEST(KflProblemKprb, ForeignTypeKeepsNameAndEmptiesTheDefaultMaterial)
{
    const std::string dir = make_temp_dir();
    KFL_Problem p = kfl_problem_init();
    kfl_problem_set_nts(p, 7);
    // Type 7 with a two-word name, a convergence value and one body group, read over a record
    // whose nts is 7.
    ASSERT_EQ(0, read_text(p, dir,
                           "PROBLEM_NAME: Box in oven\nPROBLEM_TYPE: 7\nCVAL: 1e-3\nNB: 1\n"));
    EXPECT_EQ(7, p.type);
    // Only the first word of PROBLEM_NAME is kept.
    EXPECT_EQ("Box", p.name);
    // The default material is emptied of properties and of its name.
    EXPECT_EQ(0, kfl_material_get_count(p.material));
    EXPECT_EQ("", p.material.name);
    // The record's nts of 7 survives, because the file gives no NTS and, unlike type 0, type 7
    // does not reset it.
    EXPECT_EQ(7, p.nts);
    EXPECT_EQ(1e-3, p.cval);
    EXPECT_EQ(1, p.body.count);
}

// Counts that are negative, or larger than the file could hold. In the last row the four counts
// sum to 12, while the whole text with the appended "NTS: 9" has only 10 words.
static const BadCountCase kBadCountCases[] = {
    {"negative NP", "NP: -1\n"},
    {"negative NB", "NP: 1\nNB: -5\n"},
    {"NF beyond the file", "NF: 1000000000\n"},
    {"counts together beyond the file", "NP: 3\nNL: 3\nNF: 3\nNB: 3\n"},
};

TEST(KflProblemKprb, BadCountsFailAndLeaveTheRecord)
{
    const std::string dir = make_temp_dir();
    for (const BadCountCase &c : kBadCountCases) {
        SCOPED_TRACE(c.name);
        KFL_Problem p = heat_problem();
        const std::string before = describe(p);
        // "NTS: 9" follows the bad count, so a read that stored anything before refusing would
        // turn nts 50 into 9.
        EXPECT_EQ(KFL_ERROR_FILE_FORMAT, read_text(p, dir, std::string(c.text) + "NTS: 9\n"));
        // An equal description shows that the refused read left the whole record as it was.
        EXPECT_EQ(before, describe(p));
    }
    KFL_Problem p = heat_problem();
    const std::string before = describe(p);
    // A missing file, then a directory given as the file, must each give a read error and leave
    // the record unchanged.
    kfl_problem_set_file_name(p, dir + "/missing.kprb");
    EXPECT_EQ(KFL_ERROR_FILE_READ, kfl_problem_read(p));
    kfl_problem_set_file_name(p, dir);
    EXPECT_EQ(KFL_ERROR_FILE_READ, kfl_problem_read(p));
    EXPECT_EQ(before, describe(p));

    /* A bad property count of a group's material is reported; the rest is read. */
    std::string text = read_file_bytes(kDataDir + "/heat.kprb");
    // A body material that asks for 300 properties while three rows follow.
    const std::string nprop = "KMAT_NPROP:BODY_0: 3";
    text.replace(text.find(nprop), nprop.size(), "KMAT_NPROP:BODY_0: 300");
    KFL_Problem q = kfl_problem_init();
    // The bad count gives a format error, yet the read goes on: nts and the face material still
    // come from the file.
    EXPECT_EQ(KFL_ERROR_FILE_FORMAT, read_text(q, dir, text));
    EXPECT_EQ(50, q.nts);
    EXPECT_EQ("Steel plate", q.face.material[0].name);
}

/* A value that the program would otherwise drop silently (a resolution beyond int, a
 * patch size or angle or a property value that is not a finite number) fails the read
 * with a fault naming the keyword and the word. */
TEST(KflProblemKprb, UnreadableValuesAreNamed)
{
    struct Case {
        const char *name;
        const char *text;
        const char *fault;
    };
    // Values are counted from 1 among the list's values, and comment lines are not counted, so "1"
    // and then "foo" behind two comment lines makes "foo" value 2. Each fault is compared in full.
    static const Case cases[] = {
        {"resolution beyond int", "HC_RESOLUTION: 2147483648\n",
         "HC_RESOLUTION \"2147483648\" is not an integer in the int range"},
        {"resolution as text", "HC_RESOLUTION: fine\n",
         "HC_RESOLUTION \"fine\" is not an integer in the int range"},
        {"patch size not a number", "NF: 2\npatch_size:\n1\nnan\n",
         "patch_size value 2 \"nan\" is not a finite number"},
        {"patch angle infinite", "NF: 2\npatch_angle:\ninf\n1\n",
         "patch_angle value 1 \"inf\" is not a finite number"},
        {"patch size beyond double", "NF: 1\npatch_size:\n1e999\n",
         "patch_size value 1 \"1e999\" is not a finite number"},
        {"patch size behind two comment lines", "NF: 2\npatch_size:\n# a\n# b\n1\nfoo\n",
         "patch_size value 2 \"foo\" is not a finite number"},
        {"patch angle behind a comment after the keyword", "NF: 2\npatch_angle:\n# deg\nx\n1\n",
         "patch_angle value 1 \"x\" is not a finite number"},
        {"property value not a number",
         "NF: 1\nKMAT_NAME:FACE_0: paint\nKMAT_NPROP:FACE_0: 2\nKMAT_properties:FACE_0:\n"
         "Density 1 -\nEmissivity nan -\n",
         "KMAT_properties:FACE_0 (material \"paint\") holds the value \"nan\" of Emissivity, "
         "which is not a finite number"},
        {"property value behind a comment line",
         "NF: 1\nKMAT_NAME:FACE_0: paint\nKMAT_NPROP:FACE_0: 2\nKMAT_properties:FACE_0:\n"
         "# name value unit\nDensity 1 -\n# optical\n\nEmissivity nan -\n",
         "KMAT_properties:FACE_0 (material \"paint\") holds the value \"nan\" of Emissivity, "
         "which is not a finite number"},
    };
    const std::string dir = make_temp_dir();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KFL_Problem p = kfl_problem_init();
        kfl_problem_set_file_name(p, dir + "/p.kprb");
        ASSERT_TRUE(write_file_bytes(dir + "/p.kprb", c.text));
        // Starts as "stale", so an equal comparison proves the reader writes the fault text
        // itself.
        std::string fault = "stale";
        EXPECT_EQ(KFL_ERROR_FILE_FORMAT, kfl_problem_read(p, fault));
        EXPECT_EQ(c.fault, fault);
    }
    KFL_Problem p = kfl_problem_init();
    kfl_problem_set_file_name(p, dir + "/p.kprb");
    // -2 is finite, so a negative patch size passes, and so does a resolution that fits in int.
    ASSERT_TRUE(write_file_bytes(dir + "/p.kprb", "NF: 1\nHC_RESOLUTION: 64\npatch_size:\n-2\n"));
    std::string fault = "stale";
    // A successful read empties the fault.
    EXPECT_EQ(0, kfl_problem_read(p, fault));
    EXPECT_EQ("", fault);
    EXPECT_EQ(64, p.hc_resolution);
    EXPECT_EQ(-2.0, p.patch_size[0]);
}

TEST(KflProblemKprb, FailedWriteIsReportedAndKeepsTheOldFile)
{
    const std::string dir = make_temp_dir();
    KFL_Problem p = heat_problem();
    // A path in a directory that does not exist.
    kfl_problem_set_file_name(p, dir + "/no/such/dir/p.kprb");
    EXPECT_NE(0, kfl_problem_write(p));
    // The temporary directory itself, given as the file to write.
    kfl_problem_set_file_name(p, dir);
    EXPECT_NE(0, kfl_problem_write(p));
    // Neither failed write left anything behind in the directory.
    EXPECT_EQ(0, entries_in(dir));

    // An existing file with other contents, which a failing write must not touch.
    const std::string path = dir + "/p.kprb";
    ASSERT_TRUE(write_file_bytes(path, "old contents\n"));
    kfl_problem_set_file_name(p, path);
    int code;
    {
        // The FileSizeLimit exists only inside this block, so the checks after it read and count
        // files without the limit.
        FileSizeLimit limit(1024);
        code = kfl_problem_write(p);
    }
    // The write under the limit fails with a write error, keeps the old contents and leaves no
    // second file beside them.
    EXPECT_EQ(KFL_ERROR_FILE_WRITE, code);
    EXPECT_EQ("old contents\n", read_file_bytes(path));
    EXPECT_EQ(1, entries_in(dir));
}

// A name that matches the default (VIEW_FACTORS_DEFAULT_FILE or vf_default, even with its own
// directory and extension) becomes the problem file's directory and stem with ".kvfm":
// "runs/box.kprb" gives "runs/box.kvfm". A problem without a directory, or no problem file at all,
// uses the default directory. Another name goes into the default directory unless it has its own
// directory, gets ".kvfm" when it has no extension, and has its backslashes turned into "/". A dot
// in a directory name is no extension.
static const VfPathCase kVfPathCases[] = {
    {"default name, problem in a directory", "VIEW_FACTORS_DEFAULT_FILE", "runs/box.kprb",
     "work", "runs/box.kvfm"},
    {"default name, problem without directory", "VIEW_FACTORS_DEFAULT_FILE", "box.kprb",
     "work", "work/box.kvfm"},
    {"short default name", "vf_default", "runs/box.kprb", "work", "runs/box.kvfm"},
    {"default name with its own parts", "old/vf_default.bin", "runs/box.kprb", "work",
     "runs/box.kvfm"},
    {"default name without problem file", "vf_default", "", "work", "work/vf_default.kvfm"},
    {"given name", "vf.bin", "runs/box.kprb", "work", "work/vf.bin"},
    {"given name without extension", "out/vf", "runs/box.kprb", "work", "out/vf.kvfm"},
    {"given path", "out/sub/vf.bin", "runs/box.kprb", "work", "out/sub/vf.bin"},
    {"backslash directory", "out\\vf.bin", "runs/box.kprb", "work", "out/vf.bin"},
    {"dot in a directory name", "out.d/vf", "runs/box.kprb", "work", "out.d/vf.kvfm"},
    {"absolute problem file", "vf_default", "/data/runs/box.kprb", "work",
     "/data/runs/box.kvfm"},
    {"problem file at the root", "vf_default", "/box.kprb", "work", "/box.kvfm"},
    {"no directory anywhere", "vf.bin", "box.kprb", "", "vf.bin"},
};

TEST(KflProblemKprb, ViewFactorPath)
{
    for (const VfPathCase &c : kVfPathCases) {
        SCOPED_TRACE(c.name);
        KFL_Problem p = kfl_problem_init();
        kfl_problem_set_vf_file(p, c.vf_file);
        kfl_problem_set_file_name(p, c.problem_file);
        // The resolved path replaces p.vf_file; the function's own result is not used.
        kfl_problem_vf_file_path(p, c.default_directory);
        EXPECT_EQ(c.expect, p.vf_file);
    }
}

/* ---- reading from keyword positions against reading keyword by keyword -------------- */

/* The problem reader written out keyword by keyword with the readers that search from
 * the start of the file, as the problem file's reading steps state it: the reference
 * for kfl_problem_read, which finds all keyword positions in one pass instead. */
static void plain_flag(const std::string &file, const char *keyword, bool &flag)
{
    // Starts from the current flag as 1 or 0, so a missing or unreadable keyword writes back the
    // same value.
    int value = flag ? 1 : 0;
    kfl_kw_read_int(file, keyword, value);
    // Only the value 1 gives true; any other integer clears the flag.
    flag = value == 1;
}

static bool plain_count(const std::string &file, const char *keyword, int &n)
{
    // Reads the count twice, starting from 0 and from -1. Both reads agree only if the keyword
    // really gave a value, so a read that returns no error but leaves its target alone shows 0
    // against -1 and counts as absent.
    int value = 0, probe = -1;
    if (kfl_kw_read_int(file, keyword, value) != KFL_ERROR_NONE)
        return false;
    kfl_kw_read_int(file, keyword, probe);
    if (probe != value)
        return false;
    n = value;
    return true;
}

/* The word behind VF_FILE: on its line, the keyword searched line by line outside the
 * lines whose first word begins with "#". */
static std::string plain_vf_file(const std::string &text, const std::string &old)
{
    // Walks the text word by word, so "VF_FILE:" is found only as a whole word, never inside
    // another.
    size_t at = 0;
    const char *white = " \t\n\v\f\r";
    bool comment = false;
    while ((at = text.find_first_not_of(white, at)) != std::string::npos) {
        const size_t end = std::min(text.find_first_of(white, at), text.size());
        // At the first word of each line, the comment state is set by whether that word begins
        // with "#". The state holds until the next line's first word, so a keyword behind "#"
        // later in the line is skipped too.
        const size_t line = text.rfind('\n', at);
        if (text.find_first_not_of(white, line == std::string::npos ? 0 : line) == at)
            comment = text[at] == '#';
        if (!comment && text.compare(at, end - at, "VF_FILE:") == 0) {
            // Skips blanks behind the keyword but stops at '\n', so a name on the next line is not
            // taken. "VF_FILE:\r\n" skips the '\r', stops at '\n' and gives "".
            size_t word = end;
            while (word < text.size() && text[word] != '\n' &&
                   std::string(white).find(text[word]) != std::string::npos)
                word++;
            // The name runs to the next whitespace, so only its first word is taken.
            return text.substr(word, std::min(text.find_first_of(white, word), text.size()) -
                                         word);
        }
        at = end;
    }
    // With no real VF_FILE: line, the record's old name is kept.
    return old;
}

static int read_keyword_by_keyword(KFL_Problem &p)
{
    const std::string file = p.file_name;
    std::string text;
    if (kfl_file_read_all(file, text) != KFL_ERROR_NONE)
        return KFL_ERROR_FILE_READ;
    // Counts the whitespace-separated words in the file; no list of counts could exceed this.
    long long words = 0;
    for (size_t at = 0; (at = text.find_first_not_of(" \t\n\v\f\r", at)) != std::string::npos;
         words++)
        at = std::min(text.find_first_of(" \t\n\v\f\r", at), text.size());
    const char *count_keywords[4] = {"NP:", "NL:", "NF:", "NB:"};
    int counts[4];
    bool present[4];
    long long total = 0;
    // Counts that are negative, or that sum beyond the word count, are refused before anything is
    // stored, so a failed read leaves the record untouched.
    for (int kind = 0; kind < 4; kind++) {
        present[kind] = plain_count(file, count_keywords[kind], counts[kind]);
        if (present[kind] && counts[kind] < 0)
            return KFL_ERROR_FILE_FORMAT;
        total += present[kind] ? counts[kind] : 0;
    }
    if (total > words)
        return KFL_ERROR_FILE_FORMAT;
    // Name and type are read before the counts are applied. The type is applied only after that,
    // so its defaults stand first and every keyword read afterwards overrides them.
    kfl_kw_read_string(file, "PROBLEM_NAME:", p.name);
    kfl_kw_read_int(file, "PROBLEM_TYPE:", p.type);
    void (*const setters[4])(KFL_Problem &, int) = {kfl_problem_set_np, kfl_problem_set_nl,
                                                     kfl_problem_set_nf, kfl_problem_set_nb};
    for (int kind = 0; kind < 4; kind++)
        if (present[kind])
            setters[kind](p, counts[kind]);
    // Applies the file's type, or the record's type when PROBLEM_TYPE is absent, to the record.
    kfl_problem_set_type(p, p.type);
    plain_flag(file, "TIME_SOLVER:", p.time_solver);
    kfl_kw_read_int(file, "NTS:", p.nts);
    kfl_kw_read_double(file, "TSSIZE:", p.tssize);
    kfl_kw_read_double(file, "START_TIME:", p.start_time);
    plain_flag(file, "RESTART:", p.restart);
    kfl_kw_read_string(file, "RESTART_FILE:", p.restart_file);
    // Only a restart name of "null" or "NULL" means none; VF_FILE below gets no such treatment.
    if (p.restart_file == "null" || p.restart_file == "NULL")
        p.restart_file.clear();
    p.restart_file = kfl_string_replace_char('%', ' ', p.restart_file);
    kfl_kw_read_int(file, "WFREQ:", p.wfreq);
    kfl_kw_read_int(file, "OFREQ_SOLVER:", p.ofreq_solver);
    kfl_kw_read_int(file, "MATRIX_SOLVER:", p.matrix_solver);
    kfl_kw_read_int(file, "NINNER:", p.ninner);
    kfl_kw_read_int(file, "NOUTER:", p.nouter);
    kfl_kw_read_int(file, "NLINER:", p.nliner);
    kfl_kw_read_double(file, "CVAL:", p.cval);
    plain_flag(file, "LOG_WRITE:", p.log_write);
    plain_flag(file, "RADIATION:", p.radiation);
    plain_flag(file, "VISIBILITY:", p.visibility);
    kfl_kw_read_int(file, "HC_RESOLUTION:", p.hc_resolution);
    // The view-factor name comes from the comment-aware search and has each "%" turned into a
    // blank.
    p.vf_file = kfl_string_replace_char('%', ' ', plain_vf_file(text, p.vf_file));
    // The face count after the counts were applied sizes the four per-face lists, so it comes from
    // the file's NF or else from the record.
    const int nf = p.face.count;
    kfl_kw_read_int_vector(file, "emitters:", nf, 0, p.emitters);
    kfl_kw_read_int_vector(file, "receivers:", nf, 0, p.receivers);
    kfl_kw_read_double_vector(file, "patch_size:", nf, 0, p.patch_size);
    kfl_kw_read_double_vector(file, "patch_angle:", nf, 0, p.patch_angle);
    kfl_kw_read_double(file, "ATEMP:", p.atemp);
    kfl_kw_read_double_vector(file, "gravity:", 3, 0, p.gravity);
    int result = KFL_ERROR_NONE;
    KFL_ProblemGroups *kinds[4] = {&p.point, &p.line, &p.face, &p.body};
    const char *formats[4] = {"POINT_%d:", "LINE_%d:", "FACE_%d:", "BODY_%d:"};
    // Reads each group's blocks under suffixes such as "FACE_0:". Only a material's format error
    // changes the result, and the loop goes on, so later groups are still read.
    for (int kind = 0; kind < 4; kind++)
        for (int i = 0; i < kinds[kind]->count; i++) {
            char suffix[32];
            snprintf(suffix, sizeof suffix, formats[kind], i);
            kfl_bc_read_block(kinds[kind]->bc[i], suffix, file);
            kfl_ic_read_block(kinds[kind]->ic[i], suffix, file);
            if (kfl_material_read_block(kinds[kind]->material[i], suffix, file) ==
                KFL_ERROR_FILE_FORMAT)
                result = KFL_ERROR_FILE_FORMAT;
        }
    return result;
}

/* describe() and the per-group members that it leaves out. */
static std::string describe_all(const KFL_Problem &p)
{
    // Adds each group's condition mask, counts, names, flags and variable names and units, so the
    // two readers are compared field by field.
    std::string t = describe(p);
    const KFL_ProblemGroups *kinds[4] = {&p.point, &p.line, &p.face, &p.body};
    for (const KFL_ProblemGroups *g : kinds)
        for (int i = 0; i < g->count; i++) {
            const KFL_Condition *conditions[2] = {&g->bc[i].condition, &g->ic[i].condition};
            t += "\n mask " + std::to_string(g->bc[i].mask);
            for (const KFL_Condition *c : conditions) {
                t += " | " + std::to_string(c->count) + " '" + c->name + "'";
                for (int k = 0; k < c->flags.count; k++)
                    t += " f" + std::to_string(c->flags[k]);
                for (int k = 0; k < c->names.count; k++)
                    t += " '" + c->names[k] + "' '" + c->units[k] + "'";
            }
        }
    return t;
}

/* A heat-transfer problem with two or three groups of every kind, conditions of
 * several types and materials of 0 to 5 properties. */
static KFL_Problem groups_problem()
{
    KFL_Problem p = kfl_problem_init();
    kfl_problem_set_np(p, 2);
    kfl_problem_set_nl(p, 2);
    kfl_problem_set_nf(p, 3);
    kfl_problem_set_nb(p, 2);
    kfl_problem_set_nts(p, 12);
    p.patch_size[2] = 0.125;
    KFL_ProblemGroups *kinds[4] = {&p.point, &p.line, &p.face, &p.body};
    // Nine types, one for each of the 2 + 2 + 3 + 2 groups; n runs over all the kinds in order.
    const int bc_types[] = {1, 4, 2, 3, 2, 8, 13, 0, 3};
    const int ic_types[] = {1, 0, 2, 3, 5, 1, 4, 1, 0};
    int n = 0;
    for (KFL_ProblemGroups *g : kinds)
        for (int i = 0; i < g->count; i++, n++) {
            kfl_bc_set_type(g->bc[i], bc_types[n]);
            kfl_bc_set_value(g->bc[i], 1, 300.0 + n);
            kfl_bc_set_value(g->bc[i], 6, 100.0 * n);
            kfl_bc_set_included(g->bc[i], 10, false);
            kfl_ic_set_type(g->ic[i], ic_types[n]);
            kfl_ic_set_value(g->ic[i], 1, 280.0 + n);
            KFL_Material &m = g->material[i];
            kfl_material_set_name(m, "Material " + std::to_string(n));
            kfl_material_resize(m, 0);
            // Group n gets n % 6 properties, so the groups hold 0 to 5, and the property with
            // index 1 has an empty unit.
            for (int k = 0; k < n % 6; k++)
                kfl_material_add_property(m, "Property " + std::to_string(k), n + 0.5 * k,
                                          k == 1 ? "" : "W/(m*K)");
        }
    return p;
}

/* text without the lines that begin with the keywords of remove. */
static std::string without_lines(std::string text, const char *const *remove)
{
    // remove ends at a null pointer, and each keyword removes one line.
    for (; *remove != nullptr; remove++) {
        const std::string line = std::string("\n") + *remove + " ";
        const std::string bare = std::string("\n") + *remove + "\n";
        // Looks for the keyword followed by a blank and, failing that, alone on its line. Only the
        // first such line is removed, and never the file's first line, which has no '\n' in front
        // of it.
        size_t at = text.find(line);
        if (at == std::string::npos)
            at = text.find(bare);
        EXPECT_NE(std::string::npos, at) << *remove;
        if (at != std::string::npos)
            text.erase(at + 1, text.find('\n', at + 1) - at);
    }
    return text;
}

namespace {
// One variant of a file written from groups_problem(), and the code that both readers must return
// for it.
struct FastReadCase {
    const char *name;
    const char *remove[10]; /* keyword lines taken out of the written file; null ends */
    const char *front;      /* put in front of the file */
    const char *back;       /* put behind it */
    bool crlf;
    int expect;             /* the code of both readers */
};
} /* namespace */

// The first occurrence of a keyword wins, whether the earlier one is put in front of the written
// file or a later one is added behind it. A keyword inside a longer word or in a comment line is
// no keyword. Values that do not parse, or a property table without enough words behind it, give
// the non-zero code that the row expects.
static const FastReadCase kFastReadCases[] = {
    {"as written", {nullptr}, "", "", false, 0},
    {"crlf line ends", {nullptr}, "", "", true, 0},
    {"absent keywords",
     {"NL:", "gravity:", "VF_FILE:", "KCND_BC_TYPE:LINE_1:", "KCND_IC_values:FACE_2:",
      "KCND_BC_includ:POINT_0:", "KMAT_NAME:BODY_1:", "KMAT_NPROP:FACE_0:", nullptr},
     "", "", false, 0},
    {"absent property table", {"KMAT_properties:LINE_1:", "NP:", nullptr}, "", "", false, 6},
    {"absent count and table", {"KMAT_NPROP:POINT_1:", "KMAT_properties:POINT_1:", nullptr},
     "", "", false, 0},
    {"earlier occurrences win",
     {nullptr},
     "# KCND_BC_values:FACE_1: 5 6\nNTS: 77\nKMAT_NAME:LINE_1: Early_name\n"
     "KCND_IC_TYPE:BODY_0: 2\nKMAT_NPROP:FACE_0: 1\nKMAT_properties:FACE_0:\nA 1 u\n"
     "NF: 2\ngravity:\n1\n2\n",
     "", false, 0},
    {"later occurrences are ignored",
     {nullptr}, "",
     "NP: 1\nKCND_BC_TYPE:FACE_0: 3\nKMAT_NAME:POINT_0: Late\nKCND_IC_includ:LINE_1: 0\n"
     "KMAT_properties:BODY_1:\nA 1 u\nB 2 v\nC 3 w\nD 4 x\nE 5 y\nF 6 z\n",
     false, 0},
    {"later property table with too few words behind it",
     {nullptr}, "", "KMAT_properties:LINE_1:\nA 1 u\n", false, 6},
    {"settings keyword first in the file", {nullptr}, "PROBLEM_TYPE: 1\n", "", false, 0},
    {"block keyword first in the file", {nullptr}, "KCND_BC_TYPE:POINT_0: 2\n", "", false, 0},
    {"values that do not parse",
     {nullptr},
     "KCND_BC_TYPE:LINE_0: x\nKMAT_NPROP:FACE_1: abc\nNB: many\nKCND_BC_values:FACE_0: y\n",
     "", false, 6},
    {"keywords inside other words", {nullptr},
     "xNTS: 5 KCND_BC_TYPE:FACE_0:x 4 #KMAT_NAME:BODY_0: q\n", "", false, 0},
    {"keywords in comment lines",
     {nullptr},
     "# VF_FILE: other.kvfm\n  # NF: 9\n#KMAT_NAME:LINE_1: Commented\n# emitters:\n# 4\n", "",
     false, 0},
    {"keywords in comment lines, the real ones absent",
     {"VF_FILE:", "NTS:", "KMAT_NAME:LINE_1:", nullptr}, "",
     "# VF_FILE: other.kvfm\n# NTS: 99\n# KMAT_NAME:LINE_1: Commented\n", true, 0},
};

TEST(KflProblemKprb, ReadingFromPositionsEqualsReadingKeywordByKeyword)
{
    const std::string dir = make_temp_dir();
    KFL_Problem written = groups_problem();
    kfl_problem_set_file_name(written, dir + "/groups.kprb");
    ASSERT_EQ(0, kfl_problem_write(written));
    const std::string original = read_file_bytes(dir + "/groups.kprb");
    for (const FastReadCase &c : kFastReadCases) {
        SCOPED_TRACE(c.name);
        // Puts the front text before and the back text behind the written file, with the listed
        // keyword lines taken out.
        std::string text = c.front + without_lines(original, c.remove) + c.back;
        if (c.crlf)
            text = crlf(text);
        ASSERT_TRUE(write_file_bytes(dir + "/case.kprb", text));
        /* Into a fresh record and into one with other counts and settings. */
        for (int start = 0; start < 2; start++) {
            SCOPED_TRACE(start == 0 ? "fresh record" : "filled record");
            // A filled record checks that both readers overwrite, or keep, the same counts and
            // settings that a fresh record would not show.
            KFL_Problem fast = start == 0 ? kfl_problem_init() : heat_problem();
            KFL_Problem plain = start == 0 ? kfl_problem_init() : heat_problem();
            kfl_problem_set_file_name(fast, dir + "/case.kprb");
            kfl_problem_set_file_name(plain, dir + "/case.kprb");
            EXPECT_EQ(c.expect, read_keyword_by_keyword(plain));
            EXPECT_EQ(c.expect, kfl_problem_read(fast));
            // Equal full descriptions: the one-pass reader matches the keyword-by-keyword
            // reference in every stored field.
            EXPECT_EQ(describe_all(plain), describe_all(fast));
        }
    }
}

/* A keyword in a comment line is never read: a file with comment lines that hold other
 * values in front of, behind and instead of the real keyword lines reads as the file
 * without them. */
TEST(KflProblemKprb, CommentLinesHoldNoKeyword)
{
    const std::string dir = make_temp_dir();
    KFL_Problem written = groups_problem();
    kfl_problem_set_file_name(written, dir + "/groups.kprb");
    // Visibility and a view-factor name that differ from the defaults, so losing either to a
    // commented line would show.
    kfl_problem_set_visibility(written, true);
    written.vf_file = "views.kvfm";
    ASSERT_EQ(0, kfl_problem_write(written));
    std::string text = read_file_bytes(dir + "/groups.kprb");
    static const char *const kCommented[] = {
        "KCND_BC_values:FACE_1:", "NTS:", "VISIBILITY:", "VF_FILE:", "NF:", "emitters:",
        "patch_size:", "KMAT_NPROP:BODY_1:", "KMAT_NAME:LINE_0:", "KCND_IC_TYPE:POINT_1:"};
    for (const char *keyword : kCommented) {
        SCOPED_TRACE(keyword);
        const size_t at = text.find(std::string("\n") + keyword);
        ASSERT_NE(std::string::npos, at);
        // Before each keyword line go three comment lines that hold the keyword with other values,
        // then a bare "2" line; the reader must ignore all four lines.
        const std::string old = std::string("\n# old: ") + keyword + " 250\n  #" + keyword +
                                " 1\n#\t" + keyword + "\n2\n";
        text.insert(at, old);
    }
    // Also adds a comment line with the keyword of the first list in front of the file and a
    // commented NTS behind it.
    text = "# " + std::string(kCommented[0]) + " 9 9\n" + text + "# NTS: 3\n";
    ASSERT_TRUE(write_file_bytes(dir + "/commented.kprb", text));
    KFL_Problem back = kfl_problem_init();
    kfl_problem_set_file_name(back, dir + "/commented.kprb");
    // Must read without error even though every listed keyword also stands in comment lines.
    ASSERT_EQ(0, kfl_problem_read(back));
    KFL_Problem plain = kfl_problem_init();
    kfl_problem_set_file_name(plain, dir + "/groups.kprb");
    ASSERT_EQ(0, kfl_problem_read(plain));
    kfl_problem_set_file_name(back, dir + "/groups.kprb");
    EXPECT_EQ(describe_all(plain), describe_all(back));
    // nts 12 is the value groups_problem wrote, not 250, 1 or the 3 from the comments.
    EXPECT_EQ(12, back.nts);
    EXPECT_TRUE(back.visibility);
    EXPECT_EQ("views.kvfm", back.vf_file);
}

namespace {
// A text and the part of it from the line where the real value stands.
struct LocateCase {
    const char *name;
    const char *text;
    const char *value_line; /* the text from the value's line, once in text; null: none */
};
} // namespace

// Comment lines holding the keyword may stand before, after or in place of the real line, indented
// or with "\r\n" ends. When only comments hold it, nothing is found.
static const LocateCase kLocateCases[] = {
    {"comment line in front", "# VISIBILITY: 1\nVISIBILITY: 0\n", "VISIBILITY: 0"},
    {"old value in an indented comment",
     "  # old VISIBILITY: 1\r\nRADIATION: 1\r\nVISIBILITY: 0\r\n", "VISIBILITY: 0"},
    {"value behind a comment line holding the keyword",
     "VISIBILITY:\n# VISIBILITY: 5\n1\n", "1\n"},
    {"comment line behind the real one", "VISIBILITY: 1\n# VISIBILITY: 0\n", "VISIBILITY: 1"},
    {"only in comment lines", "# VISIBILITY: 1\n#VISIBILITY: 1\n", nullptr},
};

/* The VISIBILITY locator changes the real line, never a comment. */
TEST(KflProblemKprb, LocatorSkipsCommentLines)
{
    for (const LocateCase &c : kLocateCases) {
        SCOPED_TRACE(c.name);
        const std::string text = c.text;
        KFL_KwValuePlace place;
        // On success, place gives the value's byte offsets in text, with the end one past the
        // value.
        const bool found = kfl_problem_locate_int_setting(text, "VISIBILITY:", place);
        EXPECT_EQ(c.value_line != nullptr, found);
        if (!c.value_line)
            continue;
        const size_t line = text.find(c.value_line);
        // The value's line must occur once, or find could point at another line.
        ASSERT_EQ(text.rfind(c.value_line), line) << "the value's line stands once";
        // The first "0" or "1" from the line's start is the value, since "VISIBILITY:" holds
        // neither digit; the one-character value gives an end of begin + 1.
        const size_t value = text.find_first_of("01", line);
        EXPECT_EQ((long long)value, place.value_begin);
        EXPECT_EQ((long long)value + 1, place.value_end);
    }
}
