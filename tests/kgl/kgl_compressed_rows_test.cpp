/*
 * kgl_compressed_rows_test.cpp -- the compressed-row view against the literal products:
 * the library's matrix-vector product (zero factors skipped) and the slot walk of the
 * residual, compared bit for bit on matrices with stored zeros (kept or left out),
 * relabelled slots, empty and full rows, non-finite entries, and vectors holding -0,
 * infinities and NaN.
 */
#include "kgl_compressed_rows.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "kgl_builders.h"
#include "kgl_laplacian.h"
#include "kgl_operators.h"

namespace {

uint64_t bits(double d)
{
    uint64_t u;
    std::memcpy(&u, &d, sizeof u);
    return u;
}

/* Every element equal bit for bit (NaNs of the same payload, signed zeros apart). */
void expect_same_bits(const double *got, const double *want, int n)
{
    for (int i = 0; i < n; i++)
        EXPECT_EQ(bits(got[i]), bits(want[i])) << "element " << i << ": " << got[i] << " vs "
                                               << want[i];
}

/* r = b - A x by the slot walk, every stored term subtracted. */
std::vector<double> literal_residual(const KGL_Matrix &a, const KGL_Vector &b,
                                     const KGL_Vector &x)
{
    std::vector<double> r((size_t)a.rows);
    for (int i = 0; i < a.rows; i++) {
        double ri = b[i];
        const KGL_IntegerVector cols = kgl_matrix_row_columns(a, i);
        for (int k = 0; k < cols.count; k++) {
            const double v = a.sparse ? a.values[i * a.bandwidth + k] : a.values[i * a.cols + k];
            ri -= v * x[cols[k]];
        }
        r[(size_t)i] = ri;
    }
    return r;
}

/* Row 0: scrambled columns with a stored zero; row 1: a slot relabelled by the zero rule;
 * row 2: empty; row 3: full, with an infinity; row 4: a NaN and a -0. */
KGL_Matrix awkward_sparse()
{
    KGL_Matrix a = sparse(5, 6, 3);
    a(0, 4) = 2.5;
    a(0, 0) = 0.0;
    a(0, 2) = -1.0;
    a(1, 3) += 0.0;
    a(1, 5) = 7.0; /* relabels the slot of column 3 */
    a(3, 1) = kInf;
    a(3, 0) = -3.0;
    a(3, 5) = 1e-300;
    a(4, 2) = kNaN;
    a(4, 1) = -0.0;
    return a;
}

struct VectorCase { const char *name; std::vector<double> x; };
static const VectorCase kVectors[] = {
    {"plain", {1.0, 2.0, 3.0, 4.0, 5.0, 6.0}},
    {"zeros meet the infinity and the NaN", {0.0, 0.0, 0.0, 1.0, 1.0, 1.0}},
    {"negative zeros", {-0.0, -0.0, -0.0, -0.0, -0.0, -0.0}},
    {"infinity meets the stored zero", {kInf, 1.0, 1.0, 1.0, 1.0, 1.0}},
    {"NaN in x", {1.0, kNaN, 0.0, 2.0, 0.0, -1.0}},
    {"cancelling terms", {1.0, 0.0, 2.5, 0.0, 1.0, 0.0}},
};

/* Finite and non-zero everywhere, columns scrambled: the product needs no skipping. */
KGL_Matrix plain_sparse()
{
    KGL_Matrix a = sparse(4, 6, 3);
    a(0, 5) = 2.5;
    a(0, 1) = -1e-300;
    a(1, 0) = 3.0;
    a(3, 2) = -4.0;
    a(3, 4) = 1e300;
    a(3, 0) = 0.125;
    return a;
}

TEST(KglCompressedRows, ProductsEqualTheSlotWalkBitForBit)
{
    KGL_Matrix dense_a(3, 6);
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 6; j++)
            dense_a(i, j) = (i + j) % 3 == 0 ? 0.0 : 0.5 * i - j;
    struct MatrixCase { const char *name; KGL_Matrix a; bool drop_zeros; bool plain; int reach; };
    const MatrixCase matrices[] = {
        {"sparse", awkward_sparse(), false, false, 4},
        {"sparse without its zeros", awkward_sparse(), true, false, 4},
        {"dense", dense_a, false, false, 5},
        {"dense without its zeros", dense_a, true, true, 5},
        {"plain sparse", plain_sparse(), false, true, 5},
    };
    for (const MatrixCase &m : matrices) {
        SCOPED_TRACE(m.name);
        const KGL_Matrix &a = m.a;
        KGL_CompressedRows view;
        if (m.drop_zeros)
            kgl_compressed_rows_build_nonzero(a, view);
        else
            kgl_compressed_rows_build(a, view);
        ASSERT_EQ(view.rows, a.rows);
        EXPECT_EQ(view.plain, m.plain);
        EXPECT_EQ(view.reach, m.reach);
        for (const VectorCase &c : kVectors) {
            SCOPED_TRACE(c.name);
            const KGL_Vector x = vec(c.x);
            const KGL_Vector want = kgl_matrix_mul_vector(a, x);
            std::vector<double> y((size_t)a.rows, 99.0);
            const double dot = kgl_compressed_rows_mul(view, x.elements, y.data(), x.elements);
            expect_same_bits(y.data(), want.elements, a.rows);
            double want_dot = 0.0;
            for (int i = 0; i < a.rows; i++)
                if (x[i] != 0.0 && want[i] != 0.0)
                    want_dot += x[i] * want[i];
            EXPECT_EQ(bits(dot), bits(want_dot));
            EXPECT_EQ(kgl_compressed_rows_mul(view, x.elements, y.data(), nullptr), 0.0);
            for (int first = 0; first <= a.rows; first++) {
                std::vector<double> part((size_t)a.rows, 99.0);
                kgl_compressed_rows_mul_rows(view, x.elements, part.data(), nullptr, first,
                                             a.rows);
                expect_same_bits(part.data() + first, want.elements + first, a.rows - first);
            }

            /* The residual skips nothing, so it holds for the full view only. */
            if (m.drop_zeros)
                continue;
            KGL_Vector b(a.rows);
            for (int i = 0; i < a.rows; i++)
                b[i] = i == 1 ? -0.0 : 1.0 + i;
            const std::vector<double> want_r = literal_residual(a, b, x);
            std::vector<double> r((size_t)a.rows, 99.0);
            kgl_compressed_rows_residual(view, b.elements, x.elements, r.data());
            expect_same_bits(r.data(), want_r.data(), a.rows);
        }
    }
}

TEST(KglCompressedRows, ConductionSystemMatchesAndViewIsACopy)
{
    /* A system as the solver assembles it, rows in assembly order. */
    TetLaplacian sys = tet_laplacian(5, 1.0);
    KGL_CompressedRows view;
    kgl_compressed_rows_build(sys.A, view);
    KGL_Vector x(sys.A.rows);
    for (int i = 0; i < x.count; i++)
        x[i] = i % 4 == 0 ? 0.0 : std::sin(0.3 * i);
    const KGL_Vector want = kgl_matrix_mul_vector(sys.A, x);
    std::vector<double> y((size_t)x.count);
    kgl_compressed_rows_mul(view, x.elements, y.data(), nullptr);
    expect_same_bits(y.data(), want.elements, x.count);

    /* Later changes of the matrix do not reach the view; a rebuild takes them. */
    sys.A(0, 0) += 1.0;
    std::vector<double> y2((size_t)x.count);
    kgl_compressed_rows_mul(view, x.elements, y2.data(), nullptr);
    expect_same_bits(y2.data(), y.data(), x.count);
    kgl_compressed_rows_build(sys.A, view);
    const KGL_Vector changed = kgl_matrix_mul_vector(sys.A, x);
    kgl_compressed_rows_mul(view, x.elements, y2.data(), nullptr);
    expect_same_bits(y2.data(), changed.elements, x.count);

    kgl_compressed_rows_clear(view);
    EXPECT_EQ(view.rows, 0);
    EXPECT_EQ(view.start, nullptr);
    KGL_Matrix empty;
    kgl_compressed_rows_build(empty, view);
    EXPECT_EQ(view.rows, 0);
}

/* A view rebuilt from one system after another keeps its arrays where they have room;
 * each rebuild must still equal a fresh view's, including the flags of the system
 * before it (a larger, smaller, plain or skipping one). */
TEST(KglCompressedRows, RebuildInUsedViewEqualsFreshView)
{
    struct Step {
        const char *name;
        KGL_Matrix (*make)();
        bool drop_zeros;
    };
    static const Step steps[] = {
        {"conduction system", [] { return tet_laplacian(4, 1.0).A; }, false},
        {"smaller, with a NaN, an infinity and stored zeros", awkward_sparse, false},
        {"the same, zeros left out", awkward_sparse, true},
        {"plain", plain_sparse, false},
        {"larger again", [] { return tet_laplacian(5, 2.0).A; }, true},
        {"empty", [] { return KGL_Matrix(); }, false},
        {"after the empty one", plain_sparse, true},
    };
    KGL_CompressedRows used;
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        const KGL_Matrix a = step.make();
        KGL_CompressedRows fresh;
        if (step.drop_zeros) {
            kgl_compressed_rows_build_nonzero(a, used);
            kgl_compressed_rows_build_nonzero(a, fresh);
        } else {
            kgl_compressed_rows_build(a, used);
            kgl_compressed_rows_build(a, fresh);
        }
        ASSERT_EQ(used.rows, fresh.rows);
        EXPECT_EQ(used.reach, fresh.reach);
        EXPECT_EQ(used.plain, fresh.plain);
        if (fresh.rows == 0)
            continue;
        for (int i = 0; i <= fresh.rows; i++)
            ASSERT_EQ(used.start[i], fresh.start[i]) << "row " << i;
        const long long entries = fresh.start[fresh.rows];
        for (long long k = 0; k < entries; k++) {
            ASSERT_EQ(used.columns[k], fresh.columns[k]) << "entry " << k;
            ASSERT_EQ(bits(used.values[k]), bits(fresh.values[k])) << "entry " << k;
        }
    }
}

} // namespace
