/*
 * kgl_preconditioner_test.cpp -- preconditioner names, types and block-size rule, set-up
 * and application of none, point Jacobi (with the 1e-10 clamp) and block Jacobi, and the
 * inert types 3 to 5.
 */
#include "kgl_preconditioner.h"

#include <climits>
#include <vector>

#include <gtest/gtest.h>

#include "capture.h"
#include "kgl_builders.h"

namespace {

/* Dense n x n matrix with a(i,j) = 10 i + j + 1. */
KGL_Matrix numbered_matrix(int n)
{
    // Every entry is non-zero and distinct, so a copied slice shows which row and column it came
    // from; the diagonal is a(i,i) = 11 i + 1, e.g. 34 at row 3.
    KGL_Matrix a(n, n);
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++)
            a(i, j) = 10.0 * i + j + 1.0;
    return a;
}

// Pre-fills output vectors with a marker value, so a test sees whether apply resized z or wrote
// into it at all.
KGL_Vector filled_vector(int n, double value)
{
    KGL_Vector v(n);
    for (int i = 0; i < n; i++)
        v[i] = value;
    return v;
}


// One row per type: the expected name, whether the type is valid, and the block_size that
// kgl_precond_set_type leaves behind: 3 for Block Jacobi and 1 for every other type, invalid ones
// included.
struct NameCase { int type; const char *name; bool valid; int block_size; };
static const NameCase kNames[] = {
    {0, "No", true, 1},
    {1, "(Point) Jacobi", true, 1},
    {2, "Block Jacobi", true, 3},
    {3, "SSOR", true, 1},
    {4, "Incomplete LU", true, 1},
    {5, "Diagonal Incomplete LU", true, 1},
    {6, "No", false, 1},
    {-1, "No", false, 1},
    {INT_MIN, "No", false, 1},
};

// kgl_precond_get_type returns the stored type as it was given, even for invalid values such as
// INT_MIN, while the name of any type outside 0 to 5 falls back to "No".
TEST(KglPreconditioner, NamesTypesAndBlockSize)
{
    for (const NameCase &c : kNames) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(kgl_precond_name(c.type), c.name);
        EXPECT_EQ(kgl_precond_is_valid_type(c.type), c.valid);
        KGL_Preconditioner P;
        kgl_precond_set_type(P, c.type);
        EXPECT_EQ(kgl_precond_get_type(P), c.type);
        EXPECT_EQ(P.block_size, c.block_size);
    }
}

// A freshly constructed object starts with block_size 0, unlike the 1 or 3 that set_type gives.
TEST(KglPreconditioner, LifecycleLeavesTypeZeroAndEmptyM)
{
    KGL_Preconditioner P;
    EXPECT_EQ(P.type, 0);
    EXPECT_EQ(P.block_size, 0);
    EXPECT_EQ(P.M.rows, 0);
    EXPECT_EQ(P.M.cols, 0);

    const KGL_Matrix a = numbered_matrix(4);
    kgl_precond_set_type(P, KGL_PRECOND_POINT_JACOBI);
    kgl_precond_setup(P, a);
    EXPECT_EQ(P.M.rows, 4);
    // clear resets the type to 0 and empties M, and the same object is set up again below.
    kgl_precond_clear(P);
    EXPECT_EQ(P.type, 0);
    EXPECT_EQ(P.M.rows, 0);
    EXPECT_EQ(P.M.cols, 0);

    /* Still usable after clear, and after destroy. */
    kgl_precond_set_type(P, KGL_PRECOND_POINT_JACOBI);
    kgl_precond_setup(P, a);
    // Point Jacobi keeps the raw diagonal in column 0 of M: row 3 holds a(3,3) = 10 * 3 + 3 + 1 =
    // 34.
    EXPECT_EQ(kgl_matrix_value(P.M, 3, 0), 34.0);
    // destroy, like clear, leaves type 0 and an empty M; init afterwards brings block_size back to
    // the constructor's 0.
    kgl_precond_destroy(P);
    EXPECT_EQ(P.type, 0);
    EXPECT_EQ(P.M.rows, 0);
    kgl_precond_init(P);
    EXPECT_EQ(P.block_size, 0);
}

// Each row pairs n and the block_size asked for with the size setup settles on; the result is not
// always the request, e.g. n 10 with 4 gives 5, n 12 with 2 gives 3 and n 8 with 8 gives 1.
struct BlockCase { int n, bs_in, bs_out; };
static const BlockCase kBlocks[] = {
    {9, 3, 3}, {10, 3, 1}, {10, 4, 5}, {12, 5, 3}, {7, 3, 1},
    {12, 2, 3}, {10, 2, 1}, {6, 1, 1}, {1, 3, 1}, {8, 8, 1}, {27, 9, 9},
};

TEST(KglPreconditioner, BlockJacobiBlockSizeRule)
{
    for (const BlockCase &c : kBlocks) {
        SCOPED_TRACE(testing::Message() << "n=" << c.n << " bs=" << c.bs_in);
        KGL_Preconditioner P;
        kgl_precond_set_type(P, KGL_PRECOND_BLOCK_JACOBI);
        // Overwrites the 3 that set_type chose, so the requested size is what setup sees.
        P.block_size = c.bs_in;
        const KGL_Matrix a = numbered_matrix(c.n);
        kgl_precond_setup(P, a);
        EXPECT_EQ(P.block_size, c.bs_out);
        ASSERT_EQ(P.M.rows, c.n);
        ASSERT_EQ(P.M.cols, c.bs_out);
        /* Row g+i of M holds row g+i of A over the block's columns. */
        for (int r = 0; r < c.n; r++) {
            // g is the first row of r's diagonal block; with block size 3, row 7 gives g = 6, so M
            // row 7 column j must equal a(7, 6 + j).
            const int g = r / c.bs_out * c.bs_out;
            for (int j = 0; j < c.bs_out; j++)
                EXPECT_EQ(kgl_matrix_value(P.M, r, j), kgl_matrix_value(a, r, g + j));
        }
    }
}

// Each case is one row of A: its diagonal, whether that diagonal is stored at all, the residual
// and the expected z = r / d. A diagonal below 1e-10 in magnitude, of either sign, becomes +1e-10,
// while exactly +1e-10 or -1e-10 is used as is.
struct JacobiCase { const char *name; double diag; bool stored; double r; double z; };
static const JacobiCase kJacobi[] = {
    {"ordinary diagonal", 4.0, true, 2.0, 0.5},
    {"negative diagonal", -8.0, true, 2.0, -0.25},
    {"zero diagonal is clamped", 0.0, true, 3.0, 3.0 / 1e-10},
    {"tiny negative diagonal gives a positive quotient", -5e-11, true, 3.0, 3.0 / 1e-10},
    {"exactly 1e-10 is kept", 1e-10, true, 3.0, 3.0 / 1e-10},
    {"exactly -1e-10 is kept", -1e-10, true, 3.0, 3.0 / -1e-10},
    {"unstored diagonal reads 0", 0.0, false, -2.0, -2.0 / 1e-10},
};

TEST(KglPreconditioner, PointJacobiDividesByClampedDiagonal)
{
    const int n = (int)(sizeof kJacobi / sizeof kJacobi[0]);
    KGL_Matrix a = sparse(n, n, 2);
    KGL_Vector r(n);
    for (int i = 0; i < n; i++) {
        // The 1 in column (i + 1) % n lies off the diagonal; point Jacobi must ignore it, or z
        // would not match the table.
        a(i, (i + 1) % n) = 1.0;
        if (kJacobi[i].stored)
            a(i, i) = kJacobi[i].diag;
        r[i] = kJacobi[i].r;
    }
    // Copied before setup, to show below that reading the missing diagonal inserted no new slot.
    const KGL_Matrix before = a;
    KGL_Preconditioner P;
    kgl_precond_set_type(P, KGL_PRECOND_POINT_JACOBI);
    kgl_precond_setup(P, a);
    KGL_Vector z;
    kgl_precond_apply(P, r, z);
    ASSERT_EQ(z.count, n);
    for (int i = 0; i < n; i++) {
        SCOPED_TRACE(kJacobi[i].name);
        // M keeps the unclamped diagonal, 0 for the unstored one; the 1e-10 clamp shows up only in
        // z, so it is applied at application time.
        EXPECT_EQ(kgl_matrix_value(P.M, i, 0), kJacobi[i].stored ? kJacobi[i].diag : 0.0);
        EXPECT_EQ(z[i], kJacobi[i].z);
    }
    /* Set-up reads by value: no slot is taken for the missing diagonal. */
    for (int k = 0; k < a.slot_columns.count; k++)
        EXPECT_EQ(a.slot_columns[k], before.slot_columns[k]);
}

TEST(KglPreconditioner, NoneAndUnknownTypesCopyTheResidual)
{
    const KGL_Matrix a = numbered_matrix(3);
    /* Every element non-zero, the last included: a copy that stops one short shows. */
    KGL_Vector r(3);
    r[0] = 1.5;
    r[1] = -2.0;
    r[2] = 4.25;
    // Type 0 and three invalid types all build an n x 1 M of ones at setup and copy r at apply.
    for (int type : {0, 6, 99, -4}) {
        SCOPED_TRACE(type);
        KGL_Preconditioner P;
        kgl_precond_set_type(P, type);
        kgl_precond_setup(P, a);
        ASSERT_EQ(P.M.rows, 3);
        ASSERT_EQ(P.M.cols, 1);
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(kgl_matrix_value(P.M, i, 0), 1.0);
        // Seven elements of 9 go in: apply must shrink z to r's three elements, not overwrite the
        // first three and keep the rest.
        KGL_Vector z = filled_vector(7, 9.0);
        kgl_precond_apply(P, r, z);
        ASSERT_EQ(z.count, 3);
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(z[i], r[i]);
    }
    /* Type 0 copies r whatever M holds. */
    KGL_Preconditioner P;
    // M is built for point Jacobi and the type then switched to 0 without a new setup, so the copy
    // cannot come from an M of ones.
    kgl_precond_set_type(P, KGL_PRECOND_POINT_JACOBI);
    kgl_precond_setup(P, a);
    kgl_precond_set_type(P, KGL_PRECOND_NONE);
    KGL_Vector z;
    kgl_precond_apply(P, r, z);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(z[i], r[i]);
}

TEST(KglPreconditioner, NamedOnlyTypesActAsNoneWithOneWarning)
{
    /* Types 3 to 5 have no work of their own: set-up builds what type 0 builds and says
     * so in one line, application copies r (a zero z would stall the solve unnoticed). */
    const KGL_Matrix a = numbered_matrix(4);
    // A different size from a, so the second setup must rebuild M to 6 rows, replacing the 4-row
    // diagonal from the Jacobi setup.
    const KGL_Matrix other = numbered_matrix(6);
    const KGL_Vector r = vec({3.0, -1.0, 0.0, 2.5});
    for (int type : {KGL_PRECOND_SSOR, KGL_PRECOND_ILU, KGL_PRECOND_DILU}) {
        SCOPED_TRACE(type);
        KGL_Preconditioner P;
        kgl_precond_set_type(P, KGL_PRECOND_POINT_JACOBI);
        kgl_precond_setup(P, a);
        kgl_precond_set_type(P, type);
        OutputCapture cap;
        kgl_precond_setup(P, other);
        cap.stop();
        EXPECT_EQ(cap.out(), "");
        EXPECT_EQ(cap.err(), "WARNING: Preconditioner " + kgl_precond_name(type) +
                                 " is not available => acting as no preconditioner\n");
        ASSERT_EQ(P.M.rows, 6);
        ASSERT_EQ(P.M.cols, 1);
        for (int i = 0; i < 6; i++)
            EXPECT_EQ(kgl_matrix_value(P.M, i, 0), 1.0);

        // Nine elements in, four out: application resizes z to r's size for these types as well.
        KGL_Vector longer = filled_vector(9, 5.0);
        // The warning belongs to setup only; applying prints nothing.
        OutputCapture quiet;
        kgl_precond_apply(P, r, longer);
        quiet.stop();
        EXPECT_EQ(quiet.err(), "");
        ASSERT_EQ(longer.count, 4);
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(longer[i], r[i]);
    }
}

// Point and block Jacobi with no setup: M is still empty, and apply neither resizes z nor writes
// to it, so all three fives stay.
TEST(KglPreconditioner, FreshObjectWritesNothingForJacobiTypes)
{
    const KGL_Vector r = filled_vector(3, 2.0);
    for (int type : {KGL_PRECOND_POINT_JACOBI, KGL_PRECOND_BLOCK_JACOBI}) {
        SCOPED_TRACE(type);
        KGL_Preconditioner P;
        kgl_precond_set_type(P, type);
        KGL_Vector z = filled_vector(3, 5.0);
        kgl_precond_apply(P, r, z);
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(z[i], 5.0);
    }

    /* The block step called on a fresh object, which has no block size yet. */
    KGL_Preconditioner fresh;
    KGL_Vector z = filled_vector(3, 5.0);
    // With the constructor's block_size of 0, the block step likewise leaves z as it was.
    kgl_precond_apply_block_jacobi(fresh, r, z);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(z[i], 5.0);
}

TEST(KglPreconditioner, BlockJacobiSolvesEachDiagonalBlock)
{
    /* Two 3 x 3 blocks on the diagonal; the coupling entries outside them are ignored. */
    static const double blocks[2][3][3] = {
        {{4.0, 1.0, 0.0}, {1.0, 3.0, 1.0}, {0.0, 1.0, 2.0}},
        {{1.0, 2.0, 0.0}, {3.0, 1.0, 1.0}, {0.0, 0.5, 5.0}},
    };
    const double xs[6] = {1.0, -2.0, 0.5, 3.0, 0.25, -1.0};
    KGL_Matrix a = sparse(6, 6, 4);
    KGL_Vector r(6);
    // r is built block by block from the known xs, so an exact solve of each block must give back
    // z = xs.
    for (int k = 0; k < 2; k++)
        for (int i = 0; i < 3; i++) {
            double sum = 0.0;
            for (int j = 0; j < 3; j++) {
                a(3 * k + i, 3 * k + j) = blocks[k][i][j];
                sum += blocks[k][i][j] * xs[3 * k + j];
            }
            r[3 * k + i] = sum;
        }
    // These two entries couple the blocks and were added after r was built; block Jacobi drops
    // them, so z still equals xs.
    a(2, 3) = 7.0;
    a(3, 2) = -7.0;

    KGL_Preconditioner P;
    kgl_precond_set_type(P, KGL_PRECOND_BLOCK_JACOBI);
    kgl_precond_setup(P, a);
    // For n 6, setup keeps the 3 that set_type chose.
    ASSERT_EQ(P.block_size, 3);
    const KGL_Matrix m_before = P.M;
    KGL_Vector z, z2;
    kgl_precond_apply(P, r, z);
    kgl_precond_apply(P, r, z2);
    ASSERT_EQ(z.count, 6);
    for (int i = 0; i < 6; i++) {
        EXPECT_NEAR(z[i], xs[i], 1e-5); /* single-precision pivot bookkeeping */
        EXPECT_EQ(z2[i], z[i]);         /* M is only read; each block factorised anew */
    }
    for (int k = 0; k < m_before.values.count; k++)
        EXPECT_EQ(P.M.values[k], m_before.values[k]);
}

TEST(KglPreconditioner, BlockJacobiOfSizeOneWithZeroDiagonal)
{
    /* n = 4 is not a multiple of 3, so the blocks are 1 x 1. */
    KGL_Matrix a = sparse(4, 4, 2);
    // Row 1 has a zero diagonal, left unstored, so with 1 x 1 blocks it forms a singular block.
    const double diag[4] = {2.0, 0.0, -4.0, 0.5};
    for (int i = 0; i < 4; i++) {
        a(i, (i + 1) % 4) = 1.0;
        if (diag[i] != 0.0)
            a(i, i) = diag[i];
    }
    const KGL_Vector r = filled_vector(4, 1.0);
    KGL_Preconditioner P;
    kgl_precond_set_type(P, KGL_PRECOND_BLOCK_JACOBI);
    kgl_precond_setup(P, a);
    ASSERT_EQ(P.block_size, 1);
    KGL_Vector z;
    OutputCapture cap;
    kgl_precond_apply(P, r, z);
    cap.stop();
    // Exactly one error line, for the one singular block, goes to stderr, and apply still
    // finishes: z[1] is 1 / 1e-10 from the same clamp as point Jacobi, while the others are 1 / 2,
    // 1 / -4 and 1 / 0.5.
    EXPECT_EQ(cap.err(), "ERROR: Singular matrix in routine ludcmp !!!\n");
    EXPECT_EQ(cap.out(), "");
    EXPECT_EQ(z[0], 0.5);
    EXPECT_EQ(z[1], 1.0 / 1e-10);
    EXPECT_EQ(z[2], -0.25);
    EXPECT_EQ(z[3], 2.0);
}

} // namespace
