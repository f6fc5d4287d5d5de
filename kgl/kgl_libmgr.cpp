/*
 * kgl_libmgr.cpp -- the KGL library manager's state: tolerance mode and value and the
 * debug stream, and the start and stop lines around the memory manager.
 */
#include "kgl_libmgr.h"

#include "kgl_console.h"
#include "kgl_memmgr.h"

// Keeps the library manager's process-wide state in three file statics (tolerance mode, tolerance
// value, debug stream). Init and finalize set them around the memory manager's start and stop, and
// the remaining functions read or write them directly.
static int g_tolerance_mode = 1;
static double g_tolerance = 1e-99;
static FILE *g_debug = nullptr;

int kgl_libmgr_init()
{
    kgl_console_out("INITIALIZING KGL LIBRARY MANAGER\n");
    kgl_memmgr_init();
    g_debug = stdout;
    g_tolerance_mode = 1;
    g_tolerance = 1e-14;
    return 1;
}

int kgl_libmgr_finalize()
{
    kgl_console_out("FINALIZING KGL LIBRARY MANAGER\n");
    g_tolerance = 1e-99;
    kgl_memmgr_finalize();
    g_debug = nullptr;
    return 0;
}

void kgl_libmgr_set_tolerance(double tolerance)
{
    g_tolerance = tolerance;
}

void kgl_libmgr_set_tolerance_mode(int mode)
{
    g_tolerance_mode = mode;
}

double kgl_libmgr_tolerance()
{
    return g_tolerance;
}

int kgl_libmgr_tolerance_mode()
{
    return g_tolerance_mode;
}

int kgl_libmgr_is_zero(double x)
{
    if (g_tolerance_mode == 1) {
        // Both bounds are included: with tolerance 1e-14, x = 1e-14 counts as zero but 2e-14 does
        // not.
        return (-g_tolerance <= x && x <= g_tolerance) ? 1 : 0;
    }
    // Any mode other than 1 compares exactly, so only 0.0 and -0.0 count as zero.
    return x == 0.0 ? 1 : 0;
}

void kgl_debug_set_stream(FILE *stream)
{
    g_debug = stream;
}

void kgl_debug_use_stdout()
{
    g_debug = stdout;
}

void kgl_debug_clear_stream()
{
    g_debug = nullptr;
}

FILE *kgl_debug_stream()
{
    return g_debug;
}
