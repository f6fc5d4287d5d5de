/*
 * ostrel_run.cpp -- the run of the viewer: start-up, the toolkit, the main window and
 * the main loop, or the error dialog when the per-user directory is unusable.
 */
#include <climits>
#include <clocale>
#include <cstdio>

#include <sys/resource.h>

#include <gtk/gtkgl.h>

#include "kfl_banner.h"
#include "kfl_thread_count.h"
#include "kgl_alloc.h"
#include "ostrel_console.h"
#include "ostrel_pixmaps.h"
#include "ostrel_process.h"
#include "ostrel_start_up.h"
#include "ostrel_ui.h"

/* GTK+ itself; the numbers of every file stay in the C locale. */
static bool start_toolkit(int *argc, char ***argv)
{
    gtk_set_locale();
    const bool ok = gtk_init_check(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    if (!ok)
        ostrel_console_error("Ostrel: cannot open the display.\n");
    return ok;
}

bool ostrel_ui_init(int *argc, char ***argv)
{
    gdk_threads_init();
    if (!start_toolkit(argc, argv))
        return false;
    if (!gtk_gl_init_check(argc, argv)) {
        ostrel_console_print("*** No appropriate OpenGL-capable visual found.\n");
        return false;
    }
    ostrel_add_pixmap_directory(ostrel_install_dir() + "/pixmaps");
    return true;
}

/* The address space the toolkit, the fonts and the software GL need beyond what the
 * viewer maps before it starts them (43 MiB in a Release build), under an address-space
 * limit (RLIMIT_AS).  Measured on the radiation example under Xvfb with Mesa's software
 * GL (LIBGL_ALWAYS_SOFTWARE=1) on one CPU (taskset), by prlimit --as in steps of 5 MiB,
 * three runs a step: no limit below 325 MiB opened the window and kept it, so 282 MiB
 * beyond the 43; less a margin of 32 MiB, so that no limit the window opens under is
 * refused.  Below it the viewer
 * died in the GL library's set-up with an X error (exit 1), in GLib (SIGTRAP: a font
 * thread could not start), by SIGSEGV or by the C library's abort.  More CPUs need more
 * (the GL library's threads, each with its stack and the C library's memory arena), and
 * above this floor a run may still fail so: the check turns only the lowest limits, where
 * nothing can open, into the out-of-memory line. */
static const long long START_ADDRESS_SPACE_BYTES = (282LL - 32) << 20;

/* Bytes the process may still map under its soft RLIMIT_AS: the limit less the address
 * space it maps now (VmSize); LLONG_MAX without that limit or where the count cannot be
 * read, so that the check refuses nothing it cannot judge. */
static long long address_space_left()
{
    struct rlimit limit;
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return LLONG_MAX;
    FILE *status = std::fopen("/proc/self/status", "r");
    if (status == nullptr)
        return LLONG_MAX;
    char line[256];
    long long kib = -1;
    while (kib < 0 && std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "VmSize: %lld kB", &kib) != 1)
            kib = -1;
    std::fclose(status);
    if (kib < 0)
        return LLONG_MAX;
    const long long left = (long long)limit.rlim_cur - kib * 1024;
    return left > 0 ? left : 0;
}

/* The per-user directory is unusable: the error dialog, then -1 once it is closed. */
static int run_error_path(int argc, char **argv, const std::string &user_dir)
{
    const std::string message = "Can not run Ostrel !!!\nORVIX_HOME_DIR error";
    const std::string details = "Can not access directory:\n" + user_dir;
    if (!start_toolkit(&argc, &argv)) {
        /* No display for the dialog: the user still learns why. */
        ostrel_console_error("%s\n%s\n", message.c_str(), details.c_str());
        return -1;
    }
    GtkWidget *dialog =
        ostrel_create_message_dialog(nullptr, OSTREL_MESSAGE_ERROR, message, details);
    gtk_widget_show(dialog);
    g_signal_connect(dialog, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_main();
    return -1;
}

/* The worker count of the viewer (the .kvfm reader), read once from the environment and
 * handed to the worker pool; a value that is no count gives one worker, without a line. */
static void set_thread_count()
{
    std::string fault;
    const int threads = kfl_thread_count(fault);
    kgl_thread_pool_set_threads(threads > 0 ? threads : 1);
}

int ostrel_run(int argc, char **argv)
{
    set_thread_count();
    std::string user_dir;
    const int start = ostrel_start_up(argc, argv, user_dir);
    if (start == OSTREL_START_END)
        return 1;
    if (start == OSTREL_START_NO_HOME)
        return run_error_path(argc, argv, user_dir);
    /* Before the toolkit, the fonts and the GL start: a limit none of them can start
     * under ends with the out-of-memory line instead of a crash inside them. */
    if (address_space_left() < START_ADDRESS_SPACE_BYTES)
        kgl_out_of_memory_unsized();
    if (!ostrel_ui_init(&argc, &argv))
        return 1;
    GtkWidget *window = ostrel_create_main_window();
    if (window == nullptr)
        return 1;
    gtk_widget_show(window);
    /* A file named on the command line that does not fit the other is reported now. */
    ostrel_show_pending_warnings(window);
    gdk_threads_enter();
    gtk_main();
    gdk_threads_leave();
    kfl_print_normal_exit_banner(76, "Ostrel");
    return 0;
}
