/*
 * ostrel_indirect_limit_test.cpp -- the viewer under an address-space limit of 250 MiB on
 * an X server of its own that renders GL for its clients (Xvfb with +iglx): with indirect
 * GLX (LIBGL_ALWAYS_INDIRECT=1) the main window opens, with the software rasteriser
 * (LIBGL_ALWAYS_SOFTWARE=1) the run ends at once with the out-of-memory line.  The
 * program run is OSTREL_LIMIT_PROGRAM, the viewer built without the sanitizers; the
 * limit (250 MiB) is set by the shell that starts it, so that the server runs without
 * one.
 */
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include <signal.h>
#include <time.h>

#include <gtest/gtest.h>

#include "capture.h"
#include "program_run.h"

/* Last: Xlib's macros would break the test framework's headers. */
#include <X11/Xlib.h>

namespace {

void pause_briefly()
{
    const timespec step = {0, 100 * 1000 * 1000};
    nanosleep(&step, nullptr);
}

int ignore_error(Display *, XErrorEvent *)
{
    return 0;
}

/* Whether a mapped toplevel of the display is titled title.  The server is the test's own:
 * nothing else runs on it. */
bool window_shown(Display *d, const char *title)
{
    XErrorHandler old = XSetErrorHandler(ignore_error);
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    bool found = false;
    if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && !found; i++) {
            XWindowAttributes attributes;
            char *name = nullptr;
            found = XGetWindowAttributes(d, children[i], &attributes) &&
                    attributes.map_state == IsViewable && XFetchName(d, children[i], &name) &&
                    name != nullptr && std::strcmp(name, title) == 0;
            if (name != nullptr)
                XFree(name);
        }
    }
    if (children != nullptr)
        XFree(children);
    XSync(d, False);
    XSetErrorHandler(old);
    return found;
}

/* The process id, display name and authority file the starting shell wrote to path;
 * false until then. */
bool read_start(const std::string &path, long &pid, std::string &display,
                std::string &authority)
{
    std::ifstream in(path);
    return static_cast<bool>(in >> pid >> display >> authority);
}

/* A connection to display with the cookie in authority (xvfb-run's own file); the test
 * process's XAUTHORITY is put back at once, for the toolkit's connection. */
Display *open_display(const std::string &display, const std::string &authority)
{
    const char *old = std::getenv("XAUTHORITY");
    const std::string kept = old != nullptr ? old : "";
    setenv("XAUTHORITY", authority.c_str(), 1);
    Display *d = XOpenDisplay(display.c_str());
    if (old != nullptr)
        setenv("XAUTHORITY", kept.c_str(), 1);
    else
        unsetenv("XAUTHORITY");
    return d;
}

struct IndirectCase {
    const char *name;
    const char *gl; /* the GL's variable */
    bool opens;
};

const IndirectCase kCases[] = {
    {"indirect GLX opens the window", "LIBGL_ALWAYS_INDIRECT=1", true},
    {"software GL ends with the out-of-memory line", "LIBGL_ALWAYS_SOFTWARE=1", false},
};

} // namespace

TEST(OstrelIndirectLimit, UnderTwoHundredFiftyMibOnlyIndirectGlxOpens)
{
    for (const IndirectCase &c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string home = make_temp_dir(), start = home + "/start";
        ProgramCall call;
        call.program = "/usr/bin/xvfb-run";
        /* -noreset: see OstrelRun.DisplayWithoutOpenGlEndsWithOne.  The shell writes the
         * viewer's process id, the display and its cookie, and keeps the server up after
         * the viewer until the test has closed its connection (the done file): the
         * toolkit's handler would end the test on a connection the server breaks. */
        call.args = {"-a", "-s", "-screen 0 640x480x24 +extension GLX +iglx -noreset",
                     "/bin/sh", "-c",
                     "(ulimit -v 256000 && exec \"$@\") & "
                     "echo $! $DISPLAY $XAUTHORITY > \"$0.tmp\" && mv \"$0.tmp\" \"$0\"; "
                     "wait $!; status=$?; "
                     "until [ -e \"$0.done\" ]; do sleep 0.1; done; exit $status",
                     start, OSTREL_LIMIT_PROGRAM};
        call.env = {"HOME=" + home, "LIBGL_ALWAYS_INDIRECT", "LIBGL_ALWAYS_SOFTWARE",
                    "LP_NUM_THREADS", c.gl};
        call.timeout_seconds = 120;
        ProgramChild child;
        ASSERT_TRUE(program_start(call, child));
        long pid = -1;
        std::string name, authority;
        Display *d = nullptr;
        bool shown = false;
        /* Until the window shows or the viewer has ended (its shell reaps it). */
        bool ended = false;
        for (int tick = 0; tick < 600 && !shown && !ended && program_running(child); tick++) {
            if (d == nullptr && read_start(start, pid, name, authority))
                d = open_display(name, authority);
            shown = d != nullptr && window_shown(d, "Ostrel");
            ended = pid > 0 && kill((pid_t)pid, 0) != 0;
            if (!shown && !ended)
                pause_briefly();
        }
        if (shown)
            kill((pid_t)pid, SIGKILL);
        if (d != nullptr)
            XCloseDisplay(d);
        EXPECT_TRUE(write_file_bytes(start + ".done", ""));
        const ProgramResult r = program_finish(child);
        EXPECT_EQ(c.opens, shown) << r.out << r.err;
        EXPECT_FALSE(r.timed_out);
        const std::string line =
            "ERROR: out of memory: cannot allocate the memory the run needs\n";
        if (c.opens) {
            EXPECT_NE(std::string::npos, r.out.find("\nOpenGL extension version - "))
                << r.out;
            EXPECT_EQ(std::string::npos, r.err.find(line)) << r.err;
        } else {
            EXPECT_EQ(1, r.status) << r.err;
            const size_t from = r.err.size() > line.size() ? r.err.size() - line.size() : 0;
            EXPECT_EQ(line, r.err.substr(from)) << r.err;
        }
    }
}
