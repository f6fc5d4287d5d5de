/*
 * ostrel_start_floor.h -- the rule the viewer checks before the toolkit, the fonts and the
 * GL start: whether the room left under the process's limits (RLIMIT_AS, RLIMIT_DATA) is
 * below what they need to open the window.  The floors were measured with the allocation
 * arenas capped (kgl_alloc_cap_arenas_under_a_limit): the toolkit's and the fonts' alone
 * with a GL that renders elsewhere (indirect GLX), and higher ones, growing with its
 * rendering threads, where Mesa's software rasteriser (llvmpipe) loads in the viewer's
 * process.  The rule reads no limit itself: ostrel_run.cpp hands it the room from
 * kgl_headroom.h and the environment.
 */
#ifndef OSTREL_START_FLOOR_H
#define OSTREL_START_FLOOR_H

/* The most rendering threads the software rasteriser starts, whatever it is asked for. */
const int OSTREL_SOFTWARE_GL_MAX_THREADS = 32;

/* True when Mesa's GL loads its software rasteriser into the process, from the values of
 * LIBGL_ALWAYS_SOFTWARE and LIBGL_ALWAYS_INDIRECT (nullptr when unset) and whether a DRI
 * device exists: never when LIBGL_ALWAYS_INDIRECT is true (the X server renders); when
 * LIBGL_ALWAYS_SOFTWARE is true; otherwise when there is no DRI device.  A variable is
 * true as Mesa reads it: "1", or "y", "yes" or "true" in any case; any other value, the
 * empty one included, is false. */
bool ostrel_software_gl_loads(const char *always_software, const char *always_indirect,
                              bool dri_device);

/* True when dir (normally "/dev/dri") holds a DRI device: an entry named renderD* or
 * card*.  False when dir cannot be read. */
bool ostrel_dri_device_present(const char *dir);

/* The rendering threads the software rasteriser starts, from the value of LP_NUM_THREADS
 * (nullptr when unset) and the CPUs the process may run on (>= 1): a value that begins
 * with a number (decimal, 0x hexadecimal or 0 octal, after blanks) gives that number,
 * else none for one CPU and one a CPU beyond; at most OSTREL_SOFTWARE_GL_MAX_THREADS, to
 * which a negative number also comes. */
int ostrel_software_gl_threads(const char *num_threads, int cpus);

/* The stack a new thread maps in bytes, its guard page included
 * (kgl_headroom_thread_stack_bytes). */
long long ostrel_thread_stack_bytes();

/* What the check before the toolkit knows.  Rooms are in bytes, LLONG_MAX without the
 * limit (kgl_headroom_address_space_bytes, kgl_headroom_data_bytes). */
struct OstrelStartRoom {
    long long address_space = 0; /* room under RLIMIT_AS */
    long long data = 0;          /* room under RLIMIT_DATA */
    bool software_gl = false;    /* ostrel_software_gl_loads */
    int gl_threads = 0;          /* ostrel_software_gl_threads */
    long long thread_stack = 0;  /* ostrel_thread_stack_bytes */
};

/* The address-space room (bytes) the toolkit and the fonts need to open the window and,
 * where room.software_gl is set, the software rasteriser with room.gl_threads rendering
 * threads, each of stacks of room.thread_stack bytes.  The rooms in room are not read. */
long long ostrel_start_address_space_floor(const OstrelStartRoom &room);

/* The data room (bytes) they need, as ostrel_start_address_space_floor. */
long long ostrel_start_data_floor(const OstrelStartRoom &room);

/* True when a room is below its floor, so that the window cannot open. */
bool ostrel_start_room_short(const OstrelStartRoom &room);

/* The room (bytes), under either limit, that pressing Open and then a file chooser of the
 * Open dialog needs beside the window shown: the toolkit's font threads, each of a stack
 * of thread_stack bytes, and what the dialogs map besides.  Below it their threads could
 * not start, and GLib ended the viewer by a signal. */
long long ostrel_open_dialog_floor(long long thread_stack);

/* True when the Open dialog does not fit: the rooms the check before the toolkit saw
 * (start) leave less than ostrel_open_dialog_floor above their floors (what the window,
 * with the rendering threads it may still start, takes), or the rooms left now
 * (address_space, data; LLONG_MAX without the limit) are below it. */
bool ostrel_open_dialog_rooms_short(const OstrelStartRoom &start, long long address_space,
                                    long long data);

/* Keeps the rooms the check before the toolkit saw, for ostrel_open_dialog_room_short. */
void ostrel_start_room_record(const OstrelStartRoom &room);

/* ostrel_open_dialog_rooms_short on the rooms recorded at the start and those left now
 * (kgl_headroom.h): Open then refuses with the viewer's line (OSTREL_OPEN_DIALOG_REFUSED)
 * and the model shown stays.  False without a limit. */
bool ostrel_open_dialog_room_short();

/* The line Open prints on standard error where it refuses. */
extern const char OSTREL_OPEN_DIALOG_REFUSED[];

#endif
