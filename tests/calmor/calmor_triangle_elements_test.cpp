/*
 * calmor_triangle_elements_test.cpp -- triangle arrays against hand-computed values
 * (conduction through the thickness, one-sided convection, loads, capacity), against
 * the literal library form bit for bit, and the element heat flux and convective heat
 * flow of a linear field.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "calmor_element_literal.h"
#include "calmor_triangle_elements.h"
#include "kfl_mesh_builders.h"

/* Right triangle with legs 1 (area 1/2) and a copy with legs 3 and 4 in the plane x = 1
 * (area 6): the same arrays scaled. */
static const double RIGHT[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
static const double RIGHT_K[3][3] = {{2, -1, -1}, {-1, 1, 0}, {-1, 0, 1}};

TEST(CalmorTriangleElements, HandComputedArrays)
{
    struct Case {
        const char *name;
        int order[3];
        CalmorFaceGroup group;
        double radiative;  /* load per unit area, or 0 for none */
        double k_factor;   /* K = k_factor * RIGHT_K + H */
        double h_diagonal; /* H diagonal (h area / 6), off-diagonal half of it */
        double f_each;
        double c_diagonal; /* C diagonal (rho c t area / 6), off-diagonal half */
    };
    static const Case cases[] = {
        {"conduction k t area grad.grad", {0, 1, 2}, {0.1, 10, 0, 0, 0, 0, 0}, 0, 0.5, 0, 0, 0},
        {"one-sided convection and its load", {0, 1, 2}, {0.1, 0, 4, 300, 0, 0, 0}, 0, 0, 1.0 / 3, 200, 0},
        {"heat flux and radiative load area / 3 each", {0, 1, 2}, {0.1, 0, 0, 0, 0, 0, 6}, 9, 0, 0, 2.5, 0},
        {"capacity rho c t area / 6", {0, 1, 2}, {0.5, 0, 0, 0, 2, 3, 0}, 0, 0, 0, 0, 0.25},
        {"thickness 0: no conduction, no capacity, convection stays", {0, 1, 2},
         {0.0, 10, 4, 300, 2, 3, 0}, 0, 0, 1.0 / 3, 200, 0},
        {"reversed node order", {0, 2, 1}, {0.1, 10, 4, 300, 2, 3, 6}, 0, 0.5, 1.0 / 3, 201, 0.05},
    };
    CalmorElementReference ref;
    calmor_element_reference("triangle", ref);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        double x[3][3];
        for (int a = 0; a < 3; a++)
            for (int d = 0; d < 3; d++)
                x[a][d] = RIGHT[c.order[a]][d];
        CalmorElementArrays e;
        calmor_triangle_arrays(ref, x, c.group, true, c.radiative != 0 ? &c.radiative : nullptr, e);
        for (int i = 0; i < 3; i++) {
            /* The rule's weights carry 7 digits. */
            EXPECT_NEAR(c.f_each, e.f[i], 1e-6 * (1 + c.f_each)) << i;
            for (int j = 0; j < 3; j++) {
                const double h = i == j ? c.h_diagonal : c.h_diagonal / 2;
                const double k = c.k_factor * RIGHT_K[c.order[i]][c.order[j]] + h;
                EXPECT_NEAR(k, e.k[i][j], 1e-6) << i << j;
                const double cap = i == j ? c.c_diagonal : c.c_diagonal / 2;
                EXPECT_NEAR(cap, e.c[i][j], 1e-6) << i << j;
            }
        }
    }
}

TEST(CalmorTriangleElements, ConvectionCoversOneSideOfTheFace)
{
    /* A tilted face of area 6: its convection matrix sums to h area, its load to h area Ta. */
    const double x[3][3] = {{1, 1, 1}, {1, 4, 1}, {1, 1, 5}};
    const CalmorFaceGroup group = {0.0, 0.0, 2.5, 350.0, 0.0, 0.0, 0.0};
    CalmorElementReference ref;
    calmor_element_reference("triangle", ref);
    CalmorElementArrays e;
    calmor_triangle_arrays(ref, x, group, false, nullptr, e);
    double matrix_sum = 0, load_sum = 0;
    for (int i = 0; i < 3; i++) {
        load_sum += e.f[i];
        for (int j = 0; j < 3; j++)
            matrix_sum += e.k[i][j];
    }
    EXPECT_NEAR(2.5 * 6, matrix_sum, 1e-5);
    EXPECT_NEAR(2.5 * 6 * 350, load_sum, 1e-9);
}

TEST(CalmorTriangleElements, FluxAndConvectiveFlowOfALinearField)
{
    /* In the plane x = 1 the gradient (5, 3, -2) has the in-plane part (0, 3, -2). */
    const double x[3][3] = {{1, 1, 1}, {1, 4, 1}, {1, 1, 5}};
    const int orders[2][3] = {{0, 1, 2}, {2, 1, 0}};
    CalmorElementReference ref;
    calmor_element_reference("triangle", ref);
    const CalmorFaceGroup group = {0.2, 5.0, 3.0, 280.0, 0, 0, 0};
    for (const auto &order : orders) {
        double y[3][3], t[3];
        for (int a = 0; a < 3; a++) {
            for (int d = 0; d < 3; d++)
                y[a][d] = x[order[a]][d];
            t[a] = 5 * y[a][0] + 3 * y[a][1] - 2 * y[a][2] + 300;
        }
        double flux[3], qc = 0;
        calmor_triangle_flux(ref, y, t, group, flux, qc);
        EXPECT_NEAR(0.0, flux[0], 1e-12);
        EXPECT_NEAR(3.0, flux[1], 1e-12);  /* k t = 1 */
        EXPECT_NEAR(-2.0, flux[2], 1e-12);
        EXPECT_NEAR(((t[0] + t[1] + t[2]) / 3 - 280.0) * 6 * 3.0, qc, 1e-9);
    }
}

TEST(CalmorTriangleElements, KernelMatchesLiteralFormBitForBit)
{
    MeshRandom rnd{99};
    CalmorElementReference ref;
    calmor_element_reference("triangle", ref);
    for (int trial = 0; trial < 300; trial++) {
        SCOPED_TRACE(trial);
        double x[3][3], t[3];
        const double scale = trial % 2 ? 1e-2 : 10.0;
        for (int a = 0; a < 3; a++) {
            for (int d = 0; d < 3; d++)
                x[a][d] = rnd.below(6) == 0 ? 0.0 : scale * (rnd.next() - 0.5);
            t[a] = rnd.below(5) == 0 ? 0.0 : 300 + 50 * rnd.next();
        }
        const CalmorFaceGroup group = {rnd.below(4) ? 0.01 * rnd.next() : 0.0, 200 * rnd.next(),
                                       rnd.below(2) ? 30 * rnd.next() : 0.0, 300 * rnd.next(),
                                       2700 * rnd.next(), 900 * rnd.next(),
                                       rnd.below(2) ? 1e3 * rnd.next() : 0.0};
        const double radiative = 500 * (rnd.next() - 0.5);
        const double *load = trial % 4 == 0 ? &radiative : nullptr;
        const bool transient = trial % 3 != 0;
        const double dt = 10 * rnd.next();
        CalmorElementArrays e;
        calmor_triangle_arrays(ref, x, group, transient, load, e);
        calmor_element_combine(3, transient, dt, t, e);
        LiteralArrays l = literal_triangle(x, group, transient, load);
        literal_combine(transient, dt, literal_vector(t, 3), l);
        ASSERT_EQ("", literal_difference(3, transient, e, l));

        double flux[3], expect[3], qc = 0, expect_qc = 0;
        calmor_triangle_flux(ref, x, t, group, flux, qc);
        literal_triangle_flux(x, t, group, expect, expect_qc);
        ASSERT_TRUE(literal_same_bits(expect_qc, qc));
        for (int d = 0; d < 3; d++)
            ASSERT_TRUE(literal_same_bits(expect[d], flux[d])) << d;
    }
}
