/*
 * kgl_facet.h -- the polygon facet and the facet group of the value layer.
 * Both are values with deep copies: a facet owns its point array (exactly count
 * points, none when count is 0) and a group owns its facets.  Every change of the
 * vertex count builds a new array of the new size; there is no spare capacity.
 * Vertex indices are 0-based.  The stored normal is set by kgl_facet_compute_normal
 * and by copies; changing the vertices does not clear it.
 * The facet array type is in kgl_facet_array.h; intersections in kgl_intersect.h.
 */
#ifndef KGL_FACET_H
#define KGL_FACET_H

#include "kgl_point.h"
#include "kgl_vector.h"

/* A planar polygon given by its vertices in polygon order. */
struct KGL_Facet {
    int count;         /* number of vertices */
    bool has_normal;   /* normal holds a stored unit normal */
    KGL_Point normal;  /* meaningful only while has_normal is set */
    KGL_Point *points; /* count vertices; null when count is 0 */

    /* count 0, no normal, normal (0, 0, 0), no point array. */
    KGL_Facet();
    /* A deep copy (see kgl_facet_assign); a source without a normal gives (0, 0, 0). */
    KGL_Facet(const KGL_Facet &other);
    /* kgl_facet_assign. */
    KGL_Facet &operator=(const KGL_Facet &other);
    /* kgl_facet_destroy. */
    ~KGL_Facet();
};

/* A group of facets, for example the faces of one radiation patch. */
struct KGL_FacetGroup {
    int count;         /* number of facets */
    KGL_Facet *facets; /* count facets; null when count is 0 */

    /* count 0, no facets. */
    KGL_FacetGroup();
    /* A deep copy of every facet. */
    KGL_FacetGroup(const KGL_FacetGroup &other);
    /* kgl_facet_group_assign. */
    KGL_FacetGroup &operator=(const KGL_FacetGroup &other);
    /* Releases every facet with its points. */
    ~KGL_FacetGroup();
};

/* ---- facet ---------------------------------------------------------------------------- */

/* The point becomes the new last vertex; count + 1.  The stored normal is kept. */
void kgl_facet_append_point(KGL_Facet &facet, const KGL_Point &point);

/* Inserts the point at the index clamped to 0 .. count - 1: a negative index inserts
 * first, an index of count or more inserts before the last vertex (never after it;
 * appending is kgl_facet_append_point).  On an empty facet the point becomes the only
 * vertex.  count + 1; the stored normal is kept. */
void kgl_facet_insert_point(KGL_Facet &facet, int index, const KGL_Point &point);

/* Removes the vertex at the index clamped to 0 .. count - 1; count - 1.  Removing the
 * only vertex leaves count 0 and no array; an empty facet stays as it is.  The stored
 * normal is kept. */
void kgl_facet_remove_point(KGL_Facet &facet, int index);

/* The unit normal: the sum of the fan cross products (pi - p0) x (pi+1 - p0) divided
 * by its length, right-handed on the vertex order.  With fewer than three vertices or
 * collinear vertices the components are not numbers.  Stores the normal in the facet
 * and sets has_normal (also for a result that is not a number); returns it. */
KGL_Point kgl_facet_compute_normal(KGL_Facet &facet);

/* The same unit normal without storing it or touching has_normal. */
KGL_Point kgl_facet_normal(const KGL_Facet &facet);

/* The mean of the vertices; not a number in each component for an empty facet. */
KGL_Point kgl_facet_centroid(const KGL_Facet &facet);

/* Area of the triangle of vertices 0, 1, 2 by Heron's formula (further vertices are
 * ignored); 0 with fewer than three vertices.  A radicand that rounds below 0 (a
 * degenerate triangle) counts as 0, so the area is 0, never a non-number. */
double kgl_facet_area(const KGL_Facet &facet);

/* Index of the shortest edge.  Edge i runs from vertex i to i + 1, the closing edge
 * from vertex count - 1 to vertex 0 has index count - 1.  Ties keep the lower index.
 * A facet of one vertex, or none, gives -1. */
int kgl_facet_shortest_edge(const KGL_Facet &facet);

/* As kgl_facet_shortest_edge; the edge's length goes to length (0 with result -1). */
int kgl_facet_shortest_edge_length(const KGL_Facet &facet, double &length);

/* Releases the point array; the facet holds no points afterwards and its count is 0.
 * has_normal and normal are left as they were. */
void kgl_facet_destroy(KGL_Facet &facet);

/* Deep copy of source into target: the target's points are released and has_normal is
 * cleared; the target gets its own copy of the points; the normal is copied and
 * has_normal set only when the source has one (otherwise the target's old normal
 * values stay).  Assigning a facet to itself changes nothing.  Returns the target. */
KGL_Facet &kgl_facet_assign(KGL_Facet &target, const KGL_Facet &source);

/* ---- facet group ---------------------------------------------------------------------- */

/* Releases every facet and the facet array, then holds n default facets (none for
 * n <= 0); count := n (0 for a negative n).  Contents are not kept. */
void kgl_facet_group_resize(KGL_FacetGroup &group, int n);

/* Deep copy of every facet of source into target, in index order; assigning a group
 * to itself changes nothing.  Returns the target. */
KGL_FacetGroup &kgl_facet_group_assign(KGL_FacetGroup &target, const KGL_FacetGroup &source);

#endif
