/*
 * kgl_vector.cpp -- storage of the numeric and string vectors.
 * Numeric arrays come from malloc and go back with free; they are never over-allocated.
 */
#include "kgl_vector.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "kgl_alloc.h"

/* ---- numeric vectors ----------------------------------------------------------------- */

template <typename T>
KGL_NumericVector<T>::KGL_NumericVector() : count(0), elements(nullptr)
{
}

// Starts empty so that resize sees a count different from any n > 0 and allocates; n <= 0 leaves
// the vector empty.
template <typename T>
KGL_NumericVector<T>::KGL_NumericVector(int n) : count(0), elements(nullptr)
{
    resize(n);
}

// Starts empty so that the copy assignment below has no array to free.
template <typename T>
KGL_NumericVector<T>::KGL_NumericVector(const KGL_NumericVector &other)
    : count(0), elements(nullptr)
{
    *this = other;
}

template <typename T>
KGL_NumericVector<T>::KGL_NumericVector(KGL_NumericVector &&other) noexcept
    : count(other.count), elements(other.elements)
{
    // Leaves other empty so that its destructor frees nothing this vector now owns.
    other.count = 0;
    other.elements = nullptr;
}

template <typename T>
KGL_NumericVector<T> &KGL_NumericVector<T>::operator=(const KGL_NumericVector &other)
{
    if (this == &other)
        return *this;
    // When the counts match, resize keeps the present array, so a copy between vectors of equal
    // size allocates nothing.
    resize(other.count);
    // The count test keeps memcpy from touching the null array of an empty vector.
    if (count > 0)
        memcpy(elements, other.elements, sizeof(T) * (size_t)count);
    return *this;
}

template <typename T>
KGL_NumericVector<T> &KGL_NumericVector<T>::operator=(KGL_NumericVector &&other) noexcept
{
    if (this != &other) {
        // Swapping instead of freeing hands this vector's old array to other, which frees it when
        // it is destroyed or reassigned.
        std::swap(count, other.count);
        std::swap(elements, other.elements);
    }
    return *this;
}

template <typename T>
KGL_NumericVector<T>::~KGL_NumericVector()
{
    free(elements);
}

template <typename T>
void KGL_NumericVector<T>::resize(int n)
{
    if (n < 0)
        n = 0;
    // An equal count returns with the old values kept, not zeroed; operator= relies on this to
    // reuse the array.
    if (n == count)
        return;
    free(elements);
    elements = nullptr; /* empty, not freed twice, where the allocation throws */
    count = 0;
    // kgl_calloc fills the new array with zeros; with n of 0 nothing is allocated that needs to be
    // used, and count becomes 0.
    elements = static_cast<T *>(kgl_calloc(n, sizeof(T)));
    count = n;
}

template <typename T>
void KGL_NumericVector<T>::resize_keep(int n)
{
    if (n < 0)
        n = 0;
    if (n == count)
        return;
    // The new array is allocated before the old one is freed, so the old elements are still there
    // to be copied.
    T *fresh = static_cast<T *>(kgl_calloc(n, sizeof(T)));
    // Example: a count of 5 resized to 3 copies 3 elements, and a count of 3 resized to 5 copies 3
    // and leaves 2 zeros.
    int keep = n < count ? n : count;
    if (keep > 0)
        memcpy(fresh, elements, sizeof(T) * (size_t)keep);
    free(elements);
    elements = fresh;
    count = n;
}

template <typename T>
void KGL_NumericVector<T>::zero()
{
    for (int i = 0; i < count; i++)
        elements[i] = T(0);
}

template <typename T>
void KGL_NumericVector<T>::clear()
{
    // An empty vector has no array, so there is nothing to free.
    if (count == 0)
        return;
    free(elements);
    elements = nullptr;
    count = 0;
}

// The member templates are defined only in this file, so these two instantiations are the only
// element types other files can link against.
template struct KGL_NumericVector<double>;
template struct KGL_NumericVector<int>;

/* ---- string vector ------------------------------------------------------------------- */

KGL_StringVector::KGL_StringVector() : count(0), elements(nullptr)
{
}

KGL_StringVector::KGL_StringVector(int n) : count(0), elements(nullptr)
{
    kgl_stringvector_resize(*this, n);
}

KGL_StringVector::KGL_StringVector(const KGL_StringVector &other) : count(0), elements(nullptr)
{
    kgl_stringvector_assign(*this, other);
}

KGL_StringVector::KGL_StringVector(KGL_StringVector &&other) noexcept
    : count(other.count), elements(other.elements)
{
    other.count = 0;
    other.elements = nullptr;
}

KGL_StringVector &KGL_StringVector::operator=(const KGL_StringVector &other)
{
    return kgl_stringvector_assign(*this, other);
}

KGL_StringVector &KGL_StringVector::operator=(KGL_StringVector &&other) noexcept
{
    if (this != &other) {
        std::swap(count, other.count);
        std::swap(elements, other.elements);
    }
    return *this;
}

KGL_StringVector::~KGL_StringVector()
{
    // delete[] matches the new[] in kgl_stringvector_resize and runs each string's destructor.
    delete[] elements;
}

void kgl_stringvector_destroy(KGL_StringVector &v)
{
    kgl_stringvector_resize(v, 0);
}

KGL_StringVector &kgl_stringvector_assign(KGL_StringVector &v, const KGL_StringVector &other)
{
    // Without this test, the resize would delete other's strings before they are copied.
    if (&v == &other)
        return v;
    kgl_stringvector_resize(v, other.count);
    for (int i = 0; i < v.count; i++)
        v.elements[i] = other.elements[i];
    return v;
}

void kgl_stringvector_resize(KGL_StringVector &v, int n)
{
    // The old strings are always destroyed, even when n equals the count, which is why the copy
    // assignment rebuilds every time.
    delete[] v.elements;
    v.elements = nullptr;
    v.count = n > 0 ? n : 0;
    if (v.count > 0) {
        // With nothrow new a failure gives null, which is reported with the element count and the
        // size of one std::string.
        v.elements = new (std::nothrow) std::string[(size_t)v.count];
        if (!v.elements)
            kgl_out_of_memory(v.count, (long long)sizeof(std::string));
    }
}

void kgl_stringvector_resize_keep(KGL_StringVector &v, int n)
{
    if (n < 0)
        n = 0;
    if (n == v.count)
        return;
    // The move constructor leaves v empty and old holding the strings, so the rebuild below cannot
    // destroy them; old frees its array on return.
    KGL_StringVector old(std::move(v));
    kgl_stringvector_resize(v, n);
    int keep = n < old.count ? n : old.count;
    // Example: 3 strings resized to 5 move strings 0-2 across and leave 3 and 4 empty.
    for (int i = 0; i < keep; i++)
        v.elements[i] = std::move(old.elements[i]);
}

void kgl_stringvector_clear(KGL_StringVector &v)
{
    kgl_stringvector_resize(v, 0);
}

void kgl_stringvector_set_empty(KGL_StringVector &v)
{
    // Only the text is cleared; the array and the count stay as they are.
    for (int i = 0; i < v.count; i++)
        v.elements[i].clear();
}
