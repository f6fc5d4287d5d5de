/*
 * ostrel_start_floor.h -- the rule the viewer checks before the toolkit, the fonts and the
 * GL start: whether the room left under the process's limits (RLIMIT_AS, RLIMIT_DATA) is
 * below what they need to open the window.  The floors were measured with Mesa's software
 * rasteriser (llvmpipe), which maps the most, and apply only where it will load in the
 * viewer's process; a GL stack that renders elsewhere (indirect GLX, the X server's own
 * GL) is never refused.  The rule reads no limit itself: ostrel_run.cpp hands it the room
 * from kgl_headroom.h and the environment.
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

/* The default stack of a new thread in bytes (what a thread started without a size of
 * its own maps); 8 MiB where it cannot be read. */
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

/* The data room (bytes) the toolkit, the fonts and a software rasteriser of gl_threads
 * rendering threads need to open the window, with threads of thread_stack bytes. */
long long ostrel_start_data_floor(int gl_threads, long long thread_stack);

/* The address-space room (bytes) they need, whatever the threads. */
long long ostrel_start_address_space_floor();

/* True when room is below a floor, so that the window cannot open: only where the
 * software rasteriser loads; false otherwise. */
bool ostrel_start_room_short(const OstrelStartRoom &room);

#endif
