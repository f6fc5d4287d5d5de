/*
 * calmor_main.cpp -- process entry of the console solver: before the libraries start, a
 * pre-initialiser holds a threaded BLAS to one thread under a limit and refuses a limit
 * they would not start under; main caps the allocation arenas under a limit and hands
 * the process to calmor_process_main (calmor_entry.cpp, the run and its out-of-memory
 * handler).
 */
#include "calmor_entry.h"
#include "kgl_alloc.h"
#include "kgl_blas_restart.h"
#include "kgl_headroom.h"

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
    /* No thread of the program's has started yet, and under a limit the BLAS starts none
     * (kgl_blas_restart.h). */
    kgl_alloc_cap_arenas_under_a_limit();
    return calmor_process_main(argc, argv);
}
