/*
 * ostrel_info_box.cpp -- lines of the information box and the status line.
 */
#include "ostrel_info_box.h"

#include <cmath>
#include <cstdio>

#include "ostrel_process.h"
#include "ostrel_scene.h"
#include "ostrel_version.h"

const char *const OSTREL_INFO_BOX_TITLE = "ELEMENT INFO:";

std::string ostrel_display_mode_name(int mode)
{
    // The range check keeps a negative mode, or one of 4 and above, from indexing the four names;
    // such a mode gets the empty name.
    static const char *const names[4] = {"Face view", "Patch view", "View-Factor view",
                                         "View-Factor view (unscaled)"};
    return mode >= 0 && mode < 4 ? names[mode] : "";
}

/* printf into a string; every format here is a literal of this file. */
template <typename... Args>
static std::string format(const char *fmt, Args... args)
{
    // snprintf cuts a longer result to 159 characters plus the terminator, so the text never runs
    // past the buffer.
    char text[160];
    std::snprintf(text, sizeof text, fmt, args...);
    return text;
}

std::vector<std::string> ostrel_info_box_lines(const OSTREL_DisplayState &state)
{
    std::vector<std::string> lines;
    lines.push_back("View: " + ostrel_display_mode_name(state.display_mode));
    lines.push_back("Model: " + ostrel_mesh().title);
    lines.push_back(format("Element #: %d", state.picked_face));
    const KGL_IntegerVector &face_patch = ostrel_face_patch();
    /* A list that does not fit the mesh would be read past its end. */
    if (state.picked_face < 0 || !ostrel_patch_map_fits() ||
        state.picked_face >= face_patch.count)
        return lines;
    const int patch = face_patch[state.picked_face];
    // The patch line needs a loaded view-factor file, while the row-sum line below depends only on
    // the display mode.
    if (ostrel_view_factors_loaded())
        lines.push_back(format("Patch #: %d", patch));
    if (state.display_mode == OSTREL_DISPLAY_VIEW_FACTORS ||
        state.display_mode == OSTREL_DISPLAY_VIEW_FACTORS_UNSCALED) {
        const ostrel::KFL_ViewFactorMatrix &m = ostrel_view_factors();
        // A patch outside the matrix's rows, for example -1 or patch_count itself, gives a row sum
        // of 0 instead of a read of the matrix.
        const bool row = patch >= 0 && patch < m.patch_count;
        const double sum = row ? ostrel::kfl_view_factor_matrix_row_sum(m, patch) : 0.0;
        lines.push_back(format("Row sum #: %6.3e", sum));
    }
    return lines;
}

std::string ostrel_status_text(bool translating, bool rotating, bool zooming,
                               const float anchor[2], const float pointer[2])
{
    // Translating wins over rotating, and rotating over zooming, when several flags are set.
    if (translating)
        return format("TRANSLATE: dx = % 6.4e  |  dy = % 6.4e",
                      (double)(pointer[0] - anchor[0]), (double)(pointer[1] - anchor[1]));
    // Example: anchor (0, 0.5) and pointer (0.2, 0.3) give rx = (0.5 - 0.3) x 100 = 20 and ry =
    // 0.2 x 100 = 20.
    if (rotating)
        return format("ROTATE: rx = % 6.4e  |  ry = % 6.4e",
                      (double)((anchor[1] - pointer[1]) * 100.0f),
                      (double)((pointer[0] - anchor[0]) * 100.0f));
    // fabs ignores the direction of the drag: an x offset of 0.5 or -0.5 both give 2 / 0.5 - 1 =
    // 3.
    if (zooming)
        return format("ZOOM: scale = % 6.4e",
                      (double)(2.0f / std::fabs(pointer[0] - anchor[0]) - 1.0f));
    return std::string("Ostrel - version ") + OSTREL_VERSION;
}
