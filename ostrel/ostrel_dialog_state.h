/*
 * ostrel_dialog_state.h -- what the open and properties dialogs decide, without the
 * toolkit: the file names chosen in the open dialog and their loading, and the working
 * copy of the property set that every properties dialog edits (one copy for the process,
 * shared by all open properties dialogs).  Both work on the process-wide objects of
 * ostrel_process.h; the dialogs themselves live with the user interface.
 */
#ifndef OSTREL_DIALOG_STATE_H
#define OSTREL_DIALOG_STATE_H

#include <string>

/* The file names chosen in the open dialog (empty: none), alive for the whole process. */
std::string &ostrel_pending_mesh_file();
std::string &ostrel_pending_vfm_file();

/* The open dialog appears: the pending names become the current view-factor file and
 * mesh file names. */
void ostrel_open_dialog_realized();

/* Open: the chosen view-factor file is loaded first, then the chosen mesh file
 * (ostrel_load_view_factors, ostrel_load_mesh); an empty name loads nothing.  True when
 * every chosen file loaded; otherwise false with the faults, one line each, in fault, and
 * what failed left as it was.  A load that runs out of memory where the library throws
 * (on the reader's workers; a container the system refused) is such a failure, its line
 * "<file>: out of memory: cannot allocate <n> elements of <size> bytes; the model shown
 * is kept" ("the memory the file needs" where no array is named), written to the console
 * too after "ERROR: OSTREL: "; an array the library is refused elsewhere ends the viewer
 * with the out-of-memory line (kgl_alloc.h).  Only a std::bad_alloc outside the loads
 * (the names' copies, the faults' text) leaves this function.  When anything loaded, the
 * face-to-patch list is checked once against what both loads left
 * (ostrel_record_patch_map), so the mismatch warning becomes due only when the model
 * after this Open does not fit. */
bool ostrel_open_chosen_files(std::string &fault);

/* The working copy of the property set. */
struct OSTREL_PropertiesCopy {
    bool light = true;
    bool global_axes = true;
    bool orientation_axes = true;
    bool info_box = true;
    int background[3] = {0, 0, 0};  /* red, green, blue, 16-bit */
    int face_back[3] = {0, 0, 0};   /* red, green, blue, 16-bit */
    std::string data_dir;
    std::string font;
};

/* The one working copy of the process. */
OSTREL_PropertiesCopy &ostrel_properties_copy();

/* A properties dialog is shown: the copy is loaded from the property set (both colours,
 * the four switches, the data directory and the font). */
void ostrel_properties_copy_load();

/* The folder or font chosen in a properties dialog goes into the copy when the property
 * file can hold it (ostrel_properties_data_dir_storable, ostrel_properties_font_storable):
 * true with fault cleared.  Otherwise false, the copy unchanged, and fault says what the
 * file cannot hold, the field's own sign ("%" for a folder, "_" for a font) included. */
bool ostrel_properties_copy_set_data_dir(const std::string &dir, std::string &fault);
bool ostrel_properties_copy_set_font(const std::string &font, std::string &fault);

/* Apply or OK: the property set takes the copy's colours, switches, data directory and
 * font, and the property file is saved.  Returns the result of ostrel_properties_save. */
bool ostrel_properties_copy_apply();

#endif
