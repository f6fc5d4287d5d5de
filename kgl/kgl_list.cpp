/*
 * kgl_list.cpp -- storage of the typed list.
 * The five per-kind families share one template each for append/insert, remove, copy
 * and allocation, reached through a pointer to the kind's array member; with_array_of
 * maps a kind to that member for the whole-list operations.  Element arrays come
 * from kgl_new_array and go back with delete[], which releases each element's own
 * storage (facet points, group facets, facet-array facets).
 */
#include "kgl_list.h"

#include <cstdio>

#include "kgl_alloc.h"
#include "kgl_console.h"

/* Releases all five arrays with their elements' storage; count and kind untouched. */
static void release_arrays(KGL_List &list)
{
    delete[] list.points;
    delete[] list.segments;
    delete[] list.facets;
    delete[] list.groups;
    delete[] list.arrays;
    list.points = nullptr;
    list.segments = nullptr;
    list.facets = nullptr;
    list.groups = nullptr;
    list.arrays = nullptr;
}

static bool valid_kind(KGL_TYPE kind)
{
    return kind >= KGL_TYPE_VERTEX && kind <= KGL_TYPE_FACET_ARRAY;
}

/* Calls op with the pointer to the array member of kind and returns true; false, and
 * no call, for a kind outside 1 to 5.  The one place that maps kinds to members. */
template <typename Op>
static bool with_array_of(KGL_TYPE kind, Op op)
{
    switch (kind) {
    case KGL_TYPE_VERTEX:
        op(&KGL_List::points);
        return true;
    case KGL_TYPE_SEGMENT:
        op(&KGL_List::segments);
        return true;
    case KGL_TYPE_FACET:
        op(&KGL_List::facets);
        return true;
    case KGL_TYPE_FACET_GROUP:
        op(&KGL_List::groups);
        return true;
    case KGL_TYPE_FACET_ARRAY:
        op(&KGL_List::arrays);
        return true;
    default:
        return false;
    }
}

/* A new array of count + 1 elements with the item's copy at index; the old array goes
 * only after the copies are made, so item may be an element of this list.  An index
 * outside 0 .. count is taken as the nearer end. */
template <typename T>
static void insert_item(KGL_List &list, T *KGL_List::*array, KGL_TYPE kind, int index,
                        const T &item)
{
    int n = list.count;
    if (index < 0)
        index = 0;
    if (index > n)
        index = n;
    const T *old = list.*array;
    T *fresh = kgl_new_array<T>(n + 1);
    for (int i = 0; i < index; i++)
        fresh[i] = old[i];
    fresh[index] = item;
    for (int i = index; i < n; i++)
        fresh[i + 1] = old[i];
    release_arrays(list);
    list.*array = fresh;
    list.count = n + 1;
    list.kind = kind;
}

/* A new array of count - 1 elements without the one at index (1 < count, index in
 * range). */
template <typename T>
static void remove_item(KGL_List &list, T *KGL_List::*array, int index)
{
    int n = list.count;
    T *old = list.*array;
    T *fresh = kgl_new_array<T>(n - 1);
    for (int i = 0, k = 0; i < n; i++)
        if (i != index)
            fresh[k++] = old[i];
    delete[] old;
    list.*array = fresh;
    list.count = n - 1;
}

/* Copies the first n elements of the other list's array of the same kind. */
template <typename T>
static void copy_items(KGL_List &list, const KGL_List &other, T *KGL_List::*array, int n)
{
    for (int i = 0; i < n; i++)
        (list.*array)[i] = (other.*array)[i];
}

/* n default elements in the array of the member's kind. */
template <typename T>
static void new_items(KGL_List &list, T *KGL_List::*array, int n)
{
    list.*array = kgl_new_array<T>(n);
}

/* ---- construction, state and whole-list operations ---------------------------------- */

KGL_List::KGL_List()
    : count(0), kind(0), points(nullptr), segments(nullptr), facets(nullptr),
      groups(nullptr), arrays(nullptr)
{
}

KGL_List::KGL_List(const KGL_List &other)
    : count(0), kind(0), points(nullptr), segments(nullptr), facets(nullptr),
      groups(nullptr), arrays(nullptr)
{
    kgl_list_assign(*this, other);
}

KGL_List &KGL_List::operator=(const KGL_List &other)
{
    return kgl_list_assign(*this, other);
}

KGL_List::~KGL_List()
{
    release_arrays(*this);
}

void kgl_list_init(KGL_List &list)
{
    kgl_list_clear(list);
}

void kgl_list_init_type(KGL_List &list, KGL_TYPE kind)
{
    kgl_list_clear(list);
    list.kind = kind;
}

void kgl_list_init_size(KGL_List &list, KGL_TYPE kind, int n)
{
    kgl_list_init_type(list, kind);
    kgl_list_resize(list, n);
}

void kgl_list_copy(KGL_List &list, const KGL_List &other)
{
    kgl_list_assign(list, other);
}

KGL_List &kgl_list_assign(KGL_List &list, const KGL_List &other)
{
    if (&list == &other)
        return list;
    kgl_list_clear(list);
    list.kind = other.kind;
    kgl_list_resize(list, other.count);
    with_array_of(list.kind, [&](auto array) { copy_items(list, other, array, list.count); });
    return list;
}

void kgl_list_destroy(KGL_List &list)
{
    /* Users end their lists without clearing them first; releasing here leaks nothing. */
    kgl_list_clear(list);
}

void kgl_list_clear(KGL_List &list)
{
    release_arrays(list);
    list.count = 0;
    list.kind = 0;
}

void kgl_list_resize(KGL_List &list, int n)
{
    release_arrays(list);
    list.count = n > 0 ? n : 0;
    if (list.count == 0)
        return;
    if (!with_array_of(list.kind, [&](auto array) { new_items(list, array, n); })) {
        kgl_console_err("WARNING: Unknown TYPE !!!\n");
        list.count = 0;
        list.kind = 0;
    }
}

void kgl_list_set_type(KGL_List &list, KGL_TYPE kind)
{
    list.kind = kind;
}

KGL_TYPE kgl_list_type(const KGL_List &list)
{
    return list.kind;
}

int kgl_list_count(const KGL_List &list)
{
    return list.count;
}

void kgl_list_remove(KGL_List &list, int index)
{
    if (list.count <= 0)
        return;
    if (list.count == 1) {
        kgl_list_clear(list);
        return;
    }
    if (!valid_kind(list.kind)) {
        kgl_console_err("WARNING: Unknown type of KGL_List !!!.\n");
        return;
    }
    if (index < 0 || index >= list.count)
        return;
    with_array_of(list.kind, [&](auto array) { remove_item(list, array, index); });
}

KGL_List &kgl_list_append_list(KGL_List &list, const KGL_List &other)
{
    if (other.count <= 0)
        return list;
    /* The count is taken once, so appending a list to itself doubles it; the element is
     * read anew each time, as each append replaces the array. */
    int n = other.count;
    KGL_TYPE kind = other.kind;
    with_array_of(kind, [&](auto array) {
        for (int i = 0; i < n; i++)
            insert_item(list, array, kind, list.count, (other.*array)[i]);
    });
    return list;
}

/* ---- per-kind element operations ----------------------------------------------------- */

void kgl_list_append_point(KGL_List &list, const KGL_Point &item)
{
    insert_item(list, &KGL_List::points, KGL_TYPE_VERTEX, list.count, item);
}

void kgl_list_insert_point(KGL_List &list, int index, const KGL_Point &item)
{
    insert_item(list, &KGL_List::points, KGL_TYPE_VERTEX, index, item);
}

void kgl_list_set_point(KGL_List &list, int index, const KGL_Point &item)
{
    list.points[index] = item;
}

void kgl_list_get_point(const KGL_List &list, int index, KGL_Point &item)
{
    item = list.points[index];
}

void kgl_list_append_segment(KGL_List &list, const KGL_Segment &item)
{
    insert_item(list, &KGL_List::segments, KGL_TYPE_SEGMENT, list.count, item);
}

void kgl_list_insert_segment(KGL_List &list, int index, const KGL_Segment &item)
{
    insert_item(list, &KGL_List::segments, KGL_TYPE_SEGMENT, index, item);
}

void kgl_list_set_segment(KGL_List &list, int index, const KGL_Segment &item)
{
    list.segments[index] = item;
}

void kgl_list_get_segment(const KGL_List &list, int index, KGL_Segment &item)
{
    item = list.segments[index];
}

void kgl_list_append_facet(KGL_List &list, const KGL_Facet &item)
{
    insert_item(list, &KGL_List::facets, KGL_TYPE_FACET, list.count, item);
}

void kgl_list_insert_facet(KGL_List &list, int index, const KGL_Facet &item)
{
    insert_item(list, &KGL_List::facets, KGL_TYPE_FACET, index, item);
}

void kgl_list_set_facet(KGL_List &list, int index, const KGL_Facet &item)
{
    kgl_facet_assign(list.facets[index], item);
}

void kgl_list_get_facet(const KGL_List &list, int index, KGL_Facet &item)
{
    kgl_facet_assign(item, list.facets[index]);
}

void kgl_list_append_facet_group(KGL_List &list, const KGL_FacetGroup &item)
{
    insert_item(list, &KGL_List::groups, KGL_TYPE_FACET_GROUP, list.count, item);
}

void kgl_list_insert_facet_group(KGL_List &list, int index, const KGL_FacetGroup &item)
{
    insert_item(list, &KGL_List::groups, KGL_TYPE_FACET_GROUP, index, item);
}

void kgl_list_set_facet_group(KGL_List &list, int index, const KGL_FacetGroup &item)
{
    kgl_facet_group_assign(list.groups[index], item);
}

void kgl_list_get_facet_group(const KGL_List &list, int index, KGL_FacetGroup &item)
{
    kgl_facet_group_assign(item, list.groups[index]);
}

void kgl_list_append_facet_array(KGL_List &list, const KGL_FacetArray &item)
{
    insert_item(list, &KGL_List::arrays, KGL_TYPE_FACET_ARRAY, list.count, item);
}

void kgl_list_insert_facet_array(KGL_List &list, int index, const KGL_FacetArray &item)
{
    insert_item(list, &KGL_List::arrays, KGL_TYPE_FACET_ARRAY, index, item);
}

void kgl_list_set_facet_array(KGL_List &list, int index, const KGL_FacetArray &item)
{
    kgl_facet_array_assign(list.arrays[index], item);
}

void kgl_list_get_facet_array(const KGL_List &list, int index, KGL_FacetArray &item)
{
    kgl_facet_array_assign(item, list.arrays[index]);
}
