/*
 * calmor_hand_written_case_test.cpp -- the case written by hand from docs/case-files.md
 * (tests/data/calmor/hand_written_case: a bar of 18 tetrahedra, one end held at 400 K,
 * the other convecting) solved by the calmor program in a copy of its folder: exit code
 * 0, the exact linear field, its conducted flux in W/m2 and the convective rows in W;
 * and the three ways of naming the results file that the README describes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "calmor_case_builders.h"
#include "capture.h"
#include "hand_written_case.h"
#include "kfl_results.h"

namespace {


TEST(CalmorHandWrittenCase, BarSolvesToTheExactField)
{
    const std::string dir = hand_written_case_copy();
    const ProgramRun run = case_run(CALMOR_PROGRAM, kHandWrittenRun, dir);
    ASSERT_EQ(0, run.exit_code) << run.out << run.err;
    KFL_Results r;
    KFL_Mesh mesh;
    ASSERT_EQ(1, kfl_results_read(r, dir + "/bar.kres"));
    ASSERT_EQ(0, kfl_mesh_read(mesh, dir + "/bar.kmsh"));
    /* k = 50 W/(m K), L = 0.3 m, h = 500 W/(m2 K) to 300 K, 400 K at x = 0:
     * q = 100 / (L / k + 1 / h) = 12500 W/m2 and T = 400 - q x / k = 400 - 250 x. */
    const double q = 100.0 / (0.3 / 50.0 + 1.0 / 500.0);
    const KGL_Vector t = kfl_results_get_values(r, 1);
    const KGL_Vector qx = kfl_results_get_values(r, 3);
    const KGL_Vector qy = kfl_results_get_values(r, 4);
    const KGL_Vector qz = kfl_results_get_values(r, 5);
    const KGL_Vector conv = kfl_results_get_values(r, 7);
    ASSERT_EQ(16, t.count);
    ASSERT_EQ(16, conv.count);
    for (int i = 0; i < t.count; i++) {
        SCOPED_TRACE("node " + std::to_string(i));
        const double x = mesh.nodes(i, 0);
        /* The seven digits of the results file and the element rules' weights. */
        EXPECT_NEAR(400.0 - q * x / 50.0, t[i], 1e-3);
        EXPECT_NEAR(q, qx[i], 1e-5 * q);
        EXPECT_NEAR(0.0, qy[i], 1e-5 * q);
        EXPECT_NEAR(0.0, qz[i], 1e-5 * q);
        /* The convective row is a heat flow per element in W, not a flux: each triangle
         * of 0.005 m2 at 325 K loses h A (T - 300) = 62.5 W, and every node of the
         * cooled end shows that mean, negative as the heat leaves.  The four nodes
         * together show 250 W, twice the 125 W that leaves the bar. */
        EXPECT_NEAR(std::fabs(x - 0.3) < 1e-9 ? -62.5 : 0.0, conv[i], 1e-3);
    }
    EXPECT_NE(std::string::npos, read_file_bytes(dir + "/bar.klog").find(" Summary\n"));
}

TEST(CalmorHandWrittenCase, ResultsFileNamedOrFoundByStem)
{
    struct Case {
        const char *name;
        bool remove_results;               /* delete bar.kres before the run */
        bool by_stem;                      /* --kprj bar instead of the three options */
        int exit_code;
        const char *err;                   /* text standard error must hold */
    };
    static const Case kCases[] = {
        {"the bundled record named by --kres", false, false, 0, ""},
        {"no results file, the run named by its stem", true, true, 0, ""},
        {"--kres naming a file that is not there", true, false, 1,
         "can not read the file \"bar.kres\""},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string dir = hand_written_case_copy();
        if (c.remove_results) {
            ASSERT_EQ(0, std::remove((dir + "/bar.kres").c_str()));
        }
        const ProgramRun run = case_run(
            CALMOR_PROGRAM, c.by_stem ? std::vector<std::string>{"--kprj", "bar"} : kHandWrittenRun,
            dir);
        ASSERT_EQ(c.exit_code, run.exit_code) << run.out << run.err;
        EXPECT_NE(std::string::npos, run.err.find(c.err)) << run.err;
        KFL_Results r;
        if (c.exit_code != 0) {
            EXPECT_EQ(0, kfl_results_read(r, dir + "/bar.kres")) << "no results file is written";
            continue;
        }
        /* Without a record every one of the six rows is computed and written. */
        ASSERT_EQ(1, kfl_results_read(r, dir + "/bar.kres"));
        EXPECT_EQ(6, kfl_results_get_ncomputed(r));
        const KGL_Vector t = kfl_results_get_values(r, 1);
        ASSERT_EQ(16, t.count);
        EXPECT_NEAR(325.0, t[15], 1e-3);
    }
}

} // namespace
