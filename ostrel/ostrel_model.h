/*
 * ostrel_model.h -- loading what the viewer shows: the view-factor matrix with the
 * face-to-patch list and one colour per patch, the mesh with one colour per face group
 * and the model's extent.  Every load, from the command line or the open dialog, goes
 * through these two operations; they fill the process-wide objects of ostrel_process.h.
 * A load that fails changes nothing (model, names, flags and tables stay as they were).
 * Colours are drawn from the process-wide sequence of ostrel_random.h, so the same files
 * give the same colours in every run.  After every successful load the face-to-patch
 * list is checked against the mesh (ostrel_record_patch_map, ostrel_scene.h).
 */
#ifndef OSTREL_MODEL_H
#define OSTREL_MODEL_H

#include <string>

/* Loads the .kvfm file into ostrel_view_factors().  On success the current view-factor
 * file name becomes file, view_factors_loaded becomes true, the face-to-patch list a copy
 * of the matrix's, and the patch colour table (largest patch number + 1) x 3, each row
 * red, green and blue drawn in this order as r / 32767 (no rows for an empty list);
 * result true.  False when the file cannot be read, is malformed or lists a face in a
 * patch outside the matrix; fault then says why. */
bool ostrel_load_view_factors(const std::string &file, std::string &fault);

/* Loads the .kmsh file into ostrel_mesh().  On success the mesh's file name becomes
 * file, mesh_loaded and rebuild_lists become true, picked_face -1, model_extent
 * ostrel_model_extent(), and the face colour table (face count) x 3: per face group in
 * table order three numbers are drawn (red, green, blue) and given to every member face;
 * a face that no group lists is black.  Result true.  False when the file cannot be read
 * or is not a valid mesh (for example a member or node number out of range); fault then
 * says why. */
bool ostrel_load_mesh(const std::string &file, std::string &fault);

/* The size of the model: 1 before a mesh is loaded, 0 for a mesh without nodes, else the
 * largest per-axis range (maximum minus minimum of a coordinate over all nodes). */
double ostrel_model_extent();

/* True when the face-to-patch list has exactly as many entries as the mesh has faces. */
bool ostrel_patch_map_matches_mesh();

#endif
