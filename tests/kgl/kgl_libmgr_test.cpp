/*
 * kgl_libmgr_test.cpp -- the library manager's tolerance across init and finalize,
 * its zero test in both tolerance modes, and the debug stream.
 */
#include "kgl_libmgr.h"

#include <cmath>

#include <gtest/gtest.h>

#include "kgl_object_builders.h"

// quiet_init puts the mode at 1 and the tolerance at 1e-14. finalize_text drops the tolerance to
// 1e-99 but leaves whatever mode was set. A second quiet_init brings both back, so the mode set at
// 19 does not survive a fresh init.
TEST(KglLibmgr, ToleranceAcrossInitAndFinalize)
{
    quiet_init();
    EXPECT_EQ(kgl_libmgr_tolerance_mode(), 1);
    EXPECT_EQ(kgl_libmgr_tolerance(), 1e-14);
    kgl_libmgr_set_tolerance_mode(0);
    kgl_libmgr_set_tolerance(1e-6);
    EXPECT_EQ(kgl_libmgr_tolerance(), 1e-6);
    finalize_text();
    EXPECT_EQ(kgl_libmgr_tolerance_mode(), 0); /* the mode stays */
    EXPECT_EQ(kgl_libmgr_tolerance(), 1e-99);
    quiet_init();
    EXPECT_EQ(kgl_libmgr_tolerance_mode(), 1);
    EXPECT_EQ(kgl_libmgr_tolerance(), 1e-14);
    // finalize_text does not reset the mode, so mode 1 is set by hand. Without this, tests run
    // after this one would start in exact mode 0.
    finalize_text();
    kgl_libmgr_set_tolerance_mode(1);
}

namespace {

// One row of the zero test: the mode and tolerance to set, the value given to kgl_libmgr_is_zero,
// and the result it must return (1 or 0).
struct ZeroCase {
    const char *name;
    int mode;
    double tolerance;
    double x;
    int zero;
};

} // namespace

// Only mode 1 uses the tolerance, with an inclusive bound: with tolerance 1e-14, both 1e-14 and
// -1e-14 count as zero. Modes 0 and 3 compare exactly, so 0.5 is not zero even with tolerance 1.0.
// NaN fails every comparison. The 1e-99 row is the tolerance finalize_text leaves behind.
static const ZeroCase kZeroCases[] = {
    {"within the tolerance", 1, 1e-14, 1e-15, 1},
    {"negative within the tolerance", 1, 1e-14, -1e-15, 1},
    {"upper bound included", 1, 1e-14, 1e-14, 1},
    {"lower bound included", 1, 1e-14, -1e-14, 1},
    {"beyond the tolerance", 1, 1e-14, 1e-13, 0},
    {"tolerance outside init", 1, 1e-99, 1e-15, 0},
    {"exact mode, tiny value", 0, 1e-14, 1e-15, 0},
    {"exact mode, zero", 0, 1e-14, 0.0, 1},
    {"other mode value is exact", 3, 1.0, 0.5, 0},
    {"NaN is never zero", 1, 1e-14, NAN, 0},
};

TEST(KglLibmgr, ZeroTestByMode)
{
    for (const ZeroCase &c : kZeroCases) {
        SCOPED_TRACE(c.name);
        kgl_libmgr_set_tolerance_mode(c.mode);
        kgl_libmgr_set_tolerance(c.tolerance);
        EXPECT_EQ(kgl_libmgr_is_zero(c.x), c.zero);
    }
    // Puts back the state that finalize_text leaves, so the settings from the last row do not leak
    // into later tests.
    kgl_libmgr_set_tolerance_mode(1);
    kgl_libmgr_set_tolerance(1e-99);
}

// Init points the debug stream at stdout. Clearing it gives a null stream, and set_stream takes
// any FILE*. finalize_text leaves the stream null again.
TEST(KglLibmgr, DebugStream)
{
    quiet_init();
    EXPECT_EQ(kgl_debug_stream(), stdout);
    kgl_debug_clear_stream();
    EXPECT_EQ(kgl_debug_stream(), nullptr);
    kgl_debug_set_stream(stderr);
    EXPECT_EQ(kgl_debug_stream(), stderr);
    kgl_debug_use_stdout();
    EXPECT_EQ(kgl_debug_stream(), stdout);
    finalize_text();
    EXPECT_EQ(kgl_debug_stream(), nullptr);
}
