/*
 * kgl_blas_headroom.h -- the BLAS held to one thread, and the check that its work buffer
 * fits under the process's limits (kgl_headroom.h) before the first BLAS call of a run.
 * OpenBLAS maps that buffer at its first call that takes work space and, should the
 * mapping fail, tries again for ever: a call it cannot serve never returns.  Every route
 * to the BLAS (the supernodal Cholesky and the LU of kgl_sparse_direct.h, the dense LU of
 * kgl_dense_lu.h) holds the library to one thread and reserves the buffer before its
 * first call (kgl_blas_headroom_reserve).  The threaded builds' own threads, started as
 * the library loads, are kept from starting under a limit by kgl_blas_restart.h.  The
 * kept factor of kgl_sparse_cholesky.h calls no BLAS.
 */
#ifndef KGL_BLAS_HEADROOM_H
#define KGL_BLAS_HEADROOM_H

/* Bytes of the BLAS's work buffer (see kgl_blas_headroom.cpp for where the figure
 * comes from). */
const long long KGL_BLAS_BUFFER_BYTES = 128LL << 20;

/* Holds the loaded OpenBLAS to one thread for the BLAS calls of the calling thread
 * (openblas_set_num_threads(1): the pthread build's count, which is the process's, and
 * the OpenMP build's, which is the calling thread's), once per thread; nothing with
 * another BLAS.  Its results are then those of the serial build, bit for bit, and the
 * OpenMP build never waits for a team it does not get (inside a region held to one
 * thread, its split work would wait for ever).  Called by kgl_blas_headroom_reserve. */
void kgl_blas_hold_to_one_thread();

/* Before a route that calls the BLAS and allocates bytes more while it runs (its factor
 * and work arrays, bytes >= 0): holds the BLAS to one thread on the calling thread
 * (kgl_blas_hold_to_one_thread); then, until the BLAS has mapped its buffer in this
 * process, ends the program with the out-of-memory line of kgl_alloc.h (counted in
 * doubles) when the buffer and bytes do not fit (kgl_headroom_fits), and otherwise has the
 * BLAS map its buffer now: LAPACK's LU of a 1 x 1 matrix, then, where the address space
 * did not grow by the buffer (a LAPACK that calls no BLAS for one row), a triangular solve
 * of the BLAS's.  The buffer is counted only where the loaded libraries map one (an
 * OpenBLAS, or a library none of the known builds); the reference BLAS and LAPACK map
 * nothing.  What the route allocates after that then fails, if at all, through the
 * route's own out-of-memory path, never inside the BLAS.  Under a limit, a BLAS or LAPACK
 * other than Debian's OpenBLAS builds and reference libraries is named in a warning line
 * on standard error before the calls (which may then not return), and a library that
 * mapped another size than counted after them.  Called by one thread at a time: the BLAS
 * maps a second buffer for a call that overlaps another. */
void kgl_blas_headroom_reserve(long long bytes);

#endif
