/*
 * ostrel_start_up.cpp -- the viewer's start-up sequence before the toolkit.
 */
#include "ostrel_start_up.h"

#include <cstdlib>

#include "kfl_banner.h"
#include "ostrel_command_line.h"
#include "ostrel_file_system.h"
#include "ostrel_process.h"
#include "ostrel_properties.h"
#include "ostrel_version.h"

/* True when dir is writable or could be created. */
static bool prepare_dir(const std::string &dir)
{
    // The directory is created only when it is not already writable; the result is true when
    // either step succeeds.
    return kgl_fs_dir_is_writable(dir) || kgl_fs_mkdir(dir);
}

int ostrel_start_up(int argc, char **argv, std::string &user_dir)
{
    const char *install = std::getenv("ORVIX_DIR");
    // An unset ORVIX_DIR leaves an empty installation directory, set before the command line is
    // parsed.
    ostrel_install_dir() = install != nullptr ? install : "";
    OSTREL_Properties &properties = ostrel_properties();
    ostrel_properties_set_home_dir(properties, kgl_fs_home_dir());
    if (!ostrel_parse_command_line(argc, argv))
        return OSTREL_START_END;
    kfl_print_start_banner(76, "Ostrel", OSTREL_VERSION, "View-Factor viewer");
    ostrel_properties_set_defaults(properties);
    user_dir = ostrel_properties_home_dir(properties) + "/.orvix";
    // The data directory is still prepared when the per-user one fails, and its own result is not
    // checked.
    const bool home_ok = prepare_dir(user_dir);
    prepare_dir(ostrel_properties_data_dir(properties));
    if (!home_ok)
        return OSTREL_START_NO_HOME;
    // The property file is read only after the defaults are in place and the per-user directory
    // proved usable.
    ostrel_properties_load(properties);
    return OSTREL_START_RUN;
}
