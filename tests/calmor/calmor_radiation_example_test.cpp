/*
 * calmor_radiation_example_test.cpp -- the bundled radiation example runs: the first run
 * computes and stores the view factors, the second loads them and gives the same
 * temperatures.
 */
#include <string>

#include <gtest/gtest.h>

#include "calmor_case_builders.h"
#include "calmor_problem_visibility.h"
#include "capture.h"
#include "kfl_results.h"

TEST(CalmorRadiationExample, RunsTwiceFromItsFiles)
{
    // The example files are copied into a fresh temporary directory, so the runs, which rewrite
    // the problem file and write results and view factors, leave the source tree as it was.
    const std::string source = std::string(KLS_SOURCE_DIR) + "/examples/radiation/";
    const std::string dir = make_temp_dir();
    for (const char *name : {"open_box.kprb", "open_box.kmsh", "open_box.kres"})
        ASSERT_TRUE(write_file_bytes(dir + "/" + name, read_file_bytes(source + name))) << name;
    const std::vector<std::string> args = {"--kprb", "open_box.kprb", "--kmsh", "open_box.kmsh",
                                           "--kres", "open_box.kres"};
    // The original text is kept so the check after the first run can require it unchanged except
    // for VISIBILITY set to 0.
    const std::string problem = read_file_bytes(dir + "/open_box.kprb");

    const ProgramRun first = case_run(CALMOR_PROGRAM, args, dir);
    ASSERT_EQ(0, first.exit_code) << first.out << first.err;
    EXPECT_NE(std::string::npos, first.out.find("calculated"));
    EXPECT_EQ(std::string::npos, first.out.find("warning"));
    // The first run must store VISIBILITY 0; that is what makes the second run load the factors
    // instead of computing them.
    EXPECT_EQ(calmor_problem_text_set_visibility(problem, 0),
              read_file_bytes(dir + "/open_box.kprb"));
    KFL_Results r1;
    ASSERT_EQ(1, kfl_results_read(r1, dir + "/open_box.kres"));

    const ProgramRun second = case_run(CALMOR_PROGRAM, args, dir);
    ASSERT_EQ(0, second.exit_code) << second.out << second.err;
    EXPECT_NE(std::string::npos, second.out.find("loaded"));
    KFL_Results r2;
    ASSERT_EQ(1, kfl_results_read(r2, dir + "/open_box.kres"));
    // Exact equality is expected: the loaded factors must reproduce the first run's temperatures
    // bit for bit.
    const KGL_Vector t1 = kfl_results_get_values(r1, 1), t2 = kfl_results_get_values(r2, 1);
    ASSERT_EQ(t1.count, t2.count);
    for (int i = 0; i < t1.count; i++) {
        EXPECT_EQ(t1[i], t2[i]) << "node " << i;
        // The 1e-6 slack lets a temperature sit at either bound after rounding.
        EXPECT_GE(t1[i], 300.0 - 1e-6);
        EXPECT_LE(t1[i], 600.0 + 1e-6);
    }
}
