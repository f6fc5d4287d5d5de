/*
 * kgl_list.h -- the typed list of the value layer: a sequence of points, segments,
 * facets, facet groups or facet arrays, numbered by KGL_TYPE (kgl_type.h).
 * Items go in and come out as deep copies; the list owns its elements.  Exactly one
 * element array is in use, the one of the list's kind, holding count elements; every
 * append, insert and remove builds a new array (no spare capacity), so users that know
 * the size set the kind, resize once and store by index.  Indices are 0-based; set and
 * get do not check them.  A per-kind operation is used only on a list of that kind
 * (append and insert also on an empty list).  Warnings go to standard error.
 */
#ifndef KGL_LIST_H
#define KGL_LIST_H

#include "kgl_facet_array.h"
#include "kgl_type.h"

/* The typed list; kind 0 means no kind yet (or cleared). */
struct KGL_List {
    int count;
    KGL_TYPE kind;
    KGL_Point *points;       /* kind 1 */
    KGL_Segment *segments;   /* kind 2 */
    KGL_Facet *facets;       /* kind 3 */
    KGL_FacetGroup *groups;  /* kind 4 */
    KGL_FacetArray *arrays;  /* kind 5 */

    /* count 0, kind 0, no arrays. */
    KGL_List();
    /* kgl_list_copy. */
    KGL_List(const KGL_List &other);
    /* kgl_list_assign. */
    KGL_List &operator=(const KGL_List &other);
    /* kgl_list_destroy. */
    ~KGL_List();
};

/* ---- construction, state and whole-list operations ---------------------------------- */

/* Makes list empty: count 0, kind 0, no arrays (storage it held is released). */
void kgl_list_init(KGL_List &list);

/* Makes list empty with the given kind (any value is accepted). */
void kgl_list_init_type(KGL_List &list, KGL_TYPE kind);

/* Makes list empty with the given kind, then kgl_list_resize to n; with n 0 the list
 * is empty and keeps the kind. */
void kgl_list_init_size(KGL_List &list, KGL_TYPE kind, int n);

/* Makes list a deep copy of other (kind, count, every element). */
void kgl_list_copy(KGL_List &list, const KGL_List &other);

/* Releases list's storage and makes it a deep copy of other; assigning a list to
 * itself changes nothing.  Returns list. */
KGL_List &kgl_list_assign(KGL_List &list, const KGL_List &other);

/* Ends the list: releases every array with its elements' storage, as kgl_list_clear;
 * count 0, kind 0. */
void kgl_list_destroy(KGL_List &list);

/* Releases every array with its elements' storage; count 0, kind 0. */
void kgl_list_clear(KGL_List &list);

/* Releases every array with its elements' storage; count := n (n >= 0).  For n > 0,
 * n default elements of the current kind (zero points and segments, empty facets,
 * groups and facet arrays).  With n > 0 and a kind outside 1 to 5 writes
 * "WARNING: Unknown TYPE !!!" to standard error and leaves count 0 and kind 0; with
 * n 0 the kind stays. */
void kgl_list_resize(KGL_List &list, int n);

/* kind := the argument (any value); nothing is allocated or released. */
void kgl_list_set_type(KGL_List &list, KGL_TYPE kind);

/* The kind. */
KGL_TYPE kgl_list_type(const KGL_List &list);

/* The count. */
int kgl_list_count(const KGL_List &list);

/* Removes the element at index 0 .. count - 1; the others keep their order and the
 * kind stays.  A list of one element is cleared (count 0, kind 0) whatever the index.
 * With more elements and a kind outside 1 to 5 writes
 * "WARNING: Unknown type of KGL_List !!!." to standard error and changes nothing.
 * An empty list, or an index outside 0 .. count - 1, changes nothing. */
void kgl_list_remove(KGL_List &list, int index);

/* Appends a deep copy of every element of other, in order, through the append of
 * other's kind; nothing happens when other is empty or of a kind outside 1 to 5.
 * other is a list of list's kind or list is empty.  Returns list. */
KGL_List &kgl_list_append_list(KGL_List &list, const KGL_List &other);

/* ---- per-kind element operations ------------------------------------------------------
 * append: the list grows by one, the new last element is a copy of the item, the kind
 *         becomes the member's kind.
 * insert: the copy takes index 0 .. count (count appends; an index outside is taken
 *         as the nearer end), the elements from the index on move up by one; the kind
 *         becomes the member's kind.
 * set:    element index := a copy of the item; count and kind unchanged.
 * get:    item := a copy of element index (facets, groups and facet arrays receive
 *         storage of their own).
 * Copies of facets, groups and facet arrays are deep. */

void kgl_list_append_point(KGL_List &list, const KGL_Point &item);
void kgl_list_insert_point(KGL_List &list, int index, const KGL_Point &item);
void kgl_list_set_point(KGL_List &list, int index, const KGL_Point &item);
void kgl_list_get_point(const KGL_List &list, int index, KGL_Point &item);

void kgl_list_append_segment(KGL_List &list, const KGL_Segment &item);
void kgl_list_insert_segment(KGL_List &list, int index, const KGL_Segment &item);
void kgl_list_set_segment(KGL_List &list, int index, const KGL_Segment &item);
void kgl_list_get_segment(const KGL_List &list, int index, KGL_Segment &item);

void kgl_list_append_facet(KGL_List &list, const KGL_Facet &item);
void kgl_list_insert_facet(KGL_List &list, int index, const KGL_Facet &item);
void kgl_list_set_facet(KGL_List &list, int index, const KGL_Facet &item);
void kgl_list_get_facet(const KGL_List &list, int index, KGL_Facet &item);

void kgl_list_append_facet_group(KGL_List &list, const KGL_FacetGroup &item);
void kgl_list_insert_facet_group(KGL_List &list, int index, const KGL_FacetGroup &item);
void kgl_list_set_facet_group(KGL_List &list, int index, const KGL_FacetGroup &item);
void kgl_list_get_facet_group(const KGL_List &list, int index, KGL_FacetGroup &item);

void kgl_list_append_facet_array(KGL_List &list, const KGL_FacetArray &item);
void kgl_list_insert_facet_array(KGL_List &list, int index, const KGL_FacetArray &item);
void kgl_list_set_facet_array(KGL_List &list, int index, const KGL_FacetArray &item);
void kgl_list_get_facet_array(const KGL_List &list, int index, KGL_FacetArray &item);

#endif
