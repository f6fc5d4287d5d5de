/*
 * calmor_example_test.cpp -- the bundled example solved by the calmor program in a copy
 * of its folder: exit code 0 and the one-dimensional answer of the plate.
 */
#include <gtest/gtest.h>

#include <string>

#include "calmor_case_builders.h"
#include "capture.h"
#include "kfl_results.h"

namespace {

TEST(CalmorExample, PlateSolves)
{
    const std::string from = std::string(KLS_SOURCE_DIR) + "/examples/plate/";
    const std::string dir = make_temp_dir();
    for (const char *f : {"plate.kprb", "plate.kmsh", "plate.kres"})
        ASSERT_TRUE(write_file_bytes(dir + "/" + f, read_file_bytes(from + f))) << f;
    const ProgramRun run = case_run(
        CALMOR_PROGRAM, {"--kprb", "plate.kprb", "--kmsh", "plate.kmsh", "--kres", "plate.kres"},
        dir);
    ASSERT_EQ(0, run.exit_code) << run.out << run.err;
    KFL_Results r;
    KFL_Mesh mesh;
    ASSERT_EQ(1, kfl_results_read(r, dir + "/plate.kres"));
    ASSERT_EQ(0, kfl_mesh_read(mesh, dir + "/plate.kmsh"));
    /* q = 100 / (0.2 / 45 + 1 / 250); T = 400 - q x / 45. */
    const double q = 100.0 / (0.2 / 45.0 + 1.0 / 250.0);
    const KGL_Vector t = kfl_results_get_values(r, 1);
    ASSERT_EQ(693, t.count);
    for (int i = 0; i < t.count; i++)
        EXPECT_NEAR(400.0 - q * mesh.nodes(i, 0) / 45.0, t[i], 1e-3) << i;
    EXPECT_NE(std::string::npos, read_file_bytes(dir + "/plate.klog").find(" Summary\n"));
}

} // namespace
