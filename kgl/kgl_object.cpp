/*
 * kgl_object.cpp -- handles, vertex, segment and facet objects, their release and
 * their debug print.  Every block comes from the kgl memory manager; records start
 * zero-filled.
 */
#include "kgl_object.h"

#include <cmath>
#include <cstring>

#include "kgl_libmgr.h"
#include "kgl_memmgr.h"

// Every handle and record of this file comes through here, so all fields start at zero before
// callers set what they need; kgl_memmgr_malloc never returns null, so the memset needs no check,
// and the block must later go back through kgl_memmgr_free.
static void *alloc_zeroed(int size)
{
    void *block = kgl_memmgr_malloc(size);
    memset(block, 0, (size_t)size);
    return block;
}

// Reads a handle's record as a vertex record without looking at the kind; callers must pass vertex
// handles only.
static KGL_VertexObject *vrec(const KGL_Object *object)
{
    return (KGL_VertexObject *)object->record;
}

/* ---- handles ---- */

KGL_Object *kgl_object_new(KGL_TYPE kind, void *record)
{
    // The handle is a block of its own and the record pointer is stored as given, so each object
    // is two separate blocks to release.
    KGL_Object *object = (KGL_Object *)alloc_zeroed((int)sizeof(KGL_Object));
    object->kind = kind;
    object->record = record;
    return object;
}

/* Releases a live handle and its record; deep also releases the end vertices of a
 * segment and the three vertices of a facet. */
static int release(KGL_Object *object, bool deep)
{
    // In tracking mode 1 this skips null and any handle not on the tracking list; in every other
    // mode only null is skipped.
    if (!kgl_memmgr_is_live(object)) {
        return 0;
    }
    // The record is released before the handle because its address is read from the handle.
    switch (object->kind) {
    case KGL_TYPE_VERTEX:
        kgl_vertexobj_free_record((KGL_VertexObject *)object->record);
        break;
    case KGL_TYPE_SEGMENT:
        if (deep) {
            kgl_segmentobj_destroy_record((KGL_SegmentObject *)object->record);
        } else {
            kgl_segmentobj_free_record((KGL_SegmentObject *)object->record);
        }
        break;
    case KGL_TYPE_FACET:
        if (deep) {
            kgl_facetobj_destroy_record((KGL_FacetObject *)object->record);
        } else {
            kgl_facetobj_free_record((KGL_FacetObject *)object->record);
        }
        break;
    // A kind outside the three has its record block freed as it is, with no owned parts followed.
    default:
        kgl_memmgr_free(object->record);
        break;
    }
    kgl_memmgr_free(object);
    return 0;
}

// Shallow and deep release differ only for segments and facets; for a vertex both free the same
// two blocks.
int kgl_object_free(KGL_Object *object)
{
    return release(object, false);
}

int kgl_object_destroy(KGL_Object *object)
{
    return release(object, true);
}

int kgl_object_is_vertex(const KGL_Object *object)
{
    return object->kind == KGL_TYPE_VERTEX ? 1 : 0;
}

int kgl_object_is_segment(const KGL_Object *object)
{
    return object->kind == KGL_TYPE_SEGMENT ? 1 : 0;
}

int kgl_object_is_facet(const KGL_Object *object)
{
    return object->kind == KGL_TYPE_FACET ? 1 : 0;
}

/* ---- vertex objects ---- */

KGL_Object *kgl_vertexobj_new()
{
    void *record = alloc_zeroed((int)sizeof(KGL_VertexObject));
    return kgl_object_new(KGL_TYPE_VERTEX, record);
}

void kgl_vertexobj_set(KGL_VertexObject *v, double x, double y, double z)
{
    v->x = x;
    v->y = y;
    v->z = z;
}

double kgl_vertexobj_x(const KGL_VertexObject *v)
{
    return v->x;
}

double kgl_vertexobj_y(const KGL_VertexObject *v)
{
    return v->y;
}

double kgl_vertexobj_z(const KGL_VertexObject *v)
{
    return v->z;
}

void kgl_vertexobj_set_x(KGL_VertexObject *v, double x)
{
    v->x = x;
}

void kgl_vertexobj_set_y(KGL_VertexObject *v, double y)
{
    v->y = y;
}

void kgl_vertexobj_set_z(KGL_VertexObject *v, double z)
{
    v->z = z;
}

int kgl_vertexobj_id(const KGL_VertexObject *v)
{
    return v->id;
}

void kgl_vertexobj_set_id(KGL_VertexObject *v, int id)
{
    v->id = id;
}

double kgl_vertexobj_value(const KGL_VertexObject *v)
{
    return v->value;
}

void kgl_vertexobj_set_value(KGL_VertexObject *v, double value)
{
    v->value = value;
}

int kgl_vertexobj_tag(const KGL_VertexObject *v)
{
    return v->tag;
}

void kgl_vertexobj_set_tag(KGL_VertexObject *v, int tag)
{
    v->tag = tag;
}

int kgl_vertexobj_equal(const KGL_VertexObject *a, const KGL_VertexObject *b)
{
    // The same record compares equal without being read; otherwise the comparison is exact, so
    // -0.0 equals 0.0 and a NaN coordinate makes two distinct records unequal.
    if (a == b) {
        return 1;
    }
    return (a->x == b->x && a->y == b->y && a->z == b->z) ? 1 : 0;
}

void kgl_vertexobj_copy(KGL_VertexObject *dst, const KGL_VertexObject *src)
{
    // Copying onto itself is skipped; all six fields are copied, not only the coordinates.
    if (dst == src) {
        return;
    }
    dst->id = src->id;
    dst->value = src->value;
    dst->tag = src->tag;
    dst->x = src->x;
    dst->y = src->y;
    dst->z = src->z;
}

double kgl_vertexobj_distance(const KGL_VertexObject *a, const KGL_VertexObject *b)
{
    double dx = a->x - b->x;
    double dy = a->y - b->y;
    double dz = a->z - b->z;
    return sqrt(dx * dx + dy * dy + dz * dz);
}

double kgl_vertexobj_length(const KGL_VertexObject *a)
{
    return sqrt(a->x * a->x + a->y * a->y + a->z * a->z);
}

double kgl_vertexobj_normalize(KGL_VertexObject *a)
{
    // Example: (3, 4, 0) has length 5 and becomes (0.6, 0.8, 0); a zero vector divides 0 by 0 and
    // every coordinate becomes NaN.
    double length = kgl_vertexobj_length(a);
    a->x /= length;
    a->y /= length;
    a->z /= length;
    return length;
}

void kgl_vertexobj_add(const KGL_VertexObject *a, const KGL_VertexObject *b,
                       KGL_VertexObject *out)
{
    out->x = a->x + b->x;
    out->y = a->y + b->y;
    out->z = a->z + b->z;
}

void kgl_vertexobj_sub(const KGL_VertexObject *a, const KGL_VertexObject *b,
                       KGL_VertexObject *out)
{
    out->x = a->x - b->x;
    out->y = a->y - b->y;
    out->z = a->z - b->z;
}

void kgl_vertexobj_cross(const KGL_VertexObject *a, const KGL_VertexObject *b,
                         KGL_VertexObject *out)
{
    /* out may alias a or b: compute everything before writing. */
    double x = a->y * b->z - a->z * b->y;
    double y = a->z * b->x - a->x * b->z;
    double z = a->x * b->y - a->y * b->x;
    // Example: a = (1, 0, 0) and b = (0, 1, 0) give out = (0, 0, 1).
    out->x = x;
    out->y = y;
    out->z = z;
}

double kgl_vertexobj_dot(const KGL_VertexObject *a, const KGL_VertexObject *b)
{
    return a->x * b->x + a->y * b->y + a->z * b->z;
}

double kgl_vertexobj_angle(const KGL_VertexObject *a, const KGL_VertexObject *b)
{
    // A zero vector makes this 0 / 0; NaN fails both comparisons below and reaches acos unclamped.
    // Example: (1, 0, 0) and (2, 0, 0) give a dot product of 2 over lengths 1 times 2, so c is 1
    // and the angle 0.
    double c = kgl_vertexobj_dot(a, b) / (kgl_vertexobj_length(a) * kgl_vertexobj_length(b));
    /* Rounding can push the cosine of (anti)parallel vectors past 1; NaN stays NaN. */
    if (c > 1.0) {
        c = 1.0;
    } else if (c < -1.0) {
        c = -1.0;
    }
    return acos(c);
}

static void set_rows(double f[9], double s)
{
    // Indices 0, 4 and 8 are the diagonal of the row-major 3x3 matrix, so f becomes s times the
    // identity.
    for (int i = 0; i < 9; i++) {
        f[i] = (i % 4 == 0) ? s : 0.0;
    }
}

void kgl_vertexobj_frame(const KGL_VertexObject *d, double f[9])
{
    double length = kgl_vertexobj_length(d);
    double nx = d->x / length;
    double ny = d->y / length;
    double nz = d->z / length;
    // The comparisons are exact: only a direction whose normalised z is exactly 1 or -1 skips the
    // temporaries; d = (0, 0, 5) gives the identity and d = (0, 0, -2) minus the identity.
    if (nz == 1.0) {
        set_rows(f, 1.0);
        return;
    }
    if (nz == -1.0) {
        set_rows(f, -1.0);
        return;
    }
    // The temporaries are made untracked so they take no uids and write no trace lines; a locked
    // manager ignores both set_mode calls, and the temporaries then follow the locked mode.
    int saved_mode = kgl_memmgr_get_mode();
    kgl_memmgr_set_mode(0);
    KGL_Object *on = kgl_vertexobj_new();
    KGL_Object *oh = kgl_vertexobj_new();
    KGL_Object *oe2 = kgl_vertexobj_new();
    KGL_VertexObject *n = vrec(on);
    KGL_VertexObject *h = vrec(oh);
    KGL_VertexObject *e2 = vrec(oe2);
    kgl_vertexobj_set(n, nx, ny, nz);
    // The auxiliary axis must not be parallel to n: with nx near zero n lies near the yz plane, so
    // the x axis serves; with ny near zero the y axis; otherwise both are nonzero and n, not along
    // z after the two early returns, is not parallel to the z axis.
    if (kgl_libmgr_is_zero(nx)) {
        kgl_vertexobj_set(h, 1.0, 0.0, 0.0);
    } else if (kgl_libmgr_is_zero(ny)) {
        kgl_vertexobj_set(h, 0.0, 1.0, 0.0);
    } else {
        kgl_vertexobj_set(h, 0.0, 0.0, 1.0);
    }
    // Example: d = (0, 1, 0) gives h = (1, 0, 0), e2 = n x h = (0, 0, -1), e1 = e2 x n = (1, 0,
    // 0), and e1 x e2 = (0, 1, 0) = n, a right-handed frame.
    kgl_vertexobj_cross(n, h, e2);
    kgl_vertexobj_normalize(e2);
    kgl_vertexobj_cross(e2, n, h); /* h now holds e1 */
    // e2 and n are unit and orthogonal, so e1 is already unit up to rounding; the normalisation
    // removes that drift.
    kgl_vertexobj_normalize(h);
    const KGL_VertexObject *rows[3] = {h, e2, n};
    for (int r = 0; r < 3; r++) {
        f[3 * r] = rows[r]->x;
        f[3 * r + 1] = rows[r]->y;
        f[3 * r + 2] = rows[r]->z;
    }
    kgl_object_destroy(on);
    kgl_object_destroy(oh);
    kgl_object_destroy(oe2);
    // The tracking mode comes back, but set_mode also records the previous mode, which is now 0.
    kgl_memmgr_set_mode(saved_mode);
}

int kgl_vertexobj_free_record(KGL_VertexObject *v)
{
    // The memory manager's result is discarded; the function returns 0 whatever it reports.
    kgl_memmgr_free(v);
    return 0;
}

/* ---- segment objects ---- */

KGL_Object *kgl_segmentobj_new(KGL_Object *P0, KGL_Object *P1)
{
    // The record is made before the handle; the two vertex handles are stored, not copied, and are
    // null for an empty segment.
    KGL_SegmentObject *s = (KGL_SegmentObject *)alloc_zeroed((int)sizeof(KGL_SegmentObject));
    s->P0 = P0;
    s->P1 = P1;
    return kgl_object_new(KGL_TYPE_SEGMENT, s);
}

KGL_Object *kgl_segmentobj_new_empty()
{
    return kgl_segmentobj_new(nullptr, nullptr);
}

KGL_Object *kgl_segmentobj_set_vertex(KGL_SegmentObject *s, int flag, KGL_Object *vertex)
{
    // Any nonzero flag selects end 1.
    if (flag == 0) {
        s->P0 = vertex;
    } else {
        s->P1 = vertex;
    }
    return vertex;
}

KGL_Object *kgl_segmentobj_vertex(const KGL_SegmentObject *s, int flag)
{
    return flag == 0 ? s->P0 : s->P1;
}

int kgl_segmentobj_id(const KGL_SegmentObject *s)
{
    return s->id;
}

void kgl_segmentobj_set_id(KGL_SegmentObject *s, int id)
{
    s->id = id;
}

double kgl_segmentobj_key(const KGL_SegmentObject *s)
{
    return s->key;
}

void kgl_segmentobj_set_key(KGL_SegmentObject *s, double key)
{
    s->key = key;
}

double kgl_segmentobj_length(const KGL_SegmentObject *s)
{
    // Both ends must be set to vertex handles before the length or a direction is asked for.
    return kgl_vertexobj_distance(vrec(s->P0), vrec(s->P1));
}

void kgl_segmentobj_direction(const KGL_SegmentObject *s, KGL_VertexObject *out)
{
    kgl_vertexobj_sub(vrec(s->P1), vrec(s->P0), out);
}

void kgl_segmentobj_reverse_direction(const KGL_SegmentObject *s, KGL_VertexObject *out)
{
    kgl_vertexobj_sub(vrec(s->P0), vrec(s->P1), out);
}

int kgl_segmentobj_free_record(KGL_SegmentObject *s)
{
    kgl_memmgr_free(s);
    return 0;
}

int kgl_segmentobj_destroy_record(KGL_SegmentObject *s)
{
    // In tracking mode 1 a record not on the tracking list is left alone (in other modes only null
    // is); the ends are destroyed before the record is freed, since their handles are read from
    // it.
    if (!kgl_memmgr_is_live(s)) {
        return 0;
    }
    kgl_object_destroy(s->P0);
    kgl_object_destroy(s->P1);
    return kgl_segmentobj_free_record(s);
}

/* ---- facet objects ---- */

KGL_Object *kgl_facetobj_new(KGL_Object *P0, KGL_Object *P1, KGL_Object *P2)
{
    KGL_FacetObject *f = (KGL_FacetObject *)alloc_zeroed((int)sizeof(KGL_FacetObject));
    // The normal and centroid must exist before set_vertices writes into them; a facet is thus six
    // blocks: its handle and record plus two vertex objects of two blocks each.
    f->normal = kgl_vertexobj_new();
    f->centroid = kgl_vertexobj_new();
    kgl_facetobj_set_vertices(f, P0, P1, P2);
    return kgl_object_new(KGL_TYPE_FACET, f);
}

KGL_Object *kgl_facetobj_vertex(const KGL_FacetObject *f, int index)
{
    // Any index other than 0 and 1 gives P2.
    if (index == 0) {
        return f->P0;
    }
    return index == 1 ? f->P1 : f->P2;
}

void kgl_facetobj_set_vertices(KGL_FacetObject *f, KGL_Object *P0, KGL_Object *P1,
                               KGL_Object *P2)
{
    f->P0 = P0;
    f->P1 = P1;
    f->P2 = P2;
    kgl_facetobj_compute_normal(f);
    kgl_facetobj_compute_centroid(f);
}

void kgl_facetobj_set_vertex(KGL_FacetObject *f, int index, KGL_Object *vertex)
{
    if (index == 0) {
        f->P0 = vertex;
    } else if (index == 1) {
        f->P1 = vertex;
    } else {
        f->P2 = vertex;
    }
    kgl_facetobj_compute_normal(f);
    kgl_facetobj_compute_centroid(f);
}

int kgl_facetobj_id(const KGL_FacetObject *f)
{
    return f->id;
}

void kgl_facetobj_set_id(KGL_FacetObject *f, int id)
{
    f->id = id;
}

double kgl_facetobj_key(const KGL_FacetObject *f)
{
    return f->key;
}

void kgl_facetobj_set_key(KGL_FacetObject *f, double key)
{
    f->key = key;
}

KGL_Object *kgl_facetobj_normal(const KGL_FacetObject *f)
{
    return f->normal;
}

KGL_Object *kgl_facetobj_centroid(const KGL_FacetObject *f)
{
    return f->centroid;
}

/* normal := normalise((P1 - P0) x (P2 - P0)), with e1 and e2 as scratch. */
static void normal_from_edges(KGL_FacetObject *f, KGL_VertexObject *e1, KGL_VertexObject *e2)
{
    // Example: P0 = (0, 0, 0), P1 = (1, 0, 0), P2 = (0, 1, 0) give edges (1, 0, 0) and (0, 1, 0)
    // and the normal (0, 0, 1); collinear vertices give a zero cross product and a NaN normal.
    KGL_VertexObject *n = vrec(f->normal);
    kgl_vertexobj_sub(vrec(f->P1), vrec(f->P0), e1);
    kgl_vertexobj_sub(vrec(f->P2), vrec(f->P0), e2);
    kgl_vertexobj_cross(e1, e2, n);
    kgl_vertexobj_normalize(n);
}

void kgl_facetobj_compute_normal(KGL_FacetObject *f)
{
    if (kgl_memmgr_get_mode() != 1) {
        /* Untracked temporaries would only raise and lower the trash count again, so
         * the hemicube's hot path keeps them on the stack: same result, no allocation. */
        KGL_VertexObject e1 = KGL_VertexObject();
        KGL_VertexObject e2 = KGL_VertexObject();
        normal_from_edges(f, &e1, &e2);
        return;
    }
    /* Tracked temporaries are visible in the uids and the trace. */
    KGL_Object *t1 = kgl_vertexobj_new();
    KGL_Object *t2 = kgl_vertexobj_new();
    normal_from_edges(f, vrec(t1), vrec(t2));
    // Destroying both temporaries returns the tracking list to its state before the call; only the
    // uid counter has moved on.
    kgl_object_destroy(t1);
    kgl_object_destroy(t2);
}

void kgl_facetobj_compute_centroid(KGL_FacetObject *f)
{
    const KGL_VertexObject *a = vrec(f->P0);
    const KGL_VertexObject *b = vrec(f->P1);
    const KGL_VertexObject *c = vrec(f->P2);
    // Example: P0 = (0, 0, 0), P1 = (3, 0, 0), P2 = (0, 3, 0) give the centroid (1, 1, 0).
    kgl_vertexobj_set(vrec(f->centroid), (a->x + b->x + c->x) / 3.0,
                      (a->y + b->y + c->y) / 3.0, (a->z + b->z + c->z) / 3.0);
}

double kgl_facetobj_area(const KGL_FacetObject *f)
{
    double a = kgl_vertexobj_distance(vrec(f->P1), vrec(f->P0));
    double b = kgl_vertexobj_distance(vrec(f->P2), vrec(f->P1));
    double c = kgl_vertexobj_distance(vrec(f->P0), vrec(f->P2));
    // Example: sides 3, 4 and 5 give s = 6 and sqrt(6 * 3 * 2 * 1) = 6; for a nearly flat triangle
    // rounding can make one factor slightly negative and the root NaN.
    double s = (a + b + c) / 2.0;
    return sqrt(s * (s - a) * (s - b) * (s - c));
}

double kgl_facetobj_edge_length(const KGL_FacetObject *f, int index)
{
    // Each case measures the edge opposite the vertex of that index; any index other than 0 and 1
    // takes the P0-P1 edge.
    switch (index) {
    case 0:
        return kgl_vertexobj_distance(vrec(f->P1), vrec(f->P2));
    case 1:
        return kgl_vertexobj_distance(vrec(f->P2), vrec(f->P0));
    default:
        return kgl_vertexobj_distance(vrec(f->P0), vrec(f->P1));
    }
}

int kgl_facetobj_shortest_edge(const KGL_FacetObject *f)
{
    double l0 = kgl_facetobj_edge_length(f, 0);
    double l1 = kgl_facetobj_edge_length(f, 1);
    double l2 = kgl_facetobj_edge_length(f, 2);
    // Edge 0 wins any tie it is part of, and edges 1 and 2 tie to 1 because the comparison below
    // is strict; lengths 2, 1 and 1 give 1.
    if (l0 <= l1 && l0 <= l2) {
        return 0;
    }
    return l2 < l1 ? 2 : 1;
}

int kgl_facetobj_free_record(KGL_FacetObject *f)
{
    // The normal and centroid handles are read from the record, so they are destroyed before it is
    // freed; the vertices stay.
    kgl_object_destroy(f->normal);
    kgl_object_destroy(f->centroid);
    kgl_memmgr_free(f);
    return 0;
}

int kgl_facetobj_destroy_record(KGL_FacetObject *f)
{
    // Same liveness guard as for segments; the three vertices go first, then the record with its
    // normal and centroid.
    if (!kgl_memmgr_is_live(f)) {
        return 0;
    }
    kgl_object_destroy(f->P0);
    kgl_object_destroy(f->P1);
    kgl_object_destroy(f->P2);
    return kgl_facetobj_free_record(f);
}

/* ---- debug print ---- */

void kgl_debug_print_header(const KGL_Object *object)
{
    FILE *out = kgl_debug_stream();
    if (!out) {
        return;
    }
    // The kind is printed as its integer value.
    fprintf(out, "  KGL_TYPE:        %d\n", object->kind);
    fprintf(out, "  OBJECT ADDRESS:  %p\n", (const void *)object);
    fprintf(out, "  POINTE_RADDRESS: %p\n", object->record);
}

void kgl_debug_print_vertex(const KGL_VertexObject *v)
{
    FILE *out = kgl_debug_stream();
    if (!out) {
        return;
    }
    fprintf(out, "  vtx: % 12.6e % 12.6e % 12.6e\n", v->x, v->y, v->z);
}

void kgl_debug_print_segment(const KGL_SegmentObject *s)
{
    // No stream check is needed here: each vertex line checks the stream itself.
    kgl_debug_print_vertex(vrec(s->P0));
    kgl_debug_print_vertex(vrec(s->P1));
}

void kgl_debug_print_facet(const KGL_FacetObject *f)
{
    kgl_debug_print_vertex(vrec(f->P0));
    kgl_debug_print_vertex(vrec(f->P1));
    kgl_debug_print_vertex(vrec(f->P2));
}

void kgl_debug_print_object(const KGL_Object *object)
{
    FILE *out = kgl_debug_stream();
    if (!out) {
        return;
    }
    // Vertex, segment and facet print only their vertex lines; any other kind falls back to the
    // header with the raw addresses.
    switch (object->kind) {
    case KGL_TYPE_VERTEX:
        fprintf(out, "VERTEX:\n");
        kgl_debug_print_vertex((const KGL_VertexObject *)object->record);
        break;
    case KGL_TYPE_SEGMENT:
        fprintf(out, "SEGMENT:\n");
        kgl_debug_print_segment((const KGL_SegmentObject *)object->record);
        break;
    case KGL_TYPE_FACET:
        fprintf(out, "FACET:\n");
        kgl_debug_print_facet((const KGL_FacetObject *)object->record);
        break;
    default:
        fprintf(out, "UNKNOWN:\n");
        kgl_debug_print_header(object);
        break;
    }
}
