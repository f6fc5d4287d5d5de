/*
 * calmor_tetrahedron_elements_test.cpp -- tetrahedron arrays against hand-computed
 * values and against the literal library form bit for bit; orientation; the element
 * heat flux of a linear field.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "calmor_element_literal.h"
#include "calmor_tetrahedron_elements.h"
#include "kfl_mesh_builders.h"

// The unit tetrahedron has volume 1/6; each case permutes its nodes by order and multiplies them
// by scale.
static const double UNIT_TET[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

/* The unit tetrahedron's conduction pattern: volume 1/6 times grad Ni . grad Nj. */
static const double UNIT_K[4][4] = {{3, -1, -1, -1}, {-1, 1, 0, 0}, {-1, 0, 1, 0}, {-1, 0, 0, 1}};

TEST(CalmorTetrahedronElements, HandComputedArrays)
{
    struct Case {
        const char *name;
        int order[4];  /* node order taken from the unit tetrahedron */
        double scale;  /* coordinates multiplied by */
        CalmorBodyGroup group;
        double k_factor;   /* K = k_factor * UNIT_K (in the reordered numbering) */
        double f_each;     /* every source entry */
        double c_diagonal; /* capacity diagonal; off-diagonal is half of it */
    };
    // Traced for the first case: V = 1/6 and k = 6 give K = UNIT_K exactly. Source 24 gives 24 / 6
    // / 4 = 1 per node. rho c = 120 gives 120 / 6 / 10 = 2 on the diagonal. At scale 2, K grows
    // with length (2), while f and C grow with volume (8 and 16).
    static const Case cases[] = {
        {"unit tetrahedron, k 6", {0, 1, 2, 3}, 1.0, {6.0, 0.0, 0.0, 0.0}, 1.0, 0.0, 0.0},
        {"source 24 spreads V q / 4 to each node", {0, 1, 2, 3}, 1.0, {0.0, 0.0, 0.0, 24.0}, 0.0, 1.0, 0.0},
        {"capacity rho c V / 10 on the diagonal", {0, 1, 2, 3}, 1.0, {0.0, 2.0, 60.0, 0.0}, 0.0, 0.0, 2.0},
        {"inside-out node order changes nothing", {0, 2, 1, 3}, 1.0, {6.0, 2.0, 60.0, 24.0}, 1.0, 1.0, 2.0},
        {"twice the size: K doubles, V eightfold", {0, 1, 2, 3}, 2.0, {6.0, 2.0, 60.0, 24.0}, 2.0, 8.0, 16.0},
    };
    // One reference for "tetrahedra" serves every case.
    CalmorElementReference ref;
    calmor_element_reference("tetrahedra", ref);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        double x[4][3];
        for (int a = 0; a < 4; a++)
            for (int d = 0; d < 3; d++)
                x[a][d] = UNIT_TET[c.order[a]][d] * c.scale;
        CalmorElementArrays e;
        // Passing true makes the capacity matrix be filled, so c_diagonal can be checked.
        calmor_tetrahedron_arrays(ref, x, c.group, true, e);
        for (int i = 0; i < 4; i++) {
            /* The Gauss weights carry 7 digits. */
            EXPECT_NEAR(c.f_each, e.f[i], 1e-6 * (1 + c.f_each)) << i;
            for (int j = 0; j < 4; j++) {
                // c.order maps row i back to its unit-tetrahedron node, so K follows the
                // permutation. K's bound of 1e-13 is far tighter than the bounds for f and C,
                // which the 7-digit weights limit.
                EXPECT_NEAR(c.k_factor * UNIT_K[c.order[i]][c.order[j]], e.k[i][j], 1e-13) << i << j;
                // C has the same linear-tetrahedron pattern on all nodes: rho c V / 20 off the
                // diagonal and twice that on it.
                const double cap = i == j ? c.c_diagonal : c.c_diagonal / 2;
                EXPECT_NEAR(cap, e.c[i][j], 1e-6 * (1 + cap)) << i << j;
            }
        }
    }
}

// For t = 3x - 2y + z + 7 with conductivity 0.5, the expected flux is 0.5 (3, -2, 1) = (1.5, -1,
// 0.5). Its sign follows the gradient, and it holds for any random node order.
TEST(CalmorTetrahedronElements, FluxOfALinearFieldIsExactInAnyNodeOrder)
{
    // The fixed seed makes every trial repeat from run to run.
    MeshRandom rnd{77};
    CalmorElementReference ref;
    calmor_element_reference("tetrahedra", ref);
    for (int trial = 0; trial < 50; trial++) {
        SCOPED_TRACE(trial);
        double x[4][3], t[4];
        for (int a = 0; a < 4; a++) {
            for (int d = 0; d < 3; d++)
                x[a][d] = rnd.next() * 2 - 1;
            t[a] = 3 * x[a][0] - 2 * x[a][1] + x[a][2] + 7;
        }
        double flux[3];
        calmor_tetrahedron_flux(ref, x, t, 0.5, flux);
        EXPECT_NEAR(1.5, flux[0], 1e-8);
        EXPECT_NEAR(-1.0, flux[1], 1e-8);
        EXPECT_NEAR(0.5, flux[2], 1e-8);
    }
}

TEST(CalmorTetrahedronElements, KernelMatchesLiteralFormBitForBit)
{
    MeshRandom rnd{2024};
    CalmorElementReference ref;
    calmor_element_reference("tetrahedra", ref);
    for (int trial = 0; trial < 300; trial++) {
        SCOPED_TRACE(trial);
        double x[4][3], t[4];
        // Odd trials use coordinates of size 1e-2 and even ones size 10, so both small and large
        // scales are compared.
        const double scale = trial % 2 ? 1e-2 : 10.0;
        for (int a = 0; a < 4; a++) {
            for (int d = 0; d < 3; d++)
                x[a][d] = rnd.below(8) == 0 ? 0.0 : scale * (rnd.next() - 0.5);
            t[a] = rnd.below(5) == 0 ? 0.0 : 300 + 50 * rnd.next();
        }
        // Conductivity is 0 in about one trial in four and the source in about one in three.
        CalmorBodyGroup group = {rnd.below(4) ? 1 + 400 * rnd.next() : 0.0, 7800 * rnd.next(),
                                 460 * rnd.next(), rnd.below(3) ? 1e5 * rnd.next() : 0.0};
        const bool transient = trial % 3 != 0;
        // About one trial in six uses a time step of 0.
        const double dt = rnd.below(6) == 0 ? 0.0 : 10 * rnd.next();
        CalmorElementArrays e;
        calmor_tetrahedron_arrays(ref, x, group, transient, e);
        calmor_element_combine(4, transient, dt, t, e);
        LiteralArrays l = literal_tetrahedron(x, group, transient);
        literal_combine(transient, dt, literal_vector(t, 4), l);
        // literal_difference returns an empty string only when both forms agree after the same
        // combine.
        ASSERT_EQ("", literal_difference(4, transient, e, l));

        double flux[3], expect[3];
        calmor_tetrahedron_flux(ref, x, t, group.conductivity, flux);
        literal_tetrahedron_flux(x, t, group.conductivity, expect);
        for (int d = 0; d < 3; d++)
            ASSERT_TRUE(literal_same_bits(expect[d], flux[d])) << d;

        // The volume is |det(dN X)| / 6, taken from the literal reference's derivative matrix, and
        // it must match the kernel's value bit for bit.
        const LiteralReference r = literal_reference("tetrahedra", 4);
        const double volume =
            std::fabs(kgl_matrix_determinant(r.dn * literal_matrix(x))) * (1.0 / 6.0);
        ASSERT_TRUE(literal_same_bits(volume, calmor_tetrahedron_volume(ref, x)));
    }
}
