/*
 * kfl_patches.cpp -- patch growth, filling and division over the abstract face view, and
 * the facet-object division with its emitter and eye surfaces.
 * The division keeps, per face group, the count, a running area sum and the smallest
 * area of its still unassigned faces, so a seed costs in proportion to the faces its
 * growth reaches; growth is breadth first, so a face's level is final when first set and
 * the faces come out ready for filling once sorted by level.  The level bound must be
 * the one of the area sum in face order: where the running sum's rounding could change
 * it, that sum is taken again over the group, which happens at every seed when rounding
 * decides the bound (a size of a whole number of equal faces whose areas do not sum
 * exactly).
 */
#include "kfl_patches.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <new>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "kfl_console.h"
#include "kfl_mesh.h"
#include "kfl_mesh_neighbors.h"
#include "kgl_alloc.h"
#include "kgl_headroom.h"
#include "kgl_memmgr.h"
#include "kgl_object.h"
#include "kgl_progress.h"
#include "kgl_surface.h"
#include "kgl_thread_pool.h"
#include "kgl_signal_hold.h"
#include "kgl_thread.h"
#include "kgl_thread_start.h"

static const double DEGREES_PER_RADIAN = 57.29577951308232;

KFL_PatchSet::KFL_PatchSet() : count(0)
{
    kgl_list_init_type(centroids, KGL_TYPE_VERTEX);
    kgl_list_init_type(normals, KGL_TYPE_VERTEX);
    kgl_list_init_type(facet_groups, KGL_TYPE_FACET_GROUP);
}

/* ---- growth and filling over the abstract face view ---------------------------------- */

/* Breadth-first growth; appends every face it relabels to reached (in visiting order). */
static void grow(const KFL_PatchFaces &faces, int seed, int bound, double angle,
                 KGL_IntegerVector &level, std::vector<int> &reached)
{
    const int g = faces.group[seed];
    std::vector<int> queue(1, seed);
    for (size_t head = 0; head < queue.size(); head++) {
        const int a = queue[head];
        if (level[a] > bound)
            continue;
        for (int s = 0; s < 3; s++) {
            const int d = faces.neighbors[3 * a + s];
            if (d < 0 || faces.group[d] != g || !(level[a] + 1 < level[d]))
                continue;
            if (angle > faces.angle(faces.context, a, d)) {
                level[d] = level[a] + 1;
                queue.push_back(d);
                reached.push_back(d);
            }
        }
    }
}

void kfl_patch_grow_faces(const KFL_PatchFaces &faces, int seed, int bound, double angle,
                          KGL_IntegerVector &level)
{
    std::vector<int> reached;
    grow(faces, seed, bound, angle, level, reached);
}

/* Assigns seed, then the candidates (levels 1 .. L-1, sorted by level then face) while
 * the running area sum stays at most size. */
static void fill_sorted(const KFL_PatchFaces &faces, int seed,
                        const std::vector<std::pair<int, int>> &candidates, double size,
                        int patch, KGL_IntegerVector &face_patch)
{
    face_patch[seed] = patch;
    double sum = 0.0;
    for (const std::pair<int, int> &c : candidates) {
        sum += faces.areas[c.second];
        if (sum > size)
            return;
        face_patch[c.second] = patch;
    }
}

/* The (level, face) pairs of levels 1 .. L-1 among the given faces, sorted. */
static std::vector<std::pair<int, int>> fill_candidates(const std::vector<int> &reached,
                                                        const KGL_IntegerVector &level, int L)
{
    std::vector<std::pair<int, int>> candidates;
    for (int f : reached)
        if (level[f] >= 1 && level[f] <= L - 1)
            candidates.push_back(std::make_pair(level[f], f));
    std::sort(candidates.begin(), candidates.end());
    return candidates;
}

void kfl_patch_fill_faces(const KFL_PatchFaces &faces, int seed, int bound,
                          const KGL_IntegerVector &level, double size, int patch,
                          KGL_IntegerVector &face_patch)
{
    int largest = level.count > 0 ? level[0] : 0;
    std::vector<int> all;
    for (int f = 0; f < level.count; f++) {
        largest = std::max(largest, level[f]);
        all.push_back(f);
    }
    fill_sorted(faces, seed, fill_candidates(all, level, std::min(bound, largest)), size, patch,
                face_patch);
}

namespace {

/* What a seed's level bound needs of the unassigned faces of one face group, kept up to
 * date as faces are assigned so that no seed scans the group: their count, the running
 * sum of their areas with a bound on its distance from the exact sum, and the faces by
 * floored area for the smallest.  The bound G must equal the one from the sum in face
 * order; where the running sum cannot settle G that sum is taken again. */
struct GroupFaces {
    std::vector<int> members; /* unassigned faces in face order (assigned ones dropped lazily) */
    std::vector<int> by_area; /* every face of the group by floored area, then face */
    size_t smallest = 0;      /* first entry of by_area that may be unassigned */
    int unassigned = 0;
    double sum = 0.0;         /* running sum of the unassigned faces' areas */
    double error = 0.0;       /* bound on |sum - exact sum| */
    bool sum_in_order = false; /* sum is the sum in face order itself */
    bool bounded = false;      /* areas finite and not negative: the bounds hold */
    bool exact = false;        /* every sum of the areas is exact (see group_faces) */
};

} // namespace

static double floored_area(const KFL_PatchFaces &faces, int f)
{
    const double a = faces.areas[f];
    return a > 1e-10 ? a : 1e-10;
}

/* The exponent of the lowest set bit of a finite positive double. */
static int lowest_bit_exponent(double a)
{
    int e;
    const double m = std::frexp(a, &e); /* a = m 2^e, 0.5 <= m < 1 */
    unsigned long long bits = (unsigned long long)std::ldexp(m, 53);
    int zeros = 0;
    while ((bits & 1ULL) == 0) {
        bits >>= 1;
        zeros++;
    }
    return e - 53 + zeros;
}

/* The sum of the members' areas in face order, as the level bound takes it. */
static void sum_members(const KFL_PatchFaces &faces, GroupFaces &g)
{
    double sum = 0.0;
    for (int f : g.members)
        sum += faces.areas[f];
    g.sum = sum;
    g.sum_in_order = true;
    /* The sum in face order of n areas that are not negative is within (n-1) u / (1 -
     * (n-1) u) of the exact sum, u = DBL_EPSILON / 2. */
    g.error = g.exact ? 0.0 : (double)g.members.size() * DBL_EPSILON * sum;
}

/* sum_members after dropping the members assigned since the last call. */
static void sum_unassigned(const KFL_PatchFaces &faces, const KGL_IntegerVector &face_patch,
                           GroupFaces &g)
{
    std::vector<int> &m = g.members;
    m.erase(std::remove_if(m.begin(), m.end(), [&](int f) { return face_patch[f] != -1; }),
            m.end());
    sum_members(faces, g);
}

/* The state of every group with settings, faces in face order.  A group's areas sum
 * exactly in any order when they are multiples of one power of two q whose total stays
 * below 2^53 q: every partial sum is then a whole multiple of q that a double holds. */
static std::vector<GroupFaces> group_faces(const KFL_PatchFaces &faces, int groups)
{
    std::vector<GroupFaces> state(groups > 0 ? groups : 0);
    for (int k = 0; k < faces.count; k++)
        if (faces.group[k] >= 0 && faces.group[k] < groups)
            state[faces.group[k]].members.push_back(k);
    for (GroupFaces &g : state) {
        g.unassigned = (int)g.members.size();
        g.by_area = g.members;
        std::stable_sort(g.by_area.begin(), g.by_area.end(), [&](int a, int b) {
            return floored_area(faces, a) < floored_area(faces, b);
        });
        g.bounded = true;
        int q = INT_MAX;
        for (int f : g.members) {
            const double a = faces.areas[f];
            if (!(a >= 0.0) || !std::isfinite(a))
                g.bounded = false;
            else if (a > 0.0)
                q = std::min(q, lowest_bit_exponent(a));
        }
        if (g.bounded) {
            double multiples = 0.0; /* whole numbers below 2^53 add exactly */
            for (int f : g.members)
                multiples += std::ldexp(faces.areas[f], -q);
            g.exact = g.members.empty() || q == INT_MAX || multiples < 9007199254740992.0;
        }
        sum_members(faces, g);
    }
    return state;
}

/* Level bound G = ceil(size / typical area), kept where level arithmetic cannot overflow;
 * the typical area is the mean of sum over n faces and the smallest floored area. */
static int level_bound(double size, double sum, int n, double smallest)
{
    const double g = std::ceil(size / ((sum / n + smallest) / 2.0));
    if (!(g > -(double)INT_MAX))
        return std::isnan(g) ? 0 : -INT_MAX;
    if (g > (double)(INT_MAX - 2))
        return INT_MAX - 2;
    return (int)g;
}

/* The seed's level bound from the group's unassigned faces, equal to the one from their
 * areas summed in face order.  The bound falls as the sum grows; when it is the same at
 * both ends of the interval the face-order sum lies in, that is it. */
static int group_level_bound(const KFL_PatchFaces &faces, const KGL_IntegerVector &face_patch,
                             double size, GroupFaces &g)
{
    while (face_patch[g.by_area[g.smallest]] != -1)
        g.smallest++;
    const double smallest = floored_area(faces, g.by_area[g.smallest]);
    const int n = g.unassigned;
    if (!g.sum_in_order && g.bounded) {
        /* The face-order sum of the same faces is within its own rounding bound of the
         * exact sum, which is within error of the running sum. */
        const double exact_high = g.sum + g.error;
        const double slack = g.error + (g.exact ? 0.0 : (double)n * DBL_EPSILON * exact_high);
        const int low = level_bound(size, g.sum + slack, n, smallest);
        const int high = level_bound(size, std::max(0.0, g.sum - slack), n, smallest);
        if (low == high)
            return low;
    }
    if (!g.sum_in_order)
        sum_unassigned(faces, face_patch, g);
    return level_bound(size, g.sum, n, smallest);
}

/* Takes the faces just assigned out of the group's running sum. */
static void group_assigned(const KFL_PatchFaces &faces, const std::vector<int> &assigned,
                           GroupFaces &g)
{
    for (int f : assigned) {
        g.sum -= faces.areas[f];
        /* Each rounding is at most u of the result. */
        g.error += g.exact ? 0.0 : DBL_EPSILON * std::fabs(g.sum);
    }
    g.unassigned -= (int)assigned.size();
    g.sum_in_order = g.unassigned == 0;
    if (g.unassigned == 0)
        g.sum = g.error = 0.0;
}

/* Grows and fills one patch from seed over the unassigned faces of its group, whose
 * levels are N on entry and again on return (-1 for the faces assigned). */
static void make_patch(const KFL_PatchFaces &faces, int seed, double size, double angle,
                       int patch, GroupFaces &g, KGL_IntegerVector &level,
                       KGL_IntegerVector &face_patch)
{
    const int N = faces.count;
    const int G = group_level_bound(faces, face_patch, size, g);
    kfl_console_print("(%d) ", G);
    level[seed] = 0;
    std::vector<int> reached;
    grow(faces, seed, G, angle, level, reached);
    int largest = 0;
    for (int f : reached)
        largest = std::max(largest, level[f]);
    if ((int)reached.size() + 1 < g.unassigned)
        largest = N; /* faces of the group that the growth did not reach */
    fill_sorted(faces, seed, fill_candidates(reached, level, std::min(G, largest)), size, patch,
                face_patch);
    std::vector<int> assigned(1, seed);
    level[seed] = -1;
    for (int f : reached) {
        level[f] = face_patch[f] == -1 ? N : -1;
        if (face_patch[f] != -1)
            assigned.push_back(f);
    }
    group_assigned(faces, assigned, g);
}

KGL_IntegerVector kfl_patch_divide(const KFL_PatchFaces &faces, const KGL_Vector &patch_size,
                                   const KGL_Vector &patch_angle)
{
    const int N = faces.count;
    const int groups = std::min(patch_size.count, patch_angle.count);
    KGL_IntegerVector face_patch(N), level(N);
    /* Levels stay N for the unassigned faces of groups with settings: growth never
     * crosses into another group, so only the seed's own group matters. */
    for (int k = 0; k < N; k++) {
        face_patch[k] = -1;
        level[k] = faces.group[k] >= 0 && faces.group[k] < groups ? N : -1;
    }
    std::vector<GroupFaces> state = group_faces(faces, groups);
    int j = 0;
    for (int k = 0; k < N; k++) {
        if (face_patch[k] != -1)
            continue;
        kfl_console_print("creating patch %d [%d of %d] ", j, k, N);
        kgl_progress_line_opened();
        const int g = faces.group[k];
        if (g < 0 || g >= groups) {
            face_patch[k] = j; /* listed by no group with settings: a patch of its own */
            kfl_console_print("(0) ");
        } else {
            make_patch(faces, k, patch_size[g], patch_angle[g], j, state[g], level, face_patch);
        }
        kfl_console_print("created\n");
        kgl_progress_line_ended();
        j++;
    }
    /* Every patch holds its seed, so the numbers 0 .. j-1 are dense already. */
    return face_patch;
}

/* ---- faces of a mesh ------------------------------------------------------------------ */

KGL_IntegerVector kfl_mesh_face_group_rows(const KFL_Mesh &mesh)
{
    const int N = mesh.faces_all.rows;
    KGL_IntegerVector group(N);
    for (int k = 0; k < N; k++)
        group[k] = -1;
    const KGL_IntegerMatrix &table = mesh.face_groups;
    for (int g = 0; g < table.rows; g++) {
        const int members = std::min(table(g, 1), table.cols - 2);
        for (int m = 0; m < members; m++) {
            const int f = table(g, 2 + m);
            if (f >= 0 && f < N)
                group[f] = g;
        }
    }
    return group;
}

KGL_IntegerVector kfl_mesh_face_neighbor_list(KFL_Mesh &mesh)
{
    const int N = mesh.faces_all.rows;
    if (!mesh.faces_neighbors_computed || mesh.faces_neighbors.rows != N ||
        (N > 0 && mesh.faces_neighbors.cols != 3))
        kfl_mesh_find_neighbors(mesh); /* a table of another size is stale */
    KGL_IntegerVector neighbors(3 * N);
    for (int k = 0; k < N; k++)
        for (int s = 0; s < 3; s++)
            neighbors[3 * k + s] = mesh.faces_neighbors(k, s);
    return neighbors;
}

/* Per group row, 1 when flags lists the row with value 1; per face, 1 when such a row
 * lists it. */
static std::vector<char> faces_flagged(const KFL_Mesh &mesh, const KGL_IntegerVector &flags)
{
    const int N = mesh.faces_all.rows;
    std::vector<char> flagged(N, 0);
    const KGL_IntegerMatrix &table = mesh.face_groups;
    for (int g = 0; g < table.rows && g < flags.count; g++) {
        if (flags[g] != 1)
            continue;
        const int members = std::min(table(g, 1), table.cols - 2);
        for (int m = 0; m < members; m++) {
            const int f = table(g, 2 + m);
            if (f >= 0 && f < N)
                flagged[f] = 1;
        }
    }
    return flagged;
}

/* The used nodes as vertex objects numbered in node order (null for unused nodes). */
static std::vector<KGL_Object *> node_vertices(const KFL_Mesh &mesh, bool show)
{
    const int nodes = mesh.nodes.rows, N = mesh.faces_all.rows;
    std::vector<char> used(nodes, 0);
    for (int k = 0; k < N; k++)
        for (int c = 0; c < 3; c++)
            used[mesh.faces_all(k, c)] = 1;
    std::vector<KGL_Object *> vertex(nodes, nullptr);
    if (show) {
        kfl_console_print("  nodes  ");
        kfl_console_flush();
        kgl_progress_start(nodes);
    }
    int number = 0;
    for (int i = 0; i < nodes; i++) {
        if (show)
            kgl_progress_update(i);
        if (!used[i])
            continue;
        vertex[i] = kgl_vertexobj_new();
        KGL_VertexObject *v = (KGL_VertexObject *)vertex[i]->record;
        kgl_vertexobj_set(v, mesh.nodes(i, 0), mesh.nodes(i, 1), mesh.nodes(i, 2));
        if (show)
            kgl_vertexobj_set_id(v, number);
        number++;
    }
    if (show)
        kgl_progress_finish();
    return vertex;
}

/* One facet object per face over the shared vertex objects. */
static void face_objects(const KFL_Mesh &mesh, const std::vector<KGL_Object *> &vertex,
                         bool show, KGL_Object **facets)
{
    const int N = mesh.faces_all.rows;
    if (show) {
        kfl_console_print("  facets ");
        kgl_progress_start(N);
    }
    for (int k = 0; k < N; k++) {
        if (show)
            kgl_progress_update(k);
        facets[k] = kgl_facetobj_new(vertex[mesh.faces_all(k, 0)], vertex[mesh.faces_all(k, 1)],
                                     vertex[mesh.faces_all(k, 2)]);
    }
    if (show)
        kgl_progress_finish();
}

int kfl_mesh_to_facet_objects(const KFL_Mesh &mesh, KGL_Object **&facets)
{
    const int N = mesh.faces_all.rows;
    const std::vector<KGL_Object *> vertex = node_vertices(mesh, true);
    facets = N > 0 ? new KGL_Object *[N] : nullptr;
    face_objects(mesh, vertex, true, facets);
    return N;
}

void kfl_mesh_to_surface_objects(const KFL_Mesh &mesh, KGL_Surface *surface)
{
    const int N = mesh.faces_all.rows;
    const std::vector<KGL_Object *> vertex = node_vertices(mesh, false);
    std::vector<KGL_Object *> facets(N);
    face_objects(mesh, vertex, false, facets.data());
    for (int k = 0; k < N; k++)
        kgl_surface_append(surface, facets[k]);
}

/* ---- the facet-object view ------------------------------------------------------------ */

static double object_angle(const void *context, int a, int b)
{
    KGL_Object *const *facets = (KGL_Object *const *)context;
    const KGL_FacetObject *fa = (const KGL_FacetObject *)facets[a]->record;
    const KGL_FacetObject *fb = (const KGL_FacetObject *)facets[b]->record;
    return kgl_vertexobj_angle((const KGL_VertexObject *)fa->normal->record,
                               (const KGL_VertexObject *)fb->normal->record) *
           DEGREES_PER_RADIAN;
}

/* The abstract view of facet objects; areas and neighbours live in the caller's storage. */
static KFL_PatchFaces object_faces(int N, const int *group, const int *neighbors,
                                   KGL_Object *const *facets, std::vector<double> &areas)
{
    areas.resize(N);
    for (int k = 0; k < N; k++)
        areas[k] = kgl_facetobj_area((const KGL_FacetObject *)facets[k]->record);
    KFL_PatchFaces faces;
    faces.count = N;
    faces.group = group;
    faces.neighbors = neighbors;
    faces.areas = areas.data();
    faces.angle = object_angle;
    faces.context = facets;
    return faces;
}

void kfl_patch_grow(int seed, int bound, double angle, const KGL_IntegerVector &face_group,
                    const KGL_IntegerMatrix &neighbors, KGL_Object *const *facets,
                    KGL_IntegerVector &level)
{
    std::vector<double> areas;
    const KFL_PatchFaces faces = object_faces(face_group.count, face_group.elements,
                                              neighbors.values.elements, facets, areas);
    kfl_patch_grow_faces(faces, seed, bound, angle, level);
}

void kfl_patch_fill_objects(int seed, int bound, const KGL_IntegerVector &level, double size,
                            KGL_Object *const *facets, int patch,
                            KGL_IntegerVector &face_patch)
{
    std::vector<double> areas;
    const KFL_PatchFaces faces = object_faces(level.count, nullptr, nullptr, facets, areas);
    kfl_patch_fill_faces(faces, seed, bound, level, size, patch, face_patch);
}

/* ---- the division with surfaces -------------------------------------------------------- */

/* Sorts the faces into the emitter surface and the eye surfaces; frees the facets and
 * vertices that no surface keeps. */
static void sort_into_surfaces(const KFL_Mesh &mesh, const KGL_IntegerVector &emitters,
                               const KGL_IntegerVector &receivers,
                               const KGL_IntegerVector &face_patch, KGL_Object **facets,
                               KGL_Surface *emitter_surface, KFL_EyeSurfaces &eye_surfaces,
                               int &eye_count, KGL_IntegerVector &eye_patch)
{
    const int N = face_patch.count;
    const std::vector<char> emits = faces_flagged(mesh, emitters);
    const std::vector<char> receives = faces_flagged(mesh, receivers);
    int P = 0;
    for (int k = 0; k < N; k++)
        P = std::max(P, face_patch[k] + 1);
    std::vector<int> eye_of(P, -1);
    for (int k = 0; k < N; k++)
        if (receives[k])
            eye_of[face_patch[k]] = 1;
    eye_count = 0;
    for (int p = 0; p < P; p++)
        if (eye_of[p] == 1)
            eye_of[p] = eye_count++;
    eye_patch = KGL_IntegerVector(eye_count);
    for (int p = 0; p < P; p++)
        if (eye_of[p] >= 0)
            eye_patch[eye_of[p]] = p;
    eye_surfaces.reset(eye_count > 0 ? kgl_new_array<KGL_Surface *>(eye_count) : nullptr);
    for (int e = 0; e < eye_count; e++)
        eye_surfaces[e] = kgl_surface_new();
    std::vector<KGL_Object *> dropped;
    for (int k = 0; k < N; k++) {
        KGL_FacetObject *f = (KGL_FacetObject *)facets[k]->record;
        if (emits[k] || receives[k])
            kgl_facetobj_set_id(f, face_patch[k]);
        if (emits[k])
            kgl_surface_append(emitter_surface, facets[k]);
        if (receives[k])
            kgl_surface_append(eye_surfaces[eye_of[face_patch[k]]], facets[k]);
        if (!emits[k] && !receives[k])
            dropped.push_back(facets[k]);
    }
    /* A vertex goes with a dropped facet only when no kept facet uses it. */
    std::vector<KGL_Object *> kept_vertices;
    for (int k = 0; k < N; k++)
        if (emits[k] || receives[k])
            for (int c = 0; c < 3; c++)
                kept_vertices.push_back(
                    kgl_facetobj_vertex((KGL_FacetObject *)facets[k]->record, c));
    std::sort(kept_vertices.begin(), kept_vertices.end());
    std::vector<KGL_Object *> free_vertices;
    for (KGL_Object *facet : dropped) {
        for (int c = 0; c < 3; c++) {
            KGL_Object *v = kgl_facetobj_vertex((KGL_FacetObject *)facet->record, c);
            if (!std::binary_search(kept_vertices.begin(), kept_vertices.end(), v))
                free_vertices.push_back(v);
        }
        kgl_object_free(facet);
    }
    std::sort(free_vertices.begin(), free_vertices.end());
    free_vertices.erase(std::unique(free_vertices.begin(), free_vertices.end()),
                        free_vertices.end());
    for (KGL_Object *v : free_vertices)
        kgl_object_destroy(v);
}

/* Where the view factors may run on more than one thread, the neighbour search (which
 * reads only the mesh's nodes and faces and fills its neighbour table) runs on a thread
 * of its own while the calling thread makes the facet objects (when the worker pool has
 * more than one worker: the count the program set), its console text kept to
 * be written after theirs, where it stands in a search on one thread.  Not joinable when
 * the search is left to the caller.  A search that runs out of memory sets failed and
 * leaves the search to the caller too. */
static KGL_Thread start_neighbor_search(KFL_Mesh &mesh, KGL_IntegerVector &neighbors,
                                         std::string &text, bool &failed)
{
    /* Under a memory limit the search's stack would take room the facets may need while
     * it runs, so that a run that could start the thread would be refused where one that
     * could not passes: there the calling thread searches after the facets. */
    if (kgl_thread_pool_threads() < 2 || kgl_headroom_limited())
        return KGL_Thread();
    try {
        kgl_thread_start_check(KGL_THREAD_NEIGHBOR_SEARCH);
        const KGL_SignalHold hold; /* the thread inherits the hold, kgl_signal_hold.h */
        return KGL_Thread([&mesh, &neighbors, &text, &failed] {
            const KGL_OutOfMemoryThrows throws; /* a thread of the project's */
            kfl_console_capture(&text);
            try {
                kgl_thread_alloc_check(KGL_THREAD_NEIGHBOR_SEARCH);
                neighbors = kfl_mesh_face_neighbor_list(mesh);
            } catch (const std::bad_alloc &) {
                failed = true;
            }
            kfl_console_capture(nullptr);
        });
    } catch (const std::system_error &) {
        return KGL_Thread();
    }
}

/* The facet objects and group rows of the mesh, made while a search runs beside them:
 * the search is joined before anything leaves, also after an array the library is
 * refused here, which throws while the search runs. */
static int facets_beside_search(KFL_Mesh &mesh, KGL_Thread &search, KGL_Object **&facets,
                                KGL_IntegerVector &group)
{
    try {
        const KGL_OutOfMemoryThrows throws(search.joinable());
        const int N = kfl_mesh_to_facet_objects(mesh, facets);
        group = kfl_mesh_face_group_rows(mesh);
        return N;
    } catch (...) {
        if (search.joinable())
            search.join();
        delete[] facets; /* the objects stay with the memory manager */
        facets = nullptr;
        throw;
    }
}

KGL_IntegerVector kfl_patches_create(const KGL_Vector &patch_size, const KGL_Vector &patch_angle,
                                     const KGL_IntegerVector &emitters,
                                     const KGL_IntegerVector &receivers, KFL_Mesh &mesh,
                                     KGL_Surface *emitter_surface, KFL_EyeSurfaces &eye_surfaces,
                                     int &eye_count, KGL_IntegerVector &eye_patch)
{
    kfl_console_print("converting kmsh -> facets ... \n");
    KGL_IntegerVector neighbors;
    std::string neighbor_text;
    bool search_failed = false;
    KGL_Thread search = start_neighbor_search(mesh, neighbors, neighbor_text, search_failed);
    KGL_Object **facets = nullptr;
    KGL_IntegerVector group;
    const int N = facets_beside_search(mesh, search, facets, group);
    const bool searched = search.joinable();
    if (searched)
        search.join();
    if (searched && !search_failed) {
        kfl_console_write(neighbor_text);
    } else {
        /* Searched here, as on one thread, also anew after a search that ran out of
         * memory (its text dropped, its table made again). */
        if (search_failed) {
            mesh.faces_neighbors_computed = false;
            /* a table whose storage was refused may say a size it does not hold */
            mesh.faces_neighbors = KGL_IntegerMatrix();
        }
        neighbors = kfl_mesh_face_neighbor_list(mesh);
    }
    std::vector<double> areas;
    const KFL_PatchFaces faces =
        object_faces(N, group.elements, neighbors.elements, facets, areas);
    const KGL_IntegerVector face_patch = kfl_patch_divide(faces, patch_size, patch_angle);
    sort_into_surfaces(mesh, emitters, receivers, face_patch, facets, emitter_surface,
                       eye_surfaces, eye_count, eye_patch);
    int P = 0;
    for (int k = 0; k < N; k++)
        P = std::max(P, face_patch[k] + 1);
    kfl_console_print("Number of patches: %d\n", P);
    kfl_console_print("Number of eyes:    %d\n", eye_count);
    delete[] facets;
    return face_patch;
}
