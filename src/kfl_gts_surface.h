/*
 * kfl_gts_surface.h -- mesh operations through a triangulated GTS surface: the face
 * elements of a mesh become a surface of GTS's standard classes (edges of the constraint
 * class), which is cleaned, refined or coarsened, and the result replaces the mesh's
 * faces.  A surface built here belongs to the caller (gts_object_destroy).  Converting
 * back numbers nodes and faces from the geometry alone and keeps every face's
 * orientation, so the same surface gives the same mesh in every run.
 * The callbacks carry exactly the signatures GTS and GLib expect.  Nothing is checked
 * beyond GTS's and GLib's own preconditions.
 * Neither program (calmor, ostrel) calls these operations.
 */
#ifndef KFL_GTS_SURFACE_H
#define KFL_GTS_SURFACE_H

#include <gts.h>

struct KFL_Mesh;

/* State of the walk that turns a surface into a mesh: vertex and edge maps to index + 1
 * (a failed lookup gives -1 after subtracting one), the coordinates of each vertex, the
 * two vertex indices of each edge and the three edge indices of each face. */
struct KFL_SurfaceWalk {
    GHashTable *vertex_index; /* GtsVertex * -> index + 1 */
    GHashTable *edge_index;   /* GtsEdge * -> index + 1 */
    int vertex_count;         /* vertices visited so far */
    int edge_count;           /* edges visited so far */
    int face_count;           /* faces visited so far */
    gdouble *coordinates;     /* 3 per vertex */
    gint32 *edge_ends;        /* 2 per edge */
    gint32 *face_edges;       /* 3 per face */
};

/* A new surface with one vertex per node (node order) and one face per face element,
 * each face over three new constraint edges (p, q), (q, s), (s, p), then cleaned as
 * kfl_gts_surface_cleanup does, which joins the edges of neighbouring faces; the clean-up
 * takes the vertices in node order and the edges and faces latest first, so that which
 * of two coincident items stays does not change from run to run. */
void kfl_mesh_to_gts_surface(const KFL_Mesh &mesh, GtsSurface *&surface);

/* Replaces the mesh by the surface: the mesh is cleared (kfl_mesh_clear); the faces, in
 * the face's own orientation starting at its corner of smallest (x, y, z), are sorted by
 * the coordinates of their corners in that order, and the nodes are numbered by their
 * first appearance in them (faces with the same corners in the same order, which only
 * coincident copies have, come in GTS's walk order); one face group (id 1, every face,
 * name "Face", thickness 0); face neighbours computed; unchanged false. */
void kfl_gts_surface_to_mesh(GtsSurface *surface, KFL_Mesh &mesh);

/* Merges coincident vertices (within 1e-19, kfl_surface_vertices_mergeable), removes
 * degenerate edges (with their triangles) and duplicate edges (their triangles move to
 * the edge kept), then duplicate triangles, each step in GTS's walk order, which decides
 * which of two duplicates stays.  A null surface gives GLib's failed-precondition
 * warnings for the edge and triangle steps and changes nothing. */
void kfl_gts_surface_cleanup(GtsSurface *surface);

/* Splits edges with GTS's default cost (longest first) and midpoints while the absolute
 * cost, the squared edge length, is at least limit (kfl_gts_stop_below).  Here and in
 * the coarsenings GTS fills its heap in the order of its pointer-keyed tables: edges of
 * equal cost (common on symmetric meshes) may be split or collapsed in another order,
 * and give another surface, from run to run; distinct costs give the same surface. */
void kfl_gts_surface_refine(GtsSurface *surface, double limit);

/* Collapses edges with GTS's default cost and vertex placement until the cost exceeds
 * limit, keeping folds above one degree. */
void kfl_gts_surface_coarsen(GtsSurface *surface, double limit);

/* kfl_gts_surface_coarsen with GTS's volume-optimised cost and vertex placement, both
 * with the weights volume 0.5, boundary 0.5, shape 0; limit is the stop threshold only. */
void kfl_gts_surface_coarsen_volume(GtsSurface *surface, double limit);

/* Round trips of the mesh's faces through a surface: convert, refine (coarsen), convert
 * back into the same mesh, which then holds nodes and triangles only (one face group
 * with id 1, thickness 0, and the first face-group name it had; no bodies, lines or
 * points) and keeps its file name, title and comment.  Where no two costs are equal
 * the same mesh gives the same result in every run (see kfl_gts_surface_refine).
 * Return the new minus the old face count (refine) or the old minus the new one
 * (coarsen). */
int kfl_mesh_faces_refine(KFL_Mesh &mesh, double limit);
int kfl_mesh_faces_coarsen(KFL_Mesh &mesh, double limit);
int kfl_mesh_faces_coarsen_volume(KFL_Mesh &mesh, double limit);

/* Stop test of the refinement: TRUE when *(gdouble *)limit > |cost|. */
gboolean kfl_gts_stop_below(gdouble cost, guint edge_count, gpointer limit);

/* TRUE when each vertex has at most 3 segments. */
gboolean kfl_surface_vertices_mergeable(GtsVertex *v1, GtsVertex *v2);

/* Walk callbacks of kfl_gts_surface_to_mesh; walk is a KFL_SurfaceWalk.  A vertex takes
 * the next index and stores its coordinates; an edge the next index and its two vertex
 * indices; a face its three edge indices.  Return 0. */
gint kfl_surface_collect_vertex(gpointer vertex, gpointer walk);
gint kfl_surface_collect_edge(gpointer edge, gpointer walk);
gint kfl_surface_collect_face(gpointer face, gpointer walk);

/* Prepend the item to the GSList * (GList *) at list; return 0. */
gint kfl_gts_slist_prepend(gpointer item, gpointer list);
gint kfl_gts_list_prepend(gpointer item, gpointer list);

/* Prepends the vertex to the GList * at list when an edge through it is a boundary
 * edge (gts_vertex_is_boundary with no surface); returns 0. */
gint kfl_gts_list_prepend_boundary(gpointer vertex, gpointer list);

#endif
