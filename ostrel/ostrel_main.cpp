/*
 * ostrel_main.cpp -- the entry of the viewer ostrel: the run (ostrel_ui.h) gives the exit
 * code, which only this function hands to the system, and a std::bad_alloc that leaves
 * the run ends it here with the out-of-memory line.
 */
#include <new>

#include "kgl_alloc.h"
#include "ostrel_ui.h"

int main(int argc, char **argv)
{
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
