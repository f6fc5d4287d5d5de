/*
 * kfl_viewfactor.cpp -- the view-factor computation: library span, patches, one
 * hemicube render per eye into one sparse row, and the clean-up of every object.
 */
#include "kfl_viewfactor.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <string>
#include <unordered_set>
#include <vector>

#include <unistd.h>

#include "kfl_console.h"
#include "kfl_kvfm.h"
#include "kfl_mesh.h"
#include "kfl_patches.h"
#include "kfl_viewfactor_matrix.h"
#include "kgl_hemicube.h"
#include "kgl_libmgr.h"
#include "kgl_memmgr.h"
#include "kgl_memory_fit.h"
#include "kgl_object.h"
#include "kgl_progress.h"
#include "kgl_surface.h"

int kfl_view_factor_buckets(int resolution)
{
    if (resolution > 0 && resolution % 20 == 0)
        return resolution / 10;
    if (resolution > 0 && resolution % 16 == 0)
        return resolution / 8;
    if (resolution > 0 && resolution % 8 == 0)
        return resolution / 4;
    return 0;
}

void kfl_view_factor_init_library(int unused)
{
    (void)unused;
    kgl_libmgr_init();
    kgl_memmgr_set_mode(0);
    kgl_memmgr_set_search(1);
}

static void print_resolution_error(int resolution)
{
    kfl_console_error("ERROR: KFL: incorrect hemicube resolution [ HC_RESOLUTION: " +
                      std::to_string(resolution) + " ] !!! \n");
    kfl_console_error("            resolution must be: \n");
    kfl_console_error("              1. even number\n");
    kfl_console_error("              2. greater than 4\n");
    kfl_console_error("              3. dividable by 4\n");
}

/* A size as bytes below a megabyte, else in gigabytes with three significant digits. */
static std::string size_text(long long bytes)
{
    char text[48];
    if (bytes < 1000000)
        snprintf(text, sizeof text, "%lld bytes", bytes);
    else
        snprintf(text, sizeof text, "%.3g GB", bytes / 1e9);
    return text;
}

long long kfl_view_factor_memory()
{
    return kgl_memory_limit();
}

/* Bytes of the rows' fixed part: one column and one value vector per patch and the work
 * array of one double per patch. */
static long long rows_fixed_bytes(int patch_count)
{
    const long long P = patch_count > 0 ? patch_count : 0;
    return P * (long long)(sizeof(KGL_IntegerVector) + sizeof(KGL_Vector) + sizeof(double));
}

/* True when a hemicube of this resolution can be indexed and takes at most half of
 * max_bytes (the rows need the rest); otherwise prints its size on standard error. */
static bool hemicube_fits(int resolution, long long max_bytes)
{
    const long long bytes = kgl_hemicube_bytes(resolution);
    /* 3 r^2 of an r near 2^31 leaves 64 bits: such a count is only "too many". */
    const long long cells = resolution <= 1700000000 ? 3LL * resolution * resolution : LLONG_MAX;
    if (kgl_memory_indexable(cells) && kgl_memory_fits(bytes, max_bytes / 2))
        return true;
    kfl_console_error("ERROR: KFL: a hemicube of resolution " + std::to_string(resolution) +
                      " holds " + std::to_string(cells) + " cells (" + size_text(bytes) +
                      "), more than " +
                      (!kgl_memory_indexable(cells) ? std::string("one hemicube can index")
                                                    : "half of the " + size_text(max_bytes) +
                                                          " of memory") +
                      " !!!\n");
    return false;
}

/* True when rows of the given stored entries, with the rows' fixed part and the
 * hemicube (reserved bytes), fit in max_bytes; otherwise prints their size on standard
 * error. */
static bool rows_fit(int patch_count, long long entries, long long reserved, long long max_bytes)
{
    bool overflow = false;
    const long long bytes = kgl_memory_sum(
        rows_fixed_bytes(patch_count),
        kgl_memory_product(entries, (long long)(sizeof(int) + sizeof(double)), overflow), overflow);
    if (kgl_memory_fits(bytes, max_bytes - reserved))
        return true;
    kfl_console_error("ERROR: KFL: the view-factor rows of " + std::to_string(patch_count) +
                      " patches with " + std::to_string(entries) + " entries need " +
                      size_text(bytes) + ", more than the " +
                      size_text(max_bytes - reserved > 0 ? max_bytes - reserved : 0) +
                      " of memory left beside the hemicube !!!\n");
    return false;
}

/* Room of the rows: the bytes the computation may hold, the bytes the hemicube takes
 * and the entries stored so far. */
struct RowRoom {
    long long max_bytes, reserved, entries;
};

/* One eye's row: render, accumulate, keep the positive entries in ascending column.
 * False, with the message of rows_fit and the row left as it was, when the rows would
 * outgrow their room. */
static bool compute_eye_row(KFL_ViewFactorMatrix &m, int eye, KGL_Object *eye_point,
                            KGL_Object *direction, std::vector<double> &sums, RowRoom &room)
{
    KGL_Surface *surface = m.eye_surfaces[eye];
    std::fill(sums.begin(), sums.end(), 0.0);
    kfl_console_print("eye: %6d of %6d: ", eye + 1, m.eye_count);
    const KGL_VertexObject *sum = (const KGL_VertexObject *)surface->normal_sum->record;
    const double length = std::sqrt(sum->x * sum->x + sum->y * sum->y + sum->z * sum->z);
    const int row = m.eye_patch[eye];
    if (!(length > 0.0) || !std::isfinite(length)) {
        kfl_console_print(" [done]\n");
        kfl_console_flush();
        kfl_console_error("WARNING: KFL: the normals of patch " + std::to_string(row) +
                          " sum to zero: its row stays empty\n");
        return true;
    }
    kgl_surface_mean_normal(surface, (KGL_VertexObject *)direction->record);
    kgl_surface_mean_center(surface, (KGL_VertexObject *)eye_point->record);
    kgl_hemicube_place(m.hemicube, eye_point, direction);
    kgl_hemicube_render(m.hemicube);
    kgl_hemicube_accumulate_clear(m.hemicube, sums.data());
    int n = 0;
    for (double s : sums)
        n += s > 0.0;
    /* an eye's row replaces what an earlier eye of the same patch stored */
    const long long entries = room.entries - m.row_columns[row].count + n;
    if (!rows_fit(m.patch_count, entries, room.reserved, room.max_bytes))
        return false;
    room.entries = entries;
    m.row_columns[row].resize(n);
    m.row_values[row].resize(n);
    n = 0;
    for (int k = 0; k < (int)sums.size(); k++)
        if (sums[k] > 0.0) {
            m.row_columns[row][n] = k;
            m.row_values[row][n++] = sums[k];
        }
    return true;
}

bool kfl_view_factor_matrix_compute_rows(KFL_ViewFactorMatrix &m, int resolution)
{
    return kfl_view_factor_matrix_compute_rows_within(m, resolution, kfl_view_factor_memory());
}

bool kfl_view_factor_matrix_compute_rows_within(KFL_ViewFactorMatrix &m, int resolution,
                                                long long max_bytes)
{
    m.computed = false;
    kfl_kvfm_rows_free(m.row_columns, m.row_values);
    if (!rows_fit(m.patch_count, 0, 0, max_bytes))
        return false;
    kfl_kvfm_rows_new(m.patch_count, m.row_columns, m.row_values);
    const int buckets = kfl_view_factor_buckets(resolution);
    if (buckets == 0) {
        print_resolution_error(resolution);
        return false;
    }
    if (!hemicube_fits(resolution, max_bytes))
        return false;
    RowRoom room = {max_bytes, kgl_hemicube_bytes(resolution), 0};
    if (!rows_fit(m.patch_count, 0, room.reserved, max_bytes))
        return false;
    kfl_console_print("generating hemicube\n");
    m.hemicube = kgl_hemicube_new(resolution, buckets);
    if (!m.hemicube) {
        kfl_console_error("ERROR: KFL: no memory for a hemicube of resolution " +
                          std::to_string(resolution) + " (" +
                          size_text(kgl_hemicube_bytes(resolution)) + ") !!!\n");
        return false;
    }
    kfl_console_print("setting the surface\n");
    kgl_hemicube_set_surface(m.hemicube, m.emitter_surface);
    std::vector<double> sums(m.patch_count > 0 ? m.patch_count : 0);
    KGL_Object *direction = kgl_vertexobj_new();
    KGL_Object *eye_point = kgl_vertexobj_new();
    bool ok = true;
    for (int eye = 0; ok && eye < m.eye_count; eye++)
        ok = compute_eye_row(m, eye, eye_point, direction, sums, room);
    m.computed = ok;
    kgl_object_destroy(direction);
    kgl_object_destroy(eye_point);
    return ok;
}

/* Appends every facet of the surface and its three vertices, in list order, then frees
 * the surface record. */
static void collect(KGL_Surface *surface, std::vector<KGL_Object *> &facets,
                    std::vector<KGL_Object *> &vertices)
{
    if (!surface)
        return;
    if (kgl_surface_count(surface) > 0) {
        KGL_Object *o = kgl_surface_first(surface);
        for (;;) {
            facets.push_back(o);
            for (int c = 0; c < 3; c++)
                vertices.push_back(kgl_facetobj_vertex((const KGL_FacetObject *)o->record, c));
            if (kgl_surface_at_end(surface))
                break;
            o = kgl_surface_next(surface);
        }
    }
    kgl_surface_free(surface);
}

/* Runs the progress meter over the entries and releases each distinct object once. */
static void release_once(const std::vector<KGL_Object *> &objects, bool deep)
{
    std::unordered_set<KGL_Object *> released;
    released.reserve(objects.size());
    kgl_progress_start((int)objects.size());
    for (size_t k = 0; k < objects.size(); k++) {
        kgl_progress_update((int)k);
        if (!objects[k] || !released.insert(objects[k]).second)
            continue;
        if (deep)
            kgl_object_destroy(objects[k]);
        else
            kgl_object_free(objects[k]);
    }
    kgl_progress_finish();
}

int kfl_view_factor_matrix_cleanup(KFL_ViewFactorMatrix &m)
{
    kgl_hemicube_free(m.hemicube);
    m.hemicube = nullptr;
    std::vector<KGL_Object *> facets, vertices;
    collect(m.emitter_surface, facets, vertices);
    for (int e = 0; e < m.eye_count && m.eye_surfaces; e++)
        collect(m.eye_surfaces[e], facets, vertices);
    kfl_console_print("MEMORY CLEANUP\n");
    kfl_console_print(" -> nodes  ");
    kfl_console_flush();
    release_once(vertices, true);
    kfl_console_print(" -> facets ");
    release_once(facets, false);
    delete[] m.eye_surfaces;
    m.eye_surfaces = nullptr;
    m.emitter_surface = nullptr;
    return kgl_libmgr_finalize();
}

bool kfl_view_factor_matrix_compute(int resolution, const KGL_Vector &patch_size,
                                    const KGL_Vector &patch_angle,
                                    const KGL_IntegerVector &emitters,
                                    const KGL_IntegerVector &receivers, KFL_Mesh &mesh,
                                    KFL_ViewFactorMatrix &m)
{
    kfl_view_factor_init_library(0);
    KGL_Surface *emitter = kgl_surface_new();
    KGL_Surface **eye_surfaces = nullptr;
    int eye_count = 0;
    KGL_IntegerVector eye_patch;
    const KGL_IntegerVector face_patch = kfl_patches_create(
        patch_size, patch_angle, emitters, receivers, mesh, emitter, eye_surfaces, eye_count,
        eye_patch);
    kfl_view_factor_matrix_set_facets(m, face_patch, emitter);
    kfl_view_factor_matrix_set_eyes(m, eye_count, eye_surfaces, eye_patch);
    const bool ok = kfl_view_factor_matrix_compute_rows(m, resolution);
    kfl_view_factor_matrix_cleanup(m);
    return ok;
}
