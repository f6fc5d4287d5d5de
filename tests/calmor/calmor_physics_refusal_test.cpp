/*
 * calmor_physics_refusal_test.cpp -- cases whose answer no physics allows, run by the
 * calmor program on a newcomer's part: a stainless block of tetrahedra held at 400 K on
 * its base, a steel shell fin on its top and a copper pin of line elements off a corner
 * that ends in a point sensor, every ambient 293.15 K.  Nodes tied by conditions alone,
 * a convecting point of no volume and patch values below 0 end the run with code 1 and a
 * line naming the group and why; a property name calmor does not read and a condition on
 * a group without elements are named in a warning and the run goes on.  Beside them the
 * cases that stay solvable, radiating surfaces of thickness 0 among them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "calmor_case_builders.h"
#include "capture.h"
#include "kfl_results.h"

namespace {

/* Seconds a run may take under the sanitizers before it counts as hung. */
const int kRunSeconds = 120;

const double kAmbient = 293.15; /* K: ATEMP and every convection's ambient */
const double kHeld = 400.0;     /* K: the block's base */

/* The groups of the part, by their row in each kind. */
enum { BOTTOM, TOP, FIN };     /* face groups */
enum { PIN };                  /* line groups */
enum { SENSOR };               /* point groups */

/* The part's nodes: the block's 3 x 3 x 3 grid (case_slab's numbering), then the fin's
 * rows above the block's top in the plane y = 10 mm, then the pin's nodes along x from the
 * block's corner (20, 20, 20) mm. */
const int kGrid = 3;
const int kFinRows = 4;
const int kPinSegments = 4;

int block_node(int i, int j, int k)
{
    return i + kGrid * (j + kGrid * k);
}

/* The block 20 mm a side of 2 x 2 x 2 cells with the face groups "bottom" (z = 0) and
 * "top" (z = 20 mm), thickness 0; the fin "fin", 2 mm thick, 20 mm wide and 40 mm high,
 * standing on the top's middle line; the pin "pin" of 1e-5 m2, 40 mm long, and the point
 * "sensor" of 1e-9 m3 at its end. */
CaseMesh newcomer_part()
{
    CaseMesh c = case_slab(2, 2, 2, 0.02, 0.02, 0.02);
    case_slab_z_sides(c, 2, 2, 2);
    CaseGroup fin{"fin", {}, 0.002};
    const int first_fin = (int)c.xyz.size() / 3;
    auto fin_node = [&](int i, int m) {
        return m == 0 ? block_node(i, 1, 2) : first_fin + (m - 1) * kGrid + i;
    };
    for (int m = 1; m <= kFinRows; m++)
        for (int i = 0; i < kGrid; i++)
            c.xyz.insert(c.xyz.end(), {0.01 * i, 0.01, 0.02 + 0.01 * m});
    for (int m = 0; m < kFinRows; m++)
        for (int i = 0; i + 1 < kGrid; i++) {
            const int v0 = fin_node(i, m), v1 = fin_node(i + 1, m), v2 = fin_node(i, m + 1),
                      v3 = fin_node(i + 1, m + 1);
            for (const int t : {v0, v1, v3, v0, v3, v2})
                c.faces.push_back(t);
            fin.members.push_back((int)c.faces.size() / 3 - 2);
            fin.members.push_back((int)c.faces.size() / 3 - 1);
        }
    c.face_groups.push_back(fin);
    CaseGroup pin{"pin", {}, 1e-5};
    int last = block_node(2, 2, 2);
    for (int s = 1; s <= kPinSegments; s++) {
        const int node = (int)c.xyz.size() / 3;
        c.xyz.insert(c.xyz.end(), {0.02 + 0.01 * s, 0.02, 0.02});
        pin.members.push_back((int)c.lines.size() / 2);
        c.lines.insert(c.lines.end(), {last, node});
        last = node;
    }
    c.line_groups.push_back(pin);
    c.points.push_back(last);
    c.point_groups.push_back({"sensor", {0}, 1e-9});
    return c;
}

/* The part's problem, steady, LU, with the log written: the block of stainless steel
 * (k 16) held at 400 K on "bottom"; "top", the fin (steel, k 50) and the pin (copper,
 * k 400) convecting with h 10 W/(m2 K) to 293.15 K. */
KFL_Problem newcomer_problem(const KFL_Mesh &mesh)
{
    KFL_Problem p = case_problem(mesh);
    p.atemp = kAmbient;
    kfl_problem_set_log_write(p, true);
    case_set_material(p, 'b', 0, "stainless",
                      {{"Thermal Conductivity", 16.0}, {"Density", 8000.0},
                       {"Heat Capacity", 500.0}});
    case_set_material(p, 'f', FIN, "steel",
                      {{"Thermal Conductivity", 50.0}, {"Density", 7800.0},
                       {"Heat Capacity", 460.0}});
    case_set_material(p, 'l', PIN, "copper",
                      {{"Thermal Conductivity", 400.0}, {"Density", 8900.0},
                       {"Heat Capacity", 385.0}});
    case_set_material(p, 'p', SENSOR, "copper",
                      {{"Thermal Conductivity", 400.0}, {"Density", 8900.0},
                       {"Heat Capacity", 385.0}});
    case_set_temperature(p, 'f', BOTTOM, kHeld);
    case_set_convection(p, 'f', TOP, 10.0, kAmbient);
    case_set_convection(p, 'f', FIN, 10.0, kAmbient);
    case_set_convection(p, 'l', PIN, 10.0, kAmbient);
    return p;
}

/* One step of 10 s from ATEMP. */
void make_transient(KFL_Problem &p)
{
    kfl_problem_set_transient(p, true);
    kfl_problem_set_time_step(p, 10.0);
    kfl_problem_set_nts(p, 1);
    kfl_problem_set_wfreq(p, 1);
}

/* A face group "bolt" that caught no faces. */
void empty_face_group(CaseMesh &c)
{
    c.face_groups.push_back({"bolt", {}, 0.0});
}

/* Every face group's patch_size (which 0) or patch_angle (which 1) set to value. */
void patch_values(KFL_Problem &p, int which, double value)
{
    KGL_Vector list = which == 0 ? p.patch_size : p.patch_angle;
    for (int g = 0; g < list.count; g++)
        list[g] = g == FIN ? value : list[g];
    if (which == 0)
        kfl_problem_set_patch_sizes(p, list);
    else
        kfl_problem_set_patch_angles(p, list);
}

struct PhysicsCase {
    const char *name;
    std::function<void(CaseMesh &)> shape;       /* changes to the part's mesh */
    std::function<void(KFL_Problem &)> problem; /* changes to its problem */
    int exit_code;
    const char *says; /* a line of the run's output, "" for none expected */
};

void keep_shape(CaseMesh &) {}
void keep_problem(KFL_Problem &) {}

bool contains(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

/* Writes the part with the case's changes as "part" into a fresh directory; empty when a
 * writer failed. */
std::string write_part(const PhysicsCase &c)
{
    CaseMesh shape = newcomer_part();
    c.shape(shape);
    KFL_Mesh mesh = case_build_mesh(shape);
    KFL_Problem problem = newcomer_problem(mesh);
    c.problem(problem);
    const std::string dir = make_temp_dir();
    return case_write(dir, "part", mesh, problem) ? dir : std::string();
}

const std::vector<std::string> kPartRun = {"--kprb", "part.kprb", "--kmsh", "part.kmsh",
                                           "--kres", "part.kres"};

/* The temperatures of the part's results file (empty when it does not read). */
KGL_Vector temperatures(const std::string &dir)
{
    KFL_Results r;
    if (kfl_results_read(r, dir + "/part.kres") != 1)
        return KGL_Vector();
    return kfl_results_get_values(r, 1);
}

} // namespace

/* Each case failed on the earlier solver by running to temperatures no physics allows
 * (or by an LU refusal that named neither the group nor why), or by losing a condition
 * without a word.  A refusal now ends the run with code 1 and its line last, in the log
 * too, and writes no results; a warning leaves the run going, its temperatures within
 * the ambient and the held 400 K. */
TEST(CalmorPhysicsRefusal, NamesTheGroupAndWhy)
{
    static const PhysicsCase kCases[] = {
        {"fin with Thermal_Conductivity misspelt", keep_shape,
         [](KFL_Problem &p) {
             case_set_material(p, 'f', FIN, "steel",
                               {{"Thermal Conductivty", 50.0}, {"Density", 7800.0},
                                {"Heat Capacity", 460.0}});
         },
         1,
         "Calmor: the problem has no physical solution: 12 nodes of face group \"fin\" are "
         "tied by conditions alone, held by no Temperature and reached by no conducting "
         "element (likely cause: Thermal_Conductivity 0 or not given)\n"},
        {"fin with k = 0", keep_shape,
         [](KFL_Problem &p) { case_set_solid(p, 'f', FIN, 0.0); }, 1,
         "12 nodes of face group \"fin\" are tied by conditions alone, held by no Temperature "
         "and reached by no conducting element (likely cause: Thermal_Conductivity 0 or not "
         "given)\n"},
        {"fin with thickness 0", [](CaseMesh &c) { c.face_groups[FIN].section = 0.0; },
         keep_problem, 1,
         "12 nodes of face group \"fin\" are tied by conditions alone, held by no Temperature "
         "and reached by no conducting element (likely cause: thickness 0)\n"},
        {"fin with thickness 0 in a transient step",
         [](CaseMesh &c) { c.face_groups[FIN].section = 0.0; }, make_transient, 1,
         "12 nodes of face group \"fin\" are tied by conditions alone, held by no Temperature "
         "and reached by no element that conducts or stores heat (likely cause: thickness "
         "0)\n"},
        {"pin with Thermal_Conductivity misspelt", keep_shape,
         [](KFL_Problem &p) {
             case_set_material(p, 'l', PIN, "copper",
                               {{"Thermal Conductivety", 400.0}, {"Density", 8900.0},
                                {"Heat Capacity", 385.0}});
         },
         1,
         "Calmor: the problem has no physical solution: 3 nodes of line group \"pin\" are "
         "tied by conditions alone, held by no Temperature and reached by no conducting "
         "element (likely cause: Thermal_Conductivity 0 or not given)\n"},
        {"pin with cross-section 0", [](CaseMesh &c) { c.line_groups[PIN].section = 0.0; },
         keep_problem, 1,
         "3 nodes of line group \"pin\" are tied by conditions alone, held by no Temperature "
         "and reached by no conducting element (likely cause: cross-section 0)\n"},
        {"point of volume 0 with a convection",
         [](CaseMesh &c) { c.point_groups[SENSOR].section = 0.0; },
         [](KFL_Problem &p) { case_set_convection(p, 'p', SENSOR, 10.0, kAmbient); }, 1,
         "Calmor: point group \"sensor\" has a Convection and the volume 0 (mesh file "
         "\"part.kmsh\"): a point convects over V^(2/3), so it would act on no surface; "
         "allowed with a Convection: a volume above 0\n"},
        {"negative patch_size", keep_shape, [](KFL_Problem &p) { patch_values(p, 0, -0.0025); },
         1,
         "Calmor: the problem file \"part.kprb\" is not valid: face group \"fin\" has the "
         "patch_size -0.0025; allowed: 0 and above\n"},
        {"negative patch_angle", keep_shape, [](KFL_Problem &p) { patch_values(p, 1, -10.0); },
         1,
         "Calmor: the problem file \"part.kprb\" is not valid: face group \"fin\" has the "
         "patch_angle -10; allowed: 0 and above\n"},
        {"empty face group with a heat flux", empty_face_group,
         [](KFL_Problem &p) { case_set_heat_flux(p, 'f', 3, 50.0); }, 0,
         "Calmor: warning: face group \"bolt\" holds no elements; its Heat Flux acts on "
         "nothing\n"},
        {"empty face group with a temperature", empty_face_group,
         [](KFL_Problem &p) { case_set_temperature(p, 'f', 3, 1000.0); }, 0,
         "Calmor: warning: face group \"bolt\" holds no elements; its Temperature acts on "
         "nothing\n"},
        {"a misspelt property name", keep_shape,
         [](KFL_Problem &p) {
             case_set_material(p, 'b', 0, "stainless",
                               {{"Thermal Conductivity", 16.0}, {"Densty", 8000.0},
                                {"Heat Capacity", 500.0}, {"Emisivity", 0.3}});
         },
         0,
         "Calmor: warning: the material \"stainless\" of body group \"body\" lists \"Densty\" and "
         "\"Emisivity\", which calmor does not read; it reads Thermal_Conductivity, Density, "
         "Heat_Capacity and Emissivity\n"},
    };
    for (const PhysicsCase &c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string dir = write_part(c);
        ASSERT_FALSE(dir.empty());
        const std::string results = read_file_bytes(dir + "/part.kres");
        const ProgramRun run = case_run(CALMOR_PROGRAM, kPartRun, dir, kRunSeconds);
        EXPECT_FALSE(run.timed_out);
        EXPECT_EQ(c.exit_code, run.exit_code) << run.out << run.err;
        EXPECT_TRUE(contains(run.out, c.says)) << run.out << run.err;
        EXPECT_TRUE(contains(read_file_bytes(dir + "/part.klog"), c.says));
        if (c.exit_code != 0) {
            /* The refusal is the run's last line, and no results are written. */
            const size_t at = run.out.find(c.says);
            if (at != std::string::npos) {
                EXPECT_EQ(run.out.size(), run.out.find('\n', at) + 1) << run.out;
            }
            EXPECT_EQ(results, read_file_bytes(dir + "/part.kres"));
            continue;
        }
        const KGL_Vector t = temperatures(dir);
        ASSERT_GT(t.count, 0);
        for (int i = 0; i < t.count; i++) {
            EXPECT_GE(t[i], kAmbient - 1e-6) << "node " << i;
            EXPECT_LE(t[i], kHeld + 1e-6) << "node " << i;
        }
    }
}

struct SolvableCase {
    const char *name;
    std::function<void(CaseMesh &)> shape;
    std::function<void(KFL_Problem &)> problem;
    double low; /* K: the lowest temperature allowed */
};

/* What stays solvable: a surface of thickness 0 on a body, a point with a volume tied
 * only by its convection, a shell that conducts nothing but stores heat in a transient
 * step (and the part itself): exit code 0, no warning, the temperatures up to the held
 * 400 K and down to the ambient (the transient step's own lowest: its first step of 10 s
 * from a uniform 293.15 K undershoots by the held base, to 289.95 K with a fin of k 50 as
 * well). */
TEST(CalmorPhysicsRefusal, SolvableCasesStaySolvable)
{
    static const SolvableCase kCases[] = {
        {"the part as built, its top a convecting surface of thickness 0 on the body",
         keep_shape, keep_problem, kAmbient},
        {"a point of volume above 0 tied only by its convection",
         [](CaseMesh &c) {
             c.xyz.insert(c.xyz.end(), {0.1, 0.1, 0.1});
             c.points.push_back((int)c.xyz.size() / 3 - 1);
             c.point_groups.push_back({"lump", {1}, 1e-6});
         },
         [](KFL_Problem &p) {
             case_set_solid(p, 'p', 1, 1.0);
             case_set_convection(p, 'p', 1, 10.0, kAmbient);
         },
         kAmbient},
        {"a shell of k = 0 with capacity in a transient step", keep_shape,
         [](KFL_Problem &p) {
             case_set_material(p, 'f', FIN, "steel",
                               {{"Density", 7800.0}, {"Heat Capacity", 460.0}});
             make_transient(p);
         },
         289.0},
    };
    for (const SolvableCase &c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string dir = write_part({c.name, c.shape, c.problem, 0, ""});
        ASSERT_FALSE(dir.empty());
        const ProgramRun run = case_run(CALMOR_PROGRAM, kPartRun, dir, kRunSeconds);
        EXPECT_FALSE(run.timed_out);
        EXPECT_EQ(0, run.exit_code) << run.out << run.err;
        EXPECT_FALSE(contains(run.out, "warning")) << run.out;
        const KGL_Vector t = temperatures(dir);
        ASSERT_GT(t.count, 0);
        for (int i = 0; i < t.count; i++) {
            EXPECT_GE(t[i], c.low - 1e-6) << "node " << i;
            EXPECT_LE(t[i], kHeld + 1e-6) << "node " << i;
        }
    }
}

/* The radiation example with every thickness 0: its walls and plates conduct nothing, and
 * only the patch balance and their convection tie their nodes.  The face groups radiate,
 * so the run goes on and its temperatures stay between the surroundings' 300 K and the
 * held 600 K. */
TEST(CalmorPhysicsRefusal, RadiatingSurfacesOfThicknessZeroStaySolvable)
{
    const std::string source = std::string(KLS_SOURCE_DIR) + "/examples/radiation/";
    const std::string dir = make_temp_dir();
    for (const char *name : {"open_box.kprb", "open_box.kres"})
        ASSERT_TRUE(write_file_bytes(dir + "/" + name, read_file_bytes(source + name))) << name;
    std::string mesh = read_file_bytes(source + "open_box.kmsh");
    const std::string thick = "faces_thickness:\n";
    const size_t at = mesh.find(thick);
    ASSERT_NE(std::string::npos, at);
    for (int g = 0; g < 7; g++) {
        const size_t value = at + thick.size() + (size_t)g * 13;
        ASSERT_EQ("5.000000e-03\n", mesh.substr(value, 13)) << g;
        mesh.replace(value, 13, "0.000000e+00\n");
    }
    ASSERT_TRUE(write_file_bytes(dir + "/open_box.kmsh", mesh));
    const ProgramRun run = case_run(CALMOR_PROGRAM,
                                    {"--kprb", "open_box.kprb", "--kmsh", "open_box.kmsh",
                                     "--kres", "open_box.kres"},
                                    dir, kRunSeconds);
    ASSERT_EQ(0, run.exit_code) << run.out << run.err;
    KFL_Results r;
    ASSERT_EQ(1, kfl_results_read(r, dir + "/open_box.kres"));
    const KGL_Vector t = kfl_results_get_values(r, 1);
    ASSERT_GT(t.count, 0);
    for (int i = 0; i < t.count; i++) {
        EXPECT_GE(t[i], 300.0 - 1e-6) << "node " << i;
        EXPECT_LE(t[i], 600.0 + 1e-6) << "node " << i;
    }
}
