/*
 * ostrel_display_state.h -- OSTREL_DisplayState, the one state of the viewer's drawing
 * area (flags, the accumulated view matrices, per-frame increments, pointer and drag
 * state, the pick), and the display modes.  Plain data: whoever changes a member keeps
 * the rest consistent.  The loads of ostrel_model.h set model_extent, rebuild_lists and
 * picked_face; the drawing code reads and changes the rest, the font's glyph lists
 * included (ostrel_gl_text.h).  The process-wide instance is ostrel_display_state()
 * (ostrel_process.h).
 */
#ifndef OSTREL_DISPLAY_STATE_H
#define OSTREL_DISPLAY_STATE_H

#include <cstdint>

#include "ostrel_text_object.h"

/* What the model is coloured by. */
enum OSTREL_DisplayMode {
    OSTREL_DISPLAY_FACES = 0,                /* "Face view" */
    OSTREL_DISPLAY_PATCHES = 1,              /* "Patch view" */
    OSTREL_DISPLAY_VIEW_FACTORS = 2,         /* "View-Factor view" */
    OSTREL_DISPLAY_VIEW_FACTORS_UNSCALED = 3 /* "View-Factor view (unscaled)" */
};

/* Entries of the selection buffer used for picking. */
const int OSTREL_SELECT_BUFFER_SIZE = 512;

/* The drawing-area state; initial values as at program start. */
struct OSTREL_DisplayState {
    bool rebuild_lists = true;          /* rebuild the model display lists at the next redraw */
    bool show_global_axes = true;
    bool show_orientation_axes = true;
    bool show_info_box = true;
    bool light_on = true;
    bool scale_pending = true;          /* 1 / model_extent still to go into model_matrix */
    float light_spot_direction[3] = {-2.0f, 2.0f, -1.0f};
    float light_specular[4] = {0.3f, 0.3f, 0.3f, 1.0f};
    float light_diffuse[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    float light_ambient[4] = {0.1f, 0.1f, 0.1f, 1.0f};
    float light_position[4] = {1.0f, 1.0f, 1000.0f, 1.0f}; /* eye coordinates */
    int picked_face = -1;               /* picked mesh face, -1 for none */
    double model_extent = 1.0;          /* size of the model (ostrel_model_extent) */
    double orientation_matrix[16] = {}; /* column-major rotation of the orientation axes */
    double model_matrix[16] = {};       /* column-major accumulated model-view matrix */
    OSTREL_GlFont font;                 /* the text object of the overlays */
    bool shift_down = false;
    bool ctrl_down = false;
    bool pick_mode = false;             /* Information mode instead of Manipulate mode */
    bool left_drag = false;
    bool middle_drag = false;
    bool right_drag = false;
    float pointer[2] = {0.0f, 0.0f};    /* last pointer position, view units */
    float anchor[2] = {0.0f, 0.0f};     /* press position, view units */
    float zoom = 0.0f;                  /* per-frame increments; turns in degrees */
    float shift_x = 0.0f;
    float shift_y = 0.0f;
    float shift_z = 0.0f;
    float turn_x = 0.0f;
    float turn_y = 0.0f;
    int model_list_count = 0;           /* model display lists built at the last rebuild */
    unsigned model_list_base = 0;       /* first of them, as the GL handed it out */
    std::uint32_t select_buffer[OSTREL_SELECT_BUFFER_SIZE] = {};
    int display_mode = OSTREL_DISPLAY_FACES;
};

#endif
