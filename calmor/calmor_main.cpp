/*
 * calmor_main.cpp -- process entry of the console solver; the run itself is
 * calmor_main in calmor_entry.cpp.
 */
#include <csignal>
#include <new>

#include "calmor_entry.h"
#include "kgl_alloc.h"
#include "kgl_blas_headroom.h"

namespace {

/* The room the shared libraries' initialisers need under an address-space or data limit.
 * They run after the loader has mapped every library and before any constructor or main
 * of the program: the Fortran runtime's (under the BLAS) takes the C library's first
 * heap, a 132 KiB extension of the data segment, and where the limit refuses it, it
 * calls itself on its own error until the stack runs out.  Twice that, so that a limit
 * the libraries would not start under ends with the out-of-memory line instead. */
const long long LIBRARY_START_BYTES = 256 << 10;

/* Runs before the libraries' initialisers (the executable's pre-initialisers come first):
 * system calls only, nothing of the libraries is set up yet. */
void refuse_a_limit_too_tight_to_start(int, char **argv, char **envp)
{
    const long long blas_start = kgl_blas_start_on_one_thread(argv, envp);
    if (kgl_headroom_bytes() < LIBRARY_START_BYTES + blas_start)
        kgl_out_of_memory_before_start();
}

__attribute__((section(".preinit_array"), used)) void (*const start_guard)(int, char **, char **) =
    refuse_a_limit_too_tight_to_start;

} // namespace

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
