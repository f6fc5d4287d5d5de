/*
 * calmor_line_elements_test.cpp -- bar arrays against hand-computed values (axial
 * conduction, convection over the perimeter sqrt(A), loads, capacity), against the
 * literal library form bit for bit, and the axial flux and convective flow of a bar.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "calmor_element_literal.h"
#include "calmor_line_elements.h"
#include "kfl_mesh_builders.h"

// Builds a bar group whose second value, the perimeter, is sqrt(area), so area 4 gives perimeter
// 2; the other arguments pass through in order.
static CalmorLineGroup line_group_of(double area, double k, double h, double tinf, double rho,
                                     double c, double q)
{
    return {area, std::sqrt(area), k, h, tinf, rho, c, q};
}

TEST(CalmorLineElements, HandComputedArrays)
{
    // With s = sqrt(2), the diagonal bar from (1, 1, 0) to (1 + s, 1 + s, 0) has length sqrt(2 +
    // 2) = 2, the same as the axis bars, so its arrays must match theirs.
    const double s = std::sqrt(2.0);
    struct Case {
        const char *name;
        double x[2][3];
        CalmorLineGroup group;
        double k[2][2];
        double f;
        double c_diagonal; /* off-diagonal half of it */
    };
    // Worked for length 2, area 4, k 5, h 3, ambient 300: conduction k A / L = 10; convection h P
    // L / 6 = 2 with P = 2 adds 4 on the diagonal and 2 off it, giving 14 and -8; load h P L Tinf
    // / 2 = 1800 per node; capacity 2 * 3 * 4 * 2 / 3 = 16. With area 0 the 5 per node is q L / 2.
    const Case cases[] = {
        {"conduction k A / L", {{0, 0, 0}, {2, 0, 0}}, line_group_of(4, 5, 0, 0, 0, 0, 0),
         {{10, -10}, {-10, 10}}, 0, 0},
        {"convection over the perimeter sqrt(A)", {{0, 0, 0}, {2, 0, 0}},
         line_group_of(4, 5, 3, 300, 0, 0, 0), {{14, -8}, {-8, 14}}, 1800, 0},
        {"diagonal bar gives the same arrays", {{1, 1, 0}, {1 + s, 1 + s, 0}},
         line_group_of(4, 5, 3, 300, 0, 0, 0), {{14, -8}, {-8, 14}}, 1800, 0},
        {"bar along -z", {{0, 0, 2}, {0, 0, 0}}, line_group_of(4, 5, 3, 300, 0, 0, 0),
         {{14, -8}, {-8, 14}}, 1800, 0},
        {"area 0: only the heat flux enters", {{0, 0, 0}, {2, 0, 0}},
         line_group_of(0, 5, 3, 300, 2, 3, 5), {{0, 0}, {0, 0}}, 5, 0},
        {"capacity rho c A L / 3", {{0, 0, 0}, {0, 2, 0}}, line_group_of(4, 0, 0, 0, 2, 3, 0),
         {{0, 0}, {0, 0}}, 0, 16},
    };
    CalmorElementReference ref;
    calmor_element_reference("segment", ref);
    CalmorAxisFrames axes;
    calmor_axis_frames(axes);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CalmorElementArrays e;
        // The transient flag is on for every case, so the capacity array must come out zero
        // wherever rho c A is zero.
        calmor_line_arrays(ref, axes, c.x, c.group, true, e);
        for (int i = 0; i < 2; i++) {
            EXPECT_NEAR(c.f, e.f[i], 1e-9 * (1 + c.f)) << i;
            for (int j = 0; j < 2; j++) {
                EXPECT_NEAR(c.k[i][j], e.k[i][j], 1e-9) << i << j;
                // Off-diagonal capacity is expected at half the diagonal, 8 beside 16.
                EXPECT_NEAR(i == j ? c.c_diagonal : c.c_diagonal / 2, e.c[i][j], 1e-9) << i << j;
            }
        }
    }
}

TEST(CalmorLineElements, AxialFluxAndConvectiveFlow)
{
    struct Case {
        const char *name;
        double x[2][3];
        double t[2];
        double flux[3];
    };
    const double r = std::sqrt(0.5);
    const Case cases[] = {
        {"along +x, temperature rising", {{0, 0, 0}, {5, 0, 0}}, {300, 310}, {4, 0, 0}},
        {"along -y", {{0, 5, 0}, {0, 0, 0}}, {300, 310}, {0, -4, 0}},
        {"along (1, 1, 0)", {{0, 0, 0}, {5 * r, 5 * r, 0}}, {300, 310}, {4 * r, 4 * r, 0}},
        {"uniform temperature", {{0, 0, 0}, {5, 0, 0}}, {300, 300}, {0, 0, 0}},
    };
    CalmorAxisFrames axes;
    calmor_axis_frames(axes);
    const CalmorLineGroup group = line_group_of(1, 2, 3, 290, 0, 0, 0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        double flux[3], u = 0;
        // Expected flux is k (T1 - T0) / L along the direction from the first node to the second:
        // 2 * 10 / 5 = 4, so the -y bar gives -4 on y and a uniform temperature gives zero.
        calmor_line_flux(axes, c.x, c.t, group, flux, u);
        /* Axis frames are rotations from single-precision degrees: terms of 1e-8 remain. */
        for (int d = 0; d < 3; d++)
            EXPECT_NEAR(c.flux[d], flux[d], 1e-6) << d;
        // The flow is h times perimeter times length times the mean excess over ambient: for 300
        // and 310, (305 - 290) * 3 * 5 * 1 = 225.
        EXPECT_NEAR(((c.t[0] + c.t[1]) / 2 - 290) * 3 * 5 * 1, u, 1e-9);
    }
}

TEST(CalmorLineElements, KernelMatchesLiteralFormBitForBit)
{
    MeshRandom rnd{5};
    CalmorElementReference ref;
    calmor_element_reference("segment", ref);
    CalmorAxisFrames axes;
    calmor_axis_frames(axes);
    for (int trial = 0; trial < 300; trial++) {
        SCOPED_TRACE(trial);
        double x[2][3], t[2];
        for (int a = 0; a < 2; a++) {
            for (int d = 0; d < 3; d++)
                x[a][d] = rnd.below(6) == 0 ? 0.0 : 4 * (rnd.next() - 0.5);
            t[a] = rnd.below(5) == 0 ? 0.0 : 300 + 50 * rnd.next();
        }
        // Every fifth trial copies all but one coordinate of the first node into the second,
        // making the bar parallel to a coordinate axis.
        if (trial % 5 == 0) { /* an axis direction */
            const int axis = rnd.below(3);
            for (int d = 0; d < 3; d++)
                if (d != axis)
                    x[1][d] = x[0][d];
        }
        // Area, convection coefficient and heat flux are each zero in part of the draws, so the
        // absent-term cases go through both forms.
        const CalmorLineGroup group =
            line_group_of(rnd.below(4) ? 1e-4 * rnd.next() : 0.0, 400 * rnd.next(),
                          rnd.below(2) ? 30 * rnd.next() : 0.0, 300 * rnd.next(),
                          8000 * rnd.next(), 500 * rnd.next(), rnd.below(2) ? 50 * rnd.next() : 0.0);
        // Two trials in three are transient; both forms are combined with the same dt and
        // temperatures before comparison.
        const bool transient = trial % 3 != 0;
        const double dt = 10 * rnd.next();
        CalmorElementArrays e;
        calmor_line_arrays(ref, axes, x, group, transient, e);
        calmor_element_combine(2, transient, dt, t, e);
        LiteralArrays l = literal_line(x, group, transient);
        literal_combine(transient, dt, literal_vector(t, 2), l);
        // The expected empty string means literal_difference reported no entry that differs;
        // ASSERT stops at the first trial that does.
        ASSERT_EQ("", literal_difference(2, transient, e, l));

        double flux[3], expect[3], u = 0, expect_u = 0;
        calmor_line_flux(axes, x, t, group, flux, u);
        literal_line_flux(x, t, group, expect, expect_u);
        // Flux and flow are compared by their bits, with no tolerance.
        ASSERT_TRUE(literal_same_bits(expect_u, u));
        for (int d = 0; d < 3; d++)
            ASSERT_TRUE(literal_same_bits(expect[d], flux[d])) << d;
    }
}
