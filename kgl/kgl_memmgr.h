/*
 * kgl_memmgr.h -- the kgl memory manager: allocates and frees every record of the
 * object layer.  Process-wide state, one instance per program, not thread-safe.
 * Tracking mode 1 keeps every live block in a list with a unique id (uid); any other
 * mode only counts blocks ("trash objects").  A block from kgl_memmgr_malloc must be
 * freed with kgl_memmgr_free, never with the runtime's free.  Builds without NDEBUG
 * also remember the untracked blocks and stop the program on a double release.
 * The library manager (kgl_libmgr.h) starts and stops this manager.
 */
#ifndef KGL_MEMMGR_H
#define KGL_MEMMGR_H

#include <cstdio>

/* One entry of the tracking list. */
struct KGL_MemRecord {
    unsigned uid;           /* 0 for the head record, from 1 for blocks */
    void *address;          /* the tracked block; null in the head record */
    KGL_MemRecord *previous;
    KGL_MemRecord *next;
};

/* Starts the manager: prints " -> initializing kgl memory manager", creates the
 * tracking list, uid counter 0, trash count 0, search mode 0, tracking mode 1,
 * previous mode 1, unlocked, no trace.  Does nothing when already started.
 * Returns 1. */
int kgl_memmgr_init();

/* Stops the manager: prints " -> finalizing kgl memory manager", frees every tracked
 * block, prints "    number of freed objects = %u" and "    number trash objects  = %u"
 * (untracked blocks not freed), drops the trace stream.  Nothing when not started. */
void kgl_memmgr_finalize();

/* Allocates a block of size bytes.  Tracking mode 1 records it under the next uid
 * (and writes a trace line when a trace stream is set); other modes count it as
 * trash.  A negative size prints an error on standard error and ends the program with
 * exit code 1; an allocation the system refuses throws std::bad_alloc, the manager's
 * lists as before the call (the program's handler then ends the run with the
 * out-of-memory line); the result is never null.  Outside an init-finalize span the
 * manager works untracked (blocks are only counted). */
void *kgl_memmgr_malloc(int size);

/* Frees a block of kgl_memmgr_malloc.  Tracking mode 1: 0 when the block was found
 * on the tracking list (search direction by kgl_memmgr_set_search) and freed; 1 for
 * null, an unknown address or a search mode other than 0 and 1 (nothing freed).
 * Other modes: always frees and returns 0; a block allocated while tracking was on
 * leaves the tracking list, any other block lowers the trash count. */
int kgl_memmgr_free(void *block);

/* Frees every tracked block, oldest first, whatever the modes; returns their number. */
int kgl_memmgr_free_all();

/* Tracking mode 1 (initialised): 1 when the block is on the tracking list; other
 * modes: 1 for any non-null pointer.  0 for null in every mode. */
int kgl_memmgr_is_live(const void *block);

/* Unless locked: the previous mode := the current one; tracking mode := mode. */
void kgl_memmgr_set_mode(int mode);

/* The tracking mode (1 tracked, anything else untracked). */
int kgl_memmgr_get_mode();

/* Unless locked: 0 sets mode 0, 1 sets mode 1, 2 brings back the previous mode,
 * remembering the mode before the call; returns the new mode.  A locked manager or
 * another argument changes nothing and returns the argument. */
int kgl_memmgr_switch_mode(int which);

/* Lock on mode changes: nonzero locks, 0 unlocks. */
void kgl_memmgr_lock(int lock);

/* Search direction of a tracked free: 1 newest first, 0 oldest first; any other value
 * makes every tracked free fail. */
void kgl_memmgr_set_search(int mode);

/* Trace stream of tracked allocations and frees; null switches the trace off.
 * The stream is borrowed. */
void kgl_memmgr_set_trace(FILE *stream);

#endif
