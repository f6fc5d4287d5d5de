/*
 * kgl_surface.cpp -- facet collections with running sums of area, normals and
 * centroids.
 */
#include "kgl_surface.h"

#include "kgl_memmgr.h"
#include "kgl_object.h"

// Every sum object and every facet's normal and centroid carry a vertex record; this cast reaches
// its coordinates.
static KGL_VertexObject *vrec(const KGL_Object *object)
{
    return (KGL_VertexObject *)object->record;
}

/* Adds (sign 1) or subtracts (sign -1) a facet's area, normal and centroid. */
static void account(KGL_Surface *surface, KGL_Object *facet, int sign)
{
    const KGL_FacetObject *f = (const KGL_FacetObject *)facet->record;
    KGL_VertexObject *normals = vrec(surface->normal_sum);
    KGL_VertexObject *centroids = vrec(surface->centroid_sum);
    // Each sum is updated in place (output equals first operand), and subtraction mirrors
    // addition, so taking a facet out again undoes its share up to round-off.
    if (sign > 0) {
        surface->area += kgl_facetobj_area(f);
        kgl_vertexobj_add(normals, vrec(f->normal), normals);
        kgl_vertexobj_add(centroids, vrec(f->centroid), centroids);
    } else {
        surface->area -= kgl_facetobj_area(f);
        kgl_vertexobj_sub(normals, vrec(f->normal), normals);
        kgl_vertexobj_sub(centroids, vrec(f->centroid), centroids);
    }
}

KGL_Surface *kgl_surface_new()
{
    // A fresh surface has no facets, zero area, a zero normal sum and a zero centroid sum; all
    // later operations keep these sums equal to the totals over the facets in the list.
    KGL_Surface *surface = (KGL_Surface *)kgl_memmgr_malloc((int)sizeof(KGL_Surface));
    surface->id = 0;
    surface->count = 0;
    surface->area = 0.0;
    surface->normal_sum = kgl_vertexobj_new();
    surface->centroid_sum = kgl_vertexobj_new();
    kgl_vertexobj_set(vrec(surface->normal_sum), 0.0, 0.0, 0.0);
    kgl_vertexobj_set(vrec(surface->centroid_sum), 0.0, 0.0, 0.0);
    surface->list = kgl_objectlist_new();
    return surface;
}

void kgl_surface_append(KGL_Surface *surface, KGL_Object *facet)
{
    // The facet is counted before it enters the list, so area, sums and count stay in step with
    // the list's contents.
    account(surface, facet, 1);
    kgl_objectlist_insert_after(&surface->list, facet);
    surface->count++;
}

void kgl_surface_insert_before(KGL_Surface *surface, KGL_Object *facet)
{
    account(surface, facet, 1);
    kgl_objectlist_insert_before(&surface->list, facet);
    surface->count++;
}

KGL_Object *kgl_surface_remove_current(KGL_Surface *surface)
{
    // The current facet must be accounted for before kgl_objectlist_remove, because after removal
    // the list's current position refers to another node; it needs a current facet.
    account(surface, kgl_objectlist_current(surface->list), -1);
    surface->count--;
    return kgl_objectlist_remove(&surface->list);
}

KGL_Object *kgl_surface_replace_current(KGL_Surface *surface, KGL_Object *facet)
{
    // Count stays the same: one facet's share leaves and the new one's enters.
    account(surface, kgl_objectlist_current(surface->list), -1);
    account(surface, facet, 1);
    kgl_objectlist_set(surface->list, facet);
    return facet;
}

KGL_Object *kgl_surface_current(KGL_Surface *surface)
{
    return kgl_objectlist_current(surface->list);
}

KGL_Object *kgl_surface_first(KGL_Surface *surface)
{
    return kgl_objectlist_first(&surface->list);
}

KGL_Object *kgl_surface_last(KGL_Surface *surface)
{
    return kgl_objectlist_last(&surface->list);
}

KGL_Object *kgl_surface_next(KGL_Surface *surface)
{
    return kgl_objectlist_next(&surface->list);
}

KGL_Object *kgl_surface_previous(KGL_Surface *surface)
{
    return kgl_objectlist_previous(&surface->list);
}

int kgl_surface_at_first(KGL_Surface *surface)
{
    return kgl_objectlist_at_first(surface->list);
}

int kgl_surface_at_end(KGL_Surface *surface)
{
    return kgl_objectlist_at_end(surface->list);
}

unsigned kgl_surface_count(KGL_Surface *surface)
{
    return surface->count;
}

double kgl_surface_area(KGL_Surface *surface)
{
    return surface->area;
}

int kgl_surface_id(KGL_Surface *surface)
{
    return surface->id;
}

void kgl_surface_set_id(KGL_Surface *surface, int id)
{
    surface->id = id;
}

void kgl_surface_mean_normal(KGL_Surface *surface, KGL_VertexObject *out)
{
    // The sum of the facets' normals, normalised, so a facet weighs in by the length of its stored
    // normal.
    kgl_vertexobj_copy(out, vrec(surface->normal_sum));
    kgl_vertexobj_normalize(out);
}

void kgl_surface_mean_center(KGL_Surface *surface, KGL_VertexObject *out)
{
    const KGL_VertexObject *sum = vrec(surface->centroid_sum);
    // Plain average of centroids over count, e.g. centroids (0,0,0) and (2,4,6) with count 2 give
    // (1,2,3); it needs at least one facet.
    double n = (double)surface->count;
    kgl_vertexobj_set(out, sum->x / n, sum->y / n, sum->z / n);
}

/* Releases the list nodes (deep: with every facet and its vertices), both sum objects
 * and the record. */
static int release(KGL_Surface *surface, bool deep)
{
    // Deep release also destroys each facet held by the list; shallow release frees only the
    // list's nodes and leaves the facets to the caller.
    if (deep) {
        kgl_objectlist_destroy(surface->list);
    } else {
        kgl_objectlist_free(surface->list);
    }
    kgl_object_destroy(surface->normal_sum);
    kgl_object_destroy(surface->centroid_sum);
    kgl_memmgr_free(surface);
    return 0;
}

int kgl_surface_free(KGL_Surface *surface)
{
    return release(surface, false);
}

int kgl_surface_destroy(KGL_Surface *surface)
{
    return release(surface, true);
}
