/*
 * calmor_point_elements_test.cpp -- the point element's lumped arrays: surface V^(2/3),
 * convection, heat flux and capacity, steady and after one Crank-Nicolson step.
 */
#include <gtest/gtest.h>

#include "calmor_point_elements.h"

// Each row gives one point's inputs, and a and b are the single diagonal entry and load that the
// arrays must hold after combining.
TEST(CalmorPointElements, LumpedArrays)
{
    struct Case {
        const char *name;
        double volume, h, tinf, rho, c, q;
        bool transient;
        double dt, t;
        double a, b;
    };
    // Worked rows: V 8 gives S = 8^(2/3) = 4, so steady a = h S = 8 and b = h S Tinf = 2400. A
    // step with V rho c 3, h S 1, dt 2 and T 10 gives a = 3 + 1 = 4 and b = (3 - 1) 10 + dt (h S
    // Tinf + q) = 20 + 2 (100 + 7).
    static const Case cases[] = {
        {"V 8: surface 4", 8, 2, 300, 0, 0, 0, false, 0, 0, 8, 2400},
        {"heat flux adds to the load only", 8, 2, 300, 0, 0, 5, false, 0, 0, 8, 2405},
        {"one step: a = V rho c + dt/2 h S", 1, 1, 0, 1, 3, 0, true, 2, 10, 4, 20},
        {"one step with ambient and flux", 1, 1, 100, 1, 3, 7, true, 2, 10, 4, 20 + 2 * 107},
        {"volume 0: no convection, no capacity", 0, 2, 300, 1, 3, 5, true, 2, 10, 0, 10},
        {"dt 0: capacity alone", 1, 1, 100, 1, 3, 7, true, 0, 10, 3, 30},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CalmorPointGroup group = {c.volume, calmor_point_surface(c.volume), c.h, c.tinf, c.rho,
                                  c.c, c.q};
        CalmorElementArrays e;
        calmor_point_arrays(group, c.transient, e);
        // Only the first entry carries the point's temperature from before the step.
        const double t[4] = {c.t, 0, 0, 0};
        calmor_element_combine(1, c.transient, c.dt, t, e);
        EXPECT_NEAR(c.a, e.a[0][0], 1e-12);
        EXPECT_NEAR(c.b, e.b[0], 1e-9);
    }
    // 27^(2/3) = 9 checks the exponent away from the table's volume 8.
    EXPECT_NEAR(9.0, calmor_point_surface(27.0), 1e-14);
}
