/*
 * calmor_view_factor_file_test.cpp -- what a radiation run does with the file its
 * VF_FILE names: a file of another kind (text, a mesh, a log, a picture) ends the run
 * before anything is computed and stays as it was with the problem file; an empty file,
 * a damaged or foreign .kvfm and a missing file are written with the run's view
 * factors.  Also the .kvfm layout that docs/case-files.md gives, read here by hand from
 * the radiation example's file.
 */
#include <cstdint>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

#include "calmor_case_builders.h"
#include "calmor_problem_visibility.h"
#include "capture.h"
#include "kfl_kvfm.h"
#include "kfl_test_files.h"

namespace {

/* A hot square plate (2 triangles, normal down) at z = 1 over one receiver triangle
 * (normal up) at z = 0. */
KFL_Mesh plate_over_receiver()
{
    CaseMesh c;
    c.xyz = {-0.5, -0.5, 1.0, 1.5, -0.5, 1.0, 1.5, 1.5, 1.0, -0.5, 1.5, 1.0,
             0.45, 0.45, 0.0, 0.55, 0.45, 0.0, 0.45, 0.55, 0.0};
    c.faces = {0, 2, 1, 0, 3, 2, 4, 5, 6};
    c.face_groups.push_back({"hot", {0, 1}, 0.01});
    c.face_groups.push_back({"receiver", {2}, 0.01});
    return case_build_mesh(c);
}

/* Writes dir/case.kmsh, .kprb and .kres: radiation on, view factors stored in vf_file. */
void write_case(const std::string &dir, const std::string &vf_file, bool visibility)
{
    KFL_Mesh mesh = plate_over_receiver();
    KFL_Problem p = case_problem(mesh);
    kfl_problem_set_radiation(p, true);
    kfl_problem_set_visibility(p, visibility);
    kfl_problem_set_hc_resolution(p, 48);
    kfl_problem_set_vf_file(p, vf_file);
    kfl_problem_set_emitters(p, numbers<int>({1, 1}));
    kfl_problem_set_receivers(p, numbers<int>({0, 1}));
    kfl_problem_set_patch_sizes(p, numbers<double>({10.0, 1e-6}));
    kfl_problem_set_patch_angles(p, numbers<double>({45.0, 45.0}));
    kfl_problem_set_nliner(p, 50);
    p.atemp = 300.0;
    case_set_temperature(p, 'f', 0, 1000.0);
    case_set_convection(p, 'f', 1, 10.0, 300.0);
    for (int g = 0; g < 2; g++)
        case_set_material(p, 'f', g, "black",
                          {{"Thermal Conductivity", 1.0}, {"Emissivity", 1.0}});
    KFL_Results results;
    kfl_results_set_computed_variable(results, 1, true);
    ASSERT_TRUE(case_write(dir, "case", mesh, p, results));
}

ProgramRun run_case(const std::string &dir)
{
    return case_run(CALMOR_PROGRAM,
                    {"--kprb", "case.kprb", "--kmsh", "case.kmsh", "--kres", "case.kres"}, dir);
}

bool contains(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

/* The names in dir that hold ".tmp": temporary files left behind. */
std::vector<std::string> temporary_files(const std::string &dir)
{
    std::vector<std::string> found;
    for (const std::string &n : sorted_entries(dir))
        if (contains(n, ".tmp"))
            found.push_back(n);
    return found;
}

} // namespace

/* Per file at VF_FILE, on a first run (VISIBILITY 1) and on a run that loads
 * (VISIBILITY 0): whether the run goes on and leaves this mesh's view factors there, or
 * ends before computing anything with the file, the problem file and both folders as
 * they were. */
TEST(CalmorViewFactorFile, OnlyAViewFactorFileIsReplaced)
{
    /* This mesh's view factors, as a run stores them, and its mesh file. */
    std::string own, mesh_bytes;
    {
        const std::string dir = make_temp_dir();
        write_case(dir, "VIEW_FACTORS_DEFAULT_FILE", true);
        const ProgramRun run = run_case(dir);
        ASSERT_EQ(0, run.exit_code) << run.out << run.err;
        own = read_file_bytes(dir + "/case.kvfm");
        ASSERT_GT(own.size(), 40u);
        mesh_bytes = read_file_bytes(dir + "/case.kmsh");
        ASSERT_GT(mesh_bytes.size(), 4u);
    }
    std::string foreign; /* one patch, no rows, four faces: the mesh has three */
    {
        KFL_KvfmRows rows;
        kfl_kvfm_rows_reset(rows, 1);
        const std::string path = make_temp_dir() + "/foreign.kvfm";
        ASSERT_EQ(0, kfl_kvfm_write(path, 1, rows, 4, numbers<int>({0, 0, 0, 0})));
        foreign = read_file_bytes(path);
    }
    const std::string log_bytes = read_file_bytes(KLS_TEST_DATA_DIR "/kfl_mesh/plate.klog");
    ASSERT_GT(log_bytes.size(), 4u);
    struct Case {
        const char *name;
        const char *file; /* in the folder victim beside the case's folder */
        bool exists;
        std::string bytes;
        bool replaced; /* else refused: exit 1, nothing touched */
    };
    const Case cases[] = {
        {"text file", "notes.txt", true, "precious\n", false},
        {"a mesh file", "mesh.kmsh", true, mesh_bytes, false},
        {"a log file", "plate.klog", true, log_bytes, false},
        {"binary file whose first count is negative", "photo.jpg", true,
         std::string("\xff\xd8\xff\xe0\x00\x10JFIF\x00", 11), false},
        {"three bytes of text count as empty", "short.txt", true, "abc", true},
        {"empty file", "empty.kvfm", true, "", true},
        {"truncated .kvfm", "truncated.kvfm", true, own.substr(0, own.size() / 2), true},
        {".kvfm of another mesh", "other.kvfm", true, foreign, true},
        {".kvfm of this mesh", "own.kvfm", true, own, true},
        {"missing file", "missing.kvfm", false, "", true},
    };
    for (const bool visibility : {true, false}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (visibility ? ", VISIBILITY 1" : ", VISIBILITY 0"));
            const std::string top = make_temp_dir();
            const std::string dir = top + "/case", victim = top + "/victim";
            ASSERT_EQ(0, mkdir(dir.c_str(), 0755));
            ASSERT_EQ(0, mkdir(victim.c_str(), 0755));
            const std::string vf_file = std::string("../victim/") + c.file;
            write_case(dir, vf_file, visibility);
            if (c.exists) {
                ASSERT_TRUE(write_file_bytes(victim + "/" + c.file, c.bytes));
            }
            const std::string problem = read_file_bytes(dir + "/case.kprb");
            const std::vector<std::string> case_files = sorted_entries(dir);
            const std::vector<std::string> victim_files = sorted_entries(victim);

            const ProgramRun run = run_case(dir);
            if (c.replaced) {
                EXPECT_EQ(0, run.exit_code) << run.out << run.err;
                EXPECT_EQ(own, read_file_bytes(victim + "/" + c.file));
                EXPECT_EQ(calmor_problem_text_set_visibility(problem, 0),
                          read_file_bytes(dir + "/case.kprb"));
                EXPECT_FALSE(contains(run.out + run.err, "is not a view-factor file"));
            } else {
                EXPECT_EQ(1, run.exit_code) << run.out << run.err;
                EXPECT_TRUE(contains(run.out + run.err,
                                     "Calmor: the view-factor file \"" + vf_file +
                                         "\" exists and is not a view-factor file; name another "
                                         "file or remove it\n"))
                    << run.out << run.err;
                EXPECT_FALSE(contains(run.out, "VIEW-FACTOR CALCULATION")) << run.out;
                EXPECT_EQ(c.bytes, read_file_bytes(victim + "/" + c.file));
                EXPECT_EQ(problem, read_file_bytes(dir + "/case.kprb"));
                EXPECT_EQ(case_files, sorted_entries(dir));
                EXPECT_EQ(victim_files, sorted_entries(victim));
            }
            EXPECT_EQ(std::vector<std::string>(), temporary_files(dir));
            EXPECT_EQ(std::vector<std::string>(), temporary_files(victim));
        }
    }
}

namespace {

/* The .kvfm layout of docs/case-files.md, read by hand: little-endian int32 and float64
 * taken byte by byte from the file's bytes. */
struct HandReader {
    const std::string &bytes;
    size_t at;
    bool short_read;

    uint64_t take(int n)
    {
        uint64_t bits = 0;
        if (at + n > bytes.size()) {
            short_read = true;
            return 0;
        }
        for (int k = 0; k < n; k++)
            bits |= (uint64_t)(unsigned char)bytes[at++] << (8 * k);
        return bits;
    }
    int32_t i32() { return (int32_t)(uint32_t)take(4); }
    double f64()
    {
        const uint64_t bits = take(8);
        double value;
        std::memcpy(&value, &bits, 8);
        return value;
    }
};

struct HandRow {
    std::vector<int> columns;
    std::vector<double> factors;
};

} // namespace

/* The radiation example's stored view factors read as docs/case-files.md describes the
 * file: the rows' sums, a pair's factor and the face list are the library reader's. */
TEST(CalmorViewFactorFile, DocumentedLayoutReadsTheExamplesFile)
{
    const std::string source = std::string(KLS_SOURCE_DIR) + "/examples/radiation/";
    const std::string dir = make_temp_dir();
    for (const char *name : {"open_box.kprb", "open_box.kmsh", "open_box.kres"})
        ASSERT_TRUE(write_file_bytes(dir + "/" + name, read_file_bytes(source + name))) << name;
    const ProgramRun run =
        case_run(CALMOR_PROGRAM,
                 {"--kprb", "open_box.kprb", "--kmsh", "open_box.kmsh", "--kres", "open_box.kres"},
                 dir);
    ASSERT_EQ(0, run.exit_code) << run.out << run.err;
    const std::string path = dir + "/open_box.kvfm";
    const std::string bytes = read_file_bytes(path);

    /* By the description: P; per row n, n columns, n factors; N; N patch numbers. */
    HandReader in{bytes, 0, false};
    const int P = in.i32();
    std::vector<HandRow> rows((size_t)P);
    for (HandRow &row : rows) {
        const int n = in.i32();
        for (int k = 0; k < n; k++)
            row.columns.push_back(in.i32());
        for (int k = 0; k < n; k++)
            row.factors.push_back(in.f64());
    }
    const int N = in.i32();
    std::vector<int> face_patch;
    for (int k = 0; k < N; k++)
        face_patch.push_back(in.i32());
    ASSERT_FALSE(in.short_read);
    EXPECT_EQ(bytes.size(), in.at);

    int patch_count = 0, facet_count = 0;
    KFL_KvfmRows lib_rows;
    KGL_IntegerVector facet_patch;
    ASSERT_EQ(0, kfl_kvfm_read(path, patch_count, lib_rows, facet_count, facet_patch));
    ASSERT_EQ(patch_count, P);
    ASSERT_EQ(facet_count, N);
    EXPECT_EQ(2016, N);
    for (int f = 0; f < N; f++)
        ASSERT_EQ(facet_patch[f], face_patch[(size_t)f]) << "face " << f;
    /* The busiest row: its sum, and the factor of one of its pairs, found by its column. */
    int busiest = 0;
    for (int r = 0; r < P; r++)
        if (rows[(size_t)r].columns.size() > rows[(size_t)busiest].columns.size())
            busiest = r;
    const HandRow &row = rows[(size_t)busiest];
    ASSERT_GT(row.columns.size(), 2u);
    double sum = 0.0;
    for (double f : row.factors)
        sum += f;
    EXPECT_EQ(kfl_kvfm_row_sum(kfl_kvfm_row(lib_rows, busiest)), sum);
    const size_t k = row.columns.size() / 2;
    EXPECT_EQ(kfl_kvfm_row_get(kfl_kvfm_row(lib_rows, busiest), row.columns[k]), row.factors[k]);
}
