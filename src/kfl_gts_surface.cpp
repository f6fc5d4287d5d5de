/*
 * kfl_gts_surface.cpp -- the mesh-to-surface and surface-to-mesh conversions, the
 * surface clean-up, refinement and coarsening, and the mesh round trips.  GTS calls its
 * callbacks through small functions of exactly the types it declares; the only casts
 * are of data pointers.
 */
#include "kfl_gts_surface.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "kfl_mesh.h"
#include "kfl_mesh_neighbors.h"

static const gdouble KFL_GTS_MERGE_EPSILON = 1e-19;
static const gdouble KFL_GTS_FOLD_ANGLE = 0.017453292519943295; /* one degree, rad */
static const guint KFL_GTS_MERGEABLE_SEGMENTS = 3;

/* ---- callbacks ------------------------------------------------------------------------- */

gboolean kfl_gts_stop_below(gdouble cost, guint edge_count, gpointer limit)
{
    (void)edge_count;
    const gdouble c = cost < 0.0 ? -cost : cost;
    return *(const gdouble *)limit > c;
}

gboolean kfl_surface_vertices_mergeable(GtsVertex *v1, GtsVertex *v2)
{
    return g_slist_length(v1->segments) <= KFL_GTS_MERGEABLE_SEGMENTS &&
           g_slist_length(v2->segments) <= KFL_GTS_MERGEABLE_SEGMENTS;
}

gint kfl_gts_slist_prepend(gpointer item, gpointer list)
{
    GSList **l = (GSList **)list;
    *l = g_slist_prepend(*l, item);
    return 0;
}

gint kfl_gts_list_prepend(gpointer item, gpointer list)
{
    GList **l = (GList **)list;
    *l = g_list_prepend(*l, item);
    return 0;
}

gint kfl_gts_list_prepend_boundary(gpointer vertex, gpointer list)
{
    if (gts_vertex_is_boundary(GTS_VERTEX(vertex), NULL))
        kfl_gts_list_prepend(vertex, list);
    return 0;
}

/* Index of an item in one of the walk's maps; -1 when it is not there. */
static int walk_index(GHashTable *map, gpointer item)
{
    return GPOINTER_TO_INT(g_hash_table_lookup(map, item)) - 1;
}

gint kfl_surface_collect_vertex(gpointer vertex, gpointer walk)
{
    KFL_SurfaceWalk *w = (KFL_SurfaceWalk *)walk;
    const int i = w->vertex_count++;
    g_hash_table_insert(w->vertex_index, vertex, GINT_TO_POINTER(i + 1));
    const GtsPoint *p = GTS_POINT(vertex);
    w->coordinates[3 * i] = p->x;
    w->coordinates[3 * i + 1] = p->y;
    w->coordinates[3 * i + 2] = p->z;
    return 0;
}

gint kfl_surface_collect_edge(gpointer edge, gpointer walk)
{
    KFL_SurfaceWalk *w = (KFL_SurfaceWalk *)walk;
    const int j = w->edge_count++;
    g_hash_table_insert(w->edge_index, edge, GINT_TO_POINTER(j + 1));
    const GtsSegment *s = GTS_SEGMENT(edge);
    w->edge_ends[2 * j] = walk_index(w->vertex_index, s->v1);
    w->edge_ends[2 * j + 1] = walk_index(w->vertex_index, s->v2);
    return 0;
}

gint kfl_surface_collect_face(gpointer face, gpointer walk)
{
    KFL_SurfaceWalk *w = (KFL_SurfaceWalk *)walk;
    const int k = w->face_count++;
    const GtsTriangle *t = GTS_TRIANGLE(face);
    w->face_edges[3 * k] = walk_index(w->edge_index, t->e1);
    w->face_edges[3 * k + 1] = walk_index(w->edge_index, t->e2);
    w->face_edges[3 * k + 2] = walk_index(w->edge_index, t->e3);
    return 0;
}

/* Local stop test of the coarsening: the library's cost stop behind GTS's stop type. */
static gboolean stop_above_cost(gdouble cost, guint edge_count, gpointer limit)
{
    return gts_coarsen_stop_cost(cost, edge_count, (gdouble *)limit);
}

/* Local cost of the volume-optimised coarsening behind GTS's key type. */
static gdouble volume_cost(gpointer edge, gpointer params)
{
    return gts_volume_optimized_cost(GTS_EDGE(edge), (GtsVolumeOptimizedParams *)params);
}

/* Local placement of the volume-optimised coarsening behind GTS's coarsen type. */
static GtsVertex *volume_vertex(GtsEdge *edge, GtsVertexClass *klass, gpointer params)
{
    return gts_volume_optimized_vertex(edge, klass, (GtsVolumeOptimizedParams *)params);
}

/* ---- clean-up -------------------------------------------------------------------------- */

/* The GTS library declares no edge or triangle clean-up (gts.h has neither
 * gts_edge_cleanup nor gts_triangle_cleanup), so the module keeps its own copies of
 * them; their NULL-surface warnings keep those functions' names and precondition texts. */

/* Merges coincident vertices (GTS keeps one of each set); frees the list. */
static void merge_vertices(GList *vertices)
{
    vertices = gts_vertices_merge(vertices, KFL_GTS_MERGE_EPSILON,
                                  kfl_surface_vertices_mergeable);
    g_list_free(vertices);
}

/* Removes degenerate edges (and their triangles) and moves the triangles of duplicate
 * edges onto the edge kept; edges are taken in list order, and of two duplicates the one
 * later in the list stays.  Frees the list. */
static void edge_cleanup(GSList *edges)
{
    /* Edges are destroyed here one by one, not when they lose their last triangle. */
    gts_allow_floating_edges = TRUE;
    for (GSList *i = edges; i != NULL; i = i->next) {
        GtsEdge *e = GTS_EDGE(i->data);
        GtsEdge *duplicate;
        if (GTS_SEGMENT(e)->v1 == GTS_SEGMENT(e)->v2) {
            gts_object_destroy(GTS_OBJECT(e));
        } else if ((duplicate = gts_edge_is_duplicate(e)) != NULL) {
            gts_edge_replace(e, duplicate);
            gts_object_destroy(GTS_OBJECT(e));
        }
    }
    gts_allow_floating_edges = FALSE;
    g_slist_free(edges);
}

/* Removes every triangle that has the same three edges as another one, taking them in
 * list order; of two duplicates the one later in the list stays.  Frees the list. */
static void triangle_cleanup(GSList *triangles)
{
    for (GSList *i = triangles; i != NULL; i = i->next) {
        GtsTriangle *t = GTS_TRIANGLE(i->data);
        if (gts_triangle_is_duplicate(t) != NULL)
            gts_object_destroy(GTS_OBJECT(t));
    }
    g_slist_free(triangles);
}

void kfl_gts_surface_cleanup(GtsSurface *surface)
{
    if (surface == NULL) {
        g_return_if_fail_warning(NULL, "void gts_edge_cleanup(GtsSurface*)", "surface != NULL");
        g_return_if_fail_warning(NULL, "void gts_triangle_cleanup(GtsSurface*)", "s != NULL");
        return;
    }
    GList *vertices = NULL;
    gts_surface_foreach_vertex(surface, kfl_gts_list_prepend, &vertices);
    merge_vertices(vertices);
    GSList *edges = NULL;
    gts_surface_foreach_edge(surface, kfl_gts_slist_prepend, &edges);
    edge_cleanup(edges);
    GSList *triangles = NULL;
    gts_surface_foreach_face(surface, kfl_gts_slist_prepend, &triangles);
    triangle_cleanup(triangles);
}

/* ---- conversions ----------------------------------------------------------------------- */

/* Adds the item to the set at set (a GHashTable); returns 0. */
static gint set_insert(gpointer item, gpointer set)
{
    g_hash_table_insert((GHashTable *)set, item, item);
    return 0;
}

/* The items of made that the set still holds, latest first.  An item that is no longer
 * in the set may be freed: its pointer is compared, never followed. */
static GSList *latest_first(const std::vector<gpointer> &made, GHashTable *set)
{
    GSList *list = NULL;
    for (gpointer item : made)
        if (g_hash_table_lookup(set, item) != NULL)
            list = g_slist_prepend(list, item);
    g_hash_table_destroy(set);
    return list;
}

void kfl_mesh_to_gts_surface(const KFL_Mesh &mesh, GtsSurface *&surface)
{
    GtsSurface *s = gts_surface_new(gts_surface_class(), gts_face_class(), gts_edge_class(),
                                    gts_vertex_class());
    /* Vertices of the nodes that faces use, made on first use: a vertex of no face would
     * belong to no surface and outlive it. */
    std::vector<GtsVertex *> vertex(mesh.nodes.rows, nullptr);
    std::vector<gpointer> edges, faces;
    GtsEdgeClass *edge_class = GTS_EDGE_CLASS(gts_constraint_class());
    for (int k = 0; k < mesh.faces_all.rows; k++) {
        const int p = mesh.faces_all(k, 0), q = mesh.faces_all(k, 1), r = mesh.faces_all(k, 2);
        /* A face that repeats a node has a degenerate edge: GTS cannot walk such a
         * triangle, and the clean-up would remove it with that edge anyway. */
        if (p == q || q == r || r == p)
            continue;
        GtsVertex *v[3];
        for (int c = 0; c < 3; c++) {
            const int n = mesh.faces_all(k, c);
            if (vertex[n] == nullptr)
                vertex[n] = gts_vertex_new(gts_vertex_class(), mesh.nodes(n, 0),
                                           mesh.nodes(n, 1), mesh.nodes(n, 2));
            v[c] = vertex[n];
        }
        GtsEdge *e[3] = {gts_edge_new(edge_class, v[0], v[1]), gts_edge_new(edge_class, v[1], v[2]),
                         gts_edge_new(edge_class, v[2], v[0])};
        edges.insert(edges.end(), {e[0], e[1], e[2]});
        faces.push_back(gts_face_new(s->face_class, e[0], e[1], e[2]));
        gts_surface_add_face(s, GTS_FACE(faces.back()));
    }
    /* The clean-up takes vertices in node order and edges and faces latest first, not in
     * the order of GTS's pointer-keyed tables: which of two coincident items stays, and
     * so the edge lists of every vertex, is then the same in every run. */
    GList *vertices = NULL;
    for (size_t n = vertex.size(); n-- > 0;)
        if (vertex[n] != nullptr)
            vertices = g_list_prepend(vertices, vertex[n]);
    merge_vertices(vertices);
    GHashTable *live = g_hash_table_new(g_direct_hash, g_direct_equal);
    gts_surface_foreach_edge(s, set_insert, live);
    edge_cleanup(latest_first(edges, live));
    live = g_hash_table_new(g_direct_hash, g_direct_equal);
    gts_surface_foreach_face(s, set_insert, live);
    triangle_cleanup(latest_first(faces, live));
    surface = s;
}

/* The end of edge e that is not an end of edge f. */
static int end_not_in(const gint32 *ends, int e, int f)
{
    const int a = ends[2 * e];
    return (a != ends[2 * f] && a != ends[2 * f + 1]) ? a : ends[2 * e + 1];
}

/* A key of the double that orders as the double does, -0 before +0 and NaNs at either
 * end, so that sorting by it is a total order. */
static guint64 ordered_key(double x)
{
    guint64 bits;
    std::memcpy(&bits, &x, sizeof bits);
    return (bits >> 63) != 0 ? ~bits : bits | (guint64(1) << 63);
}

namespace {

/* A face of the walk with its corners (walk vertex indices) in the rotation that starts
 * at its smallest corner, and the keys of their nine coordinates. */
struct CanonicalFace {
    guint64 key[9];
    int corner[3];
};

} // namespace

static bool key_less(const CanonicalFace &a, const CanonicalFace &b)
{
    return std::lexicographical_compare(a.key, a.key + 9, b.key, b.key + 9);
}

/* The face with corners c in the rotation whose coordinates come first. */
static CanonicalFace canonical_face(const gdouble *coordinates, const int c[3])
{
    CanonicalFace best;
    for (int r = 0; r < 3; r++) {
        CanonicalFace f;
        for (int i = 0; i < 3; i++) {
            f.corner[i] = c[(r + i) % 3];
            for (int k = 0; k < 3; k++)
                f.key[3 * i + k] = ordered_key(coordinates[3 * f.corner[i] + k]);
        }
        if (r == 0 || key_less(f, best))
            best = f;
    }
    return best;
}

/* The faces of the walk in an order that depends only on the surface's geometry, each
 * starting at its smallest corner and keeping its orientation: by coordinates, corner by
 * corner.  Faces of the same three coincident corners keep the walk order among them. */
static std::vector<CanonicalFace> canonical_faces(const KFL_SurfaceWalk &walk, int nf)
{
    std::vector<CanonicalFace> faces(nf);
    for (int k = 0; k < nf; k++) {
        const int e1 = walk.face_edges[3 * k], e2 = walk.face_edges[3 * k + 1],
                  e3 = walk.face_edges[3 * k + 2];
        /* Walking e1, e2, e3 the first ends not shared with the next edge keep the
         * triangle's orientation. */
        const int c[3] = {end_not_in(walk.edge_ends, e1, e2), end_not_in(walk.edge_ends, e2, e3),
                          end_not_in(walk.edge_ends, e3, e1)};
        faces[k] = canonical_face(walk.coordinates, c);
    }
    std::stable_sort(faces.begin(), faces.end(), key_less);
    return faces;
}

void kfl_gts_surface_to_mesh(GtsSurface *surface, KFL_Mesh &mesh)
{
    const int nv = (int)gts_surface_vertex_number(surface);
    const int ne = (int)gts_surface_edge_number(surface);
    const int nf = (int)gts_surface_face_number(surface);
    kfl_mesh_clear(mesh);
    kgl_matrix_resize(mesh.nodes, nv, 3);
    kgl_integer_matrix_resize(mesh.faces_all, nf, 3);
    kgl_integer_matrix_resize(mesh.face_groups, 1, nf + 2);
    kgl_stringvector_resize(mesh.faces_names, 1);
    mesh.faces_names[0] = "Face";
    kgl_vector_resize(mesh.faces_thickness, 1);
    mesh.faces_thickness[0] = 0.0;
    mesh.face_groups(0, 0) = 1;
    mesh.face_groups(0, 1) = nf;

    KFL_SurfaceWalk walk;
    walk.vertex_index = g_hash_table_new(g_direct_hash, g_direct_equal);
    walk.edge_index = g_hash_table_new(g_direct_hash, g_direct_equal);
    walk.vertex_count = walk.edge_count = walk.face_count = 0;
    walk.coordinates = g_new(gdouble, 3 * (gsize)nv);
    walk.edge_ends = g_new(gint32, 2 * (gsize)ne);
    walk.face_edges = g_new(gint32, 3 * (gsize)nf);
    gts_surface_foreach_vertex(surface, kfl_surface_collect_vertex, &walk);
    gts_surface_foreach_edge(surface, kfl_surface_collect_edge, &walk);
    gts_surface_foreach_face(surface, kfl_surface_collect_face, &walk);
    g_hash_table_destroy(walk.vertex_index);
    g_hash_table_destroy(walk.edge_index);

    /* GTS walks its tables in the order of their pointer keys, which changes from run to
     * run; faces and nodes are numbered from the geometry instead, nodes by their first
     * appearance in the faces. */
    const std::vector<CanonicalFace> faces = canonical_faces(walk, nf);
    std::vector<int> node(nv, -1);
    int nodes = 0;
    for (int k = 0; k < nf; k++)
        for (int c = 0; c < 3; c++) {
            const int v = faces[k].corner[c];
            if (node[v] < 0)
                node[v] = nodes++;
            mesh.faces_all(k, c) = node[v];
        }
    for (int v = 0; v < nv; v++)
        if (node[v] < 0) /* GTS counts the vertices of faces only; none is left here */
            node[v] = nodes++;
    for (int v = 0; v < nv; v++)
        for (int c = 0; c < 3; c++)
            mesh.nodes(node[v], c) = walk.coordinates[3 * v + c];
    for (int k = 0; k < nf; k++)
        mesh.face_groups(0, 2 + k) = k;
    kfl_mesh_find_neighbors(mesh);
    mesh.unchanged = false;
    g_free(walk.coordinates);
    g_free(walk.edge_ends);
    g_free(walk.face_edges);
}

/* ---- refinement and coarsening --------------------------------------------------------- */

void kfl_gts_surface_refine(GtsSurface *surface, double limit)
{
    gdouble stop = limit;
    gts_surface_refine(surface, NULL, NULL, NULL, NULL, kfl_gts_stop_below, &stop);
}

void kfl_gts_surface_coarsen(GtsSurface *surface, double limit)
{
    gdouble stop = limit;
    gts_surface_coarsen(surface, NULL, NULL, NULL, NULL, stop_above_cost, &stop,
                        KFL_GTS_FOLD_ANGLE);
}

void kfl_gts_surface_coarsen_volume(GtsSurface *surface, double limit)
{
    GtsVolumeOptimizedParams params;
    params.volume_weight = 0.5;
    params.boundary_weight = 0.5;
    params.shape_weight = 0.0;
    gdouble stop = limit;
    /* The cost measures the change of volume at the optimised vertex, so the vertex must
     * go there: at the midpoint a cheap collapse can still cut the shape away. */
    gts_surface_coarsen(surface, volume_cost, &params, volume_vertex, &params, stop_above_cost,
                        &stop, KFL_GTS_FOLD_ANGLE);
}

/* One round trip of the faces through a surface changed by operation; returns the new
 * face count. */
static int faces_round_trip(KFL_Mesh &mesh, double limit,
                            void (*operation)(GtsSurface *, double))
{
    const std::string file_name = mesh.file_name, title = mesh.title, comment = mesh.comment;
    const bool named = mesh.faces_names.count > 0;
    const std::string first_name = named ? mesh.faces_names[0] : std::string();
    GtsSurface *surface = NULL;
    kfl_mesh_to_gts_surface(mesh, surface);
    operation(surface, limit);
    kfl_gts_surface_to_mesh(surface, mesh);
    mesh.file_name = file_name;
    mesh.title = title;
    mesh.comment = comment;
    if (named)
        mesh.faces_names[0] = first_name;
    gts_object_destroy(GTS_OBJECT(surface));
    return mesh.faces_all.rows;
}

int kfl_mesh_faces_refine(KFL_Mesh &mesh, double limit)
{
    const int old_count = mesh.faces_all.rows;
    return faces_round_trip(mesh, limit, kfl_gts_surface_refine) - old_count;
}

int kfl_mesh_faces_coarsen(KFL_Mesh &mesh, double limit)
{
    const int old_count = mesh.faces_all.rows;
    return old_count - faces_round_trip(mesh, limit, kfl_gts_surface_coarsen);
}

int kfl_mesh_faces_coarsen_volume(KFL_Mesh &mesh, double limit)
{
    const int old_count = mesh.faces_all.rows;
    return old_count - faces_round_trip(mesh, limit, kfl_gts_surface_coarsen_volume);
}
