/*
 * ostrel_start_floor_test.cpp -- the rule the viewer checks before the toolkit starts:
 * where Mesa's software rasteriser loads (read from the environment as Mesa reads it, and
 * from the DRI devices), how many rendering threads it starts, and the floors below which
 * a room is short: the toolkit's with any GL, higher ones with the rasteriser.  The rows
 * of Mesa's readings were checked against Mesa 22.3 by glxinfo and by the threads of a
 * running viewer.
 */
#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "capture.h"
#include "kgl_thread_pool.h"
#include "ostrel_start_floor.h"

struct LoadsCase {
    const char *name;
    const char *software; /* LIBGL_ALWAYS_SOFTWARE, nullptr: unset */
    const char *indirect; /* LIBGL_ALWAYS_INDIRECT, nullptr: unset */
    bool dri_device;
    bool loads;
};

static const LoadsCase kLoadsCases[] = {
    {"nothing set, no DRI device", nullptr, nullptr, false, true},
    {"nothing set, a DRI device", nullptr, nullptr, true, false},
    {"software asked on a DRI device", "1", nullptr, true, true},
    {"software asked in words", "Yes", nullptr, true, true},
    {"software y", "y", nullptr, true, true},
    {"software TRUE", "TRUE", nullptr, true, true},
    {"software 0 is not asked", "0", nullptr, true, false},
    {"software empty is not asked", "", nullptr, true, false},
    {"software 2 is not asked", "2", nullptr, true, false},
    {"software on is not asked", "on", nullptr, true, false},
    {"software with a blank is not asked", " 1", nullptr, true, false},
    {"indirect without a DRI device", nullptr, "1", false, false},
    {"indirect in words", nullptr, "true", false, false},
    {"indirect wins over software", "1", "yes", false, false},
    {"indirect 0 renders directly", nullptr, "0", false, true},
    {"indirect empty renders directly", nullptr, "", false, true},
    {"indirect no renders directly", nullptr, "no", false, true},
    {"indirect foo renders directly", nullptr, "foo", false, true},
    {"indirect 0 on a DRI device", nullptr, "0", true, false},
};

TEST(OstrelStartFloor, SoftwareRasteriserLoadsAsMesaDecides)
{
    for (const LoadsCase &c : kLoadsCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.loads, ostrel_software_gl_loads(c.software, c.indirect, c.dri_device));
    }
}

TEST(OstrelStartFloor, DriDeviceByEntryName)
{
    struct Case {
        const char *name;
        std::vector<std::string> entries;
        bool present;
    };
    const Case cases[] = {
        {"empty directory", {}, false},
        {"render node", {"renderD128"}, true},
        {"card", {"card0"}, true},
        {"only the links' directory", {"by-path"}, false},
        {"a name that holds card later", {"notcard0"}, false},
        {"card beside others", {"by-path", "card1"}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = make_temp_dir();
        for (const std::string &e : c.entries)
            ASSERT_TRUE(write_file_bytes(dir + "/" + e, ""));
        EXPECT_EQ(c.present, ostrel_dri_device_present(dir.c_str()));
    }
    EXPECT_FALSE(ostrel_dri_device_present((make_temp_dir() + "/missing").c_str()));
}

struct ThreadsCase {
    const char *name;
    const char *num_threads; /* LP_NUM_THREADS, nullptr: unset */
    int cpus;
    int threads;
};

static const ThreadsCase kThreadsCases[] = {
    {"one CPU: none of its own", nullptr, 1, 0},
    {"two CPUs", nullptr, 2, 2},
    {"eight CPUs", nullptr, 8, 8},
    {"more CPUs than the cap", nullptr, 64, OSTREL_SOFTWARE_GL_MAX_THREADS},
    {"asked for none", "0", 8, 0},
    {"asked for more than the CPUs", "3", 1, 3},
    {"no number keeps the CPUs", "abc", 8, 8},
    {"empty keeps the CPUs", "", 8, 8},
    {"blanks before the number", " 3", 8, 3},
    {"text after the number", "3x", 8, 3},
    {"hexadecimal", "0x4", 8, 4},
    {"negative is beyond the cap", "-1", 8, OSTREL_SOFTWARE_GL_MAX_THREADS},
    {"beyond the cap", "40", 2, OSTREL_SOFTWARE_GL_MAX_THREADS},
    {"beyond a long", "99999999999999999999999", 2, OSTREL_SOFTWARE_GL_MAX_THREADS},
};

TEST(OstrelStartFloor, RasteriserThreadsAsMesaCountsThem)
{
    for (const ThreadsCase &c : kThreadsCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.threads, ostrel_software_gl_threads(c.num_threads, c.cpus));
    }
}

TEST(OstrelStartFloor, ThisProcessHasCpusAndAThreadStack)
{
    EXPECT_GE(kgl_thread_count_available(), 1);
    EXPECT_GE(ostrel_thread_stack_bytes(), 16 * 1024);
}

/* A room is short below the floor of what loads: the toolkit's and the fonts' alone with
 * a GL that renders elsewhere, and higher ones with the software rasteriser, two thread
 * stacks more for each of its rendering threads under both limits. */
TEST(OstrelStartFloor, RoomIsShortBelowTheFloorOfWhatLoads)
{
    const long long mib = 1LL << 20, stack = 8 * mib;
    OstrelStartRoom software;
    software.software_gl = true;
    software.thread_stack = stack;
    OstrelStartRoom software8 = software, software8_big = software, elsewhere;
    software8.gl_threads = software8_big.gl_threads = 8;
    software8_big.thread_stack = 2 * stack;
    elsewhere.gl_threads = 8;
    elsewhere.thread_stack = stack;
    const long long as0 = ostrel_start_address_space_floor(software);
    const long long as8 = ostrel_start_address_space_floor(software8);
    const long long data0 = ostrel_start_data_floor(software);
    const long long data8 = ostrel_start_data_floor(software8);
    const long long as_elsewhere = ostrel_start_address_space_floor(elsewhere);
    const long long data_elsewhere = ostrel_start_data_floor(elsewhere);
    /* Each rendering thread brings two stacks; a GL that renders elsewhere none. */
    ASSERT_EQ(as0 + 8 * 2 * stack, as8);
    ASSERT_EQ(data0 + 8 * 2 * stack, data8);
    ASSERT_EQ(data0 + 8 * 2 * 2 * stack, ostrel_start_data_floor(software8_big));
    ASSERT_EQ(as0 + 8 * 2 * 2 * stack, ostrel_start_address_space_floor(software8_big));
    /* The toolkit alone needs less than the rasteriser on one CPU, and some room. */
    ASSERT_LT(as_elsewhere, as0);
    ASSERT_LT(data_elsewhere, data0);
    ASSERT_GT(as_elsewhere, 0);
    ASSERT_GT(data_elsewhere, 0);
    struct Case {
        const char *name;
        long long address_space, data;
        bool software;
        int threads;
        bool short_room;
    };
    const Case cases[] = {
        {"no limits", LLONG_MAX, LLONG_MAX, true, 8, false},
        {"both at their floors", as8, data8, true, 8, false},
        {"address space a byte short", as8 - 1, LLONG_MAX, true, 8, true},
        {"data a byte short", LLONG_MAX, data8 - 1, true, 8, true},
        {"address space enough for no thread, short for eight", as0, LLONG_MAX, true, 8, true},
        {"data enough for no thread, short for eight", LLONG_MAX, data0, true, 8, true},
        {"both enough without threads", as0, data0, true, 0, false},
        {"elsewhere, no limits", LLONG_MAX, LLONG_MAX, false, 8, false},
        {"elsewhere, both at the toolkit's floors", as_elsewhere, data_elsewhere, false, 8,
         false},
        {"elsewhere, below the rasteriser's floors", as0 - 1, data0 - 1, false, 8, false},
        {"elsewhere, address space a byte short", as_elsewhere - 1, LLONG_MAX, false, 8, true},
        {"elsewhere, data a byte short", LLONG_MAX, data_elsewhere - 1, false, 8, true},
        {"elsewhere, no room", 0, 0, false, 8, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OstrelStartRoom room;
        room.address_space = c.address_space;
        room.data = c.data;
        room.software_gl = c.software;
        room.gl_threads = c.threads;
        room.thread_stack = stack;
        EXPECT_EQ(c.short_room, ostrel_start_room_short(room));
    }
}

/* Open refuses where the dialogs' room is short: the room the check before the toolkit
 * saw less the floor of what loads, or the room left now, below the dialogs' floor (two
 * stacks and more).  On two CPUs from the floor (348 MiB) up to 356 MiB of address space,
 * pressing Open and the mesh chooser ended the viewer by SIGTRAP (GLib could not start a
 * font thread) or the software rasteriser aborted. */
TEST(OstrelStartFloor, OpenDialogIsRefusedWhereItsRoomIsShort)
{
    const long long mib = 1LL << 20, stack = 8 * mib;
    const long long dialog = ostrel_open_dialog_floor(stack);
    /* Two font threads and what the dialogs map besides. */
    ASSERT_GE(dialog, 2 * stack + 16 * mib);
    ASSERT_EQ(dialog + 2 * stack, ostrel_open_dialog_floor(2 * stack));
    OstrelStartRoom start;
    start.software_gl = true;
    start.gl_threads = 2;
    start.thread_stack = stack;
    const long long as = ostrel_start_address_space_floor(start);
    const long long data = ostrel_start_data_floor(start);
    struct Case {
        const char *name;
        long long start_as, start_data; /* the rooms at the start */
        long long as, data;             /* and now */
        bool short_room;
    };
    const Case cases[] = {
        {"no limits", LLONG_MAX, LLONG_MAX, LLONG_MAX, LLONG_MAX, false},
        {"both a dialog above the floors, room now", as + dialog, data + dialog, dialog, dialog,
         false},
        {"address space at the floor", as, LLONG_MAX, LLONG_MAX, LLONG_MAX, true},
        {"address space a byte short of a dialog above it", as + dialog - 1, LLONG_MAX, dialog,
         LLONG_MAX, true},
        {"data a byte short of a dialog above it", LLONG_MAX, data + dialog - 1, LLONG_MAX,
         dialog, true},
        {"address space short now", as + dialog, LLONG_MAX, dialog - 1, LLONG_MAX, true},
        {"data short now", LLONG_MAX, data + dialog, LLONG_MAX, dialog - 1, true},
        {"no room now", as + dialog, data + dialog, 0, 0, true},
        {"the rooms of no start check, room now", LLONG_MAX, LLONG_MAX, dialog, dialog, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OstrelStartRoom room = start;
        room.address_space = c.start_as;
        room.data = c.start_data;
        EXPECT_EQ(c.short_room, ostrel_open_dialog_rooms_short(room, c.as, c.data));
    }
}
