/*
 * kgl_object.h -- the object layer's handles and its vertex, segment and facet objects.
 * An object is two blocks of the kgl memory manager (kgl_memmgr.h), a handle naming the
 * kind and the kind's record, made only while the library manager is initialised.
 * Vertex functions take records (handle->record); a vertex record is also a 3-vector.
 * A facet owns its normal and centroid; vertices are shared and go only with the deep
 * release.  Shared vertices: free facets and segments with kgl_object_free and destroy
 * each distinct vertex once (untracked, a second release is a double release, which
 * builds without NDEBUG stop).  No pointer is checked; degenerate geometry gives
 * non-finite results silently.  Predicates live in kgl_predicates.h.
 */
#ifndef KGL_OBJECT_H
#define KGL_OBJECT_H

#include "kgl_type.h"

/* Handle of an object of the object layer. */
struct KGL_Object {
    KGL_TYPE kind; /* KGL_TYPE_VERTEX, _SEGMENT or _FACET */
    void *record;  /* the kind's record */
};

/* Vertex record; also a 3-vector in the vector operations (coordinates only). */
struct KGL_VertexObject {
    int id;       /* label, 0 at creation */
    double value; /* 0 at creation */
    int tag;      /* 0 at creation */
    double x, y, z;
};

/* Segment record between two shared vertices. */
struct KGL_SegmentObject {
    double key;     /* 0 at creation */
    int id;         /* 0 at creation */
    KGL_Object *P0; /* end 0 */
    KGL_Object *P1; /* end 1 */
};

/* Triangle record over three shared vertices. */
struct KGL_FacetObject {
    double key;           /* sort key, 0 at creation */
    int id;               /* 0 at creation */
    KGL_Object *P0;       /* vertex 0 */
    KGL_Object *P1;       /* vertex 1 */
    KGL_Object *P2;       /* vertex 2 */
    KGL_Object *normal;   /* owned: normalise((P1 - P0) x (P2 - P0)) */
    KGL_Object *centroid; /* owned: (P0 + P1 + P2) / 3 */
};

/* ---- handles ---- */

/* New handle of the given kind for a record (not copied); two blocks per object. */
KGL_Object *kgl_object_new(KGL_TYPE kind, void *record);

/* Shallow release: the record (a facet with its normal and centroid, never its
 * vertices; a segment without its ends) and the handle.  Nothing for a handle that
 * the memory manager does not report live.  Returns 0. */
int kgl_object_free(KGL_Object *object);

/* Deep release: as kgl_object_free, but a segment releases its end vertices and a
 * facet its three vertices too.  Nothing for a handle that is not live.  Returns 0. */
int kgl_object_destroy(KGL_Object *object);

/* 1 when the handle's kind is vertex (segment, facet), else 0. */
int kgl_object_is_vertex(const KGL_Object *object);
int kgl_object_is_segment(const KGL_Object *object);
int kgl_object_is_facet(const KGL_Object *object);

/* ---- vertex objects ---- */

/* New vertex object: id, value, tag and coordinates 0. */
KGL_Object *kgl_vertexobj_new();

/* Sets the three coordinates. */
void kgl_vertexobj_set(KGL_VertexObject *v, double x, double y, double z);

/* Coordinate access. */
double kgl_vertexobj_x(const KGL_VertexObject *v);
double kgl_vertexobj_y(const KGL_VertexObject *v);
double kgl_vertexobj_z(const KGL_VertexObject *v);
void kgl_vertexobj_set_x(KGL_VertexObject *v, double x);
void kgl_vertexobj_set_y(KGL_VertexObject *v, double y);
void kgl_vertexobj_set_z(KGL_VertexObject *v, double z);

/* Id, value and tag access. */
int kgl_vertexobj_id(const KGL_VertexObject *v);
void kgl_vertexobj_set_id(KGL_VertexObject *v, int id);
double kgl_vertexobj_value(const KGL_VertexObject *v);
void kgl_vertexobj_set_value(KGL_VertexObject *v, double value);
int kgl_vertexobj_tag(const KGL_VertexObject *v);
void kgl_vertexobj_set_tag(KGL_VertexObject *v, int tag);

/* 1 when a and b are the same record or x, y and z are all exactly equal, else 0. */
int kgl_vertexobj_equal(const KGL_VertexObject *a, const KGL_VertexObject *b);

/* Copies id, value, tag and coordinates of src into dst (nothing when the same). */
void kgl_vertexobj_copy(KGL_VertexObject *dst, const KGL_VertexObject *src);

/* Euclidean distance of two points; Euclidean length of a vector. */
double kgl_vertexobj_distance(const KGL_VertexObject *a, const KGL_VertexObject *b);
double kgl_vertexobj_length(const KGL_VertexObject *a);

/* Divides a by its length in place and returns the former length (a zero vector
 * gives non-finite coordinates). */
double kgl_vertexobj_normalize(KGL_VertexObject *a);

/* out := a + b, a - b, a x b (coordinates of out only; out may be a or b). */
void kgl_vertexobj_add(const KGL_VertexObject *a, const KGL_VertexObject *b,
                       KGL_VertexObject *out);
void kgl_vertexobj_sub(const KGL_VertexObject *a, const KGL_VertexObject *b,
                       KGL_VertexObject *out);
void kgl_vertexobj_cross(const KGL_VertexObject *a, const KGL_VertexObject *b,
                         KGL_VertexObject *out);

/* a . b */
double kgl_vertexobj_dot(const KGL_VertexObject *a, const KGL_VertexObject *b);

/* Angle between a and b in radians, the cosine clamped to [-1, 1]; NaN when either
 * vector is zero. */
double kgl_vertexobj_angle(const KGL_VertexObject *a, const KGL_VertexObject *b);

/* Orthonormal frame of direction d into f: rows e1 (f[0..2]), e2 (f[3..5]) and
 * n = d / |d| (f[6..8]); right-handed, except that a direction along -z gives minus
 * the identity.  The auxiliary axis follows the library tolerance.  Its temporaries
 * run with tracking off: outside the two z cases it sets mode 0 and then the saved
 * mode back through kgl_memmgr_set_mode, so the tracking mode is as before and the
 * previous mode is 0. */
void kgl_vertexobj_frame(const KGL_VertexObject *d, double f[9]);

/* Releases a vertex record through the memory manager.  Returns 0. */
int kgl_vertexobj_free_record(KGL_VertexObject *v);

/* ---- segment objects ---- */

/* New segment object between two vertex handles (shared, not copied); key and id 0. */
KGL_Object *kgl_segmentobj_new(KGL_Object *P0, KGL_Object *P1);

/* New segment object with key 0, id 0 and no end vertices (null) yet. */
KGL_Object *kgl_segmentobj_new_empty();

/* Sets end 0 (flag 0) or end 1 (flag nonzero); returns the vertex handle. */
KGL_Object *kgl_segmentobj_set_vertex(KGL_SegmentObject *s, int flag, KGL_Object *vertex);

/* End 0 (flag 0) or end 1 (flag nonzero). */
KGL_Object *kgl_segmentobj_vertex(const KGL_SegmentObject *s, int flag);

/* Id and key access. */
int kgl_segmentobj_id(const KGL_SegmentObject *s);
void kgl_segmentobj_set_id(KGL_SegmentObject *s, int id);
double kgl_segmentobj_key(const KGL_SegmentObject *s);
void kgl_segmentobj_set_key(KGL_SegmentObject *s, double key);

/* Distance between the two ends. */
double kgl_segmentobj_length(const KGL_SegmentObject *s);

/* out := P1 - P0; out := P0 - P1 (coordinates only). */
void kgl_segmentobj_direction(const KGL_SegmentObject *s, KGL_VertexObject *out);
void kgl_segmentobj_reverse_direction(const KGL_SegmentObject *s, KGL_VertexObject *out);

/* Releases the record, keeping the end vertices.  Returns 0. */
int kgl_segmentobj_free_record(KGL_SegmentObject *s);

/* When the record is live: destroys both end vertices and releases the record; else
 * nothing.  Returns 0. */
int kgl_segmentobj_destroy_record(KGL_SegmentObject *s);

/* ---- facet objects ---- */

/* New facet object over three vertex handles (shared, not copied): key 0, id 0, new
 * normal and centroid objects computed from the vertices. */
KGL_Object *kgl_facetobj_new(KGL_Object *P0, KGL_Object *P1, KGL_Object *P2);

/* Vertex P0 for index 0, P1 for 1, P2 for any other index. */
KGL_Object *kgl_facetobj_vertex(const KGL_FacetObject *f, int index);

/* Sets all three vertices, or one (0: P0, 1: P1, any other: P2); both recompute the
 * normal and the centroid. */
void kgl_facetobj_set_vertices(KGL_FacetObject *f, KGL_Object *P0, KGL_Object *P1,
                               KGL_Object *P2);
void kgl_facetobj_set_vertex(KGL_FacetObject *f, int index, KGL_Object *vertex);

/* Id and key access. */
int kgl_facetobj_id(const KGL_FacetObject *f);
void kgl_facetobj_set_id(KGL_FacetObject *f, int id);
double kgl_facetobj_key(const KGL_FacetObject *f);
void kgl_facetobj_set_key(KGL_FacetObject *f, double key);

/* Handles of the owned normal and centroid objects. */
KGL_Object *kgl_facetobj_normal(const KGL_FacetObject *f);
KGL_Object *kgl_facetobj_centroid(const KGL_FacetObject *f);

/* Recompute the unit normal and the centroid from the current vertex positions.
 * The normal's two temporaries follow the current tracking mode. */
void kgl_facetobj_compute_normal(KGL_FacetObject *f);
void kgl_facetobj_compute_centroid(KGL_FacetObject *f);

/* Area by Heron's formula from the three side lengths (not clamped: a nearly
 * degenerate triangle may give NaN). */
double kgl_facetobj_area(const KGL_FacetObject *f);

/* Length of the edge opposite vertex index (0: P1-P2, 1: P2-P0, 2: P0-P1). */
double kgl_facetobj_edge_length(const KGL_FacetObject *f, int index);

/* Index of the shortest edge; ties go to the lower index. */
int kgl_facetobj_shortest_edge(const KGL_FacetObject *f);

/* Destroys the normal and centroid objects and releases the record; vertices kept.
 * Returns 0. */
int kgl_facetobj_free_record(KGL_FacetObject *f);

/* When the record is live: destroys P0, P1, P2, the normal and the centroid, and
 * releases the record; else nothing.  Returns 0. */
int kgl_facetobj_destroy_record(KGL_FacetObject *f);

/* ---- debug print on the library's debug stream (nothing while it is null) ---- */

/* The kind, the handle's address and the record's address, one line each. */
void kgl_debug_print_header(const KGL_Object *object);

/* "  vtx: " and the three coordinates in "% 12.6e". */
void kgl_debug_print_vertex(const KGL_VertexObject *v);

/* The vertex lines of P0 and P1. */
void kgl_debug_print_segment(const KGL_SegmentObject *s);

/* The vertex lines of P0, P1 and P2. */
void kgl_debug_print_facet(const KGL_FacetObject *f);

/* "VERTEX:", "SEGMENT:" or "FACET:" and the vertex lines; for any other kind
 * "UNKNOWN:" and the header lines. */
void kgl_debug_print_object(const KGL_Object *object);

#endif
