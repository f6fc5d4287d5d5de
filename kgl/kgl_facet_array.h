/*
 * kgl_facet_array.h -- growable array of facets with value semantics, the element
 * kind 5 of the typed list (kgl_list.h).  The array owns its facets and through them
 * their points; copies are deep.  There is no spare capacity: append, insert and
 * remove build an array of the new size, so each costs time in the total number of
 * points.  Indices are 0-based; kgl_facet_array_at and kgl_facet_array_set do not
 * check them.
 */
#ifndef KGL_FACET_ARRAY_H
#define KGL_FACET_ARRAY_H

#include "kgl_facet.h"

/* count facets in one owned array (null when count is 0). */
struct KGL_FacetArray {
    int count;
    KGL_Facet *facets;

    /* The empty array. */
    KGL_FacetArray();
    /* n default facets; the empty array for n <= 0. */
    explicit KGL_FacetArray(int n);
    /* A deep copy of every facet. */
    KGL_FacetArray(const KGL_FacetArray &other);
    /* kgl_facet_array_assign. */
    KGL_FacetArray &operator=(const KGL_FacetArray &other);
    /* kgl_facet_array_destroy. */
    ~KGL_FacetArray();
};

/* The empty array: count 0, no storage. */
KGL_FacetArray kgl_facet_array_construct();

/* n default facets (count 0, no normal, no points); the empty array for n <= 0. */
KGL_FacetArray kgl_facet_array_construct_size(int n);

/* A deep copy of source: every facet with its own point array. */
KGL_FacetArray kgl_facet_array_copy(const KGL_FacetArray &source);

/* Releases every facet's point array, last facet first, then the facet storage;
 * the array is empty afterwards. */
void kgl_facet_array_destroy(KGL_FacetArray &array);

/* The number of facets. */
int kgl_facet_array_count(const KGL_FacetArray &array);

/* The facet at index 0 .. count - 1, for reading or writing (unchecked). */
KGL_Facet &kgl_facet_array_at(KGL_FacetArray &array, int index);

/* The facet at index 0 .. count - 1 becomes a deep copy of facet (kgl_facet_assign
 * rules; unchecked index). */
void kgl_facet_array_set(KGL_FacetArray &array, int index, const KGL_Facet &facet);

/* Releases every facet and the storage, then holds n default facets (none for n <= 0);
 * count := n (0 for a negative n).  Contents are not kept. */
void kgl_facet_array_resize(KGL_FacetArray &array, int n);

/* count 0; every facet and the storage released. */
void kgl_facet_array_clear(KGL_FacetArray &array);

/* A deep copy of facet becomes the new last facet; count + 1. */
void kgl_facet_array_append(KGL_FacetArray &array, const KGL_Facet &facet);

/* A deep copy of facet takes the index 0 .. count (count appends); the facets from the
 * index on move up by one; count + 1.  An index outside 0 .. count is taken as the
 * nearer end. */
void kgl_facet_array_insert(KGL_FacetArray &array, int index, const KGL_Facet &facet);

/* With count 1 the array is emptied whatever the index.  Otherwise the facet at index
 * 0 .. count - 1 is dropped and the others keep their order; count - 1.  An index
 * outside that range, or an empty array, changes nothing. */
void kgl_facet_array_remove(KGL_FacetArray &array, int index);

/* target becomes a deep copy of source (resized to its count, every facet assigned
 * in index order); assigning an array to itself changes nothing.  Returns target. */
KGL_FacetArray &kgl_facet_array_assign(KGL_FacetArray &target, const KGL_FacetArray &source);

#endif
