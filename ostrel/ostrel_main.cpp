/*
 * ostrel_main.cpp -- the entry of the viewer ostrel: the allocation arenas capped under a
 * limit before the toolkit and the GL start their threads, then the run (ostrel_ui.h),
 * which gives the exit code that only this function hands to the system; a
 * std::bad_alloc that leaves the run ends it here with the out-of-memory line.
 */
#include <new>

#include "kgl_alloc.h"
#include "ostrel_ui.h"

int main(int argc, char **argv)
{
    /* The font and GL threads each took an arena of their own: under a limit the window
     * failed to open far above its floor (kgl_alloc.h). */
    kgl_alloc_cap_arenas_under_a_limit();
    /* A standard container the system refused its memory (under an address-space limit)
     * throws; the library's own arrays end the process themselves, or, refused while
     * threads of the project's run, throw their size once those threads are joined
     * (kgl_alloc.h).  Either way the user reads "ERROR: out of memory: ..." and the viewer
     * ends with 1, instead of an abort.  An exception cannot pass through the toolkit's C frames, so this
     * catches what the start-up and the C++ code around the main loop throw. */
    try {
        return ostrel_run(argc, argv);
    } catch (const std::bad_alloc &failure) {
        kgl_out_of_memory_caught(failure);
    }
}
