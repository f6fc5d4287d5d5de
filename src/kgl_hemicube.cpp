/*
 * kgl_hemicube.cpp -- hemicube construction, placement, rendering and accumulation.
 * A cell's ray is tested in the eye's frame: with the facet's vertices a_i relative to
 * the eye in (e1, e2, n) coordinates, c_i = a_i x a_(i+1) and a cell direction d, the
 * values g_i = c_i . d are the facet's barycentric weights of the ray's hit times a
 * common factor G = g_0 + g_1 + g_2, and t = (a_0 . c_1) / G.  On each face d is
 * (P, Q, dist) in the face's axes, so c_i . d is evaluated from c_i's components on
 * those axes in one fixed order; the fast loop and kgl_hemicube_ray_hits share it.
 * Only cells inside the bound of the facet's central projection onto a face (clipped to
 * the eye's side of that face, enlarged by a thousandth of a cell) are tested; a facet
 * whose projection lies well inside the top face is tested against top cells alone.
 * Labels are cleared per block of c x c cells that rendering touched.  The rows of a
 * column are decided two at a time (SSE2) or, where the processor has AVX2 or AVX-512,
 * four or eight at a time by further builds of rendering; all evaluate the scalar
 * decision's operations in its order without FMA, so the labels do not depend on the
 * build.  Accumulation adds each label's factors in cell order whatever the build; with
 * AVX2 it finds a block's runs of one label first and adds each run without a branch
 * per cell.
 */
#include "kgl_hemicube.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define KGL_HEMICUBE_AVX2 1
#endif

#include "kgl_alloc.h"
#include "kgl_memory_fit.h"
#include "kgl_object.h"
#include "kgl_progress.h"
#include "kgl_surface.h"

/* Helpers of rendering, inlined into each of its builds (see render). */
#define INLINE __attribute__((always_inline)) inline

static const double PI = 3.141592653589793;
static const double EDGE_TOLERANCE = 1e-9; /* barycentric weight counted as on the edge */
static const double MIN_T = 1e-9;          /* nearest hit, in units of the cell distance */
static const double PLANE_TOLERANCE = 1e-9; /* |cos| of a plane seen edge-on from the eye */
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

/* ---- layout ------------------------------------------------------------------------- */

/* Cells are stored in accumulation order: the top buckets in index order, then each side
 * bucket index over the faces +e2, -e2, +e1, -e1; within a bucket k c + l for the
 * bucket's column k and row l. */

/* Flat index of the first cell of bucket (i, j) of a face. */
static long bucket_base(const KGL_Hemicube *h, int face, int i, int j)
{
    const int r = h->resolution, b = h->buckets, c = r / b;
    if (face == 0)
        return (long)(i * b + j) * c * c;
    return (long)r * r + ((long)(i * (b / 2) + j) * 4 + (face - 1)) * c * c;
}

/* Flat index of the cell in column col and row row of a face. */
static long cell_index(const KGL_Hemicube *h, int face, int col, int row)
{
    const int c = h->resolution / h->buckets;
    return bucket_base(h, face, col / c, row / c) + (col % c) * c + row % c;
}

static const double *column_coords(const KGL_Hemicube *h, int face)
{
    return face == 0 ? h->work->top.data() : h->work->side_w.data();
}

static const double *row_coords(const KGL_Hemicube *h, int face)
{
    return face == 0 ? h->work->top.data() : h->work->side_h.data();
}

/* Face and in-face (column, row) of a flat cell index. */
static void cell_place(const KGL_Hemicube *h, int cell, int &face, int &column, int &row)
{
    const int r = h->resolution, b = h->buckets, c = r / b;
    int bucket, rest = cell;
    if (cell < r * r) {
        face = 0;
        bucket = rest / (c * c);
        column = bucket / b * c;
        row = bucket % b * c;
    } else {
        rest -= r * r;
        const int group = rest / (c * c); /* side bucket index * 4 + face - 1 */
        face = 1 + group % 4;
        bucket = group / 4;
        column = bucket / (b / 2) * c;
        row = bucket % (b / 2) * c;
    }
    column += rest % (c * c) / c;
    row += rest % c;
}

/* The largest resolution is set by the int index limit: its 3 r^2 cells are int-indexed. */
static constexpr long long MAX_CELLS =
    3LL * KGL_HEMICUBE_MAX_RESOLUTION * KGL_HEMICUBE_MAX_RESOLUTION;
static constexpr long long NEXT_CELLS =
    3LL * (KGL_HEMICUBE_MAX_RESOLUTION + 1) * (KGL_HEMICUBE_MAX_RESOLUTION + 1);
static_assert(MAX_CELLS <= KGL_INT_INDEX_LIMIT && NEXT_CELLS > KGL_INT_INDEX_LIMIT,
              "KGL_HEMICUBE_MAX_RESOLUTION is the largest r with 3 r^2 int-indexable cells");

long long kgl_hemicube_bytes(int resolution)
{
    if (resolution <= 0)
        return -1;
    /* Checked before any product: 3 r^2 of an r near 2^31 leaves 64 bits. */
    if (resolution > KGL_HEMICUBE_MAX_RESOLUTION)
        return LLONG_MAX;
    const long long cells = 3LL * resolution * resolution;
    /* factor and label per cell, a dirty flag per block of at least 16 cells */
    return cells * (long long)(sizeof(double) + sizeof(int)) + cells / 16 +
           (long long)sizeof(KGL_Hemicube) + (long long)sizeof(KGL_HemicubeWork) +
           2LL * resolution * (long long)sizeof(double);
}

double kgl_hemicube_delta_factor(double a, double b, double c)
{
    const double s = a * a + b * b + c * c;
    return c / (PI * (s * s));
}

/* Sample coordinates and normalised factors. */
static void build_factors(KGL_Hemicube *h)
{
    const int r = h->resolution;
    KGL_HemicubeWork *w = h->work;
    const double t = 20.0 / (r - 1), a = 20.0 / r;
    /* row coordinates past the last row: rendering decides rows two or eight at a time
     * and may read up to seven past the last (their decisions are dropped) */
    w->top.resize(r + ROW_PADDING);
    w->side_w.resize(r);
    w->side_h.resize(r / 2 + ROW_PADDING);
    for (int U = 0; U < r; U++) {
        w->top[U] = U * t - 10.0;
        w->side_w[U] = U * a - 10.0;
    }
    for (int H = 0; H <= r / 2; H++)
        w->side_h[H] = H * a / 2.0;
    w->top[r] = 10.0 + t;
    for (int U = 0; U < r; U++)
        for (int V = 0; V < r; V++)
            h->factor[cell_index(h, 0, U, V)] = kgl_hemicube_delta_factor(w->top[U], w->top[V], 5.0);
    for (int face = 1; face < KGL_HEMICUBE_FACES; face++)
        for (int W = 0; W < r; W++)
            for (int H = 0; H < r / 2; H++)
                h->factor[cell_index(h, face, W, H)] =
                    kgl_hemicube_delta_factor(w->side_w[W], 10.0, w->side_h[H]);
    double total = 0.0;
    for (int cell = 0; cell < h->cells; cell++)
        total += h->factor[cell];
    for (int k = 0; k < h->cells; k++)
        h->factor[k] /= total;
}

/* A record of resolution r and b buckets with its arrays and work record allocated,
 * the label padding 0, nothing else set; null when memory cannot be obtained. */
static KGL_Hemicube *allocate(int resolution, int buckets)
{
    KGL_Hemicube *h = new (std::nothrow) KGL_Hemicube();
    if (!h)
        return nullptr;
    h->resolution = resolution;
    h->buckets = buckets;
    h->surface = nullptr;
    h->cells = 3 * resolution * resolution;
    h->ray_tests = 0;
    /* ROW_PADDING more factors, 0, for the wide accumulation's reads past a block;
     * ROW_PADDING more labels, always 0: rendering may read and rewrite up to seven past
     * a column's last.  The labels follow the factors in one block, large enough at
     * the usual resolutions for huge pages, whose first writes cost far less than
     * those of as many small pages. */
    const size_t padded = (size_t)h->cells + ROW_PADDING;
    void *cells = kgl_alloc_or_null(padded * (sizeof(double) + sizeof(int)), false);
    h->factor = (double *)cells;
    h->label = cells ? (int *)(h->factor + padded) : nullptr;
    h->work = new (std::nothrow) KGL_HemicubeWork();
    if (!cells || !h->work) {
        kgl_hemicube_free(h);
        return nullptr;
    }
    std::fill(h->label + h->cells, h->label + h->cells + ROW_PADDING, 0);
    std::fill(h->factor + h->cells, h->factor + h->cells + ROW_PADDING, 0.0);
    return h;
}

KGL_Hemicube *kgl_hemicube_new(int resolution, int buckets)
{
    if (resolution < 2 || resolution > KGL_HEMICUBE_MAX_RESOLUTION || buckets <= 0 ||
        buckets % 2 != 0 || resolution % buckets != 0)
        return nullptr;
    KGL_Hemicube *h = allocate(resolution, buckets);
    if (!h)
        return nullptr;
    h->wide_rows = kgl_hemicube_wide_rows_supported();
    try {
        build_factors(h);
        h->work->dirty.assign(h->cells / ((resolution / buckets) * (resolution / buckets)), 0);
    } catch (const std::bad_alloc &) {
        kgl_hemicube_free(h);
        return nullptr;
    }
    kgl_hemicube_reset(h);
    return h;
}

int kgl_hemicube_free(KGL_Hemicube *h)
{
    if (!h)
        return 0;
    free(h->factor); /* the labels share its block */
    delete h->work;
    delete h;
    return 0;
}

int kgl_hemicube_noop() { return 0; }

/* ---- placement ---------------------------------------------------------------------- */

/* Placement with the direction's frame given, or made here when frame is null. */
static void place_at(KGL_Hemicube *h, const KGL_VertexObject *eye, const KGL_VertexObject *d,
                     const double *frame = nullptr)
{
    h->eye[0] = eye->x;
    h->eye[1] = eye->y;
    h->eye[2] = eye->z;
    h->direction[0] = d->x;
    h->direction[1] = d->y;
    h->direction[2] = d->z;
    if (frame)
        std::copy(frame, frame + 9, h->frame);
    else
        kgl_vertexobj_frame(d, h->frame);
    const double *f = h->frame;
    const double det = f[0] * (f[4] * f[8] - f[5] * f[7]) - f[1] * (f[3] * f[8] - f[5] * f[6]) +
                       f[2] * (f[3] * f[7] - f[4] * f[6]);
    h->work->handedness = det < 0.0 ? -1.0 : 1.0;
    if (!h->work->clear) {
        std::fill(h->label, h->label + h->cells, 0);
        std::fill(h->work->dirty.begin(), h->work->dirty.end(), 0);
    }
    h->work->clear = false;
}

void kgl_hemicube_place(KGL_Hemicube *h, const KGL_Object *eye, const KGL_Object *direction)
{
    place_at(h, (const KGL_VertexObject *)eye->record,
             (const KGL_VertexObject *)direction->record);
}

void kgl_hemicube_frame(const double direction[3], double frame[9])
{
    const KGL_VertexObject d = {0, 0.0, 0, direction[0], direction[1], direction[2]};
    kgl_vertexobj_frame(&d, frame);
}

void kgl_hemicube_place_framed(KGL_Hemicube *h, const double eye[3], const double direction[3],
                               const double frame[9])
{
    const KGL_VertexObject e = {0, 0.0, 0, eye[0], eye[1], eye[2]};
    const KGL_VertexObject d = {0, 0.0, 0, direction[0], direction[1], direction[2]};
    place_at(h, &e, &d, frame);
}

void kgl_hemicube_reset(KGL_Hemicube *h)
{
    KGL_VertexObject eye = {0, 0.0, 0, 0.0, 0.0, 0.0};
    KGL_VertexObject d = {0, 0.0, 0, 0.0, 0.0, 1.0};
    place_at(h, &eye, &d);
}

void kgl_hemicube_cell_point(const KGL_Hemicube *h, int cell, double point[3])
{
    int face, column, row;
    cell_place(h, cell, face, column, row);
    const FaceAxes &fa = FACES[face];
    double local[3];
    local[fa.depth_axis] = fa.depth_sign * fa.dist;
    local[fa.p_axis] = fa.p_sign * column_coords(h, face)[column];
    local[fa.q_axis] = fa.q_sign * row_coords(h, face)[row];
    for (int c = 0; c < 3; c++)
        point[c] = h->eye[c] + local[0] * h->frame[c] + local[1] * h->frame[3 + c] +
                   local[2] * h->frame[6 + c];
}

/* ---- facets ------------------------------------------------------------------------- */

static void copy3(const KGL_Object *v, double out[3])
{
    const KGL_VertexObject *p = (const KGL_VertexObject *)v->record;
    out[0] = p->x;
    out[1] = p->y;
    out[2] = p->z;
}

static HemicubeFacet read_facet(KGL_Object *object)
{
    const KGL_FacetObject *f = (const KGL_FacetObject *)object->record;
    HemicubeFacet hf;
    hf.object = object;
    hf.id = f->id;
    copy3(f->P0, hf.vertex[0]);
    copy3(f->P1, hf.vertex[1]);
    copy3(f->P2, hf.vertex[2]);
    copy3(f->normal, hf.normal);
    copy3(f->centroid, hf.centroid);
    return hf;
}

void kgl_hemicube_set_surface(KGL_Hemicube *h, KGL_Surface *surface)
{
    h->surface = surface;
    h->work->facets.clear();
    h->work->visit.clear();
    if (!surface || kgl_surface_count(surface) == 0)
        return;
    h->work->facets.reserve(kgl_surface_count(surface));
    KGL_Object *o = kgl_surface_first(surface);
    for (;;) {
        h->work->facets.push_back(read_facet(o));
        if (kgl_surface_at_end(surface))
            break;
        o = kgl_surface_next(surface);
    }
}

bool kgl_hemicube_share_surface(KGL_Hemicube *h, const KGL_Hemicube *from)
{
    h->work->visit.clear();
    try {
        h->work->facets = from->work->facets;
    } catch (const std::bad_alloc &) {
        h->surface = nullptr;
        h->work->facets.clear();
        return false;
    }
    h->surface = from->surface;
    return true;
}

static double distance_from_eye(const KGL_Hemicube *h, const double p[3])
{
    const double dx = p[0] - h->eye[0], dy = p[1] - h->eye[1], dz = p[2] - h->eye[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

/* The cull decision, with v = centroid - eye: nothing at the eye, behind the eye's
 * plane (n . v < 0), facing away (normal . v > 0) or seen edge-on, its plane passing
 * within 1e-9 |v| of the eye.  distance gets |v| when the facet is kept. */
INLINE static bool culled(const KGL_Hemicube *h, const HemicubeFacet &f, double &distance)
{
    const double v[3] = {f.centroid[0] - h->eye[0], f.centroid[1] - h->eye[1],
                         f.centroid[2] - h->eye[2]};
    const double *n = h->frame + 6;
    const double ahead = n[0] * v[0] + n[1] * v[1] + n[2] * v[2];
    const double facing = v[0] * f.normal[0] + v[1] * f.normal[1] + v[2] * f.normal[2];
    const double sq = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    if (!(sq > 0.0) || !(ahead >= 0.0) || !(facing < 0.0) ||
        facing * facing <= PLANE_TOLERANCE * PLANE_TOLERANCE * sq)
        return true;
    distance = std::sqrt(sq);
    return false;
}

/* Sorts (key, facet) pairs of non-negative keys (no NaN), given in ascending facet
 * order, ascending by key and then facet, as std::sort with the pairs' order would.  A
 * stable radix sort in two passes of 12 bits on the top 24 bits of the keys'
 * single-precision forms (non-decreasing in the key) leaves pairs out of order only
 * within runs whose keys agree in those bits (about 5 significant digits), which an
 * insertion pass with the exact order then fixes. */
static void sort_pairs(std::vector<std::pair<double, int>> &v,
                       std::vector<std::pair<double, int>> &spare,
                       std::vector<uint32_t> &work_bits, std::vector<uint32_t> &work_spare_bits)
{
    const size_t n = v.size();
    if (n < 256) {
        std::sort(v.begin(), v.end());
        return;
    }
    const int DIGIT = 12, DIGITS = 1 << DIGIT;
    spare.resize(n);
    std::vector<uint32_t> &bits = work_bits, &spare_bits = work_spare_bits;
    bits.resize(n);
    spare_bits.resize(n);
    /* both passes' counts from one reading of the keys */
    std::vector<uint32_t> count(2 * (DIGITS + 1), 0);
    uint32_t *low = count.data(), *high = low + DIGITS + 1;
    for (size_t k = 0; k < n; k++) {
        const float f = (float)v[k].first;
        uint32_t b;
        std::memcpy(&b, &f, 4);
        b >>= 32 - 2 * DIGIT;
        bits[k] = b;
        low[(b & (DIGITS - 1)) + 1]++;
        high[(b >> DIGIT) + 1]++;
    }
    for (int d = 0; d < DIGITS; d++) {
        low[d + 1] += low[d];
        high[d + 1] += high[d];
    }
    for (size_t k = 0; k < n; k++) {
        const size_t to = low[bits[k] & (DIGITS - 1)]++;
        spare[to] = v[k];
        spare_bits[to] = bits[k];
    }
    for (size_t k = 0; k < n; k++)
        v[high[spare_bits[k] >> DIGIT]++] = spare[k];
    for (size_t k = 1; k < n; k++) {
        const std::pair<double, int> item = v[k];
        size_t at = k;
        while (at > 0 && item < v[at - 1]) {
            v[at] = v[at - 1];
            at--;
        }
        v[at] = item;
    }
}

void kgl_hemicube_sort_facets(KGL_Hemicube *h)
{
    std::vector<std::pair<double, int>> &visit = h->work->visit;
    visit.clear();
    for (size_t k = 0; k < h->work->facets.size(); k++) {
        HemicubeFacet &f = h->work->facets[k];
        const double key = distance_from_eye(h, f.centroid);
        kgl_facetobj_set_key((KGL_FacetObject *)f.object->record, key);
        visit.push_back(std::make_pair(std::isnan(key) ? HUGE_VAL : key, (int)k));
    }
    sort_pairs(visit, h->work->spare, h->work->bits, h->work->spare_bits);
}

int kgl_hemicube_compare_distance(const KGL_Object *a, const KGL_Object *b)
{
    const double ka = kgl_facetobj_key((const KGL_FacetObject *)a->record);
    const double kb = kgl_facetobj_key((const KGL_FacetObject *)b->record);
    return ka > kb ? 1 : (ka < kb ? -1 : 0);
}

int kgl_hemicube_culls(const KGL_Hemicube *h, const KGL_Object *facet)
{
    double distance;
    return culled(h, read_facet((KGL_Object *)facet), distance) ? 1 : 0;
}

/* ---- the ray test ------------------------------------------------------------------- */

/* A facet in the eye's frame: vertices, edge products c_i and t's numerator. */
struct FacetRays {
    double a[3][3];
    double c[3][3];
    double K;
};

/* The facet's vertices in the eye's frame. */
INLINE static void facet_vertices(const KGL_Hemicube *h, const HemicubeFacet &f, FacetRays &fr)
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
INLINE static void facet_edges(const KGL_Hemicube *h, FacetRays &fr)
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

static void facet_rays(const KGL_Hemicube *h, const HemicubeFacet &f, FacetRays &fr)
{
    facet_vertices(h, f, fr);
    facet_edges(h, fr);
}

/* c_i on one face's axes: column, row and depth components (exact sign changes). */
struct FaceRays {
    double cp[3], cq[3], cd[3];
};

INLINE static void face_rays(const FacetRays &fr, int face, FaceRays &out)
{
    const FaceAxes &fa = FACES[face];
    for (int i = 0; i < 3; i++) {
        out.cp[i] = fa.p_sign * fr.c[i][fa.p_axis];
        out.cq[i] = fa.q_sign * fr.c[i][fa.q_axis];
        out.cd[i] = fa.depth_sign * fr.c[i][fa.depth_axis] * fa.dist;
    }
}

/* The hit decision from the three column parts base_i = cp_i P + cd_i and row Q. */
static inline bool hits(const FaceRays &fr, const double base[3], double Q, double K)
{
    const double g0 = base[0] + fr.cq[0] * Q;
    const double g1 = base[1] + fr.cq[1] * Q;
    const double g2 = base[2] + fr.cq[2] * Q;
    const double G = (g0 + g1) + g2;
    const double edge = -EDGE_TOLERANCE * G;
    return G < 0.0 && g0 <= edge && g1 <= edge && g2 <= edge && K < MIN_T * G;
}

#if !defined(__SSE2__)
/* hits as 1 or 0, its conditions combined without branches. */
static inline int hit_bits(const FaceRays &fr, const double base[3], double Q, double K)
{
    const double g0 = base[0] + fr.cq[0] * Q;
    const double g1 = base[1] + fr.cq[1] * Q;
    const double g2 = base[2] + fr.cq[2] * Q;
    const double G = (g0 + g1) + g2;
    const double edge = -EDGE_TOLERANCE * G;
    return (int)(G < 0.0) & (int)(g0 <= edge) & (int)(g1 <= edge) & (int)(g2 <= edge) &
           (int)(K < MIN_T * G);
}
#endif

/* Decides count rows of one column of a bucket (cells and Q from the first): an empty
 * cell whose ray meets the facet takes the label.  Every row is decided, labelled or
 * not, and only an empty one takes the label: no branch per cell, where the cells
 * labelled before and the facet's edges would make branches mispredict a few times a
 * column.  Two rows at a time where the processor has SSE2 (every x86-64), with the
 * operations of hit_bits in the same order; an odd count reads one row coordinate and
 * one cell past the last (both arrays hold ROW_PADDING more) and leaves that cell as it
 * was.  Counts the tests (the empty rows) and returns 1 when a cell took the label. */
static inline int decide_rows(int *cells, const double *Q, int count, const FaceRays &fr,
                              const double base[3], double K, int label, long &tests)
{
#if defined(__SSE2__)
    const __m128d b0 = _mm_set1_pd(base[0]), b1 = _mm_set1_pd(base[1]);
    const __m128d b2 = _mm_set1_pd(base[2]);
    const __m128d q0 = _mm_set1_pd(fr.cq[0]), q1 = _mm_set1_pd(fr.cq[1]);
    const __m128d q2 = _mm_set1_pd(fr.cq[2]);
    const __m128d tolerance = _mm_set1_pd(-EDGE_TOLERANCE), min_t = _mm_set1_pd(MIN_T);
    const __m128d k = _mm_set1_pd(K), zero = _mm_setzero_pd();
    const __m128i labels = _mm_set1_epi32(label), none = _mm_setzero_si128();
    const __m128i end = _mm_set1_epi32(count), two = _mm_set1_epi32(2);
    /* lanes 0 and 1 are the pair's rows; 2 and 3 lie beyond the end */
    __m128i at = _mm_setr_epi32(0, 1, INT_MAX, INT_MAX);
    __m128i empties = none, taken = none;
    for (int n = 0; n < count; n += 2) {
        const __m128d q = _mm_loadu_pd(Q + n);
        const __m128d g0 = _mm_add_pd(b0, _mm_mul_pd(q0, q));
        const __m128d g1 = _mm_add_pd(b1, _mm_mul_pd(q1, q));
        const __m128d g2 = _mm_add_pd(b2, _mm_mul_pd(q2, q));
        const __m128d G = _mm_add_pd(_mm_add_pd(g0, g1), g2);
        const __m128d edge = _mm_mul_pd(tolerance, G);
        __m128d hit = _mm_and_pd(_mm_cmplt_pd(G, zero), _mm_cmple_pd(g0, edge));
        hit = _mm_and_pd(hit, _mm_and_pd(_mm_cmple_pd(g1, edge), _mm_cmple_pd(g2, edge)));
        hit = _mm_and_pd(hit, _mm_cmplt_pd(k, _mm_mul_pd(min_t, G)));
        const __m128i hits = _mm_shuffle_epi32(_mm_castpd_si128(hit), _MM_SHUFFLE(3, 3, 2, 0));
        const __m128i held = _mm_loadl_epi64((const __m128i *)(cells + n));
        const __m128i empty = _mm_and_si128(_mm_cmpeq_epi32(held, none), _mm_cmplt_epi32(at, end));
        const __m128i take = _mm_and_si128(empty, hits);
        _mm_storel_epi64((__m128i *)(cells + n),
                         _mm_or_si128(_mm_and_si128(take, labels), _mm_andnot_si128(take, held)));
        empties = _mm_sub_epi32(empties, empty);
        taken = _mm_or_si128(taken, take);
        at = _mm_add_epi32(at, two);
    }
    tests += _mm_cvtsi128_si32(empties) + _mm_cvtsi128_si32(_mm_srli_si128(empties, 4));
    return _mm_movemask_epi8(taken) != 0;
#else
    int labelled = 0;
    for (int n = 0; n < count; n++) {
        const int held = cells[n], empty = held == 0;
        const int take = empty & hit_bits(fr, base, Q[n], K);
        cells[n] = take ? label : held;
        tests += empty;
        labelled |= take;
    }
    return labelled;
#endif
}

#if defined(KGL_HEMICUBE_AVX2)
/* decide_rows four rows at a time with AVX2 (no FMA: the same roundings); may read and
 * rewrite up to seven rows past the last. */
__attribute__((target("avx2"))) static inline int
decide_rows_wide(int *cells, const double *Q, int count, const FaceRays &fr, const double base[3],
                 double K, int label, long &tests)
{
    const __m256d b0 = _mm256_set1_pd(base[0]), b1 = _mm256_set1_pd(base[1]);
    const __m256d b2 = _mm256_set1_pd(base[2]);
    const __m256d q0 = _mm256_set1_pd(fr.cq[0]), q1 = _mm256_set1_pd(fr.cq[1]);
    const __m256d q2 = _mm256_set1_pd(fr.cq[2]);
    const __m256d tolerance = _mm256_set1_pd(-EDGE_TOLERANCE), min_t = _mm256_set1_pd(MIN_T);
    const __m256d k = _mm256_set1_pd(K), zero = _mm256_setzero_pd();
    const __m256i low_halves = _mm256_setr_epi32(0, 2, 4, 6, 0, 0, 0, 0);
    const __m128i labels = _mm_set1_epi32(label), none = _mm_setzero_si128();
    const __m128i end = _mm_set1_epi32(count), four = _mm_set1_epi32(4);
    __m128i at = _mm_setr_epi32(0, 1, 2, 3);
    __m128i empties = none, taken = none;
    /* Eight rows a pass: a bucket's column segment mostly takes one pass, so the loop's
     * exit is rarely mispredicted. */
    for (int n = 0; n < count; n += 8) {
        for (int half = 0; half < 8; half += 4) {
            const __m256d q = _mm256_loadu_pd(Q + n + half);
            const __m256d g0 = _mm256_add_pd(b0, _mm256_mul_pd(q0, q));
            const __m256d g1 = _mm256_add_pd(b1, _mm256_mul_pd(q1, q));
            const __m256d g2 = _mm256_add_pd(b2, _mm256_mul_pd(q2, q));
            const __m256d G = _mm256_add_pd(_mm256_add_pd(g0, g1), g2);
            const __m256d edge = _mm256_mul_pd(tolerance, G);
            __m256d hit = _mm256_and_pd(_mm256_cmp_pd(G, zero, _CMP_LT_OS),
                                        _mm256_cmp_pd(g0, edge, _CMP_LE_OS));
            hit = _mm256_and_pd(hit, _mm256_and_pd(_mm256_cmp_pd(g1, edge, _CMP_LE_OS),
                                                   _mm256_cmp_pd(g2, edge, _CMP_LE_OS)));
            hit = _mm256_and_pd(hit, _mm256_cmp_pd(k, _mm256_mul_pd(min_t, G), _CMP_LT_OS));
            const __m128i hits = _mm256_castsi256_si128(
                _mm256_permutevar8x32_epi32(_mm256_castpd_si256(hit), low_halves));
            int *row = cells + n + half;
            const __m128i held = _mm_loadu_si128((const __m128i *)row);
            const __m128i empty =
                _mm_and_si128(_mm_cmpeq_epi32(held, none), _mm_cmplt_epi32(at, end));
            const __m128i take = _mm_and_si128(empty, hits);
            _mm_storeu_si128((__m128i *)row, _mm_blendv_epi8(held, labels, take));
            empties = _mm_sub_epi32(empties, empty);
            taken = _mm_or_si128(taken, take);
            at = _mm_add_epi32(at, four);
        }
    }
    empties = _mm_add_epi32(empties, _mm_srli_si128(empties, 8));
    tests += _mm_cvtsi128_si32(empties) + _mm_cvtsi128_si32(_mm_srli_si128(empties, 4));
    return !_mm_testz_si128(taken, taken);
}

#define KGL_HEMICUBE_AVX512 "avx2,avx512f,avx512vl"

/* decide_rows eight rows at a time with AVX-512 (no FMA: the same roundings): the
 * conditions combined as masks restricted to the rows given, and only the cells that
 * take the label stored; reads nothing past the last row. */
__attribute__((target(KGL_HEMICUBE_AVX512))) static inline int
decide_rows_x8(int *cells, const double *Q, int count, const FaceRays &fr, const double base[3],
               double K, int label, long &tests)
{
    const __m512d b0 = _mm512_set1_pd(base[0]), b1 = _mm512_set1_pd(base[1]);
    const __m512d b2 = _mm512_set1_pd(base[2]);
    const __m512d q0 = _mm512_set1_pd(fr.cq[0]), q1 = _mm512_set1_pd(fr.cq[1]);
    const __m512d q2 = _mm512_set1_pd(fr.cq[2]);
    const __m512d tolerance = _mm512_set1_pd(-EDGE_TOLERANCE), min_t = _mm512_set1_pd(MIN_T);
    const __m512d k = _mm512_set1_pd(K), zero = _mm512_setzero_pd();
    const __m256i labels = _mm256_set1_epi32(label), none = _mm256_setzero_si256();
    unsigned empties = 0, taken = 0;
    for (int n = 0; n < count; n += 8) {
        const __mmask8 rows =
            count - n >= 8 ? (__mmask8)0xFF : (__mmask8)((1u << (count - n)) - 1);
        const __m512d q = _mm512_maskz_loadu_pd(rows, Q + n);
        const __m512d g0 = _mm512_add_pd(b0, _mm512_mul_pd(q0, q));
        const __m512d g1 = _mm512_add_pd(b1, _mm512_mul_pd(q1, q));
        const __m512d g2 = _mm512_add_pd(b2, _mm512_mul_pd(q2, q));
        const __m512d G = _mm512_add_pd(_mm512_add_pd(g0, g1), g2);
        const __m512d edge = _mm512_mul_pd(tolerance, G);
        /* the conditions compared apart and combined after: not a chain of five */
        const __mmask8 front = _mm512_cmp_pd_mask(G, zero, _CMP_LT_OS);
        const __mmask8 in0 = _mm512_cmp_pd_mask(g0, edge, _CMP_LE_OS);
        const __mmask8 in1 = _mm512_cmp_pd_mask(g1, edge, _CMP_LE_OS);
        const __mmask8 in2 = _mm512_cmp_pd_mask(g2, edge, _CMP_LE_OS);
        const __mmask8 far = _mm512_cmp_pd_mask(k, _mm512_mul_pd(min_t, G), _CMP_LT_OS);
        const __mmask8 hit = (__mmask8)((front & in0) & (in1 & in2) & (far & rows));
        const __m256i held = _mm256_maskz_loadu_epi32(rows, cells + n);
        const __mmask8 empty = _mm256_mask_cmpeq_epi32_mask(rows, held, none);
        const __mmask8 take = empty & hit;
        _mm256_mask_storeu_epi32(cells + n, take, labels);
        empties += (unsigned)__builtin_popcount(empty);
        taken |= take;
    }
    tests += empties;
    return taken != 0;
}
#else
static inline int decide_rows_wide(int *cells, const double *Q, int count, const FaceRays &fr,
                                   const double base[3], double K, int label, long &tests)
{
    return decide_rows(cells, Q, count, fr, base, K, label, tests);
}
#endif

static inline void column_base(const FaceRays &fr, double P, double base[3])
{
    for (int i = 0; i < 3; i++)
        base[i] = fr.cp[i] * P + fr.cd[i];
}

int kgl_hemicube_ray_hits(const KGL_Hemicube *h, const KGL_Object *facet, int cell)
{
    const HemicubeFacet f = read_facet((KGL_Object *)facet);
    FacetRays fr;
    facet_rays(h, f, fr);
    int face, column, row;
    cell_place(h, cell, face, column, row);
    FaceRays fc;
    face_rays(fr, face, fc);
    double base[3];
    column_base(fc, column_coords(h, face)[column], base);
    return hits(fc, base, row_coords(h, face)[row], fr.K) ? 1 : 0;
}

/* ---- projection bounds -------------------------------------------------------------- */

/* Bound of the facet's central projection onto a face plane, in the face's (P, Q), over
 * the part of the facet on the face's side of the eye; false when there is none. */
INLINE static bool projection_bound(const FacetRays &fr, int face, double lo[2], double hi[2])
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
INLINE static bool index_range(double lo, double hi, double origin, double step, int count,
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
INLINE static bool face_cells(const KGL_Hemicube *h, const FacetRays &fr, int face,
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

/* ---- rendering ---------------------------------------------------------------------- */

/* The row slopes of the hit decision's linear conditions A + B Q <= 0 over one face
 * (g_i + tol G for each edge, G itself, MIN_T G - K): they do not change from column
 * to column, so their reciprocals are taken once. */
struct RowSlopes {
    double B[5], inverse[5];
};

static void row_slopes(const FaceRays &fr, RowSlopes &rs)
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
INLINE static bool row_span(const RowSlopes &rs, const double base[3], double K,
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

/* The row decider of a build: two (SSE2), four (AVX2) or eight (AVX-512) rows a step. */
template <int LANES>
__attribute__((always_inline)) static inline int
decide_segment(int *cells, const double *Q, int count, const FaceRays &fr, const double base[3],
               double K, int label, long &tests)
{
#if defined(KGL_HEMICUBE_AVX2)
    if (LANES == 8)
        return decide_rows_x8(cells, Q, count, fr, base, K, label, tests);
#endif
    if (LANES == 4)
        return decide_rows_wide(cells, Q, count, fr, base, K, label, tests);
    return decide_rows(cells, Q, count, fr, base, K, label, tests);
}

/* Labels the empty cells of one face range that the facet's rays meet (c = r / b).  A
 * face's cell index splits into a column part and a row part (see bucket_base), and so
 * does its block's index; both are stepped here, not divided out per column or bucket. */
template <int LANES>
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
                (char)decide_segment<LANES>(cells + first, Q + first, last - first + 1, fc, base,
                                            fr.K, label, tests);
        }
    }
    h->ray_tests += tests;
}

int kgl_hemicube_wide_rows_supported()
{
#if defined(KGL_HEMICUBE_AVX2)
    static const int level = __builtin_cpu_supports("avx512f") &&
                                     __builtin_cpu_supports("avx512vl") &&
                                     __builtin_cpu_supports("avx2")
                                 ? 2
                                 : (__builtin_cpu_supports("avx2") ? 1 : 0);
    return level;
#else
    return 0;
#endif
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

INLINE static void project_top(const FacetRays &fr, VertexProjections &vp)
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

INLINE static void project_sides(const FacetRays &fr, VertexProjections &vp)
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
INLINE static bool index_ranges(const double lo[2], const double hi[2], double origin_q,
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
INLINE static bool top_only(const KGL_Hemicube *h, const FacetRays &fr,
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
INLINE static bool face_cells_projected(const KGL_Hemicube *h, const FacetRays &fr,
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

INLINE static void prepare(const KGL_Hemicube *h, const HemicubeFacet &f, Prepared &p)
{
    facet_vertices(h, f, p.fr);
    project_top(p.fr, p.vp);
    p.top = top_only(h, p.fr, p.vp, p.range);
    facet_edges(h, p.fr);
    p.label = f.id + 1;
}

/* Rendering with or without the meter, rows decided LANES at a time (see render). */
template <int LANES>
__attribute__((always_inline)) static inline void render_with(KGL_Hemicube *h, bool meter)
{
    KGL_HemicubeWork *w = h->work;
    const int total = (int)w->facets.size(), c = h->resolution / h->buckets;
    if (meter)
        kgl_progress_start(total);
    /* every facet written, the kept ones counted: no branch on the cull */
    w->visit.resize(total);
    int kept = 0;
    for (int k = 0; k < total; k++) {
        double key = 0.0;
        const bool skip = culled(h, w->facets[k], key);
        w->visit[kept] = std::make_pair(key, k);
        kept += !skip;
    }
    w->visit.resize(kept);
    sort_pairs(w->visit, w->spare, w->bits, w->spare_bits);
    /* The meter sees positions 1 .. total once each, culled facets' positions last:
     * its ticks depend only on that sequence. */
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
            render_face_rows<LANES>(h, p.fr, 0, p.range, c, p.label);
            continue;
        }
        project_sides(p.fr, p.vp);
        int range[4];
        for (int face = 0; face < KGL_HEMICUBE_FACES; face++)
            if (face_cells_projected(h, p.fr, p.vp, face, range))
                render_face_rows<LANES>(h, p.fr, face, range, c, p.label);
    }
    if (!meter)
        return;
    while (position < total)
        kgl_progress_update(++position);
    kgl_progress_finish();
}

static void render_narrow(KGL_Hemicube *h, bool meter) { render_with<2>(h, meter); }

#if defined(KGL_HEMICUBE_AVX2)
/* The whole rendering compiled for AVX2 (without FMA, so every operation rounds as in
 * the narrow one): rows four at a time, the rest in the shorter VEX encoding. */
__attribute__((target("avx2"))) static void render_wide(KGL_Hemicube *h, bool meter)
{
    render_with<4>(h, meter);
}

/* The same for AVX-512 (without FMA): rows eight at a time under masks. */
__attribute__((target(KGL_HEMICUBE_AVX512))) static void render_x8(KGL_Hemicube *h, bool meter)
{
    render_with<8>(h, meter);
}
#endif

static void render(KGL_Hemicube *h, bool meter)
{
#if defined(KGL_HEMICUBE_AVX2)
    /* never a build the processor lacks, whatever the record says */
    const int level = std::min(h->wide_rows, kgl_hemicube_wide_rows_supported());
    if (level >= 2) {
        render_x8(h, meter);
        return;
    }
    if (level == 1) {
        render_wide(h, meter);
        return;
    }
#endif
    render_narrow(h, meter);
}

void kgl_hemicube_render(KGL_Hemicube *h) { render(h, true); }

void kgl_hemicube_render_silent(KGL_Hemicube *h) { render(h, false); }

/* Adds the labels of the blocks that may hold one, cell by cell in accumulation order. */
void kgl_hemicube_accumulate(const KGL_Hemicube *h, double *sums)
{
    const int *label = h->label;
    const double *factor = h->factor;
    const int cc = (h->resolution / h->buckets) * (h->resolution / h->buckets);
    const std::vector<char> &dirty = h->work->dirty;
    for (size_t block = 0; block < dirty.size(); block++) {
        if (!dirty[block])
            continue;
        const long end = (long)(block + 1) * cc;
        for (long cell = (long)block * cc; cell < end; cell++)
            if (label[cell] > 0)
                sums[label[cell] - 1] += factor[cell];
    }
}

/* One block's cells added with the same additions in the same order as cell by cell:
 * a run of one label (a facet's cells down a column of the block) is summed in a
 * register and stored once.  found gets every label (less one) whose entry was 0 when
 * its run began (room for count); returns how many. */
static int accumulate_block(const int *label, const double *factor, int count, double *sums,
                            int *found)
{
    int n = 0, k = 0;
    while (k < count) {
        const int L = label[k];
        if (L <= 0) {
            k++;
            continue;
        }
        double s = sums[L - 1];
        found[n] = L - 1;
        n += s == 0.0;
        s += factor[k++];
        for (; k < count && label[k] == L; k++)
            s += factor[k];
        sums[L - 1] = s;
    }
    return n;
}

#if defined(KGL_HEMICUBE_AVX2)
/* Adds the four factors from f on of which the first `take` belong to the run to s, in
 * order; the others add -0.0, which leaves every sum as it is. */
__attribute__((target("avx2"))) static inline double add_four(double s, const double *f, int take)
{
    const __m256i lanes = _mm256_setr_epi64x(0, 1, 2, 3);
    const __m256d in = _mm256_castsi256_pd(_mm256_cmpgt_epi64(_mm256_set1_epi64x(take), lanes));
    const __m256d v = _mm256_blendv_pd(_mm256_set1_pd(-0.0), _mm256_loadu_pd(f), in);
    const __m128d low = _mm256_castpd256_pd128(v), high = _mm256_extractf128_pd(v, 1);
    s += _mm_cvtsd_f64(low);
    s += _mm_cvtsd_f64(_mm_unpackhi_pd(low, low));
    s += _mm_cvtsd_f64(high);
    s += _mm_cvtsd_f64(_mm_unpackhi_pd(high, high));
    return s;
}

/* accumulate_block with AVX2 and the same additions in the same order.  The block's
 * run starts are found first, eight label comparisons at a time, into a bit set; the
 * runs are then taken from it, so that finding where one run ends never waits on the
 * last (the scalar loop's exit mispredicts at nearly every run's end).  A run's
 * factors are added four at a time, the lanes past it adding -0.0: two passes for
 * every run (nineteen in twenty are no longer), more only past eight.  starts has room
 * for count / 64 + 1 words.  Reads up to seven labels and factors past the block (the
 * arrays hold ROW_PADDING more). */
__attribute__((target("avx2"))) static int accumulate_block_wide(const int *label,
                                                                 const double *factor, int count,
                                                                 double *sums, int *found,
                                                                 uint64_t *starts)
{
    const int last_word = count >> 6;
    for (int w = 0; w <= last_word; w++)
        starts[w] = 0;
    /* bit i: label i differs from label i - 1 (lane 0 of the first eight is compared with
     * itself and set below) */
    const __m256i back = _mm256_setr_epi32(0, 0, 1, 2, 3, 4, 5, 6);
    for (int i = 0; i < count; i += 8) {
        const __m256i cur = _mm256_loadu_si256((const __m256i *)(label + i));
        const __m256i prev = i == 0 ? _mm256_permutevar8x32_epi32(cur, back)
                                    : _mm256_loadu_si256((const __m256i *)(label + i - 1));
        const unsigned same =
            (unsigned)_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(cur, prev)));
        starts[i >> 6] |= (uint64_t)(~same & 0xFFu) << (i & 63);
    }
    /* the first cell starts a run; count ends the last one; nothing past it */
    starts[0] |= 1;
    starts[last_word] &= (UINT64_C(1) << (count & 63)) - 1;
    starts[last_word] |= UINT64_C(1) << (count & 63);
    int n = 0, k = 0, w = 0;
    uint64_t bits = starts[0] & ~UINT64_C(1);
    while (k < count) {
        while (bits == 0)
            bits = starts[++w];
        const int next = w * 64 + __builtin_ctzll(bits);
        bits &= bits - 1;
        const int L = label[k];
        if (L > 0) {
            double s = sums[L - 1];
            found[n] = L - 1;
            n += s == 0.0;
            s = add_four(s, factor + k, next - k);
            s = add_four(s, factor + k + 4, next - k - 4);
            for (int at = k + 8; at < next; at += 4)
                s = add_four(s, factor + at, next - at);
            sums[L - 1] = s;
        }
        k = next;
    }
    return n;
}
#endif

/* The blocks that may hold a label, each accumulated, cleared and marked clean; WIDE
 * accumulates with AVX2. */
template <bool WIDE>
__attribute__((always_inline)) static inline void
accumulate_touched_with(KGL_Hemicube *h, double *sums, std::vector<int> &touched)
{
    int *label = h->label;
    const int cc = (h->resolution / h->buckets) * (h->resolution / h->buckets);
    std::vector<char> &dirty = h->work->dirty;
    /* a block's finds, before they are appended (no room cleared in touched per block) */
    std::vector<int> &scratch = h->work->found;
    if (scratch.size() < (size_t)cc)
        scratch.resize(cc);
    int *found = scratch.data();
    std::vector<uint64_t> &start_bits = h->work->starts;
    if (start_bits.size() < (size_t)(cc / 64 + 1))
        start_bits.resize(cc / 64 + 1);
    uint64_t *starts = start_bits.data();
    for (size_t block = 0; block < dirty.size(); block++) {
        if (!dirty[block])
            continue;
        const long first = (long)block * cc;
#if defined(KGL_HEMICUBE_AVX2)
        const int n = WIDE ? accumulate_block_wide(label + first, h->factor + first, cc, sums,
                                                   found, starts)
                           : accumulate_block(label + first, h->factor + first, cc, sums, found);
#else
        const int n = accumulate_block(label + first, h->factor + first, cc, sums, found);
#endif
        touched.insert(touched.end(), found, found + n);
        std::fill(label + first, label + first + cc, 0);
        dirty[block] = 0;
    }
    h->work->clear = true;
}

#if defined(KGL_HEMICUBE_AVX2)
__attribute__((target("avx2"))) static void
accumulate_touched_wide(KGL_Hemicube *h, double *sums, std::vector<int> &touched)
{
    accumulate_touched_with<true>(h, sums, touched);
}
#endif

void kgl_hemicube_accumulate_touched(KGL_Hemicube *h, double *sums, std::vector<int> &touched)
{
#if defined(KGL_HEMICUBE_AVX2)
    if (std::min(h->wide_rows, kgl_hemicube_wide_rows_supported()) >= 1) {
        accumulate_touched_wide(h, sums, touched);
        return;
    }
#endif
    accumulate_touched_with<false>(h, sums, touched);
}

/* ---- buckets ------------------------------------------------------------------------ */

void kgl_hemicube_project_side(const KGL_Hemicube *h, const KGL_Object *facet, int face,
                               int bucket[3])
{
    const HemicubeFacet f = read_facet((KGL_Object *)facet);
    FacetRays fr;
    facet_rays(h, f, fr);
    const int b = h->buckets, rows = face == 0 ? b : b / 2;
    const FaceAxes &fa = FACES[face];
    const double half = face == 0 ? 10.0 : 0.0; /* the row coordinate runs -half .. top */
    const double top = face == 0 ? 10.0 : 5.0;
    const double slack = 1e-9 * 20.0;
    for (int i = 0; i < 3; i++) {
        bucket[i] = -1;
        const double D = fa.depth_sign * fr.a[i][fa.depth_axis];
        if (!(D > 0.0))
            continue;
        const double P = fa.dist * fa.p_sign * fr.a[i][fa.p_axis] / D;
        const double Q = fa.dist * fa.q_sign * fr.a[i][fa.q_axis] / D;
        if (P < -10.0 - slack || P > 10.0 + slack || Q < -half - slack || Q > top + slack)
            continue;
        /* Direct index with clamping: a point on a bucket edge or the face's border
         * gets a bucket, never none. */
        int bi = (int)std::floor((P + 10.0) / (20.0 / b));
        int bj = (int)std::floor((Q + half) / ((top + half) / rows));
        bi = std::max(0, std::min(b - 1, bi));
        bj = std::max(0, std::min(rows - 1, bj));
        bucket[i] = bi * rows + bj;
    }
}

void kgl_hemicube_project_top(const KGL_Hemicube *h, const KGL_Object *facet, int bucket[3])
{
    kgl_hemicube_project_side(h, facet, 0, bucket);
}

void kgl_hemicube_select_buckets(const KGL_Hemicube *h, const KGL_Object *facet,
                                 int count[KGL_HEMICUBE_FACES], int *list[KGL_HEMICUBE_FACES])
{
    for (int face = 0; face < KGL_HEMICUBE_FACES; face++)
        count[face] = 0;
    const HemicubeFacet f = read_facet((KGL_Object *)facet);
    double distance;
    if (culled(h, f, distance))
        return;
    FacetRays fr;
    facet_rays(h, f, fr);
    const int r = h->resolution, b = h->buckets, c = r / b;
    for (int face = 0; face < KGL_HEMICUBE_FACES; face++) {
        int range[4];
        if (!face_cells(h, fr, face, range))
            continue;
        const int rows = face == 0 ? b : b / 2;
        for (int i = range[0] / c; i <= range[1] / c; i++)
            for (int j = range[2] / c; j <= range[3] / c; j++)
                list[face][count[face]++] = i * rows + j;
    }
}
