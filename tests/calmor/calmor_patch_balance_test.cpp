/*
 * calmor_patch_balance_test.cpp -- the patch system of the radiation iteration against hand
 * algebra and against the literal double loop over every (row, column) pair, the error
 * of a pass.
 */
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "calmor_patch_balance.h"
#include "kfl_kvfm.h"
#include "kfl_viewfactor_matrix.h"
#include "kgl_builders.h"
#include "kgl_thread_pool.h"

namespace {

const double S = CALMOR_SIGMA;

struct Row {
    std::vector<int> columns;
    std::vector<double> values;
};

/* An injected view-factor matrix of the given rows. */
void fill_matrix(KFL_ViewFactorMatrix &m, const std::vector<Row> &rows)
{
    kfl_view_factor_matrix_init(m);
    m.patch_count = (int)rows.size();
    kfl_kvfm_rows_reset(m.rows, m.patch_count);
    for (int r = 0; r < m.patch_count; r++) {
        const Row &row = rows[(size_t)r];
        kfl_kvfm_rows_append(m.rows, r, (int)row.columns.size(), row.columns.data(),
                             row.values.data());
    }
    m.computed = true;
}

/* The system as the double loop over every row and column writes it, through the
 * matrix's element reference. */
void literal_system(const KFL_ViewFactorMatrix &factors, const KGL_IntegerVector &eq,
                    const KGL_Vector &e, const KGL_Vector &q, const KGL_Vector &h,
                    const KGL_Vector &a, const KGL_Vector &t, double Ta, KGL_Matrix &matrix,
                    KGL_Vector &rhs)
{
    const int P = eq.count;
    for (int j = 0; j < P; j++) {
        double s = 0.0;
        for (int k = 0; k < P; k++) {
            const double F = kfl_view_factor_matrix_get(factors, j, k);
            s += F;
            const double d = j == k ? 1.0 : 0.0;
            const double ek = eq[k] == -1 ? 1.0 : e[k];
            const double g = ek != 0.0 ? d / ek - F * (1.0 - ek) / ek : 0.0;
            const double t3 = t[k] * t[k] * t[k];
            const double t4 = t3 * t[k];
            if (eq[j] != -1) {
                double &b = rhs[eq[j]];
                b += g * q[k];
                b += g * h[k] * a[k];
                b -= S * (d - F) * t4;
                b -= g * h[k] * t[k];
            }
            if (eq[j] != -1 && eq[k] != -1) {
                matrix(eq[j], eq[k]) += 4.0 * S * (d - F) * t3;
                matrix(eq[j], eq[k]) += g * h[k];
            }
        }
        if (eq[j] != -1)
            rhs[eq[j]] += (1.0 - s) * S * (Ta * Ta * Ta * Ta);
    }
}

KGL_Matrix sparse_matrix(int order, int width)
{
    KGL_Matrix m;
    kgl_matrix_set_sparse(m, width);
    kgl_matrix_resize(m, order, order);
    kgl_matrix_zero(m);
    return m;
}

/* Four patches: 0 black and free, 1 grey and free with a self factor and a heat flux,
 * 2 fixed (grey, taken as black), 3 free with emissivity 0; rows 0, 1 and 3 sum below 1. */
struct Fixture {
    KFL_ViewFactorMatrix factors;
    KGL_IntegerVector eq = ivec({0, 1, -1, 2});
    KGL_Vector e = vec({1.0, 0.5, 0.8, 0.0});
    KGL_Vector q = vec({0.0, 100.0, 50.0, 0.0});
    KGL_Vector h = vec({10.0, 5.0, 7.0, 2.0});
    KGL_Vector a = vec({300.0, 290.0, 280.0, 300.0});
    KGL_Vector t = vec({400.0, 350.0, 1000.0, 320.0});
    double Ta = 300.0;

    Fixture()
    {
        fill_matrix(factors, {{{1, 2}, {0.2, 0.3}},
                              {{0, 1, 2, 3}, {0.1, 0.05, 0.4, 0.1}},
                              {{0}, {0.5}},
                              {{2}, {0.6}}});
    }
};

/* P patches with fixed ones where fixed(j) says, grey, black and emissivity-0 ones and
 * rows of every length: row j sees every (j % 13 + 2)-th patch, itself included where
 * that falls. */
struct ManyPatches {
    KFL_ViewFactorMatrix factors;
    KGL_IntegerVector eq;
    KGL_Vector e, q, h, a, t;
    int free = 0;

    ManyPatches(int P, bool (*fixed)(int j)) : eq(P), e(P), q(P), h(P), a(P), t(P)
    {
        std::vector<Row> rows((size_t)P);
        for (int j = 0; j < P; j++) {
            eq[j] = fixed(j) ? -1 : free++;
            e[j] = j % 5 == 0 ? 1.0 : j % 11 == 0 ? 0.0 : 0.3 + 0.001 * j;
            q[j] = j % 3 == 0 ? 25.0 + j : 0.0;
            h[j] = 5.0 + j % 4;
            a[j] = 290.0 + j % 9;
            t[j] = 300.0 + 2.5 * j;
            const int step = j % 13 + 2;
            for (int k = j % step; k < P; k += step) {
                rows[(size_t)j].columns.push_back(k);
                rows[(size_t)j].values.push_back(0.9 / (P / step + 1));
            }
        }
        fill_matrix(factors, rows);
    }
};

/* Entries of the two systems that differ in any bit (-0 and +0 counted apart). */
int differences(const KGL_Matrix &A, const KGL_Vector &b, const KGL_Matrix &B,
                const KGL_Vector &c)
{
    int differ = 0;
    for (int r = 0; r < b.count; r++) {
        differ += std::memcmp(&b.elements[r], &c.elements[r], sizeof(double)) != 0;
        for (int k = 0; k < b.count; k++) {
            const double x = A(r, k), y = B(r, k);
            differ += std::memcmp(&x, &y, sizeof x) != 0;
        }
    }
    return differ;
}

double p4(double x) { return x * x * x * x; }
double p3(double x) { return x * x * x; }

} // namespace

TEST(CalmorPatchBalance, PatchSystemMatchesHandAlgebra)
{
    Fixture f;
    KGL_Matrix A = sparse_matrix(3, 6);
    KGL_Vector b(3);
    calmor_radiation_assemble_system(f.factors, f.eq, f.e, f.q, f.h, f.a, f.t, f.Ta, A, b);

    struct Entry { const char *name; double got; double expect; };
    const Entry entries[] = {
        {"rhs 0", b[0],
         (0.0 + 10.0 * 300.0 - S * p4(400) - 10.0 * 400.0) +
             (-0.2 * 100.0 - 0.2 * 5.0 * 290.0 + 0.2 * S * p4(350) + 0.2 * 5.0 * 350.0) +
             0.3 * S * p4(1000) + 0.5 * S * p4(300)},
        {"rhs 1", b[1],
         0.1 * S * p4(400) +
             (1.95 * 100.0 + 1.95 * 5.0 * 290.0 - 0.95 * S * p4(350) - 1.95 * 5.0 * 350.0) +
             0.4 * S * p4(1000) + 0.1 * S * p4(320) + 0.35 * S * p4(300)},
        {"rhs 2 (emissivity 0)", b[2], 0.6 * S * p4(1000) - S * p4(320) + 0.4 * S * p4(300)},
        {"A 00", A(0, 0), 4.0 * S * p3(400) + 10.0},
        {"A 01", A(0, 1), -0.8 * S * p3(350) - 0.2 * 5.0},
        {"A 02 (not seen)", A(0, 2), 0.0},
        {"A 10 (black column)", A(1, 0), -0.4 * S * p3(400)},
        {"A 11", A(1, 1), 4.0 * S * 0.95 * p3(350) + 1.95 * 5.0},
        {"A 12 (emissivity 0 column)", A(1, 2), -0.4 * S * p3(320)},
        {"A 20", A(2, 0), 0.0},
        {"A 22", A(2, 2), 4.0 * S * p3(320)},
    };
    for (const Entry &c : entries) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(c.expect, c.got, 1e-12 * std::max(1.0, std::fabs(c.expect)));
    }
}

/* Visiting the stored columns and the diagonal gives the system of the full double loop
 * bit for bit, also when zero-valued writes of the literal loop take slots. */
TEST(CalmorPatchBalance, StoredColumnsGiveTheLiteralSystem)
{
    struct Case { const char *name; int width; bool dense; };
    const Case cases[] = {{"sparse, ample slots", 6, false},
                          {"sparse, exact slots", 3, false},
                          {"dense", 0, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        KGL_Matrix fast = c.dense ? KGL_Matrix(3, 3) : sparse_matrix(3, c.width);
        KGL_Matrix slow = c.dense ? KGL_Matrix(3, 3) : sparse_matrix(3, c.width);
        KGL_Vector bf(3), bs(3);
        calmor_radiation_assemble_system(f.factors, f.eq, f.e, f.q, f.h, f.a, f.t, f.Ta, fast, bf);
        literal_system(f.factors, f.eq, f.e, f.q, f.h, f.a, f.t, f.Ta, slow, bs);
        for (int r = 0; r < 3; r++) {
            EXPECT_EQ(bs[r], bf[r]) << "row " << r;
            for (int k = 0; k < 3; k++) {
                const KGL_Matrix &cf = fast, &cs = slow;
                EXPECT_EQ(cs(r, k), cf(r, k)) << "entry " << r << ", " << k;
            }
        }
    }
}

/* Rows are assembled in blocks on the worker pool: a system of several blocks, with
 * fixed, grey, black and emissivity-0 patches and rows of every length, is the literal
 * system bit for bit whatever the thread count. */
TEST(CalmorPatchBalance, AnyThreadCountGivesTheLiteralSystem)
{
    ManyPatches m(300, [](int j) { return j % 7 == 3; });
    KGL_Matrix literal = sparse_matrix(m.free, 160);
    KGL_Vector literal_rhs(m.free);
    literal_system(m.factors, m.eq, m.e, m.q, m.h, m.a, m.t, 295.0, literal, literal_rhs);
    const int saved_threads = kgl_thread_pool_threads();
    for (int threads : {1, 2, 3, 8}) {
        SCOPED_TRACE(threads);
        kgl_thread_pool_set_threads(threads);
        KGL_Matrix A = sparse_matrix(m.free, 160);
        KGL_Vector b(m.free);
        calmor_radiation_assemble_system(m.factors, m.eq, m.e, m.q, m.h, m.a, m.t, 295.0, A, b);
        EXPECT_EQ(0, differences(literal, literal_rhs, A, b));
    }
    kgl_thread_pool_set_threads(saved_threads);
}

/* The passes of one iteration share the sums of the rows' leading fixed columns: each
 * system is the one assembled without them bit for bit, also when the free
 * temperatures change, when a fixed patch's temperature changes (the sums are made
 * anew) and when a row starts from -0 (its sums are not taken). */
TEST(CalmorPatchBalance, SharedFixedSumsKeepEverySystem)
{
    struct Case {
        const char *name;
        bool (*fixed)(int j);
    };
    static const Case cases[] = {
        {"every seventh patch fixed", [](int j) { return j % 7 == 3; }},
        {"the first 120 patches fixed", [](int j) { return j < 120; }},
        {"no patch fixed", [](int) { return false; }},
    };
    enum Step { FREE_MOVE, FIXED_MOVE, MINUS_ZERO };
    const int saved_threads = kgl_thread_pool_threads();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (int threads : {1, 3}) {
            SCOPED_TRACE(threads);
            kgl_thread_pool_set_threads(threads);
            ManyPatches m(300, c.fixed);
            CalmorFixedPrefixes prefixes;
            for (Step step : {FREE_MOVE, FREE_MOVE, FIXED_MOVE, MINUS_ZERO, FREE_MOVE}) {
                SCOPED_TRACE(step);
                for (int j = 0; j < 300; j++)
                    if (m.eq[j] != -1 ? step == FREE_MOVE : step == FIXED_MOVE && j % 2 == 0)
                        m.t[j] += 1.5 + 0.01 * j;
                KGL_Matrix plain = sparse_matrix(m.free, 160), shared = sparse_matrix(m.free, 160);
                KGL_Vector plain_rhs(m.free), shared_rhs(m.free);
                if (step == MINUS_ZERO)
                    plain_rhs[1] = shared_rhs[1] = -0.0;
                calmor_radiation_assemble_system(m.factors, m.eq, m.e, m.q, m.h, m.a, m.t, 295.0,
                                                 plain, plain_rhs);
                calmor_radiation_assemble_system(m.factors, m.eq, m.e, m.q, m.h, m.a, m.t, 295.0,
                                                 shared, shared_rhs, &prefixes);
                EXPECT_EQ(0, differences(plain, plain_rhs, shared, shared_rhs));
            }
        }
    }
    kgl_thread_pool_set_threads(saved_threads);
}

/* Factors refilled in place (the same block at the same addresses, the same patch
 * count) and given a new generation, as every change of the rows is: the next system is
 * summed from the new factors, not from the kept sums of the old ones. */
TEST(CalmorPatchBalance, FactorsRefilledInPlaceAreSummedAnew)
{
    ManyPatches m(300, [](int j) { return j % 7 == 3; });
    CalmorFixedPrefixes prefixes;
    KGL_Matrix first = sparse_matrix(m.free, 160);
    KGL_Vector first_rhs(m.free);
    calmor_radiation_assemble_system(m.factors, m.eq, m.e, m.q, m.h, m.a, m.t, 295.0, first,
                                     first_rhs, &prefixes);
    const int *columns = m.factors.rows.columns;
    double *values = m.factors.rows.values;
    for (long long k = 0; k < m.factors.rows.entries; k++)
        values[k] *= 0.5;
    kfl_view_factor_matrix_changed(m.factors);
    ASSERT_EQ(columns, m.factors.rows.columns);
    ASSERT_EQ(values, m.factors.rows.values);
    KGL_Matrix plain = sparse_matrix(m.free, 160), shared = sparse_matrix(m.free, 160);
    KGL_Vector plain_rhs(m.free), shared_rhs(m.free);
    calmor_radiation_assemble_system(m.factors, m.eq, m.e, m.q, m.h, m.a, m.t, 295.0, plain,
                                     plain_rhs);
    calmor_radiation_assemble_system(m.factors, m.eq, m.e, m.q, m.h, m.a, m.t, 295.0, shared,
                                     shared_rhs, &prefixes);
    EXPECT_EQ(0, differences(plain, plain_rhs, shared, shared_rhs));
    EXPECT_NE(0, differences(first, first_rhs, shared, shared_rhs));
}

/* A patch that sees nothing exchanges sigma Ta^4 with the surroundings in full; a
 * matrix without rows (never computed) counts as seeing nothing. */
TEST(CalmorPatchBalance, PatchSeeingNothingFacesTheSurroundings)
{
    KFL_ViewFactorMatrix none;
    kfl_view_factor_matrix_init(none);
    const KGL_IntegerVector eq = ivec({0});
    KGL_Matrix A = sparse_matrix(1, 1);
    KGL_Vector b(1);
    calmor_radiation_assemble_system(none, eq, vec({0.5}), vec({20.0}), vec({4.0}),
                                     vec({310.0}), vec({330.0}), 290.0, A, b);
    const double g = 2.0;
    EXPECT_NEAR(g * 20.0 + g * 4.0 * 310.0 - S * p4(330) - g * 4.0 * 330.0 + S * p4(290), b[0],
                1e-9);
    EXPECT_NEAR(4.0 * S * p3(330) + g * 4.0, A(0, 0), 1e-12);
}

TEST(CalmorPatchBalance, PassErrorIsLargestCorrectionOverLargestTemperature)
{
    struct Case { const char *name; KGL_Vector dx; KGL_Vector t; double expect; };
    const Case cases[] = {
        {"largest magnitudes", vec({0.5, -2.0}), vec({300.0, 400.0, 200.0}), 2.0 / 400.0},
        {"no free patch", KGL_Vector(), vec({300.0}), 0.0},
        {"all temperatures 0", vec({1.0}), vec({0.0, 0.0}), 0.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(c.expect, calmor_radiation_pass_error(c.dx, c.t));
    }
}
