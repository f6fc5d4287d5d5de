/*
 * kgl_hemicube.cpp -- hemicube construction, placement, the visiting order of the facets,
 * the ray test of one cell, accumulation and bucket selection; rendering's row decisions
 * live in one file per instruction set (kgl_hemicube_rows_*.cpp) around the steps of
 * kgl_hemicube_render.h, and the ray geometry all of them share in kgl_hemicube_rays.h.
 * Rendering runs the build the record's wide_rows asks for, never one the processor
 * lacks.  Accumulation adds each label's factors in cell order whatever the build; with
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

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#endif

#include "kgl_alloc.h"
#include "kgl_hemicube_rays.h"
#include "kgl_hemicube_render.h"
#include "kgl_memory_fit.h"
#include "kgl_object.h"
#include "kgl_progress.h"
#include "kgl_surface.h"

static const double PI = 3.141592653589793;
static const double PLANE_TOLERANCE = 1e-9; /* |cos| of a plane seen edge-on from the eye */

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

/* The heap's header and a page of rounding for each array the C library maps apart. */
static const long long HEAP_SLACK = 4096 + 32;

/* Counts of the radix sort's two passes: 2 (2^12 + 1) (sort_pairs). */
static const int SORT_DIGIT = 12;
static const size_t SORT_COUNTS = 2 * ((1u << SORT_DIGIT) + 1);

long long kgl_hemicube_mapped_bytes(int resolution, int buckets, long long facets)
{
    if (resolution <= 0)
        return -1;
    if (resolution > KGL_HEMICUBE_MAX_RESOLUTION || buckets <= 0 || resolution % buckets != 0)
        return LLONG_MAX;
    const long long r = resolution, F = facets > 0 ? facets : 0;
    const long long cells = 3 * r * r, side = r / buckets, block = side * side;
    const long long arrays[] = {
        (long long)sizeof(KGL_Hemicube), (long long)sizeof(KGL_HemicubeWork),
        (r + ROW_PADDING) * (long long)sizeof(double), r * (long long)sizeof(double),
        (r / 2 + ROW_PADDING) * (long long)sizeof(double), cells / block /* dirty */,
        F * (long long)sizeof(HemicubeFacet), F * (long long)sizeof(std::pair<double, int>),
        F * (long long)sizeof(std::pair<double, int>), F * (long long)sizeof(uint32_t),
        F * (long long)sizeof(uint32_t), (long long)SORT_COUNTS * (long long)sizeof(uint32_t),
        block * (long long)sizeof(int), (block / 64 + 1) * (long long)sizeof(uint64_t)};
    long long bytes = kgl_alloc_mapped_bytes((cells + ROW_PADDING) *
                                             (long long)(sizeof(double) + sizeof(int)));
    for (long long a : arrays)
        bytes += a + HEAP_SLACK;
    return bytes;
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

bool kgl_hemicube_reserve_work(KGL_Hemicube *h)
{
    KGL_HemicubeWork *w = h->work;
    const size_t F = w->facets.size();
    const size_t block = (size_t)(h->resolution / h->buckets) * (h->resolution / h->buckets);
    try {
        w->visit.reserve(F);
        w->spare.reserve(F);
        w->bits.reserve(F);
        w->spare_bits.reserve(F);
        w->counts.reserve(SORT_COUNTS);
        if (w->found.size() < block)
            w->found.resize(block);
        if (w->starts.size() < block / 64 + 1)
            w->starts.resize(block / 64 + 1);
    } catch (const std::bad_alloc &) {
        return false;
    }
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
KGL_HEMICUBE_INLINE static bool
culled(const KGL_Hemicube *h, const HemicubeFacet &f, double &distance)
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
static void sort_pairs(std::vector<std::pair<double, int>> &v, KGL_HemicubeWork *w)
{
    const size_t n = v.size();
    if (n < 256) {
        std::sort(v.begin(), v.end());
        return;
    }
    const int DIGIT = SORT_DIGIT, DIGITS = 1 << DIGIT;
    std::vector<std::pair<double, int>> &spare = w->spare;
    spare.resize(n);
    std::vector<uint32_t> &bits = w->bits, &spare_bits = w->spare_bits;
    bits.resize(n);
    spare_bits.resize(n);
    /* both passes' counts from one reading of the keys, in the work record's room */
    std::vector<uint32_t> &count = w->counts;
    count.assign(SORT_COUNTS, 0);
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
    sort_pairs(visit, h->work);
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

/* ---- the ray test of one cell ------------------------------------------------------ */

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

/* ---- rendering ---------------------------------------------------------------------- */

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

/* Rendering with or without the meter: the kept facets nearest first, then the build
 * the record asks for. */
static void render(KGL_Hemicube *h, bool meter)
{
    KGL_HemicubeWork *w = h->work;
    const int total = (int)w->facets.size();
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
    sort_pairs(w->visit, w);
#if defined(KGL_HEMICUBE_AVX2)
    /* never a build the processor lacks, whatever the record says */
    const int level = std::min(h->wide_rows, kgl_hemicube_wide_rows_supported());
    if (level >= 2)
        kgl_hemicube_render_avx512(h, meter);
    else if (level == 1)
        kgl_hemicube_render_avx2(h, meter);
    else
        kgl_hemicube_render_sse2(h, meter);
#else
    kgl_hemicube_render_sse2(h, meter);
#endif
    if (!meter)
        return;
    /* The meter sees positions 1 .. total once each, culled facets' positions last:
     * its ticks depend only on that sequence. */
    for (int position = kept; position < total;)
        kgl_progress_update(++position);
    kgl_progress_finish();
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
