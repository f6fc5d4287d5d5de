/*
 * calmor_case_mistakes_test.cpp -- mistakes a user makes in the hand-written bar of
 * docs/case-files.md (tests/data/calmor/hand_written_case), run by the calmor program in
 * a copy of its folder: impossible values, results and restart files that hold no heat-
 * transfer temperatures, numbers that do not read and a run without a results file end
 * with code 1 and one line naming what is wrong, and change, add or remove no file.
 * Beside them the cases that must still run: a transient bar, the results of an earlier
 * run as --kres and as the restart file, a line group's prescribed temperature, and the
 * warnings for elements in no group and for lines the problem file does not know.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "calmor_case_builders.h"
#include "capture.h"
#include "hand_written_case.h"
#include "kfl_results.h"
#include "kfl_test_files.h"

namespace {

/* Seconds a run of the bar may take under the sanitizers before it counts as hung. */
const int kRunSeconds = 120;

bool contains(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

/* calmor with the arguments in dir, under its own time limit. */
ProgramRun run_calmor(const std::string &dir,
                      const std::vector<std::string> &args = kHandWrittenRun)
{
    const ProgramRun run = case_run(CALMOR_PROGRAM, args, dir, kRunSeconds);
    EXPECT_FALSE(run.timed_out);
    return run;
}

/* Replaces the first occurrence of from in the file by to. */
void edit(const std::string &path, const std::string &from, const std::string &to)
{
    std::string text = read_file_bytes(path);
    const size_t at = text.find(from);
    ASSERT_NE(std::string::npos, at) << "\"" << from << "\" in " << path;
    text.replace(at, from.size(), to);
    ASSERT_TRUE(write_file_bytes(path, text));
}

/* The bar as a transient run: one step of 10 s from ATEMP 300 K. */
void transient(const std::string &dir)
{
    edit(dir + "/bar.kprb", "TIME_SOLVER: 0\n", "TIME_SOLVER: 1\nNTS: 1\nTSSIZE: 10\n");
}

/* The bar's cooled end (face group 1) as a shell 1 cm thick of its own material. */
void shell_end(const std::string &dir, const std::string &properties, int count)
{
    edit(dir + "/bar.kmsh", "faces_thickness:\n0\n0\n", "faces_thickness:\n0\n0.01\n");
    edit(dir + "/bar.kprb", "KCND_BC_TYPE:BODY_0:",
         "KMAT_NAME:FACE_1: paint\nKMAT_NPROP:FACE_1: " + std::to_string(count) +
             "\nKMAT_properties:FACE_1:\n" + properties + "KCND_BC_TYPE:BODY_0:");
}

/* A line group "rod" of one bar element (nodes a, b; 1 cm2) beside the body; the
 * problem's blocks for LINE_0 are put in front of the body's. */
void line_group(const std::string &dir, int a, int b, const std::string &blocks)
{
    const std::string mesh = dir + "/bar.kmsh";
    edit(mesh, "LINES_A: 0 0", "LINES_A: 1 2");
    edit(mesh, "LINES: 0 0", "LINES: 3 1");
    edit(mesh, "lines_names:\n", "lines_names: rod\n");
    edit(mesh, "lines_carea:\n", "lines_carea: 1e-4\n");
    edit(mesh, "lines_all:\n", "lines_all:\n" + std::to_string(a) + " " + std::to_string(b) + "\n");
    edit(mesh, "lines:\n", "lines:\n0\n1\n0\n");
    edit(dir + "/bar.kprb", "NL: 0", "NL: 1");
    edit(dir + "/bar.kprb", "KCND_BC_TYPE:BODY_0:", blocks + "KCND_BC_TYPE:BODY_0:");
}

/* A point group "lump" of one point element at node 5 (1 cm3) with the given blocks. */
void point_group(const std::string &dir, const std::string &blocks)
{
    const std::string mesh = dir + "/bar.kmsh";
    edit(mesh, "POINTS_A: 0 0", "POINTS_A: 1 1");
    edit(mesh, "POINTS: 0 0", "POINTS: 3 1");
    edit(mesh, "points_names:\n", "points_names: lump\n");
    edit(mesh, "points_volume:\n", "points_volume: 1e-6\n");
    edit(mesh, "points_all:\n", "points_all:\n5\n");
    edit(mesh, "points:\n", "points:\n0\n1\n0\n");
    edit(dir + "/bar.kprb", "NP: 0", "NP: 1");
    edit(dir + "/bar.kprb", "KCND_BC_TYPE:BODY_0:", blocks + "KCND_BC_TYPE:BODY_0:");
}

/* A results file of the bar's 16 nodes written by hand: its type, computed flag, flag
 * count (the first flag as given, the rest 0) and one row of 16 temperatures whose first
 * word is first. */
std::string results_text(int type, int computed, int flags, int first_flag,
                         const std::string &first = "310")
{
    std::string text = "TYPE: " + std::to_string(type) + "\nCOMPUTED: " +
                       std::to_string(computed) + "\ncvalues:\n" + std::to_string(first_flag) +
                       "\n";
    for (int i = 1; i < flags; i++)
        text += "0\n";
    text += "TIMESTEP: 4\nTIME: 40\nNTIMESTEPS: 1\nNODES: 16\ntimesteps: 4\nvalues:\n" + first;
    for (int i = 1; i < 16; i++)
        text += " 310";
    return text + "\n";
}

/* The bar as a transient run that restarts from r.kres, written with the text given. */
void restart_from(const std::string &dir, const std::string &text)
{
    transient(dir);
    edit(dir + "/bar.kprb", "NTS: 1\n", "NTS: 1\nRESTART: 1\nRESTART_FILE: r.kres\n");
    ASSERT_TRUE(write_file_bytes(dir + "/r.kres", text));
}

/* The bar radiating between its two ends (their view factors computed, VISIBILITY 1). */
void radiating(const std::string &dir)
{
    edit(dir + "/bar.kprb", "RADIATION: 0", "RADIATION: 1");
}

/* The files that differ between two snapshots of a directory, as "added a, changed b,
 * removed c"; empty when none does. */
std::string changes(const std::map<std::string, std::string> &before,
                    const std::map<std::string, std::string> &after)
{
    std::string text;
    for (const auto &f : after) {
        const auto was = before.find(f.first);
        if (was == before.end())
            text += "added " + f.first + ", ";
        else if (was->second != f.second)
            text += "changed " + f.first + ", ";
    }
    for (const auto &f : before)
        if (!after.count(f.first))
            text += "removed " + f.first + ", ";
    return text;
}

struct Mistake {
    const char *name;
    std::function<void(const std::string &dir)> make;
    const char *says;    /* the line the run ends with, or a part of it */
    bool logged = true;  /* refused once the log is set up: bar.klog holds the line */
    std::vector<std::string> args = kHandWrittenRun;
};

/* Each mistake ends the run before it solves: exit code 1, one line naming what is wrong,
 * and every file of the case as it was, none added (no results, log of another name,
 * view factors, problem file rewritten or temporary file). */
TEST(CalmorCaseMistakes, RefusedBeforeTheSolve)
{
    static const Mistake kMistakes[] = {
        {"transient: the body's Heat_Capacity misspelt",
         [](const std::string &dir) {
             transient(dir);
             edit(dir + "/bar.kprb", "Heat_Capacity 460", "Heat_Capasity 460");
         },
         "Calmor: the problem file \"bar.kprb\" is not valid: the material \"steel\" of body "
         "group \"bar\" has the Density x Heat Capacity 7800 x 0 = 0; allowed in a transient "
         "run: above 0 and finite\n"},
        {"transient: a negative Density",
         [](const std::string &dir) {
             transient(dir);
             edit(dir + "/bar.kprb", "Density 7800", "Density -7800");
         },
         "the material \"steel\" of body group \"bar\" has the Density x Heat Capacity -7800 x "
         "460 = -3.588e+06; allowed in a transient run: above 0 and finite\n"},
        {"transient: a product beyond the doubles",
         [](const std::string &dir) {
             transient(dir);
             edit(dir + "/bar.kprb", "Density 7800", "Density 1e200");
             edit(dir + "/bar.kprb", "Heat_Capacity 460", "Heat_Capacity 1e200");
         },
         "has the Density x Heat Capacity 1e+200 x 1e+200 = inf; allowed in a transient run"},
        {"transient: a shell without Density",
         [](const std::string &dir) {
             transient(dir);
             shell_end(dir, "Thermal_Conductivity 50 W/(m*K)\nHeat_Capacity 460 J/(kg*K)\n", 2);
         },
         "Calmor: the problem file \"bar.kprb\" is not valid: the material \"paint\" of face "
         "group \"cooled end\" has the Density x Heat Capacity 0 x 460 = 0; allowed in a "
         "transient run: above 0 and finite\n"},
        {"transient: a line group without Heat_Capacity",
         [](const std::string &dir) {
             transient(dir);
             line_group(dir, 4, 8,
                        "KMAT_NAME:LINE_0: copper\nKMAT_NPROP:LINE_0: 2\nKMAT_properties:LINE_0:"
                        "\nThermal_Conductivity 400 W/(m*K)\nDensity 8900 kg/(m*m*m)\n");
         },
         "the material \"copper\" of line group \"rod\" has the Density x Heat Capacity 8900 x "
         "0 = 0; allowed in a transient run: above 0 and finite\n"},
        {"transient: a point group without Density",
         [](const std::string &dir) {
             transient(dir);
             point_group(dir, "KMAT_NAME:POINT_0: lead\nKMAT_NPROP:POINT_0: 1\n"
                              "KMAT_properties:POINT_0:\nHeat_Capacity 130 J/(kg*K)\n");
         },
         "the material \"lead\" of point group \"lump\" has the Density x Heat Capacity 0 x 130 "
         "= 0; allowed in a transient run: above 0 and finite\n"},
        {"transient: TSSIZE 0",
         [](const std::string &dir) {
             transient(dir);
             edit(dir + "/bar.kprb", "TSSIZE: 10", "TSSIZE: 0");
         },
         "Calmor: the problem file \"bar.kprb\" is not valid: TSSIZE 0 is out of range; "
         "allowed in a transient run: above 0 and finite\n"},
        {"transient: a negative TSSIZE",
         [](const std::string &dir) {
             transient(dir);
             edit(dir + "/bar.kprb", "TSSIZE: 10", "TSSIZE: -10");
         },
         "TSSIZE -10 is out of range; allowed in a transient run: above 0 and finite\n"},
        {"transient: NTS 0",
         [](const std::string &dir) {
             transient(dir);
             edit(dir + "/bar.kprb", "NTS: 1", "NTS: 0");
         },
         "Calmor: the problem file \"bar.kprb\" is not valid: NTS 0 is out of range; allowed "
         "in a transient run: 1 and above\n"},
        {"a negative convection coefficient",
         [](const std::string &dir) { edit(dir + "/bar.kprb", "\n500\n", "\n-500\n"); },
         "Calmor: the problem file \"bar.kprb\" is not valid: the Convection of face group "
         "\"cooled end\" has h = -500 W/(m2 K); allowed: 0 and above, finite\n"},
        {"a negative convection coefficient on a line group",
         [](const std::string &dir) {
             line_group(dir, 4, 8, "KCND_BC_TYPE:LINE_0: 2\nKCND_BC_values:LINE_0:\n-0.5\n300\n");
         },
         "the Convection of line group \"rod\" has h = -0.5 W/(m2 K); allowed: 0 and above, "
         "finite\n"},
        {"a results file of another type",
         [](const std::string &dir) { edit(dir + "/bar.kres", "TYPE: 0", "TYPE: 1"); },
         "Calmor: the results file \"bar.kres\" has TYPE: 1; calmor computes heat-transfer "
         "results only (TYPE: 0)\n"},
        {"a results file whose COMPUTED: does not read",
         [](const std::string &dir) { edit(dir + "/bar.kres", "COMPUTED: 0", "COMPUTED: O"); },
         "Calmor: the results file \"bar.kres\", line 3: COMPUTED: \"O\" is not an integer\n"},
        {"a results file with a flag of 1.5",
         [](const std::string &dir) { edit(dir + "/bar.kres", "cvalues:\n1\n1\n", "cvalues:\n1\n1.5\n"); },
         "Calmor: the results file \"bar.kres\", line 6: cvalues: \"1.5\" is not an integer\n"},
        {"a restart file that holds no results",
         [](const std::string &dir) { restart_from(dir, results_text(0, 0, 6, 1)); },
         "Calmor: the restart file \"r.kres\" holds no temperatures\n"},
        {"a restart file without its temperature row",
         [](const std::string &dir) { restart_from(dir, results_text(0, 1, 6, 0)); },
         "Calmor: the restart file \"r.kres\" holds no temperatures\n"},
        {"a restart file of another type",
         [](const std::string &dir) { restart_from(dir, results_text(1, 1, 13, 1)); },
         "Calmor: the restart file \"r.kres\" holds no temperatures\n"},
        {"a restart file of another type whose flags do not fill its list",
         [](const std::string &dir) { restart_from(dir, results_text(2, 1, 6, 1)); },
         "Calmor: the restart file \"r.kres\" holds no temperatures\n"},
        {"a restart temperature that does not read",
         [](const std::string &dir) { restart_from(dir, results_text(0, 1, 6, 1, "310K")); },
         "Calmor: the restart file \"r.kres\", line 16: values: \"310K\" is not a number\n"},
        {"a restart time that does not read",
         [](const std::string &dir) {
             std::string text = results_text(0, 1, 6, 1);
             text.replace(text.find("TIME: 40"), 8, "TIME: 40s");
             restart_from(dir, text);
         },
         "Calmor: the restart file \"r.kres\", line 11: TIME: \"40s\" is not a number\n"},
        {"a problem number that does not read",
         [](const std::string &dir) { edit(dir + "/bar.kprb", "\n500\n", "\n5,0e2\n"); },
         "Calmor: the problem file \"bar.kprb\", line 20: KCND_BC_values:FACE_1: \"5,0e2\" is "
         "not a number\n",
         false},
        {"no results file named",
         [](const std::string &) {},
         "Calmor: no results file is named; give one with --kres <file>, or name the case "
         "with --kprj <case>\n",
         false,
         {"--kprb", "bar.kprb", "--kmsh", "bar.kmsh"}},
        {"no results file named for a radiating bar",
         [](const std::string &dir) { radiating(dir); },
         "Calmor: no results file is named",
         false,
         {"--kprb", "bar.kprb", "--kmsh", "bar.kmsh"}},
        /* The material table is read one row a line, blank and comment lines stepped
         * over: the fault a row holds is named, not the lines around it. */
        {"a material table one row short behind a comment line",
         [](const std::string &dir) {
             edit(dir + "/bar.kprb", "KMAT_properties:BODY_0:\n",
                  "KMAT_properties:BODY_0:\n# steel, from the handbook\n");
             edit(dir + "/bar.kprb", "Heat_Capacity 460 J/(kg*K)", "");
         },
         "Calmor: the problem file \"bar.kprb\", line 25: KMAT_properties:BODY_0: holds 2 "
         "property rows; its KMAT_NPROP: asks for 3\n",
         false},
        {"a property's value on the line below its name, behind two blank lines",
         [](const std::string &dir) {
             edit(dir + "/bar.kprb", "Density 7800", "\n\nDensity\n7800");
         },
         "Calmor: the problem file \"bar.kprb\", line 29: KMAT_properties:BODY_0: property "
         "\"Density\" has no value on its line\n",
         false},
        {"a property's unit joined to its value, behind a comment line",
         [](const std::string &dir) {
             edit(dir + "/bar.kprb", "KMAT_properties:BODY_0:\n",
                  "KMAT_properties:BODY_0:\n\t# from the handbook\n");
             edit(dir + "/bar.kprb", "Density 7800 kg", "Density 7800kg");
         },
         "Calmor: the problem file \"bar.kprb\", line 28: KMAT_properties:BODY_0: Density "
         "\"7800kg/(m*m*m)\" is not a number\n",
         false},
        {"radiating, transient: the body's Heat_Capacity misspelt",
         [](const std::string &dir) {
             radiating(dir);
             transient(dir);
             edit(dir + "/bar.kprb", "Heat_Capacity 460", "Heat_Capasity 460");
         },
         "of body group \"bar\" has the Density x Heat Capacity 7800 x 0 = 0"},
        {"radiating: a negative convection coefficient",
         [](const std::string &dir) {
             radiating(dir);
             edit(dir + "/bar.kprb", "\n500\n", "\n-500\n");
         },
         "the Convection of face group \"cooled end\" has h = -500 W/(m2 K)"},
        {"radiating: a restart file that holds no results",
         [](const std::string &dir) {
             radiating(dir);
             restart_from(dir, results_text(0, 0, 6, 1));
         },
         "Calmor: the restart file \"r.kres\" holds no temperatures\n"},
        {"radiating: a results file of another type",
         [](const std::string &dir) {
             radiating(dir);
             edit(dir + "/bar.kres", "TYPE: 0", "TYPE: 3");
         },
         "the results file \"bar.kres\" has TYPE: 3"},
        {"transient: a blank before TIME_SOLVER's colon",
         [](const std::string &dir) { edit(dir + "/bar.kprb", "TIME_SOLVER: 0\n",
                                           "TIME_SOLVER : 1\nNTS: 1\nTSSIZE: 10\n"); },
         "Calmor: the problem file \"bar.kprb\", line 7: \"TIME_SOLVER\" is no keyword; write "
         "\"TIME_SOLVER: 1\", the colon right behind the keyword and a blank behind the colon\n",
         false},
        {"transient: no blank behind TIME_SOLVER's colon",
         [](const std::string &dir) { edit(dir + "/bar.kprb", "TIME_SOLVER: 0\n",
                                           "TIME_SOLVER:1\nNTS: 1\nTSSIZE: 10\n"); },
         "Calmor: the problem file \"bar.kprb\", line 7: \"TIME_SOLVER:1\" is no keyword; write "
         "\"TIME_SOLVER: 1\", the colon right behind the keyword and a blank behind the colon\n",
         false},
        {"transient: TSSIZE joined to its value",
         [](const std::string &dir) {
             transient(dir);
             edit(dir + "/bar.kprb", "TSSIZE: 10", "TSSIZE:20");
         },
         "Calmor: the problem file \"bar.kprb\", line 9: \"TSSIZE:20\" is no keyword; write "
         "\"TSSIZE: 20\"",
         false},
        {"a blank before ATEMP's colon",
         [](const std::string &dir) { edit(dir + "/bar.kprb", "ATEMP: 300", "ATEMP : 293.15"); },
         "Calmor: the problem file \"bar.kprb\", line 11: \"ATEMP\" is no keyword; write "
         "\"ATEMP: 293.15\"",
         false},
        {"patch_size apart from its colon, with its values",
         [](const std::string &dir) {
             edit(dir + "/bar.kprb", "NB: 1\n", "NB: 1\npatch_size :\n0.5\n0.5\n");
         },
         "Calmor: the problem file \"bar.kprb\", line 16: \"patch_size\" is no keyword; write "
         "\"patch_size:\"",
         false},
        {"a value beyond its list's count",
         [](const std::string &dir) { edit(dir + "/bar.kprb", "\n500\n300\n", "\n500\n300\n250\n"); },
         "Calmor: the problem file \"bar.kprb\", line 22: \"250\" is no keyword, no comment and "
         "no value of KCND_BC_values:FACE_1: (line 19), which takes 2 values, one a line; begin "
         "a comment line with \"#\"\n",
         false},
        {"stray text in the problem file",
         [](const std::string &dir) { edit(dir + "/bar.kprb", "NB: 1\n", "NB: 1\nthe bar is steel\n"); },
         "Calmor: the problem file \"bar.kprb\", line 16: \"the\" is no keyword, no comment and "
         "no value of NB: (line 15), which takes one value; begin a comment line with \"#\"\n",
         false},
        {"radiating: VF_FILE a comment only",
         [](const std::string &dir) {
             edit(dir + "/bar.kprb", "RADIATION: 0\n", "RADIATION: 1\nVF_FILE: # later\n");
         },
         "Calmor: the problem file \"bar.kprb\", line 11: VF_FILE: holds no file name on its "
         "line, and RADIATION: 1 stores or loads the view factors there",
         false},
        {"a byte-order mark in mid-file",
         [](const std::string &dir) { edit(dir + "/bar.kprb", "ATEMP: 300", "\xEF\xBB\xBF" "ATEMP: 300"); },
         "Calmor: the problem file \"bar.kprb\", line 11: a byte-order mark (U+FEFF, the bytes EF "
         "BB BF) stands in the line; remove it (a file may begin with one, nowhere else)\n",
         false},
        {"a no-break space in a number",
         [](const std::string &dir) { edit(dir + "/bar.kprb", "\n500\n", "\n500\xC2\xA0\n"); },
         "Calmor: the problem file \"bar.kprb\", line 20: KCND_BC_values:FACE_1: \"500\xC2\xA0\" is "
         "not a number; it holds U+00A0 (a no-break space): write a plain blank between words and "
         "none inside a number\n",
         false},
        {"a Unicode minus in a number",
         [](const std::string &dir) { edit(dir + "/bar.kprb", "ATEMP: 300", "ATEMP: \xE2\x88\x92" "20"); },
         "Calmor: the problem file \"bar.kprb\", line 11: ATEMP: \"\xE2\x88\x92" "20\" is not a "
         "number; it holds U+2212 (a minus sign): write the ASCII \"-\" instead\n",
         false},
        {"a mesh given as the problem file",
         [](const std::string &) {},
         "Calmor: the problem file \"bar.kmsh\" holds the keywords of a mesh file (NODES:, "
         "BODIES_A:, FACES_A:) and none of a problem file; give the mesh with --kmsh and the "
         "problem file (.kprb) with --kprb\n",
         false,
         {"--kprb", "bar.kmsh", "--kmsh", "bar.kmsh", "--kres", "bar.kres"}},
        {"a results file with cvalues apart from its colon",
         [](const std::string &dir) { edit(dir + "/bar.kres", "cvalues:", "cvalues :"); },
         "Calmor: the results file \"bar.kres\", line 4: \"cvalues\" is no keyword; write "
         "\"cvalues:\", the colon right behind the keyword and a blank behind the colon\n"},
        {"a results file with a flag beyond its count",
         [](const std::string &dir) {
             edit(dir + "/bar.kres", "cvalues:\n1\n1\n1\n1\n1\n1\n", "cvalues:\n1\n0\n0\n0\n0\n0\n0\n");
         },
         "Calmor: the results file \"bar.kres\", line 11: \"0\" is no keyword, no comment and no "
         "value of cvalues: (line 4), which takes 6 values; begin a comment line with \"#\"\n"},
        {"radiating: HC_RESOLUTION 0",
         [](const std::string &dir) { radiating(dir); edit(dir + "/bar.kprb", "RADIATION: 1\n", "RADIATION: 1\nHC_RESOLUTION: 0\n"); },
         "Calmor: the problem file \"bar.kprb\" is not valid: HC_RESOLUTION 0 is out of range; "
         "allowed: a multiple of 8 or of 20, from 8 to "},
        {"radiating: HC_RESOLUTION -5",
         [](const std::string &dir) { radiating(dir); edit(dir + "/bar.kprb", "RADIATION: 1\n", "RADIATION: 1\nHC_RESOLUTION: -5\n"); },
         "Calmor: the problem file \"bar.kprb\" is not valid: HC_RESOLUTION -5 is out of range; "
         "allowed: a multiple of 8 or of 20, from 8 to "},
        {"radiating: HC_RESOLUTION 202",
         [](const std::string &dir) { radiating(dir); edit(dir + "/bar.kprb", "RADIATION: 1\n", "RADIATION: 1\nHC_RESOLUTION: 202\n"); },
         "Calmor: the problem file \"bar.kprb\" is not valid: HC_RESOLUTION 202 is out of range; "
         "allowed: a multiple of 8 or of 20, from 8 to "},
        /* the mesh file: what it holds is what is read */
        {"the mesh: a face listed twice in its group, as a group merge leaves it",
         [](const std::string &dir) {
             edit(dir + "/bar.kmsh", "faces:\n0 1\n2 2\n0 2\n1 3\n",
                  "faces:\n0 1\n2 2\n0 2\n1 2\n");
         },
         "Calmor: the mesh file \"bar.kmsh\" is not valid: face group \"cooled end\" lists face 2 "
         "twice (members 0 and 1); it would take the group's condition twice\n"},
        {"the mesh: a names list one short",
         [](const std::string &dir) {
             edit(dir + "/bar.kmsh", "hot_end\ncooled_end\n", "hot_end\n");
         },
         "Calmor: the mesh file \"bar.kmsh\" is not valid: line 34: faces_names: holds 1 names, "
         "but FACES: gives 2 groups\n"},
        {"the mesh: a group name of two words",
         [](const std::string &dir) { edit(dir + "/bar.kmsh", "hot_end\n", "hot end\n"); },
         "Calmor: the mesh file \"bar.kmsh\" is not valid: line 35: faces_names: the name line "
         "\"hot end\" holds 2 words; a group name is one word, with _ for a blank\n"},
        {"the mesh: a byte-order mark before a keyword",
         [](const std::string &dir) {
             edit(dir + "/bar.kmsh", "faces_names:", "\xEF\xBB\xBF" "faces_names:");
         },
         "Calmor: the mesh file \"bar.kmsh\" is not valid: line 34: a byte-order mark (U+FEFF, "
         "the bytes EF BB BF) stands inside the file; only the file's start may hold one\n"},
    };
    for (const Mistake &m : kMistakes) {
        SCOPED_TRACE(m.name);
        const std::string dir = hand_written_case_copy();
        m.make(dir);
        const std::map<std::string, std::string> before = directory_files(dir);
        const ProgramRun run = run_calmor(dir, m.args);
        EXPECT_EQ(1, run.exit_code) << run.out << run.err;
        EXPECT_TRUE(contains(run.out, m.says)) << run.out << run.err;
        /* One line, the run's last: nothing about the fault follows it. */
        const size_t at = run.out.find(m.says);
        if (at != std::string::npos) {
            EXPECT_EQ(run.out.size(), run.out.find('\n', at) + 1) << run.out;
        }
        EXPECT_FALSE(contains(run.out, "Summary")) << run.out;
        std::map<std::string, std::string> after = directory_files(dir);
        if (m.logged) {
            EXPECT_TRUE(contains(after["bar.klog"], m.says)) << after["bar.klog"];
            after.erase("bar.klog");
        }
        EXPECT_EQ("", changes(before, after));
    }
}

/* The temperatures of the bar's results file after a run (empty when it does not read). */
KGL_Vector temperatures(const std::string &dir)
{
    KFL_Results r;
    EXPECT_EQ(1, kfl_results_read(r, dir + "/bar.kres"));
    return kfl_results_get_values(r, 1);
}

/* The exact steady field of the bar at node i: 400 - 250 x, x = 0.1 (i / 4). */
double steady_field(int i)
{
    return 400.0 - 25.0 * (i / 4);
}

struct Runs {
    const char *name;
    std::function<void(const std::string &dir)> make;
    bool steady_field; /* every node holds the steady field within 1e-3 K */
};

/* Cases beside the mistakes still run: heat storage from a material of its own or from
 * the default material, a shell of the default material, h = 0, the results file of
 * an earlier run named by --kres or as the restart file, and layouts of the material
 * table with blank and comment lines.  A transient step from the steady field keeps it. */
TEST(CalmorCaseMistakes, CasesBesideTheMistakesStillRun)
{
    static const Runs kRuns[] = {
        {"the transient bar", transient, false},
        {"a transient body of the default material",
         [](const std::string &dir) {
             transient(dir);
             edit(dir + "/bar.kprb", "KMAT_NAME:BODY_0: steel\nKMAT_NPROP:BODY_0: 3\n", "");
             edit(dir + "/bar.kprb",
                  "KMAT_properties:BODY_0:\nThermal_Conductivity 50 W/(m*K)\nDensity 7800 "
                  "kg/(m*m*m)\nHeat_Capacity 460 J/(kg*K)\n",
                  "");
         },
         false},
        {"a transient shell of the default material",
         [](const std::string &dir) {
             transient(dir);
             edit(dir + "/bar.kmsh", "faces_thickness:\n0\n0\n", "faces_thickness:\n0\n0.01\n");
         },
         false},
        {"a convection coefficient of 0",
         [](const std::string &dir) { edit(dir + "/bar.kprb", "\n500\n", "\n0\n"); }, false},
        {"the results of an earlier run as --kres",
         [](const std::string &dir) { ASSERT_EQ(0, run_calmor(dir).exit_code); }, true},
        {"a transient restart from the steady field of an earlier run",
         [](const std::string &dir) {
             ASSERT_EQ(0, run_calmor(dir).exit_code);
             restart_from(dir, read_file_bytes(dir + "/bar.kres"));
         },
         true},
        {"a transient restart from a results file written by hand",
         [](const std::string &dir) { restart_from(dir, results_text(0, 1, 6, 1)); }, false},
        /* meshes stored by the earlier writer */
        {"the mesh with a merge's and an addition's fillers behind member counts",
         [](const std::string &dir) {
             edit(dir + "/bar.kmsh", "FACES: 4 2", "FACES: 5 2");
             edit(dir + "/bar.kmsh", "faces:\n0 1\n2 2\n0 2\n1 3\n",
                  "faces:\n0 1\n2 2\n0 2\n1 3\n-9 0\n");
         },
         true},
        {"the mesh with a byte-order mark at its start",
         [](const std::string &dir) {
             edit(dir + "/bar.kmsh", "!VERSION:", "\xEF\xBB\xBF!VERSION:");
         },
         true},
        /* Layouts of the material table that read row by row; the steady field shows
         * the Thermal_Conductivity read as 50. */
        {"a blank line before the first property row",
         [](const std::string &dir) {
             edit(dir + "/bar.kprb", "KMAT_properties:BODY_0:\n", "KMAT_properties:BODY_0:\n\n");
         },
         true},
        {"two blank lines between property rows",
         [](const std::string &dir) {
             edit(dir + "/bar.kprb", "W/(m*K)\n", "W/(m*K)\n\n\n");
         },
         true},
        {"comment lines behind KMAT_properties: and between its rows",
         [](const std::string &dir) {
             edit(dir + "/bar.kprb", "KMAT_properties:BODY_0:\n",
                  "KMAT_properties:BODY_0:\n# name value unit\n");
             edit(dir + "/bar.kprb", "W/(m*K)\n", "W/(m*K)\n\t# from the handbook\n\n  # 2024\n");
         },
         true},
        {"a vertical tab between a property's name and its value",
         [](const std::string &dir) {
             edit(dir + "/bar.kprb", "Thermal_Conductivity 50", "Thermal_Conductivity\v50");
         },
         true},
        {"property rows without units",
         [](const std::string &dir) {
             edit(dir + "/bar.kprb", " W/(m*K)", "");
             edit(dir + "/bar.kprb", " kg/(m*m*m)", "");
             edit(dir + "/bar.kprb", " J/(kg*K)", "");
         },
         true},
    };
    for (const Runs &c : kRuns) {
        SCOPED_TRACE(c.name);
        const std::string dir = hand_written_case_copy();
        c.make(dir);
        const ProgramRun run = run_calmor(dir);
        ASSERT_EQ(0, run.exit_code) << run.out << run.err;
        const KGL_Vector t = temperatures(dir);
        ASSERT_EQ(16, t.count);
        for (int i = 0; c.steady_field && i < t.count; i++)
            EXPECT_NEAR(steady_field(i), t[i], 1e-3) << "node " << i;
    }
}

struct ReadAsChecked {
    const char *name;
    std::function<void(const std::string &dir)> make;
    double low, high; /* the range of T the run gives, K */
    int rows;         /* the variables the results file holds */
};

/* Layouts the check passes are read as it reads them: a comment line behind a tab, a
 * keyword named in a comment behind a value, an int field written as "0.0", comment lines
 * between flags, a byte-order mark at the start.  Each runs with code 0, no warning and
 * the field of the case as written. */
TEST(CalmorCaseMistakes, LayoutsTheCheckPassesAreReadAlike)
{
    static const ReadAsChecked kCases[] = {
        {"a tab-indented comment line before a value",
         [](const std::string &dir) {
             edit(dir + "/bar.kprb", "KCND_BC_values:FACE_0: 400\n",
                  "KCND_BC_values:FACE_0:\n\t# the hot end\n400\n");
         },
         325.0, 400.0, 6},
        {"a keyword named in a comment behind a value",
         [](const std::string &dir) {
             edit(dir + "/bar.kprb", "KCND_BC_TYPE:FACE_0: 1\n",
                  "KCND_BC_TYPE:FACE_0: 1   # tried before: KCND_BC_values:FACE_1: 250\n");
         },
         325.0, 400.0, 6},
        {"a results TYPE: 0.0 with the temperature flagged alone",
         [](const std::string &dir) {
             edit(dir + "/bar.kres", "TYPE: 0\n", "TYPE: 0.0\n");
             edit(dir + "/bar.kres", "cvalues:\n1\n1\n1\n1\n1\n1\n", "cvalues:\n1\n0\n0\n0\n0\n0\n");
         },
         325.0, 400.0, 1},
        {"a comment line behind cvalues:",
         [](const std::string &dir) {
             edit(dir + "/bar.kres", "cvalues:\n1\n1\n1\n1\n1\n1\n",
                  "cvalues:\n# the temperature alone\n1\n0\n0\n0\n0\n0\n");
         },
         325.0, 400.0, 1},
        {"a byte-order mark at the start of each file",
         [](const std::string &dir) {
             edit(dir + "/bar.kprb", "!VERSION:", "\xEF\xBB\xBF!VERSION:");
             edit(dir + "/bar.kres", "!VERSION:", "\xEF\xBB\xBF!VERSION:");
         },
         325.0, 400.0, 6},
        {"a vertical tab between a property's name and value",
         [](const std::string &dir) { edit(dir + "/bar.kprb", "Density 7800", "Density\v7800"); },
         325.0, 400.0, 6},
        {"a restart file with TIMESTEP: 0.0",
         [](const std::string &dir) {
             std::string text = results_text(0, 1, 6, 1);
             text.replace(text.find("TIMESTEP: 4"), 11, "TIMESTEP: 0.0");
             restart_from(dir, text);
         },
         308.55, 400.0, 6},
    };
    for (const ReadAsChecked &c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string dir = hand_written_case_copy();
        c.make(dir);
        const ProgramRun run = run_calmor(dir);
        ASSERT_EQ(0, run.exit_code) << run.out << run.err;
        EXPECT_FALSE(contains(run.out, "warning")) << run.out;
        KFL_Results r;
        ASSERT_EQ(1, kfl_results_read(r, dir + "/bar.kres"));
        EXPECT_EQ(c.rows, kfl_results_get_ncomputed(r));
        const KGL_Vector t = kfl_results_get_values(r, 1);
        ASSERT_EQ(16, t.count);
        double low = t[0], high = t[0];
        for (int i = 0; i < t.count; i++) {
            low = std::min(low, t[i]);
            high = std::max(high, t[i]);
        }
        EXPECT_NEAR(c.low, low, 0.5);
        EXPECT_NEAR(c.high, high, 1e-6);
    }
}

/* An option written as one word with its file is refused before anything runs, naming
 * the option and the form to write. */
TEST(CalmorCaseMistakes, OptionJoinedToItsFileIsRefused)
{
    const std::string dir = hand_written_case_copy();
    const std::map<std::string, std::string> before = directory_files(dir);
    const ProgramRun run =
        run_calmor(dir, {"--kprb", "bar.kprb", "--kmsh", "bar.kmsh", "--kres=bar.kres"});
    EXPECT_EQ(1, run.exit_code);
    EXPECT_EQ("ERROR: Calmor: option --kres=bar.kres is not one word: write the option and its "
              "file as two words, \"--kres bar.kres\"\n", run.err);
    EXPECT_FALSE(contains(run.out, "no results file is named")) << run.out;
    EXPECT_EQ("", changes(before, directory_files(dir)));
}

/* A Temperature condition on a line group holds the nodes of its elements at its value:
 * the rod on nodes 12 and 13 of the cooled end holds them at 350 K, and the rest of the
 * bar is solved between it and the hot end. */
TEST(CalmorCaseMistakes, LineGroupTemperatureHoldsItsNodes)
{
    const std::string dir = hand_written_case_copy();
    line_group(dir, 12, 13, "KCND_BC_TYPE:LINE_0: 1\nKCND_BC_values:LINE_0: 350\n");
    const ProgramRun run = run_calmor(dir);
    ASSERT_EQ(0, run.exit_code) << run.out << run.err;
    const KGL_Vector t = temperatures(dir);
    ASSERT_EQ(16, t.count);
    EXPECT_EQ(350.0, t[12]);
    EXPECT_EQ(350.0, t[13]);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(400.0, t[i]) << "node " << i;
    for (int i = 4; i < 12; i++)
        EXPECT_GT(t[i], 350.0) << "node " << i;
}

/* Elements that no group lists are named in one warning line with their count per kind,
 * on the console and in the log; the run solves the bar as before. */
TEST(CalmorCaseMistakes, ElementsInNoGroupAreWarnedOnce)
{
    static const char kWarning[] =
        "Calmor: warning: 3 elements of the mesh file \"bar.kmsh\" belong to no group (1 line, "
        "2 face); they are not part of the problem\n";
    const std::string dir = hand_written_case_copy();
    const std::string mesh = dir + "/bar.kmsh";
    edit(mesh, "FACES_A: 4 3", "FACES_A: 6 3");
    edit(mesh, "faces_all:\n", "faces_all:\n4 5 6\n4 6 7\n");
    /* The groups' members move by the two rows put in front of them. */
    edit(mesh, "faces:\n0 1\n2 2\n0 2\n1 3\n", "faces:\n0 1\n2 2\n2 4\n3 5\n");
    edit(mesh, "LINES_A: 0 0", "LINES_A: 1 2");
    edit(mesh, "lines_all:\n", "lines_all:\n0 4\n");
    const ProgramRun run = run_calmor(dir);
    ASSERT_EQ(0, run.exit_code) << run.out << run.err;
    EXPECT_TRUE(contains(run.out, kWarning)) << run.out;
    EXPECT_EQ(run.out.find("belong to no group"), run.out.rfind("belong to no group"));
    EXPECT_TRUE(contains(read_file_bytes(dir + "/bar.klog"), kWarning));
    const KGL_Vector t = temperatures(dir);
    ASSERT_EQ(16, t.count);
    for (int i = 0; i < t.count; i++)
        EXPECT_NEAR(steady_field(i), t[i], 1e-3) << "node " << i;

    /* The bar as written has every element in a group: no such line. */
    const std::string plain = hand_written_case_copy();
    const ProgramRun again = run_calmor(plain);
    ASSERT_EQ(0, again.exit_code) << again.out << again.err;
    EXPECT_FALSE(contains(again.out, "belong to no group")) << again.out;
}

/* A line of the problem file whose first word is no keyword of it is warned about once
 * the log is set up and before the mesh is read: on the console and in the log. */
TEST(CalmorCaseMistakes, ProblemFileWarningsReachConsoleAndLog)
{
    const std::string dir = hand_written_case_copy();
    edit(dir + "/bar.kprb", "TIME_SOLVER: 0\n", "TIME_SOLVER: 0\nTSIZE: 10\n");
    const ProgramRun run = run_calmor(dir);
    ASSERT_EQ(0, run.exit_code) << run.out << run.err;
    const size_t at = run.out.find("Calmor: warning: ");
    ASSERT_NE(std::string::npos, at) << run.out;
    const std::string line = run.out.substr(at, run.out.find('\n', at) + 1 - at);
    EXPECT_TRUE(contains(line, "\"bar.kprb\"")) << line;
    EXPECT_TRUE(contains(line, "TSIZE:")) << line;
    EXPECT_LT(at, run.out.find("  -> Loading mesh\n")) << run.out;
    EXPECT_GT(at, run.out.find(" Calmor has started\n")) << run.out;
    EXPECT_TRUE(contains(read_file_bytes(dir + "/bar.klog"), line));
}

} // namespace
