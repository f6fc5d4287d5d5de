/*
 * kgl_facet_array_test.cpp -- tests of the facet array: independent copies on append,
 * insert positions, removal of the last facet whatever the index, resize and assign.
 */
#include "kgl_facet_array.h"

#include <gtest/gtest.h>

#include "kgl_builders.h"

namespace {

// Asserts the count first so the loop never reads past the stored facets; each facet must also be
// nonempty before the x of its first vertex, used here as the facet's tag, is compared.
static void expect_tags(const KGL_FacetArray &a, const double *tags, int n)
{
    ASSERT_EQ(kgl_facet_array_count(a), n);
    for (int i = 0; i < n; i++) {
        ASSERT_GT(a.facets[i].count, 0) << "facet " << i;
        EXPECT_EQ(a.facets[i].points[0].x, tags[i]) << "facet " << i;
    }
}

// Changing f after each append, including the last change to 99, must not reach the stored facets,
// and only the facet appended after kgl_facet_compute_normal carries a normal.
TEST(KglFacetArray, AppendStoresIndependentCopies)
{
    KGL_FacetArray a = kgl_facet_array_construct();
    KGL_Facet f = tagged_facet(1, 3);
    kgl_facet_array_append(a, f);
    f.points[0].x = 2;
    kgl_facet_compute_normal(f);
    kgl_facet_array_append(a, f);
    f.points[0].x = 3;
    kgl_facet_array_append(a, f);
    f.points[0].x = 99;
    const double tags[3] = {1, 2, 3};
    expect_tags(a, tags, 3);
    EXPECT_FALSE(a.facets[0].has_normal);
    EXPECT_EQ(a.facets[0].normal.z, 0.0);
    EXPECT_TRUE(a.facets[1].has_normal);
    // Distinct point buffers show that each append gives the stored facet its own vertex storage.
    EXPECT_NE(a.facets[0].points, a.facets[1].points);

    /* Appending an element of the array itself. */
    kgl_facet_array_append(a, kgl_facet_array_at(a, 0));
    // The fourth facet reads tag 1, so appending a reference to an element of the same array
    // stores an intact copy.
    const double tags4[4] = {1, 2, 3, 1};
    expect_tags(a, tags4, 4);
    // After destroy the array must report zero facets and a null facet pointer.
    kgl_facet_array_destroy(a);
    EXPECT_EQ(a.count, 0);
    EXPECT_EQ(a.facets, nullptr);
}

struct InsertCase {
    const char *name;
    int index;
    double tags[3];
};

// The array starts as tags 1 and 2, so an index equal to the count of 2 puts tag 9 at the end.
static const InsertCase kInsertCases[] = {
    {"index 0 makes it first", 0, {9, 1, 2}},
    {"index 1", 1, {1, 9, 2}},
    {"index count appends", 2, {1, 2, 9}},
};

TEST(KglFacetArray, InsertPositions)
{
    for (const InsertCase &c : kInsertCases) {
        SCOPED_TRACE(c.name);
        KGL_FacetArray a;
        kgl_facet_array_append(a, tagged_facet(1, 3));
        kgl_facet_array_append(a, tagged_facet(2, 3));
        kgl_facet_array_insert(a, c.index, tagged_facet(9, 2));
        expect_tags(a, c.tags, 3);
    }
}

struct RemoveCase {
    const char *name;
    int start;
    int index;
    int remaining;
    double tags[3];
};

// With a single facet even index 5 empties the array, while with three facets index 3 removes
// nothing.
static const RemoveCase kRemoveCases[] = {
    {"only facet goes whatever the index", 1, 5, 0, {0}},
    {"first of three", 3, 0, 2, {1, 2}},
    {"middle of three", 3, 1, 2, {0, 2}},
    {"last of three", 3, 2, 2, {0, 1}},
    {"index past the end changes nothing", 3, 3, 3, {0, 1, 2}},
};

TEST(KglFacetArray, Remove)
{
    for (const RemoveCase &c : kRemoveCases) {
        SCOPED_TRACE(c.name);
        KGL_FacetArray a;
        for (int i = 0; i < c.start; i++)
            kgl_facet_array_append(a, tagged_facet(i, 3));
        kgl_facet_array_remove(a, c.index);
        expect_tags(a, c.tags, c.remaining);
        // Emptying the array must also release its facet storage.
        if (c.remaining == 0) {
            EXPECT_EQ(a.facets, nullptr);
        }
    }
}

TEST(KglFacetArray, ResizeSetAssignAndCopy)
{
    KGL_FacetArray a = kgl_facet_array_construct_size(2);
    kgl_facet_array_set(a, 0, tagged_facet(5, 3));
    // All four facets read empty afterwards, including facet 0 that was just set, so resize does
    // not keep existing contents.
    kgl_facet_array_resize(a, 4);
    ASSERT_EQ(a.count, 4);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(a.facets[i].count, 0);
    kgl_facet_array_resize(a, 0);
    EXPECT_EQ(a.count, 0);
    EXPECT_EQ(a.facets, nullptr);

    // The source is deleted before any check, so both results must own their vertex storage;
    // assign also shrinks five from five facets to two.
    KGL_FacetArray *source = new KGL_FacetArray(2);
    kgl_facet_array_set(*source, 0, tagged_facet(7, 3));
    kgl_facet_array_set(*source, 1, tagged_facet(8, 1));
    KGL_FacetArray five = kgl_facet_array_construct_size(5);
    kgl_facet_array_assign(five, *source);
    KGL_FacetArray copy = kgl_facet_array_copy(*source);
    delete source;
    const double tags[2] = {7, 8};
    expect_tags(five, tags, 2);
    expect_tags(copy, tags, 2);
    EXPECT_EQ(five.facets[0].count, 3);
    EXPECT_EQ(five.facets[1].count, 1);
    // Writing through the copy must leave five unchanged, so the two share no vertex buffers.
    kgl_facet_array_at(copy, 1).points[0].x = 1;
    EXPECT_EQ(five.facets[1].points[0].x, 8.0);
    // Self-assignment must leave the count and tags intact.
    kgl_facet_array_assign(five, five);
    expect_tags(five, tags, 2);
}

} // namespace
