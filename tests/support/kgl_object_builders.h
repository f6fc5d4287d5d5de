/*
 * kgl_object_builders.h -- helpers shared by the object-layer tests and benchmark: a quiet
 * start and stop of the library manager, typed access to a handle's record, and vertex
 * and facet objects built from coordinates.  Header-only.  Objects built here belong to
 * the caller (kgl_object_destroy of a facet releases its vertices too).  The start and
 * stop helpers swallow the console through capture.h, so only tests call them; the
 * builders need nothing but the kgl library.
 */
#ifndef KLS_TEST_KGL_OBJECT_BUILDERS_H
#define KLS_TEST_KGL_OBJECT_BUILDERS_H

#include <string>

#include "capture.h"
#include "kgl_libmgr.h"
#include "kgl_object.h"

/* What finalize_counts gives when every tracked block was released and none is trash. */
static const char *const kClean =
    "    number of freed objects = 0\n    number trash objects  = 0\n";

/* ---- library start and stop ---------------------------------------------------------- */

/* Starts the library afresh, also after a test that failed half-way. */
inline void quiet_init()
{
    OutputCapture cap;
    kgl_libmgr_finalize();
    kgl_libmgr_init();
}

/* Finalizes the library manager and returns what it printed. */
inline std::string finalize_text()
{
    OutputCapture cap;
    kgl_libmgr_finalize();
    return cap.out();
}

/* Finalizes, puts the tolerance mode back to 1 (the mode outlives a finalize) and
 * returns the memory manager's two count lines (all that was printed when they are
 * missing). */
inline std::string finalize_counts()
{
    std::string out = finalize_text();
    kgl_libmgr_set_tolerance_mode(1);
    size_t at = out.find("    number of freed");
    return at == std::string::npos ? out : out.substr(at);
}

/* ---- records and objects ------------------------------------------------------------- */

/* The record of a vertex, facet or segment handle. */
inline KGL_VertexObject *V(KGL_Object *o)
{
    return (KGL_VertexObject *)o->record;
}
inline KGL_FacetObject *F(KGL_Object *o)
{
    return (KGL_FacetObject *)o->record;
}
inline KGL_SegmentObject *S(KGL_Object *o)
{
    return (KGL_SegmentObject *)o->record;
}

/* A new vertex object at (x, y, z). */
inline KGL_Object *vertex(double x, double y, double z)
{
    KGL_Object *v = kgl_vertexobj_new();
    kgl_vertexobj_set(V(v), x, y, z);
    return v;
}

/* A facet over three new vertices at the rows of p. */
inline KGL_Object *triangle(const double p[3][3])
{
    return kgl_facetobj_new(vertex(p[0][0], p[0][1], p[0][2]), vertex(p[1][0], p[1][1], p[1][2]),
                            vertex(p[2][0], p[2][1], p[2][2]));
}

#endif
