/*
 * ostrel_scene.cpp -- face colours by display mode, the patch-map check and the reading
 * of pick results.
 */
#include "ostrel_scene.h"

#include <string>

#include "ostrel_process.h"

// The list fits only with one entry per mesh face, so an empty list fits only an empty mesh; the
// loop stops at the first bad entry. For example, 4 faces, 3 patches and 2 patch colours reject an
// entry of 2, because 2 is not below the 2 coloured rows.
bool ostrel_record_patch_map()
{
    const KGL_IntegerVector &face_patch = ostrel_face_patch();
    const int patches = ostrel_view_factors().patch_count;
    const int coloured = ostrel_patch_colours().rows;
    bool fits = face_patch.count == ostrel_mesh().faces_all.rows;
    for (int f = 0; fits && f < face_patch.count; f++)
        fits = face_patch[f] >= 0 && face_patch[f] < patches && face_patch[f] < coloured;
    ostrel_patch_map_ok() = fits;
    // The flag is raised only while both a mesh and a matrix are loaded, so a list checked against
    // a model loaded on its own raises no warning.
    if (!fits && ostrel_mesh_loaded() && ostrel_view_factors_loaded())
        ostrel_mismatch_warning_due() = true;
    return fits;
}

bool ostrel_patch_map_fits()
{
    return ostrel_patch_map_ok();
}

bool ostrel_take_mismatch_warning(std::string &text, std::string &details)
{
    if (!ostrel_mismatch_warning_due())
        return false;
    // Cleared before the text is built, so each mismatch is reported once however often the caller
    // asks.
    ostrel_mismatch_warning_due() = false;
    text = "The view-factor file does not match the mesh.";
    details = "View-factor file: " + ostrel_vfm_file() + "\nFaces listed in it: " +
              std::to_string(ostrel_face_patch().count) + "\nMesh file: " +
              ostrel_mesh().file_name + "\nFaces of the mesh: " +
              std::to_string(ostrel_mesh().faces_all.rows) +
              "\nThe patch and view-factor displays show the face groups instead.";
    return true;
}

void ostrel_prepare_face_colouring(const OSTREL_DisplayState &state,
                                   OSTREL_FaceColouring &colouring)
{
    colouring.by_patch = ostrel_patch_map_ok();
    /* Without a fitting list every mode shows what the face view shows. */
    colouring.mode = colouring.by_patch ? state.display_mode : (int)OSTREL_DISPLAY_FACES;
    colouring.picked_face = state.picked_face;
    colouring.row_max = 0.0;
    colouring.row.clear();
    const bool factors = colouring.mode == OSTREL_DISPLAY_VIEW_FACTORS ||
                         colouring.mode == OSTREL_DISPLAY_VIEW_FACTORS_UNSCALED;
    // Returning here leaves row empty and row_max 0, which ostrel_face_colour draws as plain blue
    // in both factor modes.
    if (!factors || !colouring.by_patch || state.picked_face < 0 ||
        state.picked_face >= ostrel_face_patch().count)
        return;
    const ostrel::KFL_ViewFactorMatrix &matrix = ostrel_view_factors();
    const int row = ostrel_face_patch()[state.picked_face];
    colouring.row_max = ostrel::kfl_view_factor_matrix_row_max(matrix, row);
    // With a zero maximum the row stays empty, so the division in ostrel_face_colour never takes a
    // zero row_max.
    if (colouring.row_max == 0.0 || !matrix.computed || matrix.rows.count == 0)
        return;
    colouring.row.assign(matrix.patch_count, 0.0);
    // Marks the columns already filled, so a repeated column keeps its first value; columns
    // outside the patch range are dropped.
    std::vector<char> seen(matrix.patch_count, 0);
    const KFL_KvfmRow stored = kfl_kvfm_row(matrix.rows, row);
    for (int k = 0; k < stored.count; k++) {
        const int column = stored.columns[k];
        if (column >= 0 && column < matrix.patch_count && !seen[column]) {
            seen[column] = 1;
            colouring.row[column] = stored.values[k];
        }
    }
}

static void set_rgb(double rgb[3], double r, double g, double b)
{
    rgb[0] = r;
    rgb[1] = g;
    rgb[2] = b;
}

void ostrel_face_colour(const OSTREL_FaceColouring &colouring, int f, double rgb[3])
{
    const int mode = colouring.mode;
    // The picked face comes before every mode rule, including the face-group fallback.
    if (f == colouring.picked_face) {
        if (mode == OSTREL_DISPLAY_VIEW_FACTORS)
            set_rgb(rgb, 1.0, 0.0, 0.0);
        else
            set_rgb(rgb, 1.0, 1.0, 1.0);
        return;
    }
    if (mode == OSTREL_DISPLAY_FACES || !colouring.by_patch) {
        const KGL_Matrix &colours = ostrel_face_colours();
        set_rgb(rgb, colours(f, 0), colours(f, 1), colours(f, 2));
        return;
    }
    // Within the patch table, because by_patch is set only when every entry was checked against
    // the patch count and the colour rows.
    const int patch = ostrel_face_patch()[f];
    if (mode == OSTREL_DISPLAY_PATCHES) {
        const KGL_Matrix &colours = ostrel_patch_colours();
        set_rgb(rgb, colours(patch, 0), colours(patch, 1), colours(patch, 2));
        return;
    }
    set_rgb(rgb, 0.0, 0.0, 1.0);
    if (colouring.row.empty())
        return;
    // For example, row_max 0.4 and a factor of 0.1 give v = 0.25 and the colour (0.25, 0.25, 1); a
    // factor of 0 keeps full blue.
    const double v = colouring.row[patch] / colouring.row_max;
    if (mode == OSTREL_DISPLAY_VIEW_FACTORS_UNSCALED && v != 0.0)
        set_rgb(rgb, 0.7, 0.7, 1.0);
    else
        set_rgb(rgb, v, v, 1.0);
}

int ostrel_pick_nearest_hit(int count, const std::uint32_t *buffer, int &out)
{
    // at is the offset of the current record: three header words (name count, minimum depth,
    // maximum depth), then its names.
    int at = 0;
    bool found = false;
    std::uint32_t nearest = 0;
    int nearest_at = 0;
    for (int hit = 0; hit < count; hit++) {
        if (at + 3 > OSTREL_SELECT_BUFFER_SIZE)
            break;
        const std::uint32_t names = buffer[at];
        // Rejects a name count that would run past the buffer; the unsigned comparison also
        // catches counts too large for an int.
        if (names > (std::uint32_t)(OSTREL_SELECT_BUFFER_SIZE - at - 3))
            break;
        // A strict less-than keeps the first record on equal depths. For example, records [1, 50,
        // 60, 7] and [2, 30, 40, 9, 4] give 9, since 30 is below 50.
        if (!found || buffer[at + 1] < nearest) {
            found = true;
            nearest = buffer[at + 1];
            nearest_at = at;
        }
        at += 3 + (int)names;
    }
    // A nearest record with no names leaves out as the caller set it.
    if (found && buffer[nearest_at] > 0)
        out = (int)buffer[nearest_at + 3];
    return out;
}

int ostrel_store_pick(OSTREL_DisplayState &state, int face)
{
    // The range is checked before the load flag, so a face outside the mesh, or any face with no
    // mesh loaded, is stored as -1.
    if (face < 0 || face >= ostrel_mesh().faces_all.rows || !ostrel_mesh_loaded())
        face = -1;
    // Rebuilding only on a change means picking the same face again does not recompile the lists.
    if (face != state.picked_face)
        state.rebuild_lists = true;
    state.picked_face = face;
    return face;
}
