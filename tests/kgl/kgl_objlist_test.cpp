/*
 * kgl_objlist_test.cpp -- object lists and counted lists: insertion order, cursor
 * moves on removal, the empty node, counts, and release with and without the
 * objects; a random walk checked against a plain model.
 */
#include "kgl_objlist.h"

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "capture.h"
#include "kgl_libmgr.h"
#include "kgl_memmgr.h"
#include "kgl_object.h"
#include "kgl_object_builders.h"

/* The objects of the list from first to last (moves the cursor to the last node). */
static std::vector<KGL_Object *> walk(KGL_ObjectList *list)
{
    // Builds the sequence with first() and then next() until at_end() is true. Because the end
    // test comes before each step, a one-object list gives one entry and the cursor is left on the
    // last node.
    std::vector<KGL_Object *> seen;
    KGL_Object *o = kgl_objectlist_first(list);
    // A list holding only its empty node makes first() return null (see NewListIsOneEmptyNode), so
    // it yields an empty vector rather than a single null entry.
    if (!o) {
        return seen;
    }
    seen.push_back(o);
    while (!kgl_objectlist_at_end(*list)) {
        seen.push_back(kgl_objectlist_next(list));
    }
    return seen;
}

TEST(KglObjlist, NewListIsOneEmptyNode)
{
    // A new list is one node with no object, and that node counts as both the first and the end.
    quiet_init();
    KGL_ObjectList list = kgl_objectlist_new();
    EXPECT_EQ(kgl_objectlist_current(list), nullptr);
    EXPECT_EQ(kgl_objectlist_at_first(list), 1);
    EXPECT_EQ(kgl_objectlist_at_end(list), 1);
    EXPECT_EQ(kgl_objectlist_first(&list), nullptr);
    EXPECT_EQ(kgl_objectlist_last(&list), nullptr);
    // Removing from the lone empty node returns null and keeps the node, so both position flags
    // still read 1 and their sum is 2.
    EXPECT_EQ(kgl_objectlist_remove(&list), nullptr); /* empty: unchanged */
    EXPECT_EQ(kgl_objectlist_at_first(list) + kgl_objectlist_at_end(list), 2);
    EXPECT_EQ(kgl_objectlist_free(list), 0);
    // finalize_counts() matches kClean only if every allocation made since quiet_init() has been
    // released.
    EXPECT_EQ(finalize_counts(), kClean);
}

namespace {

// before selects insert_before over insert_after; order gives, for each position from first to
// last, which of the three objects should sit there.
struct OrderCase {
    const char *name;
    bool before;
    int order[3]; /* indices of a, b, c from first to last */
};

} // namespace

// The cursor always lands on the new object. Inserting after it therefore appends, giving 0 1 2;
// inserting before it puts each new object ahead of the last one, giving 2 1 0.
static const OrderCase kOrderCases[] = {
    {"insert after", false, {0, 1, 2}},
    {"insert before", true, {2, 1, 0}},
};

TEST(KglObjlist, InsertionOrderAndCursor)
{
    for (const OrderCase &c : kOrderCases) {
        SCOPED_TRACE(c.name);
        quiet_init();
        KGL_Object *o[3] = {kgl_vertexobj_new(), kgl_vertexobj_new(), kgl_vertexobj_new()};
        KGL_ObjectList list = kgl_objectlist_new();
        // The node pointer is kept to show that the first insertion reuses the empty node instead
        // of adding a second one.
        KGL_ObjectNode *empty_node = list;
        for (int i = 0; i < 3; i++) {
            if (c.before) {
                kgl_objectlist_insert_before(&list, o[i]);
            } else {
                kgl_objectlist_insert_after(&list, o[i]);
            }
            if (i == 0) {
                EXPECT_EQ(list, empty_node); /* the empty node was filled */
            }
            EXPECT_EQ(kgl_objectlist_current(list), o[i]); /* cursor on the new object */
        }
        std::vector<KGL_Object *> seen = walk(&list);
        ASSERT_EQ(seen.size(), 3u);
        for (int i = 0; i < 3; i++) {
            EXPECT_EQ(seen[i], o[c.order[i]]);
        }
        // walk() left the cursor on the last node, so at_end holds; one step back reaches the
        // middle node, which is neither first nor end.
        EXPECT_EQ(kgl_objectlist_at_end(list), 1);
        EXPECT_EQ(kgl_objectlist_previous(&list), o[c.order[1]]);
        EXPECT_EQ(kgl_objectlist_at_first(list), 0);
        EXPECT_EQ(kgl_objectlist_at_end(list), 0);
        EXPECT_EQ(kgl_objectlist_last(&list), o[c.order[2]]);
        EXPECT_EQ(kgl_objectlist_first(&list), o[c.order[0]]);
        EXPECT_EQ(kgl_objectlist_at_first(list), 1);
        // set() replaces the object at the cursor, which first() put on the first node. The next
        // line puts the original object back, so each object again sits in one node when destroy()
        // releases the objects.
        kgl_objectlist_set(list, o[c.order[2]]);
        EXPECT_EQ(kgl_objectlist_current(list), o[c.order[2]]);
        kgl_objectlist_set(list, o[c.order[0]]);
        kgl_objectlist_destroy(list);
        EXPECT_EQ(finalize_counts(), kClean);
    }
}

namespace {

struct RemoveCase {
    const char *name;
    int size;
    int at;       /* index of the removed node */
    // For example, removing index 2 of three leaves two objects, and the cursor falls back to the
    // new last one, index 1.
    int cursor;   /* index (in the list after removal) of the new cursor, -1: empty */
};

} // namespace

static const RemoveCase kRemoveCases[] = {
    {"middle node: cursor to the following one", 3, 1, 1},
    {"first node: cursor to the new first", 3, 0, 0},
    {"last node: cursor to the new last", 3, 2, 1},
    {"only node: the empty node stays", 1, 0, -1},
};

TEST(KglObjlist, RemoveMovesTheCursor)
{
    for (const RemoveCase &c : kRemoveCases) {
        SCOPED_TRACE(c.name);
        quiet_init();
        std::vector<KGL_Object *> model;
        KGL_ObjectList list = kgl_objectlist_new();
        for (int i = 0; i < c.size; i++) {
            model.push_back(kgl_vertexobj_new());
            kgl_objectlist_insert_after(&list, model.back());
        }
        // first() and then at calls to next() put the cursor on the node that is removed.
        kgl_objectlist_first(&list);
        for (int i = 0; i < c.at; i++) {
            kgl_objectlist_next(&list);
        }
        KGL_Object *removed = kgl_objectlist_remove(&list);
        EXPECT_EQ(removed, model[c.at]);
        model.erase(model.begin() + c.at);
        if (c.cursor < 0) {
            EXPECT_EQ(kgl_objectlist_current(list), nullptr);
            EXPECT_EQ(kgl_objectlist_at_first(list) + kgl_objectlist_at_end(list), 2);
        } else {
            EXPECT_EQ(kgl_objectlist_current(list), model[c.cursor]);
        }
        EXPECT_EQ(walk(&list), model);
        // The removed object is no longer in the list, so destroy() will not release it, and it
        // needs its own release for a clean count.
        kgl_object_destroy(removed);
        kgl_objectlist_destroy(list);
        EXPECT_EQ(finalize_counts(), kClean);
    }
}

TEST(KglObjlist, FreeKeepsObjectsDestroyReleasesThem)
{
    quiet_init();
    KGL_Object *kept[2] = {kgl_vertexobj_new(), kgl_vertexobj_new()};
    KGL_Object *gone[2] = {kgl_vertexobj_new(), kgl_vertexobj_new()};
    KGL_ObjectList a = kgl_objectlist_new();
    KGL_ObjectList b = kgl_objectlist_new();
    for (int i = 0; i < 2; i++) {
        kgl_objectlist_insert_after(&a, kept[i]);
        kgl_objectlist_insert_after(&b, gone[i]);
    }
    // The two lists differ only in the release call: free() leaves the objects live and destroy()
    // releases them.
    kgl_objectlist_first(&b); /* release works from any cursor position */
    EXPECT_EQ(kgl_objectlist_free(a), 0);
    EXPECT_EQ(kgl_objectlist_destroy(b), 0);
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ(kgl_memmgr_is_live(kept[i]), 1);
        EXPECT_EQ(kgl_memmgr_is_live(gone[i]), 0);
        // The objects kept by free() must still be released here, or finalize_counts() would
        // report them.
        kgl_object_destroy(kept[i]);
    }
    EXPECT_EQ(finalize_counts(), kClean);
}

TEST(KglObjlist, CountedListCounts)
{
    quiet_init();
    KGL_CountedList *list = kgl_countedlist_new();
    EXPECT_EQ(kgl_countedlist_id(list), 0);
    EXPECT_EQ(kgl_countedlist_count(list), 0);
    // The id is a plain stored value: it starts at 0 and reads back whatever set_id wrote.
    kgl_countedlist_set_id(list, 17);
    EXPECT_EQ(kgl_countedlist_id(list), 17);
    /* removal from an empty counted list keeps the count at 0 */
    EXPECT_EQ(kgl_countedlist_remove(list), nullptr);
    EXPECT_EQ(kgl_countedlist_count(list), 0);

    KGL_Object *o[4] = {kgl_vertexobj_new(), kgl_vertexobj_new(), kgl_vertexobj_new(),
                        kgl_vertexobj_new()};
    kgl_countedlist_insert_after(list, o[0]);
    // The count tracks objects, not nodes: filling the empty node takes it from 0 to 1.
    EXPECT_EQ(kgl_countedlist_count(list), 1); /* the empty node was filled */
    kgl_countedlist_insert_after(list, o[1]);
    // The cursor is on o1, so insert_before places o2 between o0 and o1 and then moves the cursor
    // onto o2.
    kgl_countedlist_insert_before(list, o[2]); /* o0 o2 o1 */
    EXPECT_EQ(kgl_countedlist_count(list), 3);
    EXPECT_EQ(kgl_countedlist_current(list), o[2]);
    // set() swaps the object at the cursor, so the count stays at 3.
    kgl_countedlist_set(list, o[3]); /* o0 o3 o1 */
    EXPECT_EQ(kgl_countedlist_count(list), 3);
    EXPECT_EQ(kgl_countedlist_first(list), o[0]);
    EXPECT_EQ(kgl_countedlist_at_first(list), 1);
    EXPECT_EQ(kgl_countedlist_next(list), o[3]);
    EXPECT_EQ(kgl_countedlist_next(list), o[1]);
    EXPECT_EQ(kgl_countedlist_at_end(list), 1);
    EXPECT_EQ(kgl_countedlist_previous(list), o[3]);
    EXPECT_EQ(kgl_countedlist_last(list), o[1]);
    // Removing the last node moves the cursor to the new last one, o3. The next two removals empty
    // the list, and a fourth returns null.
    EXPECT_EQ(kgl_countedlist_remove(list), o[1]);
    EXPECT_EQ(kgl_countedlist_count(list), 2);
    EXPECT_EQ(kgl_countedlist_current(list), o[3]);
    EXPECT_EQ(kgl_countedlist_remove(list), o[3]);
    EXPECT_EQ(kgl_countedlist_remove(list), o[0]);
    EXPECT_EQ(kgl_countedlist_count(list), 0);
    EXPECT_EQ(kgl_countedlist_remove(list), nullptr);
    EXPECT_EQ(kgl_countedlist_count(list), 0);
    // insert_before on an emptied list fills the empty node again, the same as insert_after does.
    kgl_countedlist_insert_before(list, o[2]);
    EXPECT_EQ(kgl_countedlist_count(list), 1);
    // free() leaves every object live, including those removed earlier, so all four are released
    // one by one below.
    EXPECT_EQ(kgl_countedlist_free(list), 0);
    for (KGL_Object *x : o) {
        EXPECT_EQ(kgl_memmgr_is_live(x), 1);
        kgl_object_destroy(x);
    }
    EXPECT_EQ(finalize_counts(), kClean);
}

TEST(KglObjlist, CountedListDestroyReleasesItsCells)
{
    /* a hemicube bucket: vertex cells kept in a counted list, released with it */
    for (int mode = 0; mode <= 1; mode++) {
        SCOPED_TRACE(mode);
        quiet_init();
        // The same build and release is run under both memory-manager modes; the cells are never
        // released one by one, so a clean count relies on destroy().
        kgl_memmgr_set_mode(mode);
        kgl_memmgr_set_search(1);
        KGL_CountedList *bucket = kgl_countedlist_new();
        for (int i = 0; i < 50; i++) {
            KGL_Object *cell = kgl_vertexobj_new();
            // The ids run from 1 to 50, so a full walk must sum to 50 * 51 / 2 = 1275.
            kgl_vertexobj_set_id((KGL_VertexObject *)cell->record, i + 1);
            kgl_countedlist_insert_after(bucket, cell);
        }
        int sum = 0;
        KGL_Object *cell = kgl_countedlist_first(bucket);
        for (;;) {
            // The current cell is read before the end test, so the last cell is counted too.
            sum += kgl_vertexobj_id((KGL_VertexObject *)cell->record);
            if (kgl_countedlist_at_end(bucket)) {
                break;
            }
            cell = kgl_countedlist_next(bucket);
        }
        EXPECT_EQ(sum, 50 * 51 / 2);
        EXPECT_EQ(kgl_countedlist_count(bucket), 50);
        EXPECT_EQ(kgl_countedlist_destroy(bucket), 0);
        EXPECT_EQ(finalize_counts(), kClean);
    }
}

TEST(KglObjlist, RandomWalkMatchesModel)
{
    quiet_init();
    kgl_memmgr_set_mode(0);
    KGL_CountedList *list = kgl_countedlist_new();
    std::vector<KGL_Object *> model;
    std::vector<KGL_Object *> all;
    size_t cursor = 0;
    // A fixed seed and a linear congruential step make the 4000 operations the same on every run.
    // Ops 7, and ops 3 or 4 at a boundary, leave the list as it is.
    unsigned seed = 99;
    for (int step = 0; step < 4000; step++) {
        seed = seed * 1664525u + 1013904223u;
        int op = (int)((seed >> 16) % 8);
        if (op <= 1) {
            KGL_Object *o = kgl_vertexobj_new();
            all.push_back(o);
            if (op == 0) {
                kgl_countedlist_insert_after(list, o);
                // insert_after puts the object at cursor + 1 and moves there; on an empty list it
                // fills the node at index 0.
                cursor = model.empty() ? 0 : cursor + 1;
            } else {
                // insert_before puts the object at the cursor's own index and moves the old object
                // one place right, so the cursor index stays the same.
                kgl_countedlist_insert_before(list, o);
                if (model.empty()) {
                    cursor = 0;
                }
            }
            model.insert(model.begin() + (long)cursor, o);
        } else if (op == 2) {
            KGL_Object *removed = kgl_countedlist_remove(list);
            if (model.empty()) {
                EXPECT_EQ(removed, nullptr);
            } else {
                EXPECT_EQ(removed, model[cursor]);
                model.erase(model.begin() + (long)cursor);
                // Removing the last object moves the cursor back one place; otherwise the
                // following object slides into the cursor index. An emptied model keeps cursor 0.
                if (cursor == model.size() && cursor > 0) {
                    cursor--;
                }
            }
        } else if (op == 3 && !kgl_countedlist_at_end(list)) {
            kgl_countedlist_next(list);
            cursor++;
        } else if (op == 4 && !kgl_countedlist_at_first(list)) {
            kgl_countedlist_previous(list);
            cursor--;
        } else if (op == 5) {
            kgl_countedlist_first(list);
            cursor = 0;
        } else if (op == 6) {
            kgl_countedlist_last(list);
            cursor = model.empty() ? 0 : model.size() - 1;
        }
        ASSERT_EQ(kgl_countedlist_count(list), (int)model.size()) << "step " << step;
        ASSERT_EQ(kgl_countedlist_current(list), model.empty() ? nullptr : model[cursor])
            << "step " << step;
        // With an empty model the cursor is 0, which matches the empty node reporting itself as
        // first.
        ASSERT_EQ(kgl_countedlist_at_first(list), cursor == 0 ? 1 : 0) << "step " << step;
        ASSERT_EQ(kgl_countedlist_at_end(list), model.empty() || cursor + 1 == model.size())
            << "step " << step;
    }
    // walk() takes the plain object list that the counted list wraps.
    EXPECT_EQ(walk(&list->list), model);
    kgl_countedlist_free(list);
    // all holds every object created, including removed ones, and free() released none of them, so
    // each is destroyed exactly once.
    for (KGL_Object *o : all) {
        kgl_object_destroy(o);
    }
    EXPECT_EQ(finalize_counts(), kClean);
}
