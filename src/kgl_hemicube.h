/*
 * kgl_hemicube.h -- the ray-cast hemicube of the view-factor computation: a half box
 * over an eye point (top face 20 x 20 at height 5, four side faces 5 high, in the mesh's
 * length unit) of sample cells, each with its delta form factor (all summing to 1) and a
 * label (facet id + 1 of the facet its ray sees, 0 = empty).  Top face r x r cells, each
 * side face r columns x r/2 rows, grouped in buckets of c x c cells (c = r / b).
 * Faces: 0 top (columns U along e1, rows V along e2), 1-4 the sides +e2, -e2, +e1, -e1
 * (columns W along the face's w axis, rows H up).  Cells are held in flat arrays in
 * accumulation order: the b x b top buckets in index order (i b + j for column bucket i,
 * row bucket j), then for each side bucket index i (b/2) + j its cells on the four side
 * faces in turn; within a bucket, cell k c + l for its column k and row l.  Rendering
 * visits the attached surface's facets nearest first and labels every empty cell whose
 * ray meets the facet, edges and vertices included within a tolerance relative to the
 * facet's size.  The factors do not depend on the placement and are computed once.  The
 * attached surface is read at attachment and must not change while attached.  Memory
 * comes from the runtime, not from the kgl memory manager.  A hemicube is used by one
 * thread at a time; separate hemicubes may be made (kgl_hemicube_new,
 * kgl_hemicube_share_surface) and may render on separate threads once placed by
 * kgl_hemicube_place_framed (none of these touches anything shared), but
 * kgl_hemicube_set_surface, kgl_hemicube_frame, placement by vertex handles and the
 * rendering meter use process-wide state and stay on one thread.
 */
#ifndef KGL_HEMICUBE_H
#define KGL_HEMICUBE_H

#include <vector>

struct KGL_Object;
struct KGL_Surface;
struct KGL_HemicubeWork;

/* Number of faces of the box: the top and four sides. */
const int KGL_HEMICUBE_FACES = 5;

/* The largest resolution r whose 3 r^2 cells an int indexes. */
const int KGL_HEMICUBE_MAX_RESOLUTION = 26754;

/* The hemicube record. */
struct KGL_Hemicube {
    int resolution;          /* r */
    int buckets;             /* b */
    double eye[3];           /* eye point E */
    double direction[3];     /* direction given at placement */
    double frame[9];         /* rows e1, e2, n of the direction's frame */
    KGL_Surface *surface;    /* attached surface, borrowed; null when none */
    int cells;               /* 3 r^2 */
    int wide_rows;           /* 2: rendering decides rows eight at a time (AVX-512), 1: four
                              * at a time (AVX2), 0: two at a time; the same labels either
                              * way, and never more than the processor can.  Set at creation
                              * to kgl_hemicube_wide_rows_supported(). */
    double *factor;          /* cells: normalised delta form factors */
    int *label;              /* cells: 0 or facet id + 1 */
    long long ray_tests;     /* cell-facet ray tests made by rendering since creation */
    KGL_HemicubeWork *work;  /* owned: sample coordinates, attached facets, visiting order */
};

/* 2 when the processor can render rows eight at a time (AVX-512), else 1 when four at a
 * time (AVX2), else 0. */
int kgl_hemicube_wide_rows_supported();

/* Bytes a hemicube of resolution r holds (64-bit; -1 when r is not positive; LLONG_MAX
 * above KGL_HEMICUBE_MAX_RESOLUTION, where no hemicube is built). */
long long kgl_hemicube_bytes(int resolution);

/* Bytes a hemicube of resolution r and b buckets maps once a surface of the given facets
 * is attached and rendered, as the allocator maps them (kgl_alloc_mapped_bytes): its
 * cells' block, its records and sample coordinates, the facets' copy and the buffers of
 * rendering and accumulation (kgl_hemicube_reserve_work).  An upper bound, for the
 * counts under a memory limit; -1 when r is not positive, LLONG_MAX above
 * KGL_HEMICUBE_MAX_RESOLUTION or for a b that does not divide r. */
long long kgl_hemicube_mapped_bytes(int resolution, int buckets, long long facets);

/* Makes now the room that rendering and accumulating the attached surface take, so that
 * they allocate nothing more: true, or false where memory ran short (h stays usable and
 * what was not made is made when rendering needs it). */
bool kgl_hemicube_reserve_work(KGL_Hemicube *h);

/* New hemicube of resolution r and b buckets per face side (b positive, even, dividing
 * r), factors computed and normalised, placed by kgl_hemicube_reset.  Null when r or b
 * do not fit those rules or memory cannot be obtained (nothing is printed). */
KGL_Hemicube *kgl_hemicube_new(int resolution, int buckets);

/* Attaches from's surface to h (borrowed) with its facets as from read them: h then
 * renders as it would after kgl_hemicube_set_surface with that surface, without reading
 * the surface again.  False, h left with no surface, when memory cannot be obtained.
 * It reads only what placement and rendering of from never change and touches nothing
 * shared, so a hemicube made on another thread (kgl_hemicube_new
 * touches nothing shared either) may take the surface there while from renders. */
bool kgl_hemicube_share_surface(KGL_Hemicube *h, const KGL_Hemicube *from);

/* Places the hemicube at the eye point looking along direction (vertex handles; the
 * direction need not be unit): frame from kgl_vertexobj_frame, every label cleared. */
void kgl_hemicube_place(KGL_Hemicube *h, const KGL_Object *eye, const KGL_Object *direction);

/* The frame kgl_hemicube_place makes for a direction: rows e1, e2, n (uses the kgl
 * memory manager). */
void kgl_hemicube_frame(const double direction[3], double frame[9]);

/* kgl_hemicube_place with the frame made beforehand by kgl_hemicube_frame(direction):
 * the same placement, touching nothing but the hemicube. */
void kgl_hemicube_place_framed(KGL_Hemicube *h, const double eye[3], const double direction[3],
                               const double frame[9]);

/* Places it at (0, 0, 0) looking along (0, 0, 1). */
void kgl_hemicube_reset(KGL_Hemicube *h);

/* Attaches the surface (borrowed) to render: its facets' ids, vertices, normals and
 * centroids are read now, in list order; null detaches. */
void kgl_hemicube_set_surface(KGL_Hemicube *h, KGL_Surface *surface);

/* Delta form factor c / (pi (a^2 + b^2 + c^2)^2), pi = 3.141592653589793. */
double kgl_hemicube_delta_factor(double a, double b, double c);

/* Frees everything of the hemicube (never the attached surface).  Returns 0. */
int kgl_hemicube_free(KGL_Hemicube *h);

/* Does nothing; returns 0. */
int kgl_hemicube_noop();

/* Global coordinates of the sample point of a cell (flat index, see above). */
void kgl_hemicube_cell_point(const KGL_Hemicube *h, int cell, double point[3]);

/* Sort key of every attached facet := its centroid's distance from the eye; the visiting
 * order becomes ascending key, ties in list order.  The surface's list is not reordered. */
void kgl_hemicube_sort_facets(KGL_Hemicube *h);

/* 1 when the first facet's key is greater, -1 when smaller, 0 when equal. */
int kgl_hemicube_compare_distance(const KGL_Object *a, const KGL_Object *b);

/* 1 when the facet is skipped at the current placement: its centroid is at the eye or
 * behind the eye's plane, it faces away, or its plane passes through the eye (within
 * 1e-9 of the centroid's distance). */
int kgl_hemicube_culls(const KGL_Hemicube *h, const KGL_Object *facet);

/* 1 when the ray from the eye through the cell meets the facet at a line parameter
 * t > 1e-9 (t = 1 at the cell), points within 1e-9 of the facet's size outside an edge
 * counting as on it.  Tests every cell the same way whatever its label. */
int kgl_hemicube_ray_hits(const KGL_Hemicube *h, const KGL_Object *facet, int cell);

/* Bucket index (top i b + j, side i (b/2) + j) of each facet vertex on the top face or
 * on side face 1-4, -1 where the vertex's line from the eye does not reach the face
 * within its closed bounds; a vertex on a bucket edge or the face's border gets the
 * bucket of its clamped index. */
void kgl_hemicube_project_top(const KGL_Hemicube *h, const KGL_Object *facet, int bucket[3]);
void kgl_hemicube_project_side(const KGL_Hemicube *h, const KGL_Object *facet, int face,
                               int bucket[3]);

/* The buckets of each face whose cells can see the facet: those overlapped by the
 * facet's central projection onto the face (enlarged by one cell), none for a culled
 * facet.  count[f] buckets of face f go to list[f] (room for b * b each), ascending. */
void kgl_hemicube_select_buckets(const KGL_Hemicube *h, const KGL_Object *facet,
                                 int count[KGL_HEMICUBE_FACES], int *list[KGL_HEMICUBE_FACES]);

/* Labels the cells for the current placement: the facets that are not culled, nearest
 * centroid first (ties in list order), each labelling every empty cell whose ray meets
 * it.  Shows the library progress meter over the surface's facet count.  The distances
 * stay in the hemicube (kgl_hemicube_sort_facets writes them into the facets). */
void kgl_hemicube_render(KGL_Hemicube *h);

/* kgl_hemicube_render without the progress meter: the same labels. */
void kgl_hemicube_render_silent(KGL_Hemicube *h);

/* Adds each labelled cell's factor to entry label - 1 of sums, cells in accumulation
 * order.  sums is not cleared. */
void kgl_hemicube_accumulate(const KGL_Hemicube *h, double *sums);

/* kgl_hemicube_accumulate, clearing every label in the same pass (the next placement
 * then has nothing to clear) and appending to touched every entry of sums that was 0
 * when a cell added to it (an entry may be listed more than once; every entry the pass
 * changed is listed), so that a caller can read and clear only those. */
void kgl_hemicube_accumulate_touched(KGL_Hemicube *h, double *sums, std::vector<int> &touched);

#endif
