/*
 * kfl_viewfactor_matrix.cpp -- the view-factor matrix record, its queries and its file,
 * over the shared .kvfm core.
 */
#include "kfl_viewfactor_matrix.h"

#include <atomic>
#include <utility>

#include "kfl_kvfm.h"

/* The last generation given to any matrix; 0 is never given. */
static std::atomic<unsigned long long> last_generation(0);

KFL_ViewFactorMatrix::KFL_ViewFactorMatrix()
    : computed(false), patch_count(0), eye_count(0), facet_count(0), emitter_surface(nullptr),
      hemicube(nullptr), generation(0)
{
    kfl_view_factor_matrix_changed(*this);
}

// The pre-increment on the shared atomic gives values from 1 upward, so no two calls on any thread
// get the same generation, and a matrix whose generation is unchanged has not been changed through
// these functions since.
void kfl_view_factor_matrix_changed(KFL_ViewFactorMatrix &m)
{
    m.generation = ++last_generation;
}

KFL_ViewFactorMatrix::~KFL_ViewFactorMatrix() { kfl_view_factor_matrix_destroy(*this); }

// destroy runs first, so the rows and index lists are emptied and the generation moves on; the
// surface and hemicube handles are only set to null here, and the objects they point to are not
// freed.
void kfl_view_factor_matrix_init(KFL_ViewFactorMatrix &m)
{
    kfl_view_factor_matrix_destroy(m);
    m.computed = false;
    m.patch_count = 0;
    m.eye_count = 0;
    m.facet_count = 0;
    m.eye_surfaces.reset();
    m.emitter_surface = nullptr;
    m.hemicube = nullptr;
}

void kfl_view_factor_matrix_destroy(KFL_ViewFactorMatrix &m)
{
    kfl_kvfm_rows_reset(m.rows, 0);
    m.eye_patch.clear();
    m.facet_patch.clear();
    kfl_view_factor_matrix_changed(m);
}

// While computed is false, every row and column reads as 0.0, whatever the rows hold.
double kfl_view_factor_matrix_get(const KFL_ViewFactorMatrix &m, int row, int column)
{
    if (!m.computed)
        return 0.0;
    return kfl_kvfm_row_get(kfl_kvfm_row(m.rows, row), column);
}

double kfl_view_factor_matrix_row_sum(const KFL_ViewFactorMatrix &m, int row)
{
    if (!m.computed)
        return 0.0;
    return kfl_kvfm_row_sum(kfl_kvfm_row(m.rows, row));
}

double kfl_view_factor_matrix_row_max(const KFL_ViewFactorMatrix &m, int row)
{
    if (!m.computed)
        return 0.0;
    return kfl_kvfm_row_max(kfl_kvfm_row(m.rows, row));
}

// With no patches there is nothing to scan, so the maximum is 0.0 even when computed is set.
double kfl_view_factor_matrix_max(const KFL_ViewFactorMatrix &m)
{
    if (!m.computed || m.patch_count <= 0)
        return 0.0;
    return kfl_kvfm_rows_max(m.rows);
}

// patch_count is the largest patch index plus one, e.g. facet_patch {0, 2, 1, 2} gives 3 and an
// empty list gives -1 + 1 = 0; the rows are not touched.
void kfl_view_factor_matrix_set_facets(KFL_ViewFactorMatrix &m,
                                       const KGL_IntegerVector &facet_patch,
                                       KGL_Surface *emitter_surface)
{
    m.facet_patch = facet_patch;
    m.emitter_surface = emitter_surface;
    m.facet_count = facet_patch.count;
    int largest = -1;
    for (int k = 0; k < facet_patch.count; k++)
        if (facet_patch.elements[k] > largest)
            largest = facet_patch.elements[k];
    m.patch_count = largest + 1;
    kfl_view_factor_matrix_changed(m);
}

// The eye surfaces are moved out of the caller's object, and unlike set_facets this does not move
// the generation on.
void kfl_view_factor_matrix_set_eyes(KFL_ViewFactorMatrix &m, int eye_count,
                                     KFL_EyeSurfaces &eye_surfaces,
                                     const KGL_IntegerVector &eye_patch)
{
    m.eye_count = eye_count;
    m.eye_surfaces = std::move(eye_surfaces);
    m.eye_patch = eye_patch;
}

// The matrix is written as held, whether or not computed is set.
int kfl_view_factor_matrix_write(const KFL_ViewFactorMatrix &m, const std::string &path)
{
    return kfl_kvfm_write(path, m.patch_count, m.rows, m.facet_count, m.facet_patch);
}

int kfl_view_factor_matrix_read(KFL_ViewFactorMatrix &m, const std::string &path,
                                std::string &fault)
{
    // A face bound of -1 is passed.
    return kfl_view_factor_matrix_read(m, path, fault, -1);
}

int kfl_view_factor_matrix_read(KFL_ViewFactorMatrix &m, const std::string &path,
                                std::string &fault, int face_bound)
{
    const int code =
        kfl_kvfm_read(path, m.patch_count, m.rows, m.facet_count, m.facet_patch, fault,
                      face_bound);
    // computed is set and the generation moved on only when the read returns 0.
    if (code == 0) {
        m.computed = true;
        kfl_view_factor_matrix_changed(m);
    }
    return code;
}

// The fault text is discarded; only the code is returned.
int kfl_view_factor_matrix_read(KFL_ViewFactorMatrix &m, const std::string &path)
{
    std::string fault;
    return kfl_view_factor_matrix_read(m, path, fault);
}
