/*
 * ostrel_command_line.cpp -- parsing of the viewer's command line and its help text.
 */
#include "ostrel_command_line.h"

#include <string>

#include "kfl_banner.h"
#include "kfl_console.h"
#include "kfl_file.h"
#include "kfl_string.h"
#include "kgl_vector.h"
#include "ostrel_console.h"
#include "ostrel_model.h"
#include "ostrel_process.h"
#include "ostrel_properties.h"
#include "ostrel_version.h"

// The help is printed one element per line, so a new help line is just a new element here.
static const char *const HELP_LINES[] = {
    "HELP:",
    "",
    "USAGE: ostrel [command line switches]",
    "",
    "command line switches:",
    "",
    "  --home [HOME_DIRECTORY] :",
    "     - specify home dirrectory",
    "",
    "  --orvix-dir [ORVIX_DIR] :",
    "     - specify orvix (install) dirrectory",
    "     - this option overrides the installation dirrectory",
    "       which should be specified as an environment",
    "       variable ORVIX_DIR",
    "",
    "  --dat-dir [DATA_DIRECTORY] :",
    "     - specify data dirrectory",
    "     - this option overrides the data dirrectory in config file",
    "",
    "  --kvfm [kvfm file] :",
    "     - specify view-factor file",
    "     - this is optional",
    "",
    "  --kmsh [kmsh file] :",
    "     - specify model (mesh) file",
    "     - this option is mandatory if \"--kvfm\" switch is used",
    "",
    "  --help | -h | -? :",
    "     - prints this help",
    "",
    "  --version | -v :",
    "     - prints current version",
    "",
};

void ostrel_print_help()
{
    // 76 is the width given to both banners, so the start and exit banners match.
    kfl_print_start_banner(76, "Ostrel", OSTREL_VERSION, "View-Factor viewer");
    for (const char *line : HELP_LINES)
        ostrel_console_print("%s\n", line);
    kfl_print_normal_exit_banner(76, "Ostrel");
    /* The banners are the base services' texts and leave their channel unflushed. */
    kfl_console_flush();
}

/* The "can not read" line for name on standard error, and the reason when there is one. */
static void report_unreadable(const std::string &name, const std::string &reason)
{
    ostrel_console_error("ERROR: OSTREL: can not read the file \"%s\"\n", name.c_str());
    // An empty reason prints only the first line; this is the case check_readable uses.
    if (!reason.empty())
        ostrel_console_error("ERROR: OSTREL: %s\n", reason.c_str());
}

/* True when name is a readable file; else reports it. */
static bool check_readable(const std::string &name)
{
    if (kfl_file_is_readable(name))
        return true;
    report_unreadable(name, "");
    return false;
}

/* Loads the files named on the command line: the view factors first, then the mesh. */
static bool load_named(bool vfm_named, const std::string &vfm, bool mesh_named,
                       const std::string &mesh)
{
    // fault is shared by both loads; a load that fails fills it with the reason that is then
    // printed.
    std::string fault;
    // When the view-factor load fails, false comes back before the mesh is loaded.
    if (vfm_named && !ostrel_load_view_factors(vfm, fault)) {
        report_unreadable(vfm, fault);
        return false;
    }
    if (mesh_named && !ostrel_load_mesh(mesh, fault)) {
        report_unreadable(mesh, fault);
        return false;
    }
    return true;
}

bool ostrel_parse_command_line(int argc, char **argv)
{
    // A null argv entry becomes an empty string, so the comparisons below never see a null
    // pointer.
    KGL_StringVector args(argc);
    for (int i = 0; i < argc; i++)
        args[i] = argv[i] != nullptr ? argv[i] : "";
    OSTREL_Properties &properties = ostrel_properties();
    bool vfm_named = false;
    bool mesh_named = false;
    std::string vfm;
    std::string mesh;
    // Index 0, the program name, is skipped.
    for (int i = 1; i < argc; i++) {
        const std::string arg = kfl_string_replace_char('%', ' ', args[i]);
        // Example: with argc 3, a "--home" at index 2 has no value, misses every directory branch
        // and is reported as an unknown option.
        const bool has_value = i + 1 < argc;
        // The next argument is read ahead for each option; only a branch that uses it advances i
        // past it.
        const std::string value = has_value ? kfl_string_replace_char('%', ' ', args[i + 1]) : "";
        if ((arg == "--home" || arg == "--HOME") && has_value) {
            ostrel_properties_set_home_dir(properties, value);
            properties.home_dir_given = true;
            i++;
        } else if (arg == "--orvix-dir" && has_value) {
            ostrel_install_dir() = value;
            i++;
        } else if (arg == "--dat-dir" && has_value) {
            ostrel_properties_set_data_dir(properties, value);
            properties.data_dir_given = true;
            i++;
        } else if (arg == "--help" || arg == "-h" || arg == "-?") {
            ostrel_print_help();
            // Help and version end parsing at once, and no file is loaded.
            return false;
        } else if (arg == "--version" || arg == "-v") {
            ostrel_console_print("%s\n", OSTREL_VERSION);
            return false;
        } else if (arg == "--kprj" || arg == "--kvfm" || arg == "--kmsh") {
            if (!has_value) {
                ostrel_console_error("ERROR: OSTREL: missing filename!!!\n");
                return false;
            }
            i++;
            if (arg == "--kprj") {
                // Both files are checked before either name is stored, so when one is missing
                // neither name changes.
                if (!check_readable(value + ".kvfm") || !check_readable(value + ".kmsh"))
                    return false;
                // Example: "--kprj run" names "run.kvfm" and "run.kmsh".
                vfm = value + ".kvfm";
                mesh = value + ".kmsh";
                vfm_named = mesh_named = true;
            } else if (arg == "--kvfm") {
                if (!check_readable(value))
                    return false;
                vfm = value;
                vfm_named = true;
            } else {
                if (!check_readable(value))
                    return false;
                mesh = value;
                mesh_named = true;
            }
        } else {
            // An unknown option is reported, and parsing goes on with the next argument.
            ostrel_console_print("Unknown option: \"%s\"\n\n", arg.c_str());
        }
    }
    // Files are only checked during parsing; loading waits until the end, so the last name given
    // for each kind is the one loaded.
    return load_named(vfm_named, vfm, mesh_named, mesh);
}
