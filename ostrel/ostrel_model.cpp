/*
 * ostrel_model.cpp -- the two loads of the viewer and the model's extent.
 */
#include "ostrel_model.h"

#include "kfl_error.h"
#include "kfl_mesh_kmsh.h"
#include "kgl_alloc.h"
#include "kgl_fill.h"
#include "ostrel_process.h"
#include "ostrel_random.h"
#include "ostrel_scene.h"

/* Draws red, green and blue in this order, each in 0..1. */
static void draw_colour(double rgb[3])
{
    for (int c = 0; c < 3; c++)
        rgb[c] = (double)ostrel_random() / OSTREL_RANDOM_MAX;
}

/* Runs a reader with the library's refused arrays thrown as KGL_OutOfMemory instead of
 * ending the viewer: a reader fills fresh records and hands them over last, so what it
 * was refused leaves the model shown whole, and the caller (the open dialog's load) says
 * so.  The arrays made after the hand-over are small beside what the reader held and
 * freed (the file's bytes, the records replaced), and end the viewer as everywhere. */
template <typename Read>
static int read_or_throw(Read read)
{
    const KGL_OutOfMemoryThrows throws;
    return read();
}

bool ostrel_load_view_factors(const std::string &file, std::string &fault)
{
    ostrel::KFL_ViewFactorMatrix &matrix = ostrel_view_factors();
    if (read_or_throw([&] { return ostrel::kfl_view_factor_matrix_read(matrix, file, fault); }) !=
        KFL_ERROR_NONE) {
        if (fault.empty())
            fault = kfl_error_message(KFL_ERROR_FILE_READ);
        return false;
    }
    ostrel_vfm_file() = file;
    ostrel_view_factors_loaded() = true;
    KGL_IntegerVector &face_patch = ostrel_face_patch();
    face_patch = matrix.facet_patch;
    /* The reader keeps every patch number within the matrix, so the table stays within
     * patch_count rows. */
    const int patches = face_patch.count > 0 ? kgl_integer_vector_max(face_patch) + 1 : 0;
    KGL_Matrix &colours = ostrel_patch_colours();
    kgl_matrix_resize(colours, patches, 3);
    for (int p = 0; p < patches; p++) {
        double rgb[3];
        draw_colour(rgb);
        for (int c = 0; c < 3; c++)
            colours(p, c) = rgb[c];
    }
    ostrel_record_patch_map();
    return true;
}

bool ostrel_load_mesh(const std::string &file, std::string &fault)
{
    KFL_Mesh &mesh = ostrel_mesh();
    const int code = read_or_throw([&] { return kfl_mesh_read(mesh, file, fault); });
    if (code != KFL_ERROR_NONE) {
        if (fault.empty())
            fault = kfl_error_message(code);
        return false;
    }
    ostrel_mesh_loaded() = true;
    OSTREL_DisplayState &display = ostrel_display_state();
    display.picked_face = -1;
    display.rebuild_lists = true;
    display.model_extent = ostrel_model_extent();
    KGL_Matrix &colours = ostrel_face_colours();
    kgl_matrix_resize(colours, mesh.faces_all.rows, 3);
    kgl_matrix_fill(0.0, colours);
    const KGL_IntegerMatrix &groups = mesh.face_groups;
    for (int g = 0; g < groups.rows; g++) {
        double rgb[3];
        draw_colour(rgb);
        /* The reader has checked every member against the face table. */
        for (int k = 0; k < groups(g, 1); k++)
            for (int c = 0; c < 3; c++)
                colours(groups(g, k + 2), c) = rgb[c];
    }
    ostrel_record_patch_map();
    return true;
}

double ostrel_model_extent()
{
    if (!ostrel_mesh_loaded())
        return 1.0;
    const KGL_Matrix &nodes = ostrel_mesh().nodes;
    if (nodes.rows == 0)
        return 0.0;
    double extent = 0.0;
    for (int c = 0; c < 3; c++) {
        const double range = kgl_matrix_column_max(nodes, c) - kgl_matrix_column_min(nodes, c);
        if (range > extent)
            extent = range;
    }
    return extent;
}

bool ostrel_patch_map_matches_mesh()
{
    return ostrel_face_patch().count == ostrel_mesh().faces_all.rows;
}
