/*
 * kgl_vector.h -- vectors of doubles, 32-bit integers and strings with value semantics.
 * Indices are 0-based and unchecked; callers keep them in range.  An empty vector has
 * count 0 and no array.  A numeric resize to the count a vector already has changes
 * nothing, and one to another count gives new storage filled with zeros; a string resize
 * always rebuilds the vector with empty strings.
 * Arithmetic on vectors lives with the matrix and vector operators.
 */
#ifndef KGL_VECTOR_H
#define KGL_VECTOR_H

#include <string>

/* Vector of numbers: count elements in one owned array (none when count is 0). */
template <typename T>
struct KGL_NumericVector {
    int count;
    T *elements;

    /* The empty vector. */
    KGL_NumericVector();
    /* n zero elements; the empty vector for n <= 0. */
    explicit KGL_NumericVector(int n);
    /* Deep copy. */
    KGL_NumericVector(const KGL_NumericVector &other);
    /* Takes other's array; other is left empty. */
    KGL_NumericVector(KGL_NumericVector &&other) noexcept;
    /* Resize to other's count (reusing the array when the count is the same), then copy
     * every element; assigning a vector to itself changes nothing. */
    KGL_NumericVector &operator=(const KGL_NumericVector &other);
    /* Exchanges the arrays of the two vectors. */
    KGL_NumericVector &operator=(KGL_NumericVector &&other) noexcept;
    /* Gives the array back. */
    ~KGL_NumericVector();

    /* Element i, unchecked. */
    T &operator[](int i) { return elements[i]; }
    const T &operator[](int i) const { return elements[i]; }

    /* Same count: nothing happens.  Otherwise n zero elements (none for n <= 0). */
    void resize(int n);
    /* Same count: nothing happens.  Otherwise n elements; the first min(n, count) keep
     * their values, the others are 0. */
    void resize_keep(int n);
    /* Every element becomes 0. */
    void zero();
    /* Back to the empty vector; the array is given back. */
    void clear();
};

typedef KGL_NumericVector<double> KGL_Vector;
typedef KGL_NumericVector<int> KGL_IntegerVector;

/* Vector of strings; every resize rebuilds it with empty strings. */
struct KGL_StringVector {
    int count;
    std::string *elements;

    /* The empty vector. */
    KGL_StringVector();
    /* n empty strings; the empty vector for n <= 0. */
    explicit KGL_StringVector(int n);
    /* Deep copy (see kgl_stringvector_copy). */
    KGL_StringVector(const KGL_StringVector &other);
    /* Takes other's array; other is left empty. */
    KGL_StringVector(KGL_StringVector &&other) noexcept;
    /* See kgl_stringvector_assign. */
    KGL_StringVector &operator=(const KGL_StringVector &other);
    /* Exchanges the arrays of the two vectors. */
    KGL_StringVector &operator=(KGL_StringVector &&other) noexcept;
    /* Destroys the strings and gives the array back. */
    ~KGL_StringVector();

    /* String i, unchecked. */
    std::string &operator[](int i) { return elements[i]; }
    const std::string &operator[](int i) const { return elements[i]; }
};

/* ---- KGL_Vector ---------------------------------------------------------------------- */

/* The empty vector. */
inline KGL_Vector kgl_vector_construct() { return KGL_Vector(); }
/* A vector of n zero elements; the empty vector for n <= 0. */
inline KGL_Vector kgl_vector_construct_size(int n) { return KGL_Vector(n); }
/* A deep copy of other. */
inline KGL_Vector kgl_vector_copy(const KGL_Vector &other) { return KGL_Vector(other); }
/* Gives the array back; the vector is empty afterwards. */
inline void kgl_vector_destroy(KGL_Vector &v) { v.clear(); }
/* See KGL_NumericVector::resize. */
inline void kgl_vector_resize(KGL_Vector &v, int n) { v.resize(n); }
/* See KGL_NumericVector::resize_keep. */
inline void kgl_vector_resize_keep(KGL_Vector &v, int n) { v.resize_keep(n); }
/* Every element becomes 0. */
inline void kgl_vector_zero(KGL_Vector &v) { v.zero(); }
/* Back to the empty vector. */
inline void kgl_vector_clear(KGL_Vector &v) { v.clear(); }

/* ---- KGL_IntegerVector --------------------------------------------------------------- */

/* The empty vector. */
inline KGL_IntegerVector kgl_integer_vector_construct() { return KGL_IntegerVector(); }
/* A vector of n zero elements; the empty vector for n <= 0. */
inline KGL_IntegerVector kgl_integer_vector_construct_size(int n) { return KGL_IntegerVector(n); }
/* A deep copy of other. */
inline KGL_IntegerVector kgl_integer_vector_copy(const KGL_IntegerVector &other)
{
    return KGL_IntegerVector(other);
}
/* Gives the array back; the vector is empty afterwards. */
inline void kgl_integer_vector_destroy(KGL_IntegerVector &v) { v.clear(); }
/* See KGL_NumericVector::resize. */
inline void kgl_integer_vector_resize(KGL_IntegerVector &v, int n) { v.resize(n); }
/* See KGL_NumericVector::resize_keep. */
inline void kgl_integer_vector_resize_keep(KGL_IntegerVector &v, int n) { v.resize_keep(n); }
/* Every element becomes 0. */
inline void kgl_integer_vector_zero(KGL_IntegerVector &v) { v.zero(); }
/* Back to the empty vector. */
inline void kgl_integer_vector_clear(KGL_IntegerVector &v) { v.clear(); }

/* ---- KGL_StringVector ---------------------------------------------------------------- */

/* The empty vector. */
inline KGL_StringVector kgl_stringvector_construct() { return KGL_StringVector(); }
/* n empty strings; the empty vector for n <= 0. */
inline KGL_StringVector kgl_stringvector_construct_size(int n) { return KGL_StringVector(n); }
/* A deep copy of other. */
inline KGL_StringVector kgl_stringvector_copy(const KGL_StringVector &other)
{
    return KGL_StringVector(other);
}
/* Destroys the strings and gives the array back. */
void kgl_stringvector_destroy(KGL_StringVector &v);
/* v becomes a copy of other; returns v. */
KGL_StringVector &kgl_stringvector_assign(KGL_StringVector &v, const KGL_StringVector &other);
/* Always rebuilds: n empty strings (the empty vector for n <= 0), even when n is the
 * current count. */
void kgl_stringvector_resize(KGL_StringVector &v, int n);
/* Same count: nothing happens.  Otherwise n strings; the first min(n, count) keep their
 * text, the others are empty. */
void kgl_stringvector_resize_keep(KGL_StringVector &v, int n);
/* Back to the empty vector. */
void kgl_stringvector_clear(KGL_StringVector &v);
/* Every string becomes empty; the count stays. */
void kgl_stringvector_set_empty(KGL_StringVector &v);
/* A reference to string i, for reading and writing. */
inline std::string &kgl_stringvector_at(KGL_StringVector &v, int i) { return v.elements[i]; }
/* A copy of string i. */
inline std::string kgl_stringvector_get(const KGL_StringVector &v, int i) { return v.elements[i]; }
/* The number of strings. */
inline int kgl_stringvector_size(const KGL_StringVector &v) { return v.count; }

#endif
