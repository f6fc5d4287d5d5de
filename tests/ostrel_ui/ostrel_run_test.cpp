/*
 * ostrel_run_test.cpp -- whole runs of the viewer: each run is a forked child that calls
 * the run function with a scripted user (a timer that closes dialogs and asks to quit),
 * so the toolkit starts fresh in every run; the parent checks the exit status, the
 * printed text and the files under the temporary HOME.  A display without GLX is tried
 * with the built program under its own Xvfb.
 */
#include <cstdio>
#include <functional>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ostrel_child_run.h"
#include "ostrel_ui_test_support.h"

namespace {

/* One step of the scripted user: true when the step is done and the next may run. */
typedef bool (*Step)();

const Step *script_steps = nullptr;
int script_next = 0;
int script_ticks = 0;

gboolean run_script(gpointer)
{
    /* A run that waits for a window that never comes ends with 98. */
    if (++script_ticks > 600)
        _exit(98);
    if (script_steps[script_next] == nullptr)
        return FALSE;
    if (script_steps[script_next]())
        script_next++;
    return TRUE;
}

bool ask_to_quit()
{
    GtkWidget *window = ostrel_main_window();
    if (window == nullptr || window->window == nullptr || find_window("Ostrel - Quit") != nullptr)
        return false;
    GdkEvent *event = gdk_event_new(GDK_DELETE);
    event->any.window = GDK_WINDOW(g_object_ref(window->window));
    gtk_main_do_event(event);
    gdk_event_free(event);
    return find_window("Ostrel - Quit") != nullptr;
}

bool press_in(const char *title, const char *stock)
{
    GtkWidget *dialog = find_window(title);
    return dialog != nullptr && click_dialog_button(dialog, stock);
}

bool cancel_quit()
{
    return press_in("Ostrel - Quit", GTK_STOCK_CANCEL);
}

bool still_running()
{
    /* Cancel closed the dialog and left the main window up. */
    if (find_window("Ostrel - Quit") != nullptr)
        _exit(97);
    return find_window("Ostrel") != nullptr;
}

bool confirm_quit()
{
    return press_in("Ostrel - Quit", GTK_STOCK_QUIT);
}

bool close_error()
{
    return press_in("Ostrel - Error", GTK_STOCK_CLOSE);
}

bool close_warning()
{
    return press_in("Ostrel - Warning", GTK_STOCK_CLOSE);
}

/* How a forked run ended. */
struct RunResult {
    int status;
    std::string out;
    std::string err;
};

/* Runs ostrel_run with args in a child with HOME and ORVIX_DIR as given and the script. */
RunResult run_forked(const std::vector<std::string> &args, const std::string &home,
                     const std::string &install, const Step *steps)
{
    const std::string dir = make_temp_dir();
    const pid_t pid = fork();
    if (pid == 0) {
        const int out = open((dir + "/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open((dir + "/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
            _exit(127);
        setenv("HOME", home.c_str(), 1);
        setenv("ORVIX_DIR", install.c_str(), 1);
        std::vector<char *> argv;
        static char name[] = "ostrel";
        argv.push_back(name);
        for (const std::string &a : args)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        script_steps = steps;
        g_timeout_add(50, run_script, nullptr);
        const int code = ostrel_run((int)argv.size() - 1, argv.data());
        /* _exit: the parent's temporary directories must outlive the child's exit. */
        std::fflush(stdout);
        std::fflush(stderr);
        _exit(code & 0xff);
    }
    int status = 0;
    RunResult result = {-1, "", ""};
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    result.out = read_file_bytes(dir + "/out");
    result.err = read_file_bytes(dir + "/err");
    return result;
}

bool exists(const std::string &path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

} /* namespace */

TEST(OstrelRun, QuitAsksFirstAndEndsWithTheExitBanner)
{
    const std::string home = use_temporary_home();
    static const Step steps[] = {ask_to_quit, cancel_quit, still_running, ask_to_quit,
                                 confirm_quit, nullptr};
    const RunResult run = run_forked({}, home, KLS_BUILD_DIR, steps);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find(" Ostrel has started\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\nOpenGL extension version - "), std::string::npos);
    EXPECT_NE(run.out.find(" Ostrel has exited normaly\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.err.find("Couldn't find pixmap file"), std::string::npos) << run.err;
    EXPECT_TRUE(exists(home + "/.orvix/ostrel.kprp"));
    EXPECT_TRUE(exists(home + "/data"));
}

TEST(OstrelRun, WithoutPixmapsRunsAndWarns)
{
    const std::string home = use_temporary_home();
    static const Step steps[] = {ask_to_quit, confirm_quit, nullptr};
    const RunResult run = run_forked({}, home, make_temp_dir(), steps);
    EXPECT_EQ(run.status, 0) << run.err;
    for (const char *icon : {"ostrel-icon.png", "ostrel-open.png", "ostrel-about.png",
                             "orvix-icon-32.png"})
        EXPECT_NE(run.err.find(std::string("Couldn't find pixmap file: ") + icon),
                  std::string::npos)
            << icon;
}

TEST(OstrelRun, UnusableHomeShowsTheErrorAndEndsWith255)
{
    /* A home that is a regular file: its .orvix can be neither written nor created. */
    const std::string home = make_temp_dir() + "/file";
    ASSERT_TRUE(write_file_bytes(home, "not a directory"));
    use_temporary_home();
    static const Step steps[] = {close_error, nullptr};
    const RunResult run = run_forked({}, home, KLS_BUILD_DIR, steps);
    EXPECT_EQ(run.status, 255) << run.err;
    EXPECT_NE(run.out.find(" Ostrel has started\n"), std::string::npos);
    EXPECT_EQ(run.out.find("exited"), std::string::npos);
    EXPECT_EQ(run.out.find("OpenGL extension version"), std::string::npos);
}

TEST(OstrelRun, MismatchedFilesOnTheCommandLineWarnOnceTheWindowShows)
{
    const std::string home = use_temporary_home();
    const std::string dir = make_temp_dir();
    ASSERT_TRUE(write_mesh(dir + "/one.kmsh", {0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2}, {{0}}));
    ASSERT_TRUE(write_file_bytes(dir + "/three.kvfm",
                                 KvfmWriter().i32(1).i32(0).i32(3).i32(0).i32(0).i32(0).data));
    static const Step steps[] = {close_warning, ask_to_quit, confirm_quit, nullptr};
    const RunResult run = run_forked({"--kmsh", dir + "/one.kmsh", "--kvfm", dir + "/three.kvfm"}, home,
                                     KLS_BUILD_DIR, steps);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
}

TEST(OstrelRun, DisplayWithoutOpenGlEndsWithOne)
{
    const std::string home = use_temporary_home();
    const ChildRunResult run = run_program(
        "/usr/bin/xvfb-run",
        {"-a", "-s", "-screen 0 640x480x24 -extension GLX", OSTREL_BINARY}, home);
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_NE(run.out.find("*** No appropriate OpenGL-capable visual found.\n"),
              std::string::npos)
        << run.out << run.err;
    EXPECT_EQ(run.out.find("exited"), std::string::npos);
}
