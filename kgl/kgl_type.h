/*
 * kgl_type.h -- the kind numbers of the KGL library.
 * Vertex, segment and facet are the kinds of the object layer's handles and of the
 * typed list; facet group and facet array exist in the typed list only.  Any other
 * value in an object handle marks a record of unknown kind.
 */
#ifndef KGL_TYPE_H
#define KGL_TYPE_H

/* Kind number as stored in an object handle. */
typedef int KGL_TYPE;

enum {
    KGL_TYPE_VERTEX = 1,      /* vertex object; point in a typed list */
    KGL_TYPE_SEGMENT = 2,     /* segment object; segment in a typed list */
    KGL_TYPE_FACET = 3,       /* facet object; facet in a typed list */
    KGL_TYPE_FACET_GROUP = 4, /* facet group, typed list only */
    KGL_TYPE_FACET_ARRAY = 5  /* facet array, typed list only */
};

#endif
