/*
 * ostrel_run.cpp -- the run of the viewer: start-up, the toolkit, the main window and
 * the main loop, or the error dialog when the per-user directory is unusable.
 */
#include <clocale>
#include <cstdlib>

#include <gtk/gtkgl.h>

#include "kfl_banner.h"
#include "kfl_thread_count.h"
#include "kgl_alloc.h"
#include "kgl_headroom.h"
#include "kgl_thread_pool.h"
#include "ostrel_console.h"
#include "ostrel_pixmaps.h"
#include "ostrel_process.h"
#include "ostrel_start_floor.h"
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

/* Whether the room left under the process's limits is below what the toolkit, the fonts
 * and the GL need to open the window (ostrel_start_floor.h). */
static bool start_room_short()
{
    if (!kgl_headroom_limited())
        return false;
    OstrelStartRoom room;
    room.address_space = kgl_headroom_address_space_bytes();
    room.data = kgl_headroom_data_bytes();
    room.software_gl = ostrel_software_gl_loads(std::getenv("LIBGL_ALWAYS_SOFTWARE"),
                                                std::getenv("LIBGL_ALWAYS_INDIRECT"),
                                                ostrel_dri_device_present("/dev/dri"));
    room.gl_threads =
        ostrel_software_gl_threads(std::getenv("LP_NUM_THREADS"), kgl_thread_count_available());
    room.thread_stack = ostrel_thread_stack_bytes();
    ostrel_start_room_record(room); /* for the Open dialog's check */
    return ostrel_start_room_short(room);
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
    if (start_room_short())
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
