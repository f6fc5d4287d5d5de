/*
 * kgl_objlist.h -- doubly linked lists of object handles with a built-in cursor, and
 * counted lists (a list with an element count and an id).
 * A list is known only by its cursor node, held in the caller's list variable; the
 * functions that move the cursor take that variable's address.  A list always has
 * at least one node: the empty list is a single node without an object.  Nodes come
 * from the kgl memory manager.  Objects belong to the caller, except that the destroy
 * functions release them deeply (kgl_object_destroy), so lists whose objects share
 * vertices must not be destroyed.  Next at the last node, previous at the first node
 * and the insertion of a null object are outside the contract.
 */
#ifndef KGL_OBJLIST_H
#define KGL_OBJLIST_H

struct KGL_Object;

/* One node of an object list. */
struct KGL_ObjectNode {
    KGL_ObjectNode *previous; /* null at the first node */
    KGL_Object *object;       /* null only in the empty list's single node */
    KGL_ObjectNode *next;     /* null at the last node */
};

/* An object list: its cursor node. */
typedef KGL_ObjectNode *KGL_ObjectList;

/* Counted list: an object list with an element count and an id. */
struct KGL_CountedList {
    int id;              /* 0 at creation */
    int count;           /* number of objects */
    KGL_ObjectList list; /* cursor node */
};

/* ---- object list ---- */

/* A new empty list (one node without an object). */
KGL_ObjectList kgl_objectlist_new();

/* Stores the object in the cursor node when that holds none, else links a new node
 * before (after) the cursor node; the cursor moves to the node holding the object. */
void kgl_objectlist_insert_before(KGL_ObjectList *list, KGL_Object *object);
void kgl_objectlist_insert_after(KGL_ObjectList *list, KGL_Object *object);

/* Unlinks and releases the cursor node and returns its object; the cursor moves to
 * the successor, or to the predecessor at the last node.  The list's only node stays
 * and loses its object (null is returned for an empty list). */
KGL_Object *kgl_objectlist_remove(KGL_ObjectList *list);

/* Replaces the cursor node's object. */
void kgl_objectlist_set(KGL_ObjectList list, KGL_Object *object);

/* The cursor node's object (null for the empty list). */
KGL_Object *kgl_objectlist_current(KGL_ObjectList list);

/* Move the cursor to the first / last / next / previous node and return its object.
 * First and last walk the list; next and previous are constant-time. */
KGL_Object *kgl_objectlist_first(KGL_ObjectList *list);
KGL_Object *kgl_objectlist_last(KGL_ObjectList *list);
KGL_Object *kgl_objectlist_next(KGL_ObjectList *list);
KGL_Object *kgl_objectlist_previous(KGL_ObjectList *list);

/* 1 when the cursor node has no predecessor (successor), else 0. */
int kgl_objectlist_at_first(KGL_ObjectList list);
int kgl_objectlist_at_end(KGL_ObjectList list);

/* Releases every node, keeping the objects; the list is invalid afterwards.
 * Returns 0. */
int kgl_objectlist_free(KGL_ObjectList list);

/* Releases every node and destroys every object deeply; the list is invalid
 * afterwards.  Returns 0. */
int kgl_objectlist_destroy(KGL_ObjectList list);

/* ---- counted list (all take the record made by kgl_countedlist_new) ---- */

/* A new counted list: id 0, count 0, an empty object list. */
KGL_CountedList *kgl_countedlist_new();

/* Object-list insertion at the cursor; the count grows by one. */
void kgl_countedlist_insert_before(KGL_CountedList *list, KGL_Object *object);
void kgl_countedlist_insert_after(KGL_CountedList *list, KGL_Object *object);

/* Object-list removal; the count drops by one, except on an empty list, whose count
 * stays 0 (and null is returned). */
KGL_Object *kgl_countedlist_remove(KGL_CountedList *list);

/* Replaces the cursor's object; the count stays. */
void kgl_countedlist_set(KGL_CountedList *list, KGL_Object *object);

/* Cursor operations as for the object list, on the record's list. */
KGL_Object *kgl_countedlist_current(KGL_CountedList *list);
KGL_Object *kgl_countedlist_first(KGL_CountedList *list);
KGL_Object *kgl_countedlist_last(KGL_CountedList *list);
KGL_Object *kgl_countedlist_next(KGL_CountedList *list);
KGL_Object *kgl_countedlist_previous(KGL_CountedList *list);
int kgl_countedlist_at_first(KGL_CountedList *list);
int kgl_countedlist_at_end(KGL_CountedList *list);

/* Id and count access. */
int kgl_countedlist_id(KGL_CountedList *list);
void kgl_countedlist_set_id(KGL_CountedList *list, int id);
int kgl_countedlist_count(KGL_CountedList *list);

/* Frees the nodes (objects kept) and the record.  Returns 0. */
int kgl_countedlist_free(KGL_CountedList *list);

/* Frees the nodes, destroys every object deeply and frees the record.  Returns 0. */
int kgl_countedlist_destroy(KGL_CountedList *list);

#endif
