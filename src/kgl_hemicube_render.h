/*
 * kgl_hemicube_render.h -- rendering's steps, included by the hemicube's source files
 * alone and compiled into each build of rendering (kgl_hemicube_rows_sse2.cpp, _avx2,
 * _avx512), which differ only in their row decider: how many rows of a column one step
 * decides.  Every build evaluates the scalar decision's operations in its order without
 * FMA, so the labels do not depend on the build.  The facets are visited in the order
 * kgl_hemicube.cpp makes (nearest first, culled ones left out); a facet whose projection
 * lies well inside the top face is tested against top cells alone.  Labels are cleared
 * per block of c x c cells that rendering touched.
 */
#ifndef KGL_HEMICUBE_RENDER_H
#define KGL_HEMICUBE_RENDER_H

#include "kgl_hemicube_rays.h"
#include "kgl_progress.h"

/* Decides count rows of one column of a bucket (cells and Q from the first): every empty
 * cell whose ray meets the facet takes label; counts the tests (the empty rows) in tests
 * and returns 1 when a cell took the label.  May read and rewrite up to ROW_PADDING rows
 * past the last (leaving them as they were). */
typedef int (*RowDecider)(int *cells, const double *Q, int count, const FaceRays &fr,
                          const double base[3], double K, int label, long &tests);

/* Rendering of the visits in the work record, rows decided two at a time (SSE2, or one
 * at a time without it), four (AVX2) or eight (AVX-512); the last two exist only where
 * KGL_HEMICUBE_AVX2 is defined and may run only where the processor has the instruction
 * set (kgl_hemicube_wide_rows_supported). */
void kgl_hemicube_render_sse2(KGL_Hemicube *h, bool meter);
void kgl_hemicube_render_avx2(KGL_Hemicube *h, bool meter);
void kgl_hemicube_render_avx512(KGL_Hemicube *h, bool meter);

/* The row slopes of the hit decision's linear conditions A + B Q <= 0 over one face
 * (g_i + tol G for each edge, G itself, MIN_T G - K): they do not change from column
 * to column, so their reciprocals are taken once. */
struct RowSlopes {
    double B[5], inverse[5];
};

static inline void row_slopes(const FaceRays &fr, RowSlopes &rs)
{
    const double Gq = (fr.cq[0] + fr.cq[1]) + fr.cq[2];
    for (int i = 0; i < 3; i++)
        rs.B[i] = fr.cq[i] + EDGE_TOLERANCE * Gq;
    rs.B[3] = Gq;
    rs.B[4] = -MIN_T * Gq;
    for (int m = 0; m < 5; m++)
        rs.inverse[m] = 1.0 / rs.B[m];
}

/* Narrows rows (a range of row indices, coordinates origin + index * step) to those
 * where the hit decision can hold: each of its linear conditions in the row coordinate
 * bounds the rows from one side, widened by one row for rounding (which also covers
 * the few units in the last place of taking products with reciprocals for quotients);
 * a condition whose slope is lost in rounding is left out.  The decision itself still
 * runs for every row that stays.  False when no row stays. */
KGL_HEMICUBE_INLINE static bool
row_span(const RowSlopes &rs, const double base[3], double K,
         double origin, double step, double inverse_step, int rows[2])
{
    const double Gb = (base[0] + base[1]) + base[2];
    double A[5];
    for (int i = 0; i < 3; i++)
        A[i] = base[i] + EDGE_TOLERANCE * Gb;
    A[3] = Gb;
    A[4] = K - MIN_T * Gb;
    double lo = origin + (rows[0] - 1) * step, hi = origin + (rows[1] + 1) * step;
    const double reach = std::max(std::fabs(lo), std::fabs(hi));
    for (int m = 0; m < 5; m++) {
        const double B = rs.B[m];
        if (!(std::fabs(B) * step > 1e-9 * (std::fabs(A[m]) + std::fabs(B) * reach)))
            continue; /* nearly constant over the column: decided cell by cell */
        const double root = -A[m] * rs.inverse[m];
        if (B > 0.0)
            hi = std::min(hi, root);
        else
            lo = std::max(lo, root);
    }
    if (!(lo <= hi))
        return false;
    const double first = std::floor((lo - origin) * inverse_step) - 1.0;
    const double last = std::ceil((hi - origin) * inverse_step) + 1.0;
    if (first > rows[0])
        rows[0] = (int)first;
    if (last < rows[1])
        rows[1] = (int)last;
    return rows[0] <= rows[1];
}

/* Labels the empty cells of one face range that the facet's rays meet (c = r / b).  A
 * face's cell index splits into a column part and a row part (see bucket_base), and so
 * does its block's index; both are stepped here, not divided out per column or bucket. */
template <RowDecider DECIDE>
__attribute__((always_inline)) static inline void
render_face_rows(KGL_Hemicube *h, const FacetRays &fr, int face, const int range[4], int c,
                 int label)
{
    FaceRays fc;
    face_rays(fr, face, fc);
    const int r = h->resolution, b = h->buckets, cc = c * c;
    const double *P = column_coords(h, face), *Q = row_coords(h, face);
    const double step = Q[1] - Q[0], inverse_step = 1.0 / step;
    /* cell index = column part + row bucket j * row_stride + l; block index likewise */
    const long row_stride = face == 0 ? cc : 4L * cc;
    const long column_stride = face == 0 ? (long)b * cc : 2L * b * cc;
    const int block_row_stride = face == 0 ? 1 : 4;
    const int block_column_stride = face == 0 ? b : 2 * b;
    const long face_base = face == 0 ? 0 : (long)r * r + (long)(face - 1) * cc;
    char *dirty = h->work->dirty.data() + face_base / cc;
    const bool narrows = range[3] - range[2] >= 16;
    RowSlopes rs;
    if (narrows)
        row_slopes(fc, rs);
    const int first_bucket = range[2] / c;
    int i = range[0] / c, k = range[0] - i * c;
    long tests = 0;
    for (int col = range[0]; col <= range[1]; col++, k++) {
        if (k == c)
            k = 0, i++;
        double base[3];
        column_base(fc, P[col], base);
        int rows[2] = {range[2], range[3]};
        if (narrows && !row_span(rs, base, fr.K, Q[0], step, inverse_step, rows))
            continue;
        int *column = h->label + face_base + i * column_stride + k * c;
        char *column_dirty = dirty + i * block_column_stride;
        /* the rows run through the buckets of this column, c cells each */
        int j = first_bucket, top = j * c;
        while (top + c <= rows[0])
            j++, top += c;
        for (int first = rows[0]; top <= rows[1]; j++, top += c, first = top) {
            int *cells = column + j * row_stride - top;
            const int last = std::min(rows[1], top + c - 1);
            /* or-ed in, not branched on: whether a segment took a label is unpredictable */
            column_dirty[j * block_row_stride] |=
                (char)DECIDE(cells + first, Q + first, last - first + 1, fc, base, fr.K, label,
                                  tests);
        }
    }
    h->ray_tests += tests;
}

/* Four doubles in one vector: the compiler forms each lane's quotient with the one
 * IEEE division a scalar would, in one instruction for all four (two in the SSE2 build). */
typedef double Quad __attribute__((vector_size(32)));

/* The vertices' central projections as projection_bound forms them for vertices in
 * front of a face (dist * p / D): top (u, v) = 5 (a0, a1) / a2, for the sides
 * 10 (a0, a2) / a1 and 10 (a1, a2) / a0.  The faces' values are these up to sign, since
 * changing the sign of a factor, divisor or dividend changes only the result's sign. */
struct VertexProjections {
    double top[3][2];
    double side[3][4]; /* 10 a0 / a1, 10 a2 / a1, 10 a1 / a0, 10 a2 / a0 */
};

KGL_HEMICUBE_INLINE static void
project_top(const FacetRays &fr, VertexProjections &vp)
{
    const Quad n01 = {fr.a[0][0], fr.a[0][1], fr.a[1][0], fr.a[1][1]};
    const Quad d01 = {fr.a[0][2], fr.a[0][2], fr.a[1][2], fr.a[1][2]};
    const Quad n2 = {fr.a[2][0], fr.a[2][1], 1.0, 1.0};
    const Quad d2 = {fr.a[2][2], fr.a[2][2], 1.0, 1.0};
    const Quad t01 = 5.0 * n01 / d01, t2 = 5.0 * n2 / d2;
    vp.top[0][0] = t01[0], vp.top[0][1] = t01[1];
    vp.top[1][0] = t01[2], vp.top[1][1] = t01[3];
    vp.top[2][0] = t2[0], vp.top[2][1] = t2[1];
}

KGL_HEMICUBE_INLINE static void
project_sides(const FacetRays &fr, VertexProjections &vp)
{
    for (int i = 0; i < 3; i++) {
        const double *a = fr.a[i];
        const Quad n = {a[0], a[2], a[1], a[2]}, d = {a[1], a[1], a[0], a[0]};
        const Quad q = 10.0 * n / d;
        for (int m = 0; m < 4; m++)
            vp.side[i][m] = q[m];
    }
}

/* index_range for both axes of a face at once: (lo - origin) / step of the four ends in
 * one division, then the same roundings and checks. */
KGL_HEMICUBE_INLINE static bool
index_ranges(const double lo[2], const double hi[2], double origin_q,
             double step_p, double step_q, int count_p, int count_q,
             int range[4])
{
    const Quad ends = {lo[0], hi[0], lo[1], hi[1]}, origin = {-10.0, -10.0, origin_q, origin_q};
    const Quad step = {step_p, step_p, step_q, step_q};
    const Quad x = (ends - origin) / step;
    const double counts[2] = {(double)count_p, (double)count_q};
    for (int m = 0; m < 2; m++) {
        const double a = std::ceil(x[2 * m] - BOUND_SLACK);
        const double b = std::floor(x[2 * m + 1] + BOUND_SLACK);
        if (!(b >= 0.0) || !(a <= counts[m] - 1.0))
            return false;
        const int count = m == 0 ? count_p : count_q;
        range[2 * m] = a < 0.0 ? 0 : (int)a;
        range[2 * m + 1] = b > counts[m] - 1.0 ? count - 1 : (int)b;
        if (!(range[2 * m] <= range[2 * m + 1]))
            return false;
    }
    return true;
}

/* True when the facet lies wholly in front of the eye and its vertices' central
 * projections fall inside the top face with two cells to spare: then only top cells
 * can see it, and range gets their bound (empty: false with range[0] > range[1]). */
KGL_HEMICUBE_INLINE static bool
top_only(const KGL_Hemicube *h, const FacetRays &fr,
         const VertexProjections &vp, int range[4])
{
    const double step = 20.0 / (h->resolution - 1), limit = 10.0 - 2.0 * step;
    double lo[2] = {HUGE_VAL, HUGE_VAL}, hi[2] = {-HUGE_VAL, -HUGE_VAL};
    for (int i = 0; i < 3; i++) {
        if (!(fr.a[i][2] > 0.0))
            return false;
        for (int m = 0; m < 2; m++) {
            const double uv = vp.top[i][m];
            if (!(std::fabs(uv) < limit))
                return false;
            lo[m] = std::min(lo[m], uv);
            hi[m] = std::max(hi[m], uv);
        }
    }
    if (!index_ranges(lo, hi, -10.0, step, step, h->resolution, h->resolution, range))
        range[0] = 1, range[1] = 0;
    return true;
}

/* face_cells from the vertex projections where every vertex is in front of the face's
 * plane or every one behind it; a facet the plane cuts goes through projection_bound's
 * clipping. */
KGL_HEMICUBE_INLINE static bool
face_cells_projected(const KGL_Hemicube *h, const FacetRays &fr,
                     const VertexProjections &vp, int face, int range[4])
{
    const FaceAxes &fa = FACES[face];
    const double D0 = fa.depth_sign * fr.a[0][fa.depth_axis];
    const double D1 = fa.depth_sign * fr.a[1][fa.depth_axis];
    const double D2 = fa.depth_sign * fr.a[2][fa.depth_axis];
    if (D0 < 0.0 && D1 < 0.0 && D2 < 0.0)
        return false;
    if (!(D0 > 0.0 && D1 > 0.0 && D2 > 0.0))
        return face_cells(h, fr, face, range);
    double lo[2] = {HUGE_VAL, HUGE_VAL}, hi[2] = {-HUGE_VAL, -HUGE_VAL};
    for (int i = 0; i < 3; i++) {
        double value[2];
        if (face == 0) {
            value[0] = vp.top[i][0], value[1] = vp.top[i][1];
        } else {
            /* faces 1, 2 divide by +-a1, faces 3, 4 by +-a0; their P sign is p_sign times
             * depth_sign's, Q's is depth_sign's */
            const double *q = vp.side[i] + (face <= 2 ? 0 : 2);
            value[0] = fa.p_sign * fa.depth_sign * q[0];
            value[1] = fa.depth_sign * q[1];
        }
        for (int m = 0; m < 2; m++) {
            lo[m] = std::min(lo[m], value[m]);
            hi[m] = std::max(hi[m], value[m]);
        }
    }
    if (!(lo[0] <= hi[0] && lo[1] <= hi[1]))
        return false;
    const int r = h->resolution;
    if (face == 0) {
        const double t = 20.0 / (r - 1);
        return index_ranges(lo, hi, -10.0, t, t, r, r, range);
    }
    const double a = 20.0 / r;
    return index_ranges(lo, hi, 0.0, a, a / 2.0, r, r / 2, range);
}

/* What rendering first needs of a facet: its rays, quotients and whether only the top
 * face can see it (then range is that face's bound). */
struct Prepared {
    FacetRays fr;
    VertexProjections vp;
    int range[4];
    bool top;
    int label;
};

KGL_HEMICUBE_INLINE static void
prepare(const KGL_Hemicube *h, const HemicubeFacet &f, Prepared &p)
{
    facet_vertices(h, f, p.fr);
    project_top(p.fr, p.vp);
    p.top = top_only(h, p.fr, p.vp, p.range);
    facet_edges(h, p.fr);
    p.label = f.id + 1;
}

/* Renders the facets of the work record's visiting order (made by the caller), rows
 * decided by DECIDE; with the meter, ticks its positions 1 .. the visits' count. */
template <RowDecider DECIDE>
__attribute__((always_inline)) static inline void render_visits(KGL_Hemicube *h, bool meter)
{
    KGL_HemicubeWork *w = h->work;
    const int c = h->resolution / h->buckets;
    int position = 0;
    const size_t visits = w->visit.size();
    /* Each facet's vertices, quotients, top bound and edges are made one visit ahead:
     * their divisions then run while the facet before is decided, and the branches on
     * them find their conditions ready. */
    Prepared ahead[2];
    if (visits > 0)
        prepare(h, w->facets[(size_t)w->visit[0].second], ahead[0]);
    for (size_t i = 0; i < visits; i++) {
        /* Nearest first visits the facets out of list order: fetch a few ahead, so that
         * their vertices are in cache when their turn comes. */
        if (i + 8 < visits) {
            const char *later = (const char *)&w->facets[(size_t)w->visit[i + 8].second];
            __builtin_prefetch(later);
            __builtin_prefetch(later + 64);
        }
        if (i + 1 < visits)
            prepare(h, w->facets[(size_t)w->visit[i + 1].second], ahead[(i + 1) & 1]);
        ++position;
        if (meter)
            kgl_progress_update(position);
        Prepared &p = ahead[i & 1];
        if (p.top && p.range[0] > p.range[1])
            continue; /* seen between the sample rays of the top face */
        if (!(p.fr.K < 0.0))
            continue; /* rounding put the eye on the facet's back: no ray can hit it */
        if (p.top) {
            render_face_rows<DECIDE>(h, p.fr, 0, p.range, c, p.label);
            continue;
        }
        project_sides(p.fr, p.vp);
        int range[4];
        for (int face = 0; face < KGL_HEMICUBE_FACES; face++)
            if (face_cells_projected(h, p.fr, p.vp, face, range))
                render_face_rows<DECIDE>(h, p.fr, face, range, c, p.label);
    }
}

#endif
