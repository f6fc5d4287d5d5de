/*
 * kgl_blas_headroom.h -- the room the process has left under its address-space
 * (RLIMIT_AS) and data-segment (RLIMIT_DATA) limits, and the check that the BLAS's
 * work buffer fits in it before the first BLAS call of a run.  The installed BLAS
 * (OpenBLAS, scripts/install-deps.sh) maps that buffer at its first call and, should
 * the mapping fail, tries again for ever: a call it cannot serve never returns.  So
 * every route to the BLAS (the supernodal Cholesky and the LU of kgl_sparse_direct.h,
 * the dense LU of kgl_dense_lu.h) calls kgl_blas_headroom_reserve first.  Without
 * limits nothing is read.  The kept factor of kgl_sparse_cholesky.h calls no BLAS.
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
 * whole.  Safe to call from any thread; reads /proc/self/status, allocates nothing. */
long long kgl_headroom_bytes();

/* Before a route that calls the BLAS and allocates bytes more while it runs (its factor
 * and work arrays, bytes >= 0): until the BLAS has mapped its buffer in this process,
 * ends the program with the out-of-memory line of kgl_alloc.h (the buffer and bytes
 * counted in doubles) when KGL_BLAS_BUFFER_BYTES + bytes exceed kgl_headroom_bytes(),
 * and otherwise has the BLAS map its buffer now, by a call on a 1 x 1 matrix.  What the
 * route allocates after that then fails, if at all, through the route's own
 * out-of-memory path, never inside the BLAS.  Called by one thread at a time: the BLAS
 * maps a second buffer for a call that overlaps another. */
void kgl_blas_headroom_reserve(long long bytes);

#endif
