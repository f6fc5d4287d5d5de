/*
 * kgl_list_test.cpp -- tests of the typed list: kind transitions, insert and remove
 * positions, the two warnings, deep copies in and out, assignment and append_list.
 * Leaks show up in the sanitizer build, so every list here is ended as users end it.
 */
#include "kgl_list.h"

#include <gtest/gtest.h>

#include "capture.h"
#include "kgl_builders.h"

namespace {

// Facet i of the group is tagged tag + i. For example, facet 1 of a group tagged 10 is checked at
// 366 to have points[0].x equal to 11.
static KGL_FacetGroup tagged_group(double tag, int n)
{
    KGL_FacetGroup g;
    kgl_facet_group_resize(g, n);
    for (int i = 0; i < n; i++)
        g.facets[i] = tagged_facet(tag + i, 3);
    return g;
}

/* Appends or inserts one default item of the given kind into an empty list. */
static void add_item(KGL_List &list, KGL_TYPE kind, bool insert)
{
    // Adding the same item twice, with insert at index 0 or with append, is enough for the kind
    // checks. The contents are never read.
    switch (kind) {
    case KGL_TYPE_VERTEX:
        insert ? kgl_list_insert_point(list, 0, KGL_Point())
               : kgl_list_append_point(list, KGL_Point());
        break;
    case KGL_TYPE_SEGMENT:
        insert ? kgl_list_insert_segment(list, 0, KGL_Segment())
               : kgl_list_append_segment(list, KGL_Segment());
        break;
    case KGL_TYPE_FACET:
        insert ? kgl_list_insert_facet(list, 0, tagged_facet(1, 3))
               : kgl_list_append_facet(list, tagged_facet(1, 3));
        break;
    case KGL_TYPE_FACET_GROUP:
        insert ? kgl_list_insert_facet_group(list, 0, tagged_group(1, 2))
               : kgl_list_append_facet_group(list, tagged_group(1, 2));
        break;
    // Each kind without its own case, including KGL_TYPE_FACET_ARRAY, adds a facet array.
    default:
        insert ? kgl_list_insert_facet_array(list, 0, KGL_FacetArray(2))
               : kgl_list_append_facet_array(list, KGL_FacetArray(2));
        break;
    }
}

// An empty list has kind 0, and the first added item gives the list its kind. Removing the last
// element clears the kind back to 0. Index 5 still removes that single element, although 5 is past
// the end.
TEST(KglList, AppendAndInsertSetTheKindAndRemovingTheLastClearsIt)
{
    for (KGL_TYPE kind = KGL_TYPE_VERTEX; kind <= KGL_TYPE_FACET_ARRAY; kind++) {
        for (int insert = 0; insert < 2; insert++) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << (insert ? " insert" : " append"));
            KGL_List list;
            kgl_list_init(list);
            EXPECT_EQ(kgl_list_count(list), 0);
            EXPECT_EQ(kgl_list_type(list), 0);
            add_item(list, kind, insert != 0);
            add_item(list, kind, insert != 0);
            EXPECT_EQ(kgl_list_count(list), 2);
            EXPECT_EQ(kgl_list_type(list), kind);
            kgl_list_remove(list, 1);
            EXPECT_EQ(kgl_list_count(list), 1);
            EXPECT_EQ(kgl_list_type(list), kind);
            kgl_list_remove(list, 5); /* the only element goes whatever the index */
            EXPECT_EQ(kgl_list_count(list), 0);
            EXPECT_EQ(kgl_list_type(list), 0);
            kgl_list_destroy(list);
        }
    }
}

// Expected count and x values after one insert of x = 9 or one remove. An insert at or past the
// count appends. A remove at or past the count leaves the list as it was.
struct PositionCase {
    const char *name;
    bool insert; /* insert 9 at index, or remove index */
    int index;
    int count;
    double xs[4];
};

/* Starting from the points x = 1, 2, 3. */
static const PositionCase kPositionCases[] = {
    {"insert at 0", true, 0, 4, {9, 1, 2, 3}},
    {"insert at 1", true, 1, 4, {1, 9, 2, 3}},
    {"insert at count appends", true, 3, 4, {1, 2, 3, 9}},
    {"insert past count appends", true, 8, 4, {1, 2, 3, 9}},
    {"remove 0", false, 0, 2, {2, 3}},
    {"remove 1", false, 1, 2, {1, 3}},
    {"remove 2", false, 2, 2, {1, 2}},
    {"remove past the end changes nothing", false, 3, 3, {1, 2, 3}},
};

TEST(KglList, InsertAndRemovePositions)
{
    for (const PositionCase &c : kPositionCases) {
        SCOPED_TRACE(c.name);
        KGL_List list;
        kgl_list_init(list);
        for (int i = 1; i <= 3; i++)
            kgl_list_append_point(list, {(double)i, 0, 0});
        if (c.insert)
            kgl_list_insert_point(list, c.index, {9, 0, 0});
        else
            kgl_list_remove(list, c.index);
        ASSERT_EQ(kgl_list_count(list), c.count);
        EXPECT_EQ(kgl_list_type(list), KGL_TYPE_VERTEX);
        for (int i = 0; i < c.count; i++) {
            KGL_Point p;
            kgl_list_get_point(list, i, p);
            EXPECT_EQ(p.x, c.xs[i]) << "element " << i;
        }
        kgl_list_destroy(list);
    }
}

// When err is empty, the list must end with n elements. When err is not empty, the list must end
// empty, whatever n was.
struct WarningCase {
    const char *name;
    KGL_TYPE kind;
    int n;
    bool via_init; /* kgl_list_init_size instead of set_type + resize */
    const char *err;
    KGL_TYPE kind_after;
};

// Unknown kinds (0, 6, 9, -1) with n > 0 warn, empty the list and reset its kind to 0. A size of 0
// prints nothing and keeps the unknown kind 7.
static const WarningCase kWarningCases[] = {
    {"resize of a list without kind", 0, 3, false, "WARNING: Unknown TYPE !!!\n", 0},
    {"resize of kind 6", 6, 1, false, "WARNING: Unknown TYPE !!!\n", 0},
    {"init_size of kind 9", 9, 2, true, "WARNING: Unknown TYPE !!!\n", 0},
    {"init_size of kind -1", -1, 2, true, "WARNING: Unknown TYPE !!!\n", 0},
    {"resize to 0 keeps an unknown kind quietly", 7, 0, false, "", 7},
    {"init_size to 0 keeps an unknown kind quietly", 7, 0, true, "", 7},
    {"resize of points", KGL_TYPE_VERTEX, 2, false, "", KGL_TYPE_VERTEX},
};

TEST(KglList, ResizeOfAnUnknownKindWarnsAndEmptiesTheList)
{
    for (const WarningCase &c : kWarningCases) {
        SCOPED_TRACE(c.name);
        KGL_List list;
        kgl_list_init(list);
        kgl_list_append_point(list, {1, 2, 3});
        OutputCapture capture;
        if (c.via_init) {
            kgl_list_init_size(list, c.kind, c.n);
        } else {
            kgl_list_set_type(list, c.kind);
            kgl_list_resize(list, c.n);
        }
        capture.stop();
        EXPECT_EQ(capture.err(), c.err);
        EXPECT_EQ(capture.out(), "");
        EXPECT_EQ(kgl_list_type(list), c.kind_after);
        // In "resize of points" (n = 2), the check below expects z = 0 for both points, so even
        // the appended {1, 2, 3} is not kept through the resize.
        int expect_count = c.err[0] == '\0' ? c.n : 0;
        ASSERT_EQ(kgl_list_count(list), expect_count);
        // The points pointer must be null exactly when the list is empty. This holds for the
        // unknown-kind rows too, where no other storage is read.
        EXPECT_EQ(list.points != nullptr, expect_count > 0);
        for (int i = 0; i < expect_count; i++)
            EXPECT_EQ(list.points[i].z, 0.0);
        kgl_list_destroy(list);
    }
}

// With more than one element and an unknown kind, remove only prints its warning. Count, kind and
// contents stay as they were.
TEST(KglList, RemoveFromAListOfUnknownKindWarns)
{
    KGL_List list;
    kgl_list_init(list);
    kgl_list_append_point(list, {1, 0, 0});
    kgl_list_append_point(list, {2, 0, 0});
    kgl_list_set_type(list, 8);
    OutputCapture capture;
    kgl_list_remove(list, 0);
    capture.stop();
    EXPECT_EQ(capture.err(), "WARNING: Unknown type of KGL_List !!!.\n");
    EXPECT_EQ(kgl_list_count(list), 2);
    EXPECT_EQ(kgl_list_type(list), 8);
    EXPECT_EQ(list.points[0].x, 1.0);

    /* One element: cleared whatever the kind, without a warning. */
    kgl_list_set_type(list, KGL_TYPE_VERTEX);
    // Back at the vertex kind, this remove works and leaves one point. That sets up the
    // single-element case under kind 8 below.
    kgl_list_remove(list, 0);
    kgl_list_set_type(list, 8);
    OutputCapture quiet;
    kgl_list_remove(list, 0);
    quiet.stop();
    EXPECT_EQ(quiet.err(), "");
    EXPECT_EQ(kgl_list_count(list), 0);
    EXPECT_EQ(kgl_list_type(list), 0);
    kgl_list_destroy(list);
}

// Resize fills the list with empty facets that have no normal. Set and get copy the point storage,
// and destroy puts the list back to count 0, kind 0 and null facets.
TEST(KglList, FacetsGoInAndComeOutAsDeepCopies)
{
    KGL_List list;
    kgl_list_init(list);
    kgl_list_clear(list);
    kgl_list_set_type(list, KGL_TYPE_FACET);
    kgl_list_resize(list, 5);
    ASSERT_EQ(kgl_list_count(list), 5);
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(list.facets[i].count, 0);
        EXPECT_FALSE(list.facets[i].has_normal);
    }

    KGL_Facet f = tagged_facet(4, 3);
    kgl_facet_compute_normal(f);
    kgl_list_set_facet(list, 2, f);
    // These edits to f happen after the set. The stored facet still reads x = 4 and has 3 points,
    // which shows the list holds its own copy.
    f.points[0].x = 99;
    kgl_facet_append_point(f, {0, 0, 0});

    // out starts with one point tagged 7. The get must replace it, not add to it, so the count is
    // 3, not 4.
    KGL_Facet out = tagged_facet(7, 1);
    kgl_list_get_facet(list, 2, out);
    ASSERT_EQ(out.count, 3);
    EXPECT_EQ(out.points[0].x, 4.0);
    EXPECT_TRUE(out.has_normal);
    EXPECT_NE(out.points, list.facets[2].points);
    out.points[1].x = -1;
    EXPECT_EQ(list.facets[2].points[1].x, 4.0);
    EXPECT_EQ(kgl_list_count(list), 5);
    EXPECT_EQ(kgl_list_type(list), KGL_TYPE_FACET);
    kgl_list_destroy(list);
    EXPECT_EQ(kgl_list_count(list), 0);
    EXPECT_EQ(kgl_list_type(list), 0);
    EXPECT_EQ(list.facets, nullptr);
}

// init_size gives two zero segments, so index 0, never set, reads end.z as 0. Inserting at 0 moves
// the set segment to index 1.
TEST(KglList, OtherKindsRoundTrip)
{
    KGL_List segments;
    kgl_list_init_size(segments, KGL_TYPE_SEGMENT, 2);
    KGL_Segment s = {{1, 2, 3}, {4, 5, 6}};
    kgl_list_set_segment(segments, 1, s);
    KGL_Segment back;
    kgl_list_get_segment(segments, 1, back);
    EXPECT_EQ(back.start.y, 2.0);
    EXPECT_EQ(back.end.z, 6.0);
    kgl_list_get_segment(segments, 0, back);
    EXPECT_EQ(back.end.z, 0.0);
    kgl_list_insert_segment(segments, 0, s);
    EXPECT_EQ(kgl_list_count(segments), 3);
    EXPECT_EQ(segments.segments[0].end.x, 4.0);
    kgl_list_destroy(segments);

    KGL_List arrays;
    kgl_list_init_type(arrays, KGL_TYPE_FACET_ARRAY);
    kgl_list_resize(arrays, 1);
    KGL_FacetArray a;
    kgl_facet_array_append(a, tagged_facet(3, 2));
    kgl_list_set_facet_array(arrays, 0, a);
    // Clearing a after the set must not reach the stored copy. Likewise, fetched is built with 4
    // and still comes back holding only the one stored facet.
    kgl_facet_array_clear(a);
    KGL_FacetArray fetched(4);
    kgl_list_get_facet_array(arrays, 0, fetched);
    ASSERT_EQ(fetched.count, 1);
    EXPECT_EQ(fetched.facets[0].points[1].y, 1.0);
    EXPECT_NE(fetched.facets[0].points, arrays.arrays[0].facets[0].points);
    kgl_list_destroy(arrays);
}

// The source is destroyed and deleted before any check. If assign, copy or the copy constructor
// shared its storage, the reads below would touch freed memory, which the sanitizer build reports.
TEST(KglList, AssignmentAndCopyAreDeep)
{
    KGL_List *source = new KGL_List;
    kgl_list_init(*source);
    kgl_list_append_facet_group(*source, tagged_group(10, 2));
    kgl_list_append_facet_group(*source, tagged_group(20, 1));

    KGL_List target;
    kgl_list_init(target);
    kgl_list_append_point(target, {1, 1, 1});
    kgl_list_assign(target, *source);
    KGL_List copy;
    kgl_list_copy(copy, *source);
    KGL_List constructed(*source);
    kgl_list_destroy(*source);
    delete source;

    const KGL_List *lists[3] = {&target, &copy, &constructed};
    for (const KGL_List *l : lists) {
        ASSERT_EQ(kgl_list_count(*l), 2);
        EXPECT_EQ(kgl_list_type(*l), KGL_TYPE_FACET_GROUP);
        // target held a point before the assign, and its points storage must be gone once it takes
        // the group kind.
        EXPECT_EQ(l->points, nullptr);
        KGL_FacetGroup g;
        kgl_list_get_facet_group(*l, 0, g);
        ASSERT_EQ(g.count, 2);
        EXPECT_EQ(g.facets[1].points[0].x, 11.0);
        kgl_list_get_facet_group(*l, 1, g);
        ASSERT_EQ(g.count, 1);
        EXPECT_EQ(g.facets[0].points[2].y, 2.0);
    }
    // Two independent copies must not share facet storage.
    EXPECT_NE(target.groups[0].facets, copy.groups[0].facets);

    // Assigning a list to itself must keep the same storage and count.
    KGL_FacetGroup *before = target.groups;
    kgl_list_assign(target, target);
    EXPECT_EQ(target.groups, before);
    EXPECT_EQ(kgl_list_count(target), 2);
    kgl_list_destroy(target);
    kgl_list_destroy(copy);
    kgl_list_destroy(constructed);
}

// Appending into an empty list takes the source's kind. Appending a list to itself doubles it: two
// points become four, with x = 1, 2, 1, 2.
TEST(KglList, AppendList)
{
    KGL_List points;
    kgl_list_init(points);
    kgl_list_append_point(points, {1, 0, 0});
    kgl_list_append_point(points, {2, 0, 0});

    KGL_List list;
    kgl_list_init(list);
    kgl_list_append_list(list, points);
    kgl_list_append_list(list, points);
    ASSERT_EQ(kgl_list_count(list), 4);
    EXPECT_EQ(kgl_list_type(list), KGL_TYPE_VERTEX);
    EXPECT_EQ(list.points[2].x, 1.0);
    EXPECT_EQ(list.points[3].x, 2.0);

    kgl_list_append_list(points, points);
    ASSERT_EQ(kgl_list_count(points), 4);
    EXPECT_EQ(points.points[3].x, 2.0);

    // An empty facet list and a kind-0 list that holds one point both add nothing. The destination
    // stays at four vertices and keeps its kind.
    KGL_List empty;
    kgl_list_init_type(empty, KGL_TYPE_FACET);
    kgl_list_append_list(list, empty);
    KGL_List unknown;
    kgl_list_init(unknown);
    kgl_list_append_point(unknown, {5, 0, 0});
    kgl_list_set_type(unknown, 0);
    kgl_list_append_list(list, unknown);
    EXPECT_EQ(kgl_list_count(list), 4);
    EXPECT_EQ(kgl_list_type(list), KGL_TYPE_VERTEX);

    KGL_List facets;
    kgl_list_init(facets);
    kgl_list_append_facet(facets, tagged_facet(6, 3));
    KGL_List into;
    kgl_list_init(into);
    // Appended facets are deep copies: the new point storage differs but holds the same values.
    kgl_list_append_list(into, facets);
    ASSERT_EQ(kgl_list_count(into), 1);
    EXPECT_NE(into.facets[0].points, facets.facets[0].points);
    EXPECT_EQ(into.facets[0].points[0].x, 6.0);

    kgl_list_destroy(points);
    kgl_list_destroy(list);
    kgl_list_destroy(empty);
    kgl_list_destroy(unknown);
    kgl_list_destroy(facets);
    kgl_list_destroy(into);
}

} // namespace
