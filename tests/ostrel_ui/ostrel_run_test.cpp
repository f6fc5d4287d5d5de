/*
 * ostrel_run_test.cpp -- whole runs of the built viewer on the tests' X server: the test
 * plays the user from outside, as a window manager and a keyboard would.  It finds the
 * program's windows by title among the toplevels that carry the child's process id (the
 * test process's own windows share the display), closes a window with the window
 * manager's delete message and presses a dialog's button with its Alt mnemonic.  Then it
 * checks the exit status, the printed text and the files under the temporary HOME.  A
 * display without GLX is tried with the built program under its own Xvfb.
 */
#include <cstdio>
#include <cstring>
#include <functional>

#include <sys/stat.h>
#include <time.h>

#include "ostrel_ui_test_support.h"
#include "program_run.h"

/* Last: Xlib's macros (None, Bool, Status) would break the test framework's headers. */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

void pause_briefly()
{
    const timespec step = {0, 50 * 1000 * 1000};
    nanosleep(&step, nullptr);
}

/* The test's own connection to the display the program runs on.  An X server resets when
 * its last client leaves (the program of the test before, when this process holds no
 * connection of its own) and refuses connections meanwhile: the connection is tried for
 * up to 10 s.  Held for the whole run, it keeps the server up for the program. */
class XConnection {
public:
    XConnection() : display_(XOpenDisplay(nullptr))
    {
        for (int tick = 0; display_ == nullptr && tick < 200; tick++) {
            pause_briefly();
            display_ = XOpenDisplay(nullptr);
        }
    }
    ~XConnection()
    {
        if (display_ != nullptr)
            XCloseDisplay(display_);
    }
    Display *get() const { return display_; }
    XConnection(const XConnection &) = delete;
    XConnection &operator=(const XConnection &) = delete;

private:
    Display *display_;
};

int ignore_error(Display *, XErrorEvent *)
{
    return 0;
}

/* While it lives, X errors of the test's requests are ignored: a window can vanish
 * between the listing of the toplevels and a question about it.  The error handler is
 * process-wide, and the toolkit's own one would end the test process. */
class XErrorsIgnored {
public:
    explicit XErrorsIgnored(Display *d) : d_(d), old_(XSetErrorHandler(ignore_error)) {}
    ~XErrorsIgnored()
    {
        XSync(d_, False);
        XSetErrorHandler(old_);
    }
    XErrorsIgnored(const XErrorsIgnored &) = delete;
    XErrorsIgnored &operator=(const XErrorsIgnored &) = delete;

private:
    Display *d_;
    XErrorHandler old_;
};

/* A 32-bit property of window, or -1 when it has none. */
long cardinal_property(Display *d, Window w, const char *name)
{
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char *data = nullptr;
    long value = -1;
    if (XGetWindowProperty(d, w, XInternAtom(d, name, False), 0, 1, False, XA_CARDINAL, &type,
                           &format, &count, &after, &data) == Success &&
        data != nullptr && format == 32 && count == 1)
        value = *(long *)data;
    if (data != nullptr)
        XFree(data);
    return value;
}

std::string title_of(Display *d, Window w)
{
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char *data = nullptr;
    std::string title;
    if (XGetWindowProperty(d, w, XInternAtom(d, "_NET_WM_NAME", False), 0, 1024, False,
                           XInternAtom(d, "UTF8_STRING", False), &type, &format, &count, &after,
                           &data) == Success &&
        data != nullptr && format == 8)
        title.assign((const char *)data, count);
    if (data != nullptr)
        XFree(data);
    return title;
}

/* The program's mapped toplevel titled title, or 0.  Without a window manager the
 * toplevels are children of the root. */
Window program_window(Display *d, pid_t pid, const char *title)
{
    XErrorsIgnored ignored(d);
    Window root, parent, *children = nullptr, found = 0;
    unsigned count = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count))
        return 0;
    for (unsigned i = 0; i < count && found == 0; i++) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(d, children[i], &attributes) &&
            attributes.map_state == IsViewable &&
            cardinal_property(d, children[i], "_NET_WM_PID") == (long)pid &&
            title_of(d, children[i]) == title)
            found = children[i];
    }
    if (children != nullptr)
        XFree(children);
    return found;
}

/* Waits until the condition holds or the program has ended; false after 60 s. */
bool wait_for(const ProgramChild &child, const std::function<bool()> &condition)
{
    for (int tick = 0; tick < 1200; tick++) {
        if (condition())
            return true;
        if (!program_running(child))
            return false;
        pause_briefly();
    }
    return false;
}

/* The scripted user of one run. */
struct User {
    Display *d;
    ProgramChild &child;

    Window await(const char *title)
    {
        Window w = 0;
        wait_for(child, [&] { return (w = program_window(d, child.pid, title)) != 0; });
        return w;
    }

    bool gone(const char *title)
    {
        return wait_for(child, [&] { return program_window(d, child.pid, title) == 0; });
    }

    /* The window manager's close button. */
    bool close(const char *title)
    {
        const Window w = await(title);
        if (w == 0)
            return false;
        XEvent event;
        std::memset(&event, 0, sizeof event);
        event.xclient.type = ClientMessage;
        event.xclient.window = w;
        event.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = (long)XInternAtom(d, "WM_DELETE_WINDOW", False);
        event.xclient.data.l[1] = CurrentTime;
        XErrorsIgnored ignored(d);
        XSendEvent(d, w, False, NoEventMask, &event);
        return true;
    }

    /* Alt and the mnemonic key of a button of the dialog titled title. */
    bool press(const char *title, KeySym key)
    {
        const Window w = await(title);
        if (w == 0)
            return false;
        XEvent event;
        std::memset(&event, 0, sizeof event);
        event.xkey.display = d;
        event.xkey.window = w;
        event.xkey.root = DefaultRootWindow(d);
        event.xkey.time = CurrentTime;
        event.xkey.state = Mod1Mask;
        event.xkey.keycode = XKeysymToKeycode(d, key);
        event.xkey.same_screen = True;
        XErrorsIgnored ignored(d);
        event.type = KeyPress;
        XSendEvent(d, w, True, KeyPressMask, &event);
        event.type = KeyRelease;
        XSendEvent(d, w, True, KeyReleaseMask, &event);
        return true;
    }

    /* The quit question, answered with Quit. */
    bool quit()
    {
        return close("Ostrel") && press("Ostrel - Quit", XK_q);
    }
};

/* Starts the built viewer with args, HOME and ORVIX_DIR as given, lets script play the
 * user and waits for the end.  script_done tells whether every step found its window. */
ProgramResult run_viewer(const std::vector<std::string> &args, const std::string &home,
                         const std::string &install, const std::function<bool(User &)> &script,
                         bool &script_done)
{
    XConnection display;
    script_done = false;
    ProgramCall call;
    call.program = OSTREL_BINARY;
    call.args = args;
    call.env = {"HOME=" + home, "ORVIX_DIR=" + install};
    call.timeout_seconds = 120;
    ProgramChild child;
    if (display.get() == nullptr) {
        ADD_FAILURE() << "no connection to the display " << (getenv("DISPLAY") ? getenv("DISPLAY") : "");
        return ProgramResult();
    }
    if (!program_start(call, child)) {
        ADD_FAILURE() << "the viewer did not start";
        return ProgramResult();
    }
    User user{display.get(), child};
    script_done = script(user);
    if (!script_done) {
        /* A run that waits for a window that never comes is ended here. */
        child.timeout_seconds = 5;
    }
    return program_finish(child);
}

bool exists(const std::string &path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

} /* namespace */

TEST(OstrelRun, QuitAsksFirstAndEndsWithTheExitBanner)
{
    const std::string home = fresh_viewer();
    bool done = false;
    const ProgramResult run = run_viewer({}, home, KLS_BUILD_DIR, [](User &u) {
        /* Cancel closes the question and leaves the window up. */
        return u.close("Ostrel") && u.press("Ostrel - Quit", XK_c) && u.gone("Ostrel - Quit") &&
               u.await("Ostrel") != 0 && u.quit();
    }, done);
    EXPECT_TRUE(done);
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
    const std::string home = fresh_viewer();
    bool done = false;
    const ProgramResult run =
        run_viewer({}, home, make_temp_dir(), [](User &u) { return u.quit(); }, done);
    EXPECT_TRUE(done);
    EXPECT_EQ(run.status, 0) << run.err;
    /* The toolkit's warning line, as users and their scripts know it: the process and the
     * time are masked. */
    const std::string err = mask_digits(run.err);
    for (const char *icon : {"ostrel-icon.png", "ostrel-open.png", "ostrel-about.png",
                             "orvix-icon-32.png"})
        EXPECT_NE(err.find(mask_digits(std::string("\n** (ostrel:1): WARNING **: 1:1:1.1: "
                                                   "Couldn't find pixmap file: ") +
                                       icon + "\n")),
                  std::string::npos)
            << icon << "\n" << run.err;
}

TEST(OstrelRun, UnusableHomeShowsTheErrorAndEndsWith255)
{
    fresh_viewer();
    /* A home that is a regular file: its .orvix can be neither written nor created. */
    const std::string home = make_temp_dir() + "/file";
    ASSERT_TRUE(write_file_bytes(home, "not a directory"));
    bool done = false;
    const ProgramResult run = run_viewer({}, home, KLS_BUILD_DIR, [](User &u) {
        return u.press("Ostrel - Error", XK_c);
    }, done);
    EXPECT_TRUE(done);
    EXPECT_EQ(run.status, 255) << run.err;
    EXPECT_NE(run.out.find(" Ostrel has started\n"), std::string::npos);
    EXPECT_EQ(run.out.find("exited"), std::string::npos);
    EXPECT_EQ(run.out.find("OpenGL extension version"), std::string::npos);
}

TEST(OstrelRun, MismatchedFilesOnTheCommandLineWarnOnceTheWindowShows)
{
    const std::string home = fresh_viewer();
    const std::string dir = make_temp_dir();
    ASSERT_TRUE(write_mesh(dir + "/one.kmsh", {0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2}, {{0}}));
    ASSERT_TRUE(write_file_bytes(dir + "/three.kvfm",
                                 KvfmWriter().i32(1).i32(0).i32(3).i32(0).i32(0).i32(0).data));
    bool done = false;
    const ProgramResult run = run_viewer(
        {"--kmsh", dir + "/one.kmsh", "--kvfm", dir + "/three.kvfm"}, home, KLS_BUILD_DIR,
        [](User &u) {
            return u.press("Ostrel - Warning", XK_c) && u.gone("Ostrel - Warning") && u.quit();
        },
        done);
    EXPECT_TRUE(done);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
}

TEST(OstrelRun, DisplayWithoutOpenGlEndsWithOne)
{
    const std::string home = fresh_viewer();
    ProgramCall call;
    call.program = "/usr/bin/xvfb-run";
    /* The server must not reset when the viewer, its only client, leaves: each new server
     * generation sends SIGUSR1 to xvfb-run, and when that signal reaches it while it removes
     * its temporary directory, its shell takes the viewer's exit status for that of the
     * removal and xvfb-run ends with 5 although the directory is gone. */
    call.args = {"-a", "-s", "-screen 0 640x480x24 -extension GLX -noreset", OSTREL_BINARY};
    call.env = {"HOME=" + home};
    const ProgramResult run = program_run(call);
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_NE(run.out.find("*** No appropriate OpenGL-capable visual found.\n"),
              std::string::npos)
        << run.out << run.err;
    EXPECT_EQ(run.out.find("exited"), std::string::npos);
}
