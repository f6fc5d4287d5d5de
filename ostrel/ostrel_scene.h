/*
 * ostrel_scene.h -- what the scene shows, without GL: the colour of every face in each
 * display mode, whether the face-to-patch list fits the loaded mesh, and the reading of
 * the selection buffer after a pick.  The colour rules read the process-wide mesh,
 * view-factor matrix, face-to-patch list and colour tables (ostrel_process.h); while the
 * list does not fit the mesh the patch-based modes fall back to the face colours, so no
 * look-up ever leaves its table.  Drawing lives in ostrel_render.h.
 */
#ifndef OSTREL_SCENE_H
#define OSTREL_SCENE_H

#include <cstdint>
#include <string>
#include <vector>

#include "ostrel_display_state.h"

/* The colouring of one rebuild of the model lists. */
struct OSTREL_FaceColouring {
    int mode;                /* OSTREL_DisplayMode of the rebuild, 0 when the list does
                                not fit the mesh */
    int picked_face;         /* -1 for none */
    bool by_patch;           /* the patch-based rules apply (the list fits the mesh) */
    double row_max;          /* largest factor of the picked face's patch row, else 0 */
    std::vector<double> row; /* per patch: the picked patch's factor towards it (modes 2
                                and 3 with a pick and row_max not 0; else empty) */
};

/* Checks the face-to-patch list against the loaded mesh and the patch tables: true when
 * it has one entry per mesh face and every entry is a patch of the matrix with a colour.
 * The result is kept (ostrel_patch_map_fits); when both a mesh and a view-factor matrix
 * are loaded and the list does not fit, the mismatch warning becomes due
 * (ostrel_take_mismatch_warning).  The loads call this after every successful load. */
bool ostrel_record_patch_map();

/* The result of the last ostrel_record_patch_map (true before any load). */
bool ostrel_patch_map_fits();

/* True once after each load that left a mismatch (the caller shows the warning);
 * clears the flag.  text and details receive the message and its details. */
bool ostrel_take_mismatch_warning(std::string &text, std::string &details);

/* Prepares the colouring for the display state's mode and pick: the picked patch's row
 * is expanded once into a per-patch table (the first stored value of a column wins). */
void ostrel_prepare_face_colouring(const OSTREL_DisplayState &state,
                                   OSTREL_FaceColouring &colouring);

/* Colour (red, green, blue in 0..1) of mesh face f (0 <= f < face count):
 * mode 0 the face's group colour; mode 1 its patch colour; modes 2 and 3 blue (0, 0, 1),
 * or with a pick and a non-zero row maximum (v, v, 1), v = factor / row maximum, and in
 * mode 3 (0.7, 0.7, 1) for any v other than 0; the picked face red (1, 0, 0) in mode 2
 * and white in every other mode.  While the list does not fit the mesh the colouring's
 * mode is 0 whatever the display mode. */
void ostrel_face_colour(const OSTREL_FaceColouring &colouring, int f, double rgb[3]);

/* Walks count hit records of a selection buffer of OSTREL_SELECT_BUFFER_SIZE words (name
 * count, minimum depth, maximum depth, names): the record with the smallest minimum depth
 * (unsigned; the first on ties) gives its first name into out when it has one; otherwise,
 * and when count <= 0, out stays.  Records that would run past the buffer end the walk.
 * Returns out. */
int ostrel_pick_nearest_hit(int count, const std::uint32_t *buffer, int &out);

/* Stores a pick result (a face, or -1): a face outside the mesh counts as -1; when it
 * differs from picked_face the lists are rebuilt.  Returns the stored face. */
int ostrel_store_pick(OSTREL_DisplayState &state, int face);

#endif
