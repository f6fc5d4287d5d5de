/*
 * kgl_facet_array.cpp -- storage of the facet array.
 * Facet storage comes from kgl_new_array and goes back with delete[], which releases
 * the facets last first, each with its point array.
 */
#include "kgl_facet_array.h"

#include "kgl_alloc.h"

KGL_FacetArray::KGL_FacetArray() : count(0), facets(nullptr)
{
}

// The members are set to empty before kgl_facet_array_resize runs, because resize releases the old
// storage with delete[] first; an n of 0 or less ends with count 0.
KGL_FacetArray::KGL_FacetArray(int n) : count(0), facets(nullptr)
{
    kgl_facet_array_resize(*this, n);
}

// Starts empty for the same reason: kgl_facet_array_assign resizes the target, which releases its
// storage, before any facet is copied.
KGL_FacetArray::KGL_FacetArray(const KGL_FacetArray &other) : count(0), facets(nullptr)
{
    kgl_facet_array_assign(*this, other);
}

KGL_FacetArray &KGL_FacetArray::operator=(const KGL_FacetArray &other)
{
    return kgl_facet_array_assign(*this, other);
}

KGL_FacetArray::~KGL_FacetArray()
{
    // delete[] runs each facet's destructor, so every point array goes with its facet.
    delete[] facets;
}

KGL_FacetArray kgl_facet_array_construct()
{
    return KGL_FacetArray();
}

KGL_FacetArray kgl_facet_array_construct_size(int n)
{
    return KGL_FacetArray(n);
}

KGL_FacetArray kgl_facet_array_copy(const KGL_FacetArray &source)
{
    return KGL_FacetArray(source);
}

void kgl_facet_array_destroy(KGL_FacetArray &array)
{
    kgl_facet_array_clear(array);
}

int kgl_facet_array_count(const KGL_FacetArray &array)
{
    return array.count;
}

KGL_Facet &kgl_facet_array_at(KGL_FacetArray &array, int index)
{
    return array.facets[index];
}

void kgl_facet_array_set(KGL_FacetArray &array, int index, const KGL_Facet &facet)
{
    kgl_facet_assign(array.facets[index], facet);
}

void kgl_facet_array_resize(KGL_FacetArray &array, int n)
{
    if (n < 0)
        n = 0;
    // The old facets are released before the new ones exist, so nothing of the old contents
    // survives; kgl_new_array supplies the n default facets.
    delete[] array.facets;
    array.facets = kgl_new_array<KGL_Facet>(n);
    array.count = n;
}

void kgl_facet_array_clear(KGL_FacetArray &array)
{
    kgl_facet_array_resize(array, 0);
}

void kgl_facet_array_append(KGL_FacetArray &array, const KGL_Facet &facet)
{
    kgl_facet_array_insert(array, array.count, facet);
}

void kgl_facet_array_insert(KGL_FacetArray &array, int index, const KGL_Facet &facet)
{
    // Clamping turns any index past the end into an append: with count 3, index 7 becomes 3 and
    // the facet goes last.
    if (index < 0)
        index = 0;
    if (index > array.count)
        index = array.count;
    /* The new array is filled before the old one goes, so facet may be one of ours. */
    KGL_Facet *fresh = kgl_new_array<KGL_Facet>(array.count + 1);
    for (int i = 0; i < index; i++)
        fresh[i] = array.facets[i];
    // Assignment between facets copies deeply (kgl_facet_assign), so the array owns its own copy
    // of the given facet and its points.
    fresh[index] = facet;
    for (int i = index; i < array.count; i++)
        fresh[i + 1] = array.facets[i];
    delete[] array.facets;
    array.facets = fresh;
    array.count++;
}

void kgl_facet_array_remove(KGL_FacetArray &array, int index)
{
    // This test comes before the range check, so with one facet an index of 5 still empties the
    // array; an empty array fails the range check below and is left alone.
    if (array.count == 1) {
        kgl_facet_array_clear(array);
        return;
    }
    if (index < 0 || index >= array.count)
        return;
    KGL_Facet *fresh = kgl_new_array<KGL_Facet>(array.count - 1);
    for (int i = 0, k = 0; i < array.count; i++)
        if (i != index)
            fresh[k++] = array.facets[i];
    delete[] array.facets;
    array.facets = fresh;
    array.count--;
}

KGL_FacetArray &kgl_facet_array_assign(KGL_FacetArray &target, const KGL_FacetArray &source)
{
    // Without this test, resize would release the source's facets before they are copied.
    if (&target == &source)
        return target;
    kgl_facet_array_resize(target, source.count);
    for (int i = 0; i < target.count; i++)
        kgl_facet_assign(target.facets[i], source.facets[i]);
    return target;
}
