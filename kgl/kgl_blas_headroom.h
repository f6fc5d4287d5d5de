/*
 * kgl_blas_headroom.h -- the room the process has left under its address-space
 * (RLIMIT_AS) and data-segment (RLIMIT_DATA) limits, and the check that the BLAS's
 * work buffer fits in it before the first BLAS call of a run.  OpenBLAS maps that buffer
 * at its first call that takes work space and, should the mapping fail, tries again for
 * ever: a call it cannot serve never returns.  Its threaded builds start their threads as
 * the library loads, each mapping a buffer of its own, so every OpenBLAS is held to one
 * thread before it starts (kgl_blas_start_on_one_thread, from the program's
 * pre-initialiser), and every route to the BLAS (the supernodal Cholesky and the LU of
 * kgl_sparse_direct.h, the dense LU of kgl_dense_lu.h) calls kgl_blas_headroom_reserve
 * first.  Without limits nothing is read.  The kept factor of kgl_sparse_cholesky.h calls
 * no BLAS.
 */
#ifndef KGL_BLAS_HEADROOM_H
#define KGL_BLAS_HEADROOM_H

/* Bytes of the BLAS's work buffer (see kgl_blas_headroom.cpp for where the figure
 * comes from). */
const long long KGL_BLAS_BUFFER_BYTES = 128LL << 20;

/* Bytes the process may still map: the smaller of its soft RLIMIT_AS less the address
 * space it maps now (VmSize) and its soft RLIMIT_DATA less its private writable
 * mappings (VmData), as the kernel counts them for those limits; 0 at or past a limit.
 * LLONG_MAX when neither limit is set.  Where the counts cannot be read, a limit counts
 * whole.  Safe to call from any thread, and from a pre-initialiser; reads
 * /proc/self/status, allocates nothing. */
long long kgl_headroom_bytes();

/* For a pre-initialiser of the program (argv and envp as it is given them), before the
 * shared libraries' initialisers run: where the BLAS is a threaded OpenBLAS (its pthread
 * or OpenMP build) and envp does not already hold OPENBLAS_NUM_THREADS=1 and
 * OMP_NUM_THREADS=1, runs the program once more (the same process, /proc/self/exe)
 * with those two set in place of any values of the user's, so that the library starts
 * no thread; its calls then run on the one calling thread, as calmor makes them.
 * Returns the bytes the BLAS maps as its initialiser runs: KGL_BLAS_BUFFER_BYTES for the
 * OpenMP build (its one thread's buffer), 0 for the others; where the program could not
 * be run again, LLONG_MAX / 4, so that any limit refuses it.  Allocates a copy of envp
 * only when it runs the program again. */
long long kgl_blas_start_on_one_thread(char **argv, char **envp);

/* Before a route that calls the BLAS and allocates bytes more while it runs (its factor
 * and work arrays, bytes >= 0): until the BLAS has mapped its buffer in this process,
 * ends the program with the out-of-memory line of kgl_alloc.h (the buffer and bytes
 * counted in doubles) when KGL_BLAS_BUFFER_BYTES + bytes exceed kgl_headroom_bytes() --
 * or, where the counts cannot be read under a limit, when a mapping of that size is
 * refused -- and otherwise has the BLAS map its buffer now: LAPACK's LU of a 1 x 1
 * matrix, then, where the address space did not grow by the buffer (a LAPACK that calls
 * no BLAS for one row), a triangular solve of the BLAS's.  What the route allocates
 * after that then fails, if at all, through the route's own out-of-memory path, never
 * inside the BLAS.  Under a limit, a BLAS or LAPACK other than Debian's OpenBLAS builds
 * and reference libraries, or a buffer of another size, is named in a warning line on
 * standard error.  Called by one thread at a time: the BLAS maps a second buffer for a
 * call that overlaps another. */
void kgl_blas_headroom_reserve(long long bytes);

/* For tests: the counts are read from path instead of /proc/self/status (nullptr
 * restores it), so that a file that cannot be read can be tried. */
void kgl_headroom_status_path(const char *path);

#endif
