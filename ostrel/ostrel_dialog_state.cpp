/*
 * ostrel_dialog_state.cpp -- pending file names of the open dialog and the working copy
 * of the properties dialogs.  Open runs inside a toolkit callback: a load that runs out
 * of memory is caught here, where the model it was to replace is still whole.
 */
#include "ostrel_dialog_state.h"

#include <new>

#include "kgl_alloc.h"
#include "ostrel_console.h"
#include "ostrel_model.h"
#include "ostrel_process.h"
#include "ostrel_scene.h"

static std::string pending_mesh_file;
static std::string pending_vfm_file;
static OSTREL_PropertiesCopy properties_copy;

std::string &ostrel_pending_mesh_file()
{
    return pending_mesh_file;
}

std::string &ostrel_pending_vfm_file()
{
    return pending_vfm_file;
}

void ostrel_open_dialog_realized()
{
    pending_vfm_file = ostrel_vfm_file();
    pending_mesh_file = ostrel_mesh().file_name;
}

/* The fault of a load of file that ran out of memory: the array refused, where the
 * library names it, and that the model stays. */
static std::string out_of_memory_fault(const std::string &file, const std::bad_alloc &failure)
{
    const KGL_OutOfMemory *sized = dynamic_cast<const KGL_OutOfMemory *>(&failure);
    const std::string what = sized != nullptr ? std::to_string(sized->n) + " elements of " +
                                                    std::to_string(sized->size) + " bytes"
                                              : std::string("the memory the file needs");
    return file + ": out of memory: cannot allocate " + what + "; the model shown is kept";
}

/* Runs load on file, whose success makes file the current name held in name.  A
 * std::bad_alloc from a load leaves before it replaces anything (both readers fill fresh
 * records and hand them over last, and the arrays after the hand-over are the library's,
 * which end the viewer themselves): false, why and the console say so.  Room for file is
 * made in name first, so that the name's copy after the hand-over cannot fail. */
static bool load_or_keep(bool (*load)(const std::string &, std::string &),
                         const std::string &file, std::string &name, std::string &why)
{
    try {
        name.reserve(file.size());
        return load(file, why);
    } catch (const std::bad_alloc &failure) {
        why = out_of_memory_fault(file, failure);
        ostrel_console_error("ERROR: OSTREL: %s\n", why.c_str());
        return false;
    }
}

bool ostrel_open_chosen_files(std::string &fault)
{
    fault.clear();
    std::string why;
    /* Copies: a load changes the current names the pending ones may come from. */
    const std::string vfm = pending_vfm_file, mesh = pending_mesh_file;
    /* The view factors load first and would be checked against the mesh this Open is
     * about to replace: the mismatch is decided once, on what both loads left. */
    const bool warning_due = ostrel_mismatch_warning_due();
    bool loaded = false;
    if (!vfm.empty()) {
        if (load_or_keep(ostrel_load_view_factors, vfm, ostrel_vfm_file(), why))
            loaded = true;
        else
            fault += why + "\n";
    }
    if (!mesh.empty()) {
        if (load_or_keep(ostrel_load_mesh, mesh, ostrel_mesh().file_name, why))
            loaded = true;
        else
            fault += why + "\n";
    }
    ostrel_mismatch_warning_due() = warning_due;
    if (loaded)
        ostrel_record_patch_map();
    return fault.empty();
}

OSTREL_PropertiesCopy &ostrel_properties_copy()
{
    return properties_copy;
}

void ostrel_properties_copy_load()
{
    const OSTREL_Properties &p = ostrel_properties();
    for (int c = 0; c < 3; c++) {
        properties_copy.background[c] = c < p.background.count ? p.background[c] : 0;
        properties_copy.face_back[c] = c < p.face_back.count ? p.face_back[c] : 0;
    }
    properties_copy.light = ostrel_properties_light(p);
    properties_copy.global_axes = ostrel_properties_global_axes(p);
    properties_copy.orientation_axes = ostrel_properties_orientation_axes(p);
    properties_copy.info_box = ostrel_properties_info_box(p);
    properties_copy.data_dir = ostrel_properties_data_dir(p);
    properties_copy.font = ostrel_properties_font(p);
}

/* Stores text in target when the property file can hold it (storable); field names
 * the target and sign the character the field must not hold, for the fault. */
static bool set_storable(const std::string &text, bool storable, const char *field,
                         const char *sign, std::string &target, std::string &fault)
{
    fault.clear();
    if (storable) {
        target = text;
        return true;
    }
    fault = "The property file can not hold \"" + text +
            "\": a value must not begin with \"#\", hold a tab or a line break, or be "
            "\"null\" or a keyword of the file, and a " + field + " must not hold \"" + sign +
            "\".";
    return false;
}

bool ostrel_properties_copy_set_data_dir(const std::string &dir, std::string &fault)
{
    return set_storable(dir, ostrel_properties_data_dir_storable(dir), "folder", "%",
                        properties_copy.data_dir, fault);
}

bool ostrel_properties_copy_set_font(const std::string &font, std::string &fault)
{
    return set_storable(font, ostrel_properties_font_storable(font), "font", "_",
                        properties_copy.font, fault);
}

bool ostrel_properties_copy_apply()
{
    OSTREL_Properties &p = ostrel_properties();
    KGL_IntegerVector background(3), face_back(3);
    for (int c = 0; c < 3; c++) {
        background[c] = properties_copy.background[c];
        face_back[c] = properties_copy.face_back[c];
    }
    ostrel_properties_set_background(p, background);
    ostrel_properties_set_face_back(p, face_back);
    ostrel_properties_set_light(p, properties_copy.light);
    ostrel_properties_set_global_axes(p, properties_copy.global_axes);
    ostrel_properties_set_orientation_axes(p, properties_copy.orientation_axes);
    ostrel_properties_set_info_box(p, properties_copy.info_box);
    ostrel_properties_set_data_dir(p, properties_copy.data_dir);
    ostrel_properties_set_font(p, properties_copy.font);
    return ostrel_properties_save(p);
}
