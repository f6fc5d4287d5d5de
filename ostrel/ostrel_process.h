/*
 * ostrel_process.h -- the viewer's process-wide objects: the log, the loaded mesh and
 * view-factor matrix with the tables derived from them, the installation directory and
 * the current view-factor file name, the property set, the loaded flags and the display
 * state.  They are built before main runs, in this order, and destroyed after it
 * returns; each accessor hands out the one instance.  Only the loads of ostrel_model.h,
 * the command line and the user interface change them, all on the main thread.
 */
#ifndef OSTREL_PROCESS_H
#define OSTREL_PROCESS_H

#include <string>

#include "kfl_log.h"
#include "kfl_mesh.h"
#include "kgl_matrix.h"
#include "kgl_vector.h"
#include "ostrel_display_state.h"
#include "ostrel_properties.h"
#include "ostrel_viewfactor_matrix.h"

/* The program-wide log (the viewer prints nothing through it). */
KFL_Log &ostrel_log();

/* The loaded mesh; its file_name is the current mesh file name. */
KFL_Mesh &ostrel_mesh();

/* The loaded view-factor matrix. */
ostrel::KFL_ViewFactorMatrix &ostrel_view_factors();

/* Patch number of each mesh face, copied from the matrix at a load. */
KGL_IntegerVector &ostrel_face_patch();

/* One colour (red, green, blue in 0..1) per patch. */
KGL_Matrix &ostrel_patch_colours();

/* One colour per mesh face: the colour of its face group, black for a face no group
 * lists. */
KGL_Matrix &ostrel_face_colours();

/* The installation directory (empty when unknown). */
std::string &ostrel_install_dir();

/* The current view-factor file name. */
std::string &ostrel_vfm_file();

/* The property set. */
OSTREL_Properties &ostrel_properties();

/* A mesh / a view-factor matrix has been loaded (false at start, never cleared). */
bool &ostrel_mesh_loaded();
bool &ostrel_view_factors_loaded();

/* The face-to-patch list fits the mesh (true at start), and a load has left a mismatch
 * that the user has not been told about yet (ostrel_scene.h keeps both). */
bool &ostrel_patch_map_ok();
bool &ostrel_mismatch_warning_due();

/* The drawing-area state. */
OSTREL_DisplayState &ostrel_display_state();

#endif
