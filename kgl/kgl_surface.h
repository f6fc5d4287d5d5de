/*
 * kgl_surface.h -- a collection of facet objects with running sums: facet count,
 * total area and the sums of the facets' unit normals and centroids, so that the
 * mean normal and the mean centre cost no walk.  The sums follow only the facets'
 * entries and exits through these functions (not later vertex moves) and carry the
 * rounding of every update.  The surface is a record of the kgl memory manager
 * without a handle; facets stay the caller's unless kgl_surface_destroy is used.
 * Removing or replacing on an empty surface and the mean centre of an empty surface
 * are outside the contract.
 */
#ifndef KGL_SURFACE_H
#define KGL_SURFACE_H

#include "kgl_objlist.h"

struct KGL_Object;
struct KGL_VertexObject;

/* Facet collection with running sums. */
struct KGL_Surface {
    int id;                   /* 0 at creation */
    unsigned count;           /* number of facets */
    double area;              /* sum of the facet areas */
    KGL_Object *normal_sum;   /* owned vertex object: sum of the unit normals */
    KGL_Object *centroid_sum; /* owned vertex object: sum of the centroids */
    KGL_ObjectList list;      /* facet handles, cursor node */
};

/* A new empty surface: count 0, area 0, both sums (0, 0, 0), id 0. */
KGL_Surface *kgl_surface_new();

/* Adds the facet's area, normal and centroid to the sums and inserts the facet after
 * (before) the cursor, which moves to it; the count grows by one. */
void kgl_surface_append(KGL_Surface *surface, KGL_Object *facet);
void kgl_surface_insert_before(KGL_Surface *surface, KGL_Object *facet);

/* Removes the cursor's facet, subtracting it from the sums; returns it. */
KGL_Object *kgl_surface_remove_current(KGL_Surface *surface);

/* Puts facet in place of the cursor's facet: the old one leaves the sums, the new one
 * enters them; the count stays.  Returns facet. */
KGL_Object *kgl_surface_replace_current(KGL_Surface *surface, KGL_Object *facet);

/* Cursor operations as for the object list, on the surface's list. */
KGL_Object *kgl_surface_current(KGL_Surface *surface);
KGL_Object *kgl_surface_first(KGL_Surface *surface);
KGL_Object *kgl_surface_last(KGL_Surface *surface);
KGL_Object *kgl_surface_next(KGL_Surface *surface);
KGL_Object *kgl_surface_previous(KGL_Surface *surface);
int kgl_surface_at_first(KGL_Surface *surface);
int kgl_surface_at_end(KGL_Surface *surface);

/* Number of facets; total area. */
unsigned kgl_surface_count(KGL_Surface *surface);
double kgl_surface_area(KGL_Surface *surface);

/* Id access. */
int kgl_surface_id(KGL_Surface *surface);
void kgl_surface_set_id(KGL_Surface *surface, int id);

/* Copies the normal sum into out (id, value and tag included) and normalises it. */
void kgl_surface_mean_normal(KGL_Surface *surface, KGL_VertexObject *out);

/* out's coordinates := the centroid sum divided by the count. */
void kgl_surface_mean_center(KGL_Surface *surface, KGL_VertexObject *out);

/* Frees the list nodes, both sum objects and the record; facets kept.  Returns 0. */
int kgl_surface_free(KGL_Surface *surface);

/* As kgl_surface_free, but destroys every facet with its vertices: only for surfaces
 * whose facets share no vertex (with each other or with another structure).
 * Returns 0. */
int kgl_surface_destroy(KGL_Surface *surface);

#endif
