/*
 * kgl_libmgr.h -- the KGL library manager: library tolerance, start and stop of the
 * memory manager, and the object layer's debug stream.  Process-wide state, one
 * instance per program, not thread-safe.  Tolerances are absolute: in tolerance
 * mode 1 a quantity counts as zero within +-tolerance (bounds included), in any other
 * mode only when it is exactly 0.  The tolerance mode and value keep their last
 * values outside an init-finalize span (1 and 1e-99 before the first init).
 */
#ifndef KGL_LIBMGR_H
#define KGL_LIBMGR_H

#include <cstdio>

/* Prints "INITIALIZING KGL LIBRARY MANAGER", starts the memory manager (which prints
 * its own line the first time only), sets the debug stream to standard output, the
 * tolerance mode to 1 and the tolerance to 1e-14.  Returns 1. */
int kgl_libmgr_init();

/* Prints "FINALIZING KGL LIBRARY MANAGER", sets the tolerance to 1e-99, stops the
 * memory manager (which frees every tracked block and prints its counts) and clears
 * the debug stream; the tolerance mode stays.  Returns 0. */
int kgl_libmgr_finalize();

/* Sets the library tolerance (absolute). */
void kgl_libmgr_set_tolerance(double tolerance);

/* Sets the tolerance mode: 1 tolerant, anything else exact. */
void kgl_libmgr_set_tolerance_mode(int mode);

/* The library tolerance. */
double kgl_libmgr_tolerance();

/* The tolerance mode. */
int kgl_libmgr_tolerance_mode();

/* 1 when x counts as zero under the current tolerance mode and value, else 0. */
int kgl_libmgr_is_zero(double x);

/* Sets the debug stream of the object layer's debug print (borrowed; null: silent). */
void kgl_debug_set_stream(FILE *stream);

/* Sets the debug stream to standard output. */
void kgl_debug_use_stdout();

/* Clears the debug stream; the debug print then writes nothing. */
void kgl_debug_clear_stream();

/* The debug stream, null when cleared. */
FILE *kgl_debug_stream();

#endif
