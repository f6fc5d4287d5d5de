/*
 * ostrel_start_floor.cpp -- the floors of the room the viewer needs to open its window,
 * and what decides whether they apply: the software rasteriser, its threads and their
 * stacks.  The figures were measured with the Release viewer on the radiation example
 * under Xvfb (Mesa 22.3, llvmpipe), by prlimit in steps of 5 or 10 MiB, two to five runs
 * a step, on 1, 2, 4 and 8 CPUs (taskset).
 */
#include "ostrel_start_floor.h"

#include <dirent.h>
#include <pthread.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

/* The address space the toolkit, the fonts and the software GL need beyond what the
 * viewer maps before it starts them (43 MiB in a Release build), under RLIMIT_AS: on one
 * CPU no limit below 325 MiB opened the window and kept it, so 282 MiB beyond the 43;
 * less a margin of 32 MiB, so that no limit the window opens under is refused.  More
 * CPUs need more (each rendering thread's stack and C library arena), and above this
 * floor a run may still fail: on one CPU runs failed up to 625 MiB, on 8 CPUs up to
 * 1500 MiB.  Below it the viewer died in the GL library's set-up with an X error, in
 * GLib (SIGTRAP: a thread could not start), by SIGSEGV or by the C library's abort. */
static const long long START_ADDRESS_SPACE_BYTES = (282LL - 32) << 20;

/* The data room (RLIMIT_DATA: private writable mappings, VmData) they need beyond what
 * the viewer holds before it starts them (14 MiB in a Release build with the radiation
 * example loaded: mostly the libraries' own writable data), on one CPU, where the
 * rasteriser starts no thread of its own.  By prlimit --data in steps of 2 MiB, five runs
 * a step: below 54 MiB every run ended by a signal (SIGTRAP from GLib's "creating
 * thread", SIGSEGV); from 54 to 62 MiB some opened the window and some still died so;
 * from 64 MiB none died (the window opened, or the viewer's own allocations ended with
 * the out-of-memory line), from 66 MiB every run opened it.  The floor is 64 MiB. */
static const long long START_DATA_BYTES = (64LL - 14) << 20;

/* Each rendering thread of the rasteriser comes with a second one (its compute pool), and
 * each maps a default stack, which counts as data: with 8 MiB stacks the last limit that
 * died by a signal moved up by about 16 MiB a thread (2 CPUs: 85 MiB, 4: 120, 8: 200 in
 * one run of three).  The least limits that opened the window were 90 MiB on 2 CPUs and
 * 110 MiB on 8 (where the rasteriser could not start its threads: 120 to 200 MiB mostly
 * died); every run opened it from 120, 140 and 205 MiB. */
static const int STACKS_PER_GL_THREAD = 2;

/* Mesa's reading of a boolean variable: true for "1", "y", "yes", "true" in any case. */
static bool mesa_true(const char *value)
{
    if (value == nullptr)
        return false;
    return std::strcmp(value, "1") == 0 || strcasecmp(value, "y") == 0 ||
           strcasecmp(value, "yes") == 0 || strcasecmp(value, "true") == 0;
}

bool ostrel_software_gl_loads(const char *always_software, const char *always_indirect,
                              bool dri_device)
{
    /* Indirect GLX sends every call to the X server and loads no driver at all, whatever
     * LIBGL_ALWAYS_SOFTWARE says. */
    if (mesa_true(always_indirect))
        return false;
    return mesa_true(always_software) || !dri_device;
}

bool ostrel_dri_device_present(const char *dir)
{
    DIR *d = opendir(dir);
    if (d == nullptr)
        return false;
    bool found = false;
    for (const dirent *e = readdir(d); e != nullptr && !found; e = readdir(d))
        found = std::strncmp(e->d_name, "renderD", 7) == 0 ||
                std::strncmp(e->d_name, "card", 4) == 0;
    closedir(d);
    return found;
}

int ostrel_software_gl_threads(const char *num_threads, int cpus)
{
    long threads = cpus > 1 ? cpus : 0;
    if (num_threads != nullptr) {
        /* As Mesa reads a number: strtol's leading number, the default without one; the
         * count is unsigned there, so a negative one is beyond every cap. */
        char *end = nullptr;
        errno = 0;
        const long asked = std::strtol(num_threads, &end, 0);
        if (end != num_threads)
            threads = asked < 0 || errno == ERANGE ? LONG_MAX : asked;
    }
    return threads > OSTREL_SOFTWARE_GL_MAX_THREADS ? OSTREL_SOFTWARE_GL_MAX_THREADS
                                                    : (int)threads;
}

long long ostrel_thread_stack_bytes()
{
    const long long fallback = 8LL << 20;
    pthread_attr_t attr;
    if (pthread_getattr_default_np(&attr) != 0)
        return fallback;
    size_t size = 0;
    const bool read = pthread_attr_getstacksize(&attr, &size) == 0 && size > 0;
    pthread_attr_destroy(&attr);
    return read ? (long long)size : fallback;
}

long long ostrel_start_data_floor(int gl_threads, long long thread_stack)
{
    return START_DATA_BYTES + (long long)gl_threads * STACKS_PER_GL_THREAD * thread_stack;
}

long long ostrel_start_address_space_floor()
{
    return START_ADDRESS_SPACE_BYTES;
}

bool ostrel_start_room_short(const OstrelStartRoom &room)
{
    if (!room.software_gl)
        return false;
    return room.address_space < ostrel_start_address_space_floor() ||
           room.data < ostrel_start_data_floor(room.gl_threads, room.thread_stack);
}
