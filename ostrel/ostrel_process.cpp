/*
 * ostrel_process.cpp -- the viewer's process-wide objects, defined in one place so that
 * their construction order is their order here.
 */
#include "ostrel_process.h"

// Statics in one file are constructed in the order they are defined here and destroyed in reverse
// order.
static KFL_Mesh mesh;
static ostrel::KFL_ViewFactorMatrix view_factors;
static KGL_IntegerVector face_patch;
static KGL_Matrix patch_colours;
static KGL_Matrix face_colours;
static std::string install_dir;
static std::string vfm_file;
static OSTREL_Properties properties;
static bool mesh_loaded = false;
static bool view_factors_loaded = false;
static bool patch_map_ok = true;
static bool mismatch_warning_due = false;
static OSTREL_DisplayState display_state;

// The log is not defined in this file; it forwards to kfl_log_global.
KFL_Log &ostrel_log()
{
    return kfl_log_global();
}

// Each accessor returns a reference to its single static, so callers read and assign through it,
// including the bool flags.
KFL_Mesh &ostrel_mesh()
{
    return mesh;
}

ostrel::KFL_ViewFactorMatrix &ostrel_view_factors()
{
    return view_factors;
}

KGL_IntegerVector &ostrel_face_patch()
{
    return face_patch;
}

KGL_Matrix &ostrel_patch_colours()
{
    return patch_colours;
}

KGL_Matrix &ostrel_face_colours()
{
    return face_colours;
}

std::string &ostrel_install_dir()
{
    return install_dir;
}

std::string &ostrel_vfm_file()
{
    return vfm_file;
}

OSTREL_Properties &ostrel_properties()
{
    return properties;
}

bool &ostrel_mesh_loaded()
{
    return mesh_loaded;
}

bool &ostrel_view_factors_loaded()
{
    return view_factors_loaded;
}

bool &ostrel_patch_map_ok()
{
    return patch_map_ok;
}

bool &ostrel_mismatch_warning_due()
{
    return mismatch_warning_due;
}

OSTREL_DisplayState &ostrel_display_state()
{
    return display_state;
}
