/* kgl_gauss_test.cpp -- Gauss rules: exact constants, shape functions, integration of
 * polynomials, and the exact error lines for unsupported degrees and bad indices. */
#include "kgl_gauss.h"

#include "capture.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

/* Case tables and helpers are private to this file: other test files of the same
 * executable use the same short names. */
namespace {

// A is the point coordinate of the two-point segment and square rules. Expected shape values are
// built from it as (1 ± A)/2, or as products of two such factors over 4. The values are compared
// with EXPECT_EQ, so each expression must equal, bit for bit, what the rule returns.
static const double A = 0.5773502691896258;
// B plays the same part for the outer points of the three-point segment rule. Point 3 sits at xi =
// +B, since seg_x4 reads xi back as N[1] - N[0] = (1 + B)/2 - (1 - B)/2 = B.
static const double B = 0.7745966692414834;

/* One point with its exact weight and shape-function values (unused entries 0). */
struct PointCase {
    const char *name;
    const char *kind;
    int degree;
    // The point index is 1-based: index 0 is rejected like one past the end, as kErrorCases shows.
    int index;
    double weight;
    // This is the expected N.count, which depends only on the kind: 2 for segments, 3 for
    // triangles, 4 for squares and tetrahedra.
    int nodes;
    double N[4];
};
// N[0] of the triangle and tetrahedron rows is written as (1 - a) - b (- c) with the short
// decimals, because exact comparison needs that rounding and not 1 - (a + b). For the segment,
// point 2.1 lies at xi = N[1] - N[0] = -A.
static const PointCase kPointCases[] = {
    {"segment 1.1", "segment", 1, 1, 2.0, 2, {0.5, 0.5}},
    {"segment 2.1", "segment", 2, 1, 1.0, 2, {(1.0 + A) / 2.0, (1.0 - A) / 2.0}},
    {"segment 2.2", "segment", 2, 2, 1.0, 2, {(1.0 - A) / 2.0, (1.0 + A) / 2.0}},
    {"segment 3.2", "segment", 3, 2, 0.8888888888888888, 2, {0.5, 0.5}},
    {"segment 3.3", "segment", 3, 3, 0.5555555555555556, 2, {(1.0 - B) / 2.0, (1.0 + B) / 2.0}},
    {"triangle 1.1", "triangle", 1, 1, 0.5, 3, {(1.0 - 0.3333333) - 0.3333333, 0.3333333, 0.3333333}},
    {"triangle 2.2", "triangle", 2, 2, 0.1666667, 3, {(1.0 - 0.6666667) - 0.1666667, 0.6666667, 0.1666667}},
    {"triangle 2.3", "triangle", 2, 3, 0.1666667, 3, {(1.0 - 0.1666667) - 0.6666667, 0.1666667, 0.6666667}},
    {"triangle 3.1", "triangle", 3, 1, -0.28125, 3, {(1.0 - 0.3333333) - 0.3333333, 0.3333333, 0.3333333}},
    {"triangle 3.3", "triangle", 3, 3, 0.260417, 3, {(1.0 - 0.2) - 0.6, 0.2, 0.6}},
    {"triangle 3.4", "triangle", 3, 4, 0.260417, 3, {(1.0 - 0.2) - 0.2, 0.2, 0.2}},
    {"square 1.1", "square", 1, 1, 4.0, 4, {0.25, 0.25, 0.25, 0.25}},
    {"square 2.1", "square", 2, 1, 1.0, 4,
     {(1 + A) * (1 + A) / 4, (1 - A) * (1 + A) / 4, (1 - A) * (1 - A) / 4, (1 + A) * (1 - A) / 4}},
    {"square 2.3", "square", 2, 3, 1.0, 4,
     {(1 - A) * (1 - A) / 4, (1 + A) * (1 - A) / 4, (1 + A) * (1 + A) / 4, (1 - A) * (1 + A) / 4}},
    {"tetrahedra 1.1", "tetrahedra", 1, 1, 0.166666667, 4, {0.25, 0.25, 0.25, 0.25}},
    {"tetrahedra 2.2", "tetrahedra", 2, 2, 0.0416667, 4,
     {((1.0 - 0.5854102) - 0.1381966) - 0.1381966, 0.5854102, 0.1381966, 0.1381966}},
    {"tetrahedra 3.1", "tetrahedra", 3, 1, -0.1333333, 4, {0.25, 0.25, 0.25, 0.25}},
    {"tetrahedra 3.4", "tetrahedra", 3, 4, 0.075, 4,
     {((1.0 - 0.1666667) - 0.1666667) - 0.5, 0.1666667, 0.1666667, 0.5}},
};

TEST(KglGauss, PointWeightsAndShapeValuesAreExact)
{
    for (const PointCase &c : kPointCases) {
        SCOPED_TRACE(c.name);
        // The weight is seeded with a value no case expects, so a call that never writes it fails
        // the weight check.
        double w = -99.0;
        KGL_Vector N;
        KGL_Matrix dN;
        // A valid point must write nothing to the error stream.
        OutputCapture cap;
        kgl_gauss_point(c.kind, c.degree, c.index, w, N, dN);
        cap.stop();
        EXPECT_EQ(cap.err(), "");
        EXPECT_EQ(w, c.weight);
        // This is an ASSERT, not an EXPECT: a wrong count would send the loop below past the
        // stored values.
        ASSERT_EQ(N.count, c.nodes);
        for (int i = 0; i < c.nodes; i++)
            EXPECT_EQ(N[i], c.N[i]) << "N" << i;
    }
}

// The triangle rules use seven-digit decimals, not exact fractions. Weight 0.1666667 is not 1/6,
// and N[0] at point 2.2 is (1 - 0.6666667) - 0.1666667 = 0.1666666, just below 0.1666667.
TEST(KglGauss, TriangleShortDecimalsAreNotFractions)
{
    double w = 0.0;
    KGL_Vector N;
    KGL_Matrix dN;
    kgl_gauss_point("triangle", 2, 2, w, N, dN);
    EXPECT_NE(w, 1.0 / 6.0);
    EXPECT_LT(N[0], 0.1666667); /* (1 - 0.6666667) - 0.1666667 */
}

// dN holds rows x cols expected local derivatives, flattened row by row: one row per reference
// coordinate, one column per node. The 12 entries fit the tetrahedron's 3 x 4.
struct DerivativeCase {
    const char *name;
    const char *kind;
    int degree;
    int index;
    int rows;
    int cols;
    double dN[12];
};
// Triangle and tetrahedron derivatives are the same constants at every point: -1 for node 0 and 1
// for the node of that coordinate. The segment gives ±0.5. The square's depend on the point: at
// point 3 (xi = eta = +A), dN/dxi of node 0 is -(1 - A)/4.
static const DerivativeCase kDerivativeCases[] = {
    {"segment", "segment", 3, 1, 1, 2, {-0.5, 0.5}},
    {"triangle", "triangle", 2, 1, 2, 3, {-1, 1, 0, -1, 0, 1}},
    {"square point 3", "square", 2, 3, 2, 4,
     {-(1 - A) / 4, (1 - A) / 4, (1 + A) / 4, -(1 + A) / 4,
      -(1 - A) / 4, -(1 + A) / 4, (1 + A) / 4, (1 - A) / 4}},
    {"square centre", "square", 1, 1, 2, 4, {-0.25, 0.25, 0.25, -0.25, -0.25, -0.25, 0.25, 0.25}},
    {"tetrahedra", "tetrahedra", 2, 3, 3, 4, {-1, 1, 0, 0, -1, 0, 1, 0, -1, 0, 0, 1}},
};

TEST(KglGauss, LocalDerivatives)
{
    for (const DerivativeCase &c : kDerivativeCases) {
        SCOPED_TRACE(c.name);
        double w = 0.0;
        KGL_Vector N;
        // dN starts at the wrong size with a stale entry inside the expected shape. The call must
        // therefore reshape dN to dimension x nodes and overwrite that entry.
        KGL_Matrix dN(5, 5);
        dN(0, 2) = 7.0; /* stale content of a reused matrix */
        kgl_gauss_point(c.kind, c.degree, c.index, w, N, dN);
        // These ASSERTs guard the flat indexing r * cols + k below.
        ASSERT_EQ(dN.rows, c.rows);
        ASSERT_EQ(dN.cols, c.cols);
        for (int r = 0; r < c.rows; r++)
            for (int k = 0; k < c.cols; k++)
                EXPECT_EQ(dN(r, k), c.dN[r * c.cols + k]) << r << "," << k;
    }
}

/* Sum of weight * f(point) over a rule, with the point recovered from N. */
static double integrate(const char *kind, int degree, int points,
                        double (*f)(const KGL_Vector &N))
{
    // The sum accumulates w_p f(x_p) over points 1 to points. points has to match the rule's point
    // count.
    double sum = 0.0;
    KGL_Vector N;
    KGL_Matrix dN;
    for (int p = 1; p <= points; p++) {
        // The weight is reset for each point. A rejected index keeps the weight it was given, so
        // an index past the rule adds 0 to the sum.
        double w = 0.0;
        // N and dN are reused across points; each call resizes and refills them.
        kgl_gauss_point(kind, degree, p, w, N, dN);
        sum += w * f(N);
    }
    return sum;
}

static double one(const KGL_Vector &) { return 1.0; }
// For the segment, N[0] = (1 - xi)/2 and N[1] = (1 + xi)/2, so N[1] - N[0] = xi. Its fourth power
// integrates over [-1, 1] to 2/5 = 0.4.
static double seg_x4(const KGL_Vector &N) { return std::pow(N[1] - N[0], 4); }   /* xi^4 */
// Here N[0] = 1 - xi - eta, N[1] = xi and N[2] = eta, so this product integrates to 1/24 over the
// reference triangle.
static double tri_xy(const KGL_Vector &N) { return N[1] * N[2]; }                /* xi eta */
static double sq_x2y2(const KGL_Vector &N)                                      /* (xi eta)^2 */
{
    // The bilinear values give xi back from sums. At square point 3, N[1] + N[2] = (1 + A)/2 and
    // N[0] + N[3] = (1 - A)/2, a difference of A. Eta is found the same way from the upper pair
    // minus the lower. The result integrates to (2/3)^2 = 4/9.
    const double xi = (N[1] + N[2]) - (N[0] + N[3]);
    const double eta = (N[2] + N[3]) - (N[0] + N[1]);
    return xi * xi * eta * eta;
}
// N[1] is xi on the tetrahedron, and xi^2 integrates to 1/60 over the reference tetrahedron.
static double tet_x2(const KGL_Vector &N) { return N[1] * N[1]; }               /* xi^2 */

struct IntegralCase {
    const char *name;
    const char *kind;
    int degree;
    int points;
    double (*f)(const KGL_Vector &);
    double expect;
    double tol; /* the short decimals of the triangle and tetrahedron rules */
};
// points is the rule's point count, as the error lines list: 1, 2, 3 for segments; 1, 3, 4 for
// triangles; 1, 4 for squares; 1, 4, 5 for tetrahedra. tol is 0 where the weights are exact.
static const IntegralCase kIntegralCases[] = {
    {"segment length", "segment", 1, 1, one, 2.0, 0.0},
    {"segment xi^4", "segment", 3, 3, seg_x4, 0.4, 1e-15},
    {"triangle area", "triangle", 2, 3, one, 0.5, 1e-6},
    {"triangle xi eta", "triangle", 3, 4, tri_xy, 1.0 / 24.0, 1e-6},
    {"square area", "square", 2, 4, one, 4.0, 0.0},
    {"square xi^2 eta^2", "square", 2, 4, sq_x2y2, 4.0 / 9.0, 1e-14},
    {"tetrahedra volume", "tetrahedra", 1, 1, one, 1.0 / 6.0, 1e-8},
    {"tetrahedra xi^2", "tetrahedra", 2, 4, tet_x2, 1.0 / 60.0, 1e-6},
    {"tetrahedra xi^2 degree 3", "tetrahedra", 3, 5, tet_x2, 1.0 / 60.0, 1e-6},
};

TEST(KglGauss, RulesIntegratePolynomialsOfTheirDegree)
{
    for (const IntegralCase &c : kIntegralCases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(integrate(c.kind, c.degree, c.points, c.f), c.expect, c.tol);
    }
}

struct ErrorCase {
    const char *name;
    const char *kind;
    int degree;
    int index;
    const char *err;
};
// The unsupported-degree lines start with a newline for every kind, but the bad-index lines do so
// only for tetrahedra. The count named is the rule's point count, with the singular "node" for 1.
static const ErrorCase kErrorCases[] = {
    {"segment degree 4", "segment", 4, 1,
     "\nERROR: Integration with 4-th degree of precision over segment element is not supported !!!\n"},
    {"triangle degree 0", "triangle", 0, 1,
     "\nERROR: Integration with 0-th degree of precision over triangle element is not supported !!!\n"},
    {"square degree 3", "square", 3, 1,
     "\nERROR: Integration with 3-th degree of precision over square element is not supported !!!\n"},
    {"tetrahedra degree -2", "tetrahedra", -2, 1,
     "\nERROR: Integration with -2-th degree of precision over tetrahedra element is not supported !!!\n"},
    {"segment 1 index 2", "segment", 1, 2,
     "ERROR: Integration with first degree of precision over segment element has only 1 node !!!\n"},
    {"segment 2 index 0", "segment", 2, 0,
     "ERROR: Integration with second degree of precision over segment element has only 2 nodes !!!\n"},
    {"segment 3 index 4", "segment", 3, 4,
     "ERROR: Integration with third degree of precision over segment element has only 3 nodes !!!\n"},
    {"triangle 1 index 2", "triangle", 1, 2,
     "ERROR: Integration with first degree of precision over triangle element has only 1 node !!!\n"},
    {"triangle 2 index 4", "triangle", 2, 4,
     "ERROR: Integration with second degree of precision over triangle element has only 3 nodes !!!\n"},
    {"triangle 3 index 0", "triangle", 3, 0,
     "ERROR: Integration with third degree of precision over triangle element has only 4 nodes !!!\n"},
    {"square 1 index 2", "square", 1, 2,
     "ERROR: Integration with first degree of precision over square element has only 1 node !!!\n"},
    {"square 2 index 5", "square", 2, 5,
     "ERROR: Integration with second degree of precision over square element has only 4 nodes !!!\n"},
    {"tetrahedra 1 index 0", "tetrahedra", 1, 0,
     "\nERROR: Integration with first degree of precision over tetrahedra element has only 1 node !!!\n"},
    {"tetrahedra 2 index 5", "tetrahedra", 2, 5,
     "\nERROR: Integration with second degree of precision over tetrahedra element has only 4 nodes !!!\n"},
    {"tetrahedra 3 index 6", "tetrahedra", 3, 6,
     "\nERROR: Integration with third degree of precision over tetrahedra element has only 5 nodes !!!\n"},
};

TEST(KglGauss, RejectedDegreeOrIndexWritesLineAndKeepsWeight)
{
    for (const ErrorCase &c : kErrorCases) {
        SCOPED_TRACE(c.name);
        // The weight is seeded so that a rejection can be checked to leave it as it was.
        double w = 12.5;
        KGL_Vector N;
        KGL_Matrix dN;
        OutputCapture cap;
        kgl_gauss_point(c.kind, c.degree, c.index, w, N, dN);
        cap.stop();
        EXPECT_EQ(cap.err(), c.err);
        // Nothing goes to standard output; the whole message is on the error stream.
        EXPECT_EQ(cap.out(), "");
        EXPECT_EQ(w, 12.5);
        /* The outputs are sized before degree and index are examined. */
        EXPECT_EQ(N.count, std::string(c.kind) == "segment" ? 2 : std::string(c.kind) == "triangle" ? 3 : 4);
        EXPECT_EQ(dN.rows, kgl_gauss_dimension(c.kind));
    }
}

struct UnknownKindCase {
    const char *name;
    const char *kind;
};
// Kind names match exactly and in full. Case changes, prefixes, longer words, the singular
// "tetrahedron" and the empty string all go unrecognised.
static const UnknownKindCase kUnknownKinds[] = {
    {"capital", "Segment"}, {"cut short", "tetrahedr"}, {"longer", "squares"},
    {"tetrahedron", "tetrahedron"}, {"empty", ""},
};

TEST(KglGauss, UnknownKindDoesNothing)
{
    for (const UnknownKindCase &c : kUnknownKinds) {
        SCOPED_TRACE(c.name);
        double w = 3.0;
        // Every output holds a sentinel: an unknown kind must leave the size, contents and weight
        // alone and print nothing.
        KGL_Vector N(7);
        N[6] = 1.5;
        KGL_Matrix dN(2, 2);
        dN(1, 1) = 4.0;
        OutputCapture cap;
        kgl_gauss_point(c.kind, 2, 1, w, N, dN);
        cap.stop();
        EXPECT_EQ(cap.err(), "");
        EXPECT_EQ(w, 3.0);
        ASSERT_EQ(N.count, 7);
        EXPECT_EQ(N[6], 1.5);
        ASSERT_EQ(dN.rows, 2);
        EXPECT_EQ(dN(1, 1), 4.0);
        // An unrecognised kind has dimension 0.
        EXPECT_EQ(kgl_gauss_dimension(c.kind), 0);
    }
}

// Triangle and square share dimension 2; only the node count tells them apart.
TEST(KglGauss, Dimension)
{
    EXPECT_EQ(kgl_gauss_dimension("segment"), 1);
    EXPECT_EQ(kgl_gauss_dimension("triangle"), 2);
    EXPECT_EQ(kgl_gauss_dimension("square"), 2);
    EXPECT_EQ(kgl_gauss_dimension("tetrahedra"), 3);
}

} // namespace
