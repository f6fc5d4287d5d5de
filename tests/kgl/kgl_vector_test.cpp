/*
 * kgl_vector_test.cpp -- sizing, copying and clearing of the double, integer and string
 * vectors.  Values left unset by a resize are not checked: only counts, kept values and
 * whether the array was reused are.
 */
#include "kgl_vector.h"

#include "kgl_builders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

/* Local names: other test files of this executable use the same case-table names. */
namespace {

// Builds the vector at its final size first, then writes each string through kgl_stringvector_at,
// so the count always equals the input's size; for {"a", "b"} that is count 2 holding "a", "b".
static KGL_StringVector make_string_vector(const std::vector<std::string> &v)
{
    KGL_StringVector r = kgl_stringvector_construct_size((int)v.size());
    for (int i = 0; i < r.count; i++)
        kgl_stringvector_at(r, i) = v[i];
    return r;
}

// Compares the count first and then each element. The count check is an ASSERT, so a mismatch
// returns from this helper before the loop can index past the expected values. An empty
// expectation also demands a null element pointer, so every empty check here also tests that no
// array was kept.
template <typename V, typename T>
static void expect_elements(const V &v, const std::vector<T> &expect)
{
    ASSERT_EQ(v.count, (int)expect.size());
    if (expect.empty()) {
        // An empty vector must hold no array at all, not just a zero count.
        EXPECT_EQ(v.elements, nullptr);
    }
    for (int i = 0; i < v.count; i++)
        EXPECT_EQ(v.elements[i], expect[i]) << "element " << i;
}

/* ---- numeric vectors ----------------------------------------------------------------- */

struct ResizeCase {
    const char *name;
    int n;
    int expect_count;
    // The tests start from four elements, so only the count-4 case expects the old pointer and
    // values back.
    bool same_array; /* the array of 4 elements is reused untouched */
};

static const ResizeCase kResizeCases[] = {
    {"same count keeps array and values", 4, 4, true},
    {"larger count gives new array", 5, 5, false},
    {"smaller count gives new array", 2, 2, false},
    {"zero gives the empty vector", 0, 0, false},
};

TEST(KglVector, ResizeChangesStorageOnlyForNewCount)
{
    for (const ResizeCase &c : kResizeCases) {
        SCOPED_TRACE(c.name);
        KGL_Vector v = vec({1, 2, 3, 4});
        double *before = v.elements;
        // Only counts are checked after a different count, since values a plain resize leaves are
        // not compared.
        kgl_vector_resize(v, c.n);
        EXPECT_EQ(v.count, c.expect_count);
        if (c.same_array) {
            EXPECT_EQ(v.elements, before);
            expect_elements(v, std::vector<double>{1, 2, 3, 4});
        }
        // A count of zero must drop the array, giving the same null pointer as a newly constructed
        // vector.
        if (c.expect_count == 0) {
            EXPECT_EQ(v.elements, nullptr);
        }

        KGL_IntegerVector iv = ivec({1, 2, 3, 4});
        int *ibefore = iv.elements;
        kgl_integer_vector_resize(iv, c.n);
        EXPECT_EQ(iv.count, c.expect_count);
        if (c.same_array) {
            EXPECT_EQ(iv.elements, ibefore);
            expect_elements(iv, std::vector<int>{1, 2, 3, 4});
        }
        if (c.expect_count == 0) {
            EXPECT_EQ(iv.elements, nullptr);
        }
    }
}

struct ResizeKeepCase {
    const char *name;
    int n;
    std::vector<int> expect;
    bool same_array;
};

// Each case starts from {1, 2, 3}. Growing to 5 keeps those three and zero-fills the two new
// slots, giving {1, 2, 3, 0, 0}. Shrinking to 2 keeps only {1, 2}.
static const ResizeKeepCase kResizeKeepCases[] = {
    {"grow pads with zeros", 5, {1, 2, 3, 0, 0}, false},
    {"shrink keeps the front", 2, {1, 2}, false},
    {"same count changes nothing", 3, {1, 2, 3}, true},
    {"zero gives the empty vector", 0, {}, false},
};

TEST(KglVector, ResizeKeepKeepsLeadingValues)
{
    for (const ResizeKeepCase &c : kResizeKeepCases) {
        SCOPED_TRACE(c.name);
        KGL_Vector v = vec({1, 2, 3});
        double *before = v.elements;
        kgl_vector_resize_keep(v, c.n);
        // The integer expectations are widened to doubles so one table serves both vector kinds.
        expect_elements(v, std::vector<double>(c.expect.begin(), c.expect.end()));
        // Only the same-count case checks pointer reuse, and only for the double vector; the
        // integer vector's values are checked but not its pointer.
        if (c.same_array) {
            EXPECT_EQ(v.elements, before);
        }

        KGL_IntegerVector iv = ivec({1, 2, 3});
        kgl_integer_vector_resize_keep(iv, c.n);
        expect_elements(iv, c.expect);
    }
}

TEST(KglVector, GrowingAnEmptyVectorKeepingContentsGivesZeros)
{
    KGL_Vector v = kgl_vector_construct();
    // Growing from no array still zero-fills every new slot, because there are no leading values
    // to keep.
    kgl_vector_resize_keep(v, 3);
    expect_elements(v, std::vector<double>{0, 0, 0});
}

TEST(KglVector, ConstructionSizes)
{
    KGL_Vector e = kgl_vector_construct();
    expect_elements(e, std::vector<double>{});
    KGL_Vector z = kgl_vector_construct_size(0);
    expect_elements(z, std::vector<double>{});
    KGL_Vector s = kgl_vector_construct_size(3);
    EXPECT_EQ(s.count, 3);
    EXPECT_NE(s.elements, nullptr);
    KGL_IntegerVector iz = kgl_integer_vector_construct_size(0);
    expect_elements(iz, std::vector<int>{});
}

TEST(KglVector, AssignmentToSameCountReusesArray)
{
    KGL_Vector a = vec({7, 8, 9});
    KGL_Vector b = vec({1, 2, 3});
    double *before = b.elements;
    // b already has three elements, so assignment copies a's values into b's own array instead of
    // taking a new one or sharing a's.
    b = a;
    EXPECT_EQ(b.elements, before);
    expect_elements(b, std::vector<double>{7, 8, 9});
    EXPECT_NE(b.elements, a.elements);

    // A five-element target shrinks to a's three values; the pointer is not checked here.
    KGL_Vector c = vec({1, 2, 3, 4, 5});
    c = a;
    expect_elements(c, std::vector<double>{7, 8, 9});

    // Self-assignment goes through a reference so the same object appears on both sides and must
    // leave its values intact.
    KGL_Vector &self = c;
    c = self;
    expect_elements(c, std::vector<double>{7, 8, 9});

    // Assigning an empty vector must also drop the target's array, as the null check in
    // expect_elements demands.
    c = kgl_vector_construct();
    expect_elements(c, std::vector<double>{});
}

TEST(KglVector, CopiesAreDeep)
{
    KGL_Vector a = vec({1, 2});
    KGL_Vector b = kgl_vector_copy(a);
    // Writing to the copy must leave the source unchanged, which shows the copy has its own array.
    b[0] = 5;
    expect_elements(a, std::vector<double>{1, 2});
    expect_elements(b, std::vector<double>{5, 2});

    KGL_IntegerVector ia = ivec({1, 2});
    KGL_IntegerVector ib = kgl_integer_vector_copy(ia);
    ib[1] = 9;
    expect_elements(ia, std::vector<int>{1, 2});
    expect_elements(ib, std::vector<int>{1, 9});

    KGL_Vector empty = kgl_vector_copy(kgl_vector_construct());
    expect_elements(empty, std::vector<double>{});
}

TEST(KglVector, ZeroAndClear)
{
    KGL_Vector v = vec({1, -2, 3});
    kgl_vector_zero(v);
    expect_elements(v, std::vector<double>{0, 0, 0});
    // Clearing releases the array; zero then clear run again on the empty vector must still leave
    // it empty.
    kgl_vector_clear(v);
    expect_elements(v, std::vector<double>{});
    /* Both are harmless on the empty vector. */
    kgl_vector_zero(v);
    kgl_vector_clear(v);
    expect_elements(v, std::vector<double>{});

    KGL_IntegerVector iv = ivec({4, 5});
    kgl_integer_vector_zero(iv);
    expect_elements(iv, std::vector<int>{0, 0});
    // destroy empties an integer vector the same way clear empties a double one.
    kgl_integer_vector_destroy(iv);
    expect_elements(iv, std::vector<int>{});
}

/* ---- string vector ------------------------------------------------------------------- */

struct StringResizeCase {
    const char *name;
    bool keep;
    int n;
    std::vector<std::string> expect;
};

// Without keep, every remaining string is blanked even when the count is unchanged. With keep, the
// leading strings survive and new slots are "".
static const StringResizeCase kStringResizeCases[] = {
    {"resize to same count empties", false, 2, {"", ""}},
    {"resize to more empties", false, 3, {"", "", ""}},
    {"resize to zero", false, 0, {}},
    {"resize keep to same count", true, 2, {"a", "b"}},
    {"resize keep to more", true, 3, {"a", "b", ""}},
    {"resize keep to fewer", true, 1, {"a"}},
    {"resize keep to zero", true, 0, {}},
};

TEST(KglStringVector, ResizeRebuildsResizeKeepKeeps)
{
    for (const StringResizeCase &c : kStringResizeCases) {
        SCOPED_TRACE(c.name);
        KGL_StringVector v = make_string_vector({"a", "b"});
        if (c.keep)
            kgl_stringvector_resize_keep(v, c.n);
        else
            kgl_stringvector_resize(v, c.n);
        expect_elements(v, c.expect);
        // The size query must agree with the count field in every case.
        EXPECT_EQ(kgl_stringvector_size(v), (int)c.expect.size());
    }
}

TEST(KglStringVector, CopyAssignAndAccess)
{
    KGL_StringVector empty = kgl_stringvector_copy(kgl_stringvector_construct());
    expect_elements(empty, std::vector<std::string>{});

    KGL_StringVector a = make_string_vector({"x", "yz"});
    KGL_StringVector b = kgl_stringvector_copy(a);
    kgl_stringvector_at(b, 0) = "changed";
    expect_elements(a, std::vector<std::string>{"x", "yz"});
    EXPECT_EQ(kgl_stringvector_get(b, 0), "changed");

    KGL_StringVector c = make_string_vector({"1", "2", "3"});
    // Assignment returns the target itself, so the address comparison checks it returns a
    // reference to c.
    EXPECT_EQ(&kgl_stringvector_assign(c, a), &c);
    expect_elements(c, std::vector<std::string>{"x", "yz"});
    // Self-assignment must keep both strings.
    kgl_stringvector_assign(c, c);
    expect_elements(c, std::vector<std::string>{"x", "yz"});

    // get returns a copy, so appending to it leaves the stored "yz" untouched.
    std::string got = kgl_stringvector_get(c, 1);
    got += "!";
    EXPECT_EQ(kgl_stringvector_get(c, 1), "yz");
}

TEST(KglStringVector, SetEmptyKeepsCountClearEmpties)
{
    KGL_StringVector v = make_string_vector({"a", "b", "c"});
    // set_empty keeps the count of three but blanks each string; clear then removes the elements
    // altogether.
    kgl_stringvector_set_empty(v);
    expect_elements(v, std::vector<std::string>{"", "", ""});
    kgl_stringvector_clear(v);
    expect_elements(v, std::vector<std::string>{});
    KGL_StringVector w = make_string_vector({"a"});
    kgl_stringvector_destroy(w);
    expect_elements(w, std::vector<std::string>{});
}

} // namespace
