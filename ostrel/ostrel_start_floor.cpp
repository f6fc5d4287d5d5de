/*
 * ostrel_start_floor.cpp -- the floors of the room the viewer needs to open its window,
 * and what decides which apply: the software rasteriser, its threads and their stacks.
 * The figures were measured with the Release viewer on the radiation example (its mesh
 * and view factors) under Xvfb (Mesa 22.3), the allocation arenas capped, by prlimit in
 * steps of 5 or 10 MiB, three to six runs a step, on 1, 2, 4 and 8 CPUs (taskset).  Below
 * what opens the window the viewer died inside the libraries: GLib's SIGTRAP where a
 * thread could not start, SIGSEGV, the C library's abort or an X error.  A floor lies 8
 * to 20 MiB above the highest limit where a run still died so.
 */
#include "ostrel_start_floor.h"

#include <dirent.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "kgl_headroom.h"

/* The rooms are what the limit leaves beyond what the viewer maps when it checks: 43 MiB
 * of address space and 14 MiB of data (its libraries' writable data, the model) in a
 * Release build with the radiation example loaded. */
static const long long MIB = 1LL << 20;

/* The toolkit and the fonts alone, with a GL that renders elsewhere (indirect GLX, which
 * loads no driver into the process): runs died (SIGTRAP, GLib's font thread) up to 70 MiB
 * of address space and 48 MiB of data on 2 CPUs, and every run opened the window from
 * 75 and 52 MiB; on 8 CPUs the same or lower. */
static const long long TOOLKIT_ADDRESS_SPACE_BYTES = (90 - 43) * MIB;
static const long long TOOLKIT_DATA_BYTES = (56 - 14) * MIB;

/* With the software rasteriser, before its rendering threads: the highest limits where a
 * run died were, by address space, 335 MiB on 2 CPUs, 360 on 4 and 430 on 8 (on one CPU
 * every run from 300 MiB opened the window), and by data, 70 MiB on one CPU, 110 on 2
 * (4 runs in 5) and none from 200 on 8.  So 315 MiB of address space and 88 MiB of data
 * in all, and each rendering thread's stacks beyond. */
static const long long SOFTWARE_ADDRESS_SPACE_BYTES = (315 - 43) * MIB;
static const long long SOFTWARE_DATA_BYTES = (88 - 14) * MIB;

/* Each rendering thread of the rasteriser comes with a second one (its compute pool), and
 * each maps a default stack, which counts against both limits: the highest limit that
 * died moved up by some 16 MiB a thread (2 stacks of 8 MiB) from 2 to 8 CPUs. */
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
    return kgl_headroom_thread_stack_bytes();
}

/* The stacks of the rasteriser's rendering threads, where it loads. */
static long long gl_thread_stacks(const OstrelStartRoom &room)
{
    if (!room.software_gl)
        return 0;
    return (long long)room.gl_threads * STACKS_PER_GL_THREAD * room.thread_stack;
}

long long ostrel_start_address_space_floor(const OstrelStartRoom &room)
{
    if (!room.software_gl)
        return TOOLKIT_ADDRESS_SPACE_BYTES;
    return SOFTWARE_ADDRESS_SPACE_BYTES + gl_thread_stacks(room);
}

long long ostrel_start_data_floor(const OstrelStartRoom &room)
{
    if (!room.software_gl)
        return TOOLKIT_DATA_BYTES;
    return SOFTWARE_DATA_BYTES + gl_thread_stacks(room);
}

bool ostrel_start_room_short(const OstrelStartRoom &room)
{
    return room.address_space < ostrel_start_address_space_floor(room) ||
           room.data < ostrel_start_data_floor(room);
}

/* Pressing Open and then the mesh chooser, the radiation example shown, Release viewer
 * under Xvfb with the arenas capped: the address space mapped grew by up to 33 MiB and
 * the data by up to 29 (2 and 8 CPUs, from the window at rest to the chooser shown).
 * Below that, on 2 CPUs from the floor (348 MiB) to 356 MiB, GLib could not start a
 * font thread ("[pango] FcFontSetSort") and ended the viewer by SIGTRAP, or the software
 * rasteriser aborted, and up to 364 MiB the fonts were refused their glyphs.  So two
 * stacks and 24 MiB. */
static const int OPEN_DIALOG_THREADS = 2;
static const long long OPEN_DIALOG_BESIDE_BYTES = 24 * MIB;

const char OSTREL_OPEN_DIALOG_REFUSED[] =
    "ERROR: OSTREL: out of memory: the Open dialog needs more room than the memory limit "
    "leaves; the model shown is kept\n";

long long ostrel_open_dialog_floor(long long thread_stack)
{
    return OPEN_DIALOG_THREADS * thread_stack + OPEN_DIALOG_BESIDE_BYTES;
}

bool ostrel_open_dialog_rooms_short(const OstrelStartRoom &start, long long address_space,
                                    long long data)
{
    const long long floor = ostrel_open_dialog_floor(start.thread_stack);
    /* LLONG_MAX stands for no limit: no difference is taken from it. */
    const auto short_of = [floor](long long room, long long taken) {
        return room != LLONG_MAX && room - taken < floor;
    };
    return short_of(start.address_space, ostrel_start_address_space_floor(start)) ||
           short_of(start.data, ostrel_start_data_floor(start)) ||
           short_of(address_space, 0) || short_of(data, 0);
}

static OstrelStartRoom start_room;
static bool start_room_recorded = false;

void ostrel_start_room_record(const OstrelStartRoom &room)
{
    start_room = room;
    start_room_recorded = true;
}

bool ostrel_open_dialog_room_short()
{
    if (!kgl_headroom_limited())
        return false;
    OstrelStartRoom start = start_room;
    if (!start_room_recorded) {
        /* No check ran before the toolkit (the tests' own windows): the rooms now only. */
        start.address_space = start.data = LLONG_MAX;
        start.thread_stack = ostrel_thread_stack_bytes();
    }
    return ostrel_open_dialog_rooms_short(start, kgl_headroom_address_space_bytes(),
                                          kgl_headroom_data_bytes());
}
