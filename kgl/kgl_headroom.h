/*
 * kgl_headroom.h -- the room the process has left under its address-space (RLIMIT_AS)
 * and data-segment (RLIMIT_DATA) limits, read from the kernel's own counts in
 * /proc/self/status, and what a new thread's stack takes of it.  Every function here but
 * the stack's (which reads the C library's thread defaults) uses plain system calls only:
 * safe from any thread and from a pre-initialiser, before the libraries are set up, and
 * allocating nothing (memory may be what has run short).  The BLAS's work buffer, which
 * needs this room, is checked in kgl_blas_headroom.h.
 */
#ifndef KGL_HEADROOM_H
#define KGL_HEADROOM_H

/* True when the process has a soft RLIMIT_AS or RLIMIT_DATA. */
bool kgl_headroom_limited();

/* Bytes the process may still map: the smaller of its soft RLIMIT_AS less the address
 * space it maps now (VmSize) and its soft RLIMIT_DATA less its private writable
 * mappings (VmData), as the kernel counts them for those limits; 0 at or past a limit.
 * LLONG_MAX when neither limit is set.  Where the counts cannot be read, a limit counts
 * whole. */
long long kgl_headroom_bytes();

/* Bytes the process may still map under its soft RLIMIT_AS alone: the limit less VmSize,
 * 0 at or past it; LLONG_MAX without that limit.  Where the count cannot be read, the
 * limit counts whole. */
long long kgl_headroom_address_space_bytes();

/* Bytes the process may still map privately and writably under its soft RLIMIT_DATA
 * alone: the limit less VmData, 0 at or past it; LLONG_MAX without that limit.  Where the
 * count cannot be read, the limit counts whole. */
long long kgl_headroom_data_bytes();

/* True when a private writable mapping of bytes (>= 0) fits under both limits now: by the
 * counts, or, where they cannot be read under a limit, by trying such a mapping (taken
 * back at once, nothing of it touched).  Always true without limits. */
bool kgl_headroom_fits(long long bytes);

/* The stack a new thread maps (the default stack size, which follows RLIMIT_STACK) and
 * the guard page below it, in bytes: what a thread started without a size of its own
 * costs under either limit before it allocates anything (its stack counts as private
 * writable data).  8 MiB and a page where the default cannot be read. */
long long kgl_headroom_thread_stack_bytes();

/* The address space the process maps now (VmSize) in bytes; -1 where it cannot be read. */
long long kgl_headroom_mapped_bytes();

/* For tests: the counts are read from path instead of /proc/self/status (nullptr
 * restores it), so that a file that cannot be read can be tried. */
void kgl_headroom_status_path(const char *path);

#endif
