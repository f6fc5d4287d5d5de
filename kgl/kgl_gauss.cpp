/*
 * kgl_gauss.cpp -- the Gauss rule tables and the shape functions of the four reference
 * elements.  The triangle and tetrahedron rules use their short decimal constants as
 * written (0.1666667, not 1/6): element results depend on these exact values.
 */
#include "kgl_gauss.h"

#include <cstdio>
#include <cstring>

#include "kgl_console.h"

// Shared by the two-point segment rule and the four-point square rule, whose points sit at plus
// and minus this value on each used axis.
static const double GAUSS_A = 0.5773502691896258;
// Outer points of the three-point segment rule, at minus and plus this value around the centre
// point.
static const double GAUSS_B = 0.7745966692414834;
// GAUSS_ALPHA and GAUSS_BETA are the coordinates of the four-point tetrahedron rule: each point
// has at most one coordinate GAUSS_BETA and the rest GAUSS_ALPHA.
static const double GAUSS_ALPHA = 0.1381966;
static const double GAUSS_BETA = 0.5854102;
// Coordinate of the five-point tetrahedron rule, used together with 0.5 and 0.25.
static const double GAUSS_S = 0.1666667;

namespace {

// The order matches GAUSS_KINDS, so a kind's position in that table is the GaussKind value that
// shape_functions switches on.
enum GaussKind { GAUSS_SEGMENT, GAUSS_TRIANGLE, GAUSS_SQUARE, GAUSS_TETRAHEDRA };

/* One rule: its points (local coordinates, unused ones 0), weights and the line written
 * for an index outside 1..points. */
struct GaussRule {
    // Number of entries used in coords and weights, at most 5.
    int points;
    double coords[5][3];
    double weights[5];
    // Written with kgl_console_err when the point index lies outside 1..points.
    const char *index_error;
};

struct GaussKindInfo {
    const char *name;
    // Number of local coordinates, which is the row count of dN.
    int dimension;
    // Length of N and column count of dN.
    int nodes;
    int degrees;            /* rules exist for degrees 1..degrees */
    const GaussRule *rules; /* rules[degree - 1] */
};

} // namespace

// The weights of each segment rule sum to 2, the reference length: 1 + 1, or 0.5555555555555556 *
// 2 + 0.8888888888888888.
static const GaussRule SEGMENT_RULES[] = {
    {1, {{0.0, 0, 0}}, {2.0},
     "ERROR: Integration with first degree of precision over segment element has only 1 node !!!"},
    {2, {{-GAUSS_A, 0, 0}, {GAUSS_A, 0, 0}}, {1.0, 1.0},
     "ERROR: Integration with second degree of precision over segment element has only 2 nodes !!!"},
    {3, {{-GAUSS_B, 0, 0}, {0.0, 0, 0}, {GAUSS_B, 0, 0}},
     {0.5555555555555556, 0.8888888888888888, 0.5555555555555556},
     "ERROR: Integration with third degree of precision over segment element has only 3 nodes !!!"},
};

// The weights of each triangle rule sum to about 1/2, the reference area; the degree-3 rule has a
// negative centre weight: -0.28125 + 3 * 0.260417 = 0.500001.
static const GaussRule TRIANGLE_RULES[] = {
    {1, {{0.3333333, 0.3333333, 0}}, {0.5},
     "ERROR: Integration with first degree of precision over triangle element has only 1 node !!!"},
    {3, {{0.1666667, 0.1666667, 0}, {0.6666667, 0.1666667, 0}, {0.1666667, 0.6666667, 0}},
     {0.1666667, 0.1666667, 0.1666667},
     "ERROR: Integration with second degree of precision over triangle element has only 3 nodes !!!"},
    {4, {{0.3333333, 0.3333333, 0}, {0.6, 0.2, 0}, {0.2, 0.6, 0}, {0.2, 0.2, 0}},
     {-0.28125, 0.260417, 0.260417, 0.260417},
     "ERROR: Integration with third degree of precision over triangle element has only 4 nodes !!!"},
};

// Square weights sum to 4, the reference area; there are only degrees 1 and 2, matching degrees =
// 2 in GAUSS_KINDS.
static const GaussRule SQUARE_RULES[] = {
    {1, {{0.0, 0.0, 0}}, {4.0},
     "ERROR: Integration with first degree of precision over square element has only 1 node !!!"},
    {4, {{-GAUSS_A, -GAUSS_A, 0}, {GAUSS_A, -GAUSS_A, 0}, {GAUSS_A, GAUSS_A, 0}, {-GAUSS_A, GAUSS_A, 0}},
     {1.0, 1.0, 1.0, 1.0},
     "ERROR: Integration with second degree of precision over square element has only 4 nodes !!!"},
};

// Tetrahedron weights sum to about 1/6: 4 * 0.0416667 = 0.1666668, and -0.1333333 + 4 * 0.075 =
// 0.1666667.
static const GaussRule TETRAHEDRA_RULES[] = {
    {1, {{0.25, 0.25, 0.25}}, {0.166666667},
     "\nERROR: Integration with first degree of precision over tetrahedra element has only 1 node !!!"},
    {4,
     {{GAUSS_ALPHA, GAUSS_ALPHA, GAUSS_ALPHA}, {GAUSS_BETA, GAUSS_ALPHA, GAUSS_ALPHA},
      {GAUSS_ALPHA, GAUSS_BETA, GAUSS_ALPHA}, {GAUSS_ALPHA, GAUSS_ALPHA, GAUSS_BETA}},
     {0.0416667, 0.0416667, 0.0416667, 0.0416667},
     "\nERROR: Integration with second degree of precision over tetrahedra element has only 4 nodes !!!"},
    {5,
     {{0.25, 0.25, 0.25}, {0.5, GAUSS_S, GAUSS_S}, {GAUSS_S, 0.5, GAUSS_S}, {GAUSS_S, GAUSS_S, 0.5},
      {GAUSS_S, GAUSS_S, GAUSS_S}},
     {-0.1333333, 0.075, 0.075, 0.075, 0.075},
     "\nERROR: Integration with third degree of precision over tetrahedra element has only 5 nodes !!!"},
};

// Each degrees field must not exceed its rules table length, because rules[degree - 1] is read
// after only the degree range test.
static const GaussKindInfo GAUSS_KINDS[] = {
    {"segment", 1, 2, 3, SEGMENT_RULES},
    {"triangle", 2, 3, 3, TRIANGLE_RULES},
    {"square", 2, 4, 2, SQUARE_RULES},
    {"tetrahedra", 3, 4, 3, TETRAHEDRA_RULES},
};

/* The kind's table entry (its position is its GaussKind), or null for another text. */
static const GaussKindInfo *find_kind(const char *kind, int *which)
{
    for (int k = 0; k < (int)(sizeof GAUSS_KINDS / sizeof GAUSS_KINDS[0]); k++) {
        // An exact, case-sensitive comparison; kind must point to a terminated string.
        if (strcmp(kind, GAUSS_KINDS[k].name) == 0) {
            *which = k;
            return &GAUSS_KINDS[k];
        }
    }
    return nullptr;
}

/* Shape-function values and local derivatives of the kind at local point p. */
static void shape_functions(int which, const double *p, KGL_Vector &N, KGL_Matrix &dN)
{
    // Unused coordinates are 0 in the tables, so reading all three coordinates works for every
    // kind.
    const double xi = p[0], eta = p[1], zeta = p[2];
    switch (which) {
    case GAUSS_SEGMENT:
        // At xi = 0 both functions give 0.5; at xi = -1 node 0 has 1 and node 1 has 0.
        N[0] = (1.0 - xi) / 2.0;
        N[1] = (1.0 + xi) / 2.0;
        dN(0, 0) = -0.5;
        dN(0, 1) = 0.5;
        break;
    case GAUSS_TRIANGLE:
        // Linear functions that sum to 1 at every point, so their derivatives are constant.
        N[0] = (1.0 - xi) - eta;
        N[1] = xi;
        N[2] = eta;
        dN(0, 0) = -1.0; dN(0, 1) = 1.0; dN(0, 2) = 0.0;
        dN(1, 0) = -1.0; dN(1, 1) = 0.0; dN(1, 2) = 1.0;
        break;
    case GAUSS_SQUARE:
        // Bilinear functions with the nodes counter-clockwise from (-1, -1); at the centre each
        // one is 0.25.
        N[0] = (1.0 - xi) * (1.0 - eta) / 4.0;
        N[1] = (1.0 + xi) * (1.0 - eta) / 4.0;
        N[2] = (1.0 + xi) * (1.0 + eta) / 4.0;
        N[3] = (1.0 - xi) * (1.0 + eta) / 4.0;
        dN(0, 0) = -(1.0 - eta) / 4.0;
        dN(0, 1) = (1.0 - eta) / 4.0;
        dN(0, 2) = (1.0 + eta) / 4.0;
        dN(0, 3) = -(1.0 + eta) / 4.0;
        dN(1, 0) = -(1.0 - xi) / 4.0;
        dN(1, 1) = -(1.0 + xi) / 4.0;
        dN(1, 2) = (1.0 + xi) / 4.0;
        dN(1, 3) = (1.0 - xi) / 4.0;
        break;
    default: /* GAUSS_TETRAHEDRA */
        N[0] = ((1.0 - xi) - eta) - zeta;
        N[1] = xi;
        N[2] = eta;
        N[3] = zeta;
        // Row r of dN is -1 for node 0 and 1 only for node r + 1, since N[r + 1] is the r-th local
        // coordinate itself.
        for (int r = 0; r < 3; r++) {
            dN(r, 0) = -1.0;
            for (int c = 1; c < 4; c++)
                dN(r, c) = (c == r + 1) ? 1.0 : 0.0;
        }
        break;
    }
}

void kgl_gauss_point(const char *kind, int degree, int index, double &weight, KGL_Vector &N,
                     KGL_Matrix &dN)
{
    int which = 0;
    const GaussKindInfo *info = find_kind(kind, &which);
    // An unknown kind returns before any resize, so N, dN and weight stay untouched.
    if (!info)
        return;

    /* The callers reuse N and dN for every point, so these resizes allocate only once. */
    kgl_vector_resize(N, info->nodes);
    kgl_matrix_resize(dN, info->dimension, info->nodes);

    if (degree < 1 || degree > info->degrees) {
        kgl_console_err("\nERROR: Integration with %d-th degree of precision over %s element is not "
                "supported !!!\n",
                degree, info->name);
        return;
    }
    // Rules are indexed from 0 while degrees and point indices start at 1.
    const GaussRule &rule = info->rules[degree - 1];
    if (index < 1 || index > rule.points) {
        kgl_console_err("%s\n", rule.index_error);
        return;
    }
    // Only a valid index reaches here, so the weight, N and dN are written together.
    weight = rule.weights[index - 1];
    shape_functions(which, rule.coords[index - 1], N, dN);
}

int kgl_gauss_dimension(const char *kind)
{
    int which = 0;
    const GaussKindInfo *info = find_kind(kind, &which);
    return info ? info->dimension : 0;
}
