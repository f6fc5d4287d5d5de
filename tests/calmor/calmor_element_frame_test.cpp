/*
 * calmor_element_frame_test.cpp -- segment and triangle frames, local coordinates and
 * the Heron area; the fixed-array forms against the KGL_Matrix forms bit for bit.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "calmor_element_frame.h"
#include "calmor_element_literal.h"
#include "kfl_mesh_builders.h"
#include "kfl_solver.h"
#include "kgl_transform.h"

// Compares the stored bytes rather than values, so 0.0 and -0.0 count as different.
static bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

namespace {

struct SegmentFrameCase {
    const char *name;
    double x[2][3];
    bool exact;          /* compare with `expect` bit for bit, else within 1e-12 */
    double expect[3][3]; /* rows of the frame */
};

} // namespace

// These are the expected direction cosines of the segment along (1, 1, 0).
static const double R2 = 0.70710678118654757; /* sqrt(1/2) */

TEST(CalmorElementFrame, SegmentFrameRows)
{
    // These rotations are computed at run time. The -y and +z cases start with an empty
    // expectation and are filled from them below, so those cases require the segment frame to
    // equal these rotations bit for bit.
    const KGL_Matrix rot_minus_y = kgl_rotation_matrix(0.0, 0.0, 90.0);
    const KGL_Matrix rot_plus_z = kgl_rotation_matrix(0.0, -90.0, 0.0);
    // An empty `{}` leaves every expected entry +0.0. The zero-length case therefore fails on any
    // -0.0 in the frame, because the exact comparison is bytewise.
    SegmentFrameCase cases[] = {
        {"along +x is the identity", {{1, 2, 3}, {4, 2, 3}}, true, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
        {"along -y is the rotation (0, 0, 90)", {{0, 5, 0}, {0, 1, 0}}, true, {}},
        {"along +z is the rotation (0, -90, 0)", {{0, 0, -1}, {0, 0, 2}}, true, {}},
        {"along (1, 1, 0)", {{0, 0, 0}, {1, 1, 0}}, false, {{R2, R2, 0}, {-R2, R2, 0}, {0, 0, 1}}},
        {"zero length is the zero frame", {{1, 1, 1}, {1, 1, 1}}, true, {}},
    };
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) {
            cases[1].expect[i][j] = rot_minus_y(i, j);
            cases[2].expect[i][j] = rot_plus_z(i, j);
        }
    for (const SegmentFrameCase &c : cases) {
        SCOPED_TRACE(c.name);
        const KGL_Matrix r = kfl_segment_frame(literal_matrix(c.x));
        ASSERT_EQ(3, r.rows);
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++) {
                // Only the (1, 1, 0) case uses a tolerance; the other four demand identical bits.
                if (c.exact)
                    EXPECT_TRUE(same_bits(c.expect[i][j], r(i, j))) << i << "," << j << " " << r(i, j);
                else
                    EXPECT_NEAR(c.expect[i][j], r(i, j), 1e-12) << i << "," << j;
            }
    }
    /* The rotation's first row is the axis up to the single-precision degree factor. */
    EXPECT_NEAR(-1.0, rot_minus_y(0, 1), 1e-7);
}

TEST(CalmorElementFrame, LocalCoordinatesAreRotatedPositions)
{
    struct Case {
        const char *name;
        double x[2][3];
        double expect[2];
    };
    // The cases pin three rules. Local x is the rotated absolute position: nodes at 2 and 5 give 2
    // and 5, not 0 and 3. Magnitudes below 1e-10 become exactly 0, while 1e-10 itself is kept.
    static const Case cases[] = {
        {"absolute positions, not relative to node 0", {{2, 0, 0}, {5, 0, 0}}, {2, 5}},
        {"below 1e-10 becomes exactly 0", {{4e-11, 7, 0}, {3, 7, 0}}, {0, 3}},
        {"exactly 1e-10 stays", {{1e-10, 0, 0}, {1, 0, 0}}, {1e-10, 1}},
        {"zero length gives zeros", {{3, 4, 5}, {3, 4, 5}}, {0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KGL_Matrix inverse;
        const KGL_Matrix xl = kfl_segment_local_coordinates(literal_matrix(c.x), inverse);
        ASSERT_EQ(2, xl.rows);
        ASSERT_EQ(1, xl.cols);
        // Exact equality is used, so a flushed coordinate must be 0 and not merely tiny.
        EXPECT_EQ(c.expect[0], xl(0, 0));
        EXPECT_EQ(c.expect[1], xl(1, 0));
    }
    /* A diagonal segment's local x coordinates differ by its length. */
    const double diagonal[2][3] = {{1, 2, 0}, {1 + std::sqrt(2.0), 2 + std::sqrt(2.0), 0}};
    KGL_Matrix inverse;
    const KGL_Matrix xl = kfl_segment_local_coordinates(literal_matrix(diagonal), inverse);
    // Each coordinate grows by sqrt(2), so the length is sqrt(2) times sqrt(2), which is 2.
    EXPECT_NEAR(2.0, xl(1, 0) - xl(0, 0), 1e-14);
    // Column 0 of `inverse` holds the segment axis, (1, 1, 0) / sqrt(2), in global coordinates.
    EXPECT_NEAR(R2, inverse(0, 0), 1e-15);
    EXPECT_NEAR(R2, inverse(1, 0), 1e-15);
}

TEST(CalmorElementFrame, TriangleFrameAndArea)
{
    const double x[3][3] = {{1, 1, 1}, {1, 4, 1}, {1, 1, 5}}; /* legs 3 (y) and 4 (z) */
    const KGL_Matrix r = kfl_triangle_frame(literal_matrix(x));
    // Edge 0→1 runs along +y and becomes local x. Edge 0→2 along +z becomes local y. The normal +x
    // is the third row.
    const double rows[3][3] = {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}};
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            EXPECT_NEAR(rows[i][j], r(i, j), 1e-15) << i << "," << j;
    KGL_Matrix inverse;
    const KGL_Matrix l = kfl_triangle_local_coordinates(literal_matrix(x), inverse);
    ASSERT_EQ(3, l.rows);
    ASSERT_EQ(2, l.cols);
    EXPECT_DOUBLE_EQ(6.0, kfl_triangle_area(literal_matrix(x)));
    EXPECT_DOUBLE_EQ(6.0, kfl_triangle_area(l)); /* 3 x 2 local: z reads as 0 */
    /* The local frame keeps the node order counterclockwise. */
    const double twice = (l(1, 0) - l(0, 0)) * (l(2, 1) - l(0, 1)) -
                         (l(2, 0) - l(0, 0)) * (l(1, 1) - l(0, 1));
    // Twice the signed area is 3 times 4, which is 12. A positive value means the local node order
    // is counterclockwise.
    EXPECT_NEAR(12.0, twice, 1e-13);
}

/* A random point in a box of size `scale`, sometimes with a coordinate that is 0 or tiny. */
static void random_point(MeshRandom &rnd, double scale, double p[3])
{
    for (int c = 0; c < 3; c++) {
        // Kind 0 gives an exact zero and kind 1 a value scaled by 1e-11. These probe the 1e-10
        // flush and zero-coordinate paths; the other kinds are scaled by `scale`.
        const int kind = rnd.below(10);
        p[c] = kind == 0 ? 0.0 : kind == 1 ? 1e-11 * (rnd.next() - 0.5) : scale * (rnd.next() - 0.5);
    }
}

TEST(CalmorElementFrame, FixedArrayFormsMatchLibraryBitForBit)
{
    // The fixed seed makes all 400 trials repeat identically.
    MeshRandom rnd{12345};
    // The axis frames are filled once and shared by every `calmor_segment_frame` and
    // `calmor_segment_local` call below.
    CalmorAxisFrames axes;
    calmor_axis_frames(axes);
    for (int trial = 0; trial < 400; trial++) {
        SCOPED_TRACE(trial);
        // The scale cycles through 1e-3, 1 and 1e4, so each one recurs every third trial.
        const double scale = trial % 3 == 0 ? 1e-3 : trial % 3 == 1 ? 1.0 : 1e4;
        double s[2][3];
        random_point(rnd, scale, s[0]);
        random_point(rnd, scale, s[1]);
        // Every seventh trial copies two coordinates of the first node into the second. The
        // segment then lies along one coordinate axis, the case the earlier test matched against
        // the rotation matrices.
        if (trial % 7 == 0) { /* an axis direction */
            const int axis = rnd.below(3);
            for (int c = 0; c < 3; c++)
                if (c != axis)
                    s[1][c] = s[0][c];
        }
        KGL_Matrix inverse;
        const KGL_Matrix frame = kfl_segment_frame(literal_matrix(s));
        const KGL_Matrix xl = kfl_segment_local_coordinates(literal_matrix(s), inverse);
        double r[3][3], fxl[2], axis[3];
        calmor_segment_frame(axes, s, r);
        calmor_segment_local(axes, s, fxl, axis);
        for (int i = 0; i < 3; i++) {
            for (int j = 0; j < 3; j++)
                ASSERT_TRUE(same_bits(frame(i, j), r[i][j])) << "segment frame " << i << j;
            // Column 0 of the library's `inverse` must match the fixed-array axis.
            ASSERT_TRUE(same_bits(inverse(i, 0), axis[i])) << "segment axis " << i;
        }
        ASSERT_TRUE(same_bits(xl(0, 0), fxl[0]));
        ASSERT_TRUE(same_bits(xl(1, 0), fxl[1]));

        double t[3][3];
        for (int a = 0; a < 3; a++)
            random_point(rnd, scale, t[a]);
        // `inverse` is reused here; this call refills it as the triangle's 3 x 3 inverse frame,
        // which is compared below.
        const KGL_Matrix tl = kfl_triangle_local_coordinates(literal_matrix(t), inverse);
        double ftl[3][2], fin[3][3];
        calmor_triangle_local(t, ftl, fin);
        for (int i = 0; i < 3; i++) {
            for (int j = 0; j < 2; j++)
                ASSERT_TRUE(same_bits(tl(i, j), ftl[i][j])) << "triangle local " << i << j;
            for (int j = 0; j < 3; j++)
                ASSERT_TRUE(same_bits(inverse(i, j), fin[i][j])) << "triangle inverse " << i << j;
        }
    }
}
