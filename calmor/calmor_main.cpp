/*
 * calmor_main.cpp -- process entry of the console solver; the run itself is
 * calmor_main in calmor_entry.cpp.
 */
#include <csignal>
#include <new>

#include "calmor_entry.h"
#include "kgl_alloc.h"

int main(int argc, char **argv)
{
    /* A file-size limit fails the write that meets it (the safe writer then removes its
     * temporary file and the run reports the failure) instead of killing the run. */
    std::signal(SIGXFSZ, SIG_IGN);
    /* The library's arrays end the run with the out-of-memory line when the system
     * refuses them (kgl_alloc.h); a standard container refused its memory (the readers'
     * buffers, the check's labels) throws instead, which would abort the process.  It
     * ends the run alike, its files as a failed run leaves them. */
    try {
        return calmor_main(argc, argv);
    } catch (const std::bad_alloc &) {
        kgl_out_of_memory_unsized();
    }
}
