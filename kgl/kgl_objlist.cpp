/*
 * kgl_objlist.cpp -- object lists with a cursor node and counted lists over them.
 */
#include "kgl_objlist.h"

#include "kgl_memmgr.h"
#include "kgl_object.h"

// The node starts with both links null, so on its own it is both the first and the last node of a
// list.
static KGL_ObjectNode *new_node(KGL_Object *object)
{
    KGL_ObjectNode *node = (KGL_ObjectNode *)kgl_memmgr_malloc((int)sizeof(KGL_ObjectNode));
    node->previous = nullptr;
    node->object = object;
    node->next = nullptr;
    return node;
}

static int is_empty(KGL_ObjectList list)
{
    // This is true only for a list's sole node with no object, which is the state
    // kgl_objectlist_new creates and the state removing the last object returns to.
    return (!list->object && !list->previous && !list->next) ? 1 : 0;
}

/* ---- object list ---- */

KGL_ObjectList kgl_objectlist_new()
{
    return new_node(nullptr);
}

/* The side of a node a cursor operation works on: its link toward that side and the
 * link back. */
typedef KGL_ObjectNode *KGL_ObjectNode::*Link;

/* Fills an empty cursor node, else links a new node on the side of toward; the cursor
 * moves to the node holding the object. */
static void insert_beside(KGL_ObjectList *list, KGL_Object *object, Link toward, Link back)
{
    KGL_ObjectNode *cursor = *list;
    if (!cursor->object) {
        cursor->object = object;
        return;
    }
    // Example: the cursor is at A in the list A B and we insert C after A. C.next takes B and
    // C.previous takes A. Then B.previous and A.next both point to C, and the cursor moves to C,
    // giving A C B.
    KGL_ObjectNode *node = new_node(object);
    node->*toward = cursor->*toward;
    node->*back = cursor;
    // The old neighbour's back link is rewritten before cursor->*toward is overwritten; in the
    // other order the neighbour would be lost.
    if (cursor->*toward) {
        (cursor->*toward)->*back = node;
    }
    cursor->*toward = node;
    *list = node;
}

/* Moves the cursor along toward to the end of the list; returns its object. */
static KGL_Object *move_to_end(KGL_ObjectList *list, Link toward)
{
    KGL_ObjectNode *node = *list;
    // The walk stops at the node whose link toward that side is null, so its cost grows with the
    // distance from the cursor.
    while (node->*toward) {
        node = node->*toward;
    }
    *list = node;
    return node->object;
}

void kgl_objectlist_insert_before(KGL_ObjectList *list, KGL_Object *object)
{
    insert_beside(list, object, &KGL_ObjectNode::previous, &KGL_ObjectNode::next);
}

void kgl_objectlist_insert_after(KGL_ObjectList *list, KGL_Object *object)
{
    insert_beside(list, object, &KGL_ObjectNode::next, &KGL_ObjectNode::previous);
}

KGL_Object *kgl_objectlist_remove(KGL_ObjectList *list)
{
    KGL_ObjectNode *cursor = *list;
    KGL_Object *object = cursor->object;
    // The sole node is cleared instead of freed, so the list keeps at least one node.
    if (!cursor->previous && !cursor->next) {
        cursor->object = nullptr;
        return object;
    }
    // Example: removing C from A C B sets A.next to B and B.previous to A. The cursor then moves
    // to B, the successor, which is preferred over the predecessor.
    if (cursor->previous) {
        cursor->previous->next = cursor->next;
    }
    if (cursor->next) {
        cursor->next->previous = cursor->previous;
    }
    *list = cursor->next ? cursor->next : cursor->previous;
    // The node is freed only after its neighbours are relinked and the cursor has moved off it.
    kgl_memmgr_free(cursor);
    return object;
}

void kgl_objectlist_set(KGL_ObjectList list, KGL_Object *object)
{
    list->object = object;
}

KGL_Object *kgl_objectlist_current(KGL_ObjectList list)
{
    return list->object;
}

KGL_Object *kgl_objectlist_first(KGL_ObjectList *list)
{
    return move_to_end(list, &KGL_ObjectNode::previous);
}

KGL_Object *kgl_objectlist_last(KGL_ObjectList *list)
{
    return move_to_end(list, &KGL_ObjectNode::next);
}

KGL_Object *kgl_objectlist_next(KGL_ObjectList *list)
{
    *list = (*list)->next;
    return (*list)->object;
}

KGL_Object *kgl_objectlist_previous(KGL_ObjectList *list)
{
    *list = (*list)->previous;
    return (*list)->object;
}

int kgl_objectlist_at_first(KGL_ObjectList list)
{
    return list->previous ? 0 : 1;
}

int kgl_objectlist_at_end(KGL_ObjectList list)
{
    return list->next ? 0 : 1;
}

/* Releases every node from the first on; with deep set, each node's object is
 * destroyed right after its node. */
static void release_nodes(KGL_ObjectList list, int deep)
{
    // This moves only this function's copy of the cursor, so the caller's variable is untouched.
    // Starting at the first node lets the loop reach every node by following next.
    kgl_objectlist_first(&list);
    while (list) {
        KGL_ObjectNode *next = list->next;
        KGL_Object *object = list->object;
        if (next) {
            // Clearing the back link means the surviving node never points at the node freed
            // below.
            next->previous = nullptr;
        }
        kgl_memmgr_free(list);
        if (deep) {
            // The object pointer was read before the node was freed, so destroying it here does
            // not touch freed memory.
            kgl_object_destroy(object);
        }
        list = next;
    }
}

int kgl_objectlist_free(KGL_ObjectList list)
{
    release_nodes(list, 0);
    return 0;
}

int kgl_objectlist_destroy(KGL_ObjectList list)
{
    release_nodes(list, 1);
    return 0;
}

/* ---- counted list ---- */

KGL_CountedList *kgl_countedlist_new()
{
    KGL_CountedList *list = (KGL_CountedList *)kgl_memmgr_malloc((int)sizeof(KGL_CountedList));
    list->id = 0;
    list->count = 0;
    list->list = kgl_objectlist_new();
    return list;
}

void kgl_countedlist_insert_before(KGL_CountedList *list, KGL_Object *object)
{
    // The count also grows when the insertion only fills the empty cursor node, because that node
    // held no object before.
    kgl_objectlist_insert_before(&list->list, object);
    list->count++;
}

void kgl_countedlist_insert_after(KGL_CountedList *list, KGL_Object *object)
{
    kgl_objectlist_insert_after(&list->list, object);
    list->count++;
}

KGL_Object *kgl_countedlist_remove(KGL_CountedList *list)
{
    // Skipping an empty list keeps the count from dropping below 0. A single node that holds an
    // object passes this check, and the count falls to 0.
    if (is_empty(list->list)) {
        return nullptr;
    }
    list->count--;
    return kgl_objectlist_remove(&list->list);
}

void kgl_countedlist_set(KGL_CountedList *list, KGL_Object *object)
{
    kgl_objectlist_set(list->list, object);
}

KGL_Object *kgl_countedlist_current(KGL_CountedList *list)
{
    return kgl_objectlist_current(list->list);
}

KGL_Object *kgl_countedlist_first(KGL_CountedList *list)
{
    return kgl_objectlist_first(&list->list);
}

KGL_Object *kgl_countedlist_last(KGL_CountedList *list)
{
    return kgl_objectlist_last(&list->list);
}

KGL_Object *kgl_countedlist_next(KGL_CountedList *list)
{
    return kgl_objectlist_next(&list->list);
}

KGL_Object *kgl_countedlist_previous(KGL_CountedList *list)
{
    return kgl_objectlist_previous(&list->list);
}

int kgl_countedlist_at_first(KGL_CountedList *list)
{
    return kgl_objectlist_at_first(list->list);
}

int kgl_countedlist_at_end(KGL_CountedList *list)
{
    return kgl_objectlist_at_end(list->list);
}

int kgl_countedlist_id(KGL_CountedList *list)
{
    return list->id;
}

void kgl_countedlist_set_id(KGL_CountedList *list, int id)
{
    list->id = id;
}

int kgl_countedlist_count(KGL_CountedList *list)
{
    return list->count;
}

int kgl_countedlist_free(KGL_CountedList *list)
{
    // The nodes go first because the cursor is read from the record, which is freed afterwards.
    kgl_objectlist_free(list->list);
    kgl_memmgr_free(list);
    return 0;
}

int kgl_countedlist_destroy(KGL_CountedList *list)
{
    kgl_objectlist_destroy(list->list);
    kgl_memmgr_free(list);
    return 0;
}
