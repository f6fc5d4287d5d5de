/*
 * kgl_hemicube_rays.h -- what the hemicube's source files share, included by them alone:
 * the work record behind KGL_Hemicube, the faces' axes, the tolerances, and a facet's
 * rays in the eye's frame with the bound of the cells of a face that can see it.
 * A cell's ray is tested in the eye's frame: with the facet's vertices a_i relative to
 * the eye in (e1, e2, n) coordinates, c_i = a_i x a_(i+1) and a cell direction d, the
 * values g_i = c_i . d are the facet's barycentric weights of the ray's hit times a
 * common factor G = g_0 + g_1 + g_2, and t = (a_0 . c_1) / G.  On each face d is
 * (P, Q, dist) in the face's axes, so c_i . d is evaluated from c_i's components on
 * those axes in one fixed order; the row deciders and kgl_hemicube_ray_hits share it.
 * Only cells inside the bound of the facet's central projection onto a face (clipped to
 * the eye's side of that face, enlarged by a thousandth of a cell) are tested.  All of
 * it is inline, so that each build of rendering compiles it for its instruction set.
 */
#ifndef KGL_HEMICUBE_RAYS_H
#define KGL_HEMICUBE_RAYS_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "kgl_hemicube.h"

struct KGL_Object;

#if defined(__GNUC__) && defined(__x86_64__)
/* The further builds of rendering (AVX2, AVX-512) and of accumulation (AVX2) exist. */
#define KGL_HEMICUBE_AVX2 1
#endif

/* Helpers of rendering, inlined into each of its builds. */
#define KGL_HEMICUBE_INLINE __attribute__((always_inline)) inline

static const double EDGE_TOLERANCE = 1e-9; /* barycentric weight counted as on the edge */
static const double MIN_T = 1e-9;          /* nearest hit, in units of the cell distance */
static const double BOUND_SLACK = 1e-3;    /* enlargement of a projection bound, in cells */
static const int ROW_PADDING = 7;           /* row coordinates and labels past the last */

/* A facet as rendering reads it. */
struct HemicubeFacet {
    KGL_Object *object;
    int id;
    double vertex[3][3];
    double normal[3];
    double centroid[3];
};

struct KGL_HemicubeWork {
    std::vector<double> top;    /* r sample coordinates of the top face: U t - 10 */
    std::vector<double> side_w; /* r column coordinates of a side face: W a - 10 */
    std::vector<double> side_h; /* r/2 row coordinates of a side face: H a / 2 */
    std::vector<HemicubeFacet> facets;
    std::vector<std::pair<double, int>> visit; /* (key, facet) in visiting order */
    std::vector<std::pair<double, int>> spare; /* sorting buffers */
    std::vector<uint32_t> bits, spare_bits;
    std::vector<uint32_t> counts; /* the radix sort's counts */
    double handedness; /* 1 for a right-handed frame, -1 for a left-handed one */
    bool clear;        /* every label is 0 (placement need not clear them) */
    std::vector<char> dirty; /* per bucket block (c^2 cells in accumulation order): may
                              * hold a label */
    std::vector<int> found;  /* accumulation's finds in one block */
    std::vector<uint64_t> starts; /* the wide accumulation's run starts in one block */
};

/* One face of the box: the local axes of depth, column and row, and its distance. */
struct FaceAxes {
    int depth_axis, p_axis, q_axis;
    double depth_sign, p_sign, q_sign;
    double dist;
};

static const FaceAxes FACES[KGL_HEMICUBE_FACES] = {
    {2, 0, 1, 1.0, 1.0, 1.0, 5.0},   /* top: (u, v, 5) */
    {1, 0, 2, 1.0, 1.0, 1.0, 10.0},  /* +e2: (w, 10, h) */
    {1, 0, 2, -1.0, -1.0, 1.0, 10.0}, /* -e2: (-w, -10, h) */
    {0, 1, 2, 1.0, -1.0, 1.0, 10.0}, /* +e1: (10, -w, h) */
    {0, 1, 2, -1.0, 1.0, 1.0, 10.0}, /* -e1: (-10, w, h) */
};

static inline const double *column_coords(const KGL_Hemicube *h, int face)
{
    return face == 0 ? h->work->top.data() : h->work->side_w.data();
}

static inline const double *row_coords(const KGL_Hemicube *h, int face)
{
    return face == 0 ? h->work->top.data() : h->work->side_h.data();
}

/* A facet in the eye's frame: vertices, edge products c_i and t's numerator. */
struct FacetRays {
    double a[3][3];
    double c[3][3];
    double K;
};

/* The facet's vertices in the eye's frame. */
KGL_HEMICUBE_INLINE static void
facet_vertices(const KGL_Hemicube *h, const HemicubeFacet &f, FacetRays &fr)
{
    for (int i = 0; i < 3; i++) {
        const double d[3] = {f.vertex[i][0] - h->eye[0], f.vertex[i][1] - h->eye[1],
                             f.vertex[i][2] - h->eye[2]};
        for (int axis = 0; axis < 3; axis++) {
            const double *e = h->frame + 3 * axis;
            fr.a[i][axis] = e[0] * d[0] + e[1] * d[1] + e[2] * d[2];
        }
    }
}

/* The edge products and t's numerator from the vertices. */
KGL_HEMICUBE_INLINE static void
facet_edges(const KGL_Hemicube *h, FacetRays &fr)
{
    /* Cross products in a left-handed frame change sign: turn them back, so that rays
     * meeting the facet's front always give G < 0. */
    const double s = h->work->handedness;
    for (int i = 0; i < 3; i++) {
        const double *p = fr.a[i], *q = fr.a[(i + 1) % 3];
        fr.c[i][0] = s * (p[1] * q[2] - p[2] * q[1]);
        fr.c[i][1] = s * (p[2] * q[0] - p[0] * q[2]);
        fr.c[i][2] = s * (p[0] * q[1] - p[1] * q[0]);
    }
    fr.K = fr.c[1][0] * fr.a[0][0] + fr.c[1][1] * fr.a[0][1] + fr.c[1][2] * fr.a[0][2];
}

static inline void facet_rays(const KGL_Hemicube *h, const HemicubeFacet &f, FacetRays &fr)
{
    facet_vertices(h, f, fr);
    facet_edges(h, fr);
}

/* c_i on one face's axes: column, row and depth components (exact sign changes). */
struct FaceRays {
    double cp[3], cq[3], cd[3];
};

KGL_HEMICUBE_INLINE static void
face_rays(const FacetRays &fr, int face, FaceRays &out)
{
    const FaceAxes &fa = FACES[face];
    for (int i = 0; i < 3; i++) {
        out.cp[i] = fa.p_sign * fr.c[i][fa.p_axis];
        out.cq[i] = fa.q_sign * fr.c[i][fa.q_axis];
        out.cd[i] = fa.depth_sign * fr.c[i][fa.depth_axis] * fa.dist;
    }
}

static inline void column_base(const FaceRays &fr, double P, double base[3])
{
    for (int i = 0; i < 3; i++)
        base[i] = fr.cp[i] * P + fr.cd[i];
}

/* Bound of the facet's central projection onto a face plane, in the face's (P, Q), over
 * the part of the facet on the face's side of the eye; false when there is none. */
KGL_HEMICUBE_INLINE static bool
projection_bound(const FacetRays &fr, int face, double lo[2], double hi[2])
{
    const FaceAxes &fa = FACES[face];
    double D[3], p[3], q[3];
    for (int i = 0; i < 3; i++) {
        D[i] = fa.depth_sign * fr.a[i][fa.depth_axis];
        p[i] = fa.p_sign * fr.a[i][fa.p_axis];
        q[i] = fa.q_sign * fr.a[i][fa.q_axis];
    }
    /* Clip to D >= 0: kept vertices and the crossings of the edges (at D = 0). */
    double cD[6], cp[6], cq[6];
    int n = 0;
    for (int i = 0; i < 3; i++) {
        const int j = (i + 1) % 3;
        if (D[i] >= 0.0) {
            cD[n] = D[i], cp[n] = p[i], cq[n] = q[i], n++;
        }
        if ((D[i] < 0.0 && D[j] > 0.0) || (D[i] > 0.0 && D[j] < 0.0)) {
            const double s = D[i] / (D[i] - D[j]);
            cD[n] = 0.0, cp[n] = p[i] + s * (p[j] - p[i]), cq[n] = q[i] + s * (q[j] - q[i]), n++;
        }
    }
    if (n == 0)
        return false;
    lo[0] = lo[1] = HUGE_VAL;
    hi[0] = hi[1] = -HUGE_VAL;
    for (int k = 0; k < n; k++) {
        const double xy[2] = {cp[k], cq[k]};
        for (int m = 0; m < 2; m++) {
            double value;
            if (cD[k] > 0.0)
                value = fa.dist * xy[m] / cD[k];
            else if (xy[m] > 0.0)
                value = HUGE_VAL; /* a point at infinity in this direction */
            else if (xy[m] < 0.0)
                value = -HUGE_VAL;
            else
                continue;
            lo[m] = std::min(lo[m], value);
            hi[m] = std::max(hi[m], value);
        }
    }
    return lo[0] <= hi[0] && lo[1] <= hi[1];
}

/* Index range of coordinates origin + index * step, 0 .. count-1, that lie within
 * [lo, hi] enlarged by a thousandth of a step (far above the rounding of the bound and
 * of the edge tolerance); false when none. */
KGL_HEMICUBE_INLINE static bool
index_range(double lo, double hi, double origin, double step, int count,
            int &first, int &last)
{
    const double a = std::ceil((lo - origin) / step - BOUND_SLACK);
    const double b = std::floor((hi - origin) / step + BOUND_SLACK);
    if (!(b >= 0.0) || !(a <= count - 1.0))
        return false;
    first = a < 0.0 ? 0 : (int)a;
    last = b > count - 1.0 ? count - 1 : (int)b;
    return first <= last;
}

/* Cell ranges of a face that can see the facet. */
KGL_HEMICUBE_INLINE static bool
face_cells(const KGL_Hemicube *h, const FacetRays &fr, int face,
           int range[4])
{
    double lo[2], hi[2];
    if (!projection_bound(fr, face, lo, hi))
        return false;
    const int r = h->resolution;
    if (face == 0) {
        const double t = 20.0 / (r - 1);
        return index_range(lo[0], hi[0], -10.0, t, r, range[0], range[1]) &&
               index_range(lo[1], hi[1], -10.0, t, r, range[2], range[3]);
    }
    const double a = 20.0 / r;
    return index_range(lo[0], hi[0], -10.0, a, r, range[0], range[1]) &&
           index_range(lo[1], hi[1], 0.0, a / 2.0, r / 2, range[2], range[3]);
}

#endif
