/*
 * ostrel_hemicube_raycast.cpp -- placement, classification, drawing and accumulation of
 * the viewer's hemicube grid.  Drawing tests only the cells inside the bounds of a
 * facet's projection onto each face (with a margin for the geometry tolerances); every
 * cell outside those bounds fails the hit test anyway, so the result is that of testing
 * every cell of every face.
 */
#include "ostrel_hemicube_raycast.h"

#include <cmath>

#include "kgl_geometry.h"
#include "kgl_transform.h"

static const double HALF_PI = 1.5707963267948966;

/* Point-in-triangle accepts points within this distance of a vertex (its distance-
 * product test is 1e-10). */
static const double HIT_SLACK = 1e-5;

/* Mean of the facets' unit normals and mean of their centroids. */
static void patch_means(const KGL_FacetGroup &group, KGL_Point &normal, KGL_Point &centroid)
{
    normal = KGL_Point();
    centroid = KGL_Point();
    if (group.count <= 0)
        return;
    for (int f = 0; f < group.count; f++) {
        const KGL_Facet &facet = group.facets[f];
        normal = kgl_point_add(normal, facet.has_normal ? facet.normal : kgl_facet_normal(facet));
        centroid = kgl_point_add(centroid, kgl_facet_centroid(facet));
    }
    normal = kgl_point_scale(1.0 / group.count, normal);
    centroid = kgl_point_scale(1.0 / group.count, centroid);
}

void kgl_hemicube_grid_place(KGL_HemicubeGrid &g, const KGL_FacetGroup &receiver)
{
    KGL_Point normal, centroid;
    patch_means(receiver, normal, centroid);
    kgl_vector_resize(g.eye, 3);
    g.eye[0] = centroid.x;
    g.eye[1] = centroid.y;
    g.eye[2] = centroid.z;
    KGL_Vector n(3);
    n[0] = normal.x;
    n[1] = normal.y;
    n[2] = normal.z;
    g.frame = kgl_frame_of_normal(n);
}

namespace {

/* Test plane (as a triangle) and window of each face for the classification. */
struct FaceWindow {
    int bit;
    KGL_Point plane[3];
    double lo[3]; /* x, y, z lower bounds */
    double hi[3];
};

} // namespace

static const double OPEN = 1e300; /* no bound */

static const FaceWindow WINDOWS[KGL_HEMICUBE_FACES] = {
    {KGL_HEMICUBE_BIT_TOP, {{0, 0, 0.5}, {1, 0, 0.5}, {0, 1, 0.5}}, {-1, -1, -OPEN}, {1, 1, OPEN}},
    {KGL_HEMICUBE_BIT_YMINUS, {{0, -1, 0}, {1, -1, 0}, {0, -1, 0.5}}, {-1, -OPEN, 0}, {1, OPEN, 1}},
    {KGL_HEMICUBE_BIT_YPLUS, {{0, 1, 0}, {1, 1, 0}, {0, 1, 0.5}}, {-1, -OPEN, 0}, {1, OPEN, 1}},
    {KGL_HEMICUBE_BIT_XMINUS, {{-1, 0, 0}, {-1, 1, 0}, {-1, 0, 0.5}}, {-OPEN, -1, 0}, {OPEN, 1, 1}},
    {KGL_HEMICUBE_BIT_XPLUS, {{1, 0, 0}, {1, 1, 0}, {1, 0, 0.5}}, {-OPEN, -1, 0}, {OPEN, 1, 1}},
};

/* The fixed coordinate of the face's plane is not bounded by the window: the
 * intersection lies on the plane up to rounding. */
static bool vertex_passes(const FaceWindow &w, const KGL_Point &vertex)
{
    const KGL_Point origin;
    KGL_Point at;
    double t = 0.0;
    if (!kgl_line_triangle_plane_intersection(origin, vertex, w.plane, at, t) || !(t > 0.0))
        return false;
    const double c[3] = {at.x, at.y, at.z};
    for (int d = 0; d < 3; d++)
        if (!(c[d] >= w.lo[d] && c[d] <= w.hi[d]))
            return false;
    return true;
}

int kgl_hemicube_grid_classify_triangle(const KGL_Point triangle[3])
{
    int bits = 0;
    for (int f = 0; f < KGL_HEMICUBE_FACES; f++)
        for (int v = 0; v < 3; v++)
            if (vertex_passes(WINDOWS[f], triangle[v])) {
                bits |= WINDOWS[f].bit;
                break;
            }
    return bits;
}

/* A face's view of a local point: a and b along the face's cell axes (i, then j or k),
 * w the depth towards the face, so that the face's sample points are (a/w, b/w) at
 * w = 1. */
static void face_axes(int face, const KGL_Point &p, double &a, double &b, double &w)
{
    switch (face) {
    case 0: a = p.x; b = p.y; w = p.z; break;
    case 1: a = p.x; b = p.z; w = -p.y; break;
    case 2: a = p.x; b = p.z; w = p.y; break;
    case 3: a = p.y; b = p.z; w = -p.x; break;
    default: a = p.y; b = p.z; w = p.x; break;
    }
}

/* Cell index range [lo, hi] for coordinates [cmin, cmax] on an axis whose cell c has
 * coordinate (c - offset) / h, widened by margin; clamped to [0, last]. */
static void index_range(double cmin, double cmax, double margin, int offset, int h, int last,
                        int &lo, int &hi)
{
    double a = (cmin - margin) * h + offset - 2.0;
    double b = (cmax + margin) * h + offset + 2.0;
    a = a < -1.0 ? -1.0 : (a > last + 1.0 ? last + 1.0 : a);
    b = b < -1.0 ? -1.0 : (b > last + 1.0 ? last + 1.0 : b);
    lo = (int)std::floor(a);
    hi = (int)std::ceil(b);
    lo = lo < 0 ? 0 : lo;
    hi = hi > last ? last : hi;
}

/* The cells of the face whose sample rays can hit the triangle: rows i0..i1, columns
 * c0..c1 (empty when i0 > i1 or c0 > c1).  The triangle is clipped to the half-space
 * in front of the face and projected; hits lie in the bounds of that projection, up to
 * the point-in-triangle slack.  A triangle whose plane passes this close to the eye
 * gets the whole face. */
static void face_cells(const KGL_Point T[3], double plane_distance, int face, int n,
                       int &i0, int &i1, int &c0, int &c1)
{
    const int h = n / 2;
    const int last_c = face == 0 ? n - 1 : h - 1;
    const int offset_c = face == 0 ? h : 0;
    if (plane_distance <= 4.0 * HIT_SLACK) {
        i0 = 0, i1 = n - 1, c0 = 0, c1 = last_c;
        return;
    }
    /* Hits lie on the plane beyond the eye, so their depth w is at least this. */
    const double w_floor = plane_distance / 2.0;
    double a[3], b[3], w[3];
    for (int v = 0; v < 3; v++)
        face_axes(face, T[v], a[v], b[v], w[v]);
    double amin = HUGE_VAL, amax = -HUGE_VAL, bmin = HUGE_VAL, bmax = -HUGE_VAL;
    double wmin = HUGE_VAL;
    int kept = 0;
    auto take = [&](double pa, double pb, double pw) {
        const double ra = pa / pw, rb = pb / pw;
        amin = ra < amin ? ra : amin;
        amax = ra > amax ? ra : amax;
        bmin = rb < bmin ? rb : bmin;
        bmax = rb > bmax ? rb : bmax;
        wmin = pw < wmin ? pw : wmin;
        kept++;
    };
    for (int v = 0; v < 3; v++) {
        const int u = (v + 1) % 3;
        if (w[v] >= w_floor)
            take(a[v], b[v], w[v]);
        if ((w[v] < w_floor) != (w[u] < w_floor)) {
            const double s = (w_floor - w[v]) / (w[u] - w[v]);
            take(a[v] + s * (a[u] - a[v]), b[v] + s * (b[u] - b[v]), w_floor);
        }
    }
    if (kept == 0) {
        i0 = 1, i1 = 0, c0 = 1, c1 = 0;
        return;
    }
    const double reach = std::fmax(std::fmax(std::fabs(amin), std::fabs(amax)),
                                   std::fmax(std::fabs(bmin), std::fabs(bmax)));
    const double margin = 2.0 * HIT_SLACK * (1.0 + reach) / (wmin - HIT_SLACK);
    index_range(amin, amax, margin, h, h, n - 1, i0, i1);
    index_range(bmin, bmax, margin, offset_c, h, last_c, c0, c1);
}

/* Draws one local triangle into cells i0..i1 x c0..c1 of the face. */
static void draw_cells(KGL_HemicubeGrid &g, int face, const KGL_Point T[3], int label,
                       double distance, int i0, int i1, int c0, int c1)
{
    const KGL_Point origin;
    for (int i = i0; i <= i1; i++)
        for (int c = c0; c <= c1; c++) {
            double &depth = g.depth[face](i, c);
            int &cell = g.label[face](i, c);
            if (!(distance < depth || cell == -1))
                continue;
            KGL_Point sample;
            sample.x = g.x[face](i, c);
            sample.y = g.y[face](i, c);
            sample.z = g.z[face](i, c);
            KGL_Point at;
            double t = 0.0;
            if (!kgl_line_triangle_plane_intersection(origin, sample, T, at, t))
                continue;
            if (face == 0 ? !(t >= 0.0) : !(t > 0.0))
                continue;
            if (!kgl_point_in_polygon(at, T, 3))
                continue;
            cell = label;
            depth = distance;
        }
}

/* Local coordinates of a global point: tangents for x and y, the normal for z. */
static KGL_Point to_local(const KGL_HemicubeGrid &g, const KGL_Point &p)
{
    const double d[3] = {p.x - g.eye[0], p.y - g.eye[1], p.z - g.eye[2]};
    double r[3];
    for (int row = 0; row < 3; row++)
        r[row] = g.frame(row, 0) * d[0] + g.frame(row, 1) * d[1] + g.frame(row, 2) * d[2];
    KGL_Point local;
    local.x = r[1];
    local.y = r[2];
    local.z = r[0];
    return local;
}

void kgl_hemicube_grid_render_patch(KGL_HemicubeGrid &g, int label, const KGL_FacetGroup &emitter)
{
    KGL_Point normal, centroid;
    patch_means(emitter, normal, centroid);
    KGL_Point eye;
    eye.x = g.eye[0];
    eye.y = g.eye[1];
    eye.z = g.eye[2];
    const KGL_Point D = kgl_point_sub(eye, centroid);
    if (!(kgl_point_angle(D, normal) < HALF_PI))
        return;
    const double distance = std::sqrt(kgl_point_dot(D, D));
    const int n = g.resolution;
    for (int f = 0; f < emitter.count; f++) {
        const KGL_Facet &facet = emitter.facets[f];
        if (facet.count < 3)
            continue;
        KGL_Point T[3];
        for (int v = 0; v < 3; v++)
            T[v] = to_local(g, facet.points[v]);
        if (!(T[0].z >= 0.0 || T[1].z >= 0.0 || T[2].z >= 0.0))
            continue;
        KGL_Point unit;
        kgl_triangle_normal(T, unit);
        const double plane_distance = std::fabs(kgl_point_dot(unit, T[0]));
        for (int face = 0; face < KGL_HEMICUBE_FACES; face++) {
            int i0, i1, c0, c1;
            face_cells(T, plane_distance, face, n, i0, i1, c0, c1);
            if (i0 <= i1 && c0 <= c1)
                draw_cells(g, face, T, label, distance, i0, i1, c0, c1);
        }
    }
}

void kgl_hemicube_grid_accumulate(const KGL_HemicubeGrid &g, KGL_Vector &out)
{
    kgl_vector_zero(out);
    const int n = g.resolution;
    const int h = n / 2;
    auto add = [&](int face, int i, int c) {
        const int L = g.label[face](i, c);
        if (L >= 0 && L < out.count)
            out[L] += g.factor[face](i, c);
    };
    for (int i = 0; i < n; i++) {
        for (int j = 0; j < n; j++)
            add(0, i, j);
        for (int k = 0; k < h; k++)
            for (int face = 1; face < KGL_HEMICUBE_FACES; face++)
                add(face, i, k);
    }
}
